#pragma once
// The run-time library: native routines and classes registered like host items, plus the parts
// written in the script language itself.
#include <string>
#include <utility>
#include <vector>

#include "script/Registry.h"

namespace orv::script {

const Registry& rtlRegistry();
const std::vector<std::pair<std::string, std::string>>& rtlPreludes();
const std::vector<std::string>& builtinUnitNames();

// Parts of the library, each filling its unit.
void registerSystem(Registry& r);
void registerSysUtils(Registry& r);
void registerVariants(Registry& r);
void registerClasses(Registry& r);
void registerStrUtils(Registry& r);
void registerMath(Registry& r);
void registerDateTime(Registry& r);
void registerDialogs(Registry& r);

// Format of the dialect. `narrow` tells, per argument, that it is an Integer (shown in 32 bits by %x);
// without it an integer that fits 32 bits counts as one.
std::string formatText(const std::string& fmt, const std::vector<Value>& args, const std::vector<bool>& narrow = {});
// Format with the `array of const` value a script passed.
std::string formatArgs(const std::string& fmt, const Value& args);
std::string formatDateTime(const std::string& fmt, double dt);
double nowAsDateTime();

// `s` with `from` replaced by `to`: every occurrence or the first, matching letters in either case when
// asked; `s` itself when `from` is empty.
std::string replaceText(const std::string& s, const std::string& from, const std::string& to, bool anyCase, bool all);

// Letter case of A-Z only: strings are UTF-8, whose other letters have no case here.
std::string asciiUpper(std::string s);
std::string asciiLower(std::string s);

}  // namespace orv::script
