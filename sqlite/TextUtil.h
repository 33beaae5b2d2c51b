#pragma once
// Small text helpers shared by every layer. Letter case folds ASCII letters only, as the engine does.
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
inline std::string TrimText(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}
