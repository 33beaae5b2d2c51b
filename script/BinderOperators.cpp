// Operators: unary, binary (Currency and sized-integer rules included) and set constructors.

#include "script/BinderImpl.h"

#include "script/Currency.h"

#include <algorithm>

namespace orv::script {

// Turns unary and binary operator syntax into typed expression nodes, and folds any result whose
// operands are all constant. A chain of binary operators is walked from its innermost left operand
// outward: bindBinary binds that operand, then applyBinary binds each right operand and passes
// both to binaryNode. binaryNode tests the operand kinds in a fixed order (Variant, string,
// comparison, boolean or bitwise, set, integer, Currency, real) and builds the first node that
// matches. intResult and currencyPair fix the result types for integer and Currency mixes, and
// bindSetCons builds set literals. Errors are reported once and replaced by an error expression;
// operands already in error pass through silently.
EP Binder::Impl::bindUnary(const AstExpr& e) {
  EP a = bindExpr(*e.a);
  const Type* t = a->type;
  // An operand already in error is returned unchanged, so the fault is reported only once.
  if (t->kind == Kind::Error) return a;
  bool c = a->isConst;
  EP r;
  Tok op = Tok(e.op);
  if (op == Tok::Plus) {
    // Unary plus builds no node; even when the type is rejected the operand itself is returned
    // after the error.
    if (!t->isNumeric() && t->kind != Kind::Variant) error(e.loc, "Operator not applicable to this operand type");
    return a;
  }
  // A Variant takes both minus and 'not' through one VarNeg node, with isNot telling them apart;
  // the result stays Variant.
  if (t->kind == Kind::Variant) {
    auto v = std::make_unique<VarNeg>();
    v->a = std::move(a);
    v->isNot = op == Tok::KwNot;
    v->type = tVariant;
    r = std::move(v);
  } else if (op == Tok::KwNot && t->kind == Kind::Bool) {
    auto v = std::make_unique<BoolNot>();
    v->a = std::move(a);
    v->type = tBool;
    r = std::move(v);
  } else if (op == Tok::KwNot && t->kind == Kind::Int) {
    auto v = std::make_unique<IntNot>();
    v->a = std::move(a);
    v->type = t;
    v->w = t->width();
    r = std::move(v);
  } else if (op == Tok::Minus && t->kind == Kind::Int) {
    auto v = std::make_unique<IntNeg>();
    v->a = std::move(a);
    // The type of a negation comes from intResult with the operand on both sides, so it follows
    // the same widening rule as a binary sum of that type with itself.
    v->type = intResult(t, t);
    v->w = v->type->width();
    r = std::move(v);
  } else if (op == Tok::Minus && t->isCurrency) {
    auto v = std::make_unique<CurArith>();
    v->a = std::move(a);
    // '~' tells CurArith that this is a one-operand negation rather than a binary operation.
    v->op = '~';
    v->type = t;
    r = std::move(v);
  } else if (op == Tok::Minus && t->kind == Kind::Real && dynamic_cast<ConstE*>(a.get()) &&
             !static_cast<ConstE*>(a.get())->literal.empty()) {
    // a negative literal keeps its digits as written
    auto* k = static_cast<ConstE*>(a.get());
    // A new constant replaces the node and keeps the written digits, so a literal "2.50" becomes
    // "-2.50" and can still be read later as an exact Currency.
    EP n = constant(t, Value::ofReal(-k->v.r), e.loc);
    static_cast<ConstE*>(n.get())->literal = "-" + k->literal;
    return n;
  } else if (op == Tok::Minus && t->kind == Kind::Real) {
    auto v = std::make_unique<RealNeg>();
    v->a = std::move(a);
    v->type = t;
    r = std::move(v);
  } else {
    error(e.loc, "Operator not applicable to this operand type");
    return errExpr(e.loc);
  }
  r->loc = e.loc;
  r->isConst = c;
  // Constant operands give a constant node, which is evaluated right away by fold.
  return c ? fold(std::move(r)) : std::move(r);
}

// A Currency with a Currency or a whole number: exact arithmetic on ten-thousandths.
bool Binder::Impl::currencyPair(const Type* a, const Type* b) {
  // For example, Currency with Integer or Currency with Currency gives true, Currency with Double
  // gives false, and Integer with Integer gives false because neither side is Currency.
  return (a->isCurrency || b->isCurrency) && (a->isCurrency || a->kind == Kind::Int) && (b->isCurrency || b->kind == Kind::Int);
}

// The dialect computes in 32 bits unless an operand needs 64: Integer with Integer (and the smaller
// types) gives Integer, Cardinal with an unsigned type gives Cardinal, anything else Int64.
const Type* Binder::Impl::intResult(const Type* a, const Type* b) {
  IntWidth wa = a->width(), wb = b->width();
  if (wa == IntWidth::None || wb == IntWidth::None) return tInt64;
  // With a U32-width operand the result is Cardinal only if both lower bounds are non-negative;
  // paired with Integer (lo = INT32_MIN) it becomes Int64.
  if (wa == IntWidth::U32 || wb == IntWidth::U32) return a->lo >= 0 && b->lo >= 0 ? tCardinal : tInt64;
  return tInt;
}

EP Binder::Impl::bindBinary(const AstExpr& e) {
  // The left spine of nested Binary nodes is collected into a vector, so a long chain such as
  // a+b+c+d is bound in a loop instead of by recursion.
  std::vector<const AstExpr*> spine;
  const AstExpr* x = &e;
  while (x->k == EK::Binary) {
    spine.push_back(x);
    x = x->a.get();
  }
  EP acc = bindExpr(*x);
  std::vector<SP> spills;
  int depth = 0;
  // k counts down, so the innermost operator (the one applied first in source order) is bound
  // first.
  for (size_t k = spine.size(); k-- > 0;) {
    acc = applyBinary(*spine[k], std::move(acc));
    // Constant, error and void steps do not count toward the depth, because they produce no
    // run-time tree that could grow.
    if (acc->isConst || acc->type->kind == Kind::Error || acc->type->kind == Kind::Void) continue;
    // After kChainSegment counted steps, unless this is the outermost operator, the partial result
    // is stored in a fresh slot and the chain continues from a read of that slot, which keeps each
    // tree at most kChainSegment deep.
    if (++depth < kChainSegment || k == 0) continue;
    const Type* t = acc->type;
    Loc l = acc->loc;
    int slot = allocSlot(t);
    auto as = std::make_unique<AssignS>();
    as->loc = l;
    as->target = varNode(slot, curLevel(), false, t, l);
    as->value = std::move(acc);
    spills.push_back(std::move(as));
    acc = varNode(slot, curLevel(), false, t, l);
    depth = 0;
  }
  if (spills.empty()) return acc;
  // SpillE runs the stored assignments in order before the final value, so evaluation order is the
  // same as in the unsplit chain.
  auto seq = std::make_unique<SpillE>();
  seq->type = acc->type;
  seq->loc = e.loc;
  seq->pre = std::move(spills);
  seq->value = std::move(acc);
  return seq;
}

// One operator of a chain whose left operand is already bound.
EP Binder::Impl::applyBinary(const AstExpr& e, EP a) {
  Tok op = Tok(e.op);
  if (op == Tok::KwIs || op == Tok::KwAs) {
    Item ti = bindItem(*e.b);
    if (a->type->kind == Kind::Error) return a;
    // The right side must name a class type; the left side must be an object or nil.
    if (ti.k != Item::TypeRef || ti.type->kind != Kind::Class || (a->type->kind != Kind::Class && a->type->kind != Kind::Nil)) {
      error(e.loc, "Class type expected");
      return errExpr(e.loc);
    }
    if (op == Tok::KwIs) {
      auto n = std::make_unique<IsE>();
      n->a = std::move(a);
      n->cls = ti.type->cls;
      n->type = tBool;
      n->loc = e.loc;
      return n;
    }
    auto n = std::make_unique<AsE>();
    n->a = std::move(a);
    n->cls = ti.type->cls;
    n->type = ti.type;
    n->loc = e.loc;
    return n;
  }
  if (op == Tok::KwIn) {
    // A set literal after 'in' takes the left operand's type as its element hint, so in 'x in [1,
    // 2]' the elements are checked against x.
    EP b = e.b->k == EK::SetCons ? bindSetCons(*e.b, nullptr, a->type) : bindExpr(*e.b);
    if (a->type->kind == Kind::Error || b->type->kind == Kind::Error) return errExpr(e.loc);
    if (b->type->kind != Kind::Set || !a->type->isOrdinal()) {
      error(e.loc, "Operator 'in' needs an ordinal value and a set");
      return errExpr(e.loc);
    }
    auto n = std::make_unique<InE>();
    // An 'in' test is folded only when both the element and the set are constant.
    bool c = a->isConst && b->isConst;
    n->elem = std::move(a);
    n->set = std::move(b);
    n->type = tBool;
    n->loc = e.loc;
    n->isConst = c;
    return c ? fold(std::move(n)) : std::move(n);
  }
  if (op == Tok::DotDot) {
    error(e.loc, "Ranges are only allowed in sets and case labels");
    return errExpr(e.loc);
  }
  // A set literal on the right of a set operand adopts that operand's full set type as its wanted
  // type.
  EP b = e.b->k == EK::SetCons && a->type->kind == Kind::Set ? bindSetCons(*e.b, a->type) : bindExpr(*e.b);
  const Type* ta = a->type;
  const Type* tb = b->type;
  if (ta->kind == Kind::Error || tb->kind == Kind::Error) return errExpr(e.loc);
  bool c = a->isConst && b->isConst;
  EP r = binaryNode(op, std::move(a), std::move(b), e.loc);
  // binaryNode returns null only after it has reported the error itself.
  if (!r) return errExpr(e.loc);
  r->loc = e.loc;
  r->isConst = c && r->type->kind != Kind::Error;
  if (!r->isConst) return r;
  r = fold(std::move(r));
  // a constant sum, difference or product of Integers is computed in 64 bits and stays an Integer
  // only when its value fits one
  if (auto* k = dynamic_cast<ConstE*>(r.get()); k && k->type == tInt64 && ta->kind == Kind::Int && tb->kind == Kind::Int &&
                                                (op == Tok::Plus || op == Tok::Minus || op == Tok::Star) && intResult(ta, tb) != tInt64) {
    const Type* narrow = intResult(ta, tb);
    if (k->v.i >= narrow->lo && k->v.i <= narrow->hi) k->type = narrow;
  }
  return r;
}

EP Binder::Impl::binaryNode(Tok op, EP a, EP b, Loc loc) {
  bool cmp = op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Gt || op == Tok::Le || op == Tok::Ge;
  // a real literal added to, taken from or compared with a Currency is one when it has at most four
  // decimals, so that the sum is exact
  if ((a->type->isCurrency || b->type->isCurrency) && (cmp || op == Tok::Plus || op == Tok::Minus))
    for (EP* x : {&a, &b})
      if (auto* k = dynamic_cast<ConstE*>(x->get()); k && k->type == tReal && !k->literal.empty())
        if (int64_t c; readCurrency(k->literal, '.', c) && currencyToReal(c) == k->v.r) *x = constant(tCurrency, Value::ofCur(c), k->loc);
  const Type* ta = a->type;
  const Type* tb = b->type;
  Kind ka = ta->kind, kb = tb->kind;
  // Reports the error with both type names and returns null, which applyBinary turns into an error
  // expression.
  auto bad = [&]() -> EP {
    error(loc, "Operator not applicable to these operand types: '" + typeName(ta) + "' and '" + typeName(tb) + "'");
    return nullptr;
  };
  if (ka == Kind::Void || kb == Kind::Void) {
    error(loc, "Expression has no value");
    return nullptr;
  }
  // @Proc compared with a procedural value takes that value's type
  if (dynamic_cast<RoutineRefE*>(a.get()) && kb == Kind::ProcType && tb->sig)
    return binaryNode(op, coerce(std::move(a), tb, loc), std::move(b), loc);
  if (dynamic_cast<RoutineRefE*>(b.get()) && ka == Kind::ProcType && ta->sig)
    return binaryNode(op, std::move(a), coerce(std::move(b), ta, loc), loc);
  // A routine named as a value that did not match a procedural type on the other side has no
  // operator.
  if (ta == tRoutineRef || tb == tRoutineRef) return bad();
  if (ka == Kind::Variant || kb == Kind::Variant) {
    auto v = std::make_unique<VarBin>();
    v->op = int(op);
    v->a = coerce(std::move(a), tVariant, loc);
    v->b = coerce(std::move(b), tVariant, loc);
    // With either side a Variant, both are coerced to Variant; a comparison is then wrapped in a
    // FromVariant to Boolean, so 'v = 1' is typed Boolean.
    v->type = cmp ? tBool : tVariant;
    if (cmp) {
      auto f = std::make_unique<FromVariant>();
      f->to = Kind::Bool;
      f->a = std::move(v);
      f->type = tBool;
      return f;
    }
    return v;
  }
  bool strA = ta->isStrLike(), strB = tb->isStrLike();
  if (op == Tok::Plus && strA && strB) {
    return mk2<StrCat>(coerce(std::move(a), tStr, loc), coerce(std::move(b), tStr, loc), tStr);
  }
  if (cmp) {
    // Two chars are compared as ordinals here, before the string-like test below, so they are
    // never coerced to strings.
    if (ka == Kind::Char && kb == Kind::Char) return cmpNode<IntCmp>(op, std::move(a), std::move(b));
    if (strA && strB) {
      EP x = coerce(std::move(a), tStr, loc), y = coerce(std::move(b), tStr, loc);
      return cmpNode<StrCmp>(op, std::move(x), std::move(y));
    }
    if (ka == Kind::Int && kb == Kind::Int) return cmpNode<IntCmp>(op, std::move(a), std::move(b));
    if (currencyPair(ta, tb)) {
      bool wholeA = !ta->isCurrency, wholeB = !tb->isCurrency;
      EP n = cmpNode<CurCmp>(op, std::move(a), std::move(b));
      // The scale flags mark the side that is a whole number, which must be scaled to
      // ten-thousandths before it is compared with the Currency side.
      static_cast<CurPair*>(n.get())->scaleA = wholeA;
      static_cast<CurPair*>(n.get())->scaleB = wholeB;
      return n;
    }
    if (ta->isNumeric() && tb->isNumeric()) return cmpNode<RealCmp>(op, std::move(a), std::move(b));
    // Two enums are comparable only when they share an ordBase.
    if ((ka == Kind::Bool && kb == Kind::Bool) || (ka == Kind::Enum && kb == Kind::Enum && ta->ordBase == tb->ordBase))
      return cmpNode<IntCmp>(op, std::move(a), std::move(b));
    bool refA =
        ka == Kind::Class || ka == Kind::ClassRef || ka == Kind::Nil || ka == Kind::Pointer || ka == Kind::DynArray || ka == Kind::ProcType;
    bool refB =
        kb == Kind::Class || kb == Kind::ClassRef || kb == Kind::Nil || kb == Kind::Pointer || kb == Kind::DynArray || kb == Kind::ProcType;
    // References of these kinds, nil included, may only be tested for equality or inequality.
    if (refA && refB && (op == Tok::Eq || op == Tok::Ne)) {
      auto n = std::make_unique<ObjCmp>();
      n->a = std::move(a);
      n->b = std::move(b);
      n->ne = op == Tok::Ne;
      n->type = tBool;
      return n;
    }
    // Sets accept =, <>, <= and >=; strict < and > are rejected.
    if (ka == Kind::Set && kb == Kind::Set && op != Tok::Lt && op != Tok::Gt) {
      auto n = std::make_unique<SetCmpE>();
      n->a = std::move(a);
      n->b = std::move(b);
      n->op = int(op);
      n->type = tBool;
      return n;
    }
    return bad();
  }
  if (op == Tok::KwAnd || op == Tok::KwOr || op == Tok::KwXor) {
    if (ka == Kind::Bool && kb == Kind::Bool) {
      if (op == Tok::KwAnd) return mk2<BoolAnd>(std::move(a), std::move(b), tBool);
      if (op == Tok::KwOr) return mk2<BoolOr>(std::move(a), std::move(b), tBool);
      return mk2<BoolXor>(std::move(a), std::move(b), tBool);
    }
    // On integers, and, or and xor are bitwise operations typed by intResult.
    if (ka == Kind::Int && kb == Kind::Int) {
      const Type* t = intResult(ta, tb);
      if (op == Tok::KwAnd) return mkInt<OpAnd>(std::move(a), std::move(b), t);
      if (op == Tok::KwOr) return mkInt<OpOr>(std::move(a), std::move(b), t);
      return mkInt<OpXor>(std::move(a), std::move(b), t);
    }
    return bad();
  }
  if (ka == Kind::Set && kb == Kind::Set && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star)) {
    auto n = std::make_unique<SetBinE>();
    n->op = op == Tok::Plus ? '+' : op == Tok::Minus ? '-' : '*';
    // The result takes the left type when it has an element type and otherwise the right one,
    // which covers an empty literal whose set type has no element.
    n->type = ta->elem ? ta : tb;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }
  if (ka == Kind::Int && kb == Kind::Int) {
    const Type* t = intResult(ta, tb);
    // Constant +, - and * are computed in Int64; applyBinary narrows the folded result again when
    // it fits.
    if (a->isConst && b->isConst && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star)) t = tInt64;
    switch (op) {
      case Tok::Plus: return mkInt<OpAdd>(std::move(a), std::move(b), t);
      case Tok::Minus: return mkInt<OpSub>(std::move(a), std::move(b), t);
      case Tok::Star: return mkInt<OpMul>(std::move(a), std::move(b), t);
      case Tok::KwDiv:
      case Tok::KwMod:
        if (auto* c = dynamic_cast<ConstE*>(b.get());
            c && !a->isConst && t->width() == IntWidth::S32 && c->v.i > 0 && c->v.i <= INT32_MAX) {
          EP n;
          if (op == Tok::KwMod) {
            auto d = std::make_unique<IntDivK32<true>>();
            d->setDivisor(c->v.i);
            d->a = std::move(a);
            n = std::move(d);
          } else {
            auto d = std::make_unique<IntDivK32<false>>();
            d->setDivisor(c->v.i);
            d->a = std::move(a);
            n = std::move(d);
          }
          n->type = t;
          return n;
        }
        if (op == Tok::KwMod) {
          if (t->width() == IntWidth::S32) return mkIntW<OpMod32, IntWidth::S32>(std::move(a), std::move(b), t);
          return mkInt<OpMod>(std::move(a), std::move(b), t);
        }
        if (t->width() == IntWidth::S32) return mkIntW<OpDiv32, IntWidth::S32>(std::move(a), std::move(b), t);
        return mkInt<OpDiv>(std::move(a), std::move(b), t);
      case Tok::KwShl:
      case Tok::KwShr: {
        // the left operand's size decides
        const Type* st = intResult(ta, ta);
        bool w32 = st->width() != IntWidth::None;
        if (op == Tok::KwShl) return w32 ? mkInt<OpShl32>(std::move(a), std::move(b), st) : mkInt<OpShl>(std::move(a), std::move(b), st);
        return w32 ? mkInt<OpShr32>(std::move(a), std::move(b), st) : mkInt<OpShr>(std::move(a), std::move(b), st);
      }
      // '/' on two integers always gives a real quotient.
      case Tok::Slash: return mk<RealBin, OpRDiv>(std::move(a), std::move(b), tReal);
      default: return bad();
    }
  }
  // Currency with Currency or whole numbers: sums, differences and multiples are exact Currency; a
  // quotient, and anything with another real number, is a real number
  if (currencyPair(ta, tb) && (op == Tok::Plus || op == Tok::Minus || (op == Tok::Star && !(ta->isCurrency && tb->isCurrency)))) {
    auto n = std::make_unique<CurArith>();
    n->op = op == Tok::Plus ? '+' : op == Tok::Minus ? '-' : '*';
    n->scaleA = !ta->isCurrency;
    n->scaleB = !tb->isCurrency;
    n->a = std::move(a);
    n->b = std::move(b);
    n->type = tCurrency;
    return n;
  }
  if (ta->isNumeric() && tb->isNumeric()) {
    // Adding to or subtracting from a TDateTime gives a TDateTime, two dates included; * and /
    // always give a plain real.
    const Type* t = (ta->isDate || tb->isDate) && (op == Tok::Plus || op == Tok::Minus) ? tDate : tReal;
    switch (op) {
      case Tok::Plus: return mk<RealBin, OpAdd>(std::move(a), std::move(b), t);
      case Tok::Minus: return mk<RealBin, OpSub>(std::move(a), std::move(b), t);
      case Tok::Star: return mk<RealBin, OpMul>(std::move(a), std::move(b), tReal);
      case Tok::Slash: return mk<RealBin, OpRDiv>(std::move(a), std::move(b), tReal);
      default: return bad();
    }
  }
  return bad();
}

