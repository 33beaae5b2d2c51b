#pragma once
// Numbers read from text the way the dialect's Val reads them; StrToInt and StrToFloat and their
// families read through the same routines.
#include <cstdint>
#include <string>

namespace orv::script {

// An integer: leading blanks, a sign, an optional hexadecimal prefix ($, x, X, 0x or 0X), digits and
// nothing after them. `bits` is 32 or 64: a decimal value must fit the signed range, a hexadecimal one
// may use every bit (read unsigned, then taken as signed). 0 with the value, or the 1-based position of
// the character that stops the reading (the length plus one when the text ends too early).
int readInteger(const std::string& s, int bits, int64_t& out);

// A real number: leading blanks, a sign, digits with an optional fraction and exponent, nothing after
// them. 0 with the value, or the position as above.
int readReal(const std::string& s, double& out);

}  // namespace orv::script
