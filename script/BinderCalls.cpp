// Calls: how arguments fit parameters, overload choice, and procedural values.

#include "script/BinderImpl.h"

#include "script/Currency.h"

namespace orv::script {

// How well an argument fits a parameter: 0 exact, 1-3 with a conversion, -1 not at all.
int Binder::Impl::fit(const Expr* a, const ParamInfo& p) {
  const Type* from = a->type;
  const Type* to = p.type;
  // A bare routine name fits only a by-value procedural parameter that one of its routines
  // matches, and then it fits exactly.
  if (auto* ref = dynamic_cast<const RoutineRefE*>(a))
    return to && to->kind == Kind::ProcType && !p.byRef() && pickFor(ref->group, bool(ref->self), to) ? 0 : -1;
  // An operand or parameter already of the error type fits at cost 1, so choose does not reject a
  // call over an error that was already reported.
  if (from->kind == Kind::Error || (to && to->kind == Kind::Error)) return 1;
  // An untyped parameter (null type) takes anything at cost 1, but a by-reference one still needs
  // a variable.
  if (!to) return p.byRef() && !a->addressable() ? -1 : 1;
  // By reference, the argument must be a variable. Identical types cost 0. An open array with the
  // same elements costs 1. The same kind costs 1, except for class, enum and record; a descendant
  // class costs 1. Anything else fails.
  if (p.byRef()) {
    if (!a->addressable()) return -1;
    if (from == to) return 0;
    if (to->kind == Kind::OpenArray && (from->kind == Kind::DynArray || from->kind == Kind::Array || from->kind == Kind::OpenArray))
      return sameElem(from->elem, to->elem) ? 1 : -1;
    // Checked before the same-kind rule, so a Currency variable never passes to a plain Real var
    // parameter, nor the reverse.
    if (from->isCurrency != to->isCurrency) return -1;  // a Currency variable holds its own kind of number
    if (from->kind == to->kind && from->kind != Kind::Class && from->kind != Kind::Enum && from->kind != Kind::Record) return 1;
    if (from->kind == Kind::Class && to->kind == Kind::Class && from->cls->inherits(to->cls)) return 1;
    return -1;
  }
  return convRank(from, to);
}

int Binder::Impl::convRank(const Type* from, const Type* to) {
  if (from == to) return 0;
  Kind f = from->kind, t = to->kind;
  if (f == Kind::Error || t == Kind::Error) return 1;
  // Anything goes into a Variant at the highest cost, 3; a Variant comes out only into the scalar
  // kinds listed next, also at cost 3.
  if (t == Kind::Variant) return 3;
  if (f == Kind::Variant)
    return (t == Kind::Int || t == Kind::Real || t == Kind::Str || t == Kind::Bool || t == Kind::Char || t == Kind::Enum) ? 3 : -1;
  if (f == t) {
    switch (f) {
      // a 64-bit value fits a parameter of 64 bits better than one of fewer bits
      case Kind::Int: return to->holds(from) ? 1 : from->width() == IntWidth::None && to->width() != IntWidth::None ? 3 : 2;
      case Kind::Real: return from->isCurrency == to->isCurrency ? 0 : 1;
      case Kind::Str:
      case Kind::Bool:
      case Kind::Pointer: return 0;
      case Kind::Char: return from->wide == to->wide ? 0 : 1;
      // Enums match only when they share ordBase, so two different enumerations never convert into
      // each other.
      case Kind::Enum: return from->ordBase == to->ordBase ? 0 : -1;
      case Kind::Class: return from->cls->inherits(to->cls) ? 1 : -1;
      case Kind::ClassRef: return from->cls->inherits(to->cls) ? 1 : -1;
      case Kind::Set:
        // A set fits when either side has no element type, when both share the element's ordBase,
        // or when both elements are the same non-enum kind.
        return !from->elem || !to->elem || from->elem->ordBase == to->elem->ordBase ||
                       (from->elem->kind == to->elem->kind && from->elem->kind != Kind::Enum)
                   ? 0
                   : -1;
      case Kind::DynArray:
      case Kind::OpenArray:
      case Kind::ConstArray: return sameElem(from->elem, to->elem) ? 0 : -1;
      case Kind::ProcType: return from->sig && to->sig && sameProcType(from, to) ? 0 : -1;
      default: return -1;
    }
  }
  if (f == Kind::Int && t == Kind::Real) return 2;
  if (f == Kind::Char && t == Kind::Str) return 2;
  // nil costs 1 and fits every reference-like kind listed here.
  if (f == Kind::Nil && (t == Kind::Class || t == Kind::ClassRef || t == Kind::Pointer || t == Kind::DynArray || t == Kind::ProcType))
    return 1;
  if (t == Kind::OpenArray && (f == Kind::DynArray || f == Kind::Array || f == Kind::OpenArray))
    return sameElem(from->elem, to->elem) ? 1 : -1;
  // Only arrays whose element is Variant pass to an array of const, at cost 1.
  if (t == Kind::ConstArray && (f == Kind::DynArray || f == Kind::OpenArray) && from->elem->kind == Kind::Variant) return 1;
  // A class or integer goes to a pointer at cost 3, the same as a Variant conversion.
  if (t == Kind::Pointer && (f == Kind::Class || f == Kind::Int)) return 3;
  return -1;
}

// Scalar kinds compare by kind alone, so Int elements of any range and any strings are equal.
// Chars must agree on wideness; dynamic arrays recurse. Any other pair is equal only when it is
// the same type object.
bool Binder::Impl::sameElem(const Type* a, const Type* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case Kind::Int:
    case Kind::Real:
    case Kind::Str:
    case Kind::Bool:
    case Kind::Variant: return true;
    case Kind::Char: return a->wide == b->wide;
    case Kind::DynArray: return sameElem(a->elem, b->elem);
    default: return false;
  }
}

