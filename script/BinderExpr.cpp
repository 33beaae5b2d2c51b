// Expressions: constants, variables, names and members, properties and typecasts.

#include "script/BinderImpl.h"

#include "script/Currency.h"

#include <algorithm>

namespace orv::script {

// Returns null both for an expression with an error type, which has already been reported, and for
// a non-constant expression, which is reported here. Otherwise the expression is folded into a
// ConstE.
EP Binder::Impl::bindConst(const AstExpr& e) {
  EP x = bindExpr(e);
  if (x->type->kind == Kind::Error) return nullptr;
  if (!x->isConst) {
    error(e.loc, "Constant expression expected");
    return nullptr;
  }
  return fold(std::move(x));
}

// A constant expression is evaluated once, at bind time, on a scratch Runtime. Non-constant
// expressions and existing ConstE nodes come back unchanged.
EP Binder::Impl::fold(EP e) {
  if (!e->isConst || dynamic_cast<ConstE*>(e.get())) return e;
  Runtime rt(nullptr, 16, 4);
  auto c = std::make_unique<ConstE>();
  c->type = e->type;
  c->loc = e->loc;
  c->isConst = true;
  try {
    e->eval(rt, c->v);
  } catch (ScriptFault& f) {
    error(e->loc, f.msg);
    c->type = tError;
  }
  return c;
}

EP Binder::Impl::constant(const Type* t, Value v, Loc loc) {
  auto c = std::make_unique<ConstE>();
  c->type = t;
  c->loc = loc;
  c->isConst = true;
  c->v = std::move(v);
  return c;
}

// Inside a routine, the slot is the next index in that frame. Outside one, it is the position in
// the program's globals; for example, the third global gets slot 2.
int Binder::Impl::allocSlot(const Type* t) {
  if (fn) {
    fn->slotTypes.push_back(t);
    return fn->next++;
  }
  prog.globalTypes.push_back(t);
  return int(prog.globalTypes.size() - 1);
}

// The checks run in order. A negative level means a global. By-reference variables always become
// RefVar, even in their own routine, where depth is 0. Otherwise the variable is local when it is
// at the current level, and outer when it is not. In the outer case, depth counts the levels to
// walk out; for example, a level-0 variable used inside a level-2 routine has depth 2.
EP Binder::Impl::varNode(int slot, int level, bool byRef, const Type* t, Loc loc) {
  EP e;
  if (level < 0) {
    auto g = std::make_unique<GlobalVar>();
    g->slot = slot;
    e = std::move(g);
  } else if (byRef) {
    auto r = std::make_unique<RefVar>();
    r->slot = slot;
    r->depth = curLevel() - level;
    e = std::move(r);
  } else if (level == curLevel()) {
    auto l = std::make_unique<LocalVar>();
    l->slot = slot;
    e = std::move(l);
  } else {
    auto o = std::make_unique<OuterVar>();
    o->slot = slot;
    o->depth = curLevel() - level;
    e = std::move(o);
  }
  e->type = t;
  e->loc = loc;
  return e;
}

EP Binder::Impl::bindExpr(const AstExpr& e) {
  Item it = bindItem(e);
  return toValue(std::move(it), e.loc);
}

// A routine group or intrinsic used as a value is called with no arguments, and a property is read
// with no index. A class type name gives a class-reference constant; other type names and unit
// names are errors.
EP Binder::Impl::toValue(Item it, Loc loc) {
  switch (it.k) {
    case Item::Val: return std::move(it.e);
    case Item::Group: return callGroup(it, {}, loc, false);
    case Item::Prop: return propAccess(it, {}, loc);
    case Item::TypeRef:
      if (it.type->kind == Kind::Class) return constant(it.type->cls->refType, classValue(it.type->cls), loc);
      error(loc, "Expression expected but type '" + typeName(it.type) + "' found");
      return errExpr(loc);
    case Item::UnitRef: error(loc, "Expression expected but unit name found"); return errExpr(loc);
    case Item::Intr: return intrinsic(it.intr, {}, loc);
    default: return errExpr(loc);
  }
}

Value Binder::Impl::classValue(const ClassInfo* c) {
  Value v;
  v.t = VT::Cls;
  v.cls = c;
  return v;
}

Item Binder::Impl::valItem(EP e) {
  Item it;
  it.k = Item::Val;
  it.e = std::move(e);
  return it;
}

// Each use of a constant builds a new ConstE from the stored value. A routine group is
// materialised before it is copied into the item.
Item Binder::Impl::fromSym(Sym* s, const std::string& name, Loc loc) {
  Item it;
  switch (s->k) {
    case Sym::Var: return valItem(varNode(s->slot, s->level, s->byRef, s->type, loc));
    case Sym::Const: {
      EP c = constant(s->type, s->cval, loc);
      return valItem(std::move(c));
    }
    case Sym::TypeS:
      it.k = Item::TypeRef;
      it.type = s->type;
      return it;
    case Sym::Unit:
      it.k = Item::UnitRef;
      it.unit = s->unit;
      return it;
    case Sym::Routines:
      materialize(*s);
      it.k = Item::Group;
      it.group = s->routines;
      it.name = name;
      return it;
    case Sym::Intrinsic:
      it.k = Item::Intr;
      it.intr = s->intr;
      it.name = name;
      return it;
    case Sym::HostVar: {
      auto h = std::make_unique<HostVarE>();
      h->get = s->hostVar->get;
      h->set = s->hostVar->set;
      h->type = s->type;
      h->loc = loc;
      // A host variable without a getter reads as an empty Value.
      if (!h->get) h->get = [] { return Value{}; };
      return valItem(std::move(h));
    }
  }
  return it;
}

// Members of an object or class named `l`.
Item Binder::Impl::memberOf(ClassInfo* c, std::function<EP()> self, bool onClass, const std::string& name, Loc loc) {
  std::string l = lower(name);
  Item it;
  const Type* ft = nullptr;
  int fi = c->findField(l, &ft);
  if (fi >= 0) {
    if (onClass) {
      error(loc, "Field '" + name + "' needs an object, not a class");
      return valItem(errExpr(loc));
    }
    // A record field is read from the record value itself; a class field goes through the object
    // reference.
    if (c->isRecord) return valItem(recordField(self(), fi, ft, loc));
    auto f = std::make_unique<FieldE>();
    f->obj = self();
    f->index = fi;
    f->type = ft;
    f->loc = loc;
    return valItem(std::move(f));
  }
  if (auto* ms = c->findMethods(l)) {
    it.k = Item::Group;
    it.group = *ms;
    // overloads declared in ancestors join the group
    for (ClassInfo* p = c->parent; p; p = p->parent) {
      auto i2 = p->methods.find(l);
      if (i2 != p->methods.end())
        for (Routine* r : i2->second)
          if (std::find(it.group.begin(), it.group.end(), r) == it.group.end() && r->vindex < 0) it.group.push_back(r);
    }
    it.self = std::move(self);
    it.onClass = onClass;
    it.name = name;
    return it;
  }
  if (PropertyInfo* p = c->findProp(l)) {
    it.k = Item::Prop;
    it.prop = p;
    it.self = std::move(self);
    it.name = name;
    return it;
  }
  return it;
}

EP Binder::Impl::recordField(EP rec, int index, const Type* t, Loc loc) {
  auto r = std::make_unique<RecFieldE>();
  r->rec = std::move(rec);
  r->index = index;
  r->type = t;
  r->loc = loc;
  return r;
}

// Self is always slot 0 at the method's level. In a class method, Self has the class-reference
// type; otherwise it has the instance type.
EP Binder::Impl::selfNode(Scope* s, Loc loc) {
  if (s->selfClass->isRecord && s->selfIsClass) {
    error(loc, "A static method has no Self");
    return errExpr(loc);
  }
  const Type* t = s->selfIsClass ? s->selfClass->refType : s->selfClass->type;
  return varNode(0, s->selfLevel, false, t, loc);
}

// For each scope, from the innermost outward, the search order is: with-targets, latest first; the
// scope's own symbols; members of Self's class when inside a method; and the units that scope
// uses. After all scopes, the registered scope, the built-in units in order, and unit names are
// tried.
Item Binder::Impl::bindName(const std::string& name, Loc loc) {
  std::string l = lower(name);
  for (Scope* s = scope; s; s = s->parent) {
    for (auto w = s->withs.rbegin(); w != s->withs.rend(); ++w) {
      WithEntry we = *w;
      if (we.type->kind == Kind::Class) {
        Item it = memberOf(
            we.type->cls, [this, we, loc] { return varNode(we.slot, we.level, false, we.type, loc); }, false, name, loc);
        if (it.k != Item::None) return it;
      } else if (we.type->kind == Kind::Record) {
        for (const FieldInfo& f : we.type->fields)
          if (lower(f.name) == l) return valItem(recordField(varNode(we.slot, we.level, we.byRef, we.type, loc), f.index, f.type, loc));
        if (we.type->cls) {
          Item it = memberOf(
              we.type->cls, [this, we, loc] { return varNode(we.slot, we.level, we.byRef, we.type, loc); }, false, name, loc);
          if (it.k != Item::None) return it;
        }
      }
    }
    if (Sym* x = s->find(l)) return fromSym(x, name, loc);
    if (s->selfClass) {
      // 'self' is reached only if no symbol of that name was found in the scope.
      if (l == "self") return valItem(selfNode(s, loc));
      Scope* ss = s;
      Item it = memberOf(
          s->selfClass, [this, ss, loc] { return selfNode(ss, loc); }, s->selfIsClass, name, loc);
      if (it.k != Item::None) return it;
    }
    if (Sym* x = findInUnits(s->uses, l)) return fromSym(x, name, loc);
  }
  if (Sym* x = regScope.find(l)) return fromSym(x, name, loc);
  for (UnitInfo* u : builtinOrder)
    if (Sym* x = u->iface.find(l)) return fromSym(x, name, loc);
  auto ui = units.find(l);
  if (ui != units.end()) {
    Item it;
    it.k = Item::UnitRef;
    it.unit = ui->second.get();
    return it;
  }
  error(loc, "Undeclared identifier: '" + name + "'");
  // Declared as an error so that later uses are not reported again.
  Sym dummy;
  dummy.k = Sym::Const;
  dummy.type = tError;
  (fn ? scope : scope)->syms[l] = dummy;
  return valItem(errExpr(loc));
}

Item Binder::Impl::bindItem(const AstExpr& e) {
  switch (e.k) {
    case EK::Int: {
      // A literal gets Integer when it fits in 32 bits and Int64 otherwise; for example,
      // 2147483647 is Integer and 2147483648 is Int64.
      EP c = constant(e.ival >= INT32_MIN && e.ival <= INT32_MAX ? tInt : tInt64, Value::ofInt(e.ival), e.loc);
      return valItem(std::move(c));
    }
    case EK::Real: {
      EP c = constant(tReal, Value::ofReal(e.rval), e.loc);
      // The real literal's source text is kept alongside its value.
      static_cast<ConstE*>(c.get())->literal = e.sval;
      return valItem(std::move(c));
    }
    case EK::Str:
      // A one-character string is a Char holding the byte as an unsigned value, so a byte above
      // 127 gives 128..255 and never a negative number.
      if (e.sval.size() == 1) return valItem(constant(tChar, Value::ofInt((unsigned char)e.sval[0]), e.loc));
      return valItem(constant(tStr, Value::ofStr(e.sval), e.loc));
    case EK::Nil: {
      Value v;
      v.t = VT::Obj;
      return valItem(constant(tNil, v, e.loc));
    }
    case EK::Paren: {
      Item it = bindItem(*e.a);
      // A non-value inside parentheses is turned into a value, so `(F)` calls a parameterless
      // routine F and `(TFoo)` gives a class reference.
      if (it.k == Item::Val) return it;
      return valItem(toValue(std::move(it), e.loc));
    }
    case EK::Name: return bindName(e.name, e.loc);
    case EK::Member: return bindMember(e);
    case EK::Index: return bindIndex(e);
    case EK::Call: return bindCallExpr(e);
    case EK::Unary: return valItem(bindUnary(e));
    case EK::Binary: return valItem(bindBinary(e));
    case EK::SetCons: return valItem(bindSetCons(e, nullptr));
    case EK::Inherited: return bindInherited(e, nullptr);
    case EK::AddrOf: {
      // @Routine and @Obj.Method are procedural values; @p of a procedural variable is its value
      Item it = bindItem(*e.a);
      if (it.k == Item::Group) return valItem(routineRef(it, e.loc));
      // The parentheses of @p on a procedural value, or on an already-failed expression, change
      // nothing.
      if (it.k == Item::Val && it.e->type->kind == Kind::ProcType) return it;
      if (it.k == Item::Val && it.e->type->kind == Kind::Error) return it;
      error(e.loc, "Pointers are not supported");
      return valItem(errExpr(e.loc));
    }
    case EK::FieldInit: error(e.loc, "Field values are allowed in typed constants only"); return valItem(errExpr(e.loc));
    case EK::Deref: {
      // Args[i].VExtended^ and the like: the V fields are the values themselves
      if (e.a->k == EK::Member) {
        Item it = bindItem(*e.a);
        // The only dereference accepted is one applied to a TVarRec field.
        if (it.k == Item::Val && dynamic_cast<VarRecFieldE*>(it.e.get())) return it;
      }
      error(e.loc, "Pointers are not supported");
      return valItem(errExpr(e.loc));
    }
  }
  return valItem(errExpr(e.loc));
}

Item Binder::Impl::bindMember(const AstExpr& e) {
  Item left = bindItem(*e.a);
  std::string l = lower(e.name);
  if (left.k == Item::UnitRef) {
    Sym* s = left.unit->iface.find(l);
    // For the system unit, names missing from its interface are also looked up through the general
    // lookup.
    if (!s && left.unit == units["system"].get()) s = lookup(l);
    if (!s) {
      error(e.loc, "Undeclared identifier: '" + e.name + "'");
      return valItem(errExpr(e.loc));
    }
    return fromSym(s, e.name, e.loc);
  }
  if (left.k == Item::TypeRef) {
    const Type* t = left.type;
    if (t->kind == Kind::DynArray && l == "create") {  // TIntArr.Create without arguments: an empty array
      auto ac = std::make_unique<ArrayCons>();
      ac->type = t;
      ac->loc = e.loc;
      return valItem(std::move(ac));
    }
    if (t->kind == Kind::Class) {
      ClassInfo* c = t->cls;
      Item it = memberOf(
          c, [this, c, loc = e.loc] { return constant(c->refType, classValue(c), loc); }, true, e.name, e.loc);
      if (it.k != Item::None) return it;
    } else if (t->kind == Kind::Record && t->cls) {
      // static methods, and constructors, which fill a record of their own
      Item it = memberOf(
          t->cls,
          [t, loc = e.loc] {
            auto n = std::make_unique<NewRecordE>();
            n->type = t;
            n->loc = loc;
            // Each call of this self builds a new empty record for a constructor or static method
            // to work on.
            return EP(std::move(n));
          },
          true, e.name, e.loc);
      if (it.k != Item::None) return it;
    } else if (t->kind == Kind::Enum) {
      // The loop stops at the shorter of the name and value lists, so TColor.Red gives Red's
      // stored ordinal.
      for (size_t k = 0; k < t->enumNames.size() && k < t->enumValues.size(); ++k)
        if (lower(t->enumNames[k]) == l) return valItem(constant(t, Value::ofInt(t->enumValues[k]), e.loc));
    }
    error(e.loc, "Undeclared identifier: '" + e.name + "'");
    return valItem(errExpr(e.loc));
  }
  EP obj = toValue(std::move(left), e.a->loc);
  const Type* t = obj->type;
  if (t->kind == Kind::Error) return valItem(std::move(obj));
  if (t->kind == Kind::Record)
    for (const FieldInfo& f : t->fields)
      if (lower(f.name) == l) return valItem(recordField(std::move(obj), f.index, f.type, e.loc));
  if (t->cls && (t->kind == Kind::Class || t->kind == Kind::ClassRef || t->kind == Kind::Record)) {
    // a record's method works on the record itself: Self shares the record's fields
    const AstExpr* objAst = e.a.get();
    // The object already bound is used by the first self() call. Later calls bind the AST again,
    // so each place that needs the object gets its own expression tree.
    auto shared = std::make_shared<EP>(std::move(obj));
    auto self = [this, objAst, shared]() -> EP {
      if (*shared) return std::move(*shared);
      return bindExpr(*objAst);
    };
    // Through a class reference, only class-level members are accessible, so fields are rejected.
    Item it = memberOf(t->cls, self, t->kind == Kind::ClassRef, e.name, e.loc);
    if (it.k != Item::None) return it;
  }
  if (t->kind == Kind::Record) {
    error(e.loc, "Undeclared identifier: '" + e.name + "'");
    return valItem(errExpr(e.loc));
  }
  // Members of a TVarRec value are its V fields.
  if (t == tVarRec) return valItem(varRecField(std::move(obj), e.name, e.loc));
  if (t->kind == Kind::Variant) {
    error(e.loc, "Late-bound calls on variants are not supported");
    return valItem(errExpr(e.loc));
  }
  error(e.loc, "Undeclared identifier: '" + e.name + "'");
  return valItem(errExpr(e.loc));
}

// Several field names map to one kind; for example, every string variant reads as a string.
EP Binder::Impl::varRecField(EP entry, const std::string& name, Loc loc) {
  using F = VarRecFieldE::F;
  static const std::pair<const char*, F> fields[] = {
      {"vtype", F::VType},        {"vinteger", F::Int},    {"vint64", F::Int64},  {"vboolean", F::Bool},  {"vchar", F::Char},
      {"vwidechar", F::Char},     {"vextended", F::Real},  {"vcurrency", F::Cur}, {"vstring", F::Str},    {"vansistring", F::Str},
      {"vunicodestring", F::Str}, {"vwidestring", F::Str}, {"vpchar", F::Str},    {"vpwidechar", F::Str}, {"vobject", F::Obj},
      {"vclass", F::Cls},         {"vvariant", F::Var}};
  std::string l = lower(name);
  for (auto& [n, f] : fields) {
    if (l != n) continue;
    auto r = std::make_unique<VarRecFieldE>();
    r->field = f;
    // For an indexed entry, such as Args[i].VInteger, the array and the index are moved into the
    // field node, and the IndexE is left behind.
    if (auto* ix = dynamic_cast<IndexE*>(entry.get())) {
      r->arr = std::move(ix->arr);
      r->idx = std::move(ix->idx);
    } else {
      r->item = std::move(entry);
    }
    // The result type follows the field kind: VType and Int give Integer, Obj gives the root
    // object class, and Cls gives that class's reference type.
    r->type = f == F::VType || f == F::Int ? tInt
              : f == F::Int64              ? tInt64
              : f == F::Bool               ? tBool
              : f == F::Char               ? tChar
              : f == F::Real               ? tReal
              : f == F::Cur                ? tCurrency
              : f == F::Str                ? tStr
              : f == F::Obj                ? objectClass->type
              : f == F::Cls                ? objectClass->refType
                                           : tVariant;
    r->loc = loc;
    return r;
  }
  error(loc, "Undeclared identifier: '" + name + "'");
  return errExpr(loc);
}

// The VType an argument of static type t gets in an `array of const`.
uint8_t Binder::Impl::vtypeFor(const Type* t) {
  switch (t->kind) {
    case Kind::Int:
    // An integer or enum type whose whole range fits in 32 bits is vtInteger; a range such as
    // 0..4294967295 is vtInt64.
    case Kind::Enum: return t->lo >= INT32_MIN && t->hi <= INT32_MAX ? kVtInteger : kVtInt64;
    case Kind::Bool: return kVtBoolean;
    case Kind::Char: return t->wide ? kVtWideChar : kVtChar;
    case Kind::Real: return t->isCurrency ? kVtCurrency : kVtExtended;
    case Kind::Str: return kVtUnicodeString;
    case Kind::Class:
    case Kind::Nil: return kVtObject;
    case Kind::ClassRef: return kVtClass;
    case Kind::Pointer:
    case Kind::ProcType: return kVtPointer;
    default: return kVtVariant;
  }
}

std::vector<EP> Binder::Impl::bindArgsPlain(const std::vector<ExprP>& args) {
  std::vector<EP> out;
  for (auto& a : args) out.push_back(bindExpr(*a));
  return out;
}

// An indexed property receives all its arguments at once. Otherwise each argument is applied in
// turn, so a[i, j] binds like a[i][j], with the type after each step deciding the next.
Item Binder::Impl::bindIndex(const AstExpr& e) {
  Item left = bindItem(*e.a);
  if (left.k == Item::Prop) return valItem(propAccess(left, bindArgsPlain(e.args), e.loc));
  EP base = toValue(std::move(left), e.a->loc);
  for (size_t k = 0; k < e.args.size(); ++k) {
    const Type* t = base->type;
    if (t->kind == Kind::Error) return valItem(std::move(base));
    if (t->kind == Kind::Class) {
      // A class value uses its default property, which takes all remaining arguments; for example,
      // in L[1, 2] on a class, both arguments go to the property.
      PropertyInfo* dp = t->cls->findDefaultProp();
      if (!dp) {
        error(e.loc, "Class '" + t->cls->name + "' has no default property");
        return valItem(errExpr(e.loc));
      }
      Item pi;
      pi.k = Item::Prop;
      pi.prop = dp;
      auto shared = std::make_shared<EP>(std::move(base));
      const AstExpr* objAst = e.a.get();
      pi.self = [this, shared, objAst]() -> EP {
        if (*shared) return std::move(*shared);
        return bindExpr(*objAst);
      };
      std::vector<EP> idx;
      for (size_t j = k; j < e.args.size(); ++j) idx.push_back(bindExpr(*e.args[j]));
      return valItem(propAccess(pi, std::move(idx), e.loc));
    }
    EP ix = bindExpr(*e.args[k]);
    if (t->kind == Kind::Variant) {
      auto v = std::make_unique<VarIndexE>();
      v->var = std::move(base);
      // Variant and string indices are converted to Int64, and indexing a string yields a Char.
      v->idx = coerce(std::move(ix), tInt64, e.args[k]->loc);
      v->type = tVariant;
      v->loc = e.loc;
      base = std::move(v);
      continue;
    }
    if (t->kind == Kind::Str) {
      auto s = std::make_unique<StrIndexE>();
      s->str = std::move(base);
      s->idx = coerce(std::move(ix), tInt64, e.args[k]->loc);
      s->type = tChar;
      s->loc = e.loc;
      base = std::move(s);
      continue;
    }
    if (t->kind == Kind::Array || t->kind == Kind::DynArray || t->kind == Kind::OpenArray || t->kind == Kind::ConstArray) {
      auto a = std::make_unique<IndexE>();
      // open marks open and const arrays.
      a->open = t->kind == Kind::OpenArray || t->kind == Kind::ConstArray;
      a->arr = std::move(base);
      a->idx = coerceOrdinal(std::move(ix), e.args[k]->loc);
      a->type = t->elem;
      a->loc = e.loc;
      base = std::move(a);
      continue;
    }
    error(e.loc, "Array type required");
    return valItem(errExpr(e.loc));
  }
  return valItem(std::move(base));
}

// An error passes through unchanged, and a Variant is converted to Int64. A non-ordinal is
// reported but still returned, so binding continues.
EP Binder::Impl::coerceOrdinal(EP e, Loc loc) {
  if (e->type->kind == Kind::Error) return e;
  if (e->type->kind == Kind::Variant) return coerce(std::move(e), tInt64, loc);
  if (!e->type->isOrdinal()) error(loc, "Ordinal type required");
  return e;
}

// The number of arguments must equal the property's declared index parameters. For example, a
// property with one index used without brackets is reported as needing an index.
EP Binder::Impl::propAccess(Item& it, std::vector<EP> index, Loc loc) {
  PropertyInfo* p = it.prop;
  if (index.size() != p->index.size()) {
    error(loc, p->index.empty() ? "Property '" + p->name + "' has no index" : "Property '" + p->name + "' needs an index");
    return errExpr(loc);
  }
  // a field of the object, or of the record
  auto fieldOf = [&](int index) -> EP {
    EP obj = it.self();
    if (obj->type->kind == Kind::Record) return recordField(std::move(obj), index, p->type, loc);
    auto f = std::make_unique<FieldE>();
    f->obj = std::move(obj);
    f->index = index;
    f->type = p->type;
    f->loc = loc;
    return f;
  };
  // This path covers a property read from a field and either written to that same field or not
  // written at all, with no index and no index value. For `property X read FX write FX`, the plain
  // field is returned and can be assigned. For `read FX` alone, the field is wrapped in a PropE.
  if (p->readField >= 0 && (p->writeField >= 0 || p->write.empty()) && p->index.empty() && !p->hasIndexValue &&
      (p->writeField == p->readField || p->write.empty())) {
    EP f = fieldOf(p->readField);
    if (p->write.empty() && p->writeField < 0) {
      // read-only: wrap so that it cannot be assigned
      auto pe = std::make_unique<PropE>();
      pe->getter = std::move(f);
      pe->type = p->type;
      pe->loc = loc;
      return pe;
    }
    return f;
  }
  auto pe = std::make_unique<PropE>();
  pe->type = p->type;
  pe->loc = loc;
  // index arguments are needed by the getter and the setter: keep them in temporaries
  std::vector<std::pair<EP, const Type*>> idxTemps;
  std::vector<SP> sets;
  // Each index argument is converted to the type of its declared index parameter.
  for (size_t k = 0; k < index.size(); ++k) idxTemps.emplace_back(coerce(std::move(index[k]), p->index[k].type, loc), p->index[k].type);
  auto idxCopy = [&](size_t k) -> EP {
    EP& src = idxTemps[k].first;
    if (src->isConst) return constant(src->type, static_cast<ConstE*>(fold(std::move(src)).get())->v, loc);
    return nullptr;
  };
  (void)idxCopy;
  std::vector<int> idxSlots;
  auto seq = std::make_unique<Block>();
  // Each index is stored into a new frame slot, and both the getter and the setter read that slot.
  // As a result, `Items[f()] := Items[f()] + 1` runs f once per property access.
  for (auto& [ex, ty] : idxTemps) {
    int slot = allocSlot(ty);
    idxSlots.push_back(slot);
    auto as = std::make_unique<AssignS>();
    as->target = varNode(slot, curLevel(), false, ty, loc);
    as->value = std::move(ex);
    seq->list.push_back(std::move(as));
  }
  auto idxArgs = [&]() {
    std::vector<EP> v;
    // A property's index specifier is passed before the index arguments, as an Integer constant.
    if (p->hasIndexValue) v.push_back(constant(tInt, Value::ofInt(p->indexValue), loc));
    for (size_t k = 0; k < idxSlots.size(); ++k) v.push_back(varNode(idxSlots[k], curLevel(), false, p->index[k].type, loc));
    return v;
  };
  if (p->readField >= 0) {
    pe->getter = fieldOf(p->readField);
  } else if (!p->read.empty()) {
    Item g;
    g.k = Item::Group;
    g.group = p->read;
    g.self = it.self;
    g.name = p->name;
    // The getter calls the read routine with the same Self builder as the item.
    pe->getter = callWithArgs(g, idxArgs(), loc);
  }
  // The setter copies the temporary in setterValue into the write field. setterValue keeps the
  // temporary node, so the assignment reads the slot through a new node.
  if (p->writeField >= 0) {
    EP f = fieldOf(p->writeField);
    EP slotE = tempVar(p->type, loc);
    int slot = static_cast<Expr*>(slotE.get()) ? 0 : 0;
    (void)slot;
    auto as = std::make_unique<AssignS>();
    as->target = std::move(f);
    EP valSlot = std::move(slotE);
    // setter: field := slot
    struct StoreField : Expr {
      std::unique_ptr<AssignS> as;
      void eval(Runtime& rt, Value&) override { as->exec(rt); }
    };
    auto sf = std::make_unique<StoreField>();
    auto* lv = dynamic_cast<LocalVar*>(valSlot.get());
    auto* gv = dynamic_cast<GlobalVar*>(valSlot.get());
    as->value = lv ? varNode(lv->slot, curLevel(), false, p->type, loc) : varNode(gv->slot, -1, false, p->type, loc);
    sf->as = std::move(as);
    pe->setter = std::move(sf);
    pe->setterValue = std::move(valSlot);
  } else if (!p->write.empty()) {
    EP slotE = tempVar(p->type, loc);
    auto* lv = dynamic_cast<LocalVar*>(slotE.get());
    auto* gv = dynamic_cast<GlobalVar*>(slotE.get());
    std::vector<EP> args = idxArgs();
    args.push_back(lv ? varNode(lv->slot, curLevel(), false, p->type, loc) : varNode(gv->slot, -1, false, p->type, loc));
    Item s;
    s.k = Item::Group;
    s.group = p->write;
    s.self = it.self;
    s.name = p->name;
    // The write routine gets the index value, then the indices, then the new value last, as in
    // SetItem(Index, Value).
    pe->setter = callWithArgs(s, std::move(args), loc);
    pe->setterValue = std::move(slotE);
  }
  // With no index slots, no pre-step is needed.
  if (seq->list.empty()) return pe;
  // evaluate the index once, then access the property
  struct WithIndex : Expr {
    std::unique_ptr<Block> pre;
    std::unique_ptr<PropE> prop;
    void eval(Runtime& rt, Value& out) override {
      pre->exec(rt);
      prop->eval(rt, out);
    }
    bool writable() const override { return prop->writable(); }
    void store(Runtime& rt, Value&& v) override {
      pre->exec(rt);
      prop->store(rt, std::move(v));
    }
  };
  auto w = std::make_unique<WithIndex>();
  w->type = pe->type;
  w->loc = loc;
  w->pre = std::move(seq);
  w->prop = std::move(pe);
  return w;
}

// An ordinal-to-ordinal cast becomes a Retype that keeps the target's tag and width, and it is
// folded when the operand is constant. A cast from a class to a class becomes an AsE on the target
// class.
EP Binder::Impl::typecast(const Type* to, EP e, Loc loc) {
  const Type* from = e->type;
  if (from->kind == Kind::Error || to->kind == Kind::Error) return e;
  bool c = e->isConst;
  if (to->isOrdinal() && (from->isOrdinal())) {
    auto r = std::make_unique<Retype>();
    r->tag = to->kind == Kind::Bool ? VT::Bool : VT::Int;
    r->w = to->width();
    r->a = std::move(e);
    r->type = to;
    r->loc = loc;
    r->isConst = c;
    return c ? fold(std::move(r)) : std::move(r);
  }
  if (to->kind == Kind::Class && from->kind == Kind::Class) {
    auto a = std::make_unique<AsE>();
    a->a = std::move(e);
    a->cls = to->cls;
    a->type = to;
    a->loc = loc;
    return a;
  }
  if (to->kind == Kind::Class && from->kind == Kind::Nil) return coerce(std::move(e), to, loc);
  // A pointer can be cast to a class or to an ordinal through PointerCastE; cls is null for an
  // ordinal.
  if (from->kind == Kind::Pointer && (to->kind == Kind::Class || to->isOrdinal())) {
    auto p = std::make_unique<PointerCastE>();
    p->a = std::move(e);
    p->cls = to->kind == Kind::Class ? to->cls : nullptr;
    p->type = to;
    p->loc = loc;
    return p;
  }
  if (to->kind == Kind::Pointer) {
    // A cast to a pointer type only relabels the expression's type.
    e->type = to;
    return e;
  }
  // Otherwise, the cast is allowed only where an implicit conversion exists (convRank >= 0), and
  // it then becomes that conversion.
  if (convRank(from, to) >= 0) return coerce(std::move(e), to, loc);
  error(loc, "Invalid typecast from '" + typeName(from) + "' to '" + typeName(to) + "'");
  return errExpr(loc);
}

}  // namespace orv::script
