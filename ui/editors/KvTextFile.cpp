/*
 * Reads and writes editor text files. Reading loads all the bytes and passes them to the script
 * library's decoder, which reports the encoding it detected. Writing encodes the text back into
 * that encoding and replaces the file atomically. The BOM and UTF-16 forms are built by hand and
 * GBK goes through iconv. When GBK cannot hold the text, the write falls back to UTF-8 with a BOM
 * and reports that through the encoding argument.
 */
#include "ui/editors/KvTextFile.h"

#include "model/AtomicFile.h"
#include "base/Exception.h"

#include <cerrno>
#include <iconv.h>

namespace {

bool ToGbk(const std::string &utf8, std::string &out)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // GBK never takes more bytes for a character than UTF-8 does (a 3-byte UTF-8 Chinese character
    // becomes 2 GBK bytes), so twice the input plus slack cannot run out.
    out.assign(utf8.size() * 2 + 4, '\0');
    char *src = const_cast<char *>(utf8.data());
    size_t srcLeft = utf8.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    // Success needs both no iconv error and every input byte consumed; a character GBK lacks stops
    // the conversion with an error and makes this false.
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
    iconv_close(cd);
    // Drops the unused tail; after a failure out holds only what was converted before the stop.
    out.resize(out.size() - dstLeft);
    return ok;
}

void AppendUtf16(const QString &text, bool bigEndian, std::string &bytes)
{
    bytes.reserve(bytes.size() + static_cast<size_t>(text.size()) * 2);
    for (QChar c : text) {
        // Each QChar is one UTF-16 code unit, and a surrogate pair is already two QChars, so it
        // passes through as two units; U+4E2D gives 4E 2D big-endian, 2D 4E little-endian.
        const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
}

} // namespace

QString KvReadTextFile(const QString &path, TKvTextEncoding &encoding)
{
    std::string bytes, error;
    if (!ReadWholeFile(path.toStdString(), bytes, error))
        throw Exception("无法打开文件 \"" + path.toStdString() + "\"：" + error);
    // The decoder writes the detected encoding through the pointer, so the caller can later save
    // in the same form.
    return QString::fromStdString(orv::script::decodeText(bytes, &encoding));
}

bool KvEncodeText(const QString &text, TKvTextEncoding encoding, std::string &bytes)
{
    bytes.clear();
    switch (encoding) {
    case TKvTextEncoding::Utf8:
        bytes = text.toStdString();
        return true;
    case TKvTextEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text.toStdString();
        return true;
    case TKvTextEncoding::Utf16LE:
        bytes = "\xFF\xFE";
        AppendUtf16(text, false, bytes);
        return true;
    case TKvTextEncoding::Utf16BE:
        bytes = "\xFE\xFF";
        AppendUtf16(text, true, bytes);
        return true;
    case TKvTextEncoding::Gbk:
        return ToGbk(text.toStdString(), bytes);
    }
    // Reached only for an encoding value outside the five cases.
    return false;
}

void KvWriteTextFile(const QString &path, const QString &text, TKvTextEncoding &encoding)
{
    std::string bytes, error;
    TKvTextEncoding used = encoding;
    // The fallback call cannot fail, because Utf8Bom always returns true.
    if (!KvEncodeText(text, used, bytes)) {
        used = TKvTextEncoding::Utf8Bom;
        KvEncodeText(text, used, bytes);
    }
    if (!WriteFileAtomically(path.toStdString(), bytes, error))
        throw Exception("无法写入文件 \"" + path.toStdString() + "\"：" + error);
    // Updated only after a successful write; a throw leaves the caller's encoding as it was.
    encoding = used;
}
