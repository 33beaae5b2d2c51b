#include "model/KvSqlSplitter.h"

#include "sqlite/TextUtil.h"

namespace {

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Where CREATE [TEMP|TEMPORARY] TRIGGER is in its words, and how deep its body is.
class TTriggerTracker {
public:
    void Reset()
    {
        FWords = 0;
        FIsTrigger = false;
        FDepth = 0;
    }
    void Word(const std::string &w)
    {
        const int n = FWords++;
        if (n == 0) {
            FMaybe = SameTextAscii(w, "CREATE");
        } else if (FMaybe && !FIsTrigger) {
            if (SameTextAscii(w, "TRIGGER"))
                FIsTrigger = true;
            else if (!(n == 1 && (SameTextAscii(w, "TEMP") || SameTextAscii(w, "TEMPORARY"))))
                FMaybe = false;
        } else if (FIsTrigger) {
            if (SameTextAscii(w, "BEGIN") || (FDepth > 0 && SameTextAscii(w, "CASE")))
                ++FDepth;
            else if (FDepth > 0 && SameTextAscii(w, "END"))
                --FDepth;
        }
    }
    bool InBody() const { return FIsTrigger && FDepth > 0; }

private:
    int FWords = 0;
    bool FMaybe = false;
    bool FIsTrigger = false;
    int FDepth = 0;
};

// The statement text as it is run: leading line breaks dropped, every line end as CR LF.
std::string StatementText(const std::string &text, size_t from, size_t to)
{
    size_t start = from;
    for (size_t i = from; i < to && IsBlank(text[i]); ++i)
        if (text[i] == '\n')
            start = i + 1;
    while (to > start && IsBlank(text[to - 1]))
        --to;
    std::string r;
    r.reserve(to - start + 16);
    for (size_t i = start; i < to; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < to && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r')
            r += "\r\n";
        else
            r += c;
    }
    return r;
}

} // namespace

std::vector<std::string> KvSplitSqlStatements(const std::string &text)
{
    std::vector<std::string> result;
    TTriggerTracker trigger;
    size_t start = 0;
    bool hasCode = false;
    const size_t n = text.size();
    auto finish = [&](size_t end) {
        if (hasCode)
            result.push_back(StatementText(text, start, end));
        start = end + 1;
        hasCode = false;
        trigger.Reset();
    };
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char q = c == '[' ? ']' : c;
            ++i;
            while (i < n) {
                if (text[i] == q) {
                    // A doubled quote stands for one (not inside brackets, which have no escape).
                    if (q != ']' && i + 1 < n && text[i + 1] == q) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            i = i < n ? i + 1 : n;
            hasCode = true;
            continue;
        }
        if (c == ';') {
            if (trigger.InBody()) {
                ++i;
                continue;
            }
            finish(i);
            ++i;
            continue;
        }
        if (IsWordChar(c)) {
            const size_t w = i;
            while (i < n && IsWordChar(text[i]))
                ++i;
            trigger.Word(text.substr(w, i - w));
            hasCode = true;
            continue;
        }
        if (!IsBlank(c))
            hasCode = true;
        ++i;
    }
    if (start < n)
        finish(n);
    return result;
}
