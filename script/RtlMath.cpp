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
  if (base == 0 && exponent < 0) fault("EZeroDivide", "Floating point division by zero");
  return checked(std::pow(base, exponent), {base, exponent});
}

constexpr double kResolution = 1e-12;

// 10^digits, as RoundTo and SimpleRoundTo scale by it.
double scale(int64_t digits) { return std::pow(10.0, double(digits)); }

const std::vector<Value>& items(HostCall& c, int i) {
  ArrayData* a = arrOf(c.arg(i));
  if (!a || a->items.empty()) fault("ERangeError", "Range check error: index 0 of an empty array");
  return a->items;
}

}  // namespace

void registerMath(Registry& r) {
  const std::string s = "System";
  r.addRoutine(s, "function Pi: Double;", [](HostCall& c) { c.returnReal(3.14159265358979323846); });
  r.addRoutine(s, "function Sqrt(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::sqrt(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function Exp(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::exp(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function Ln(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::log(c.argReal(0)), {c.argReal(0)}, true)); });
  r.addRoutine(s, "function Sin(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::sin(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function Cos(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::cos(c.argReal(0)), {c.argReal(0)})); });
  r.addRoutine(s, "function ArcTan(X: Double): Double;", [](HostCall& c) { c.returnReal(std::atan(c.argReal(0))); });

  const std::string m = "Math";
  r.addRoutine(m, "function Max(A, B: Int64): Int64; overload;", [](HostCall& c) { c.returnInt(std::max(c.argInt(0), c.argInt(1))); });
  r.addRoutine(m, "function Max(A, B: Double): Double; overload;", [](HostCall& c) { c.returnReal(std::max(c.argReal(0), c.argReal(1))); });
  r.addRoutine(m, "function Min(A, B: Int64): Int64; overload;", [](HostCall& c) { c.returnInt(std::min(c.argInt(0), c.argInt(1))); });
  r.addRoutine(m, "function Min(A, B: Double): Double; overload;", [](HostCall& c) { c.returnReal(std::min(c.argReal(0), c.argReal(1))); });
  r.addRoutine(m, "function Power(Base, Exponent: Double): Double;", [](HostCall& c) { c.returnReal(powerOf(c.argReal(0), c.argReal(1))); });
  r.addRoutine(m, "function IntPower(Base: Double; Exponent: Integer): Double;", [](HostCall& c) { c.returnReal(powerOf(c.argReal(0), double(c.argInt(1)))); });
  r.addRoutine(m, "function Floor(X: Double): Integer;", [](HostCall& c) { c.returnInt(realToInt(std::floor(c.argReal(0)))); });
  r.addRoutine(m, "function Ceil(X: Double): Integer;", [](HostCall& c) { c.returnInt(realToInt(std::ceil(c.argReal(0)))); });
  r.addRoutine(m, "function Log10(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::log10(c.argReal(0)), {c.argReal(0)}, true)); });
  r.addRoutine(m, "function Log2(X: Double): Double;", [](HostCall& c) { c.returnReal(checked(std::log2(c.argReal(0)), {c.argReal(0)}, true)); });
  r.addRoutine(m, "function LogN(Base, X: Double): Double;", [](HostCall& c) {
    c.returnReal(checked(std::log(c.argReal(1)) / std::log(c.argReal(0)), {c.argReal(0), c.argReal(1)}, true));
  });
  // RoundTo rounds halves to even, as Round does; SimpleRoundTo rounds them away from zero.
  r.addRoutine(m, "function RoundTo(const AValue: Double; const ADigit: Integer): Double;", [](HostCall& c) {
    double f = scale(c.argInt(1));
    c.returnReal(std::nearbyint(c.argReal(0) / f) * f);
  });
  r.addRoutine(m, "function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double;", [](HostCall& c) {
    double v = c.argReal(0), f = scale(-c.argInt(1));
    c.returnReal((v < 0 ? std::trunc(v * f - 0.5) : std::trunc(v * f + 0.5)) / f);
  });
  auto sign = [](HostCall& c) { double v = c.argReal(0); c.returnInt(v > 0 ? 1 : v < 0 ? -1 : 0); };
  r.addRoutine(m, "function Sign(const AValue: Int64): Integer; overload;", sign);
  r.addRoutine(m, "function Sign(const AValue: Double): Integer; overload;", sign);
  // Without an epsilon, values within kResolution of each other (relative to the smaller one) are the same.
  r.addRoutine(m, "function SameValue(const A, B: Double; Epsilon: Double = 0): Boolean;", [](HostCall& c) {
    double a = c.argReal(0), b = c.argReal(1), e = c.argReal(2);
    if (e == 0) e = std::max(std::min(std::fabs(a), std::fabs(b)) * kResolution, kResolution);
    c.returnBool(std::fabs(a - b) <= e);
  });
  r.addRoutine(m, "function IsZero(const A: Double; Epsilon: Double = 0): Boolean;", [](HostCall& c) {
    double e = c.argReal(1);
    c.returnBool(std::fabs(c.argReal(0)) <= (e == 0 ? kResolution : e));
  });
  r.addRoutine(m, "function MaxIntValue(const Data: array of Integer): Integer;", [](HostCall& c) {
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
  // The numeric IfThen of Math sits beside the text one, so that the three overload each other.
  r.addRoutine("StrUtils", "function IfThen(AValue: Boolean; const ATrue: Int64; const AFalse: Int64 = 0): Int64; overload;",
               [](HostCall& c) { c.returnInt(c.argBool(0) ? c.argInt(1) : c.argInt(2)); });
  r.addRoutine("StrUtils", "function IfThen(AValue: Boolean; const ATrue: Double; const AFalse: Double = 0): Double; overload;",
               [](HostCall& c) { c.returnReal(c.argBool(0) ? c.argReal(1) : c.argReal(2)); });
}

}  // namespace orv::script
