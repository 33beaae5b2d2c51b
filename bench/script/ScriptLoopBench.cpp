// A loop of integer arithmetic and a call of a small function, as a script and as C++ compiled
// normally (the compiler may inline and unroll it). Runs the pair several times and prints each
// ratio, their median and the heap allocations made per script iteration.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <new>
#include <vector>

#include "script/ScriptEngine.h"

static std::atomic<long long> g_allocs{0};

void* operator new(std::size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr long long kIterations = 10000000;

constexpr int kPairs = 7;

// The script's Integer arithmetic is 32-bit, as here.
int f(int x) { return (x & 15) + 1; }

double cppLoop(long long& result) {
  volatile int n = kIterations;  // not known to the compiler, as in the script
  auto t0 = std::chrono::steady_clock::now();
  int s = 0;
  for (int i = 1; i <= n; ++i) s = int(unsigned(s) + unsigned((i % 7) * 3 + f(i)));
  auto t1 = std::chrono::steady_clock::now();
  result = s;
  return std::chrono::duration<double>(t1 - t0).count();
}

const char* kScript = R"(
function F(x: Integer): Integer;
begin
  Result := (x and 15) + 1;
end;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 10000000 do
    s := s + (i mod 7) * 3 + F(i);
  Report(s);
end.)";

}  // namespace

int main() {
  using namespace orv::script;
  long long scriptResult = -1;
  ScriptEngine e;
  e.addModule("Bench");
  e.addCode("Bench", kScript);
  e.registerRoutine("procedure Report(v: Int64);", [&](HostCall& c) { scriptResult = c.argInt(0); });
  if (!e.compile()) {
    std::printf("compile failed: %s\n", e.errorText(0).c_str());
    return 1;
  }
  std::vector<double> ratios;
  double cppBest = 1e9, scriptBest = 1e9;
  long long allocs = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    long long cppResult = 0;
    double cpp = cppLoop(cppResult);
    long long before = g_allocs.load();
    auto t0 = std::chrono::steady_clock::now();
    RunResult r = e.run();
    auto t1 = std::chrono::steady_clock::now();
    allocs = g_allocs.load() - before;
    double script = std::chrono::duration<double>(t1 - t0).count();
    if (r.status != RunResult::Ok || scriptResult != cppResult) {
      std::printf("script run failed or wrong result: %s (%lld vs %lld)\n", r.message.c_str(), scriptResult, cppResult);
      return 1;
    }
    std::printf("pair %d: C++ %.4f s, script %.4f s, ratio %.1f\n", pair + 1, cpp, script, script / cpp);
    ratios.push_back(script / cpp);
    cppBest = std::min(cppBest, cpp);
    scriptBest = std::min(scriptBest, script);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("iterations:            %lld\n", kIterations);
  std::printf("C++ loop (best):       %.4f s\n", cppBest);
  std::printf("script loop (best):    %.4f s (%.1f ns per iteration)\n", scriptBest, scriptBest * 1e9 / double(kIterations));
  std::printf("ratio script/C++:      %.1f (median of %d paired runs)\n", ratios[ratios.size() / 2], kPairs);
  std::printf("allocations per run:   %lld (%.6f per iteration)\n", allocs, double(allocs) / double(kIterations));
  return 0;
}
