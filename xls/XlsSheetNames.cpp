/*
 * Turns wanted names into valid sheet names that are unique. Clean replaces forbidden characters,
 * apostrophes at either end and emptiness, and cuts the name to length. TakeIfFree stores a
 * case-folded, NFC-normalised key in FTaken and refuses one already there. Take tries the cleaned
 * name and then falls back to TakePart, which appends " (n)" from n upward until a free name is
 * found. Names are never released.
 */
#include "xls/XlsSheetNames.h"

#include <glib.h>

#include <memory>
#include <string>

namespace {

// Cutting a 40-unit name to 31 when unit 30 is a high surrogate gives 30 units.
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

struct GFree {
    void operator()(void *p) const { g_free(p); }
};

// The name with Unicode case folding, as spreadsheet programs compare sheet names ("Ärger" is
// "äRGER").
std::string Folded(const std::u16string &name)
{
    // A failed conversion returns null.
    std::unique_ptr<gchar, GFree> utf8(g_utf16_to_utf8(reinterpret_cast<const gunichar2 *>(name.data()),
                                                       static_cast<glong>(name.size()), nullptr, nullptr, nullptr));
    if (!utf8) // half of a surrogate pair: compared unit by unit
        return std::string(reinterpret_cast<const char *>(name.data()), name.size() * sizeof(char16_t));
    std::unique_ptr<gchar, GFree> folded(g_utf8_casefold(utf8.get(), -1));
    std::unique_ptr<gchar, GFree> normal(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFC));
    // When normalisation gives nothing, the folded form alone is the key.
    return normal ? normal.get() : folded.get();
}

// "'a:b'" becomes "_a_b_". The trailing apostrophe is checked after cutting, because a cut can
// leave one at the end.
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

bool TXlsSheetNames::TakeIfFree(const std::u16string &name) { return FTaken.insert(Folded(name)).second; }

std::u16string TXlsSheetNames::TakePart(const std::u16string &wanted, int part)
{
    const std::u16string base = Clean(wanted);
    for (int n = part;; ++n) {
        const std::u16string suffix = Ascii(" (" + std::to_string(n) + ")");
        // A 31-unit base with " (2)" is cut to 27 units so the result stays at 31. The loop has no
        // upper bound on n.
        const std::u16string name = Cut(base, MaxUnits - suffix.size()) + suffix;
        if (TakeIfFree(name))
            return name;
    }
}

std::u16string TXlsSheetNames::Take(const std::u16string &wanted)
{
    const std::u16string name = Clean(wanted);
    if (TakeIfFree(name))
        return name;
    // TakePart cleans wanted again, so the numbered name builds on the same cleaned base.
    return TakePart(wanted, 2);
}