// Returns e as type `to`, wrapping it in a conversion node where one is needed. A constant stays
// constant and is folded.
EP Binder::Impl::coerce(EP e, const Type* to, Loc loc) {
  if (auto* ref = dynamic_cast<RoutineRefE*>(e.get())) {
    if (to && to->kind == Kind::ProcType) return makeProc(*ref, to, loc);
    error(loc, "Procedural type expected for a routine value");
    return errExpr(loc);
  }
  const Type* from = e->type;
  if (!to || from == to || from->kind == Kind::Error || to->kind == Kind::Error) return e;
  // A function-typed value used where a plain value is wanted is called with no arguments, and its
  // result is then coerced.
  if (from->kind == Kind::ProcType && from->sig && from->sig->result && to->kind != Kind::ProcType && to->kind != Kind::Pointer)
    return coerce(callProc(std::move(e), {}, loc), to, loc);
  Kind f = from->kind, t = to->kind;
  bool c = e->isConst;
  EP r;
  if (t == Kind::Variant) {
    if (f == Kind::Void) {
      error(loc, "Expression has no value");
      return errExpr(loc);
    }
    auto v = std::make_unique<ToVariant>();
    v->from = f;
    v->date = from->isDate;
    v->wide = from->wide;
    v->a = std::move(e);
    r = std::move(v);
  } else if (int64_t exact;
             to->isCurrency && dynamic_cast<ConstE*>(e.get()) && readCurrency(static_cast<ConstE*>(e.get())->literal, '.', exact)) {
    return constant(to, Value::ofCur(exact), loc);  // a literal's digits, exactly
  } else if (to->isCurrency && (f == Kind::Int || f == Kind::Real || f == Kind::Variant)) {
    auto v = std::make_unique<ToCurE>();
    v->a = std::move(e);
    r = std::move(v);
  } else if (from->isCurrency && t == Kind::Real) {
    auto v = std::make_unique<CurToRealE>();
    v->a = std::move(e);
    r = std::move(v);
  } else if (f == Kind::Variant &&
             (t == Kind::Int || t == Kind::Real || t == Kind::Str || t == Kind::Bool || t == Kind::Char || t == Kind::Enum)) {
    auto v = std::make_unique<FromVariant>();
    v->to = t;
    v->a = std::move(e);
    r = std::move(v);
  } else if (f == Kind::Int && t == Kind::Real) {
    auto v = std::make_unique<IntToReal>();
    v->a = std::move(e);
    r = std::move(v);
  } else if (f == Kind::Char && t == Kind::Str) {
    auto v = std::make_unique<CharToStr>();
    v->wide = from->wide;
    v->a = std::move(e);
    r = std::move(v);
  } else if (f == Kind::Nil) {
    // nil becomes a constant holding the target's initial value, once convRank accepts the pair.
    if (convRank(from, to) < 0) return mismatch(std::move(e), to, loc);
    Value nv;
    initValue(to, nv);
    return constant(to, nv, loc);
  } else if (f == t && (f == Kind::Int || f == Kind::Char) && !to->holds(from) && to->width() != IntWidth::None) {
    if (c) {
      EP k = fold(std::move(e));
      int64_t v = static_cast<ConstE*>(k.get())->v.i;
      // A fold that ended in an error type is not checked again, so no second message is added.
      if (k->type->kind != Kind::Error && (v < to->lo || v > to->hi)) {
        error(loc, "Constant expression violates subrange bounds");
        return errExpr(loc);
      }
      return constant(to, Value::ofInt(v), loc);
    }
    auto n = std::make_unique<NarrowE>();
    n->a = std::move(e);
    n->w = to->width();
    r = std::move(n);
  } else if (convRank(from, to) >= 0) {
    return e;
  } else {
    return mismatch(std::move(e), to, loc);
  }
  r->type = to;
  r->loc = loc;
  r->isConst = c;
  return c ? fold(std::move(r)) : std::move(r);
}

