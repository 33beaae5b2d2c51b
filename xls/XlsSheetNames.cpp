#include "xls/XlsSheetNames.h"

#include <string>

namespace {

std::u16string Cut(std::u16string s, size_t units)
{
    if (s.size() <= units)
        return s;
    // never leave half of a surrogate pair
    if (units > 0 && s[units - 1] >= 0xD800 && s[units - 1] <= 0xDBFF)
        --units;
    s.resize(units);
    return s;
}

std::u16string Ascii(const std::string &s) { return std::u16string(s.begin(), s.end()); }

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Clean(const std::u16string &wanted)
{
    std::u16string s = wanted;
    for (char16_t &c : s)
        if (c < 0x20 || std::u16string_view(u"[]:*?/\\").find(c) != std::u16string_view::npos)
            c = u'_';
    if (!s.empty() && s.front() == u'\'')
        s.front() = u'_';
    s = Cut(s, TXlsSheetNames::MaxUnits);
    if (!s.empty() && s.back() == u'\'')
        s.back() = u'_';
    return s.empty() ? u"Sheet" : s;
}

} // namespace

bool TXlsSheetNames::Taken(const std::u16string &name) const
{
    for (const std::u16string &t : FTaken) {
        if (t.size() != name.size())
            continue;
        size_t i = 0;
        while (i < t.size() && FoldAscii(t[i]) == FoldAscii(name[i]))
            ++i;
        if (i == t.size())
            return true;
    }
    return false;
}

std::u16string TXlsSheetNames::TakePart(const std::u16string &wanted, int part)
{
    const std::u16string base = Clean(wanted);
    for (int n = part;; ++n) {
        const std::u16string suffix = Ascii(" (" + std::to_string(n) + ")");
        const std::u16string name = Cut(base, MaxUnits - suffix.size()) + suffix;
        if (!Taken(name)) {
            FTaken.push_back(name);
            return name;
        }
    }
}

std::u16string TXlsSheetNames::Take(const std::u16string &wanted)
{
    const std::u16string name = Clean(wanted);
    if (!Taken(name)) {
        FTaken.push_back(name);
        return name;
    }
    return TakePart(wanted, 2);
}
