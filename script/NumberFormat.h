#pragma once
// Numbers as text the dialect's way (Format, FormatFloat, FloatToStrF, FloatToStr), in the separators
// and the currency of a TFormatSettings.
#include <string>
#include <vector>

#include "script/FormatSettings.h"

namespace orv::script {

// Format. `narrow` tells, per argument, that it is an Integer (shown in 32 bits by %x); without it an
// integer that fits 32 bits counts as one.
std::string formatText(const std::string& fmt, const std::vector<Value>& args, const std::vector<bool>& narrow = {},
                       const FormatView& fs = FormatView());
// Format with the `array of const` value a script passed.
std::string formatArgs(const std::string& fmt, const Value& args, const FormatView& fs = FormatView());
// FloatToStrF of a number (a Currency's four decimals exactly): format 0 general, 1 exponent, 2 fixed,
// 3 number, 4 currency.
std::string floatToStrF(const Value& v, int format, int precision, int digits, const FormatView& fs);
// FormatFloat: up to three sections (positive;negative;zero) of 0 # . , E+ E- and quoted text.
std::string formatFloat(const std::string& fmt, const Value& v, const FormatView& fs);
// FloatToStr.
std::string floatText(double v, const FormatView& fs);

}  // namespace orv::script
