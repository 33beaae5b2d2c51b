/*
 * Cuts a text into statements with LiteStatementEnd and normalizes each non-empty piece with
 * KvSqlStatementText.
 */
#include "model/KvSqlSplitter.h"

#include "sqlite/LiteStatementEnd.h"
#include "base/TextUtil.h"

std::string KvSqlStatementText(std::string_view text)
{
    size_t start = 0;
    size_t to = text.size();
    // Leading blanks are kept from the last line break on, so only whole blank lines are dropped:
    // "\n  SELECT" keeps "  SELECT".
    for (size_t i = 0; i < to && IsSqlBlank(text[i]); ++i)
        if (text[i] == '\n' || text[i] == '\r')
            start = i + 1;
    while (to > start && IsSqlBlank(text[to - 1]))
        --to;
    std::string r;
    r.reserve(to - start + 16);
    for (size_t i = start; i < to; ++i) {
        const char c = text[i];
        // The CR of a CR LF is skipped, so the pair becomes one CR LF, not two.
        if (c == '\r' && i + 1 < to && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r')
            r += "\r\n";
        else
            r += c;
    }
    return r;
}

std::vector<std::string> KvSplitSqlStatements(const std::string &text)
{
    std::vector<std::string> result;
    for (size_t pos = 0; pos < text.size();) {
        const TLiteStatementEnd e = LiteStatementEnd(text, pos);
        if (!e.Empty)
            result.push_back(
                KvSqlStatementText(std::string_view(text).substr(pos, e.End - (e.Semicolon ? 1 : 0) - pos)));
        pos = e.End;
    }
    return result;
}
