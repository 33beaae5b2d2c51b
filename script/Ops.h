#pragma once
// The remaining executable nodes: conversions, variants, strings, objects, arrays, sets and the
// structured statements.
#include <cmath>
#include <string>

#include "script/Nodes.h"
#include "script/Token.h"

namespace orv::script {

// ---------- operator tables ----------
struct OpAdd {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
  static double apply(double a, double b) { return a + b; }
};
struct OpSub {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
  static double apply(double a, double b) { return a - b; }
};
struct OpMul {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
  static double apply(double a, double b) { return a * b; }
};
struct OpDiv {
  static int64_t apply(int64_t a, int64_t b) {
    if (b == 0) fault("EDivByZero", "Division by zero");
    if (b == -1) return int64_t(0 - uint64_t(a));
    return a / b;
  }
};
struct OpMod {
  static int64_t apply(int64_t a, int64_t b) {
    if (b == 0) fault("EDivByZero", "Division by zero");
    if (b == -1) return 0;
    return a % b;
  }
};
// Integer (32-bit) division: the values fit, and the processor divides 32 bits faster than 64.
struct OpDiv32 {
  static int64_t apply(int64_t a, int64_t b) {
    if (b == 0) fault("EDivByZero", "Division by zero");
    if (b == -1) return int64_t(0 - uint64_t(a));
    return int32_t(a) / int32_t(b);
  }
};
struct OpMod32 {
  static int64_t apply(int64_t a, int64_t b) {
    if (b == 0) fault("EDivByZero", "Division by zero");
    if (b == -1) return 0;
    return int32_t(a) % int32_t(b);
  }
};
struct OpRDiv {
  static double apply(double a, double b) {
    if (b == 0) {
      if (a == 0 || std::isnan(a)) fault("EInvalidOp", "Invalid floating point operation");
      fault("EZeroDivide", "Floating point division by zero");
    }
    return a / b;
  }
};
struct OpAnd {
  static int64_t apply(int64_t a, int64_t b) { return a & b; }
};
struct OpOr {
  static int64_t apply(int64_t a, int64_t b) { return a | b; }
};
struct OpXor {
  static int64_t apply(int64_t a, int64_t b) { return a ^ b; }
};
// Shifts work on the operand's width and take the count modulo that width, as the processor does.
struct OpShl {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint64_t(a) << (b & 63)); }
};
struct OpShr {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint64_t(a) >> (b & 63)); }
};
struct OpShl32 {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint32_t(a) << (b & 31)); }
};
struct OpShr32 {
  static int64_t apply(int64_t a, int64_t b) { return int64_t(uint32_t(a) >> (b & 31)); }
};
struct CmpEq {
  template <class T>
  static bool apply(T a, T b) {
    return a == b;
  }
};
struct CmpNe {
  template <class T>
  static bool apply(T a, T b) {
    return a != b;
  }
};
struct CmpLt {
  template <class T>
  static bool apply(T a, T b) {
    return a < b;
  }
};
struct CmpGt {
  template <class T>
  static bool apply(T a, T b) {
    return a > b;
  }
};
struct CmpLe {
  template <class T>
  static bool apply(T a, T b) {
    return a <= b;
  }
};
struct CmpGe {
  template <class T>
  static bool apply(T a, T b) {
    return a >= b;
  }
};

