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
void registerDialogs(Registry& r);

std::string formatText(const std::string& fmt, const std::vector<Value>& args);
std::string formatDateTime(const std::string& fmt, double dt);
double nowAsDateTime();

}  // namespace orv::script
