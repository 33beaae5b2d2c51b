// Hostile and extreme inputs: huge generated programs compile or fail cleanly, and a stopped script
// always ends, whatever its finally blocks, destructors or unit finalizations do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

std::string chain(const std::string& term, const std::string& op, int n) {
  std::string out = term;
  for (int k = 1; k < n; ++k) out += op + term;
  return out;
}

struct Generated {
  const char* name;
  std::string code;
  std::string expected;  // output, or "!" and the first error
};

std::vector<Generated> generated() {
  return {
      {"IntegerChain", "var i: Integer; begin i := 1; print(" + chain("i", " + ", 10000) + "); end.", "10000"},
      {"MixedChain", "var i: Integer; begin i := 3; print(" + chain("i * 2 - i", " + ", 10000) + "); end.", "30000"},
      {"BooleanChain", "var b: Boolean; begin b := True; print(" + chain("b", " and ", 10000) + "); end.", "True"},
      {"ShortCircuitChain",
       "function B(v: Boolean): Boolean; begin print('x'); Result := v; end;\n"
       "begin print(B(False) and " +
           chain("B(True)", " and ", 9999) + "); end.",
       "x\nFalse"},
      {"StringChain", "var s: string; begin s := 'ab'; print(Length(" + chain("s", " + ", 10000) + ")); end.", "20000"},
      {"ConstantChain", "begin print(" + chain("1", " + ", 10000) + "); end.", "10000"},
      {"ElseIfChain250",
       [] {
         std::string s = "var i: Integer; begin i := 249;\n";
         for (int k = 0; k < 250; ++k)
           s += (k ? " else if i = " : "if i = ") + std::to_string(k) + " then print(" + std::to_string(k) + ")\n";
         return s + "; end.";
       }(),
       "249"},
      {"NestedRoutines7600", repeat("procedure P;\n", 7600) + repeat("begin end;\n", 7600) + "begin end.", "!Nesting too deep"},
      {"NestedBlocks", "begin " + repeat("begin ", 5000) + repeat(" end", 5000) + " end.", "!Nesting too deep"},
      {"NestedParentheses", "begin print(" + repeat("(", 5000) + "1" + repeat(")", 5000) + "); end.", "!Nesting too deep"},
      {"LongSelectorChain", "var s: string; begin print(s" + repeat("[1]", 5000) + "); end.", "!Nesting too deep"},
      {"LongObjectChainFreed",
       "type TNode = class Next: TNode; end;\n"
       "var head, tail, n: TNode; i: Integer;\n"
       "begin head := TNode.Create; tail := head;\n"
       "  for i := 1 to 100000 do begin n := TNode.Create; tail.Next := n; tail := n; end;\n"
       "  tail := nil; n := nil; head := nil; print('freed');\nend.",
       "freed"},
      // Sizes beyond what a script may allocate are EOutOfMemory, which a script can catch.
      {"OutOfMemoryIsCatchable",
       "var s: string; a: array of Integer;\n"
       "begin s := 'x';\n"
       "  try while True do s := s + s; except on E: EOutOfMemory do print(Length(s)); end;\n"
       "  s := '';\n"
       "  try DupeString('abc', 2000000000); except on E: EOutOfMemory do print('DupeString'); end;\n"
       "  try StringOfChar('a', 2000000000); except on E: EOutOfMemory do print('StringOfChar'); end;\n"
       "  try SetLength(a, 100000000); except on E: EOutOfMemory do print('SetLength'); end;\n"
       "end.",
       "268435456\nDupeString\nStringOfChar\nSetLength"},
      // Values at the edges of the number types: no undefined behaviour, the dialect's results or errors.
      {"NumberEdges",
       "var x: Int64; d: Double;\n"
       "begin x := Low(Int64); print(Abs(x));\n"
       "  x := 3037000500; print(Sqr(x));\n"
       "  d := 1e300;\n"
       "  try FormatDateTime('yyyy', d); except on E: EConvertError do print('no date'); end;\n"
       "  d := -d * 1e300;\n"
       "  try DateTimeToStr(d); except on E: EConvertError do print('no date'); end;\n"
       "  try print(Trunc(d)); except on E: EInvalidOp do print(E.ClassName); end;\n"
       "end.",
       "-9223372036854775808\n-9223372036709301616\nno date\nno date\nEInvalidOp"},
      {"HugeArrayBounds", "type T = array[Low(Int64)..High(Int64)] of Integer; begin end.", "!Array too large"},
      {"HugeArrayOfArrays", "type T = array[0..10000, 0..10000] of Integer; begin end.", "!Array too large"},
  };
}

class GeneratedTest : public ::testing::TestWithParam<Generated> {};

TEST_P(GeneratedTest, CompilesAndRunsOrFailsCleanly) {
  const Generated& g = GetParam();
  Outcome o = runScript(g.code);
  if (g.expected[0] == '!') {
    ASSERT_FALSE(o.compiled);
    ASSERT_EQ(o.errors.size(), 1u) << o.errors[0] << "\n" << o.errors.back();
    EXPECT_NE(o.errors[0].find(g.expected.substr(1)), std::string::npos) << o.errors[0];
    return;
  }
  ASSERT_TRUE(o.compiled) << (o.errors.empty() ? "" : o.errors[0]);
  EXPECT_EQ(o.run.status, RunResult::Ok) << o.run.message;
  EXPECT_EQ(o.out, g.expected);
}

