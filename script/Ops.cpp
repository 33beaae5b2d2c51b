/*
 * Evaluates the expression nodes for variants, Currency, objects, records, arrays, strings and
 * sets. VarBin tries its cases in a fixed order: Null, two strings, string against Empty, two
 * Booleans, exact Currency through currencyVariants, and last integer or double arithmetic through
 * varNumber. The element and field nodes share a pattern: ref returns a pointer into the
 * container, and refKeep also hands back the container's shared handle. A source that is not
 * addressable is evaluated into the node's `keep` value first. destroyObject runs the
 * BeforeDestruction hook, then the destructor, then marks the object freed, and the cast and class
 * nodes check that flag.
 */
#include "script/Ops.h"

#include <algorithm>
#include <cstdlib>

#include "script/Currency.h"
#include "script/NumberText.h"

namespace orv::script {

// Without `wide`, the char is the low byte of the code. With it, the code is written as UTF-8:
// below 0x80 in one byte, below 0x800 in two, otherwise in three. For example 0xE9 gives C3 A9.
std::string charText(int64_t code, bool wide) {
  std::string s;
  uint32_t cp = uint32_t(code);
  if (!wide || cp < 0x80) {
    s += char(cp & 0xFF);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xE0 | ((cp >> 12) & 0x0F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

namespace {

// Supplies the type names used in EVariantError messages; Int is reported as "Int64" and Real as
// "Double", and every kind not listed here as "Object".
const char* vtName(VT t) {
  switch (t) {
    case VT::Empty: return "Empty";
    case VT::Null: return "Null";
    case VT::Int: return "Int64";
    case VT::Real: return "Double";
    case VT::Bool: return "Boolean";
    case VT::Str: return "String";
    case VT::Date: return "Date";
    case VT::Cur: return "Currency";
    default: return "Object";
  }
}

[[noreturn]] void cannotConvert(VT from, const char* to) {
  fault("EVariantError", std::string("Could not convert variant of type (") + vtName(from) + ") into type (" + to + ")");
}

// Trims blanks and tabs at both ends. A leading "$" or "-$" selects base 16, and anything else is
// read in base 10 by strtoll.
bool parseInt(const std::string& s, int64_t& out) {
  std::string t = s;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  size_t b = 0;
  while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
  t = t.substr(b);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v;
  if (t[0] == '$')
    v = std::strtoll(t.c_str() + 1, &end, 16);
  else if (t.size() > 1 && t[0] == '-' && t[1] == '$')
    v = -std::strtoll(t.c_str() + 2, &end, 16);
  else
    v = std::strtoll(t.c_str(), &end, 10);
  // errno catches a value out of range and *end catches text left after the number; end at the
  // start means strtoll read nothing.
  if (errno || !end || *end || end == t.c_str()) return false;
  out = v;
  return true;
}

// strtod skips leading whitespace itself; trailing blanks and tabs are skipped here, and any other
// character left over fails.
bool parseReal(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  return end && !*end && end != s.c_str();
}

// Numeric reading of a variant for arithmetic: strings are parsed, Empty is 0.
bool varNumber(const Value& v, double& d, bool& isInt, int64_t& i) {
  switch (v.t) {
    case VT::Empty:
      isInt = true;
      i = 0;
      d = 0;
      return true;
    case VT::Int:
    case VT::Bool:
      isInt = true;
      i = v.i;
      d = double(v.i);
      return true;
    case VT::Real:
    case VT::Date:
    case VT::Cur:
      isInt = false;
      d = v.asReal();
      return true;
    case VT::Str:
      if (parseInt(v.s, i)) {
        isInt = true;
        d = double(i);
        return true;
      }
      if (parseReal(v.s, d)) {
        isInt = false;
        return true;
      }
      fault("EVariantError", "Could not convert variant of type (String) into type (Double)");
    default: cannotConvert(v.t, "Double");
  }
}

}  // namespace

namespace {
// The 128-bit intermediate must fit an Int64 count of ten-thousandths, or EInvalidOp is raised.
int64_t checkedCurrency(Int128 v) {
  if (v > INT64_MAX || v < INT64_MIN) fault("EInvalidOp", "Invalid floating point operation");
  return int64_t(v);
}
}  // namespace

// With `whole`, the integer expression is scaled to ten-thousandths; otherwise a Currency gives
// its raw ten-thousandths and any other value goes through currencyFromReal.
Int128 scaledOperand(Runtime& rt, Expr& e, bool whole) {
  if (whole) return Int128(e.evalInt(rt)) * kCurrencyScale;
  Value v;
  e.eval(rt, v);
  return v.t == VT::Cur ? v.i : currencyFromReal(v.asReal());
}

// References are followed once. Int and Bool are scaled with an overflow check, Empty gives 0, and
// a string is read by readCurrency with '.' as the separator; other kinds fault.
void ToCurE::eval(Runtime& rt, Value& out) {
  Value v;
  a->eval(rt, v);
  if (v.t == VT::Ref) v = *v.ref;
  int64_t c = 0;
  switch (v.t) {
    case VT::Cur: c = v.i; break;
    case VT::Int:
    case VT::Bool: c = checkedCurrency(Int128(v.i) * kCurrencyScale); break;
    case VT::Real:
    case VT::Date: c = currencyFromReal(v.r); break;
    case VT::Empty: break;
    case VT::Str:
      if (!readCurrency(v.s, '.', c)) cannotConvert(VT::Str, "Currency");
      break;
    default: cannotConvert(v.t, "Currency");
  }
  out.clear();
  out.t = VT::Cur;
  out.i = c;
}

// For '*' the side flagged by scaleA or scaleB is used unscaled, so the product stays in
// ten-thousandths: 2.5 (25000) times 3 gives 75000, that is 7.5. For '~', '+' and '-' the flagged
// sides are scaled first.
void CurArith::eval(Runtime& rt, Value& out) {
  Int128 r;
  if (op == '*') {
    // ten-thousandths times a whole number: both fit 64 bits, so the product fits 128
    Int128 x = scaleA ? Int128(a->evalInt(rt)) : scaledOperand(rt, *a, false);
    r = x * (scaleB ? Int128(b->evalInt(rt)) : scaledOperand(rt, *b, false));
  } else {
    Int128 x = scaledOperand(rt, *a, scaleA);
    r = op == '~' ? -x : op == '+' ? x + scaledOperand(rt, *b, scaleB) : x - scaledOperand(rt, *b, scaleB);
  }
  int64_t c = checkedCurrency(r);
  out.clear();
  out.t = VT::Cur;
  out.i = c;
}

// Makes a variant of a typed value. A Char becomes a one-character string, UTF-8 when `wide`; Enum
// and Int are tagged Int; a Real marked as a date becomes Date; anything else keeps its evaluated
// form.
void ToVariant::eval(Runtime& rt, Value& out) {
  a->eval(rt, out);
  if (from == Kind::Char)
    out.setStr(charText(out.i, wide));
  else if (from == Kind::Enum || from == Kind::Int)
    out.t = VT::Int;
  else if (from == Kind::Real && date)
    out.t = VT::Date;
}

// Converts a variant to a static kind, following one reference first. Real, Date and Cur are
// rounded with nearbyint, which in the default rounding mode is half to even, so 2.5 gives 2.
void FromVariant::eval(Runtime& rt, Value& out) {
  Value v;
  a->eval(rt, v);
  if (v.t == VT::Ref) v = *v.ref;
  switch (to) {
    case Kind::Int:
    case Kind::Enum:
    case Kind::Char: {
      int64_t i = 0;
      switch (v.t) {
        case VT::Empty: i = 0; break;
        case VT::Int:
        case VT::Bool: i = v.i; break;
        case VT::Real:
        case VT::Date:
        case VT::Cur: i = realToInt(std::nearbyint(v.asReal())); break;
        case VT::Str:
          // Only a Char target reads a one-character string as its byte, so "7" gives 55 as a Char
          // but 7 as an Int.
          if (to == Kind::Char && v.s.size() == 1) {
            i = (unsigned char)v.s[0];
            break;
          }
          // Integer text is tried first; real text is rounded, so "3.6" gives 4. Anything else
          // faults.
          if (!parseInt(v.s, i)) {
            double d;
            if (!parseReal(v.s, d)) cannotConvert(VT::Str, "Int64");
            i = realToInt(std::nearbyint(d));
          }
          break;
        default: cannotConvert(v.t, "Int64");
      }
      out.setInt(i);
      return;
    }
    // A string target accepts "true" and "false" in any case, or integer text where non-zero means
    // true; "1.5" faults.
    case Kind::Bool:
      switch (v.t) {
        case VT::Empty: out.setBool(false); return;
        case VT::Int:
        case VT::Bool: out.setBool(v.i != 0); return;
        case VT::Real:
        case VT::Date: out.setBool(v.r != 0); return;
        case VT::Cur: out.setBool(v.i != 0); return;
        case VT::Str: {
          std::string l = v.s;
          for (auto& c : l) c = char(std::tolower((unsigned char)c));
          if (l == "true") {
            out.setBool(true);
            return;
          }
          if (l == "false") {
            out.setBool(false);
            return;
          }
          int64_t i;
          if (parseInt(v.s, i)) {
            out.setBool(i != 0);
            return;
          }
          cannotConvert(VT::Str, "Boolean");
        }
        default: cannotConvert(v.t, "Boolean");
      }
    // Empty gives 0 and numeric strings are parsed.
    case Kind::Real: {
      double d = 0;
      bool isInt;
      int64_t i;
      if (v.t == VT::Null) cannotConvert(VT::Null, "Double");
      varNumber(v, d, isInt, i);
      out.setReal(isInt ? double(i) : d);
      return;
    }
    // Objects, arrays and records fault; every other kind becomes its valueToText form.
    case Kind::Str:
      if (v.t == VT::Obj || v.t == VT::Arr || v.t == VT::Rec) cannotConvert(v.t, "String");
      out.setStr(valueToText(v));
      return;
    default: out = std::move(v); return;
  }
}

namespace {
// A Currency variant with a Currency or a whole number keeps four decimals: comparisons, sums,
// differences and products (rounded half to even) on ten-thousandths. False for other operands.
bool currencyVariants(const Value& x, const Value& y, Tok t, Value& out) {
  // Only pairs made of one Currency and one Currency or whole value qualify. For example, Cur 1.5
  // + Int 2 gives 15000 + 20000 = 35000, that is 3.5.
  auto whole = [](const Value& v) { return v.t == VT::Int || v.t == VT::Bool || v.t == VT::Empty; };
  if (!((x.t == VT::Cur || y.t == VT::Cur) && (x.t == VT::Cur || whole(x)) && (y.t == VT::Cur || whole(y)))) return false;
  Int128 a = x.t == VT::Cur ? Int128(x.i) : Int128(x.i) * kCurrencyScale;
  Int128 b = y.t == VT::Cur ? Int128(y.i) : Int128(y.i) * kCurrencyScale;
  Int128 r;
  switch (t) {
    case Tok::Eq: out.setBool(a == b); return true;
    case Tok::Ne: out.setBool(a != b); return true;
    case Tok::Lt: out.setBool(a < b); return true;
    case Tok::Gt: out.setBool(a > b); return true;
    case Tok::Le: out.setBool(a <= b); return true;
    case Tok::Ge: out.setBool(a >= b); return true;
    case Tok::Plus: r = a + b; break;
    case Tok::Minus: r = a - b; break;
    case Tok::Star: {
      // The product of two ten-thousandths is in units of 1e-8. Division truncates toward zero,
      // and a tie rounds to the even quotient. For example, 0.0003 * 0.5 gives p = 15000, q = 1
      // and rest 5000: a tie with odd q, so the result is 2. For negative p the quotient moves
      // away from zero.
      Int128 p = a * b, q = p / kCurrencyScale, rest = p % kCurrencyScale;
      if (rest < 0) rest = -rest;
      if (rest * 2 > kCurrencyScale || (rest * 2 == kCurrencyScale && (q & 1))) q += p < 0 ? -1 : 1;
      r = q;
      break;
    }
    // Other operators, such as '/', div and mod, return false and fall back to the numeric path.
    default: return false;
  }
  out.clear();
  out.t = VT::Cur;
  out.i = checkedCurrency(r);
  return true;
}
}  // namespace

void VarBin::eval(Runtime& rt, Value& out) {
  Value x, y;
  a->eval(rt, x);
  b->eval(rt, y);
  Tok t = Tok(op);
  bool cmp = t == Tok::Eq || t == Tok::Ne || t == Tok::Lt || t == Tok::Gt || t == Tok::Le || t == Tok::Ge;
  // With a Null operand a comparison still gives a Boolean: = is true only when both are Null, <>
  // is true otherwise, and the ordering operators are false. Arithmetic gives Null.
  if (x.t == VT::Null || y.t == VT::Null) {
    if (cmp) {
      bool both = x.t == VT::Null && y.t == VT::Null;
      out.setBool(t == Tok::Eq ? both : t == Tok::Ne ? !both : false);
    } else {
      out = Value::null();
    }
    return;
  }
  if (x.t == VT::Str && y.t == VT::Str) {
    if (t == Tok::Plus) {
      checkSize(uint64_t(x.s.size()) + y.s.size());
      out.setStr(x.s + y.s);
      return;
    }
    if (cmp) {
      // std::string::compare orders the strings byte by byte, so the comparison is case-sensitive.
      int c = x.s.compare(y.s);
      bool r = t == Tok::Eq ? c == 0 : t == Tok::Ne ? c != 0 : t == Tok::Lt ? c < 0 : t == Tok::Gt ? c > 0 : t == Tok::Le ? c <= 0 : c >= 0;
      out.setBool(r);
      return;
    }
  }
  // A string compared with Empty is compared by text through valueToText, not as a number.
  if (cmp && (x.t == VT::Str || y.t == VT::Str) && (x.t == VT::Empty || y.t == VT::Empty)) {
    int c = valueToText(x).compare(valueToText(y));
    out.setBool(t == Tok::Eq   ? c == 0
                : t == Tok::Ne ? c != 0
                : t == Tok::Lt ? c < 0
                : t == Tok::Gt ? c > 0
                : t == Tok::Le ? c <= 0
                               : c >= 0);
    return;
  }
  // and, or and xor are logical only when both operands are Boolean; otherwise they reach the
  // bitwise integer cases below.
  if ((t == Tok::KwAnd || t == Tok::KwOr || t == Tok::KwXor) && x.t == VT::Bool && y.t == VT::Bool) {
    bool r = t == Tok::KwAnd ? (x.i && y.i) : t == Tok::KwOr ? (x.i || y.i) : ((x.i != 0) != (y.i != 0));
    out.setBool(r);
    return;
  }
  // Currency is handled before the numeric fallback, so Currency with whole numbers stays exact,
  // while Currency with a Real goes through double.
  if (currencyVariants(x, y, t, out)) return;
  double dx, dy;
  bool ix, iy;
  int64_t nx = 0, ny = 0;
  varNumber(x, dx, ix, nx);
  varNumber(y, dy, iy, ny);
  // Integer arithmetic is used only when both sides read as integers: Int 3 + "2" gives Int 5, but
  // Int 3 + "2.5" gives the real 5.5.
  bool ints = ix && iy;
  if (cmp) {
    bool r;
    if (ints)
      r = t == Tok::Eq   ? nx == ny
          : t == Tok::Ne ? nx != ny
          : t == Tok::Lt ? nx < ny
          : t == Tok::Gt ? nx > ny
          : t == Tok::Le ? nx <= ny
                         : nx >= ny;
    else
      r = t == Tok::Eq   ? dx == dy
          : t == Tok::Ne ? dx != dy
          : t == Tok::Lt ? dx < dy
          : t == Tok::Gt ? dx > dy
          : t == Tok::Le ? dx <= dy
                         : dx >= dy;
    out.setBool(r);
    return;
  }
  switch (t) {
    case Tok::Plus:
      if (ints)
        out.setInt(OpAdd::apply(nx, ny));
      else
        out.setReal(dx + dy);
      return;
    case Tok::Minus:
      if (ints)
        out.setInt(OpSub::apply(nx, ny));
      else
        out.setReal(dx - dy);
      return;
    case Tok::Star:
      if (ints)
        out.setInt(OpMul::apply(nx, ny));
      else
        out.setReal(dx * dy);
      return;
    // '/' always gives a real; div and mod below convert real operands with realToInt first.
    case Tok::Slash: out.setReal(OpRDiv::apply(dx, dy)); return;
    case Tok::KwDiv: out.setInt(OpDiv::apply(ints ? nx : realToInt(dx), ints ? ny : realToInt(dy))); return;
    case Tok::KwMod: out.setInt(OpMod::apply(ints ? nx : realToInt(dx), ints ? ny : realToInt(dy))); return;
    case Tok::KwAnd: out.setInt(ints ? (nx & ny) : (realToInt(dx) & realToInt(dy))); return;
    case Tok::KwOr: out.setInt(ints ? (nx | ny) : (realToInt(dx) | realToInt(dy))); return;
    case Tok::KwXor: out.setInt(ints ? (nx ^ ny) : (realToInt(dx) ^ realToInt(dy))); return;
    case Tok::KwShl: out.setInt(OpShl::apply(nx, ny)); return;
    case Tok::KwShr: out.setInt(OpShr::apply(nx, ny)); return;
    default: fault("EVariantError", "Invalid variant operation");
  }
}

// Null stays Null. `not` is logical on a Boolean and a bitwise complement on any other value, with
// reals going through realToInt.
void VarNeg::eval(Runtime& rt, Value& out) {
  Value x;
  a->eval(rt, x);
  if (x.t == VT::Null) {
    out = x;
    return;
  }
  if (isNot) {
    if (x.t == VT::Bool)
      out.setBool(!x.i);
    else {
      double d;
      bool ii;
      int64_t n;
      varNumber(x, d, ii, n);
      out.setInt(~(ii ? n : realToInt(d)));
    }
    return;
  }
  if (x.t == VT::Cur) {
    out = Value::ofCur(checkedCurrency(-Int128(x.i)));
    return;
  }
  double d;
  bool ii;
  int64_t n = 0;
  varNumber(x, d, ii, n);
  // The negation runs in unsigned arithmetic, so INT64_MIN wraps to itself.
  if (ii)
    out.setInt(int64_t(0 - uint64_t(n)));
  else
    out.setReal(-d);
}

// Gives the address that decides object identity. A class reference gives its class info, and a
// host-backed object gives its host pointer, so two wrappers of one host object compare equal.
// Other objects give their data, and non-objects give null.
static const void* identity(const Value& v) {
  ObjectData* o = objOf(v);
  if (!o) return v.t == VT::Cls ? static_cast<const void*>(v.cls) : nullptr;
  return o->hasHost ? o->hostRaw : o;
}

// Method pointers are equal when they share the routine, whether they have a self, and the
// identity of that self. Other pointers must have the same procedure data (or none) and the same
// handle, and without procedure data the same number. `ne` inverts the answer.
int64_t ObjCmp::evalInt(Runtime& rt) {
  Value x, y;
  a->eval(rt, x);
  b->eval(rt, y);
  bool eq = identity(x) == identity(y);
  if (x.t == VT::Ptr || y.t == VT::Ptr) {
    ProcData *px = procOf(x), *py = procOf(y);
    if (px && py)
      eq = px->fn == py->fn && px->hasSelf == py->hasSelf && identity(px->self) == identity(py->self);
    else
      eq = px == py && x.h == y.h && (px || x.i == y.i);
  }
  return eq != ne ? 1 : 0;
}

// A nil or freed object is of no class and gives 0.
int64_t IsE::evalInt(Runtime& rt) {
  Value v;
  a->eval(rt, v);
  ObjectData* o = objOf(v);
  if (!o || o->freed) return 0;
  return o->cls->inherits(cls) ? 1 : 0;
}

// nil passes through unchanged; a freed object and a class outside `cls` fault.
void AsE::eval(Runtime& rt, Value& out) {
  a->eval(rt, out);
  ObjectData* o = objOf(out);
  if (!o) return;
  if (o->freed) fault("EAccessViolation", "Access violation: the object has been freed");
  if (!o->cls->inherits(cls)) fault("EInvalidCast", "Invalid class typecast");
}

namespace {
// Counts as nil: Empty, an Obj with no handle, or a Ptr or Int with no handle and value 0.
bool nilPointer(const Value& v) {
  return v.t == VT::Empty || (v.t == VT::Obj && !v.h) || ((v.t == VT::Ptr || v.t == VT::Int) && !v.h && v.i == 0);
}
}  // namespace

// Without `cls` this is a numeric cast. With it, any nil becomes an Obj with no handle, and
// anything else must be a live object of `cls`.
void PointerCastE::eval(Runtime& rt, Value& out) {
  if (!cls) return out.setInt(evalInt(rt));
  a->eval(rt, out);
  if (nilPointer(out)) {
    out.clear();
    out.t = VT::Obj;
    return;
  }
  ObjectData* o = objOf(out);
  if (!o) fault("EInvalidCast", "Invalid class typecast");
  if (o->freed) fault("EAccessViolation", "Access violation: the object has been freed");
  if (!o->cls->inherits(cls)) fault("EInvalidCast", "Invalid class typecast");
}

// Only an Int, Ptr or Bool without a handle yields its number; other values fault.
int64_t PointerCastE::evalInt(Runtime& rt) {
  Value v;
  a->eval(rt, v);
  if (nilPointer(v)) return 0;
  if ((v.t == VT::Int || v.t == VT::Ptr || v.t == VT::Bool) && !v.h) return v.i;
  fault("EInvalidCast", "Invalid typecast: the pointer holds no number");
}

// `keep` holds the evaluated object, so the returned field pointer stays valid while `keep` is
// unchanged.
Value* FieldE::ref(Runtime& rt) {
  obj->eval(rt, keep);
  ObjectData* o = liveObject(keep);
  return &o->fields[size_t(index)];
}

// The object's handle is shared into `owner`, so the caller can keep the field alive beyond the
// next evaluation.
Value* FieldE::refKeep(Runtime& rt, std::shared_ptr<void>& owner) {
  Value* p = ref(rt);
  owner = keep.h;
  return p;
}

// The record value a field expression reads from.
static Value* recordOf(Runtime& rt, Expr& rec, Value& keep) {
  if (!rec.addressable()) {
    rec.eval(rt, keep);
    return &keep;
  }
  Value* r = rec.ref(rt);
  return r->t == VT::Ref ? r->ref : r;
}

static Value* recordField(Value& r, int index) {
  RecordData* d = recOf(r);
  if (!d) fault("EAccessViolation", "Access violation: record is not set");
  return &d->fields[size_t(index)];
}

Value* RecFieldE::ref(Runtime& rt) { return recordField(*recordOf(rt, *rec, keep), index); }

// `owner` receives the record's handle, which keeps the field's storage alive.
Value* RecFieldE::refKeep(Runtime& rt, std::shared_ptr<void>& owner) {
  Value* r = recordOf(rt, *rec, keep);
  Value* p = recordField(*r, index);
  owner = r->h;
  return p;
}

// A class reference passes through unchanged; otherwise the class of the live object is returned.
void ClassOfE::eval(Runtime& rt, Value& out) {
  Value v;
  obj->eval(rt, v);
  if (v.t == VT::Cls) {
    out = v;
    return;
  }
  ObjectData* o = liveObject(v);
  out.t = VT::Cls;
  out.cls = o->cls;
}

void ClassNameE::eval(Runtime& rt, Value& out) {
  Value v;
  obj->eval(rt, v);
  if (v.t == VT::Cls) {
    if (!v.cls) fault("EAccessViolation", "Access violation: the class reference is nil");
    out.setStr(v.cls->name);
    return;
  }
  out.setStr(liveObject(v)->cls->name);
}

// Runs a virtual slot on an object value only when its class's entry differs from the root class's
// entry, found by walking `parent` to the top. A slot past the class's table does nothing.
void callObjectHook(Runtime& rt, const Value& obj, int slot) {
  const ClassInfo* cls = objOf(obj)->cls;
  const ClassInfo* root = cls;
  while (root->parent) root = root->parent;
  Routine* r = size_t(slot) < cls->vtable.size() ? cls->vtable[size_t(slot)] : nullptr;
  if (!r || r == root->vtable[size_t(slot)]) return;  // TObject's own does nothing
  CallScript call;
  call.fn = r;
  auto self = std::make_unique<ConstE>();
  self->v = obj;
  call.self = std::move(self);
  Value ignored;
  call.eval(rt, ignored);
}

// nil does nothing, and freeing twice faults. A host-backed object whose host has expired skips
// the hook and the destructor but is still marked freed. The destructor in destroySlot is called
// as a host or a script routine, as its routine says.
void destroyObject(Runtime& rt, const Value& v, int destroySlot) {
  ObjectData* o = objOf(v);
  if (!o) return;
  if (o->freed) fault("EInvalidPointer", "Invalid pointer operation: the object was already freed");
  if (!(o->hasHost && o->host.expired())) callObjectHook(rt, v, kBeforeDestructionSlot);
  if (!(o->hasHost && o->host.expired())) {
    Routine* d = size_t(destroySlot) < o->cls->vtable.size() ? o->cls->vtable[size_t(destroySlot)] : nullptr;
    if (d) {
      auto self = std::make_unique<ConstE>();
      self->v = v;
      Value ignored;
      if (d->isHost()) {
        CallHost hc;
        hc.fn = d;
        hc.self = std::move(self);
        hc.eval(rt, ignored);
      } else {
        CallScript call;
        call.fn = d;
        call.self = std::move(self);
        call.eval(rt, ignored);
      }
    }
  }
  o->freed = true;
  // Empty the fields but keep their slots: a var parameter may still name one.
  for (Value& f : o->fields) f.clear();
  o->hostOwned.reset();
}

// With andNil the variable is read and set to a nil Obj before destruction, so it is already nil
// while the destructor runs.
void FreeE::eval(Runtime& rt, Value&) {
  Value v;
  if (andNil) {
    Value* p = obj->ref(rt);
    v = *p;
    p->h.reset();
    p->t = VT::Obj;
  } else {
    obj->eval(rt, v);
  }
  destroyObject(rt, v, destroySlot);
}

// The index is taken relative to the array's low bound, or from 0 when `open`. The unsigned
// subtraction turns an index below the bound into a huge k, so one compare checks both ends: low 1
// and index 0 give k = 2^64 - 1, which is a range error.
static Value* arrayElement(Runtime& rt, Expr& arr, Expr& idx, Value& keep, std::shared_ptr<void>* owner, bool open) {
  Value* a;
  if (arr.addressable()) {
    a = arr.ref(rt);
    if (a->t == VT::Ref) a = a->ref;
  } else {
    arr.eval(rt, keep);
    a = &keep;
  }
  int64_t i = idx.evalInt(rt);
  ArrayData* d = arrOf(*a);
  if (!d) fault("ERangeError", "Range check error: index " + std::to_string(i) + " of an empty array");
  uint64_t k = uint64_t(i) - uint64_t(open ? 0 : d->low);
  if (k >= d->items.size()) fault("ERangeError", "Range check error: index " + std::to_string(i) + " out of bounds");
  if (owner) *owner = a->h;
  return &d->items[size_t(k)];
}

Value* IndexE::ref(Runtime& rt) { return arrayElement(rt, *arr, *idx, keep, nullptr, open); }

Value* IndexE::refKeep(Runtime& rt, std::shared_ptr<void>& owner) { return arrayElement(rt, *arr, *idx, keep, &owner, open); }

namespace {
// Uses the same unsigned bound check as arrayElement, but raises variant exceptions.
Value* variantElement(Value& v, int64_t i) {
  ArrayData* d = arrOf(v);
  if (!d) fault("EVariantInvalidArgError", "Invalid argument");
  uint64_t k = uint64_t(i) - uint64_t(d->low);
  if (k >= d->items.size()) fault("EVariantBadIndexError", "Variant or safe array index out of bounds");
  return &d->items[size_t(k)];
}
}  // namespace

// A string variant is indexed from 1 and yields a one-character string.
void VarIndexE::eval(Runtime& rt, Value& out) {
  Value v;
  var->eval(rt, v);
  if (v.t == VT::Ref) v = *v.ref;
  int64_t i = idx->evalInt(rt);
  if (v.t == VT::Str) {
    if (i < 1 || size_t(i) > v.s.size()) fault("ERangeError", "Range check error: string index " + std::to_string(i) + " out of bounds");
    out.setStr(std::string(1, v.s[size_t(i - 1)]));
    return;
  }
  out = *variantElement(v, i);
}

void VarIndexE::store(Runtime& rt, Value&& x) {
  Value* p = var->ref(rt);
  if (p->t == VT::Ref) p = p->ref;
  int64_t i = idx->evalInt(rt);
  // Copy on write: while other values share the array data, the variable gets its own copy before
  // the element is replaced, so the other holders see no change.
  if (p->t == VT::Arr && p->h.use_count() > 1) p->h = std::make_shared<ArrayData>(*arrOf(*p));
  *variantElement(*p, i) = std::move(x);
}

namespace {
// The VType of a value that was not recorded with it.
uint8_t vtypeOf(const Value& v) {
  switch (v.t) {
    case VT::Int: return v.i >= INT32_MIN && v.i <= INT32_MAX ? kVtInteger : kVtInt64;
    case VT::Bool: return kVtBoolean;
    case VT::Real:
    case VT::Date: return kVtExtended;
    case VT::Cur: return kVtCurrency;
    case VT::Str: return kVtUnicodeString;
    case VT::Obj: return kVtObject;
    case VT::Cls: return kVtClass;
    case VT::Ptr: return kVtPointer;
    default: return kVtVariant;
  }
}
}  // namespace

// Reads one typed field of an element. With `arr`, the index starts at 0 and a VType recorded in
// `vtypes` takes precedence over vtypeOf. A field that does not match the value's kind reads as 0,
// empty or nil. Int keeps the low 32 bits, and Char is the first byte of a string or the low byte
// of an Int.
void VarRecFieldE::eval(Runtime& rt, Value& out) {
  Value v;
  uint8_t vt;
  if (arr) {
    Value base;
    arr->eval(rt, base);
    if (base.t == VT::Ref) base = *base.ref;
    ArrayData* d = arrOf(base);
    int64_t i = idx->evalInt(rt);
    if (!d || i < 0 || size_t(i) >= d->items.size())
      fault("ERangeError", "Range check error: index " + std::to_string(i) + " out of bounds");
    v = d->items[size_t(i)];
    vt = size_t(i) < d->vtypes.size() ? d->vtypes[size_t(i)] : vtypeOf(v);
  } else {
    item->eval(rt, v);
    vt = vtypeOf(v);
  }
  if (v.t == VT::Ref) v = *v.ref;
  switch (field) {
    case VType: out.setInt(vt); break;
    case Int: out.setInt(v.t == VT::Int || v.t == VT::Bool ? int32_t(v.i) : 0); break;
    case Int64: out.setInt(v.t == VT::Int || v.t == VT::Bool ? v.i : 0); break;
    case Bool: out.setBool(v.t == VT::Bool || v.t == VT::Int ? v.i != 0 : false); break;
    case Char: out.setInt(v.t == VT::Str ? (v.s.empty() ? 0 : (unsigned char)v.s[0]) : v.t == VT::Int ? v.i & 0xFF : 0); break;
    case Real: out.setReal(v.isNumber() ? v.asReal() : 0); break;
    case Cur: out = Value::ofCur(v.t == VT::Cur ? v.i : v.isNumber() ? currencyFromReal(v.asReal()) : 0); break;
    case Str: out.setStr(v.t == VT::Str ? v.s : std::string()); break;
    case Obj:
      out.clear();
      if (v.t == VT::Obj)
        out = v;
      else
        out.t = VT::Obj;
      break;
    case Cls:
      out.clear();
      if (v.t == VT::Cls)
        out = v;
      else {
        out.t = VT::Cls;
        out.cls = nullptr;
      }
      break;
    case Var: out = v; break;
  }
}

// Indexing starts at 1 and the byte is returned as 0..255; an addressable string is read in place,
// without a copy.
int64_t StrIndexE::evalInt(Runtime& rt) {
  int64_t i = idx->evalInt(rt);
  const std::string* s;
  Value tmp;
  if (str->addressable()) {
    Value* p = str->ref(rt);
    if (p->t == VT::Ref) p = p->ref;
    s = &p->s;
  } else {
    str->eval(rt, tmp);
    s = &tmp.s;
  }
  if (i < 1 || size_t(i) > s->size()) fault("ERangeError", "Range check error: string index " + std::to_string(i) + " out of bounds");
  return (unsigned char)(*s)[size_t(i - 1)];
}

// The target must be addressable; the low byte of v.i overwrites the character in place.
void StrIndexE::store(Runtime& rt, Value&& v) {
  Value* p = str->ref(rt);
  if (p->t == VT::Ref) p = p->ref;
  int64_t i = idx->evalInt(rt);
  if (i < 1 || size_t(i) > p->s.size()) fault("ERangeError", "Range check error: string index " + std::to_string(i) + " out of bounds");
  p->s[size_t(i - 1)] = char(v.i);
}

// Arrays count their items (nil gives 0), strings their bytes, and Empty and Null give 0; any
// other value counts the length of its text form.
int64_t LengthE::evalInt(Runtime& rt) {
  const Value* p;
  Value tmp;
  if (a->addressable()) {
    p = a->ref(rt);
    if (p->t == VT::Ref) p = p->ref;
  } else {
    a->eval(rt, tmp);
    p = &tmp;
  }
  if (p->t == VT::Arr) {
    ArrayData* d = arrOf(*p);
    return d ? int64_t(d->items.size()) : 0;
  }
  if (p->t == VT::Str) return int64_t(p->s.size());
  if (p->t == VT::Empty || p->t == VT::Null) return 0;
  return int64_t(valueToText(*p).size());
}

// For strings Low is 1 and High is the length. For arrays the base is the low bound, or 0 when
// open or nil, and High is base plus count minus 1: low 1 with 3 items gives 3, and nil gives -1.
int64_t HighE::evalInt(Runtime& rt) {
  Value v;
  a->eval(rt, v);
  if (v.t == VT::Ref) v = *v.ref;
  if (str) return low ? 1 : int64_t(v.s.size());
  ArrayData* d = arrOf(v);
  int64_t base = d && !open ? d->low : 0;
  if (low) return base;
  return d ? base + int64_t(d->items.size()) - 1 : -1;
}

namespace {
// Gives one dynamic array (and, with more lengths, every array inside it) its length.
void setArrayLength(Value& v, const Type* arr, const int64_t* lens, size_t levels) {
  int64_t n = lens[0];
  checkSize(uint64_t(n), sizeof(Value));
  // Always a fresh array: other references to the old one keep its old length, as with copy-on-resize.
  auto fresh = std::make_shared<ArrayData>();
  ArrayData* old = arrOf(v);
  fresh->items.resize(size_t(n));
  size_t keepN = old ? std::min(old->items.size(), size_t(n)) : 0;
  for (size_t k = 0; k < keepN; ++k) fresh->items[k] = old->items[k];
  for (size_t k = keepN; k < size_t(n); ++k) initValue(arr->elem, fresh->items[k]);
  if (levels > 1)
    for (auto& item : fresh->items) setArrayLength(item, arr->elem, lens + 1, levels - 1);
  v.t = VT::Arr;
  v.i = 0;
  v.h = std::move(fresh);
}
}  // namespace

// For a string, a negative length counts as 0 and new characters are blanks. For an array, every
// length is checked before setArrayLength changes anything.
void SetLengthE::eval(Runtime& rt, Value&) {
  Value* p = target->ref(rt);
  if (p->t == VT::Ref) p = p->ref;
  std::vector<int64_t> n;
  for (auto& l : lens) n.push_back(l->evalInt(rt));
  if (!arr) {
    int64_t len = std::max<int64_t>(n[0], 0);
    checkSize(uint64_t(len));
    p->t = VT::Str;
    p->s.resize(size_t(len), ' ');
    return;
  }
  // a negative length of an array is a range error, before anything changes; a string just empties
  for (int64_t len : n)
    if (len < 0) fault("ERangeError", "Range check error");
  setArrayLength(*p, arr, n.data(), n.size());
}

// Stores the value and the error position into `code`. Currency is checked by readReal's shape
// first and then read by readCurrency; failure stores 0 and a position. Real and integer failures
// store 0, since the readers leave `out` at 0.
void ValE::eval(Runtime& rt, Value&) {
  Value s;
  text->eval(rt, s);
  int pos;
  if (currency) {
    double d;
    int64_t c = 0;
    pos = readReal(s.s, d);
    if (pos == 0 && !readCurrency(s.s, '.', c)) pos = int(s.s.size()) + 1;
    target->store(rt, Value::ofCur(pos == 0 ? c : 0));
  } else if (real) {
    double d;
    pos = readReal(s.s, d);
    target->store(rt, Value::ofReal(d));
  } else {
    int64_t v;
    pos = readInteger(s.s, bits, v);
    target->store(rt, Value::ofInt(narrowTo(w, v)));
  }
  code->store(rt, Value::ofInt(narrowTo(codeW, pos)));
}

// Strings count from 1: an index below 1 is treated as 1, the count defaults to the rest, and an
// index past the end gives ''. For example, Copy('hello', 2, 3) gives 'ell' and Copy('abc', 0, 2)
// gives 'ab'. Arrays count from 0 with a clamped start and are deep-copied into a new array.
void CopyE::eval(Runtime& rt, Value& out) {
  Value v;
  src->eval(rt, v);
  if (v.t == VT::Ref) v = *v.ref;
  int64_t i = index ? index->evalInt(rt) : (array ? 0 : 1);
  int64_t n = count ? count->evalInt(rt) : INT64_MAX;
  if (!array) {
    const std::string& s = v.s;
    if (i < 1) i = 1;
    if (n <= 0 || uint64_t(i) > s.size()) return out.setStr("");
    return out.setStr(s.substr(size_t(i - 1), size_t(std::min<uint64_t>(uint64_t(n), s.size()))));
  }
  ArrayData* a = arrOf(v);
  size_t len = a ? a->items.size() : 0;
  size_t from = size_t(std::clamp<int64_t>(i, 0, int64_t(len)));
  size_t cnt = n <= 0 ? 0 : size_t(std::min<uint64_t>(uint64_t(n), len - from));
  auto copy = std::make_shared<ArrayData>();
  copy->items.resize(cnt);
  for (size_t k = 0; k < cnt; ++k) deepCopy(a->items[from + k], copy->items[k]);
  out.clear();
  out.t = VT::Arr;
  out.i = 0;
  out.h = std::move(copy);
}

// A set is four 64-bit words: '+' is union, '-' is difference, and any other op is intersection. A
// value without set data counts as the empty set.
void SetBinE::eval(Runtime& rt, Value& out) {
  Value x, y;
  a->eval(rt, x);
  b->eval(rt, y);
  SetData empty;
  const SetData* sx = setOf(x) ? setOf(x) : &empty;
  const SetData* sy = setOf(y) ? setOf(y) : &empty;
  auto r = std::make_shared<SetData>();
  for (size_t k = 0; k < 4; ++k) {
    r->bits[k] = op == '+' ? (sx->bits[k] | sy->bits[k]) : op == '-' ? (sx->bits[k] & ~sy->bits[k]) : (sx->bits[k] & sy->bits[k]);
  }
  out.t = VT::Set;
  out.h = std::move(r);
}

// = and <> compare all bits, <= tests subset and >= superset; any other token gives 0.
int64_t SetCmpE::evalInt(Runtime& rt) {
  Value x, y;
  a->eval(rt, x);
  b->eval(rt, y);
  SetData empty;
  const SetData* sx = setOf(x) ? setOf(x) : &empty;
  const SetData* sy = setOf(y) ? setOf(y) : &empty;
  bool eq = sx->bits == sy->bits;
  bool sub = true, sup = true;
  for (size_t k = 0; k < 4; ++k) {
    if (sx->bits[k] & ~sy->bits[k]) sub = false;
    if (sy->bits[k] & ~sx->bits[k]) sup = false;
  }
  switch (Tok(op)) {
    case Tok::Eq: return eq;
    case Tok::Ne: return !eq;
    case Tok::Le: return sub;
    case Tok::Ge: return sup;
    default: return 0;
  }
}

}  // namespace orv::script
