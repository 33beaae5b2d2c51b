#pragma once
// Executable tree made by the binder. Names are resolved to slots, so running a node does no lookup.
// Ordinal expressions (integers, Booleans, chars, enumerations) answer evalInt without building a
// Value, which keeps integer loops free of allocation.
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "script/Runtime.h"

namespace orv::script {

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

struct Stmt {
  Loc loc;
  virtual ~Stmt() = default;
  virtual Flow exec(Runtime& rt) = 0;
};
using SP = std::unique_ptr<Stmt>;

struct Expr {
  const Type* type = nullptr;
  Loc loc;
  bool isConst = false;  // folds to a constant at compile time
  virtual ~Expr() = default;
  virtual void eval(Runtime& rt, Value& out) = 0;
  virtual int64_t evalInt(Runtime& rt) {
    Value v;
    eval(rt, v);
    return v.asInt();
  }
  virtual double evalReal(Runtime& rt) {
    Value v;
    eval(rt, v);
    return v.asReal();
  }
  // Address of the variable this expression names, or null when it names none.
  virtual Value* ref(Runtime&) { return nullptr; }
  // ref(), also handing out the heap block that holds the variable (an array, a record, an object), so
  // that a var parameter keeps it alive however the callee changes the container.
  virtual Value* refKeep(Runtime& rt, std::shared_ptr<void>& owner) {
    (void)owner;
    return ref(rt);
  }
  virtual bool addressable() const { return false; }
  virtual bool writable() const { return addressable(); }
  virtual void store(Runtime& rt, Value&& v) { *ref(rt) = std::move(v); }
};
using EP = std::unique_ptr<Expr>;

// Makes slot a reference to the variable e names, holding on to the block that contains it.
inline void bindRef(Runtime& rt, Expr& e, Value& slot) {
  Value* p = e.refKeep(rt, slot.h);
  slot.t = VT::Ref;
  slot.ref = p;
}

// ---------- constants and variables ----------

struct ConstE : Expr {
  Value v;
  std::string literal;  // a real number's digits as written (a Currency constant reads them exactly)
  void eval(Runtime&, Value& out) override { out = v; }
  int64_t evalInt(Runtime&) override { return v.i; }
  double evalReal(Runtime&) override { return v.asReal(); }
};

struct LocalVar : Expr {
  int slot;
  Value* ref(Runtime& rt) override { return rt.act->slots + slot; }
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = rt.act->slots[slot]; }
  int64_t evalInt(Runtime& rt) override { return rt.act->slots[slot].i; }
  double evalReal(Runtime& rt) override { return rt.act->slots[slot].asReal(); }
};

struct OuterVar : Expr {
  int depth, slot;
  Value* ref(Runtime& rt) override {
    Activation* a = rt.act;
    for (int d = depth; d > 0; --d) a = a->up;
    return a->slots + slot;
  }
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = *ref(rt); }
  int64_t evalInt(Runtime& rt) override { return ref(rt)->i; }
  double evalReal(Runtime& rt) override { return ref(rt)->asReal(); }
};

struct GlobalVar : Expr {
  int slot;
  Value* ref(Runtime& rt) override { return rt.globals.data() + slot; }
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = rt.globals[size_t(slot)]; }
  int64_t evalInt(Runtime& rt) override { return rt.globals[size_t(slot)].i; }
  double evalReal(Runtime& rt) override { return rt.globals[size_t(slot)].asReal(); }
};

// A var/out/const-by-reference parameter: the slot holds a reference to the caller's variable.
struct RefVar : Expr {
  int depth, slot;
  Value* ref(Runtime& rt) override {
    Activation* a = rt.act;
    for (int d = depth; d > 0; --d) a = a->up;
    return a->slots[slot].ref;
  }
  bool addressable() const override { return true; }
  void eval(Runtime& rt, Value& out) override { out = *ref(rt); }
  int64_t evalInt(Runtime& rt) override { return ref(rt)->i; }
  double evalReal(Runtime& rt) override { return ref(rt)->asReal(); }
};

