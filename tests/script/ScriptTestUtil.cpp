/*
 * Helpers that compile and run one script with a print routine that collects each printed value as
 * a line, then join the lines for comparison against a case's expected text.
 */
#include "ScriptTestUtil.h"

namespace orv::script::test {

void addPrint(ScriptEngine& e, std::vector<std::string>& lines) {
  // The routine captures `lines` by reference, so the vector must stay alive for as long as the
  // engine can run code.
  e.registerRoutine("procedure print(st: variant);stdcall;", [&lines](HostCall& c) { lines.push_back(valueToText(c.arg(0))); });
}

Outcome runScript(const std::string& code, ScriptEngine* engine) {
  ScriptEngine local;
  // With no engine given, a local one lives only for this call; a given engine is reset before the
  // module is added.
  ScriptEngine& e = engine ? *engine : local;
  std::vector<std::string> lines;
  e.reset();
  e.addModule("KvPascal");
  e.addCode("KvPascal", code);
  addPrint(e, lines);
  Outcome o;
  o.compiled = e.compile();
  o.errors = e.errors();
  // `run` is only filled after a successful compile and otherwise keeps its default.
  if (o.compiled) o.run = e.run();
  // Lines are joined with no trailing newline, so prints "a" and "b" give "a\nb".
  for (size_t k = 0; k < lines.size(); ++k) o.out += (k ? "\n" : "") + lines[k];
  return o;
}

void expectPrints(const ProgramCase& c) {
  Outcome o = runScript(c.code);
  // A compile failure stops the test here, showing only the first error.
  ASSERT_TRUE(o.compiled) << (o.errors.empty() ? "" : o.errors[0]);
  EXPECT_EQ(o.run.status, RunResult::Ok) << o.run.message;
  EXPECT_EQ(o.out, c.expected);
}

std::string programCaseName(const ::testing::TestParamInfo<ProgramCase>& i) { return i.param.name; }

std::string dataDir() { return std::string(ORV_SOURCE_DIR) + "/tests/script/data"; }

}  // namespace orv::script::test
