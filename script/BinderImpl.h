/*
 * Holds the binder's working state and the helpers that build its executable nodes. Names resolve
 * through Scope objects: each has its own lowered-name map, a parent link, used units and with
 * subjects. Each Sym records what a name denotes. A unit owns an interface scope and an
 * implementation scope, and FnCtx carries the state of the routine being bound. Binding a name or
 * designator yields an Item, which is later turned into a value, a call, a type or an intrinsic.
 * Impl ties these together with the current scope and function pointers, and the templates below
 * choose node classes by operator and integer width.
 */
#pragma once
// The Binder's working state, shared by the files that implement it: Binder.cpp (modules and units),
// BinderSetup.cpp (the System unit and host registrations), BinderTypes.cpp (lookup and types),
// BinderDecls.cpp (declarations and routine bodies), BinderExpr.cpp (names, operators, typecasts),
// BinderCalls.cpp (overloads, arguments, procedural values), BinderIntrinsics.cpp and
// BinderStmt.cpp. Only those files include it.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/Binder.h"
#include "script/Ops.h"
#include "script/Token.h"

namespace orv::script {

// Goes through unsigned char because std::tolower is undefined for negative values other than EOF.
// The result serves case-insensitive comparisons, such as the Single check in sizeOfType.
inline std::string lower(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// Routines that are not bound through overload resolution: intrinsic() takes each one with its raw
// AST arguments, so High, Low and SizeOf can accept a type name and the others can demand a
// variable.
enum class IntrinsicFn {
  Copy,
  Length,
  SetLength,
  High,
  Low,
  Inc,
  Dec,
  Ord,
  Chr,
  Succ,
  Pred,
  Assigned,
  Include,
  Exclude,
  FreeAndNil,
  SizeOf,
  Val,
};

struct UnitInfo;
struct Scope;

// One record for every kind of name: k tells what the name denotes, and typeSym shows the pattern
// of filling only the fields that kind uses while the rest keep their defaults.
struct Sym {
  enum K { Var, Const, TypeS, Routines, Unit, HostVar, Intrinsic } k = Var;
  const Type* type = nullptr;
  int slot = -1;
  int level = -1;  // -1: global
  bool byRef = false;
  bool readOnly = false;
  Value cval;
  std::vector<Routine*> routines;
  UnitInfo* unit = nullptr;
  const RegItem* hostVar = nullptr;
  IntrinsicFn intr{};
  Loc loc;
  // Registered routines not yet made (materialize), and the unit scope they belong to.
  std::vector<const RegItem*> pending;
  Scope* home = nullptr;
};

// Everything except k and type stays at its default, so slot and level remain -1.
inline Sym typeSym(const Type* t) {
  Sym s;
  s.k = Sym::TypeS;
  s.type = t;
  return s;
}

// slot, level and byRef are the same triple that varNode takes, so the subject of a with statement
// can be read again as a variable when member names are resolved against it.
struct WithEntry {
  const Type* type;
  int slot, level;
  bool byRef;
};

// find looks only at this scope's own map; walking parent and uses is left to callers. Pointers
// returned into syms stay valid when the map rehashes, because std::unordered_map never moves its
// elements.
struct Scope {
  std::unordered_map<std::string, Sym> syms;
  Scope* parent = nullptr;
  std::vector<UnitInfo*> uses;
  ClassInfo* selfClass = nullptr;  // method bodies: members of Self are in scope
  int selfLevel = 0;
  bool selfIsClass = false;  // class methods: Self is the class
  std::vector<WithEntry> withs;
  Sym* find(const std::string& l) {
    auto it = syms.find(l);
    return it == syms.end() ? nullptr : &it->second;
  }
};

// A unit's names are split between iface and impl, and the two flags record how far its
// compilation has progressed.
struct UnitInfo {
  std::string name;
  Scope iface;
  Scope impl;
  bool done = false;
  bool busy = false;
};

// level is what curLevel reports while fn points at this context; slotTypes and prelude belong to
// the single routine in r.
struct FnCtx {
  Routine* r = nullptr;
  int level = 0;
  int next = 0;
  std::vector<const Type*> slotTypes;
  std::vector<SP> prelude;
};

// What a name or designator turned out to be.
struct Item {
  // k tells which fields are meaningful. Group and Prop keep the object as the self factory rather
  // than as an expression, so it is only built once a member has been chosen.
  enum K { None, Val, TypeRef, UnitRef, Group, Prop, Intr } k = None;
  EP e;
  const Type* type = nullptr;
  UnitInfo* unit = nullptr;
  std::vector<Routine*> group;
  std::function<EP()> self;  // Group/Prop: makes the object (or class) expression
  bool onClass = false;      // called on a class, not an object
  bool inherited = false;
  PropertyInfo* prop = nullptr;
  IntrinsicFn intr{};
  std::string name;
};

// diag and prog are references owned by the caller, and tt aliases prog.tt. Members initialise in
// declaration order, so prog is already bound when tt(p.tt) runs.
struct Binder::Impl {
  Diagnostics& diag;
  Program& prog;
  Env env;
  TypeTable& tt;

  // primitive types
  Type *tRoutineRef, *tError, *tVoid, *tInt, *tInt64, *tCardinal, *tReal, *tBool, *tChar, *tWChar, *tStr, *tVariant, *tPointer, *tNil,
      *tDate;
  Type* tVarRec;  // an `array of const` entry: a variant with VType and the V fields
  Type* tCurrency;
  ClassInfo* objectClass = nullptr;
  Routine* destroyRoutine = nullptr;

  // The map owns each UnitInfo through unique_ptr, so UnitInfo pointers held by Sym, Scope and
  // builtinOrder stay valid as more units are added.
  std::unordered_map<std::string, std::unique_ptr<UnitInfo>> units;
  std::vector<UnitInfo*> builtinOrder;
  Scope regScope;  // host registrations at the global level
  // scope is the innermost scope being bound into, and fn is null at the global level, which makes
  // curLevel report -1.
  Scope* scope = nullptr;
  FnCtx* fn = nullptr;
  int errorsAtStart = 0;
  std::vector<std::string> unitStack;

  Impl(Diagnostics& d, Program& p, Env e) : diag(d), prog(p), env(std::move(e)), tt(p.tt) {}

  void error(const Loc& l, const std::string& m) { diag.error(l, m); }

  // ---------- setup ----------
  Type* prim(Scope& s, Kind k, const char* name, int64_t lo = 0, int64_t hi = 0);
  void declareType(Scope& s, const std::string& name, const Type* t);
  void alias(Scope& s, const char* name, const Type* t) { declareType(s, name, t); }

  UnitInfo* makeUnit(const std::string& name);
  void setupSystem();
  ClassInfo* newClass(const std::string& name, Loc loc);
  void setParent(ClassInfo* c, ClassInfo* parent);
  Scope& unitScope(const std::string& unit);

  // ---------- host registrations ----------
  struct PendingClass {
    const RegItem* item;
    ClassInfo* cls;
  };

  void materializeRegistrations();
  void materialize(Sym& sym);
  Routine* hostRoutine(const AstRoutine& a, const HostRoutine& fnc, ClassInfo* owner, const std::string& text);
  bool resolveHostSignature(Routine* r, const AstRoutine& a, const std::string& text);
  void resolveHostRoutinesAgain();
  // The signature text is kept by value, so it outlives the registration it came from until
  // resolveHostRoutinesAgain retries it.
  struct UnresolvedHost {
    Routine* r;
    const AstRoutine* a;
    Scope* scope;
    std::string text;
  };
  std::vector<UnresolvedHost> unresolvedHost;
  void addMethod(ClassInfo* c, Routine* r, const AstRoutine& a);
  void addHostProperty(ClassInfo* c, const AstProperty& p, const std::string& text);

  // ---------- lookup ----------
  const Type* lookupTypeName(const std::string& dotted);
  const Type* lookupQualifiedType(const std::vector<std::string>& q);
  Sym* findInUnits(const std::vector<UnitInfo*>& list, const std::string& l);
  Sym* lookup(const std::string& l);

  // ---------- types ----------
  const Type* resolveTypeQuiet(const AstType& t, const std::string& name = "");
  const Type* resolveType(const AstType& t, const std::string& name = "");
  void defineClass(ClassInfo* c, const AstClassBody& body);
  void defineProperties(ClassInfo* c, const std::vector<AstProperty>& props);
  void defineRecordMembers(Type* r, const AstClassBody& body, const std::string& name);
  Routine* declareRoutine(const AstRoutine& a, ClassInfo* owner);
  bool sameSignature(const Routine* a, const Routine* b);

  // ---------- constants ----------
  EP bindConst(const AstExpr& e);
  EP fold(EP e);
  EP constant(const Type* t, Value v, Loc loc);
  EP errExpr(Loc loc) { return constant(tError, Value{}, loc); }

  // ---------- variables ----------
  int allocSlot(const Type* t);
  // -1 outside any routine, matching the global marker in Sym::level.
  int curLevel() const { return fn ? fn->level : -1; }

  EP varNode(int slot, int level, bool byRef, const Type* t, Loc loc);
  // Each call allocates a fresh slot at the current level, so temporaries are never shared.
  EP tempVar(const Type* t, Loc loc) { return varNode(allocSlot(t), curLevel(), false, t, loc); }

  // ---------- expressions ----------
  EP bindExpr(const AstExpr& e);
  EP toValue(Item it, Loc loc);
  static Value classValue(const ClassInfo* c);
  Item valItem(EP e);
  Item fromSym(Sym* s, const std::string& name, Loc loc);
  Item memberOf(ClassInfo* c, std::function<EP()> self, bool onClass, const std::string& name, Loc loc);
  EP selfNode(Scope* s, Loc loc);
  EP recordField(EP rec, int index, const Type* t, Loc loc);
  Item bindName(const std::string& name, Loc loc);
  Item bindItem(const AstExpr& e);
  Item bindMember(const AstExpr& e);
  EP varRecField(EP entry, const std::string& name, Loc loc);
  static uint8_t vtypeFor(const Type* t);
  std::vector<EP> bindArgsPlain(const std::vector<ExprP>& args);
  Item bindIndex(const AstExpr& e);
  EP coerceOrdinal(EP e, Loc loc);

  // ---------- properties ----------
  EP propAccess(Item& it, std::vector<EP> index, Loc loc);

  // ---------- calls ----------
  int fit(const Expr* a, const ParamInfo& p);
  int convRank(const Type* from, const Type* to);
  bool sameElem(const Type* a, const Type* b);
  EP coerce(EP e, const Type* to, Loc loc);
  EP mismatch(EP e, const Type* to, Loc loc);
  EP bindArg(const AstExpr& a, const ParamInfo* p);
  Item bindCallExpr(const AstExpr& e);
  static VT simpleInitTag(const Type* t);
  EP plainIntCall(Routine* r, std::vector<Arg>& bound, Expr* self, bool construct, const Type* resT, Loc loc);

  // ---------- procedural values ----------
  // A routine named where a value is wanted, before the wanted type picks one of its overloads.
  struct RoutineRefE : Expr {
    std::vector<Routine*> group;
    std::function<EP()> self;
    // Such a node must be replaced through makeProc once a wanted type is known; if one reaches
    // run time, evaluating it raises this fault.
    void eval(Runtime&, Value&) override { fault("Exception", "Internal error: unresolved routine reference"); }
  };

  EP routineRef(Item& it, Loc loc);
  bool sameParamType(const Type* a, const Type* b);
  bool matchesSig(const Routine* r, const Routine* sig);
  // Two procedural types match only if both are plain or both are of object, and their signatures
  // agree under matchesSig.
  bool sameProcType(const Type* a, const Type* b) { return a->ofObject == b->ofObject && matchesSig(a->sig, b->sig); }

  Routine* pickFor(const std::vector<Routine*>& group, bool hasSelf, const Type* to);
  EP makeProc(RoutineRefE& ref, const Type* to, Loc loc);
  EP callProc(EP pv, const std::vector<ExprP>& astArgs, Loc loc);
  bool procParamAt(const std::vector<Routine*>& group, size_t k);
  EP bindValueOrRoutine(const AstExpr& a);
  Routine* choose(std::vector<Routine*>& group, const std::vector<EP>& args, Loc loc, const std::string& name);
  EP callGroup(Item& callee, const std::vector<ExprP>& astArgs, Loc loc, bool withParens);
  bool bindParams(const Routine* r, std::vector<EP>& args, Loc loc, std::vector<Arg>& bound);
  bool bindArgsFor(const Routine* sig, std::vector<EP>& args, Loc loc, const std::string& name, std::vector<Arg>& bound);
  EP callWithArgs(Item& callee, std::vector<EP> args, Loc loc);
  EP bindExprAt(const AstExpr& e);
  Item bindInherited(const AstExpr& e, const AstExpr* call);

  // ---------- typecasts ----------
  EP typecast(const Type* to, EP e, Loc loc);

  // ---------- operators ----------
  EP bindUnary(const AstExpr& e);
  // N is a node template taking the operator as a parameter, so mk<N, CmpEq> builds N<CmpEq> with
  // both operands and the result type.
  template <template <class> class N, class Op>
  EP mk(EP a, EP b, const Type* t) {
    auto n = std::make_unique<N<Op>>();
    n->a = std::move(a);
    n->b = std::move(b);
    n->type = t;
    return n;
  }
  template <class N>
  EP mk2(EP a, EP b, const Type* t) {
    auto n = std::make_unique<N>();
    n->a = std::move(a);
    n->b = std::move(b);
    n->type = t;
    return n;
  }

  template <template <class> class N>
  EP cmpNode(Tok op, EP a, EP b) {
    switch (op) {
      case Tok::Eq: return mk<N, CmpEq>(std::move(a), std::move(b), tBool);
      case Tok::Ne: return mk<N, CmpNe>(std::move(a), std::move(b), tBool);
      case Tok::Lt: return mk<N, CmpLt>(std::move(a), std::move(b), tBool);
      case Tok::Gt: return mk<N, CmpGt>(std::move(a), std::move(b), tBool);
      case Tok::Le: return mk<N, CmpLe>(std::move(a), std::move(b), tBool);
      default: return mk<N, CmpGe>(std::move(a), std::move(b), tBool);
    }
  }

  const Type* intResult(const Type* a, const Type* b);
  static bool currencyPair(const Type* a, const Type* b);
  template <class Op>
  EP mkInt(EP a, EP b, const Type* t) {
    switch (t->width()) {
      case IntWidth::S32: return mkIntW<Op, IntWidth::S32>(std::move(a), std::move(b), t);
      case IntWidth::U32: return mkIntW<Op, IntWidth::U32>(std::move(a), std::move(b), t);
      default: return mkIntW<Op, IntWidth::None>(std::move(a), std::move(b), t);
    }
  }
  template <class Op, IntWidth W>
  EP mkIntW(EP a, EP b, const Type* t) {
    // A constant right operand beside a non-constant left one is stored inline as k: x + 1 becomes
    // IntBinK<OpAdd, W> with k = 1. When both sides are constant, the general node is kept.
    if (auto* c = dynamic_cast<ConstE*>(b.get()); c && !a->isConst) {
      auto n = std::make_unique<IntBinK<Op, W>>();
      n->a = std::move(a);
      n->k = c->v.i;
      n->type = t;
      return n;
    }
    auto n = std::make_unique<IntBin<Op, W>>();
    n->a = std::move(a);
    n->b = std::move(b);
    n->type = t;
    return n;
  }

  // A chain of binary operators is a left-deep tree as long as the source line: it is bound walking
  // down its left edge without recursion, and the executable tree is cut into segments whose values
  // go through temporaries, so that neither binding nor running nests deeper than a segment.
  static constexpr int kChainSegment = 32;

  EP bindBinary(const AstExpr& e);
  EP applyBinary(const AstExpr& e, EP a);
  EP binaryNode(Tok op, EP a, EP b, Loc loc);
  EP bindSetCons(const AstExpr& e, const Type* want, const Type* elemHint = nullptr);

  // ---------- intrinsics ----------
  EP intrinsic(IntrinsicFn f, const std::vector<ExprP>& astArgs, Loc loc);
  // SizeOf of a type: its size in the dialect with 8-byte pointers; -1 where it has none.
  static int64_t sizeOfType(const Type* t);

  // ---------- statements ----------
  SP bindStmt(const AstStmt* s);
  SP block(const std::vector<StmtP>& list);
  EP condition(const AstExpr& e);
  Routine* currentFunction() { return fn ? fn->r : nullptr; }

  SP bindStmtInner(const AstStmt& s);
  int loopDepth = 0;
  int exceptDepth = 0;
  // Each used unit is compiled inside the one that names it: a chain of them nests the compiler.
  static constexpr int kMaxUnitDepth = 64;
  // Counts the nesting of units currently being compiled, checked against kMaxUnitDepth.
  int unitDepth = 0;

  EP coerceLoop(EP e, const Type* t, Loc loc);
  EP assignValue(EP v, const Type* t, Loc loc, const AstExpr& ast);
  SP bindAssign(const AstStmt& s);
  SP bindCase(const AstStmt& s);
  SP bindWith(const AstStmt& s);
  SP bindTryExcept(const AstStmt& s);

  // ---------- declarations ----------
  void declareSym(Scope& s, const std::string& name, Sym sym, Loc loc);
  void bindDecls(const AstDecls& decls, Scope& s, std::vector<SP>* inits, bool iface);
  void declareVar(Scope& s, const std::string& name, const Type* t, Loc loc, const AstExpr* init, std::vector<SP>* inits);
  EP initialValue(const AstExpr& init, const Type* t);
  void bindTypeRun(const AstDecls& decls, size_t from, size_t to, Scope& s);
  void bindRoutineDecl(const AstRoutine& a, Scope& s, bool iface);
  void bindMethodBody(const AstRoutine& a);
  void bindBody(Routine* r, const AstRoutine& a, ClassInfo* cls);

  // ---------- modules ----------
  std::unique_ptr<AstModule> parse(const std::string& text, const std::string& shownName);
  void useUnits(const std::vector<AstUse>& uses, Scope& s);
  void bindUnitBody(UnitInfo* u, AstModule& ast);
  void compileUnit(UnitInfo* ui, const UnitSource& src);
  void checkClassBodies();
  void compile(const std::string& moduleName, const std::string& text);
};

}  // namespace orv::script