EP Binder::Impl::mismatch(EP e, const Type* to, Loc loc) {
  error(loc, "Incompatible types: '" + typeName(to) + "' and '" + typeName(e->type) + "'");
  return errExpr(loc);
}

// Binds one argument against a parameter (open arrays take [a, b, c]).
EP Binder::Impl::bindArg(const AstExpr& a, const ParamInfo* p) {
  // For an open array or array of const, a [a, b, c] argument becomes an array constructor. Ranges
  // are reported and skipped; for array of const, each item's own type is recorded before the item
  // is coerced to the element type.
  if (p && p->type && (p->type->kind == Kind::OpenArray || p->type->kind == Kind::ConstArray) && a.k == EK::SetCons) {
    auto ac = std::make_unique<ArrayCons>();
    for (auto& x : a.args) {
      if (x->k == EK::Binary && x->op == int(Tok::DotDot)) {
        error(x->loc, "Ranges are not allowed in an array constructor");
        continue;
      }
      EP item = bindExpr(*x);
      if (p->type->kind == Kind::ConstArray) ac->vtypes.push_back(vtypeFor(item->type));
      ac->items.push_back(coerce(std::move(item), p->type->elem, x->loc));
    }
    ac->type = p->type;
    ac->loc = a.loc;
    return ac;
  }
  // A set parameter gives its type to the set constructor; any other argument is bound without
  // reference to the parameter.
  if (p && p->type && p->type->kind == Kind::Set && a.k == EK::SetCons) return bindSetCons(a, p->type);
  return bindExpr(a);
}

Item Binder::Impl::bindCallExpr(const AstExpr& e) {
  if (e.a->k == EK::Inherited) return bindInherited(*e.a, &e);
  // TIntArr.Create(5, 4, 3): a dynamic array type's constructor makes an array of those elements
  if (e.a->k == EK::Member && e.a->a->k == EK::Name && lower(e.a->name) == "create")
    if (Sym* s = lookup(lower(e.a->a->name)); s && s->k == Sym::TypeS && s->type->kind == Kind::DynArray) {
      auto ac = std::make_unique<ArrayCons>();
      for (auto& x : e.args) ac->items.push_back(coerce(bindExpr(*x), s->type->elem, x->loc));
      ac->type = s->type;
      ac->loc = e.loc;
      return valItem(std::move(ac));
    }
  Item callee = bindItem(*e.a);
  switch (callee.k) {
    case Item::Group: return valItem(callGroup(callee, e.args, e.loc, true));
    case Item::Intr: {
      return valItem(intrinsic(callee.intr, e.args, e.loc));
    }
    case Item::TypeRef: {
      // A type used as a call is a typecast and needs exactly one argument.
      if (e.args.size() != 1) {
        error(e.loc, "Typecast needs exactly one value");
        return valItem(errExpr(e.loc));
      }
      return valItem(typecast(callee.type, bindExpr(*e.args[0]), e.loc));
    }
    case Item::Prop: {
      // A property of a procedural type is read first, then called with the arguments.
      if (callee.prop->type && callee.prop->type->kind == Kind::ProcType && callee.prop->type->sig)
        return valItem(callProc(propAccess(callee, {}, e.loc), e.args, e.loc));
      error(e.loc, "Property '" + callee.prop->name + "' is not a routine");
      return valItem(errExpr(e.loc));
    }
    case Item::Val:
      // A callee that is already an error is returned without another message.
      if (callee.e->type->kind == Kind::Error) return callee;
      if (callee.e->type->kind == Kind::ProcType && callee.e->type->sig) return valItem(callProc(std::move(callee.e), e.args, e.loc));
      error(e.loc, "Routine expected");
      return valItem(errExpr(e.loc));
    default: error(e.loc, "Routine expected"); return valItem(errExpr(e.loc));
  }
}

