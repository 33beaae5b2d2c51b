// Statements.

#include "script/BinderImpl.h"

namespace orv::script {

SP Binder::Impl::bindStmt(const AstStmt* s) {
  if (!s) return nullptr;
  SP r = bindStmtInner(*s);
  if (r) r->loc = s->loc;
  return r;
}

// Binds each statement in order and drops any that bind to null, such as empty statements or ones
// rejected with an error, so the resulting block may hold fewer entries than the list or none at
// all.
SP Binder::Impl::block(const std::vector<StmtP>& list) {
  auto b = std::make_unique<Block>();
  for (auto& s : list)
    if (SP x = bindStmt(s.get())) b->list.push_back(std::move(x));
  return b;
}

// An error-typed condition passes through without a second diagnostic. A Variant is coerced to
// tBool. Any other non-Boolean type is reported and replaced by an error expression, so callers
// always get a node back.
EP Binder::Impl::condition(const AstExpr& e) {
  EP c = bindExpr(e);
  if (c->type->kind == Kind::Error) return c;
  if (c->type->kind == Kind::Variant) return coerce(std::move(c), tBool, e.loc);
  if (c->type->kind != Kind::Bool) {
    error(e.loc, "Type of expression must be Boolean");
    return errExpr(e.loc);
  }
  return c;
}

// Dispatches on the statement kind. loopDepth and exceptDepth are raised only around the parts
// they govern, so the Break, Continue and bare Raise checks below see the enclosing loops and
// handlers. Returns null for empty statements and for statements rejected with an error.
SP Binder::Impl::bindStmtInner(const AstStmt& s) {
  switch (s.k) {
    case SK::Empty: return nullptr;
    case SK::Compound: return block(s.body);
    case SK::Assign: return bindAssign(s);
    case SK::Call: {
      Item it = bindItem(*s.a);
      EP e;
      // A bare name of procedural type with a signature, read either as a value or through a
      // property, is called with no arguments instead of being used as a value.
      if ((it.k == Item::Val && it.e->type->kind == Kind::ProcType && it.e->type->sig) ||
          (it.k == Item::Prop && it.prop->type && it.prop->type->kind == Kind::ProcType && it.prop->type->sig)) {
        EP pv = it.k == Item::Val ? std::move(it.e) : propAccess(it, {}, s.loc);
        e = callProc(std::move(pv), {}, s.loc);
      } else if (it.k == Item::Val) {
        e = std::move(it.e);
        // Only call nodes, void-typed expressions, FreeE nodes and error-typed expressions may
        // stand alone as statements. Any other value, such as a plain variable read, is rejected.
        if (e->type->kind != Kind::Error && !dynamic_cast<CallScript*>(e.get()) && !dynamic_cast<CallHost*>(e.get()) &&
            !dynamic_cast<CallProc*>(e.get()) && !dynamic_cast<CallPlainInt*>(e.get()) && e->type != tVoid &&
            !dynamic_cast<FreeE*>(e.get())) {
          error(s.loc, "Statement expected but expression found");
          return nullptr;
        }
      } else {
        e = toValue(std::move(it), s.loc);
      }
      auto x = std::make_unique<ExprStmt>();
      x->e = std::move(e);
      return x;
    }
    case SK::If: {
      auto x = std::make_unique<IfS>();
      x->cond = condition(*s.a);
      // Either branch may be null when the source omits it or it binds to nothing.
      x->then = bindStmt(s.s1.get());
      x->els = bindStmt(s.s2.get());
      return x;
    }
    case SK::While: {
      auto x = std::make_unique<WhileS>();
      // The condition is bound before loopDepth is raised; only the body counts as inside the
      // loop.
      x->cond = condition(*s.a);
      ++loopDepth;
      x->body = bindStmt(s.s1.get());
      --loopDepth;
      return x;
    }
    case SK::Repeat: {
      auto x = std::make_unique<RepeatS>();
      ++loopDepth;
      // The body is a statement list, not a single statement. The UNTIL condition is bound after
      // loopDepth is lowered again.
      x->body = block(s.body);
      --loopDepth;
      x->cond = condition(*s.a);
      return x;
    }
    case SK::For: {
      auto x = std::make_unique<ForS>();
      EP v = bindExpr(*s.a);
      // Both errors are only reported. Binding continues, so the bounds and body still get checked
      // even when the control variable is rejected.
      if (v->type->kind != Kind::Error) {
        if (!v->type->isOrdinal())
          error(s.a->loc, "Ordinal type required");
        else if (!dynamic_cast<LocalVar*>(v.get()) && !dynamic_cast<GlobalVar*>(v.get()) && !dynamic_cast<OuterVar*>(v.get()))
          error(s.a->loc, "For loop control variable must be a simple local variable");
      }
      // Bounds are checked against the control variable's type. If that type is Error, coerceLoop
      // passes them through without further messages.
      x->from = coerceLoop(bindExpr(*s.b), v->type, s.b->loc);
      x->to = coerceLoop(bindExpr(*s.c), v->type, s.c->loc);
      x->var = std::move(v);
      x->down = s.downto;
      ++loopDepth;
      x->body = bindStmt(s.s1.get());
      --loopDepth;
      return x;
    }
    case SK::Break:
    case SK::Continue: {
      // Break and Continue share this path; the message names whichever keyword was used.
      if (loopDepth == 0) {
        error(s.loc, std::string(s.k == SK::Break ? "BREAK" : "CONTINUE") + " outside a loop");
        return nullptr;
      }
      auto x = std::make_unique<FlowS>();
      x->f = s.k == SK::Break ? Flow::Break : Flow::Continue;
      return x;
    }
    case SK::Exit: {
      auto x = std::make_unique<ExitS>();
      // Exit without a value leaves target and value null. With a value, the enclosing routine
      // must have a result. The value goes to the current function's result slot and passes
      // through assignValue, so it follows the same copy rules as an assignment.
      if (s.a) {
        Routine* r = currentFunction();
        if (!r || !r->result) {
          error(s.loc, "Exit with a value is only allowed in a function");
          return nullptr;
        }
        x->target = varNode(r->resultSlot, fn->level, false, r->result, s.loc);
        x->value = assignValue(bindExpr(*s.a), r->result, s.a->loc, *s.a);
      }
      return x;
    }
    case SK::Case: return bindCase(s);
    case SK::With: return bindWith(s);
    case SK::TryFinally: {
      auto x = std::make_unique<TryFinallyS>();
      x->body = block(s.body);
      x->fin = block(s.body2);
      return x;
    }
    case SK::TryExcept: return bindTryExcept(s);
    case SK::Raise: {
      auto x = std::make_unique<RaiseS>();
      if (s.a) {
        EP o = bindExpr(*s.a);
        // The RaiseS node is returned even after an error. A bare re-raise needs exceptDepth above
        // zero, which only bindTryExcept raises around its handlers.
        if (o->type->kind != Kind::Error && o->type->kind != Kind::Class) error(s.a->loc, "Exception object expected");
        x->obj = std::move(o);
      } else if (exceptDepth == 0) {
        error(s.loc, "Re-raising an exception is only allowed in an exception handler");
      }
      return x;
    }
  }
  return nullptr;
}

// Error types on either side pass through silently. A Variant is coerced to the target type.
// Otherwise both must be ordinal and of the same kind, and enums must share an ordBase. For
// example, two subranges of one enum match, but an Int bound against a Char variable is rejected.
EP Binder::Impl::coerceLoop(EP e, const Type* t, Loc loc) {
  if (t->kind == Kind::Error || e->type->kind == Kind::Error) return e;
  if (e->type->kind == Kind::Variant) return coerce(std::move(e), t, loc);
  if (!e->type->isOrdinal() || (e->type->kind != t->kind) || (t->kind == Kind::Enum && t->ordBase != e->type->ordBase)) {
    error(loc, "Incompatible types: '" + typeName(t) + "' and '" + typeName(e->type) + "'");
    return errExpr(loc);
  }
  return e;
}

EP Binder::Impl::assignValue(EP v, const Type* t, Loc loc, const AstExpr& ast) {
  // A set constructor is bound again against the target set type, replacing the value bound
  // without that context.
  if (t->kind == Kind::Set && ast.k == EK::SetCons) v = bindSetCons(ast, t);
  // Addressability is read before coerce, because the coerced node need not be the original one.
  bool lv = v->addressable();
  EP c = coerce(std::move(v), t, loc);
  // An addressable source or a constant of a value-semantic target type is wrapped in a DeepCopyE
  // node of the target type.
  if ((lv || dynamic_cast<ConstE*>(c.get())) && t->valueSemantic()) {
    auto d = std::make_unique<DeepCopyE>();
    d->a = std::move(c);
    d->type = t;
    return d;
  }
  // Constant sets are wrapped as well, even when the type is not value-semantic.
  if (t->kind == Kind::Set && dynamic_cast<ConstE*>(c.get())) {
    auto d = std::make_unique<DeepCopyE>();
    d->a = std::move(c);
    d->type = t;
    return d;
  }
  return c;
}

SP Binder::Impl::bindAssign(const AstStmt& s) {
  Item ti = bindItem(*s.a);
  EP target;
  if (ti.k == Item::Group) {
    // FuncName := value inside the function sets its result
    Routine* r = currentFunction();
    bool own = false;
    // Runs its body at most once, and only when fn is non-null. It checks whether the current
    // function is among the routines the name refers to.
    for (FnCtx* f = fn; f && !own; f = nullptr)
      for (Routine* g : ti.group)
        if (g == r) own = true;
    if (own && r->result)
      target = varNode(r->resultSlot, fn->level, false, r->result, s.a->loc);
    else {
      error(s.a->loc, "Left side cannot be assigned to");
      return nullptr;
    }
  } else if (ti.k == Item::Prop) {
    target = propAccess(ti, {}, s.a->loc);
  } else if (ti.k == Item::Val) {
    target = std::move(ti.e);
  } else {
    error(s.a->loc, "Left side cannot be assigned to");
    return nullptr;
  }
  // The right side is still bound so that its own errors are reported. The statement itself is
  // dropped.
  if (target->type->kind == Kind::Error) {
    bindExpr(*s.b);
    return nullptr;
  }
  if (!target->writable() || target->isConst) {
    error(s.a->loc, "Left side cannot be assigned to");
    return nullptr;
  }
  // A procedural target binds the right side through bindValueOrRoutine, so a routine name on the
  // right is taken as a value rather than called.
  EP src = target->type->kind == Kind::ProcType ? bindValueOrRoutine(*s.b) : bindExpr(*s.b);
  EP v = assignValue(std::move(src), target->type, s.b->loc, *s.b);
  if (v->type->kind == Kind::Error) return nullptr;
  bool plainSlot = dynamic_cast<LocalVar*>(target.get()) || dynamic_cast<GlobalVar*>(target.get()) || dynamic_cast<RefVar*>(target.get()) ||
                   dynamic_cast<OuterVar*>(target.get());
  // Plain variable slots of non-Boolean ordinal type get specialised nodes. Locals and globals
  // store by slot number, while reference and outer variables keep the target expression.
  if (plainSlot && target->type->isOrdinal() && target->type->kind != Kind::Bool) {
    if (auto* lv = dynamic_cast<LocalVar*>(target.get())) {
      auto x = std::make_unique<AssignLocalOrdinal>();
      x->slot = lv->slot;
      x->value = std::move(v);
      return x;
    }
    if (auto* gv = dynamic_cast<GlobalVar*>(target.get())) {
      auto x = std::make_unique<AssignGlobalOrdinal>();
      x->slot = gv->slot;
      x->value = std::move(v);
      return x;
    }
    auto x = std::make_unique<AssignOrdinal>();
    x->target = std::move(target);
    x->value = std::move(v);
    return x;
  }
  // Non-currency Reals in plain slots get their own node. Everything else tries appendInPlace
  // first and falls back to the generic AssignS.
  if (plainSlot && target->type->kind == Kind::Real && !target->type->isCurrency) {
    auto x = std::make_unique<AssignReal>();
    x->target = std::move(target);
    x->value = std::move(v);
    return x;
  }
  if (SP in = appendInPlace(target, v)) return in;
  auto x = std::make_unique<AssignS>();
  x->target = std::move(target);
  x->value = std::move(v);
  return x;
}

SP Binder::Impl::bindCase(const AstStmt& s) {
  auto x = std::make_unique<CaseS>();
  EP sel = bindExpr(*s.a);
  // A Variant selector is coerced to tInt64, so its labels must then be Int constants.
  if (sel->type->kind == Kind::Variant) sel = coerce(std::move(sel), tInt64, s.a->loc);
  if (sel->type->kind != Kind::Error && !sel->type->isOrdinal()) error(s.a->loc, "Ordinal type required");
  const Type* st = sel->type;
  x->sel = std::move(sel);
  for (auto& arm : s.arms) {
    CaseS::Arm a;
    for (auto& [lo, hi] : arm.labels) {
      EP l = bindConst(*lo);
      EP h = hi ? bindConst(*hi) : nullptr;
      // A label whose bound fails to bind as a constant is skipped silently here. A kind mismatch
      // is reported and the label dropped, but its arm is kept even if no label remains.
      if (!l || (hi && !h)) continue;
      if (st->kind != Kind::Error && (l->type->kind != st->kind && !(st->kind == Kind::Int && l->type->kind == Kind::Int))) {
        error(lo->loc, "Incompatible types: '" + typeName(st) + "' and '" + typeName(l->type) + "'");
        continue;
      }
      int64_t lv = static_cast<ConstE*>(l.get())->v.i;
      // A single label becomes a one-value range, so label 5 gives (5,5) and 1..3 gives (1,3). The
      // bounds are read as ConstE integers.
      int64_t hv = h ? static_cast<ConstE*>(h.get())->v.i : lv;
      a.ranges.emplace_back(lv, hv);
    }
    a.body = bindStmt(arm.body.get());
    x->arms.push_back(std::move(a));
  }
  if (s.hasElse) x->els = block(s.body2);
  return x;
}

// Each WITH item is evaluated once into a fresh slot. Its type and slot are registered in a new
// inner scope whose parent is the current scope, and the body is bound there.
SP Binder::Impl::bindWith(const AstStmt& s) {
  auto x = std::make_unique<WithS>();
  Scope inner;
  inner.parent = scope;
  for (auto& w : s.withs) {
    EP e = bindExpr(*w);
    const Type* t = e->type;
    if (t->kind == Kind::Error) continue;
    if (t->kind != Kind::Class && t->kind != Kind::Record) {
      error(w->loc, "Record or object type required");
      continue;
    }
    // An addressable record is held by reference; the slot is allocated untyped. Class objects and
    // non-addressable records are stored as values of their type. binds and byRef are parallel
    // vectors.
    bool byRef = t->kind == Kind::Record && e->addressable();
    int slot = allocSlot(byRef ? nullptr : t);
    EP slotE = varNode(slot, curLevel(), false, t, w->loc);
    x->binds.emplace_back(std::move(e), std::move(slotE));
    x->byRef.push_back(byRef);
    inner.withs.push_back({t, slot, curLevel(), byRef});
  }
  // scope points at a local Scope only while the body is bound. It must be restored before
  // returning.
  Scope* saved = scope;
  scope = &inner;
  x->body = bindStmt(s.s1.get());
  scope = saved;
  return x;
}

SP Binder::Impl::bindTryExcept(const AstStmt& s) {
  auto x = std::make_unique<TryExceptS>();
  // The try body is bound before exceptDepth is raised, so a bare Raise there is rejected. The
  // handlers and the else part are bound with it raised.
  x->body = block(s.body);
  ++exceptDepth;
  for (auto& h : s.handlers) {
    TryExceptS::Handler hd;
    const Type* t = lookupQualifiedType(h.type);
    if (!t || t->kind != Kind::Class) {
      std::string n;
      // The qualified name is joined with dots for the message, so {"A","B"} prints as A.B. The
      // handler is dropped.
      for (auto& p : h.type) n += (n.empty() ? "" : ".") + p;
      error(h.loc, "Exception class expected: '" + n + "'");
      continue;
    }
    hd.cls = t->cls;
    Scope inner;
    inner.parent = scope;
    if (!h.var.empty()) {
      // The handler variable gets a fresh slot typed as the exception class. Its lowercased name
      // is visible only inside that handler's scope.
      int slot = allocSlot(t);
      hd.var = varNode(slot, curLevel(), false, t, h.loc);
      Sym v;
      v.k = Sym::Var;
      v.type = t;
      v.slot = slot;
      v.level = curLevel();
      inner.syms[lower(h.var)] = v;
    }
    Scope* saved = scope;
    scope = &inner;
    hd.body = bindStmt(h.body.get());
    scope = saved;
    x->handlers.push_back(std::move(hd));
  }
  if (s.hasElse) {
    x->hasElse = true;
    x->els = block(s.body2);
  }
  --exceptDepth;
  return x;
}

}  // namespace orv::script