INSTANTIATE_TEST_SUITE_P(Inputs, GeneratedTest, ::testing::ValuesIn(generated()),
                         [](const ::testing::TestParamInfo<Generated>& i) { return std::string(i.param.name); });

// A script whose host routine Reached(n) records how far it got; a stop is requested from another
// thread when the script reaches the marks in `stopAt`.
struct StopFixture {
  ScriptEngine e;
  std::vector<std::string> out;
  std::atomic<int> reached{0};
  std::thread stopper;

  explicit StopFixture(const std::string& code) {
    e.addModule("KvPascal");
    addPrint(e, out);
    e.registerRoutine("procedure Reached(n: Integer);", [this](HostCall& c) { reached = int(c.argInt(0)); });
    e.addCode("KvPascal", code);
  }
  RunResult runStoppingAt(std::vector<int> stopAt) {
    if (!e.compile()) {
      ADD_FAILURE() << e.errorText(0);
      return {};
    }
    stopper = std::thread([this, stopAt] {
      for (int mark : stopAt) {
        while (reached.load() < mark) std::this_thread::yield();
        e.stopFlag().request();
      }
    });
    RunResult r = e.run();
    stopper.join();
    return r;
  }
};

const char* kLoopInFinally = R"(
begin
  try
    try
      Reached(1);
      while True do ;
    finally
      print('inner finally');
      Reached(2);
      while True do ;
    end;
  finally
    print('outer finally');
  end;
end.)";

TEST(Stopping, SecondRequestEndsALoopInFinally) {
  StopFixture f(kLoopInFinally);
  RunResult r = f.runStoppingAt({1, 2});
  EXPECT_EQ(r.status, RunResult::Stopped);
  EXPECT_EQ(f.out, std::vector<std::string>{"inner finally"});  // no further handler runs
}

// Without grace time the handlers get none: the first call or loop turn in them ends the run.
TEST(Stopping, GraceTimeEndsTheHandlers) {
  StopFixture f(kLoopInFinally);
  f.e.setStopGrace(0);
  RunResult r = f.runStoppingAt({1});
  EXPECT_EQ(r.status, RunResult::Stopped);
  EXPECT_TRUE(f.out.empty());
}

TEST(Stopping, SecondRequestEndsALoopInADestructor) {
  StopFixture f(R"(
type T = class destructor Destroy; override; end;
destructor T.Destroy;
begin
  print('destroy');
  Reached(2);
  while True do ;
end;
var o: T;
begin
  o := T.Create;
  try
    Reached(1);
    while True do ;
  finally
    o.Free;
  end;
end.)");
  RunResult r = f.runStoppingAt({1, 2});
  EXPECT_EQ(r.status, RunResult::Stopped);
  EXPECT_EQ(f.out, std::vector<std::string>{"destroy"});
}

TEST(Stopping, SecondRequestEndsALoopInAUnitFinalization) {
  StopFixture f("uses Fin;\nbegin Reached(1); while True do ; end.");
  f.e.onUsedUnit = [](const std::string&, std::string& src) {
    src = "unit Fin; interface implementation initialization finalization print('fin'); Reached(2); while True do ; end.";
    return true;
  };
  RunResult r = f.runStoppingAt({1, 2});
  EXPECT_EQ(r.status, RunResult::Stopped);
  EXPECT_EQ(f.out, std::vector<std::string>{"fin"});
}

// The sleep lasts longer than any test program, so only the stop can end the run: the test waits for that
// end, with a deadline past which a sleep the stop did not wake fails the test instead of hanging it.
TEST(Stopping, SleepWakesOnStop) {
  struct Sleeper {
    StopFixture f{"begin Reached(1); Sleep(4000000000); print('after'); end."};
    std::promise<RunResult> ended;
  };
  auto sleeper = std::make_unique<Sleeper>();
  std::future<RunResult> ended = sleeper->ended.get_future();
  std::thread run([s = sleeper.get()] { s->ended.set_value(s->f.runStoppingAt({1})); });
  if (ended.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    run.detach();
    sleeper.release();  // still asleep: left to the end of the program
    FAIL() << "the stop did not wake the sleep";
  }
  run.join();
  const RunResult r = ended.get();
  EXPECT_EQ(r.status, RunResult::Stopped);
  EXPECT_TRUE(sleeper->f.out.empty());
}

TEST(Stopping, RequestBeforeTheRunIsForgotten) {
  StopFixture f("var i: Integer; begin for i := 1 to 3 do Sleep(1); print('done'); end.");
  ASSERT_TRUE(f.e.compile());
  f.e.stopFlag().request();
  EXPECT_EQ(f.e.run().status, RunResult::Ok);
  EXPECT_EQ(f.out, std::vector<std::string>{"done"});
}

}  // namespace
