/*
 * Turns database, table and column names into XML names the GBK export can hold, and hands out
 * unique ones. Valid walks the name one UTF-8 character at a time and keeps a character only when
 * it is allowed in an XML name, is not a colon and converts to GBK; otherwise it writes '_'. Take
 * adds a numeric suffix until the name differs from every name this object gave before.
 */
#include "model/KvXmlNames.h"

#include "base/TextUtil.h"

#include <algorithm>
#include <iconv.h>

namespace {

// Decodes one UTF-8 character; an invalid byte gives 0xFFFFFFFF and is skipped alone.
char32_t Next(const std::string &s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    const int len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    // This also covers a sequence cut off by the end of the string: a lone 0xE4 at the end
    // consumes one byte and gives the invalid marker.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFFFFFF;
    }
    char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFFFFFF;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

bool NameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool NameChar(char32_t c)
{
    return NameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

bool InGbk(const std::string &utf8)
{
    if (utf8.size() == 1)
        return true;
    if (utf8 == "\xE2\x82\xAC") // the euro sign: a byte of the system's GBK only, not of strict GBK
        return false;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char buf[16];
    char *out = buf;
    size_t outLeft = sizeof buf;
    const bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    return ok;
}

} // namespace

std::string TKvXmlNames::Valid(const std::string &name)
{
    std::string r;
    bool first = true;
    for (size_t i = 0; i < name.size();) {
        const size_t from = i;
        const char32_t c = Next(name, i);
        const std::string bytes = name.substr(from, i - from);
        // A multibyte character is judged as a whole: "1中:x" gives "_1中_x".
        const bool ok = c != 0xFFFFFFFF && c != ':' && NameChar(c) && InGbk(bytes);
        if (!ok)
            r += '_';
        else
            r += (first && !NameStart(c) ? "_" : "") + bytes;
        first = false;
    }
    // The check runs after the replacements, so "XML-a" becomes "_XML-a" and an empty name becomes
    // "_".
    if (r.empty() || SameTextAscii(std::string_view(r).substr(0, 3), "xml"))
        r.insert(0, "_");
    return r;
}

std::string TKvXmlNames::Take(const std::string &name)
{
    const std::string base = Valid(name);
    std::string r = base;
    // Suffixed names are recorded too. Taking "a" three times gives "a", "a_2" and "a_3", and a
    // later "a_2" gives "a_2_2".
    for (int n = 2; std::find(FTaken.begin(), FTaken.end(), r) != FTaken.end(); ++n)
        r = base + "_" + std::to_string(n);
    FTaken.push_back(r);
    return r;
}
