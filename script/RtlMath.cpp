/*
 * Registers System and Math numeric routines, plus a numeric IfThen under StrUtils, as host
 * routines that read their arguments from a HostCall and return through it. Most floating results
 * pass through checked, which uses fault to turn a NaN or infinity produced from ordinary inputs
 * into the dialect's floating-point exceptions. Open-array routines read array items through
 * arrOf, either via items, which rejects empty arrays, or via reals, which accepts them. The
 * variance family shares meanAndDeviation. SameValue and CompareValue share compareReals, whose
 * default tolerance is kResolution.
 */
#include <cmath>
#include <limits>

#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

// A floating-point result as the dialect's unmasked floating-point exceptions report it: a NaN made
// from numbers is an invalid operation, an infinity made from finite numbers an overflow, or a
// division by zero where the routine divides by its argument (Ln(0), Power(0, -1)).
double checked(double r, std::initializer_list<double> args, bool poleIsZeroDivide = false) {
  // Sqrt(-1) gives NaN from a non-NaN argument, so EInvalidOp. Exp(1000) gives infinity from a
  // finite one, so EOverflow. Ln(0) gives -infinity with the pole flag set, so EZeroDivide. A NaN
  // argument passes its NaN through, and an infinite argument can give an infinite result without
  // a report.
  bool finiteArgs = true, nanArg = false;
  for (double a : args) {
    finiteArgs = finiteArgs && std::isfinite(a);
    nanArg = nanArg || std::isnan(a);
  }
  if (std::isnan(r) && !nanArg) fault("EInvalidOp", "Invalid floating point operation");
  if (std::isinf(r) && finiteArgs) {
    if (poleIsZeroDivide) fault("EZeroDivide", "Floating point division by zero");
    fault("EOverflow", "Floating point overflow");
  }
  return r;
}

double powerOf(double base, double exponent) {
  // This is checked ahead of pow because pow(0, -1) is infinity from finite arguments, which
  // checked would report as an overflow rather than a division by zero.
  if (base == 0 && exponent < 0) fault("EZeroDivide", "Floating point division by zero");
  return checked(std::pow(base, exponent), {base, exponent});
}

// Default tolerance of SameValue, CompareValue and IsZero: relative in compareReals, absolute in
// IsZero.
constexpr double kResolution = 1e-12;

// 10^digits, as RoundTo and SimpleRoundTo scale by it.
double scale(int64_t digits) { return std::pow(10.0, double(digits)); }

const std::vector<Value>& items(HostCall& c, int i) {
  ArrayData* a = arrOf(c.arg(i));
  // A missing or empty array raises ERangeError, so the Max and Min value routines never return
  // their starting bound.
  if (!a || a->items.empty()) fault("ERangeError", "Range check error: index 0 of an empty array");
  return a->items;
}

// The values of an open array, none for an empty one.
std::vector<double> reals(HostCall& c, int i) {
  std::vector<double> v;
  if (ArrayData* a = arrOf(c.arg(i)))
    for (const Value& x : a->items) v.push_back(x.asReal());
  return v;
}

// Mean and sum of squared deviations; the deviations are summed about the first value, so that equal
// values give exactly zero and large ones lose no digits. An empty array divides zero by zero, which
// is the dialect's invalid operation.
void meanAndDeviation(HostCall& c, double& mean, double& squares, size_t& n) {
  // Example: [10, 11, 12] gives sum 33 and mean 11. About the first value 10, s1 = 3 and s2 = 5,
  // so squares = 5 - 9 / 3 = 2, the sum of squared deviations from 11.
  std::vector<double> v = reals(c, 0);
  n = v.size();
  if (n == 0) fault("EInvalidOp", "Invalid floating point operation");
  double sum = 0, s1 = 0, s2 = 0;
  for (double x : v) {
    sum += x;
    s1 += x - v[0];
    s2 += (x - v[0]) * (x - v[0]);
  }
  mean = sum / double(n);
  // The max with zero keeps rounding from making the sum of squares negative, which StdDev's Sqrt
  // would report as an invalid operation.
  squares = std::max(0.0, s2 - s1 * s1 / double(n));
}

int compareReals(double a, double b, double epsilon);

