/*
 * Pulls the parts of stored CREATE VIEW and CREATE TRIGGER texts by walking KvSchemaTokens output.
 * AfterName skips the shared head up to and including the object's name. KvViewSelectText then
 * steps over an optional column list to the AS. KvReadTrigger reads the timing, the event, any
 * UPDATE OF columns, and the body between BEGIN and the last END. Text is cut from the original
 * string by token offsets.
 */
#include "model/KvDdlReader.h"

#include "model/KvSchemaTokens.h"
#include "base/TextUtil.h"

namespace {
// The position after "CREATE [TEMP] <kind> [IF NOT EXISTS] [schema.]name"; tokens.size() when the text
// does not start so.
size_t AfterName(const std::vector<TLiteToken> &t, std::string_view kind)
{
    size_t i = 0;
    while (i < t.size() && !KvIsWord(t[i], kind))
        ++i;
    // "IF NOT EXISTS" is three tokens, skipped together.
    if (++i < t.size() && KvIsWord(t[i], "if"))
        i += 3;
    // For "CREATE VIEW main.v AS", i is at main with "." next, so it moves to v and the AS index
    // is returned.
    if (i + 2 < t.size() && KvIsSymbol(t[i + 1], "."))
        i += 2;
    return i < t.size() ? i + 1 : t.size();
}
} // namespace

std::string KvViewSelectText(const std::string &sql)
{
    const std::vector<TLiteToken> t = KvSchemaTokens(sql);
    size_t i = AfterName(t, "view");
    // A column list is skipped by matching parentheses to depth 0, then stepping past the closing
    // one.
    if (i < t.size() && KvIsSymbol(t[i], "(")) {
        for (int depth = 0; i < t.size(); ++i) {
            depth += KvIsSymbol(t[i], "(") ? 1 : KvIsSymbol(t[i], ")") ? -1 : 0;
            if (depth == 0) {
                ++i;
                break;
            }
        }
    }
    if (i >= t.size() || !KvIsWord(t[i], "as"))
        return sql;
    return TrimText(std::string_view(sql).substr(t[i].Offset + t[i].Length));
}

TKvTriggerParts KvReadTrigger(const std::string &sql)
{
    TKvTriggerParts parts;
    const std::vector<TLiteToken> t = KvSchemaTokens(sql);
    size_t i = AfterName(t, "trigger");
    if (i < t.size() && KvIsWord(t[i], "before")) {
        parts.Timing = 1;
        ++i;
    } else if (i < t.size() && KvIsWord(t[i], "after")) {
        parts.Timing = 2;
        ++i;
    } else if (i < t.size() && KvIsWord(t[i], "instead")) {
        // INSTEAD OF is two tokens, and Timing stays 0.
        i += 2;
    }
    // Anything other than DELETE or UPDATE leaves Event 0, which is read as INSERT.
    if (i < t.size() && KvIsWord(t[i], "delete")) {
        parts.Event = 1;
    } else if (i < t.size() && KvIsWord(t[i], "update")) {
        parts.Event = 2;
        if (i + 1 < t.size() && KvIsWord(t[i + 1], "of")) {
            parts.Event = 3;
            // Only name tokens up to ON are collected; commas are not Ident and are passed over.
            for (i += 2; i < t.size() && !KvIsWord(t[i], "on"); ++i)
                if (t[i].Kind == TLiteTokenKind::Ident)
                    parts.Columns.push_back(t[i].Quoted ? TLiteParser::UnquoteName(t[i].Text) : t[i].Text);
        }
    }
    // The body: from the first BEGIN after ON to the last END of the text.
    while (i < t.size() && !KvIsWord(t[i], "on"))
        ++i;
    while (i < t.size() && !KvIsWord(t[i], "begin"))
        ++i;
    size_t end = t.size();
    // Searching back for the last END keeps an "end" inside the body from cutting it short. end >
    // i + 1 requires that END come after BEGIN.
    while (end > i + 1 && !KvIsWord(t[end - 1], "end"))
        --end;
    if (i < t.size() && end > i + 1) {
        const size_t from = t[i].Offset + t[i].Length;
        // The slice runs from just after BEGIN to the start of that END.
        parts.Body = TrimText(std::string_view(sql).substr(from, t[end - 1].Offset - from));
    }
    return parts;
}
