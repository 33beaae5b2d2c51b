/*
 * Converts text between UTF-8 and UTF-16 and measures display width. NextCodePoint decodes one
 * sequence at a time; any bad lead byte, truncation, bad continuation byte, overlong form,
 * surrogate or value above U+10FFFF yields U+FFFD and advances a single byte, so decoding resumes
 * at the next byte. Code points above the BMP become surrogate pairs, and XlsUtf8 reverses this,
 * mapping lone surrogates to U+FFFD. XlsDisplayWidth counts cells per line, two for the ranges
 * IsWide lists.
 */
#include "xls/XlsText.h"

#include <algorithm>
#include <cstdint>

namespace {

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid or overlong sequences give U+FFFD and one byte.
char32_t NextCodePoint(std::string_view s, size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // For C3 A9, len is 2 and cp starts at 3. The continuation byte then gives (3 << 6) | 0x29 =
    // 0xE9.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut short by the end of input gives U+FFFD for its lead byte alone.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below minimum[2], so it yields U+FFFD. The lone 80 then fails every lead
    // pattern and yields a second U+FFFD.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

bool IsWide(char32_t c)
{
    // Code points outside these ranges, combining marks included, count one cell.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

void XlsUtf16Into(std::u16string &r, std::string_view utf8)
{
    r.clear();
    size_t i = 0;
    // ASCII runs need no decoding
    for (; i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80; ++i)
        r += static_cast<char16_t>(utf8[i]);
    while (i < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            // U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and the low 10 bits
            // 0x200 give DE00.
            r += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            r += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
    }
}

std::u16string XlsUtf16(std::string_view utf8)
{
    std::u16string r;
    XlsUtf16Into(r, utf8);
    return r;
}

int XlsDisplayWidth(std::u16string_view text)
{
    // Control characters other than a line break add nothing, and an unpaired surrogate counts as
    // one cell.
    int widest = 0, line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp == '\n') {
            line = 0;
            continue;
        }
        if (cp < 0x20)
            continue;
        // "ab\n漢字" gives lines of 2 and 4, so the width is 4.
        line += IsWide(cp) ? 2 : 1;
        widest = std::max(widest, line);
    }
    return widest;
}

std::string XlsUtf8(std::u16string_view s)
{
    std::string r;
    // The reserve is a lower bound, since characters outside ASCII take two to four bytes.
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            r += static_cast<char>(cp);
        } else if (cp < 0x800) {
            r += static_cast<char>(0xC0 | (cp >> 6));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            r += static_cast<char>(0xE0 | (cp >> 12));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (cp >> 18));
            r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return r;
}
