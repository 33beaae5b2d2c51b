#pragma once
// The dialect's Currency: a 64-bit count of ten-thousandths, so that amounts keep exactly four decimals.
#include <cstdint>
#include <string>

namespace orv::script {

constexpr int64_t kCurrencyScale = 10000;

// The amount nearest to a real number; a half goes to the even neighbour, as the processor rounds.
// Beyond the range of Currency it is EInvalidOp.
int64_t currencyFromReal(double v);
inline double currencyToReal(int64_t c) { return double(c) / double(kCurrencyScale); }
// The ten-thousandths of a number value: a Currency's own, anything else's rounded.
struct Value;
int64_t currencyOf(const Value& v);
// The amount with as many of its four decimals as are not zero, and a '.' before them: "-12.5", "10".
std::string currencyDigits(int64_t c);
// StrToCurr's reading of a text: blanks around it, a sign, digits with `decimalSep` before a fraction, an
// exponent; digits past the fourth decimal round half to even. False for anything else, or out of range.
bool readCurrency(const std::string& s, char decimalSep, int64_t& out);

}  // namespace orv::script
