#include "model/KvXmlOut.h"

#include "model/KvReplacingFile.h"
#include "model/KvSideFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

constexpr size_t BlockSize = TXmlOut::BlockSize;
// A slice of a value escaped at once: its escapes (6 bytes at most for a byte) fit in a block.
constexpr size_t EscapeSlice = BlockSize / 8;

// What a value's ASCII byte needs: nothing, an escape, or the careful path (not ASCII, or a control
// character XML cannot hold).
enum : unsigned char { Plain = 0, Escaped = 1, Careful = 2 };

const char *EscapeOf(unsigned char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    // kept through attribute-value normalization
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

constexpr std::array<unsigned char, 256> MakeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        const bool keptControl = b == '\t' || b == '\n' || b == '\r';
        const bool escaped = keptControl || b == '&' || b == '<' || b == '>' || b == '\'' || b == '"';
        classes[b] = b >= 0x80 || (b < 0x20 && !keptControl) ? Careful : escaped ? Escaped : Plain;
    }
    return classes;
}
constexpr std::array<unsigned char, 256> Classes = MakeClasses();

unsigned ClassOf(std::string_view bytes)
{
    unsigned c = Plain;
    for (const char b : bytes)
        c |= Classes[static_cast<unsigned char>(b)];
    return c;
}

bool XmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence its first byte starts: 1 to 4, 0 for a byte that starts none.
int SequenceLength(unsigned char b0)
{
    return b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
}

} // namespace

std::string KvXmlSafeText(std::string_view text)
{
    if ((ClassOf(text) & Careful) == 0)
        return std::string(text);
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const int len = SequenceLength(b0);
        char32_t cp = len <= 1 ? b0 : b0 & (0x7F >> len);
        bool ok = len > 0 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        // A well-formed character XML cannot hold (U+FFFE) is one replacement; a bad byte is one each.
        if (ok && XmlChar(cp))
            r.append(text, i, len);
        else
            r += replacement;
        i += ok ? len : 1;
    }
    return r;
}

TXmlOut::TXmlOut(int fd, const std::string &label)
    : FFd(fd), FLabel(label), FGbk(iconv_open("GBK", "UTF-8")), FBlock(new char[BlockSize])
{
    if (FGbk == reinterpret_cast<iconv_t>(-1))
        throw EKvFileWrite(FLabel, errno);
    Put("<?xml version=\"1.0\" encoding=\"gbk\"?>\n");
}

TXmlOut::~TXmlOut() { iconv_close(FGbk); }

void TXmlOut::Start(std::string_view name)
{
    if (FTagOpen)
        Put(">\n");
    Indent(FOpen.size());
    Put("<");
    PutEncoded(name);
    FOpen.emplace_back(name);
    FTagOpen = true;
}

void TXmlOut::Attribute(std::string_view name, std::string_view value)
{
    const unsigned kind = ClassOf(value);
    // Most attributes: an ASCII name and a value to copy as it is, in one piece.
    if ((kind | ClassOf(name)) == Plain && FUsed + name.size() + value.size() + 4 <= BlockSize) {
        char *out = FBlock.get() + FUsed;
        *out++ = ' ';
        std::memcpy(out, name.data(), name.size());
        out += name.size();
        *out++ = '=';
        *out++ = '"';
        if (!value.empty()) // a Null's view has no bytes at all
            std::memcpy(out, value.data(), value.size());
        out += value.size();
        *out++ = '"';
        FUsed = static_cast<size_t>(out - FBlock.get());
        return;
    }
    Put(" ");
    PutEncoded(name);
    Put("=\"");
    if (kind == Plain)
        Put(value);
    else if (kind == Escaped)
        PutEscaped(value);
    else
        PutEscapedText(value);
    Put("\"");
}

void TXmlOut::End()
{
    if (FTagOpen) {
        Put("/>\n");
    } else {
        Indent(FOpen.size() - 1);
        Put("</");
        PutEncoded(FOpen.back());
        Put(">\n");
    }
    FOpen.pop_back();
    FTagOpen = false;
}

void TXmlOut::Finish()
{
    while (!FOpen.empty())
        End();
    Flush();
}

void TXmlOut::Indent(size_t depth)
{
    static constexpr std::string_view blanks = "                                ";
    for (size_t n = 2 * depth; n > 0; n -= std::min(n, blanks.size()))
        Put(blanks.substr(0, std::min(n, blanks.size())));
}

void TXmlOut::PutLong(std::string_view bytes)
{
    Flush();
    if (bytes.size() <= BlockSize)
        return Put(bytes);
    if (!KvWriteAll(FFd, bytes.data(), bytes.size()))
        throw EKvFileWrite(FLabel, errno);
}

// ASCII with characters to escape, and no other control characters.
void TXmlOut::PutEscaped(std::string_view ascii)
{
    for (size_t from = 0; from < ascii.size(); from += EscapeSlice) {
        const std::string_view slice = ascii.substr(from, EscapeSlice);
        char *out = Room(slice.size() * 6);
        for (const char c : slice) {
            if (const char *e = EscapeOf(static_cast<unsigned char>(c))) {
                const size_t n = std::strlen(e);
                std::memcpy(out, e, n);
                out += n;
            } else {
                *out++ = c;
            }
        }
        FUsed = static_cast<size_t>(out - FBlock.get());
    }
}

// Any bytes: made safe, escaped, then encoded.
void TXmlOut::PutEscapedText(std::string_view value)
{
    const std::string safe = KvXmlSafeText(value);
    FScratch.clear();
    for (size_t i = 0; i < safe.size(); ++i) {
        const auto c = static_cast<unsigned char>(safe[i]);
        // The euro sign is the one byte 0x80 of the system's GBK, which strict GBK readers refuse.
        if (c == 0xE2 && safe.compare(i, 3, "\xE2\x82\xAC") == 0) {
            FScratch += "&#8364;";
            i += 2;
        } else if (const char *e = c < 0x80 ? EscapeOf(c) : nullptr) {
            FScratch += e;
        } else {
            FScratch += static_cast<char>(c);
        }
    }
    PutEncoded(FScratch);
}

// Valid UTF-8 into GBK; a character GBK cannot hold becomes a decimal character reference, as libxml2's
// encoder writes it.
void TXmlOut::PutEncoded(std::string_view utf8)
{
    if ((ClassOf(utf8) & Careful) == 0) {
        Put(utf8);
        return;
    }
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char *out = Room(16);
        size_t outLeft = BlockSize - FUsed;
        const size_t rc = iconv(FGbk, &in, &inLeft, &out, &outLeft);
        const int err = errno;
        FUsed = static_cast<size_t>(out - FBlock.get());
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG) {
            Flush();
            continue;
        }
        const auto b0 = static_cast<unsigned char>(*in);
        const size_t len = std::min<size_t>(std::max(SequenceLength(b0), 1), inLeft);
        char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(in[k]) & 0x3F);
        char ref[16] = "&#";
        char *end = std::to_chars(ref + 2, ref + sizeof ref - 1, static_cast<unsigned long>(cp)).ptr;
        *end++ = ';';
        Put(std::string_view(ref, static_cast<size_t>(end - ref)));
        in += len;
        inLeft -= len;
    }
}

char *TXmlOut::Room(size_t n)
{
    if (FUsed + n > BlockSize)
        Flush();
    return FBlock.get() + FUsed;
}

void TXmlOut::Flush()
{
    if (FUsed > 0 && !KvWriteAll(FFd, FBlock.get(), FUsed))
        throw EKvFileWrite(FLabel, errno);
    FUsed = 0;
}
