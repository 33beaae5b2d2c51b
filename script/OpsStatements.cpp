// The statements Ops.h declares beside its expressions: raising and handling exceptions, and appending to a
// string variable in place.
#include "script/Ops.h"

namespace orv::script {

// Without an object this re-raises the last entry of rt.handling, the exception caught by the
// innermost running handler; outside any handler that stack is empty and it faults instead.
Flow RaiseS::exec(Runtime& rt) {
  if (!obj) {
    if (rt.handling.empty()) fault("Exception", "Re-raising an exception is only allowed in an exception handler");
    throw ScriptRaise{rt.handling.back()};
  }
  Value v;
  obj->eval(rt, v);
  if (!objOf(v)) fault("EAccessViolation", "Access violation: raise of a nil object");
  throw ScriptRaise{v};
}

Flow TryFinallyS::exec(Runtime& rt) {
  Flow f;
  try {
    f = body->exec(rt);
  } catch (ScriptKill&) {
    forgetUnwoundFrames();
    throw;
  } catch (ScriptStop&) {
    // unwindingStop_ is raised around the finally part and lowered on both of its exits, so the
    // counter stays balanced even when the finally part throws.
    ++rt.unwindingStop_;
    try {
      fin->exec(rt);
    } catch (...) {
      --rt.unwindingStop_;
      forgetUnwoundFrames();
      throw;
    }
    --rt.unwindingStop_;
    forgetUnwoundFrames();
    throw;
  } catch (...) {
    // If the finally part throws here, its exception propagates in place of the first one.
    fin->exec(rt);
    forgetUnwoundFrames();
    throw;
  }
  Flow g = fin->exec(rt);
  // A finally part ending in a non-normal flow, such as Exit, overrides the body's flow.
  return g != Flow::Normal ? g : f;
}

Flow TryExceptS::exec(Runtime& rt) {
  Value obj;
  Loc loc{};
  try {
    // Only ScriptRaise and ScriptFault are caught, so ScriptKill and ScriptStop pass through every
    // except block.
    return body->exec(rt);
  } catch (ScriptRaise& r) {
    obj = r.obj;
    loc = r.loc;
  } catch (ScriptFault& f) {
    // A fault is turned into a script exception object so that handlers can match it by class like
    // a raised one.
    obj = rt.materialize(f);
    loc = f.loc;
  }
  return handle(rt, std::move(obj), loc);
}

Flow TryExceptS::handle(Runtime& rt, Value obj, Loc loc) {
  // The guard keeps the caught object on rt.handling while a handler body runs and pops it even
  // when the body throws; this is what a bare raise inside the body re-raises.
  struct Handling {
    Runtime& rt;
    Handling(Runtime& r, const Value& v) : rt(r) { rt.handling.push_back(v); }
    ~Handling() { rt.handling.pop_back(); }
  };
  ObjectData* o = objOf(obj);
  // Handlers are tried in order and the first whose class the object inherits wins; a nil object
  // matches none.
  for (auto& h : handlers) {
    if (o && o->cls->inherits(h.cls)) {
      if (h.var) *h.var->ref(rt) = obj;
      Handling guard(rt, obj);
      return h.body ? h.body->exec(rt) : Flow::Normal;
    }
  }
  if (hasElse) {
    Handling guard(rt, obj);
    return els ? els->exec(rt) : Flow::Normal;
  }
  throw ScriptRaise{obj, loc, true};
}

// ---------- appending to a string variable ----------

Flow AppendS::exec(Runtime& rt) {
  Value part;
  if (parts.size() == 1) {
    parts[0]->eval(rt, part);
  } else {
    // every part before the variable is touched: a part may read or change it
    std::string tail;
    for (EP& p : parts) {
      p->eval(rt, part);
      checkSize(uint64_t(tail.size()) + part.s.size());
      tail += part.s;
    }
    part.s = std::move(tail);
  }
  Value* v = target->ref(rt);
  checkSize(uint64_t(v->s.size()) + part.s.size());
  v->t = VT::Str;
  v->s += part.s;
  return Flow::Normal;
}

namespace {
// Only two nodes of the same variable kind with the same slot, and the same depth for outer and
// by-reference variables, count as one variable; anything else never does.
bool sameVariable(const Expr* a, const Expr* b) {
  if (auto* x = dynamic_cast<const LocalVar*>(a)) {
    auto* y = dynamic_cast<const LocalVar*>(b);
    return y && y->slot == x->slot;
  }
  if (auto* x = dynamic_cast<const GlobalVar*>(a)) {
    auto* y = dynamic_cast<const GlobalVar*>(b);
    return y && y->slot == x->slot;
  }
  if (auto* x = dynamic_cast<const OuterVar*>(a)) {
    auto* y = dynamic_cast<const OuterVar*>(b);
    return y && y->slot == x->slot && y->depth == x->depth;
  }
  if (auto* x = dynamic_cast<const RefVar*>(a)) {
    auto* y = dynamic_cast<const RefVar*>(b);
    return y && y->slot == x->slot && y->depth == x->depth;
  }
  return false;
}
}  // namespace

SP appendInPlace(EP& target, EP& value) {
  if (!target || !value || !target->type || target->type->kind != Kind::Str) return nullptr;
  std::vector<StrCat*> chain;
  Expr* e = value.get();
  while (auto* c = dynamic_cast<StrCat*>(e)) {
    chain.push_back(c);
    e = c->a.get();
  }
  if (chain.empty() || !sameVariable(e, target.get())) return nullptr;
  auto s = std::make_unique<AppendS>();
  s->loc = value->loc;
  // For (x + a) + b the chain holds the outer node first, so walking it in reverse yields the
  // parts a, b in source order.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) s->parts.push_back(std::move((*it)->b));
  s->target = std::move(target);
  // On success both target and value are left null for the caller; on the earlier returns they are
  // untouched.
  value.reset();
  return s;
}

}  // namespace orv::script
