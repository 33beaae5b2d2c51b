// The built-in System unit and the host registrations made visible to scripts.

#include "script/BinderImpl.h"

#include <set>

#include "script/HostCall.h"

namespace orv::script {

// Builds the System unit (its types and aliases, TObject with its methods, the intrinsics and the
// constants) and then turns the host registries into types, classes, constants, variables and
// routines that scripts can see. setupSystem must run first: it sets the shared type pointers such
// as tInt and tStr, and objectClass, which later passes fall back on. materializeRegistrations
// makes several passes over all registries. It creates the classes, links and lays out parents
// before children, declares types, enums and constants, and then adds routines, variables and
// class members. Routines are only queued on their symbol and built by materialize when a script
// names them; signatures with unknown types are retried by resolveHostRoutinesAgain.
Type* Binder::Impl::prim(Scope& s, Kind k, const char* name, int64_t lo, int64_t hi) {
  Type* t = tt.add(k, name);
  t->lo = lo;
  t->hi = hi;
  declareType(s, name, t);
  return t;
}

void Binder::Impl::declareType(Scope& s, const std::string& name, const Type* t) {
  Sym sym;
  sym.k = Sym::TypeS;
  sym.type = t;
  // Symbols are keyed by lower-cased name, so a second declaration of the same name in a scope
  // replaces the first.
  s.syms[lower(name)] = sym;
}

UnitInfo* Binder::Impl::makeUnit(const std::string& name) {
  auto u = std::make_unique<UnitInfo>();
  u->name = name;
  UnitInfo* p = u.get();
  // Units are keyed the same way, so a unit made again under the same name replaces the earlier
  // entry.
  units[lower(name)] = std::move(u);
  return p;
}

void Binder::Impl::setupSystem() {
  UnitInfo* sys = makeUnit("System");
  builtinOrder.push_back(sys);
  Scope& s = sys->iface;
  // These four internal types are made with tt.add but not declared in any scope, so no script
  // name refers to them.
  tError = tt.add(Kind::Error, "<error>");
  tVoid = tt.add(Kind::Void, "<none>");
  tNil = tt.add(Kind::Nil, "nil");
  tRoutineRef = tt.add(Kind::ProcType, "routine");  // a routine named as a value, before its type is known
  tInt = prim(s, Kind::Int, "Integer", INT32_MIN, INT32_MAX);
  alias(s, "LongInt", tInt);
  tInt64 = prim(s, Kind::Int, "Int64", INT64_MIN, INT64_MAX);
  // Bounds are int64, so the unsigned 64-bit types are capped at INT64_MAX.
  prim(s, Kind::Int, "UInt64", 0, INT64_MAX);
  prim(s, Kind::Int, "NativeInt", INT64_MIN, INT64_MAX);
  prim(s, Kind::Int, "NativeUInt", 0, INT64_MAX);
  tCardinal = prim(s, Kind::Int, "Cardinal", 0, UINT32_MAX);
  alias(s, "LongWord", tCardinal);
  alias(s, "DWORD", tCardinal);
  prim(s, Kind::Int, "Word", 0, 65535);
  prim(s, Kind::Int, "Byte", 0, 255);
  prim(s, Kind::Int, "ShortInt", -128, 127);
  prim(s, Kind::Int, "SmallInt", -32768, 32767);
  prim(s, Kind::Int, "THandle", 0, INT64_MAX);
  tReal = prim(s, Kind::Real, "Double");
  // Each alias is declared to the same Type object, so Real and Double are one type when compared
  // by pointer.
  for (const char* n : {"Real", "Extended", "Comp"}) alias(s, n, tReal);
  tCurrency = prim(s, Kind::Real, "Currency");
  tCurrency->isCurrency = true;
  prim(s, Kind::Real, "Single");  // held as a Double; a type of its own for SizeOf
  tDate = prim(s, Kind::Real, "TDateTime");
  tDate->isDate = true;
  alias(s, "TDate", tDate);
  alias(s, "TTime", tDate);
  tBool = prim(s, Kind::Bool, "Boolean", 0, 1);
  for (const char* n : {"ByteBool", "WordBool", "LongBool"}) alias(s, n, tBool);
  tChar = prim(s, Kind::Char, "Char", 0, 255);
  alias(s, "AnsiChar", tChar);
  tWChar = prim(s, Kind::Char, "WideChar", 0, 65535);
  tWChar->wide = true;
  tStr = prim(s, Kind::Str, "string");
  for (const char* n : {"AnsiString", "UnicodeString", "ShortString", "UTF8String", "RawByteString", "WideString"}) alias(s, n, tStr);
  tVariant = prim(s, Kind::Variant, "Variant");
  tVarRec = prim(s, Kind::Variant, "TVarRec");
  alias(s, "OleVariant", tVariant);
  tPointer = prim(s, Kind::Pointer, "Pointer");
  for (const char* n : {"PChar", "PAnsiChar", "PWideChar", "PInteger", "PLongint", "PLongWord", "PSmallInt", "PDouble", "PShortInt",
                        "PByte", "PWord", "PCardinal", "PDWORD", "PVariant", "PString"})
    alias(s, n, tPointer);
  // TObject: created here because every class needs it before any unit is read.
  objectClass = newClass("TObject", Loc{});
  objectClass->complete = true;
  declareType(s, "TObject", objectClass->type);
  declareType(s, "TClass", objectClass->refType);
  // Each TObject method gets a frame with Self alone in slot 0 and an empty body. Virtual ones are
  // appended to the vtable, so their vindex is their order of creation.
  auto emptyMethod = [&](const char* name, RK kind, bool virt) {
    Routine* r = tt.addRoutine();
    r->name = name;
    r->kind = kind;
    r->owner = objectClass;
    r->selfSlot = 0;
    r->frameSize = 1;
    r->slotTypes = {objectClass->type};
    r->body = std::make_unique<Block>();
    r->defined = true;
    if (virt) {
      r->isVirtual = true;
      r->vindex = int(objectClass->vtable.size());
      objectClass->vtable.push_back(r);
    }
    objectClass->methods[lower(name)].push_back(r);
    return r;
  };
  emptyMethod("Create", RK::Constructor, false);
  destroyRoutine = emptyMethod("Destroy", RK::Destructor, true);
  Routine* after = emptyMethod("AfterConstruction", RK::Procedure, true);
  Routine* before = emptyMethod("BeforeDestruction", RK::Procedure, true);
  // The vtable slots of these three methods must match the fixed slot constants; any other order
  // throws logic_error.
  if (destroyRoutine->vindex != kDestroySlot || after->vindex != kAfterConstructionSlot || before->vindex != kBeforeDestructionSlot)
    throw std::logic_error("TObject's virtual methods are out of order");
  Routine* fr = emptyMethod("Free", RK::Procedure, false);
  fr->intrinsic = Intrinsic::Free;
  Routine* cn = emptyMethod("ClassName", RK::Function, false);
  cn->intrinsic = Intrinsic::ClassName;
  cn->result = tStr;
  cn->isClassMethod = true;
  Routine* ct = emptyMethod("ClassType", RK::Function, false);
  ct->intrinsic = Intrinsic::ClassType;
  ct->result = objectClass->refType;
  // class functions on the class of Self, which is an object or a class reference
  auto classOf = [](HostCall& c) -> const ClassInfo* {
    const Value& s = c.self();
    // A class reference Self gives its class directly; an object gives the class of its live
    // instance.
    if (s.t == VT::Cls) return s.cls;
    return liveObject(s)->cls;
  };
  Routine* cp = emptyMethod("ClassParent", RK::Function, false);
  cp->isClassMethod = true;
  cp->result = objectClass->refType;
  cp->host = [classOf](HostCall& c) {
    const ClassInfo* k = classOf(c);
    c.result().clear();
    c.result().t = VT::Cls;
    // A null class gives a nil class reference.
    c.result().cls = k ? k->parent : nullptr;
  };
  Routine* inh = emptyMethod("InheritsFrom", RK::Function, false);
  inh->isClassMethod = true;
  inh->result = tBool;
  ParamInfo ac;
  ac.name = "AClass";
  ac.type = objectClass->refType;
  inh->params.push_back(ac);
  inh->host = [classOf](HostCall& c) {
    const ClassInfo* k = classOf(c);
    const Value& a = c.arg(0);
    // The result is false when AClass is not a class reference, is nil, or is not an ancestor of
    // Self's class.
    c.returnBool(k && a.t == VT::Cls && a.cls && k->inherits(a.cls));
  };
  const std::pair<const char*, IntrinsicFn> intr[] = {
      {"Copy", IntrinsicFn::Copy},       {"Length", IntrinsicFn::Length},   {"SetLength", IntrinsicFn::SetLength},
      {"High", IntrinsicFn::High},       {"Low", IntrinsicFn::Low},         {"Inc", IntrinsicFn::Inc},
      {"Dec", IntrinsicFn::Dec},         {"Ord", IntrinsicFn::Ord},         {"Chr", IntrinsicFn::Chr},
      {"Succ", IntrinsicFn::Succ},       {"Pred", IntrinsicFn::Pred},       {"Assigned", IntrinsicFn::Assigned},
      {"Include", IntrinsicFn::Include}, {"Exclude", IntrinsicFn::Exclude}, {"FreeAndNil", IntrinsicFn::FreeAndNil},
      {"SizeOf", IntrinsicFn::SizeOf},   {"Val", IntrinsicFn::Val}};
  // Intrinsics become symbols under their lower-cased names in the System interface scope.
  for (auto& [n, f] : intr) {
    Sym sym;
    sym.k = Sym::Intrinsic;
    sym.intr = f;
    s.syms[lower(n)] = sym;
  }
  // One Sym is reused, and its value and type are changed before each constant is stored.
  Sym c;
  c.k = Sym::Const;
  c.type = tBool;
  c.cval = Value::ofBool(true);
  s.syms["true"] = c;
  c.cval = Value::ofBool(false);
  s.syms["false"] = c;
  c.type = tInt;
  c.cval = Value::ofInt(INT32_MAX);
  s.syms["maxint"] = c;
  c.cval = Value::ofStr("\n");
  c.type = tStr;
  s.syms["slinebreak"] = c;
  sys->done = true;
}

ClassInfo* Binder::Impl::newClass(const std::string& name, Loc loc) {
  // The ClassInfo is owned by tt.classes. Its instance type and its class-reference type both
  // point back to it, and it is listed in prog.classesByName, replacing any class of the same
  // lower-cased name.
  tt.classes.push_back(std::make_unique<ClassInfo>());
  ClassInfo* c = tt.classes.back().get();
  c->name = name;
  c->loc = loc;
  c->type = tt.add(Kind::Class, name);
  c->type->cls = c;
  c->refType = tt.add(Kind::ClassRef, "class of " + name);
  c->refType->cls = c;
  prog.classesByName[lower(name)] = c;
  return c;
}

void Binder::Impl::setParent(ClassInfo* c, ClassInfo* parent) {
  c->parent = parent;
  // The child begins with copies of its parent's field types and vtable, so the parent's layout
  // must be final before this call.
  c->fieldTypes = parent ? parent->fieldTypes : std::vector<const Type*>{};
  c->vtable = parent ? parent->vtable : std::vector<Routine*>{};
}

Scope& Binder::Impl::unitScope(const std::string& unit) {
  // An empty unit name means regScope. An unknown unit is created on demand, marked done and added
  // to builtinOrder.
  if (unit.empty()) return regScope;
  auto it = units.find(lower(unit));
  if (it == units.end()) {
    UnitInfo* u = makeUnit(unit);
    u->done = true;
    builtinOrder.push_back(u);
    return u->iface;
  }
  return it->second->iface;
}

void Binder::Impl::materializeRegistrations() {
  Diagnostics regDiag;  // problems of registrations are reported where a script uses them
  std::vector<PendingClass> classes;
  // Every host class is created before any parent is linked, so a registry may list a child before
  // its parent.
  for (const Registry* reg : env.registries)
    for (const RegItem& it : reg->items)
      if (it.k == RegItem::Class) {
        ClassInfo* c = newClass(it.name, Loc{});
        c->isHost = true;
        declareType(unitScope(it.unit), it.name, c->type);
        classes.push_back({&it, c});
      }
  for (auto& pc : classes) {
    const Type* pt = lookupTypeName(pc.item->parent);
    // A parent that is missing or is not a class falls back to TObject.
    ClassInfo* parent = pt && pt->kind == Kind::Class ? pt->cls : objectClass;
    for (ClassInfo* a = parent; a; a = a->parent)
      if (a == pc.cls) parent = objectClass;  // a cycle in the registrations
    pc.cls->parent = parent;
  }
  // Parents first, so that inherited layouts are known.
  std::set<ClassInfo*> laid;
  // Non-host classes end the recursion, and the laid set stops a class from being laid out twice;
  // laying out the parent first means setParent copies a complete layout.
  std::function<void(ClassInfo*)> lay = [&](ClassInfo* c) {
    if (!c->isHost || laid.count(c)) return;
    laid.insert(c);
    if (c->parent) lay(c->parent);
    setParent(c, c->parent);
  };
  for (auto& pc : classes) lay(pc.cls);
  for (const Registry* reg : env.registries)
    for (const RegItem& it : reg->items) {
      Scope& s = unitScope(it.unit);
      switch (it.k) {
        case RegItem::Alias:
        case RegItem::TypeDecl: {
          Scope* saved = scope;
          // The current scope is switched to the registering unit so that type names resolve
          // there, and it is restored right after.
          scope = &s;
          const Type* t = resolveTypeQuiet(*it.type, it.name);
          scope = saved;
          // A type that cannot be resolved is declared as tError, so the name still exists.
          declareType(s, it.name, t ? t : tError);
          break;
        }
        case RegItem::Enum: {
          AstType at;
          at.k = TK2::Enum;
          at.enumNames = it.enumNames;
          Scope* saved = scope;
          scope = &s;
          const Type* t = resolveType(at, it.name);
          scope = saved;
          declareType(s, it.name, t);
          break;
        }
        case RegItem::Const: {
          Sym c;
          c.k = Sym::Const;
          c.cval = it.value;
          const Type* t = it.typeName.empty() ? nullptr : lookupTypeName(it.typeName);
          // Without a resolvable type name, the type follows the value's tag: string, real,
          // Boolean, and Int64 for anything else.
          c.type = t ? t : it.value.t == VT::Str ? tStr : it.value.t == VT::Real ? tReal : it.value.t == VT::Bool ? tBool : tInt64;
          s.syms[lower(it.name)] = c;
          break;
        }
        default: break;
      }
    }
  for (const Registry* reg : env.registries)
    for (const RegItem& it : reg->items) {
      Scope& s = unitScope(it.unit);
      Scope* saved = scope;
      scope = &s;
      if (it.k == RegItem::Routine) {
        // made when a script first names it: most of the library goes unused by any one script
        Sym* sym = s.find(lower(it.name));
        // A symbol of the same name that is not a routine set is replaced. Further registrations
        // of the name add to pending and become overloads.
        if (!sym || sym->k != Sym::Routines) {
          Sym ns;
          ns.k = Sym::Routines;
          // home keeps the scope in which materialize must later resolve the signatures.
          ns.home = &s;
          s.syms[lower(it.name)] = ns;
          sym = s.find(lower(it.name));
        }
        sym->pending.push_back(&it);
      } else if (it.k == RegItem::Var) {
        Sym v;
        v.k = Sym::HostVar;
        v.hostVar = &it;
        const Type* t = lookupTypeName(it.typeName);
        // A variable whose type name is unknown is typed Variant.
        v.type = t ? t : tVariant;
        s.syms[lower(it.name)] = v;
      } else if (it.k == RegItem::Class) {
        ClassInfo* c = prog.classesByName[lower(it.name)];
        // virtual methods the parent was given after this class was laid out
        if (c->parent)
          for (size_t k = c->vtable.size(); k < c->parent->vtable.size(); ++k) c->vtable.push_back(c->parent->vtable[k]);
        // Members are added in registry order; addHostProperty looks up its read and write methods
        // when it is called, so those methods must come before the property.
        for (const RegMember& m : it.members) {
          if (m.routine) {
            Routine* r = hostRoutine(*m.routine, m.fn, c, m.text);
            addMethod(c, r, *m.routine);
          } else if (m.prop) {
            addHostProperty(c, *m.prop, m.text);
          }
        }
        c->complete = true;
      }
      scope = saved;
    }
}

void Binder::Impl::materialize(Sym& sym) {
  if (sym.pending.empty()) return;
  // Pending items are moved out and cleared before any is built, so a nested lookup of the same
  // symbol finds nothing left to build.
  std::vector<const RegItem*> items = std::move(sym.pending);
  sym.pending.clear();
  Scope* saved = scope;
  scope = sym.home;
  for (const RegItem* it : items) {
    const AstRoutine* a = it->routine.get();
    if (!a) {  // registered without parsing: parsed for this program
      // The parsed header stays in tt.astRoutines because hostRoutine may keep a pointer to it in
      // unresolvedHost.
      tt.astRoutines.push_back(parseDeclHeader(it->text));
      a = tt.astRoutines.back().get();
    }
    sym.routines.push_back(hostRoutine(*a, it->fn, nullptr, it->text));
  }
  scope = saved;
}

Routine* Binder::Impl::hostRoutine(const AstRoutine& a, const HostRoutine& fnc, ClassInfo* owner, const std::string& text) {
  Routine* r = tt.addRoutine();
  r->name = a.name;
  r->kind = a.kind;
  r->owner = owner;
  r->isClassMethod = a.isClassMethod;
  // A registration without a function gets one that does nothing.
  r->host = fnc ? fnc : HostRoutine([](HostCall&) {});
  r->defined = true;
  // Every host routine is marked as an overload, so several registrations under one name can stand
  // side by side.
  r->isOverload = true;
  // A failed signature is queued together with the current scope, for resolveHostRoutinesAgain.
  if (!resolveHostSignature(r, a, text)) unresolvedHost.push_back({r, &a, scope, text});
  return r;
}

// Types of the run-time library's own units (TFormatSettings of SysUtils) exist only once those
// units are compiled: routines that name them are resolved again then.
void Binder::Impl::resolveHostRoutinesAgain() {
  Scope* saved = scope;
  for (auto& [r, a, s, text] : unresolvedHost) {
    scope = s;
    // Parameters are cleared first because resolveHostSignature appends to them.
    r->params.clear();
    r->unresolved = false;
    resolveHostSignature(r, *a, text);
  }
  unresolvedHost.clear();
  scope = saved;
}

bool Binder::Impl::resolveHostSignature(Routine* r, const AstRoutine& a, const std::string& text) {
  std::string why;
  for (const AstParam& p : a.params) {
    const Type* t = p.type ? resolveTypeQuiet(*p.type) : nullptr;
    if (p.type && !t) why = "unknown type in \"" + text + "\"";
    for (const std::string& n : p.names) {
      ParamInfo pi;
      pi.name = n;
      pi.mode = p.mode;
      // An unknown parameter type becomes tError; a parameter declared without a type keeps a null
      // type.
      pi.type = t ? t : (p.type ? tError : nullptr);
      pi.def = p.def.get();
      pi.hasDefault = p.def != nullptr;
      r->params.push_back(pi);
    }
  }
  if (a.result) {
    r->result = resolveTypeQuiet(*a.result);
    if (!r->result) {
      why = "unknown type in \"" + text + "\"";
      r->result = tError;
    }
  }
  if (!why.empty()) {
    r->unresolved = true;
    r->unresolvedWhy = why;
  }
  // afterHostCall is set when the result is Currency or any by-reference parameter has an integer
  // type.
  r->afterHostCall = r->result && r->result->isCurrency;
  for (const ParamInfo& p : r->params) r->afterHostCall = r->afterHostCall || (p.byRef() && p.type && p.type->kind == Kind::Int);
  return why.empty();
}

void Binder::Impl::addMethod(ClassInfo* c, Routine* r, const AstRoutine& a) {
  r->owner = c;
  if (a.isVirtual || a.isOverride) {
    int slot = -1;
    // For an override, the parent's methods of that name are searched and the last one with a
    // vtable slot gives the slot; without one, the method opens a new slot.
    if (a.isOverride && c->parent)
      if (auto* ms = c->parent->findMethods(lower(r->name)))
        for (Routine* m : *ms)
          if (m->vindex >= 0) slot = m->vindex;
    if (slot < 0) {
      slot = int(c->vtable.size());
      c->vtable.push_back(r);
    } else {
      // The override replaces the parent's entry in this class's copy of the vtable.
      c->vtable[size_t(slot)] = r;
    }
    r->vindex = slot;
    r->isVirtual = true;
  }
  r->isAbstract = a.isAbstract;
  c->methods[lower(r->name)].push_back(r);
}

void Binder::Impl::addHostProperty(ClassInfo* c, const AstProperty& p, const std::string& text) {
  tt.props.push_back(std::make_unique<PropertyInfo>());
  PropertyInfo* pi = tt.props.back().get();
  pi->name = p.name;
  pi->type = resolveTypeQuiet(*p.type);
  if (!pi->type) pi->type = tError;
  for (const AstParam& ip : p.index)
    for (const std::string& n : ip.names) {
      ParamInfo x;
      x.name = n;
      x.type = ip.type ? resolveTypeQuiet(*ip.type) : tError;
      if (!x.type) x.type = tError;
      pi->index.push_back(x);
    }
  if (!p.read.empty())
    if (auto* ms = c->findMethods(lower(p.read))) pi->read = *ms;
  if (!p.write.empty())
    if (auto* ms = c->findMethods(lower(p.write))) pi->write = *ms;
  (void)text;
  pi->isDefault = p.isDefault;
  // A later default property replaces an earlier one as the class's default.
  if (p.isDefault) c->defaultProp = pi;
  c->props[lower(p.name)] = pi;
}

}  // namespace orv::script
