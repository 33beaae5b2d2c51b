#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A program and what it prints; `name` names the test.
struct ProgramCase {
  const char* name;
  const char* code;
  const char* expected;
};
// The program compiles, runs to its end and prints `expected`.
void expectPrints(const ProgramCase& c);
std::string programCaseName(const ::testing::TestParamInfo<ProgramCase>& i);

}  // namespace orv::script::test