// The tag that alone makes an emptied slot the zero value of type t; Empty when initValue must run.
VT Binder::Impl::simpleInitTag(const Type* t) {
  if (!t) return VT::Empty;
  switch (t->kind) {
    case Kind::Int:
    case Kind::Char:
    case Kind::Enum: return VT::Int;
    case Kind::Bool: return VT::Bool;
    case Kind::Real: return t->isCurrency ? VT::Cur : VT::Real;
    case Kind::Str: return VT::Str;
    default: return VT::Empty;
  }
}

// A call of a global script function on plain numbers only; null when the call needs the general path.
// Its body may not be bound yet (recursion, forward declarations): the frame is checked when it runs.
EP Binder::Impl::plainIntCall(Routine* r, std::vector<Arg>& bound, Expr* self, bool construct, const Type* resT, Loc loc) {
  // Only global routines qualify: no owner, level 0, defined, with a result, and not a method
  // call, constructor or host routine.
  if (self || construct || r->isHost() || r->owner || r->level != 0 || !r->defined || !r->result) return nullptr;
  // The result and every frame slot must have a numeric tag (no string, nothing that needs
  // initValue).
  if (simpleInitTag(r->result) == VT::Empty || simpleInitTag(r->result) == VT::Str) return nullptr;
  for (const Type* t : r->slotTypes) {
    VT tag = simpleInitTag(t);
    if (tag == VT::Empty || tag == VT::Str) return nullptr;
  }
  std::vector<VT> tags;
  for (auto& a : bound) {
    // bindParams sets ordinal only for by-value ordinal arguments to Int, Enum or Bool parameters;
    // an argument without that tag, including a filled-in default, falls back to the general path.
    if (a.ordinal == VT::Empty) return nullptr;
    tags.push_back(a.ordinal);
  }
  auto c = std::make_unique<CallPlainInt>();
  c->fn = r;
  for (auto& a : bound) c->args.push_back(std::move(a.e));
  c->tags = std::move(tags);
  c->type = resT;
  c->loc = loc;
  return c;
}

// The group and the self getter are kept so that fit and coerce can later pick the routine that
// matches a procedural type.
EP Binder::Impl::routineRef(Item& it, Loc loc) {
  auto r = std::make_unique<RoutineRefE>();
  r->group = it.group;
  r->self = it.self;
  r->type = tRoutineRef;
  r->loc = loc;
  return r;
}

bool Binder::Impl::sameParamType(const Type* a, const Type* b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  if (a->kind == Kind::Class || a->kind == Kind::ClassRef) return a->cls == b->cls;
  // Integers are the same parameter type only with the same range; classes only with the same
  // ClassInfo; enums only with the same ordBase.
  if (a->kind == Kind::Int) return a->lo == b->lo && a->hi == b->hi;
  if (a->kind == Kind::Enum) return a->ordBase == b->ordBase;
  if (a->kind == Kind::ProcType) return a->sig && b->sig && sameProcType(a, b);
  return sameElem(a, b);
}

// Parameter counts, each parameter's mode and type, and the result (present in both or absent in
// both) must all match.
bool Binder::Impl::matchesSig(const Routine* r, const Routine* sig) {
  if (r->params.size() != sig->params.size()) return false;
  for (size_t k = 0; k < r->params.size(); ++k)
    if (r->params[k].mode != sig->params[k].mode || !sameParamType(r->params[k].type, sig->params[k].type)) return false;
  return (!r->result && !sig->result) || (r->result && sig->result && sameParamType(r->result, sig->result));
}

