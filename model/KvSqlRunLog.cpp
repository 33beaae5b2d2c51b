/*
 * Builds the run and analysis log as one growing string. Each public method formats a fixed line,
 * or a header line plus the caller's text, and every line goes through Line, which appends it and
 * a '\n'.
 */
#include "model/KvSqlRunLog.h"

void TKvSqlRunLog::Line(std::string_view line)
{
    FText += line;
    FText += '\n';
}

void TKvSqlRunLog::Lines(const std::string &text)
{
    size_t from = 0;
    while (true) {
        const size_t end = text.find('\n', from);
        size_t to = end == std::string::npos ? text.size() : end;
        // Drops the CR of a CR LF end; a trailing '\n' yields a final empty line, e.g. "a\r\nb\n"
        // gives "a", "b" and "".
        if (to > from && text[to - 1] == '\r')
            --to;
        Line(std::string_view(text).substr(from, to - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
}

void TKvSqlRunLog::Start(const std::string &time) { Line("--********" + time + "开始执行********--"); }

void TKvSqlRunLog::Statement(const std::string &text)
{
    Line("    执行语句：");
    Lines(text);
}

void TKvSqlRunLog::Success(int64_t ms) { Line("    命令执行成功，耗时：" + std::to_string(ms) + "(毫秒)"); }

void TKvSqlRunLog::Records(int64_t n, int64_t ms)
{
    Line("    返回" + std::to_string(n) + "条记录，耗时：" + std::to_string(ms) + "(毫秒)");
}

void TKvSqlRunLog::Failure(const std::string &message, int64_t ms)
{
    // The message opens with a quote that the failure line closes, so a multi-line message sits
    // between the two quotes.
    Line("'" + message);
    Line("执行失败，耗时：" + std::to_string(ms) + "毫秒'");
}

void TKvSqlRunLog::Separator()
{
    // Built once, on first use: "--" followed by 70 '%' characters.
    static const std::string separator = "--" + std::string(70, '%');
    Line(separator);
}

void TKvSqlRunLog::End() { Line("--********执行结束********--"); }

void TKvSqlRunLog::AnalysisStart(const std::string &time) { Line("--********" + time + "********--"); }

void TKvSqlRunLog::AnalysisStatement(const std::string &text)
{
    Line("  开始分析语句：");
    Lines(text);
}

void TKvSqlRunLog::AnalysisSuccess() { Line(std::string(16, ' ') + "语句信息分析成功！" + std::string(18, ' ')); }

void TKvSqlRunLog::AnalysisFailure(const std::string &message) { Line("'" + message + "',发现错误"); }

void TKvSqlRunLog::AnalysisSeparator() { Line("/*" + std::string(54, '-') + "*/"); }

void TKvSqlRunLog::AnalysisEnd() { Line("--********分析结束********--"); }
