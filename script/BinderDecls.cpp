// Declarations: constants, variables, types and routines, and the bodies of routines and methods.

#include "script/BinderImpl.h"

namespace orv::script {

// Names are stored and looked up lower-cased, so 'Foo' and 'FOO' are the same identifier. An
// existing entry that is a Const of type tError is the placeholder left by a failed constant or an
// undeclared name; the new symbol replaces it without an error. Any other existing entry makes the
// new declaration an error, and the old one is kept.
void Binder::Impl::declareSym(Scope& s, const std::string& name, Sym sym, Loc loc) {
  std::string l = lower(name);
  if (Sym* old = s.find(l)) {
    if (!(old->k == Sym::Const && old->type == tError)) {
      error(loc, "Identifier redeclared: '" + name + "'");
      return;
    }
  }
  sym.loc = loc;
  s.syms[l] = std::move(sym);
}

// Declarations are bound in source order. When inits is non-null, each initialised variable or
// typed constant adds an assignment statement to it. When inits is null, declareVar emits no such
// statements. iface is passed only to routine declarations.
void Binder::Impl::bindDecls(const AstDecls& decls, Scope& s, std::vector<SP>* inits, bool iface) {
  for (size_t i = 0; i < decls.items.size(); ++i) {
    const AstDecl& d = decls.items[i];
    switch (d.k) {
      case DK::Const: {
        // A typed constant gets a slot and an initialising assignment, just like `var x: T = v`.
        if (d.type) {  // typed constant: an initialised variable
          const Type* t = resolveType(*d.type);
          declareVar(s, d.names[0], t, d.loc, d.value.get(), inits);
          break;
        }
        // An untyped constant is folded at bind time. When bindConst returns null, the name is
        // declared with type tError, so later uses raise no new errors and a redeclaration is
        // accepted.
        EP c = bindConst(*d.value);
        Sym sym;
        sym.k = Sym::Const;
        sym.type = c ? c->type : tError;
        if (c) sym.cval = static_cast<ConstE*>(c.get())->v;
        declareSym(s, d.names[0], sym, d.loc);
        break;
      }
      case DK::Var: {
        const Type* t = resolveType(*d.type);
        // Each name gets its own slot. The shared initialiser AST is bound again for every name,
        // so each assignment owns its own expression tree.
        for (auto& n : d.names) declareVar(s, n, t, d.loc, d.value.get(), inits);
        break;
      }
      case DK::Type: {
        // a run of type declarations: classes are made first so they can refer to each other
        size_t j = i;
        while (j < decls.items.size() && decls.items[j].k == DK::Type) ++j;
        // Consecutive type declarations are bound together. Setting i to j - 1 lets the loop's ++i
        // land on the first declaration after the run. For example, types at items 2..4 give j = 5
        // and i = 4, and the next iteration handles item 5.
        bindTypeRun(decls, i, j, s);
        i = j - 1;
        break;
      }
      case DK::Routine: bindRoutineDecl(*d.routine, s, iface); break;
    }
  }
}

// The slot comes from the current routine's frame, or from the globals when no routine is being
// bound. The variable is recorded at curLevel() so that varNode can later pick a local, outer or
// global access.
void Binder::Impl::declareVar(Scope& s, const std::string& name, const Type* t, Loc loc, const AstExpr* init, std::vector<SP>* inits) {
  int slot = allocSlot(t);
  Sym v;
  v.k = Sym::Var;
  v.type = t;
  v.slot = slot;
  v.level = curLevel();
  declareSym(s, name, v, loc);
  if (init && inits) {
    auto as = std::make_unique<AssignS>();
    as->loc = loc;
    as->target = varNode(slot, curLevel(), false, t, loc);
    as->value = initialValue(*init, t);
    inits->push_back(std::move(as));
  }
}

// The value of a typed constant or an initialised variable: a list in parentheses fills an array,
// `field: value` pairs fill a record (in the order of its fields; those left out stay empty), and
// anything else is an expression of the type.
EP Binder::Impl::initialValue(const AstExpr& init, const Type* t) {
  // Each item is bound against the element type, so nested lists fill multi-dimensional arrays. A
  // static array needs exactly hi - lo + 1 items; for example, array[1..3] needs three. A dynamic
  // array takes any count.
  if (init.k == EK::SetCons && init.op == 1) {
    if (t->kind == Kind::Array || t->kind == Kind::DynArray) {
      auto ac = std::make_unique<ArrayCons>();
      for (auto& x : init.args) ac->items.push_back(initialValue(*x, t->elem));
      ac->type = t;
      ac->loc = init.loc;
      if (t->kind == Kind::DynArray) return ac;
      if (int64_t(ac->items.size()) != t->hi - t->lo + 1) error(init.loc, "Number of elements differs from declaration");
      auto sa = std::make_unique<StaticArrayE>();
      sa->items = std::move(ac);
      sa->low = t->lo;
      sa->type = t;
      return sa;
    }
    // A one-item list for a non-array type is treated as a parenthesised value.
    if (init.args.size() == 1) return initialValue(*init.args[0], t);  // a value in parentheses
    error(init.loc, "Incompatible types: '" + typeName(t) + "' and a list of values");
    return errExpr(init.loc);
  }
  if (init.k == EK::SetCons && init.op == 2) {
    if (t->kind != Kind::Record) {
      error(init.loc, "Incompatible types: '" + typeName(t) + "' and a record constant");
      return errExpr(init.loc);
    }
    auto rc = std::make_unique<RecordConsE>();
    // last holds the highest field index accepted so far. Fields must appear in increasing index
    // order. With fields a(0), b(1), c(2), the list (a: 1; c: 3) is accepted, but (c: 3; a: 1)
    // reports 'a'. A repeated field is also rejected, because its index is <= last.
    int last = -1;
    for (auto& f : init.args) {
      int idx = -1;
      for (const FieldInfo& fi : t->fields)
        if (lower(fi.name) == lower(f->name)) idx = fi.index;
      if (idx < 0)
        error(f->loc, "Undeclared identifier: '" + f->name + "'");
      else if (idx <= last)
        error(f->loc, "Field '" + f->name + "' is out of the record's order");
      else
        rc->fields.emplace_back(idx, initialValue(*f->a, t->fields[size_t(idx)].type));
      // Because of max, an unknown field (idx -1) leaves last unchanged.
      last = std::max(last, idx);
    }
    rc->type = t;
    rc->loc = init.loc;
    return rc;
  }
  // Any other initialiser is an ordinary expression, converted to t by the same rules as an
  // assignment.
  return assignValue(bindExpr(init), t, init.loc, init);
}

// The first pass creates one ClassInfo per distinct class name and declares it, so every class in
// the run can name any other, whatever their order. The second pass defines classes from their
// full declarations and resolves the other types. The last loop reports classes that never
// received a full declaration.
void Binder::Impl::bindTypeRun(const AstDecls& decls, size_t from, size_t to, Scope& s) {
  std::unordered_map<std::string, ClassInfo*> made;
  for (size_t k = from; k < to; ++k) {
    const AstDecl& d = decls.items[k];
    if (d.type->k == TK2::Class) {
      std::string l = lower(d.names[0]);
      // A forward declaration and its full declaration share the lower-cased name, so both use one
      // ClassInfo.
      if (made.count(l)) continue;
      ClassInfo* c = newClass(d.names[0], d.loc);
      made[l] = c;
      declareSym(s, d.names[0], typeSym(c->type), d.loc);
    }
  }
  for (size_t k = from; k < to; ++k) {
    const AstDecl& d = decls.items[k];
    std::string l = lower(d.names[0]);
    if (d.type->k == TK2::Class) {
      if (d.type->cls->forward) continue;
      ClassInfo* c = made[l];
      // A second full declaration of a class that is already complete is a redeclaration.
      if (c->complete) {
        error(d.loc, "Identifier redeclared: '" + d.names[0] + "'");
        continue;
      }
      defineClass(c, *d.type->cls);
      continue;
    }
    const Type* t = resolveType(*d.type, d.names[0]);
    // A type that resolves to a still-unnamed type takes this declaration's name.
    if (d.type->k == TK2::Named && t->kind != Kind::Error && t->name.empty()) {
      const_cast<Type*>(t)->name = d.names[0];
    }
    // a record with methods was declared before its methods were, so that they may name it
    Sym* early = s.find(l);
    // The name is skipped if resolving already declared this very type, which happens for a record
    // with methods. Declaring it again would report a false redeclaration.
    if (!(early && early->k == Sym::TypeS && early->type == t)) declareSym(s, d.names[0], typeSym(t), d.loc);
  }
  for (auto& [l, c] : made)
    if (!c->complete) error(c->loc, "Type '" + c->name + "' is not yet completely defined");
}

// Routines that name a class are method bodies and are handled separately. For other routines,
// probe is built from the header and compared with the existing overloads of the same name. It is
// also checked against the enclosing scope, where a unit's interface declarations live.
void Binder::Impl::bindRoutineDecl(const AstRoutine& a, Scope& s, bool iface) {
  if (!a.className.empty()) {
    bindMethodBody(a);
    return;
  }
  Routine* r = nullptr;
  std::string l = lower(a.name);
  Sym* sym = s.find(l);
  if (!sym && s.parent) {
    // the implementation of a routine the unit's interface declared
    Sym* up = s.parent->find(l);
    if (up && up->k == Sym::Routines) sym = up;
  }
  Routine* probe = declareRoutine(a, nullptr);
  if (sym && sym->k == Sym::Routines) {
    for (Routine* old : sym->routines)
      if (!old->defined && !old->isHost() && sameSignature(old, probe)) r = old;
    if (!r) {
      // A new overload is accepted only when this routine or an existing one is marked overload;
      // otherwise the error is reported, but the routine is still added.
      bool ok = a.isOverload;
      for (Routine* old : sym->routines) ok = ok || old->isOverload;
      if (!ok) error(a.loc, "Identifier redeclared: '" + a.name + "'");
    }
  } else if (sym) {
    error(a.loc, "Identifier redeclared: '" + a.name + "'");
    return;
  }
  if (!r) {
    r = probe;
    // A routine nested in another is one level deeper than its enclosing routine; top-level
    // routines are level 0.
    r->level = fn ? fn->level + 1 : 0;
    if (!sym) {
      Sym ns;
      ns.k = Sym::Routines;
      ns.loc = a.loc;
      // The group is created directly and then fetched again, so sym points at the stored entry.
      // If sym came from the enclosing scope, new overloads join that group instead.
      s.syms[l] = ns;
      sym = s.find(l);
    }
    sym->routines.push_back(r);
  } else if (r->decl) {
    // the declaration may leave out the parameter list; the first one counts
  }
  // Interface, forward and external declarations, and headers without a body, only declare the
  // routine.
  if (iface || a.isForward || a.isExternal || !a.hasBody) {
    if (a.isExternal) error(a.loc, "External routines are not supported");
    return;
  }
  if (r->defined) {
    error(a.loc, "Identifier redeclared: '" + a.name + "'");
    return;
  }
  // The level is set again because r may be an earlier declaration, whose level was set where that
  // declaration was bound.
  r->level = fn ? fn->level + 1 : 0;
  bindBody(r, a, nullptr);
}

// A method body needs a script class or record type that has a ClassInfo; host classes are
// rejected.
void Binder::Impl::bindMethodBody(const AstRoutine& a) {
  const Type* ct = lookupTypeName(a.className);
  if (!ct || (ct->kind != Kind::Class && ct->kind != Kind::Record) || !ct->cls || ct->cls->isHost) {
    error(a.loc, "Undeclared class '" + a.className + "'");
    return;
  }
  ClassInfo* c = ct->cls;
  auto it = c->methods.find(lower(a.name));
  if (it == c->methods.end()) {
    error(a.loc, "Method '" + a.name + "' not declared in class '" + c->name + "'");
    return;
  }
  Routine* r = nullptr;
  // An implementation header with no parameters and no result picks the method when only one
  // method has that name.
  if (it->second.size() == 1 && a.params.empty() && !a.result)
    r = it->second[0];
  else {
    Routine* probe = declareRoutine(a, c);
    for (Routine* m : it->second)
      if (sameSignature(m, probe) || (it->second.size() == 1 && a.params.empty())) r = m;
    if (!r && it->second.size() == 1) r = it->second[0];
  }
  if (!r) {
    error(a.loc, "Declaration of '" + a.name + "' differs from previous declaration");
    return;
  }
  if (r->defined) {
    error(a.loc, "Identifier redeclared: '" + a.name + "'");
    return;
  }
  if (r->isAbstract) {
    error(a.loc, "Abstract methods must not have a body");
    return;
  }
  // Methods are never nested in a routine, so their frames are at level 0.
  r->level = 0;
  bindBody(r, a, c);
}

// Saving and restoring fn, scope and the loop and except depths lets a nested routine, reached
// through bindDecls, be bound in the middle of its parent without disturbing the parent. The fresh
// FnCtx numbers this frame's slots from 0.
void Binder::Impl::bindBody(Routine* r, const AstRoutine& a, ClassInfo* cls) {
  FnCtx ctx;
  ctx.r = r;
  ctx.level = r->level;
  FnCtx* savedFn = fn;
  Scope* savedScope = scope;
  int savedLoop = loopDepth, savedExc = exceptDepth;
  loopDepth = exceptDepth = 0;
  fn = &ctx;
  Scope params;
  params.parent = scope;
  if (cls) {
    params.selfClass = cls;
    params.selfLevel = ctx.level;
    params.selfIsClass = r->isClassMethod;
    // Self takes slot 0, so selfNode can always use slot 0. For a method with parameters a and b
    // and a result, the slots are Self 0, a 1, b 2 and Result 3, and locals follow from 4.
    if (!(cls->isRecord && r->isClassMethod)) {  // a record's class methods are static: no Self
      r->selfSlot = 0;
      allocSlot(cls->type);
    }
  }
  for (auto& p : r->params) {
    int slot = allocSlot(p.type);
    Sym v;
    v.k = Sym::Var;
    v.type = p.type ? p.type : tVariant;
    v.slot = slot;
    v.level = ctx.level;
    // An untyped parameter is a Variant, and an untyped const parameter is passed by reference.
    v.byRef = p.byRef() || (!p.type && p.mode == ParamMode::Const);
    params.syms[lower(p.name)] = v;
  }
  if (r->result) {
    r->resultSlot = allocSlot(r->result);
    Sym v;
    v.k = Sym::Var;
    v.type = r->result;
    v.slot = r->resultSlot;
    v.level = ctx.level;
    // The key is lower-case to match the lower-cased lookups.
    params.syms["result"] = v;
  }
  scope = &params;
  Scope locals;
  // Locals get their own scope, whose parent holds the parameters and Result.
  locals.parent = &params;
  scope = &locals;
  std::vector<SP> inits;
  if (a.decls) bindDecls(*a.decls, locals, &inits, false);
  auto body = std::make_unique<Block>();
  // Initialised locals are assigned before the first statement of the body, in declaration order.
  for (auto& i : inits) body->list.push_back(std::move(i));
  if (a.body)
    for (auto& st : a.body->body)
      if (SP x = bindStmt(st.get())) body->list.push_back(std::move(x));
  // single is set only when the body has exactly one statement.
  r->single = body->list.size() == 1 ? body->list[0].get() : nullptr;
  r->body = std::move(body);
  // This is read after the whole body is bound, so frameSize and slotTypes also cover temporaries
  // allocated while binding statements.
  r->frameSize = ctx.next;
  r->slotTypes = ctx.slotTypes;
  r->initTags.clear();
  // initTags has one entry per slot, parallel to slotTypes.
  for (const Type* t : ctx.slotTypes) r->initTags.push_back(simpleInitTag(t));
  r->defined = true;
  fn = savedFn;
  scope = savedScope;
  loopDepth = savedLoop;
  exceptDepth = savedExc;
}

}  // namespace orv::script