// The routine of the group that a procedural type can hold, or null.
Routine* Binder::Impl::pickFor(const std::vector<Routine*>& group, bool hasSelf, const Type* to) {
  if (!to->sig) return nullptr;
  for (Routine* r : group) {
    bool method = r->owner != nullptr;
    // Methods pair only with "of object" types and need a self. Constructors and intrinsics are
    // never chosen. The first matching routine in group order wins.
    if (method != to->ofObject || (method && !hasSelf) || r->kind == RK::Constructor || r->intrinsic != Intrinsic::None) continue;
    if (matchesSig(r, to->sig)) return r;
  }
  return nullptr;
}

EP Binder::Impl::makeProc(RoutineRefE& ref, const Type* to, Loc loc) {
  Routine* r = pickFor(ref.group, bool(ref.self), to);
  if (!r) {
    std::string n = ref.group.empty() ? std::string("routine") : ref.group[0]->name;
    error(loc, "Incompatible types: '" + typeName(to) + "' and '" + n + "'");
    return errExpr(loc);
  }
  // Routines nested at level > 0 and record methods are refused as procedural values; a method's
  // self is evaluated here and stored in the value.
  if (r->level > 0) {
    error(loc, "Local routine '" + r->name + "' cannot be used as a procedural value");
    return errExpr(loc);
  }
  if (r->owner && r->owner->isRecord) {
    error(loc, "Record method '" + r->name + "' cannot be used as a procedural value");
    return errExpr(loc);
  }
  auto m = std::make_unique<MakeProcE>();
  m->fn = r;
  if (r->owner) m->self = ref.self();
  m->type = to;
  m->loc = loc;
  return m;
}

// A value of a procedural type given without parentheses where another value is wanted: it is called.
EP Binder::Impl::callProc(EP pv, const std::vector<ExprP>& astArgs, Loc loc) {
  const Routine* sig = pv->type->sig;
  std::vector<EP> args;
  // Arguments beyond the signature's parameters are bound without a parameter; bindArgsFor then
  // reports the count.
  for (size_t k = 0; k < astArgs.size(); ++k) args.push_back(bindArg(*astArgs[k], k < sig->params.size() ? &sig->params[k] : nullptr));
  std::vector<Arg> bound;
  if (!bindArgsFor(sig, args, loc, pv->type->name.empty() ? "procedural variable" : pv->type->name, bound)) return errExpr(loc);
  auto c = std::make_unique<CallProc>();
  c->callee = std::move(pv);
  c->args = std::move(bound);
  // A procedure-typed callee gives a call of type Void.
  c->type = sig->result ? sig->result : tVoid;
  c->loc = loc;
  return c;
}

// True when any routine in the group has a procedural parameter at position k, so a bare routine
// name there must not be called.
bool Binder::Impl::procParamAt(const std::vector<Routine*>& group, size_t k) {
  for (Routine* r : group)
    if (k < r->params.size() && r->params[k].type && r->params[k].type->kind == Kind::ProcType) return true;
  return false;
}

// A routine's name stands for the routine itself where a procedural value is wanted.
EP Binder::Impl::bindValueOrRoutine(const AstExpr& a) {
  Item it = bindItem(a);
  if (it.k == Item::Group) return routineRef(it, a.loc);
  return toValue(std::move(it), a.loc);
}

// Keeps the applicable routine with the lowest total fit. Applicable means the argument count lies
// between the parameters without defaults and all parameters, and every fit is non-negative. A tie
// keeps the earlier routine: f(Integer) and f(Real) given an Int score 0 and 2, so f(Integer)
// wins.
Routine* Binder::Impl::choose(std::vector<Routine*>& group, const std::vector<EP>& args, Loc loc, const std::string& name) {
  Routine* best = nullptr;
  // Larger than any possible sum of fits, so the first applicable routine always replaces it.
  int bestScore = 1 << 30;
  bool ambiguous = false;
  for (Routine* r : group) {
    size_t req = 0;
    for (auto& p : r->params)
      if (!p.hasDefault) ++req;
    if (args.size() < req || args.size() > r->params.size()) continue;
    int score = 0;
    bool ok = true;
    for (size_t k = 0; k < args.size() && ok; ++k) {
      int f = fit(args[k].get(), r->params[k]);
      if (f < 0)
        ok = false;
      else
        score += f;
    }
    if (!ok) continue;
    if (score < bestScore) {
      best = r;
      bestScore = score;
      ambiguous = false;
    } else if (score == bestScore && best && !sameSignature(best, r)) {
      ambiguous = true;
    }
  }
  if (!best) {
    // Messages are only given when nothing fits. With a single candidate, the message names the
    // arity fault or the first argument that fails; with several, a general one is given.
    if (group.size() == 1) {
      Routine* r = group[0];
      size_t req = 0;
      for (auto& p : r->params)
        if (!p.hasDefault) ++req;
      if (args.size() < req)
        error(loc, "Not enough actual parameters for '" + name + "'");
      else if (args.size() > r->params.size())
        error(loc, "Too many actual parameters for '" + name + "'");
      else
        for (size_t k = 0; k < args.size(); ++k)
          if (fit(args[k].get(), r->params[k]) < 0) {
            if (r->params[k].byRef() && !args[k]->addressable())
              error(args[k]->loc, "Variable required");
            else
              error(args[k]->loc, "Incompatible types: '" + typeName(r->params[k].type) + "' and '" + typeName(args[k]->type) + "'");
            break;
          }
    } else {
      error(loc, "There is no overloaded version of '" + name + "' that can be called with these arguments");
    }
    return nullptr;
  }
  (void)ambiguous;
  return best;
}

