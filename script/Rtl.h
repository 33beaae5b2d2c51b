#pragma once
// The run-time library: native routines and classes registered like host items, plus the parts
// written in the script language itself.
#include <string>
#include <utility>
#include <vector>

#include "script/FormatSettings.h"
#include "script/NumberFormat.h"
#include "script/Registry.h"

namespace orv::script {

const Registry& rtlRegistry();
const std::vector<std::pair<std::string, std::string>>& rtlPreludes();
const std::vector<std::string>& builtinUnitNames();

// Parts of the library, each filling its unit.
void registerSystem(Registry& r);
void registerSysUtils(Registry& r);
void registerStringBuilder(Registry& r);
void registerVariants(Registry& r);
void registerClasses(Registry& r);
void registerLists(Registry& r);
void registerStrUtils(Registry& r);
void registerMath(Registry& r);
void registerDateTime(Registry& r);
void registerDateUtils(Registry& r);
void registerDialogs(Registry& r);

std::string formatDateTime(const std::string& fmt, double dt, const FormatView& fs = FormatView());
double nowAsDateTime();

// `s` with `from` replaced by `to`: every occurrence or the first, matching letters in either case when
// asked; `s` itself when `from` is empty.
std::string replaceText(const std::string& s, const std::string& from, const std::string& to, bool anyCase, bool all);

// The settings a formatting routine follows: its TFormatSettings argument `arg` when the script gave
// one, else the run's FormatSettings (the engine's values outside a run).
class HostCall;
FormatView formatSettingsOf(HostCall& c, int arg = -1);
// Registers a routine twice: as declared, and with a TFormatSettings parameter added at the end, which
// `fn` reads through formatSettingsOf.
void addWithSettings(Registry& r, const std::string& unit, const std::string& decl, const HostRoutine& fn);

// 64 random bits for Random and its family.
uint64_t randomBits();

// Letter case of A-Z only: strings are UTF-8, whose other letters have no case here.
std::string asciiUpper(std::string s);
std::string asciiLower(std::string s);

}  // namespace orv::script