// ---------- Booleans ----------
struct BoolAnd : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override { return a->evalInt(rt) && b->evalInt(rt) ? 1 : 0; }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct BoolOr : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override { return a->evalInt(rt) || b->evalInt(rt) ? 1 : 0; }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct BoolXor : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override {
    bool x = a->evalInt(rt) != 0;
    return x != (b->evalInt(rt) != 0) ? 1 : 0;
  }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct BoolNot : Expr {
  EP a;
  int64_t evalInt(Runtime& rt) override { return a->evalInt(rt) ? 0 : 1; }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct IntNot : Expr {
  EP a;
  IntWidth w = IntWidth::None;
  int64_t evalInt(Runtime& rt) override { return narrowTo(w, ~a->evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};
struct IntNeg : Expr {
  EP a;
  IntWidth w = IntWidth::None;
  int64_t evalInt(Runtime& rt) override { return narrowTo(w, int64_t(0 - uint64_t(a->evalInt(rt)))); }
  double evalReal(Runtime& rt) override { return double(evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};
struct RealNeg : Expr {
  EP a;
  double evalReal(Runtime& rt) override { return -a->evalReal(rt); }
  void eval(Runtime& rt, Value& out) override { out.setReal(evalReal(rt)); }
};

// An ordinal seen as another ordinal type (Ord, Chr, casts): same number, other static type.
struct Retype : Expr {
  EP a;
  VT tag = VT::Int;
  IntWidth w = IntWidth::None;  // Byte(300) is 44
  int64_t evalInt(Runtime& rt) override { return narrowTo(w, a->evalInt(rt)); }
  double evalReal(Runtime& rt) override { return double(evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override {
    int64_t v = evalInt(rt);
    out.t = tag;
    out.i = tag == VT::Bool ? (v != 0) : v;
  }
};
// ---------- Currency ----------
// A number made a Currency: a whole number exactly, a real one rounded to four decimals (halves to
// even), a variant by what it holds; EInvalidOp beyond the range.
struct ToCurE : Expr {
  EP a;
  void eval(Runtime& rt, Value& out) override;
};
// A Currency used as a plain real number.
struct CurToRealE : Expr {
  EP a;
  double evalReal(Runtime& rt) override { return a->evalReal(rt); }
  void eval(Runtime& rt, Value& out) override { out.setReal(evalReal(rt)); }
};
// Two operands among which a Currency and whole numbers, worked on as ten-thousandths.
struct CurPair : Expr {
  EP a, b;
  bool scaleA = false, scaleB = false;  // a whole-number operand, counted in ten-thousandths here
};
// Sums, differences and whole multiples, exactly, and negation (b null).
struct CurArith : CurPair {
  char op = '+';  // '+', '-', '*', '~' (negation)
  void eval(Runtime& rt, Value& out) override;
};
// Comparisons by ten-thousandths.
template <class Cmp>
struct CurCmp : CurPair {
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt) != 0); }
};
// The ten-thousandths of a Currency operand, or of a whole number (exact up to 2^63 / 10^4 and past it
// as 128 bits).
Int128 scaledOperand(Runtime& rt, Expr& e, bool whole);

template <class Cmp>
int64_t CurCmp<Cmp>::evalInt(Runtime& rt) {
  Int128 x = scaledOperand(rt, *a, scaleA);
  return Cmp::apply(x, scaledOperand(rt, *b, scaleB)) ? 1 : 0;
}

struct IntToReal : Expr {
  EP a;
  double evalReal(Runtime& rt) override { return double(a->evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setReal(evalReal(rt)); }
};

std::string charText(int64_t code, bool wide);

struct CharToStr : Expr {
  EP a;
  bool wide = false;
  void eval(Runtime& rt, Value& out) override { out.setStr(charText(a->evalInt(rt), wide)); }
};
struct StrCat : Expr {
  EP a, b;
  void eval(Runtime& rt, Value& out) override {
    Value x, y;
    a->eval(rt, x);
    b->eval(rt, y);
    checkSize(uint64_t(x.s.size()) + y.s.size());
    x.s += y.s;
    out.setStr(std::move(x.s));
  }
};
// target := target + a + b ... on a string variable: the parts are evaluated first, then appended to
// the variable's own string, which grows geometrically, so building a string piece by piece is linear.
// Script strings are never shared between variables, so appending in place changes no other.
struct AppendS : Stmt {
  EP target;
  std::vector<EP> parts;
  Flow exec(Runtime& rt) override;
};
// The in-place form of `target := value` when value is a chain of concatenations whose leftmost
// operand reads the target's own variable; null (both left as they are) otherwise.
SP appendInPlace(EP& target, EP& value);

template <class Cmp>
struct StrCmp : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override {
    Value x, y;
    a->eval(rt, x);
    b->eval(rt, y);
    int c = x.s.compare(y.s);
    return Cmp::apply(c, 0) ? 1 : 0;
  }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};

// ---------- variants ----------
// Gives a statically typed value its variant form (Char -> string, TDateTime -> date).
struct ToVariant : Expr {
  EP a;
  Kind from = Kind::Variant;
  bool date = false;
  bool wide = false;
  void eval(Runtime& rt, Value& out) override;
};
// Converts a variant to a static type; raises EVariantError when it has no such form.
struct FromVariant : Expr {
  EP a;
  Kind to = Kind::Int;
  void eval(Runtime& rt, Value& out) override;
  int64_t evalInt(Runtime& rt) override {
    Value v;
    eval(rt, v);
    return v.i;
  }
  double evalReal(Runtime& rt) override {
    Value v;
    eval(rt, v);
    return v.asReal();
  }
};
struct VarBin : Expr {
  EP a, b;
  int op;  // Tok
  void eval(Runtime& rt, Value& out) override;
  int64_t evalInt(Runtime& rt) override {
    Value v;
    eval(rt, v);
    return v.asInt();
  }
};
struct VarNeg : Expr {
  EP a;
  bool isNot = false;
  void eval(Runtime& rt, Value& out) override;
};

// ---------- objects ----------
struct ObjCmp : Expr {
  EP a, b;
  bool ne = false;
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct IsE : Expr {
  EP a;
  const ClassInfo* cls;
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct AsE : Expr {
  EP a;
  const ClassInfo* cls;
  void eval(Runtime& rt, Value& out) override;
};
// A pointer typecast to a class (nil, or an object of that class: a checked cast) or to an ordinal (the
// number the pointer was made from).
struct PointerCastE : Expr {
  EP a;
  const ClassInfo* cls = nullptr;  // null: to an ordinal
  void eval(Runtime& rt, Value& out) override;
  int64_t evalInt(Runtime& rt) override;
};
struct FieldE : Expr {
  EP obj;
  int index;
  Value keep;
  Value* ref(Runtime& rt) override;
  Value* refKeep(Runtime& rt, std::shared_ptr<void>& owner) override;
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = *ref(rt); }
  int64_t evalInt(Runtime& rt) override { return ref(rt)->i; }
  double evalReal(Runtime& rt) override { return ref(rt)->asReal(); }
};
struct RecFieldE : Expr {
  EP rec;
  int index;
  Value keep;
  Value* ref(Runtime& rt) override;
  Value* refKeep(Runtime& rt, std::shared_ptr<void>& owner) override;
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = *ref(rt); }
  int64_t evalInt(Runtime& rt) override { return ref(rt)->i; }
  double evalReal(Runtime& rt) override { return ref(rt)->asReal(); }
};
struct ClassOfE : Expr {  // the class of an object, for class-method calls on instances
  EP obj;
  void eval(Runtime& rt, Value& out) override;
};
struct FreeE : Expr {
  EP obj;
  int destroySlot = 0;
  bool andNil = false;
  void eval(Runtime& rt, Value& out) override;
};
struct ClassNameE : Expr {
  EP obj;
  void eval(Runtime& rt, Value& out) override;
};
// Reads a property through its getter call, or writes it through its setter call. The setter call's
// last argument is a slot the value is put in first.
struct PropE : Expr {
  EP getter;       // null: write-only
  EP setter;       // null: read-only
  EP setterValue;  // the slot the setter call reads its value from
  void eval(Runtime& rt, Value& out) override {
    if (!getter) fault("Exception", "The property cannot be read");
    getter->eval(rt, out);
  }
  int64_t evalInt(Runtime& rt) override { return getter ? getter->evalInt(rt) : (eval(rt, tmp), tmp.i); }
  bool writable() const override { return bool(setter); }
  void store(Runtime& rt, Value&& v) override {
    *setterValue->ref(rt) = std::move(v);
    Value ignored;
    setter->eval(rt, ignored);
  }
  Value tmp;
};

// ---------- arrays and strings ----------
struct IndexE : Expr {
  EP arr, idx;
  Value keep;
  bool open = false;  // an open array counts from 0 whatever array was passed
  Value* ref(Runtime& rt) override;
  Value* refKeep(Runtime& rt, std::shared_ptr<void>& owner) override;
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = *ref(rt); }
  int64_t evalInt(Runtime& rt) override { return ref(rt)->i; }
  double evalReal(Runtime& rt) override { return ref(rt)->asReal(); }
};
struct StrIndexE : Expr {
  EP str, idx;
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
  bool writable() const override { return str->addressable(); }
  void store(Runtime& rt, Value&& v) override;
};
struct ArrayCons : Expr {  // [a, b, c] passed to an open array parameter, or TArr.Create(a, b, c)
  std::vector<EP> items;
  std::vector<uint8_t> vtypes;  // array of const: the VType of each item
  void eval(Runtime& rt, Value& out) override {
    auto a = std::make_shared<ArrayData>();
    a->vtypes = vtypes;
    a->items.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) items[k]->eval(rt, a->items[k]);
    out.t = VT::Arr;
    out.i = 0;
    out.h = std::move(a);
  }
};
// A field of an `array of const` entry (Args[i].VType, .VInteger, ...): the entry's value as that
// field's type, or the type's empty value when the entry holds another kind.
struct VarRecFieldE : Expr {
  enum F : uint8_t { VType, Int, Int64, Bool, Char, Real, Cur, Str, Obj, Cls, Var };
  EP item;      // the entry, when it is not an element of an array
  EP arr, idx;  // or the array and the index, so that the VType recorded when it was made is known
  F field = VType;
  void eval(Runtime& rt, Value& out) override;
};
// v[i] of a variant: an element of a variant array (written in place, the array first copied when
// another variant shares it), or the character of a variant string as text.
struct VarIndexE : Expr {
  EP var, idx;
  void eval(Runtime& rt, Value& out) override;
  bool writable() const override { return var->addressable(); }
  void store(Runtime& rt, Value&& v) override;
};
// A typed constant's static array: its elements, counted from the array's low bound.
struct StaticArrayE : Expr {
  std::unique_ptr<ArrayCons> items;
  int64_t low = 0;
  void eval(Runtime& rt, Value& out) override {
    items->eval(rt, out);
    static_cast<ArrayData*>(out.h.get())->low = low;
    out.i = 1;
  }
};
// A typed constant's record: every field empty, then those the constant gives.
struct RecordConsE : Expr {
  std::vector<std::pair<int, EP>> fields;
  void eval(Runtime& rt, Value& out) override {
    initValue(type, out);
    RecordData* r = recOf(out);
    for (auto& [k, e] : fields) e->eval(rt, r->fields[size_t(k)]);
  }
};
// A record of the expression's type with every field empty: the Self of a record constructor called on
// the type.
struct NewRecordE : Expr {
  void eval(Runtime&, Value& out) override { initValue(type, out); }
};
struct DeepCopyE : Expr {
  EP a;
  void eval(Runtime& rt, Value& out) override {
    Value v;
    a->eval(rt, v);
    deepCopy(v, out);
  }
};
struct LengthE : Expr {
  EP a;
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};
struct HighE : Expr {  // High/Low of a dynamic array or string
  EP a;
  bool low = false;
  bool str = false;
  bool open = false;  // an open array counts from 0 whatever array was passed
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};
// SetLength(a, n1, n2, ...): every level of an array of arrays gets its length.
struct SetLengthE : Expr {
  EP target;
  std::vector<EP> lens;
  const Type* arr = nullptr;  // null: string
  void eval(Runtime& rt, Value& out) override;
};
// Val(S, V, Code): V gets the number S holds (0 when it holds none) and Code 0 or the position where
// the reading stopped.
struct ValE : Expr {
  EP text, target, code;
  bool real = false;
  bool currency = false;  // a Currency reads its four decimals exactly
  int bits = 32;          // integers: read in 32 or 64 bits, then kept in the target's width
  IntWidth w = IntWidth::None;
  IntWidth codeW = IntWidth::None;
  void eval(Runtime& rt, Value& out) override;
};
// Copy of a string, or of a dynamic or open array (a new array whose elements are copied as by assignment).
struct CopyE : Expr {
  EP src, index, count;  // index, count may be null for arrays
  bool array = false;
  void eval(Runtime& rt, Value& out) override;
};
struct IncDecE : Expr {
  EP target, step;
  int sign = 1;
  IntWidth w = IntWidth::None;
  void eval(Runtime& rt, Value&) override {
    int64_t d = step ? step->evalInt(rt) : 1;
    uint64_t delta = sign > 0 ? uint64_t(d) : 0 - uint64_t(d);
    if (target->addressable()) {
      Value* p = target->ref(rt);
      p->i = narrowTo(w, int64_t(uint64_t(p->i) + delta));
    } else {
      Value v;
      target->eval(rt, v);
      v.i = narrowTo(w, int64_t(uint64_t(v.i) + delta));
      target->store(rt, std::move(v));
    }
  }
};
struct AssignedE : Expr {
  EP a;
  int64_t evalInt(Runtime& rt) override {
    Value v;
    a->eval(rt, v);
    if (v.t == VT::Cls) return v.cls != nullptr;
    if (v.t == VT::Ptr) return v.i != 0 || v.h != nullptr;
    if (v.t == VT::Obj) {
      ObjectData* o = objOf(v);
      return o != nullptr;
    }
    return v.h != nullptr;
  }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};

// ---------- sets ----------
struct SetConsE : Expr {
  std::vector<std::pair<EP, EP>> items;
  void eval(Runtime& rt, Value& out) override {
    auto s = std::make_shared<SetData>();
    for (auto& [lo, hi] : items) {
      int64_t a = lo->evalInt(rt), b = hi ? hi->evalInt(rt) : a;
      if (a < 0 || b > 255) fault("ERangeError", "Set element out of range");
      for (int64_t e = a; e <= b; ++e) s->add(e);
    }
    out.t = VT::Set;
    out.h = std::move(s);
  }
};
struct SetBinE : Expr {
  EP a, b;
  int op;  // '+', '-', '*'
  void eval(Runtime& rt, Value& out) override;
};
struct SetCmpE : Expr {
  EP a, b;
  int op;  // Tok: Eq, Ne, Le, Ge
  int64_t evalInt(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct InE : Expr {
  EP elem, set;
  int64_t evalInt(Runtime& rt) override {
    int64_t e = elem->evalInt(rt);
    Value s;
    set->eval(rt, s);
    SetData* d = setOf(s);
    return d && d->has(e) ? 1 : 0;
  }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt)); }
};
struct InclExclE : Expr {
  EP target, elem;
  bool include = true;
  void eval(Runtime& rt, Value&) override {
    Value* p = target->ref(rt);
    int64_t e = elem->evalInt(rt);
    if (!p->h) p->h = std::make_shared<SetData>();
    p->t = VT::Set;
    auto* d = static_cast<SetData*>(p->h.get());
    if (p->h.use_count() > 1) {
      p->h = std::make_shared<SetData>(*d);
      d = static_cast<SetData*>(p->h.get());
    }
    if (include)
      d->add(e);
    else
      d->remove(e);
  }
};

// Runs the statements that fill a long chain's temporaries, then gives the chain's last segment.
struct SpillE : Expr {
  std::vector<SP> pre;
  EP value;
  void run(Runtime& rt) {
    for (auto& s : pre) s->exec(rt);
  }
  void eval(Runtime& rt, Value& out) override {
    run(rt);
    value->eval(rt, out);
  }
  int64_t evalInt(Runtime& rt) override {
    run(rt);
    return value->evalInt(rt);
  }
  double evalReal(Runtime& rt) override {
    run(rt);
    return value->evalReal(rt);
  }
};

// ---------- statements ----------
struct CaseS : Stmt {
  EP sel;
  struct Arm {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    SP body;
  };
  std::vector<Arm> arms;
  SP els;
  Flow exec(Runtime& rt) override {
    int64_t v = sel->evalInt(rt);
    for (auto& arm : arms)
      for (auto& [lo, hi] : arm.ranges)
        if (v >= lo && v <= hi) return arm.body ? arm.body->exec(rt) : Flow::Normal;
    return els ? els->exec(rt) : Flow::Normal;
  }
};
struct WithS : Stmt {
  std::vector<std::pair<EP, EP>> binds;  // value, slot
  std::vector<bool> byRef;
  SP body;
  Flow exec(Runtime& rt) override {
    for (size_t k = 0; k < binds.size(); ++k) {
      Value* slot = binds[k].second->ref(rt);
      if (byRef[k]) {
        bindRef(rt, *binds[k].first, *slot);
      } else {
        binds[k].first->eval(rt, *slot);
      }
    }
    return body ? body->exec(rt) : Flow::Normal;
  }
};
struct ExitS : Stmt {
  EP target, value;  // Exit(value): Result := value
  Flow exec(Runtime& rt) override {
    if (value) {
      Value v;
      value->eval(rt, v);
      target->store(rt, std::move(v));
    }
    return Flow::Exit;
  }
};
struct RaiseS : Stmt {
  EP obj;  // null: raise the exception being handled
  Flow exec(Runtime& rt) override;
};
struct TryFinallyS : Stmt {
  SP body, fin;
  Flow exec(Runtime& rt) override;
};
struct TryExceptS : Stmt {
  SP body;
  struct Handler {
    const ClassInfo* cls;
    EP var;  // slot for "on E: X do", may be null
    SP body;
  };
  std::vector<Handler> handlers;
  SP els;  // else part, or the whole bare except block
  bool hasElse = false;
  Flow exec(Runtime& rt) override;

 private:
  Flow handle(Runtime& rt, Value obj, Loc loc);
};

}  // namespace orv::script