EP Binder::Impl::callGroup(Item& callee, const std::vector<ExprP>& astArgs, Loc loc, bool withParens) {
  // Arguments are bound once without a parameter (for overload choice), then again when a
  // parameter asks for an array constructor.
  std::vector<EP> args;
  bool needsRebind = false;
  for (size_t k = 0; k < astArgs.size(); ++k) {
    const AstExpr* a = astArgs[k].get();
    // Set constructors are left null here because their meaning depends on the parameter; every
    // other argument is bound now.
    if (a->k == EK::SetCons) needsRebind = true;
    args.push_back(a->k == EK::SetCons ? nullptr : procParamAt(callee.group, k) ? bindValueOrRoutine(*a) : bindExpr(*a));
  }
  if (needsRebind) {
    // choose by arity and the other arguments, then bind the constructors against the parameter
    std::vector<Routine*> fitting;
    for (Routine* r : callee.group) {
      size_t req = 0;
      for (auto& p : r->params)
        if (!p.hasDefault) ++req;
      if (astArgs.size() >= req && astArgs.size() <= r->params.size()) fitting.push_back(r);
    }
    const ParamInfo* pinfo = nullptr;
    for (size_t k = 0; k < astArgs.size(); ++k)
      if (!args[k]) {
        pinfo = fitting.empty() ? nullptr : &fitting[0]->params[k];
        args[k] = bindArg(*astArgs[k], pinfo);
      }
  }
  (void)withParens;
  return callWithArgs(callee, std::move(args), loc);
}

// Binds chosen arguments against a routine's (or a procedural type's) parameters.
bool Binder::Impl::bindParams(const Routine* r, std::vector<EP>& args, Loc loc, std::vector<Arg>& bound) {
  for (size_t k = 0; k < r->params.size(); ++k) {
    const ParamInfo& p = r->params[k];
    Arg a;
    // An untyped const parameter is passed by reference like var and out.
    a.byRef = p.byRef() || (!p.type && p.mode == ParamMode::Const);
    if (k < args.size()) {
      if (a.byRef) {
        if (!args[k]->addressable()) {
          error(args[k]->loc, "Variable required");
          return false;
        }
        a.e = std::move(args[k]);
        // When a host routine's integer var parameter has a different width from the variable, the
        // variable's width is kept in narrowBack.
        if (r->isHost() && p.type && p.type->kind == Kind::Int && a.e->type->kind == Kind::Int && a.e->type->width() != p.type->width())
          a.narrowBack = a.e->type->width();
        // Out parameters of string, dynamic array or Variant type are marked to be cleared.
        if (p.mode == ParamMode::Out && p.type &&
            (p.type->kind == Kind::Str || p.type->kind == Kind::DynArray || p.type->kind == Kind::Variant))
          a.clearOut = p.type;
      } else {
        bool lv = args[k]->addressable();
        bool cons = dynamic_cast<ArrayCons*>(args[k].get()) != nullptr;
        a.e = coerce(std::move(args[k]), p.type, loc);
        // a program routine reads a const record where it is; a script routine gets its own copy
        a.copy = lv && p.type && p.type->valueSemantic() && !(r->isHost() && p.mode == ParamMode::Const);
        // An array constructor is built fresh for the call, so only other arrays passed to a value
        // open-array parameter are copied.
        a.copyArray = !cons && p.mode == ParamMode::Value && p.type && p.type->kind == Kind::OpenArray;
        // The ordinal tag is what plainIntCall uses to pick its fast path.
        if (p.type && a.e->type && a.e->type->isOrdinal() &&
            (p.type->kind == Kind::Int || p.type->kind == Kind::Enum || p.type->kind == Kind::Bool))
          a.ordinal = p.type->kind == Kind::Bool ? VT::Bool : VT::Int;
      }
    } else {
      // default value, bound where the routine was declared
      EP d = p.def ? bindExprAt(*p.def) : errExpr(loc);
      a.e = coerce(std::move(d), p.type, loc);
    }
    bound.push_back(std::move(a));
  }
  return true;
}

