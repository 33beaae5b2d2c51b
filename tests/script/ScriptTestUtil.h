#pragma once
#include <string>
#include <vector>

#include "script/ScriptEngine.h"

namespace orv::script::test {

// Compiles and runs one script with a print routine; the output is one line per print.
struct Outcome {
  bool compiled = false;
  std::vector<std::string> errors;
  RunResult run;
  std::string out;  // printed lines joined with "\n"
};

void addPrint(ScriptEngine& e, std::vector<std::string>& lines);
Outcome runScript(const std::string& code, ScriptEngine* engine = nullptr);
std::string dataDir();

}  // namespace orv::script::test
