/*
 * Turns raw file bytes into UTF-8 text. readTextFile loads the whole file in binary mode and hands
 * it to decodeText. decodeText picks the encoding in a fixed order (byte-order mark, then a UTF-8
 * validity check, else GBK) and reports it through the optional out pointer. Only the UTF-16 and
 * GBK cases pass through convert, which drives iconv.
 */
#include "script/TextFile.h"

#include <iconv.h>

#include <fstream>
#include <sstream>

namespace orv::script {

bool isValidUtf8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = (unsigned char)s[i];
    // The lead byte's top bits give the sequence length, e.g. 0xE4 >> 4 == 14 gives 3. A stray
    // continuation byte (0x80-0xBF) or a byte from 0xF8 up gives 0 and fails.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > n) return false;
    // 0xC0 and 0xC1 could only spell values below 0x80 in two bytes, so they are rejected.
    if (len == 2 && c < 0xC2) return false;
    for (size_t k = 1; k < len; ++k)
      if (((unsigned char)s[i + k] >> 6) != 2) return false;
    i += len;
  }
  return true;
}

static std::string convert(const char* from, const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", from);
  // When iconv does not know the source encoding, the bytes come back unconverted.
  if (cd == (iconv_t)-1) return in;
  std::string out;
  // Room for four output bytes per input byte plus slack, filled in place through dst and trimmed
  // afterwards.
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == (size_t)-1) {
      if (errno == EILSEQ || errno == EINVAL) {
        // an undecodable byte: keep a replacement mark and go on
        if (dstLeft < 3) break;
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        continue;
      }
      // Any other error, such as running out of room, stops the conversion and keeps what was
      // written so far.
      break;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

std::string decodeText(const std::string& b, TextEncoding* enc) {
  auto set = [&](TextEncoding e) {
    if (enc) *enc = e;
  };
  if (b.size() >= 3 && (unsigned char)b[0] == 0xEF && (unsigned char)b[1] == 0xBB && (unsigned char)b[2] == 0xBF) {
    set(TextEncoding::Utf8Bom);
    return b.substr(3);
  }
  if (b.size() >= 2 && (unsigned char)b[0] == 0xFF && (unsigned char)b[1] == 0xFE) {
    set(TextEncoding::Utf16LE);
    return convert("UTF-16LE", b.substr(2));
  }
  if (b.size() >= 2 && (unsigned char)b[0] == 0xFE && (unsigned char)b[1] == 0xFF) {
    set(TextEncoding::Utf16BE);
    return convert("UTF-16BE", b.substr(2));
  }
  if (isValidUtf8(b)) {
    set(TextEncoding::Utf8);
    return b;
  }
  set(TextEncoding::Gbk);
  // Bytes with no mark that are not valid UTF-8 (a Latin-1 file, say) are always read as GBK.
  return convert("GBK", b);
}

bool readTextFile(const std::string& path, std::string& utf8, TextEncoding* enc) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  // An empty file is no failure: it decodes as valid, empty UTF-8.
  if (f.bad()) return false;
  utf8 = decodeText(ss.str(), enc);
  return true;
}

}  // namespace orv::script
