#pragma once
// The lines of an SQL run's log and of an analysis, as the message pane shows them. A log is built as
// one text (lines ended by '\n') and handed to the pane at once.
#include <cstdint>
#include <string>
#include <string_view>

class TKvSqlRunLog {
public:
    // time: "YYYY-MM-DD HH:MM:SS:ZZZ".
    void Start(const std::string &time);
    // The header line, then the statement's own lines.
    void Statement(const std::string &text);
    void Success(int64_t ms);
    void Records(int64_t n, int64_t ms);
    // The engine's message, then the failure line.
    void Failure(const std::string &message, int64_t ms);
    void Separator();
    void End();

    // Analysis.
    void AnalysisStart(const std::string &time);
    void AnalysisStatement(const std::string &text);
    void AnalysisSuccess();
    void AnalysisFailure(const std::string &message);
    void AnalysisSeparator();
    void AnalysisEnd();

    const std::string &Text() const { return FText; }
    void Clear() { FText.clear(); }
    void Reserve(size_t bytes) { FText.reserve(bytes); }

private:
    void Line(std::string_view line);
    // Appends the lines of a text (CR LF or LF ends) one by one.
    void Lines(const std::string &text);
    std::string FText;
};