// Checks the arguments of a call through a procedural type and binds them.
bool Binder::Impl::bindArgsFor(const Routine* sig, std::vector<EP>& args, Loc loc, const std::string& name, std::vector<Arg>& bound) {
  // An argument that is already an error stops the call without a further message.
  for (auto& a : args)
    if (a->type->kind == Kind::Error) return false;
  // Using choose on a one-routine group gives the same arity and type messages as a direct call.
  std::vector<Routine*> one{const_cast<Routine*>(sig)};
  if (!choose(one, args, loc, name)) return false;
  return bindParams(sig, args, loc, bound);
}

EP Binder::Impl::callWithArgs(Item& callee, std::vector<EP> args, Loc loc) {
  for (auto& a : args)
    if (a->type->kind == Kind::Error) return errExpr(loc);
  Routine* r = choose(callee.group, args, loc, callee.name.empty() && !callee.group.empty() ? callee.group[0]->name : callee.name);
  if (!r) return errExpr(loc);
  if (r->unresolved) {
    error(loc, "'" + r->name + "' cannot be used: " + r->unresolvedWhy);
    return errExpr(loc);
  }
  // Free, ClassType and ClassName become dedicated nodes on the self object; their arguments are
  // not bound.
  if (r->intrinsic == Intrinsic::Free) {
    auto f = std::make_unique<FreeE>();
    f->obj = callee.self ? callee.self() : errExpr(loc);
    f->destroySlot = destroyRoutine->vindex;
    f->type = tVoid;
    f->loc = loc;
    return f;
  }
  if (r->intrinsic == Intrinsic::ClassType) {
    auto f = std::make_unique<ClassOfE>();
    f->obj = callee.self ? callee.self() : errExpr(loc);
    f->type = objectClass->refType;
    f->loc = loc;
    return f;
  }
  if (r->intrinsic == Intrinsic::ClassName) {
    auto f = std::make_unique<ClassNameE>();
    f->obj = callee.self ? callee.self() : errExpr(loc);
    f->type = tStr;
    f->loc = loc;
    return f;
  }
  std::vector<Arg> bound;
  if (!bindParams(r, args, loc, bound)) return errExpr(loc);
  bool isCtor = r->kind == RK::Constructor;
  bool ofRecord = r->owner && r->owner->isRecord;
  EP selfE;
  // Every method needs a self except a record's class methods. An ordinary method called on a
  // class is refused; constructors and class methods are allowed there.
  if (r->owner && !(ofRecord && r->isClassMethod)) {  // a record's class methods are static
    if (callee.onClass && !isCtor && !r->isClassMethod) {
      error(loc, "Method '" + r->name + "' needs an object, not a class");
      return errExpr(loc);
    }
    if (callee.self)
      selfE = callee.self();
    else {
      error(loc, "Method '" + r->name + "' needs an object");
      return errExpr(loc);
    }
  }
  const Type* resT = isCtor ? nullptr : (r->result ? r->result : tVoid);
  // a record constructor fills the empty record its Self was given, and returns it
  bool construct = isCtor && callee.onClass && !callee.inherited && !ofRecord;
  const ClassInfo* ctorClass = nullptr;
  if (construct) {
    if (auto* c = dynamic_cast<ConstE*>(selfE.get())) ctorClass = c->v.cls;
    resT = selfE->type->cls ? selfE->type->cls->type : tError;
    if (ctorClass && ctorClass->isHost == false) {
      // fine
    }
  } else if (isCtor) {
    resT = selfE ? (selfE->type->kind == Kind::ClassRef ? selfE->type->cls->type : selfE->type) : tVoid;
  }
  // Host routines are called directly, except virtual host methods not reached through inherited,
  // which go through the script's virtual dispatch.
  if (r->isHost() && !(r->vindex >= 0 && !callee.inherited)) {
    auto c = std::make_unique<CallHost>();
    c->fn = r;
    c->self = std::move(selfE);
    c->args = std::move(bound);
    c->construct = construct;
    c->ctorClass = ctorClass;
    c->type = resT;
    c->loc = loc;
    return c;
  }
  if (EP fast = plainIntCall(r, bound, selfE.get(), construct, resT, loc)) return fast;
  auto c = std::make_unique<CallScript>();
  c->fn = r;
  c->self = std::move(selfE);
  c->args = std::move(bound);
  c->construct = construct;
  c->ctorOnSelf = isCtor && !construct;
  c->ctorClass = ctorClass;
  c->isVirtual = r->vindex >= 0 && !callee.inherited;
  c->plain = !c->self && !construct && !r->isHost();
  c->destroySlot = destroyRoutine->vindex;
  c->type = resT;
  c->loc = loc;
  // Methods and global routines need no static link (-1). A nested routine's link is curLevel() -
  // (level - 1); for example, curLevel 2 and a routine at level 1 give 2.
  c->link = r->owner || r->level == 0 ? -1 : curLevel() - (r->level - 1);
  return c;
}

