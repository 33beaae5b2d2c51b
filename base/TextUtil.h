#pragma once
// Small text helpers shared by every layer. Letter case folds ASCII letters only, as the engine does.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

inline std::string UpperCaseAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = UpperAscii(c);
    return r;
}

inline std::string LowerCaseAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = LowerAscii(c);
    return r;
}

// Removes blanks and control characters at both ends, as the class library's Trim does.
// word occurs in text, ASCII letters compared without regard to case.
inline bool ContainsTextAscii(std::string_view text, std::string_view word)
{
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [](char a, char b) { return LowerAscii(a) == LowerAscii(b); }) != text.end();
}

inline std::string TrimText(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// A whole text read as a number, blanks at both ends trimmed and a leading '+' allowed; false when anything
// else is left over (the class library's StrToInt64 / StrToFloat).
inline bool ParseInt64(std::string_view text, int64_t &v)
{
    const std::string s = TrimText(text);
    const char *b = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

inline bool ParseDouble(std::string_view text, double &v)
{
    const std::string s = TrimText(text);
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// The engine's blanks; a lone CR is one of them.
inline bool IsSqlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }

// Characters of a bare word in the engine: letters, digits, '_', '$' and every byte of a UTF-8 sequence.
inline bool IsSqlWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
}

// A name for a statement the system builds: [name], or "name" with each '"' doubled when the name
// contains ']' (which brackets cannot carry). Nothing in the name can reshape the statement.
inline std::string QuoteSqlName(std::string_view name)
{
    const bool brackets = name.find(']') == std::string_view::npos;
    std::string r(1, brackets ? '[' : '"');
    for (char c : name) {
        if (!brackets && c == '"')
            r += c;
        r += c;
    }
    r += brackets ? ']' : '"';
    return r;
}

// schema.name quoted as above; the name alone when no schema is given.
inline std::string QuoteSqlQualifiedName(std::string_view schema, std::string_view name)
{
    return (schema.empty() ? std::string() : QuoteSqlName(schema) + ".") + QuoteSqlName(name);
}

// A text value for a statement: 'value' with each '\'' doubled.
inline std::string QuoteSqlText(std::string_view value)
{
    std::string r(1, '\'');
    for (char c : value) {
        if (c == '\'')
            r += c;
        r += c;
    }
    return r + "'";
}