EP Binder::Impl::bindSetCons(const AstExpr& e, const Type* want, const Type* elemHint) {
  auto s = std::make_unique<SetConsE>();
  s->loc = e.loc;
  // The element type comes from the wanted set type if one is given, otherwise from the hint,
  // otherwise from the first valid element.
  const Type* elem = want ? want->elem : elemHint;
  bool allConst = true;
  for (auto& x : e.args) {
    EP lo, hi;
    if (x->k == EK::Binary && x->op == int(Tok::DotDot)) {
      lo = bindExpr(*x->a);
      hi = bindExpr(*x->b);
    } else {
      lo = bindExpr(*x);
    }
    // Faulty elements are dropped and binding continues, so one bad element gives one message.
    if (lo->type->kind == Kind::Error) continue;
    if (!lo->type->isOrdinal()) {
      error(x->loc, "Ordinal type required");
      continue;
    }
    if (!elem)
      elem = lo->type;
    else if (elem->kind != lo->type->kind || (elem->kind == Kind::Enum && elem->ordBase != lo->type->ordBase)) {
      error(x->loc, "Incompatible types: '" + typeName(elem) + "' and '" + typeName(lo->type) + "'");
      continue;
    }
    allConst = allConst && lo->isConst && (!hi || hi->isConst);
    s->items.emplace_back(std::move(lo), std::move(hi));
  }
  if (want)
    s->type = want;
  else {
    // Without a wanted type, each literal gets a new unnamed set type.
    Type* t = tt.add(Kind::Set, "");
    t->elem = elem;
    s->type = t;
  }
  s->isConst = allConst;
  // The set is folded only when every bound of every element is constant.
  return allConst ? fold(std::move(s)) : std::move(s);
}

}  // namespace orv::script
