/*
 * Registers the System unit with a Registry: each entry pairs a Pascal declaration with a lambda
 * that reads its arguments from a HostCall and writes the result back into it. String positions
 * are 1-based, integer work is done on Int64, and random values come from one generator shared
 * across the process. The vt* codes become Integer constants, and a few aliases are added under
 * the Types and Windows units.
 */
#include <cmath>
#include <random>

#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

// As a function-local static, the generator is seeded once from std::random_device on first use
// and then shared by every run.
uint64_t randomBits() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen();
}

void registerSystem(Registry& r) {
  const std::string u = "System";
  r.addRoutine(u, "function Pos(const SubStr, S: string): Integer;", [](HostCall& c) {
    const std::string &sub = c.argStr(0), &s = c.argStr(1);
    // An empty SubStr gives 0; otherwise find's 0-based offset becomes 1-based, so Pos('lo',
    // 'hello') is 4 and a miss is 0.
    if (sub.empty()) return c.returnInt(0);
    size_t p = s.find(sub);
    c.returnInt(p == std::string::npos ? 0 : int64_t(p + 1));
  });
  r.addRoutine(u, "procedure Delete(var S: string; Index, Count: Integer);", [](HostCall& c) {
    std::string& s = c.arg(0).s;
    int64_t i = c.argInt(1), n = c.argInt(2);
    // Index is 1-based; an index outside 1..Length(S) or a count below 1 does nothing, and erase
    // clamps the count at the end, so Delete('abcdef', 2, 100) leaves 'a'.
    if (i < 1 || size_t(i) > s.size() || n <= 0) return;
    s.erase(size_t(i - 1), size_t(n));
  });
  r.addRoutine(u, "procedure Insert(const Source: string; var S: string; Index: Integer);", [](HostCall& c) {
    std::string& s = c.arg(1).s;
    int64_t i = c.argInt(2);
    // Index is clamped to 1..Length(S)+1, so 0 inserts at the front and 99 appends to 'abc'; the
    // combined length goes to checkSize before S grows.
    if (i < 1) i = 1;
    if (size_t(i) > s.size() + 1) i = int64_t(s.size() + 1);
    checkSize(uint64_t(s.size()) + c.argStr(0).size());
    s.insert(size_t(i - 1), c.argStr(0));
  });
  r.addRoutine(u, "function Trunc(X: Double): Int64;", [](HostCall& c) {
    double x = c.argReal(0);
    // NaN, infinities and magnitudes past 9.2e18, just under the Int64 limit, raise before the
    // conversion; Trunc(-2.7) gives -2.
    if (!std::isfinite(x) || std::fabs(x) > 9.2e18) c.raise("Invalid floating point operation", "EInvalidOp");
    c.returnInt(int64_t(x));
  });
  r.addRoutine(u, "function Round(X: Double): Int64;", [](HostCall& c) {
    double x = c.argReal(0);
    if (!std::isfinite(x) || std::fabs(x) > 9.2e18) c.raise("Invalid floating point operation", "EInvalidOp");
    // Round(2.5) gives 2 and Round(3.5) gives 4.
    c.returnInt(int64_t(std::nearbyint(x)));  // banker's rounding, as the default FPU mode does
  });
  // Without overflow checks Abs(Low(Int64)) is Low(Int64), and Sqr wraps.
  r.addRoutine(u, "function Abs(X: Int64): Int64; overload;", [](HostCall& c) {
    int64_t x = c.argInt(0);
    // The negation is done in unsigned arithmetic, so -5 gives 5 without signed overflow.
    c.returnInt(x < 0 ? int64_t(0 - uint64_t(x)) : x);
  });
  r.addRoutine(u, "function Abs(X: Double): Double; overload;", [](HostCall& c) { c.returnReal(std::fabs(c.argReal(0))); });
  r.addRoutine(u, "function Odd(X: Int64): Boolean;", [](HostCall& c) { c.returnBool(c.argInt(0) & 1); });
  r.addRoutine(u, "function Sqr(X: Int64): Int64; overload;",
               [](HostCall& c) { c.returnInt(int64_t(uint64_t(c.argInt(0)) * uint64_t(c.argInt(0)))); });
  r.addRoutine(u, "function Sqr(X: Double): Double; overload;", [](HostCall& c) { c.returnReal(c.argReal(0) * c.argReal(0)); });
  r.addRoutine(u, "function Int(X: Double): Double;", [](HostCall& c) { c.returnReal(std::trunc(c.argReal(0))); });
  r.addRoutine(u, "function Frac(X: Double): Double;", [](HostCall& c) {
    double x = c.argReal(0);
    c.returnReal(x - std::trunc(x));
  });
  r.addRoutine(u, "function Random(Range: Integer): Integer; overload;", [](HostCall& c) {
    int64_t n = c.argInt(0);
    // The 64 random bits modulo Range give 0..Range-1; a Range of 0 or below returns 0.
    c.returnInt(n <= 0 ? 0 : int64_t(randomBits() % uint64_t(n)));
  });
  // The top 53 bits scaled by 2^-53 give a value in [0, 1): all bits set yields (2^53-1)/2^53.
  r.addRoutine(u, "function Random: Double; overload;", [](HostCall& c) { c.returnReal(double(randomBits() >> 11) * 0x1.0p-53); });
  // Has no effect: the generator was seeded when randomBits first ran.
  r.addRoutine(u, "procedure Randomize;", [](HostCall&) {});
  // The bytes 8 to 15 and 0 to 7 of the number, whatever its size.
  r.addRoutine(u, "function Hi(X: Integer): Byte;", [](HostCall& c) { c.returnInt((c.argInt(0) >> 8) & 0xFF); });
  r.addRoutine(u, "function Lo(X: Integer): Byte;", [](HostCall& c) { c.returnInt(c.argInt(0) & 0xFF); });
  r.addRoutine(u, "function UpCase(C: Char): Char;", [](HostCall& c) {
    c.returnInt(std::toupper(int(c.argInt(0))));
    c.result().t = VT::Int;
  });
  r.addRoutine(u, "function StringOfChar(C: Char; Count: Integer): string;", [](HostCall& c) {
    int64_t n = c.argInt(1);
    // Only a positive count is size-checked; zero or a negative count returns an empty string.
    if (n > 0) checkSize(uint64_t(n));
    c.returnStr(n > 0 ? std::string(size_t(n), char(c.argInt(0))) : std::string());
  });
  const std::pair<const char*, int> vtypes[] = {
      {"vtInteger", kVtInteger},       {"vtBoolean", kVtBoolean},     {"vtChar", kVtChar},
      {"vtExtended", kVtExtended},     {"vtString", kVtString},       {"vtPointer", kVtPointer},
      {"vtPChar", kVtPChar},           {"vtObject", kVtObject},       {"vtClass", kVtClass},
      {"vtWideChar", kVtWideChar},     {"vtPWideChar", kVtPWideChar}, {"vtAnsiString", kVtAnsiString},
      {"vtCurrency", kVtCurrency},     {"vtVariant", kVtVariant},     {"vtInterface", kVtInterface},
      {"vtWideString", kVtWideString}, {"vtInt64", kVtInt64},         {"vtUnicodeString", kVtUnicodeString}};
  for (auto& [n, v] : vtypes) r.addConst(u, n, "Integer", Value::ofInt(v));
  // Pointer-sized names the program's aliases refer to with a unit prefix.
  r.addAlias("Types", "DWORD:Cardinal");
  r.addAlias("Types", "PByte:Pointer");
  r.addAlias("Types", "PDWORD:Pointer");
  r.addAlias("Windows", "DWORD:Cardinal");
  r.addAlias("Windows", "HWND:NativeInt");
  r.addAlias("Windows", "BOOL:LongBool");
}

}  // namespace orv::script
