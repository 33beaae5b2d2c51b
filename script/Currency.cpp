/*
 * Converts Currency counts of ten-thousandths to and from reals, script values and text.
 * currencyFromReal scales and rounds in double and faults outside the int64 range, and currencyOf
 * uses it for any value that is not already a Currency. currencyDigits prints a count with its
 * trailing zero decimals dropped. readCurrency works on the written digit string with integer
 * arithmetic, never through a double, so that digits past the fourth decimal are rounded exactly
 * as written.
 */
#include "script/Currency.h"

#include <cmath>

#include "script/Runtime.h"

namespace orv::script {

int64_t currencyFromReal(double v) {
  // scaled and rounded in double precision, as the dialect computes reals
  double x = std::nearbyint(v * double(kCurrencyScale));
  // The negated test also rejects NaN; the upper bound 2^63 is exclusive because it does not fit
  // int64, while -2^63 does.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) fault("EInvalidOp", "Invalid floating point operation");
  return int64_t(x);
}

int64_t currencyOf(const Value& v) { return v.t == VT::Cur ? v.i : currencyFromReal(v.asReal()); }

std::string currencyDigits(int64_t c) {
  // Negating in unsigned arithmetic gives INT64_MIN its magnitude without signed overflow.
  uint64_t u = c < 0 ? 0 - uint64_t(c) : uint64_t(c);
  std::string out = (c < 0 ? "-" : "") + std::to_string(u / kCurrencyScale);
  // Adding the scale and dropping the leading '1' pads the fraction to four digits: 125050 gives
  // "15050", then "5050", then "505" after trimming, so the result is "12.505".
  std::string frac = std::to_string(u % kCurrencyScale + kCurrencyScale).substr(1);
  // For an all-zero fraction find_last_not_of returns npos, npos + 1 wraps to 0, and the whole
  // fraction is erased.
  frac.erase(frac.find_last_not_of('0') + 1);
  return frac.empty() ? out : out + "." + frac;
}

bool readCurrency(const std::string& s, char decimalSep, int64_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && (unsigned char)s[i] <= ' ') ++i;
  while (n > i && (unsigned char)s[n - 1] <= ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  std::string digits;
  int64_t shift = 4;  // the decimal point moves this many places right to give ten-thousandths
  bool any = false;
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, any = true) digits += s[i];
  if (i < n && s[i] == decimalSep)
    for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, any = true) {
      digits += s[i];
      --shift;
    }
  // A bare sign, a bare separator or an empty text has no digits and fails.
  if (!any) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) eneg = s[i++] == '-';
    if (i >= n) return false;
    int64_t e = 0;
    // Clamping keeps e * 10 from overflowing; an exponent that large either fails the 19-digit
    // test or rounds to zero.
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) e = std::min<int64_t>(e * 10 + (s[i] - '0'), 100000);
    shift += eneg ? -e : e;
  }
  if (i != n) return false;
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    out = 0;
    return true;
  }
  digits.erase(0, first);
  // digits.size() + shift is the number of integer digits of the count; more than 19 cannot fit
  // int64, and a 19-digit count is still checked below.
  if (int64_t(digits.size()) + shift > 19) return false;
  // whole is the integer count and rest the digits dropped past it: "0.00015" gives digits "15"
  // and shift -1, so whole is "1" and rest is "5".
  std::string whole = shift >= 0                           ? digits + std::string(size_t(shift), '0')
                      : int64_t(digits.size()) + shift > 0 ? digits.substr(0, size_t(int64_t(digits.size()) + shift))
                                                           : "";
  std::string rest = shift >= 0 ? "" : digits.substr(whole.size());
  // When even the first digit lies past the cut, zeros are put in front so that rest[0] is the
  // first dropped place: "0.000005" gives rest "05", which rounds to 0.
  if (int64_t(digits.size()) + shift < 0) rest = std::string(size_t(-(int64_t(digits.size()) + shift)), '0') + digits;
  uint64_t v = 0;
  for (char d : whole) {
    if (v > (UINT64_MAX - uint64_t(d - '0')) / 10) return false;
    v = v * 10 + uint64_t(d - '0');
  }
  if (!rest.empty()) {
    bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
    // A half rounds to even: "0.00015" gives v = 1, which is odd, so it becomes 2; "0.00005" gives
    // v = 0 and stays 0.
    if (rest[0] > '5' || (rest[0] == '5' && (beyondHalf || (v & 1)))) ++v;
  }
  // A negative amount may reach one past INT64_MAX, so INT64_MIN itself can be read.
  if (v > uint64_t(INT64_MAX) + (neg ? 1 : 0)) return false;
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

}  // namespace orv::script
