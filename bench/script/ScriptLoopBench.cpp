// A loop of integer arithmetic and a call of a small function, as a script and as C++.
// Prints both times, their ratio and the heap allocations made per script iteration.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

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

__attribute__((noinline)) long long f(long long x) { return (x & 15) + 1; }

double cppLoop(long long& result) {
  volatile long long n = kIterations;
  auto t0 = std::chrono::steady_clock::now();
  long long s = 0;
  for (long long i = 1; i <= n; ++i) s = s + (i % 7) * 3 + f(i);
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
  long long cppResult = 0, scriptResult = -1;
  double cpp = cppLoop(cppResult);

  ScriptEngine e;
  e.addModule("Bench");
  e.addCode("Bench", kScript);
  e.registerRoutine("procedure Report(v: Int64);", [&](HostCall& c) { scriptResult = c.argInt(0); });
  if (!e.compile()) {
    std::printf("compile failed: %s\n", e.errorText(0).c_str());
    return 1;
  }
  long long before = g_allocs.load();
  auto t0 = std::chrono::steady_clock::now();
  RunResult r = e.run();
  auto t1 = std::chrono::steady_clock::now();
  long long allocs = g_allocs.load() - before;
  double script = std::chrono::duration<double>(t1 - t0).count();
  if (r.status != RunResult::Ok || scriptResult != cppResult) {
    std::printf("script run failed or wrong result: %s (%lld vs %lld)\n", r.message.c_str(), scriptResult, cppResult);
    return 1;
  }
  std::printf("iterations:            %lld\n", kIterations);
  std::printf("C++ loop:              %.4f s\n", cpp);
  std::printf("script loop:           %.4f s\n", script);
  std::printf("ratio script/C++:      %.1f\n", script / cpp);
  std::printf("allocations per run:   %lld (%.6f per iteration)\n", allocs, double(allocs) / double(kIterations));
  return 0;
}
