// Building a string in a script: `s := s + IntToStr(i) + ','` n times (n from the command line,
// default 50,000), as one whole process, so that it can be timed against StringBuild.pas compiled by
// Free Pascal (see README.md). Prints the length of the string built.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/HeapReuse.h"
#include "script/ScriptEngine.h"

int main(int argc, char** argv) {
  using namespace orv::script;
  keepFreedMemoryForReuse();
  const long long n = argc > 1 ? std::atoll(argv[1]) : 50000;
  ScriptEngine e;
  long long length = -1;
  e.registerRoutine("procedure Report(v: Int64);", [&](HostCall& c) { length = c.argInt(0); });
  e.registerConst("N", "Integer", Value::ofInt(n));
  e.addModule("Bench");
  e.addCode("Bench", R"(
var s: string; i: Integer;
begin
  s := '';
  for i := 1 to N do
    s := s + IntToStr(i) + ',';
  Report(Length(s));
end.)");
  if (!e.compile()) {
    std::printf("compile failed: %s\n", e.errorText(0).c_str());
    return 1;
  }
  RunResult r = e.run();
  if (r.status != RunResult::Ok) {
    std::printf("run failed: %s\n", r.message.c_str());
    return 1;
  }
  std::printf("%lld\n", length);
  return 0;
}