// A global variable of the program, read and written through the host's accessors.
struct HostVarE : Expr {
  std::function<Value()> get;
  std::function<void(const Value&)> set;
  void eval(Runtime&, Value& out) override { out = get(); }
  bool writable() const override { return bool(set); }
  void store(Runtime&, Value&& v) override { set(v); }
};

// ---------- integer fast paths ----------

// W is the width the result is kept in: Integer and Cardinal arithmetic wraps at 32 bits.
template <class Op, IntWidth W = IntWidth::None>
struct IntBin : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override {
    int64_t x = a->evalInt(rt);  // operands left to right
    return narrowTo(W, Op::apply(x, b->evalInt(rt)));
  }
  double evalReal(Runtime& rt) override { return double(evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};

// The same with a constant right operand: one virtual call less per evaluation.
template <class Op, IntWidth W = IntWidth::None>
struct IntBinK : Expr {
  EP a;
  int64_t k = 0;
  int64_t evalInt(Runtime& rt) override { return narrowTo(W, Op::apply(a->evalInt(rt), k)); }
  double evalReal(Runtime& rt) override { return double(evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};

// The compiler's 128-bit integer, marked as the extension it is so that pedantic builds accept it.
__extension__ typedef unsigned __int128 UInt128;
__extension__ typedef __int128 Int128;

// Integer div and mod by a positive constant: the high half of a multiplication by the rounded-up
// reciprocal 2^64/k instead of a division (exact for every 32-bit dividend).
template <bool Mod>
struct IntDivK32 : Expr {
  EP a;
  int64_t k = 1;
  uint64_t m = 0;  // 0 for k = 1
  void setDivisor(int64_t d) {
    k = d;
    m = d == 1 ? 0 : uint64_t((UInt128(1) << 64) / uint64_t(d)) + 1;
  }
  int64_t evalInt(Runtime& rt) override {
    int64_t x = int32_t(a->evalInt(rt));
    uint64_t n = x < 0 ? uint64_t(-x) : uint64_t(x);
    int64_t q = m ? int64_t((UInt128(n) * m) >> 64) : int64_t(n);
    if (x < 0) q = -q;
    return Mod ? x - q * k : q;
  }
  double evalReal(Runtime& rt) override { return double(evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};

// An ordinal value stored into a narrower type: it wraps as the dialect does without range checks.
struct NarrowE : Expr {
  EP a;
  IntWidth w = IntWidth::None;
  int64_t evalInt(Runtime& rt) override { return narrowTo(w, a->evalInt(rt)); }
  double evalReal(Runtime& rt) override { return double(evalInt(rt)); }
  void eval(Runtime& rt, Value& out) override { out.setInt(evalInt(rt)); }
};

template <class Op>
struct RealBin : Expr {
  EP a, b;
  double evalReal(Runtime& rt) override {
    double x = a->evalReal(rt);
    return Op::apply(x, b->evalReal(rt));
  }
  void eval(Runtime& rt, Value& out) override { out.setReal(evalReal(rt)); }
};

// Comparisons give Booleans: evalInt is 0 or 1.
template <class Cmp>
struct IntCmp : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override {
    int64_t x = a->evalInt(rt);
    return Cmp::apply(x, b->evalInt(rt)) ? 1 : 0;
  }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt) != 0); }
};

template <class Cmp>
struct RealCmp : Expr {
  EP a, b;
  int64_t evalInt(Runtime& rt) override {
    double x = a->evalReal(rt);
    return Cmp::apply(x, b->evalReal(rt)) ? 1 : 0;
  }
  void eval(Runtime& rt, Value& out) override { out.setBool(evalInt(rt) != 0); }
};

// ---------- statements ----------

struct Block : Stmt {
  std::vector<SP> list;
  Flow exec(Runtime& rt) override;
};

struct ExprStmt : Stmt {
  EP e;
  Flow exec(Runtime& rt) override {
    Value tmp;
    e->eval(rt, tmp);
    return Flow::Normal;
  }
};

struct AssignS : Stmt {
  EP target, value;
  Flow exec(Runtime& rt) override {
    Value v;
    value->eval(rt, v);
    target->store(rt, std::move(v));
    return Flow::Normal;
  }
};

// target := ordinal expression, where the target is a plain slot already holding that kind.
struct AssignOrdinal : Stmt {
  EP target, value;
  Flow exec(Runtime& rt) override {
    int64_t v = value->evalInt(rt);
    target->ref(rt)->i = v;
    return Flow::Normal;
  }
};

// The same for a local or global slot, without a virtual call for the target.
struct AssignLocalOrdinal : Stmt {
  int slot;
  EP value;
  Flow exec(Runtime& rt) override {
    int64_t v = value->evalInt(rt);
    rt.act->slots[slot].i = v;
    return Flow::Normal;
  }
};
struct AssignGlobalOrdinal : Stmt {
  int slot;
  EP value;
  Flow exec(Runtime& rt) override {
    int64_t v = value->evalInt(rt);
    rt.globals[size_t(slot)].i = v;
    return Flow::Normal;
  }
};

struct AssignReal : Stmt {
  EP target, value;
  Flow exec(Runtime& rt) override {
    double v = value->evalReal(rt);
    Value* p = target->ref(rt);
    p->r = v;
    return Flow::Normal;
  }
};

struct IfS : Stmt {
  EP cond;
  SP then, els;
  Flow exec(Runtime& rt) override {
    if (cond->evalInt(rt)) return then ? then->exec(rt) : Flow::Normal;
    return els ? els->exec(rt) : Flow::Normal;
  }
};

struct WhileS : Stmt {
  EP cond;
  SP body;
  Flow exec(Runtime& rt) override {
    while (cond->evalInt(rt)) {
      Flow f = body ? body->exec(rt) : Flow::Normal;
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
      rt.poll();
    }
    return Flow::Normal;
  }
};

struct RepeatS : Stmt {
  EP cond;
  SP body;
  Flow exec(Runtime& rt) override {
    for (;;) {
      Flow f = body->exec(rt);
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
      if (cond->evalInt(rt)) break;
      rt.poll();
    }
    return Flow::Normal;
  }
};

struct ForS : Stmt {
  EP var, from, to;
  SP body;
  bool down = false;
  Flow exec(Runtime& rt) override {
    int64_t lo = from->evalInt(rt), hi = to->evalInt(rt);
    Value* v = var->ref(rt);
    if (down ? lo < hi : lo > hi) return Flow::Normal;
    for (int64_t i = lo;; down ? --i : ++i) {
      v->i = i;
      Flow f = body ? body->exec(rt) : Flow::Normal;
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
      if (i == hi) break;
      rt.poll();
    }
    return Flow::Normal;
  }
};

struct FlowS : Stmt {
  Flow f;
  Flow exec(Runtime&) override { return f; }
};

// ---------- calls ----------

struct Arg {
  EP e;
  VT ordinal = VT::Empty;  // value parameter of an ordinal type (Int or Bool): bound through evalInt
  bool byRef = false;
  bool copy = false;                     // value parameter of a record or static array type
  bool copyArray = false;                // value open-array parameter: the callee gets its own elements
  const Type* clearOut = nullptr;        // out parameter of a managed type: emptied on entry
  IntWidth narrowBack = IntWidth::None;  // var integer of another size given to a program routine: kept in its own
};

// Binds the arguments of a call into the callee's slots.
void bindArgs(Runtime& rt, std::vector<Arg>& args, Value* slots);

// Calls a script routine. `link` says how to find the callee's enclosing frame: -1 for a routine at
// global level, otherwise the number of steps up from the caller's frame.
struct CallScript : Expr {
  Routine* fn = nullptr;
  EP self;  // methods: the object, or class reference for class methods
  std::vector<Arg> args;
  int link = -1;
  bool isVirtual = false;                // dispatch through the object's class
  bool construct = false;                // constructor called on a class: make the object first
  bool ctorOnSelf = false;               // constructor called as a method (inherited Create): no new object
  const ClassInfo* ctorClass = nullptr;  // static class of a constructor call; null: from the class reference
  int destroySlot = 0;                   // an exception in a constructor frees the half-made object through Destroy
  bool plain = false;                    // a script routine without object: no dispatch, no Self
  void eval(Runtime& rt, Value& out) override { call(rt, &out, nullptr); }
  int64_t evalInt(Runtime& rt) override {
    int64_t v = 0;
    call(rt, nullptr, &v);
    return v;
  }
  // The result goes to `out`, or for an ordinal result to `outInt` without building a Value.
  void call(Runtime& rt, Value* out, int64_t* outInt);
  void destroyHalfMade(Runtime& rt, const Value& obj);
};

// A call of a global script function whose arguments, locals and result are all ordinal or real
// values: the frame is filled and emptied without building or clearing strings and blocks.
struct CallPlainInt : Expr {
  Routine* fn = nullptr;
  std::vector<EP> args;
  std::vector<VT> tags;  // per argument
  int64_t evalInt(Runtime& rt) override;
  double evalReal(Runtime& rt) override;
  void eval(Runtime& rt, Value& out) override;

 private:
  template <class F>
  auto run(Runtime& rt, F result);
};

struct CallHost : Expr {
  Routine* fn = nullptr;
  EP self;
  std::vector<Arg> args;
  bool construct = false;
  const ClassInfo* ctorClass = nullptr;
  void eval(Runtime& rt, Value& out) override;
};

// A call through a procedural variable or method pointer; the arguments were bound against the
// procedural type, which the routine in the value matches.
struct CallProc : Expr {
  EP callee;
  std::vector<Arg> args;
  void eval(Runtime& rt, Value& out) override;
};

// The value of a routine named where a procedural value is wanted (`@Proc`, `Obj.Method`): a virtual
// method is looked up in the object's class when the value is made.
struct MakeProcE : Expr {
  Routine* fn = nullptr;
  EP self;  // methods: the object or class
  void eval(Runtime& rt, Value& out) override;
};

// Calls the routine held by a procedural value with arguments already bound.
void callProcValue(Runtime& rt, const Value& pv, std::vector<Arg>& args, Value& out);
// Calls a procedural value with plain values; var and out parameters are written back into `args`.
Value callProcWith(Runtime& rt, const Value& proc, std::vector<Value>& args);

// A variable of the program that a call binds as an argument (var parameters reach it).
struct HostSlotE : Expr {
  Value* p = nullptr;
  Value* ref(Runtime&) override { return p; }
  bool addressable() const override { return true; }
  void eval(Runtime&, Value& out) override { out = *p; }
};

// Runs a script routine's body in a new frame: `self` for methods, `up` the enclosing frame of a
// nested routine. The result (or for constructors the object) goes to `out`.
void runScriptRoutine(Runtime& rt, Routine* target, const Value* self, std::vector<Arg>& args, Activation* up, Value* out,
                      int64_t* outInt = nullptr);

// Runs one statement of a block and stamps run-time errors with its place. A failed allocation
// becomes the script's EOutOfMemory.
inline Flow runStmt(Stmt* s, Runtime& rt) {
  try {
    return s->exec(rt);
  } catch (std::bad_alloc&) {
    throw ScriptFault{"EOutOfMemory", "Out of memory", s->loc, true};
  } catch (std::length_error&) {
    throw ScriptFault{"EOutOfMemory", "Out of memory", s->loc, true};
  } catch (ScriptFault& f) {
    if (!f.located) {
      f.loc = s->loc;
      f.located = true;
    }
    forgetUnwoundFrames();
    throw;
  } catch (ScriptRaise& r) {
    if (!r.located) {
      r.loc = s->loc;
      r.located = true;
    }
    forgetUnwoundFrames();
    throw;
  }
}

inline Flow Block::exec(Runtime& rt) {
  for (auto& s : list) {
    Flow f = runStmt(s.get(), rt);
    if (f != Flow::Normal) return f;
  }
  return Flow::Normal;
}

// Object access with the checks every use of a reference needs.
ObjectData* liveObject(const Value& v);
// Calls the object's destructor (virtual slot `destroySlot`), after its BeforeDestruction, and marks it freed.
void destroyObject(Runtime& rt, const Value& v, int destroySlot);
// Calls the object's AfterConstruction or BeforeDestruction (their virtual slots) unless its class
// keeps TObject's, which does nothing.
void callObjectHook(Runtime& rt, const Value& obj, int slot);

}  // namespace orv::script