// Binds with the registration scope and no routine context, whatever scope the call is in. The
// result must be constant and is folded.
EP Binder::Impl::bindExprAt(const AstExpr& e) {
  FnCtx* saved = fn;
  Scope* savedScope = scope;
  fn = nullptr;
  scope = &regScope;
  EP x = bindExpr(e);
  fn = saved;
  scope = savedScope;
  if (!x->isConst) {
    error(e.loc, "Default value must be a constant");
    return errExpr(e.loc);
  }
  return fold(std::move(x));
}

Item Binder::Impl::bindInherited(const AstExpr& e, const AstExpr* call) {
  Scope* ms = nullptr;
  // The nearest enclosing scope that has a selfClass gives the class; the method must be in a
  // routine and its class must have a parent.
  for (Scope* s = scope; s; s = s->parent)
    if (s->selfClass) {
      ms = s;
      break;
    }
  if (!ms || !fn || !fn->r || !ms->selfClass->parent) {
    error(e.loc, "'inherited' is only allowed in a method");
    return valItem(errExpr(e.loc));
  }
  std::string name = e.name.empty() ? fn->r->name : e.name;
  ClassInfo* parent = ms->selfClass->parent;
  auto* group = parent->findMethods(lower(name));
  if (!group) {
    // Bare "inherited" defaults to the current routine's name; if the parent has no such method,
    // it yields a Void constant.
    if (e.name.empty()) {  // "inherited;" with nothing to inherit does nothing
      auto c = constant(tVoid, Value{}, e.loc);
      return valItem(std::move(c));
    }
    error(e.loc, "Undeclared identifier: '" + name + "'");
    return valItem(errExpr(e.loc));
  }
  Item it;
  it.k = Item::Group;
  it.group = *group;
  // The self getter builds Self from the method's scope; inherited = true turns off virtual
  // dispatch and construction in callWithArgs.
  it.self = [this, ms, loc = e.loc] { return selfNode(ms, loc); };
  it.inherited = true;
  it.name = name;
  if (call) return valItem(callGroup(it, call->args, call->loc, true));
  if (e.name.empty()) {
    // pass this method's own parameters on
    std::vector<EP> args;
    Routine* r = fn->r;
    // Parameters start at slot 1 when the method has a self slot. By-reference and untyped const
    // parameters are passed as references, and untyped ones as Variant: Self with (A, B) passes
    // slots 1 and 2.
    int slot = r->selfSlot >= 0 ? 1 : 0;
    for (auto& p : r->params) {
      args.push_back(varNode(slot, fn->level, p.byRef() || (!p.type && p.mode == ParamMode::Const), p.type ? p.type : tVariant, e.loc));
      ++slot;
    }
    return valItem(callWithArgs(it, std::move(args), e.loc));
  }
  // "inherited Name" without parentheses returns the group, for the caller to call or use as a
  // value.
  return it;
}

}  // namespace orv::script
