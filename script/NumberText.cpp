/*
 * Implements the readers declared in NumberText.h by scanning the text by hand. readInteger
 * collects sign, base prefix and digits itself, with an overflow test against a 32- or 64-bit
 * limit. readReal only checks the shape of the number and then hands the checked span to
 * std::from_chars. Both leave `out` at 0 whenever they return an error position.
 */
#include "script/NumberText.h"

#include <charconv>

namespace orv::script {

namespace {

// Setting bit 0x20 folds ASCII upper case to lower case, so 'A'..'F' and 'a'..'f' both give
// 10..15; anything else gives -1.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int readInteger(const std::string& s, int bits, int64_t& out) {
  out = 0;
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  bool hex = false;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Nothing follows the sign or prefix, so the position is one past the end, e.g. "-" gives 2 and
  // "$" gives 2.
  if (i >= n) return int(i + 1);
  const uint64_t all = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  // A decimal limit allows one more on the negative side, so with 32 bits "2147483647" and
  // "-2147483648" fit; a hexadecimal one allows every bit, up to 0xFFFFFFFF.
  const uint64_t limit = hex ? all : (all >> 1) + (neg ? 1 : 0);
  const uint64_t base = hex ? 16 : 10;
  uint64_t v = 0;
  for (; i < n; ++i) {
    int d = hex ? hexDigit(s[i]) : isDigit(s[i]) ? s[i] - '0' : -1;
    // v * base + d <= limit is tested as v <= (limit - d) / base, so v never overflows; the digit
    // that would exceed the limit is the reported position.
    if (d < 0 || v > (limit - uint64_t(d)) / base) return int(i + 1);
    v = v * base + uint64_t(d);
  }
  // With 32 bits the unsigned value is taken as int32, so "$FFFFFFFF" reads as -1.
  int64_t signedV = bits == 32 ? int64_t(int32_t(uint32_t(v))) : int64_t(v);
  // The negation runs in unsigned arithmetic, so the most negative value does not overflow.
  if (neg) signedV = int64_t(0 - uint64_t(signedV));
  out = bits == 32 ? int64_t(int32_t(signedV)) : signedV;
  return 0;
}

int readReal(const std::string& s, double& out) {
  out = 0;
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  size_t start = i;
  if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  for (; i < n && isDigit(s[i]); ++i) ++digits;
  if (i < n && s[i] == '.')
    for (++i; i < n && isDigit(s[i]); ++i) ++digits;
  // Digits of the integer part and the fraction are counted together, so ".5" and "5." pass but
  // "." and "" fail.
  if (digits == 0) return int(i + 1);
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    if (i >= n || !isDigit(s[i])) return int(i + 1);
    while (i < n && isDigit(s[i])) ++i;
  }
  if (i < n) return int(i + 1);
  // from_chars reads no leading '+' and ignores the locale's decimal separator
  if (s[start] == '+') ++start;
  double v = 0;
  auto r = std::from_chars(s.data() + start, s.data() + n, v);
  // A value too large or too small for a double reports the length plus one.
  if (r.ec == std::errc::result_out_of_range) return int(n + 1);
  out = v;
  return 0;
}

}  // namespace orv::script