// Values within Epsilon of each other are the same; without an epsilon, within kResolution relative to
// the smaller one. -1, 0 or 1.
int compareReals(double a, double b, double epsilon) {
  // For 1e6 and 1e6 + 1e-7 the tolerance is 1e-6, so they compare as 0. Near zero the tolerance
  // never drops below kResolution itself.
  if (epsilon == 0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kResolution, kResolution);
  if (std::fabs(a - b) <= epsilon) return 0;
  return a < b ? -1 : 1;
}

}  // namespace

void registerMath(Registry& r) {
  const std::string s = "System";
  r.addRoutine(s, "function Pi: Double;", [](HostCall& c) { c.returnReal(3.14159265358979323846); });
  r.addRoutine(s, "function Sqrt(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::sqrt(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function Exp(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::exp(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function Ln(X: Double): Double;",
               [](HostCall& c) { c.returnReal(checked(std::log(c.argReal(0)), {c.argReal(0)}, true)); });
  r.addRoutine(s, "function Sin(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::sin(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function Cos(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::cos(c.argReal(0)), {c.argReal(0)})); });
  // ArcTan is not checked because it gives a finite result for any argument other than NaN.
  r.addRoutine(s, "function ArcTan(X: Double): Double;", [](HostCall& c) { c.returnReal(std::atan(c.argReal(0))); });
  r.addConst("Math", "NaN", "Double", Value::ofReal(std::numeric_limits<double>::quiet_NaN()));
  r.addConst("Math", "Infinity", "Double", Value::ofReal(std::numeric_limits<double>::infinity()));
  r.addConst("Math", "NegInfinity", "Double", Value::ofReal(-std::numeric_limits<double>::infinity()));

  const std::string m = "Math";
  r.addRoutine(m, "function Max(A, B: Int64): Int64; overload;", [](HostCall& c) { c.returnInt(std::max(c.argInt(0), c.argInt(1))); });
  r.addRoutine(m, "function Max(A, B: Double): Double; overload;", [](HostCall& c) { c.returnReal(std::max(c.argReal(0), c.argReal(1))); });
  r.addRoutine(m, "function Min(A, B: Int64): Int64; overload;", [](HostCall& c) { c.returnInt(std::min(c.argInt(0), c.argInt(1))); });
  r.addRoutine(m, "function Min(A, B: Double): Double; overload;", [](HostCall& c) { c.returnReal(std::min(c.argReal(0), c.argReal(1))); });
  r.addRoutine(m, "function Power(Base, Exponent: Double): Double;",
               [](HostCall& c) { c.returnReal(powerOf(c.argReal(0), c.argReal(1))); });
  r.addRoutine(m, "function IntPower(Base: Double; Exponent: Integer): Double;",
               [](HostCall& c) { c.returnReal(powerOf(c.argReal(0), double(c.argInt(1)))); });
  // Floor and Ceil round in floating point; realToInt then makes the integer that is returned.
  r.addRoutine(m, "function Floor(X: Double): Integer;", [](HostCall& c) { c.returnInt(realToInt(std::floor(c.argReal(0)))); });
  r.addRoutine(m, "function Ceil(X: Double): Integer;", [](HostCall& c) { c.returnInt(realToInt(std::ceil(c.argReal(0)))); });
  r.addRoutine(m, "function Log10(X: Double): Double;",
               [](HostCall& c) { c.returnReal(checked(std::log10(c.argReal(0)), {c.argReal(0)}, true)); });
  r.addRoutine(m, "function Log2(X: Double): Double;",
               [](HostCall& c) { c.returnReal(checked(std::log2(c.argReal(0)), {c.argReal(0)}, true)); });
  r.addRoutine(m, "function LogN(Base, X: Double): Double;", [](HostCall& c) {
    // LogN is a ratio of natural logarithms: LogN(2, 8) = ln 8 / ln 2, which is 3 up to rounding.
    // Base 1 divides by ln 1 = 0: with any X other than 1 that is an infinity reported as division
    // by zero, and with X = 1 it is 0 / 0, an invalid operation.
    c.returnReal(checked(std::log(c.argReal(1)) / std::log(c.argReal(0)), {c.argReal(0), c.argReal(1)}, true));
  });
  // RoundTo rounds halves to even, as Round does; SimpleRoundTo rounds them away from zero.
  r.addRoutine(m, "function RoundTo(const AValue: Double; const ADigit: Integer): Double;", [](HostCall& c) {
    // f = 10^ADigit, so ADigit -2 works in hundredths. nearbyint rounds in the current rounding
    // mode, which is to even by default: RoundTo(1250, 2) scales to 12.5, rounds to 12 and gives
    // 1200.
    double f = scale(c.argInt(1));
    c.returnReal(std::nearbyint(c.argReal(0) / f) * f);
  });
  r.addRoutine(m, "function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double;", [](HostCall& c) {
    // Here f = 10^-ADigit and the result is divided back. SimpleRoundTo(1.25, -1) takes 12.5, adds
    // 0.5, truncates to 13 and gives 1.3. For -2.5 with ADigit 0 it subtracts 0.5 and gives -3.
    double v = c.argReal(0), f = scale(-c.argInt(1));
    c.returnReal((v < 0 ? std::trunc(v * f - 0.5) : std::trunc(v * f + 0.5)) / f);
  });
  // Both overloads share this body, which reads the argument as a real; only its sign is used.
  auto sign = [](HostCall& c) {
    double v = c.argReal(0);
    c.returnInt(v > 0 ? 1 : v < 0 ? -1 : 0);
  };
  r.addRoutine(m, "function Sign(const AValue: Int64): Integer; overload;", sign);
  r.addRoutine(m, "function Sign(const AValue: Double): Integer; overload;", sign);
  // Without an epsilon, values within kResolution of each other (relative to the smaller one) are the same.
  r.addRoutine(m, "function SameValue(const A, B: Double; Epsilon: Double = 0): Boolean;",
               [](HostCall& c) { c.returnBool(compareReals(c.argReal(0), c.argReal(1), c.argReal(2)) == 0); });
  r.addRoutine(m, "function IsZero(const A: Double; Epsilon: Double = 0): Boolean;", [](HostCall& c) {
    double e = c.argReal(1);
    // IsZero's default tolerance is absolute, unlike SameValue's relative one: 1e-13 counts as
    // zero, 1e-11 does not.
    c.returnBool(std::fabs(c.argReal(0)) <= (e == 0 ? kResolution : e));
  });
  r.addRoutine(m, "function MaxIntValue(const Data: array of Integer): Integer;", [](HostCall& c) {
    // The seed is never returned, since items raises on an empty array. Items are read through
    // their integer field.
    int64_t best = INT64_MIN;
    for (const Value& v : items(c, 0)) best = std::max(best, v.i);
    c.returnInt(best);
  });
  r.addRoutine(m, "function MinIntValue(const Data: array of Integer): Integer;", [](HostCall& c) {
    int64_t best = INT64_MAX;
    for (const Value& v : items(c, 0)) best = std::min(best, v.i);
    c.returnInt(best);
  });
  r.addRoutine(m, "function MaxValue(const Data: array of Double): Double;", [](HostCall& c) {
    double best = -std::numeric_limits<double>::infinity();
    for (const Value& v : items(c, 0)) best = std::max(best, v.asReal());
    c.returnReal(best);
  });
  r.addRoutine(m, "function MinValue(const Data: array of Double): Double;", [](HostCall& c) {
    double best = std::numeric_limits<double>::infinity();
    for (const Value& v : items(c, 0)) best = std::min(best, v.asReal());
    c.returnReal(best);
  });
  using Fn = double (*)(double);
  // One-argument functions, each wrapped in checked below. ArcSin(2) is NaN, an invalid operation.
  // Cot(0) is 1 / 0, an infinity reported as an overflow because no pole flag is passed.
  const std::pair<const char*, Fn> functions[] = {{"Tan", [](double x) { return std::tan(x); }},
                                                  {"ArcSin", [](double x) { return std::asin(x); }},
                                                  {"ArcCos", [](double x) { return std::acos(x); }},
                                                  {"Sinh", [](double x) { return std::sinh(x); }},
                                                  {"Cosh", [](double x) { return std::cosh(x); }},
                                                  {"Tanh", [](double x) { return std::tanh(x); }},
                                                  {"Cot", [](double x) { return 1 / std::tan(x); }},
                                                  {"DegToRad", [](double x) { return x * (3.14159265358979323846 / 180); }},
                                                  {"RadToDeg", [](double x) { return x * (180 / 3.14159265358979323846); }}};
  for (auto& [n, f] : functions)
    r.addRoutine(m, std::string("function ") + n + "(const X: Double): Double;",
                 [f = f](HostCall& c) { c.returnReal(checked(f(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(m, "function ArcTan2(const Y, X: Double): Double;",
               [](HostCall& c) { c.returnReal(std::atan2(c.argReal(0), c.argReal(1))); });
  // Hypot of two huge finite values can overflow to infinity, which is reported as EOverflow.
  r.addRoutine(m, "function Hypot(const X, Y: Double): Double;", [](HostCall& c) {
    c.returnReal(checked(std::hypot(c.argReal(0), c.argReal(1)), {c.argReal(0), c.argReal(1)}));
  });
  r.addRoutine(m, "function IsNan(const AValue: Double): Boolean;", [](HostCall& c) { c.returnBool(std::isnan(c.argReal(0))); });
  r.addRoutine(m, "function IsInfinite(const AValue: Double): Boolean;", [](HostCall& c) { c.returnBool(std::isinf(c.argReal(0))); });
  // The quotient and remainder of a division, truncated towards zero; each kept in its variable's size.
  auto divMod = [](HostCall& c) {
    int64_t a = c.argInt(0), b = c.argInt(1);
    // A zero divisor raises EDivByZero before any division.
    if (b == 0) c.raise("Division by zero", "EDivByZero");
    // A divisor of -1 negates through unsigned arithmetic, so the lowest Int64 wraps to itself
    // instead of overflowing the signed division; its remainder is 0. Otherwise C++ truncation
    // gives DivMod(-7, 2) = -3 with remainder -1.
    c.arg(2).setInt(b == -1 ? int64_t(0 - uint64_t(a)) : a / b);
    c.arg(3).setInt(b == -1 ? 0 : a % b);
  };
  // The three overloads share one body, which reads each argument through argInt.
  r.addRoutine(m, "procedure DivMod(Dividend: Cardinal; Divisor: Word; var Result, Remainder: Word); overload;", divMod);
  r.addRoutine(m, "procedure DivMod(Dividend: Integer; Divisor: Integer; var Result, Remainder: Integer); overload;", divMod);
  r.addRoutine(m, "procedure DivMod(Dividend: Int64; Divisor: Int64; var Result, Remainder: Int64); overload;", divMod);
  // Both bounds are inclusive.
  auto inRangeInt = [](HostCall& c) { c.returnBool(c.argInt(0) >= c.argInt(1) && c.argInt(0) <= c.argInt(2)); };
  auto inRangeReal = [](HostCall& c) { c.returnBool(c.argReal(0) >= c.argReal(1) && c.argReal(0) <= c.argReal(2)); };
  r.addRoutine(m, "function InRange(const AValue, AMin, AMax: Integer): Boolean; overload;", inRangeInt);
  r.addRoutine(m, "function InRange(const AValue, AMin, AMax: Int64): Boolean; overload;", inRangeInt);
  r.addRoutine(m, "function InRange(const AValue, AMin, AMax: Double): Boolean; overload;", inRangeReal);
  // The value, raised to AMin or lowered to AMax.
  auto ensureInt = [](HostCall& c) { c.returnInt(std::min(std::max(c.argInt(0), c.argInt(1)), c.argInt(2))); };
  // When AMin exceeds AMax, AMax wins: EnsureRange(5, 10, 3) raises 5 to 10, then lowers it to 3.
  auto ensureReal = [](HostCall& c) { c.returnReal(std::min(std::max(c.argReal(0), c.argReal(1)), c.argReal(2))); };
  r.addRoutine(m, "function EnsureRange(const AValue, AMin, AMax: Integer): Integer; overload;", ensureInt);
  r.addRoutine(m, "function EnsureRange(const AValue, AMin, AMax: Int64): Int64; overload;", ensureInt);
  r.addRoutine(m, "function EnsureRange(const AValue, AMin, AMax: Double): Double; overload;", ensureReal);
  r.addRoutine(m, "function CompareValue(const A, B: Integer): TValueRelationship; overload;", [](HostCall& c) {
    c.returnInt(c.argInt(0) < c.argInt(1) ? -1 : c.argInt(0) > c.argInt(1) ? 1 : 0);
  });
  r.addRoutine(m, "function CompareValue(const A, B: Int64): TValueRelationship; overload;", [](HostCall& c) {
    c.returnInt(c.argInt(0) < c.argInt(1) ? -1 : c.argInt(0) > c.argInt(1) ? 1 : 0);
  });
  r.addRoutine(m, "function CompareValue(const A, B: Double; Epsilon: Double = 0): TValueRelationship; overload;",
               [](HostCall& c) { c.returnInt(compareReals(c.argReal(0), c.argReal(1), c.argReal(2))); });
  // A number from AFrom up to (not including) ATo, whichever way round they are given.
  r.addRoutine(m, "function RandomRange(const AFrom, ATo: Integer): Integer;", [](HostCall& c) {
    // RandomRange(10, 3) gives lo 3 and span 7, so the result is 3 to 9, from randomBits modulo 7.
    // Equal bounds return that bound without drawing.
    int64_t lo = std::min(c.argInt(0), c.argInt(1)), span = std::llabs(c.argInt(0) - c.argInt(1));
    c.returnInt(span == 0 ? lo : lo + int64_t(randomBits() % uint64_t(span)));
  });
  // Statistics of an open array of numbers.
  r.addRoutine(m, "function Sum(const Data: array of Double): Double;", [](HostCall& c) {
    double sum = 0;
    // An empty or missing array sums to 0, as it does in SumOfSquares and SumInt, unlike Mean.
    for (double x : reals(c, 0)) sum += x;
    c.returnReal(sum);
  });
  r.addRoutine(m, "function SumInt(const Data: array of Integer): Integer;", [](HostCall& c) {
    int32_t sum = 0;  // wraps as Integer arithmetic does
    if (ArrayData* a = arrOf(c.arg(0)))
      for (const Value& x : a->items) sum = int32_t(uint32_t(sum) + uint32_t(x.i));
    c.returnInt(sum);
  });
  r.addRoutine(m, "function SumOfSquares(const Data: array of Double): Double;", [](HostCall& c) {
    double sum = 0;
    for (double x : reals(c, 0)) sum += x * x;
    c.returnReal(sum);
  });
  r.addRoutine(m, "function Mean(const Data: array of Double): Double;", [](HostCall& c) {
    double mean, squares;
    size_t n;
    // An empty array raises EInvalidOp through meanAndDeviation.
    meanAndDeviation(c, mean, squares, n);
    c.returnReal(mean);
  });
  // The sample forms divide by n - 1 (one value has none), the population forms by n.
  const std::tuple<const char*, bool, bool> spreads[] = {
      {"Variance", true, false}, {"StdDev", true, true}, {"PopnVariance", false, false}, {"PopnStdDev", false, true}};
  for (auto& [n, sample, root] : spreads)
    r.addRoutine(m, std::string("function ") + n + "(const Data: array of Double): Double;", [sample = sample, root = root](HostCall& c) {
      double mean, squares;
      size_t count;
      meanAndDeviation(c, mean, squares, count);
      // A single value gives a sample variance of 0 instead of a division by zero. For [10, 11,
      // 12], squares is 2, so Variance is 1 and PopnVariance is 2 / 3.
      double v = sample ? (count == 1 ? 0 : squares / double(count - 1)) : squares / double(count);
      c.returnReal(root ? std::sqrt(v) : v);
    });
  // The numeric IfThen of Math sits beside the text one, so that the three overload each other.
  r.addRoutine("StrUtils", "function IfThen(AValue: Boolean; const ATrue: Int64; const AFalse: Int64 = 0): Int64; overload;",
               [](HostCall& c) { c.returnInt(c.argBool(0) ? c.argInt(1) : c.argInt(2)); });
  // Both numeric overloads let AFalse default to 0.
  r.addRoutine("StrUtils", "function IfThen(AValue: Boolean; const ATrue: Double; const AFalse: Double = 0): Double; overload;",
               [](HostCall& c) { c.returnReal(c.argBool(0) ? c.argReal(1) : c.argReal(2)); });
}

}  // namespace orv::script
