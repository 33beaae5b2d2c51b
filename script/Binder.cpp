#include "script/Binder.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "script/Ops.h"
#include "script/Parser.h"

namespace orv::script {

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

enum class IntrinsicFn { Copy, Length, SetLength, High, Low, Inc, Dec, Ord, Chr, Succ, Pred, Assigned, Include, Exclude, FreeAndNil };

struct UnitInfo;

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
};

Sym typeSym(const Type* t) {
  Sym s;
  s.k = Sym::TypeS;
  s.type = t;
  return s;
}

struct WithEntry {
  const Type* type;
  int slot, level;
  bool byRef;
};

struct Scope {
  std::unordered_map<std::string, Sym> syms;
  Scope* parent = nullptr;
  std::vector<UnitInfo*> uses;
  ClassInfo* selfClass = nullptr;  // method bodies: members of Self are in scope
  int selfLevel = 0;
  bool selfIsClass = false;        // class methods: Self is the class
  std::vector<WithEntry> withs;
  Sym* find(const std::string& l) {
    auto it = syms.find(l);
    return it == syms.end() ? nullptr : &it->second;
  }
};

struct UnitInfo {
  std::string name;
  Scope iface;
  Scope impl;
  bool done = false;
  bool busy = false;
};

struct FnCtx {
  Routine* r = nullptr;
  int level = 0;
  int next = 0;
  std::vector<const Type*> slotTypes;
  std::vector<SP> prelude;
};

// What a name or designator turned out to be.
struct Item {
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

}  // namespace

struct Binder::Impl {
  Diagnostics& diag;
  Program& prog;
  Env env;
  TypeTable& tt;

  // primitive types
  Type *tRoutineRef, *tError, *tVoid, *tInt, *tInt64, *tCardinal, *tReal, *tBool, *tChar, *tWChar, *tStr, *tVariant, *tPointer, *tNil, *tDate;
  ClassInfo* objectClass = nullptr;
  Routine* destroyRoutine = nullptr;

  std::unordered_map<std::string, std::unique_ptr<UnitInfo>> units;
  std::vector<UnitInfo*> builtinOrder;
  Scope regScope;  // host registrations at the global level
  Scope* scope = nullptr;
  FnCtx* fn = nullptr;
  int errorsAtStart = 0;
  std::vector<std::string> unitStack;

  Impl(Diagnostics& d, Program& p, Env e) : diag(d), prog(p), env(std::move(e)), tt(p.tt) {}

  void error(const Loc& l, const std::string& m) { diag.error(l, m); }

  // ---------- setup ----------
  Type* prim(Scope& s, Kind k, const char* name, int64_t lo = 0, int64_t hi = 0) {
    Type* t = tt.add(k, name);
    t->lo = lo;
    t->hi = hi;
    declareType(s, name, t);
    return t;
  }
  void declareType(Scope& s, const std::string& name, const Type* t) {
    Sym sym;
    sym.k = Sym::TypeS;
    sym.type = t;
    s.syms[lower(name)] = sym;
  }
  void alias(Scope& s, const char* name, const Type* t) { declareType(s, name, t); }

  UnitInfo* makeUnit(const std::string& name) {
    auto u = std::make_unique<UnitInfo>();
    u->name = name;
    UnitInfo* p = u.get();
    units[lower(name)] = std::move(u);
    return p;
  }

  void setupSystem() {
    UnitInfo* sys = makeUnit("System");
    builtinOrder.push_back(sys);
    Scope& s = sys->iface;
    tError = tt.add(Kind::Error, "<error>");
    tVoid = tt.add(Kind::Void, "<none>");
    tNil = tt.add(Kind::Nil, "nil");
    tRoutineRef = tt.add(Kind::ProcType, "routine");  // a routine named as a value, before its type is known
    tInt = prim(s, Kind::Int, "Integer", INT32_MIN, INT32_MAX);
    alias(s, "LongInt", tInt);
    tInt64 = prim(s, Kind::Int, "Int64", INT64_MIN, INT64_MAX);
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
    for (const char* n : {"Real", "Extended", "Single", "Currency", "Comp"}) alias(s, n, tReal);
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
    for (const char* n : {"AnsiString", "UnicodeString", "ShortString", "UTF8String", "RawByteString", "WideString"})
      alias(s, n, tStr);
    tVariant = prim(s, Kind::Variant, "Variant");
    alias(s, "OleVariant", tVariant);
    tPointer = prim(s, Kind::Pointer, "Pointer");
    for (const char* n : {"PChar", "PAnsiChar", "PWideChar", "PInteger", "PLongint", "PLongWord", "PSmallInt", "PDouble",
                          "PShortInt", "PByte", "PWord", "PCardinal", "PDWORD", "PVariant", "PString"})
      alias(s, n, tPointer);
    // TObject: created here because every class needs it before any unit is read.
    objectClass = newClass("TObject", Loc{});
    objectClass->complete = true;
    declareType(s, "TObject", objectClass->type);
    declareType(s, "TClass", objectClass->refType);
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
    Routine* fr = emptyMethod("Free", RK::Procedure, false);
    fr->intrinsic = Intrinsic::Free;
    Routine* cn = emptyMethod("ClassName", RK::Function, false);
    cn->intrinsic = Intrinsic::ClassName;
    cn->result = tStr;
    cn->isClassMethod = true;
    Routine* ct = emptyMethod("ClassType", RK::Function, false);
    ct->intrinsic = Intrinsic::ClassType;
    ct->result = objectClass->refType;
    const std::pair<const char*, IntrinsicFn> intr[] = {
        {"Copy", IntrinsicFn::Copy}, {"Length", IntrinsicFn::Length}, {"SetLength", IntrinsicFn::SetLength}, {"High", IntrinsicFn::High},
        {"Low", IntrinsicFn::Low}, {"Inc", IntrinsicFn::Inc}, {"Dec", IntrinsicFn::Dec}, {"Ord", IntrinsicFn::Ord},
        {"Chr", IntrinsicFn::Chr}, {"Succ", IntrinsicFn::Succ}, {"Pred", IntrinsicFn::Pred},
        {"Assigned", IntrinsicFn::Assigned}, {"Include", IntrinsicFn::Include}, {"Exclude", IntrinsicFn::Exclude},
        {"FreeAndNil", IntrinsicFn::FreeAndNil}};
    for (auto& [n, f] : intr) {
      Sym sym;
      sym.k = Sym::Intrinsic;
      sym.intr = f;
      s.syms[lower(n)] = sym;
    }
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

  ClassInfo* newClass(const std::string& name, Loc loc) {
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

  void setParent(ClassInfo* c, ClassInfo* parent) {
    c->parent = parent;
    c->fieldTypes = parent ? parent->fieldTypes : std::vector<const Type*>{};
    c->vtable = parent ? parent->vtable : std::vector<Routine*>{};
  }

  Scope& unitScope(const std::string& unit) {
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

  // ---------- host registrations ----------
  struct PendingClass {
    const RegItem* item;
    ClassInfo* cls;
  };

  void materializeRegistrations() {
    Diagnostics regDiag;  // problems of registrations are reported where a script uses them
    std::vector<PendingClass> classes;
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
      ClassInfo* parent = pt && pt->kind == Kind::Class ? pt->cls : objectClass;
      for (ClassInfo* a = parent; a; a = a->parent)
        if (a == pc.cls) parent = objectClass;  // a cycle in the registrations
      pc.cls->parent = parent;
    }
    // Parents first, so that inherited layouts are known.
    std::set<ClassInfo*> laid;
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
          case RegItem::Alias: case RegItem::TypeDecl: {
            Scope* saved = scope;
            scope = &s;
            const Type* t = resolveTypeQuiet(*it.type, it.name);
            scope = saved;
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
          Routine* r = hostRoutine(*it.routine, it.fn, nullptr, it.text);
          Sym* sym = s.find(lower(it.name));
          if (!sym || sym->k != Sym::Routines) {
            Sym ns;
            ns.k = Sym::Routines;
            s.syms[lower(it.name)] = ns;
            sym = s.find(lower(it.name));
          }
          sym->routines.push_back(r);
        } else if (it.k == RegItem::Var) {
          Sym v;
          v.k = Sym::HostVar;
          v.hostVar = &it;
          const Type* t = lookupTypeName(it.typeName);
          v.type = t ? t : tVariant;
          s.syms[lower(it.name)] = v;
        } else if (it.k == RegItem::Class) {
          ClassInfo* c = prog.classesByName[lower(it.name)];
          // virtual methods the parent was given after this class was laid out
          if (c->parent)
            for (size_t k = c->vtable.size(); k < c->parent->vtable.size(); ++k) c->vtable.push_back(c->parent->vtable[k]);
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

  Routine* hostRoutine(const AstRoutine& a, const HostRoutine& fnc, ClassInfo* owner, const std::string& text) {
    Routine* r = tt.addRoutine();
    r->name = a.name;
    r->kind = a.kind;
    r->owner = owner;
    r->isClassMethod = a.isClassMethod;
    r->host = fnc ? fnc : HostRoutine([](HostCall&) {});
    r->defined = true;
    r->isOverload = true;
    std::string why;
    for (const AstParam& p : a.params) {
      const Type* t = p.type ? resolveTypeQuiet(*p.type) : nullptr;
      if (p.type && !t) why = "unknown type in \"" + text + "\"";
      for (const std::string& n : p.names) {
        ParamInfo pi;
        pi.name = n;
        pi.mode = p.mode;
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
    return r;
  }

  void addMethod(ClassInfo* c, Routine* r, const AstRoutine& a) {
    r->owner = c;
    if (a.isVirtual || a.isOverride) {
      int slot = -1;
      if (a.isOverride && c->parent)
        if (auto* ms = c->parent->findMethods(lower(r->name)))
          for (Routine* m : *ms)
            if (m->vindex >= 0) slot = m->vindex;
      if (slot < 0) {
        slot = int(c->vtable.size());
        c->vtable.push_back(r);
      } else {
        c->vtable[size_t(slot)] = r;
      }
      r->vindex = slot;
      r->isVirtual = true;
    }
    r->isAbstract = a.isAbstract;
    c->methods[lower(r->name)].push_back(r);
  }

  void addHostProperty(ClassInfo* c, const AstProperty& p, const std::string& text) {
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
    if (p.isDefault) c->defaultProp = pi;
    c->props[lower(p.name)] = pi;
  }

  // ---------- lookup ----------
  const Type* lookupTypeName(const std::string& dotted) {
    std::vector<std::string> q;
    size_t b = 0;
    for (;;) {
      size_t d = dotted.find('.', b);
      q.push_back(dotted.substr(b, d == std::string::npos ? std::string::npos : d - b));
      if (d == std::string::npos) break;
      b = d + 1;
    }
    return lookupQualifiedType(q);
  }

  const Type* lookupQualifiedType(const std::vector<std::string>& q) {
    if (q.size() == 2) {
      auto it = units.find(lower(q[0]));
      if (it != units.end()) {
        Sym* s = it->second->iface.find(lower(q[1]));
        return s && s->k == Sym::TypeS ? s->type : nullptr;
      }
      return nullptr;
    }
    if (q.size() != 1) return nullptr;
    Sym* s = lookup(lower(q[0]));
    return s && s->k == Sym::TypeS ? s->type : nullptr;
  }

  Sym* findInUnits(const std::vector<UnitInfo*>& list, const std::string& l) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (Sym* s = (*it)->iface.find(l)) return s;
    return nullptr;
  }

  // Plain symbol lookup (no members of Self or with-objects).
  Sym* lookup(const std::string& l) {
    for (Scope* s = scope; s; s = s->parent) {
      if (Sym* x = s->find(l)) return x;
      if (Sym* x = findInUnits(s->uses, l)) return x;
    }
    if (Sym* x = regScope.find(l)) return x;
    for (UnitInfo* u : builtinOrder)
      if (Sym* x = u->iface.find(l)) return x;
    return nullptr;
  }

  // ---------- types ----------
  const Type* resolveTypeQuiet(const AstType& t, const std::string& name = "") {
    int before = int(diag.count());
    const Type* r = resolveType(t, name);
    if (int(diag.count()) > before) {
      diag.errors.resize(size_t(before));
      return nullptr;
    }
    return r && r->kind != Kind::Error ? r : nullptr;
  }

  const Type* resolveType(const AstType& t, const std::string& name = "") {
    switch (t.k) {
      case TK2::Named: {
        const Type* r = lookupQualifiedType(t.qname);
        if (!r) {
          std::string n;
          for (auto& p : t.qname) n += (n.empty() ? "" : ".") + p;
          error(t.loc, "Undeclared type '" + n + "'");
          return tError;
        }
        return r;
      }
      case TK2::String: return tStr;
      case TK2::Pointer: return tPointer;
      case TK2::ProcType: {
        Type* r = tt.add(Kind::ProcType, name);
        r->sig = declareRoutine(*t.proc, nullptr);
        r->ofObject = t.ofObject;
        return r;
      }
      case TK2::Enum: {
        Type* e = tt.add(Kind::Enum, name);
        e->enumNames = t.enumNames;
        e->ordBase = e;
        int64_t next = 0;
        for (size_t k = 0; k < t.enumNames.size(); ++k) {
          if (k < t.enumValues.size() && t.enumValues[k]) {
            EP v = bindConst(*t.enumValues[k]);
            if (v && (v->type->kind == Kind::Int || v->type->kind == Kind::Enum || v->type->kind == Kind::Char)) next = static_cast<ConstE*>(v.get())->v.i;
            else if (v) error(t.enumValues[k]->loc, "Ordinal constant expected");
          }
          e->enumValues.push_back(next);
          e->lo = k == 0 ? next : std::min(e->lo, next);
          e->hi = k == 0 ? next : std::max(e->hi, next);
          Sym c;
          c.k = Sym::Const;
          c.type = e;
          c.cval = Value::ofInt(next);
          scope->syms[lower(t.enumNames[k])] = c;
          next = int64_t(uint64_t(next) + 1);
        }
        if (t.enumNames.empty()) e->hi = -1;
        return e;
      }
      case TK2::Subrange: {
        EP lo = bindConst(*t.lo), hi = bindConst(*t.hi);
        if (!lo || !hi) return tError;
        if (!lo->type->isOrdinal()) {
          error(t.loc, "Ordinal type required");
          return tError;
        }
        Type* r = tt.add(lo->type->kind, name);
        auto* clo = static_cast<ConstE*>(lo.get());
        auto* chi = static_cast<ConstE*>(hi.get());
        r->lo = clo->v.i;
        r->hi = chi->v.i;
        r->wide = lo->type->wide;
        r->ordBase = lo->type->ordBase ? lo->type->ordBase : lo->type;
        r->enumNames = lo->type->enumNames;
        r->enumValues = lo->type->enumValues;
        return r;
      }
      case TK2::Set: {
        const Type* el = resolveType(*t.elem);
        if (el->kind == Kind::Error) return tError;
        if (!el->isOrdinal() || el->lo < 0 || el->hi > 255) {
          error(t.loc, "Sets may have at most 256 elements");
          return tError;
        }
        Type* r = tt.add(Kind::Set, name);
        r->elem = el;
        return r;
      }
      case TK2::Array: {
        const Type* el = t.ofConst ? tVariant : resolveType(*t.elem);
        if (t.openArray) {
          Type* r = tt.add(t.ofConst ? Kind::ConstArray : Kind::OpenArray, "");
          r->elem = el;
          return r;
        }
        if (t.dims.empty()) {
          Type* r = tt.add(Kind::DynArray, name);
          r->elem = el;
          return r;
        }
        const Type* cur = el;
        for (size_t k = t.dims.size(); k-- > 0;) {
          const Type* ix = resolveType(*t.dims[k]);
          if (ix->kind == Kind::Error) return tError;
          if (!ix->isOrdinal()) {
            error(t.dims[k]->loc, "Ordinal type required");
            return tError;
          }
          int64_t lo = ix->lo, hi = ix->hi;
          if (uint64_t(hi) - uint64_t(lo) > (1u << 24) || hi < lo) {
            error(t.dims[k]->loc, "Array too large");
            return tError;
          }
          uint64_t inner = 1;
          for (const Type* x = cur; x && x->kind == Kind::Array; x = x->elem) inner *= uint64_t(x->hi - x->lo) + 1;
          if ((uint64_t(hi - lo) + 1) * inner > kMaxScriptBytes / sizeof(Value)) {
            error(t.dims[k]->loc, "Array too large");
            return tError;
          }
          Type* r = tt.add(Kind::Array, k == 0 ? name : "");
          r->lo = lo;
          r->hi = hi;
          r->elem = cur;
          cur = r;
        }
        return cur;
      }
      case TK2::Record: {
        Type* r = tt.add(Kind::Record, name);
        std::set<std::string> seen;
        for (const AstField& f : t.fields) {
          const Type* ft = resolveType(*f.type);
          for (const std::string& n : f.names) {
            if (!seen.insert(lower(n)).second) error(f.loc, "Identifier redeclared: '" + n + "'");
            r->fields.push_back({n, ft, int(r->fields.size())});
          }
        }
        return r;
      }
      case TK2::ClassRef: {
        const Type* c = lookupQualifiedType(t.qname);
        if (!c || c->kind != Kind::Class) {
          error(t.loc, "Class type expected");
          return tError;
        }
        return c->cls->refType;
      }
      case TK2::Class: {
        ClassInfo* c = newClass(name.empty() ? "<class>" : name, t.loc);
        defineClass(c, *t.cls);
        return c->type;
      }
    }
    return tError;
  }

  void defineClass(ClassInfo* c, const AstClassBody& body) {
    ClassInfo* parent = objectClass;
    if (body.parents.size() > 1) error(c->loc, "Interfaces are not supported: '" + body.parents[1] + "'");
    if (!body.parents.empty()) {
      const Type* pt = lookupTypeName(body.parents[0]);
      if (!pt || pt->kind != Kind::Class) error(c->loc, "Undeclared class '" + body.parents[0] + "'");
      else if (!pt->cls->complete) error(c->loc, "Class '" + pt->cls->name + "' is not yet completely defined");
      else parent = pt->cls;
    }
    setParent(c, parent);
    for (const AstField& f : body.fields) {
      const Type* ft = resolveType(*f.type);
      for (const std::string& n : f.names) {
        if (c->fieldIndex.count(lower(n))) error(f.loc, "Identifier redeclared: '" + n + "'");
        int idx = int(c->fieldTypes.size());
        c->fieldTypes.push_back(ft);
        c->fieldIndex[lower(n)] = idx;
        c->ownFields.push_back({n, ft, idx});
      }
    }
    c->complete = true;  // methods may refer to the class itself
    for (const auto& m : body.methods) {
      Routine* r = declareRoutine(*m, c);
      addMethod(c, r, *m);
    }
    for (const AstProperty& p : body.props) {
      tt.props.push_back(std::make_unique<PropertyInfo>());
      PropertyInfo* pi = tt.props.back().get();
      pi->name = p.name;
      if (!p.type) {
        // redeclaration of an inherited property (to change visibility)
        if (PropertyInfo* inh = parent->findProp(lower(p.name))) *pi = *inh;
        else error(p.loc, "Property type expected");
        c->props[lower(p.name)] = pi;
        continue;
      }
      pi->type = resolveType(*p.type);
      for (const AstParam& ip : p.index)
        for (const std::string& n : ip.names) {
          ParamInfo x;
          x.name = n;
          x.type = ip.type ? resolveType(*ip.type) : tError;
          pi->index.push_back(x);
        }
      if (p.indexValue) {
        EP iv = bindConst(*p.indexValue);
        if (iv && iv->type->isOrdinal()) {
          pi->hasIndexValue = true;
          pi->indexValue = static_cast<ConstE*>(iv.get())->v.i;
        } else if (iv) {
          error(p.indexValue->loc, "Ordinal constant expected");
        }
      }
      auto access = [&](const std::string& nm, int& field, std::vector<Routine*>& rs) {
        if (nm.empty()) return;
        const Type* ft = nullptr;
        int fi = c->findField(lower(nm), &ft);
        if (fi >= 0 && pi->index.empty() && !pi->hasIndexValue) {
          field = fi;
          return;
        }
        if (auto* ms = c->findMethods(lower(nm))) {
          rs = *ms;
          return;
        }
        error(p.loc, "Undeclared identifier: '" + nm + "'");
      };
      access(p.read, pi->readField, pi->read);
      access(p.write, pi->writeField, pi->write);
      pi->isDefault = p.isDefault;
      if (p.isDefault) c->defaultProp = pi;
      c->props[lower(p.name)] = pi;
    }
  }

  Routine* declareRoutine(const AstRoutine& a, ClassInfo* owner) {
    Routine* r = tt.addRoutine();
    r->name = a.name;
    r->kind = a.kind;
    r->owner = owner;
    r->isClassMethod = a.isClassMethod;
    r->isOverload = a.isOverload;
    r->loc = a.loc;
    r->decl = &a;
    for (const AstParam& p : a.params) {
      const Type* t = p.type ? resolveType(*p.type) : nullptr;
      for (const std::string& n : p.names) {
        ParamInfo pi;
        pi.name = n;
        pi.mode = p.mode;
        pi.type = t;
        pi.def = p.def.get();
        pi.hasDefault = p.def != nullptr;
        r->params.push_back(pi);
      }
    }
    if (a.result) r->result = resolveType(*a.result);
    if (a.kind == RK::Function && !a.result) {
      error(a.loc, "Function needs a result type");
      r->result = tError;
    }
    return r;
  }

  bool sameSignature(const Routine* a, const Routine* b) {
    if (a->params.size() != b->params.size()) return false;
    for (size_t k = 0; k < a->params.size(); ++k)
      if (a->params[k].type != b->params[k].type || a->params[k].byRef() != b->params[k].byRef()) return false;
    return a->result == b->result;
  }

  // ---------- constants ----------
  EP bindConst(const AstExpr& e) {
    EP x = bindExpr(e);
    if (x->type->kind == Kind::Error) return nullptr;
    if (!x->isConst) {
      error(e.loc, "Constant expression expected");
      return nullptr;
    }
    return fold(std::move(x));
  }

  EP fold(EP e) {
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

  EP constant(const Type* t, Value v, Loc loc) {
    auto c = std::make_unique<ConstE>();
    c->type = t;
    c->loc = loc;
    c->isConst = true;
    c->v = std::move(v);
    return c;
  }
  EP errExpr(Loc loc) { return constant(tError, Value{}, loc); }

  // ---------- variables ----------
  int allocSlot(const Type* t) {
    if (fn) {
      fn->slotTypes.push_back(t);
      return fn->next++;
    }
    prog.globalTypes.push_back(t);
    return int(prog.globalTypes.size() - 1);
  }
  int curLevel() const { return fn ? fn->level : -1; }

  EP varNode(int slot, int level, bool byRef, const Type* t, Loc loc) {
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

  EP tempVar(const Type* t, Loc loc) { return varNode(allocSlot(t), curLevel(), false, t, loc); }

  // ---------- expressions ----------
  EP bindExpr(const AstExpr& e) {
    Item it = bindItem(e);
    return toValue(std::move(it), e.loc);
  }

  EP toValue(Item it, Loc loc) {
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

  static Value classValue(const ClassInfo* c) {
    Value v;
    v.t = VT::Cls;
    v.cls = c;
    return v;
  }

  Item valItem(EP e) {
    Item it;
    it.k = Item::Val;
    it.e = std::move(e);
    return it;
  }

  Item fromSym(Sym* s, const std::string& name, Loc loc) {
    Item it;
    switch (s->k) {
      case Sym::Var: return valItem(varNode(s->slot, s->level, s->byRef, s->type, loc));
      case Sym::Const: {
        EP c = constant(s->type, s->cval, loc);
        return valItem(std::move(c));
      }
      case Sym::TypeS: it.k = Item::TypeRef; it.type = s->type; return it;
      case Sym::Unit: it.k = Item::UnitRef; it.unit = s->unit; return it;
      case Sym::Routines: it.k = Item::Group; it.group = s->routines; it.name = name; return it;
      case Sym::Intrinsic: it.k = Item::Intr; it.intr = s->intr; it.name = name; return it;
      case Sym::HostVar: {
        auto h = std::make_unique<HostVarE>();
        h->get = s->hostVar->get;
        h->set = s->hostVar->set;
        h->type = s->type;
        h->loc = loc;
        if (!h->get) h->get = [] { return Value{}; };
        return valItem(std::move(h));
      }
    }
    return it;
  }

  // Members of an object or class named `l`.
  Item memberOf(ClassInfo* c, std::function<EP()> self, bool onClass, const std::string& name, Loc loc) {
    std::string l = lower(name);
    Item it;
    const Type* ft = nullptr;
    int fi = c->findField(l, &ft);
    if (fi >= 0) {
      if (onClass) {
        error(loc, "Field '" + name + "' needs an object, not a class");
        return valItem(errExpr(loc));
      }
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

  EP selfNode(Scope* s, Loc loc) {
    const Type* t = s->selfIsClass ? s->selfClass->refType : s->selfClass->type;
    return varNode(0, s->selfLevel, false, t, loc);
  }

  Item bindName(const std::string& name, Loc loc) {
    std::string l = lower(name);
    for (Scope* s = scope; s; s = s->parent) {
      for (auto w = s->withs.rbegin(); w != s->withs.rend(); ++w) {
        WithEntry we = *w;
        if (we.type->kind == Kind::Class) {
          Item it = memberOf(we.type->cls, [this, we, loc] { return varNode(we.slot, we.level, false, we.type, loc); }, false, name, loc);
          if (it.k != Item::None) return it;
        } else if (we.type->kind == Kind::Record) {
          for (const FieldInfo& f : we.type->fields)
            if (lower(f.name) == l) {
              auto r = std::make_unique<RecFieldE>();
              r->rec = varNode(we.slot, we.level, we.byRef, we.type, loc);
              r->index = f.index;
              r->type = f.type;
              r->loc = loc;
              return valItem(std::move(r));
            }
        }
      }
      if (Sym* x = s->find(l)) return fromSym(x, name, loc);
      if (s->selfClass) {
        if (l == "self") return valItem(selfNode(s, loc));
        Scope* ss = s;
        Item it = memberOf(s->selfClass, [this, ss, loc] { return selfNode(ss, loc); }, s->selfIsClass, name, loc);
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

  Item bindItem(const AstExpr& e) {
    switch (e.k) {
      case EK::Int: {
        EP c = constant(e.ival >= INT32_MIN && e.ival <= INT32_MAX ? tInt : tInt64, Value::ofInt(e.ival), e.loc);
        return valItem(std::move(c));
      }
      case EK::Real: return valItem(constant(tReal, Value::ofReal(e.rval), e.loc));
      case EK::Str:
        if (e.sval.size() == 1) return valItem(constant(tChar, Value::ofInt((unsigned char)e.sval[0]), e.loc));
        return valItem(constant(tStr, Value::ofStr(e.sval), e.loc));
      case EK::Nil: {
        Value v;
        v.t = VT::Obj;
        return valItem(constant(tNil, v, e.loc));
      }
      case EK::Paren: {
        Item it = bindItem(*e.a);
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
        if (it.k == Item::Val && it.e->type->kind == Kind::ProcType) return it;
        if (it.k == Item::Val && it.e->type->kind == Kind::Error) return it;
        error(e.loc, "Pointers are not supported");
        return valItem(errExpr(e.loc));
      }
      case EK::Deref:
        error(e.loc, "Pointers are not supported");
        return valItem(errExpr(e.loc));
    }
    return valItem(errExpr(e.loc));
  }

  Item bindMember(const AstExpr& e) {
    Item left = bindItem(*e.a);
    std::string l = lower(e.name);
    if (left.k == Item::UnitRef) {
      Sym* s = left.unit->iface.find(l);
      if (!s && left.unit == units["system"].get()) s = lookup(l);
      if (!s) {
        error(e.loc, "Undeclared identifier: '" + e.name + "'");
        return valItem(errExpr(e.loc));
      }
      return fromSym(s, e.name, e.loc);
    }
    if (left.k == Item::TypeRef) {
      const Type* t = left.type;
      if (t->kind == Kind::Class) {
        ClassInfo* c = t->cls;
        Item it = memberOf(c, [this, c, loc = e.loc] { return constant(c->refType, classValue(c), loc); }, true, e.name, e.loc);
        if (it.k != Item::None) return it;
      } else if (t->kind == Kind::Enum) {
        for (size_t k = 0; k < t->enumNames.size() && k < t->enumValues.size(); ++k)
          if (lower(t->enumNames[k]) == l) return valItem(constant(t, Value::ofInt(t->enumValues[k]), e.loc));
      }
      error(e.loc, "Undeclared identifier: '" + e.name + "'");
      return valItem(errExpr(e.loc));
    }
    EP obj = toValue(std::move(left), e.a->loc);
    const Type* t = obj->type;
    if (t->kind == Kind::Error) return valItem(std::move(obj));
    if (t->kind == Kind::Record) {
      for (const FieldInfo& f : t->fields)
        if (lower(f.name) == l) {
          auto r = std::make_unique<RecFieldE>();
          r->rec = std::move(obj);
          r->index = f.index;
          r->type = f.type;
          r->loc = e.loc;
          return valItem(std::move(r));
        }
      error(e.loc, "Undeclared identifier: '" + e.name + "'");
      return valItem(errExpr(e.loc));
    }
    if (t->kind == Kind::Class || t->kind == Kind::ClassRef) {
      bool onClass = t->kind == Kind::ClassRef;
      const AstExpr* objAst = e.a.get();
      auto shared = std::make_shared<EP>(std::move(obj));
      auto self = [this, objAst, shared]() -> EP {
        if (*shared) return std::move(*shared);
        return bindExpr(*objAst);
      };
      Item it = memberOf(t->cls, self, onClass, e.name, e.loc);
      if (it.k != Item::None) return it;
    }
    if (t->kind == Kind::Variant) {
      error(e.loc, "Late-bound calls on variants are not supported");
      return valItem(errExpr(e.loc));
    }
    error(e.loc, "Undeclared identifier: '" + e.name + "'");
    return valItem(errExpr(e.loc));
  }

  std::vector<EP> bindArgsPlain(const std::vector<ExprP>& args) {
    std::vector<EP> out;
    for (auto& a : args) out.push_back(bindExpr(*a));
    return out;
  }

  Item bindIndex(const AstExpr& e) {
    Item left = bindItem(*e.a);
    if (left.k == Item::Prop) return valItem(propAccess(left, bindArgsPlain(e.args), e.loc));
    EP base = toValue(std::move(left), e.a->loc);
    for (size_t k = 0; k < e.args.size(); ++k) {
      const Type* t = base->type;
      if (t->kind == Kind::Error) return valItem(std::move(base));
      if (t->kind == Kind::Class) {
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
      if (t->kind == Kind::Str || t->kind == Kind::Variant) {
        auto s = std::make_unique<StrIndexE>();
        s->str = t->kind == Kind::Variant ? coerce(std::move(base), tStr, e.loc) : std::move(base);
        s->idx = coerce(std::move(ix), tInt64, e.args[k]->loc);
        s->type = tChar;
        s->loc = e.loc;
        base = std::move(s);
        continue;
      }
      if (t->kind == Kind::Array || t->kind == Kind::DynArray || t->kind == Kind::OpenArray || t->kind == Kind::ConstArray) {
        auto a = std::make_unique<IndexE>();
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

  EP coerceOrdinal(EP e, Loc loc) {
    if (e->type->kind == Kind::Error) return e;
    if (e->type->kind == Kind::Variant) return coerce(std::move(e), tInt64, loc);
    if (!e->type->isOrdinal()) error(loc, "Ordinal type required");
    return e;
  }

  // ---------- properties ----------
  EP propAccess(Item& it, std::vector<EP> index, Loc loc) {
    PropertyInfo* p = it.prop;
    if (index.size() != p->index.size()) {
      error(loc, p->index.empty() ? "Property '" + p->name + "' has no index" : "Property '" + p->name + "' needs an index");
      return errExpr(loc);
    }
    if (p->readField >= 0 && (p->writeField >= 0 || p->write.empty()) && p->index.empty() && !p->hasIndexValue &&
        (p->writeField == p->readField || p->write.empty())) {
      auto f = std::make_unique<FieldE>();
      f->obj = it.self();
      f->index = p->readField;
      f->type = p->type;
      f->loc = loc;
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
    for (size_t k = 0; k < index.size(); ++k) idxTemps.emplace_back(coerce(std::move(index[k]), p->index[k].type, loc), p->index[k].type);
    auto idxCopy = [&](size_t k) -> EP {
      EP& src = idxTemps[k].first;
      if (src->isConst) return constant(src->type, static_cast<ConstE*>(fold(std::move(src)).get())->v, loc);
      return nullptr;
    };
    (void)idxCopy;
    std::vector<int> idxSlots;
    auto seq = std::make_unique<Block>();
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
      if (p->hasIndexValue) v.push_back(constant(tInt, Value::ofInt(p->indexValue), loc));
      for (size_t k = 0; k < idxSlots.size(); ++k) v.push_back(varNode(idxSlots[k], curLevel(), false, p->index[k].type, loc));
      return v;
    };
    if (p->readField >= 0) {
      auto f = std::make_unique<FieldE>();
      f->obj = it.self();
      f->index = p->readField;
      f->type = p->type;
      pe->getter = std::move(f);
    } else if (!p->read.empty()) {
      Item g;
      g.k = Item::Group;
      g.group = p->read;
      g.self = it.self;
      g.name = p->name;
      pe->getter = callWithArgs(g, idxArgs(), loc);
    }
    if (p->writeField >= 0) {
      auto f = std::make_unique<FieldE>();
      f->obj = it.self();
      f->index = p->writeField;
      f->type = p->type;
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
      pe->setter = callWithArgs(s, std::move(args), loc);
      pe->setterValue = std::move(slotE);
    }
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

  // ---------- calls ----------
  // How well an argument fits a parameter: 0 exact, 1-3 with a conversion, -1 not at all.
  int fit(const Expr* a, const ParamInfo& p) {
    const Type* from = a->type;
    const Type* to = p.type;
    if (auto* ref = dynamic_cast<const RoutineRefE*>(a))
      return to && to->kind == Kind::ProcType && !p.byRef() && pickFor(ref->group, bool(ref->self), to) ? 0 : -1;
    if (from->kind == Kind::Error || (to && to->kind == Kind::Error)) return 1;
    if (!to) return p.byRef() && !a->addressable() ? -1 : 1;
    if (p.byRef()) {
      if (!a->addressable()) return -1;
      if (from == to) return 0;
      if (from->kind == to->kind && from->kind != Kind::Class && from->kind != Kind::Enum && from->kind != Kind::Record) return 1;
      if (from->kind == Kind::Class && to->kind == Kind::Class && from->cls->inherits(to->cls)) return 1;
      return -1;
    }
    return convRank(from, to);
  }

  int convRank(const Type* from, const Type* to) {
    if (from == to) return 0;
    Kind f = from->kind, t = to->kind;
    if (f == Kind::Error || t == Kind::Error) return 1;
    if (t == Kind::Variant) return 3;
    if (f == Kind::Variant) return (t == Kind::Int || t == Kind::Real || t == Kind::Str || t == Kind::Bool || t == Kind::Char || t == Kind::Enum) ? 3 : -1;
    if (f == t) {
      switch (f) {
        case Kind::Int: return to->holds(from) ? 1 : 2;
        case Kind::Real: case Kind::Str: case Kind::Bool: case Kind::Pointer: return 0;
        case Kind::Char: return from->wide == to->wide ? 0 : 1;
        case Kind::Enum: return from->ordBase == to->ordBase ? 0 : -1;
        case Kind::Class: return from->cls->inherits(to->cls) ? 1 : -1;
        case Kind::ClassRef: return from->cls->inherits(to->cls) ? 1 : -1;
        case Kind::Set: return !from->elem || !to->elem || from->elem->ordBase == to->elem->ordBase || (from->elem->kind == to->elem->kind && from->elem->kind != Kind::Enum) ? 0 : -1;
        case Kind::DynArray: case Kind::OpenArray: case Kind::ConstArray: return sameElem(from->elem, to->elem) ? 0 : -1;
        case Kind::ProcType: return from->sig && to->sig && sameProcType(from, to) ? 0 : -1;
        default: return -1;
      }
    }
    if (f == Kind::Int && t == Kind::Real) return 2;
    if (f == Kind::Char && t == Kind::Str) return 2;
    if (f == Kind::Nil && (t == Kind::Class || t == Kind::ClassRef || t == Kind::Pointer || t == Kind::DynArray || t == Kind::ProcType)) return 1;
    if (t == Kind::OpenArray && (f == Kind::DynArray || f == Kind::Array || f == Kind::OpenArray)) return sameElem(from->elem, to->elem) ? 1 : -1;
    if (t == Kind::ConstArray && (f == Kind::DynArray || f == Kind::OpenArray) && from->elem->kind == Kind::Variant) return 1;
    if (t == Kind::Pointer && (f == Kind::Class || f == Kind::Int)) return 3;
    return -1;
  }

  bool sameElem(const Type* a, const Type* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->kind != b->kind) return false;
    switch (a->kind) {
      case Kind::Int: case Kind::Real: case Kind::Str: case Kind::Bool: case Kind::Variant: return true;
      case Kind::Char: return a->wide == b->wide;
      case Kind::DynArray: return sameElem(a->elem, b->elem);
      default: return false;
    }
  }

  EP coerce(EP e, const Type* to, Loc loc) {
    if (auto* ref = dynamic_cast<RoutineRefE*>(e.get())) {
      if (to && to->kind == Kind::ProcType) return makeProc(*ref, to, loc);
      error(loc, "Procedural type expected for a routine value");
      return errExpr(loc);
    }
    const Type* from = e->type;
    if (!to || from == to || from->kind == Kind::Error || to->kind == Kind::Error) return e;
    if (from->kind == Kind::ProcType && from->sig && from->sig->result && to->kind != Kind::ProcType && to->kind != Kind::Pointer)
      return coerce(callProc(std::move(e), {}, loc), to, loc);
    Kind f = from->kind, t = to->kind;
    bool c = e->isConst;
    EP r;
    if (t == Kind::Variant) {
      if (f == Kind::Void) { error(loc, "Expression has no value"); return errExpr(loc); }
      auto v = std::make_unique<ToVariant>();
      v->from = f;
      v->date = from->isDate;
      v->wide = from->wide;
      v->a = std::move(e);
      r = std::move(v);
    } else if (f == Kind::Variant && (t == Kind::Int || t == Kind::Real || t == Kind::Str || t == Kind::Bool || t == Kind::Char || t == Kind::Enum)) {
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
      if (convRank(from, to) < 0) return mismatch(std::move(e), to, loc);
      Value nv;
      initValue(to, nv);
      return constant(to, nv, loc);
    } else if (f == t && (f == Kind::Int || f == Kind::Char) && !to->holds(from) && to->width() != IntWidth::None) {
      if (c) {
        EP k = fold(std::move(e));
        int64_t v = static_cast<ConstE*>(k.get())->v.i;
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

  EP mismatch(EP e, const Type* to, Loc loc) {
    error(loc, "Incompatible types: '" + typeName(to) + "' and '" + typeName(e->type) + "'");
    return errExpr(loc);
  }

  // Binds one argument against a parameter (open arrays take [a, b, c]).
  EP bindArg(const AstExpr& a, const ParamInfo* p) {
    if (p && p->type && (p->type->kind == Kind::OpenArray || p->type->kind == Kind::ConstArray) && a.k == EK::SetCons) {
      auto ac = std::make_unique<ArrayCons>();
      for (auto& x : a.args) {
        if (x->k == EK::Binary && x->op == int(Tok::DotDot)) {
          error(x->loc, "Ranges are not allowed in an array constructor");
          continue;
        }
        ac->items.push_back(coerce(bindExpr(*x), p->type->elem, x->loc));
      }
      ac->type = p->type;
      ac->loc = a.loc;
      return ac;
    }
    if (p && p->type && p->type->kind == Kind::Set && a.k == EK::SetCons) return bindSetCons(a, p->type);
    return bindExpr(a);
  }

  Item bindCallExpr(const AstExpr& e) {
    if (e.a->k == EK::Inherited) return bindInherited(*e.a, &e);
    Item callee = bindItem(*e.a);
    switch (callee.k) {
      case Item::Group: return valItem(callGroup(callee, e.args, e.loc, true));
      case Item::Intr: {
        return valItem(intrinsic(callee.intr, e.args, e.loc));
      }
      case Item::TypeRef: {
        if (e.args.size() != 1) {
          error(e.loc, "Typecast needs exactly one value");
          return valItem(errExpr(e.loc));
        }
        return valItem(typecast(callee.type, bindExpr(*e.args[0]), e.loc));
      }
      case Item::Prop: {
        if (callee.prop->type && callee.prop->type->kind == Kind::ProcType && callee.prop->type->sig)
          return valItem(callProc(propAccess(callee, {}, e.loc), e.args, e.loc));
        error(e.loc, "Property '" + callee.prop->name + "' is not a routine");
        return valItem(errExpr(e.loc));
      }
      case Item::Val:
        if (callee.e->type->kind == Kind::Error) return callee;
        if (callee.e->type->kind == Kind::ProcType && callee.e->type->sig) return valItem(callProc(std::move(callee.e), e.args, e.loc));
        error(e.loc, "Routine expected");
        return valItem(errExpr(e.loc));
      default:
        error(e.loc, "Routine expected");
        return valItem(errExpr(e.loc));
    }
  }

  // The tag that alone makes an emptied slot the zero value of type t; Empty when initValue must run.
  static VT simpleInitTag(const Type* t) {
    if (!t) return VT::Empty;
    switch (t->kind) {
      case Kind::Int: case Kind::Char: case Kind::Enum: return VT::Int;
      case Kind::Bool: return VT::Bool;
      case Kind::Real: return VT::Real;
      case Kind::Str: return VT::Str;
      default: return VT::Empty;
    }
  }

  // A call of a global script function on plain numbers only; null when the call needs the general path.
  // Its body may not be bound yet (recursion, forward declarations): the frame is checked when it runs.
  EP plainIntCall(Routine* r, std::vector<Arg>& bound, Expr* self, bool construct, const Type* resT, Loc loc) {
    if (self || construct || r->isHost() || r->owner || r->level != 0 || !r->defined || !r->result) return nullptr;
    if (simpleInitTag(r->result) == VT::Empty || simpleInitTag(r->result) == VT::Str) return nullptr;
    for (const Type* t : r->slotTypes) {
      VT tag = simpleInitTag(t);
      if (tag == VT::Empty || tag == VT::Str) return nullptr;
    }
    std::vector<VT> tags;
    for (auto& a : bound) {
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

  // ---------- procedural values ----------
  // A routine named where a value is wanted, before the wanted type picks one of its overloads.
  struct RoutineRefE : Expr {
    std::vector<Routine*> group;
    std::function<EP()> self;
    void eval(Runtime&, Value&) override { fault("Exception", "Internal error: unresolved routine reference"); }
  };

  EP routineRef(Item& it, Loc loc) {
    auto r = std::make_unique<RoutineRefE>();
    r->group = it.group;
    r->self = it.self;
    r->type = tRoutineRef;
    r->loc = loc;
    return r;
  }

  bool sameParamType(const Type* a, const Type* b) {
    if (a == b) return true;
    if (!a || !b || a->kind != b->kind) return false;
    if (a->kind == Kind::Class || a->kind == Kind::ClassRef) return a->cls == b->cls;
    if (a->kind == Kind::Int) return a->lo == b->lo && a->hi == b->hi;
    if (a->kind == Kind::Enum) return a->ordBase == b->ordBase;
    if (a->kind == Kind::ProcType) return a->sig && b->sig && sameProcType(a, b);
    return sameElem(a, b);
  }

  bool matchesSig(const Routine* r, const Routine* sig) {
    if (r->params.size() != sig->params.size()) return false;
    for (size_t k = 0; k < r->params.size(); ++k)
      if (r->params[k].mode != sig->params[k].mode || !sameParamType(r->params[k].type, sig->params[k].type)) return false;
    return (!r->result && !sig->result) || (r->result && sig->result && sameParamType(r->result, sig->result));
  }

  bool sameProcType(const Type* a, const Type* b) { return a->ofObject == b->ofObject && matchesSig(a->sig, b->sig); }

  // The routine of the group that a procedural type can hold, or null.
  Routine* pickFor(const std::vector<Routine*>& group, bool hasSelf, const Type* to) {
    if (!to->sig) return nullptr;
    for (Routine* r : group) {
      bool method = r->owner != nullptr;
      if (method != to->ofObject || (method && !hasSelf) || r->kind == RK::Constructor || r->intrinsic != Intrinsic::None) continue;
      if (matchesSig(r, to->sig)) return r;
    }
    return nullptr;
  }

  EP makeProc(RoutineRefE& ref, const Type* to, Loc loc) {
    Routine* r = pickFor(ref.group, bool(ref.self), to);
    if (!r) {
      std::string n = ref.group.empty() ? std::string("routine") : ref.group[0]->name;
      error(loc, "Incompatible types: '" + typeName(to) + "' and '" + n + "'");
      return errExpr(loc);
    }
    if (r->level > 0) {
      error(loc, "Local routine '" + r->name + "' cannot be used as a procedural value");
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
  EP callProc(EP pv, const std::vector<ExprP>& astArgs, Loc loc) {
    const Routine* sig = pv->type->sig;
    std::vector<EP> args;
    for (size_t k = 0; k < astArgs.size(); ++k) args.push_back(bindArg(*astArgs[k], k < sig->params.size() ? &sig->params[k] : nullptr));
    std::vector<Arg> bound;
    if (!bindArgsFor(sig, args, loc, pv->type->name.empty() ? "procedural variable" : pv->type->name, bound)) return errExpr(loc);
    auto c = std::make_unique<CallProc>();
    c->callee = std::move(pv);
    c->args = std::move(bound);
    c->type = sig->result ? sig->result : tVoid;
    c->loc = loc;
    return c;
  }

  bool procParamAt(const std::vector<Routine*>& group, size_t k) {
    for (Routine* r : group)
      if (k < r->params.size() && r->params[k].type && r->params[k].type->kind == Kind::ProcType) return true;
    return false;
  }

  // A routine's name stands for the routine itself where a procedural value is wanted.
  EP bindValueOrRoutine(const AstExpr& a) {
    Item it = bindItem(a);
    if (it.k == Item::Group) return routineRef(it, a.loc);
    return toValue(std::move(it), a.loc);
  }

  Routine* choose(std::vector<Routine*>& group, const std::vector<EP>& args, Loc loc, const std::string& name) {
    Routine* best = nullptr;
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
        if (f < 0) ok = false;
        else score += f;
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
      if (group.size() == 1) {
        Routine* r = group[0];
        size_t req = 0;
        for (auto& p : r->params)
          if (!p.hasDefault) ++req;
        if (args.size() < req) error(loc, "Not enough actual parameters for '" + name + "'");
        else if (args.size() > r->params.size()) error(loc, "Too many actual parameters for '" + name + "'");
        else
          for (size_t k = 0; k < args.size(); ++k)
            if (fit(args[k].get(), r->params[k]) < 0) {
              if (r->params[k].byRef() && !args[k]->addressable()) error(args[k]->loc, "Variable required");
              else error(args[k]->loc, "Incompatible types: '" + typeName(r->params[k].type) + "' and '" + typeName(args[k]->type) + "'");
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

  EP callGroup(Item& callee, const std::vector<ExprP>& astArgs, Loc loc, bool withParens) {
    // Arguments are bound once without a parameter (for overload choice), then again when a
    // parameter asks for an array constructor.
    std::vector<EP> args;
    bool needsRebind = false;
    for (size_t k = 0; k < astArgs.size(); ++k) {
      const AstExpr* a = astArgs[k].get();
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
  bool bindParams(const Routine* r, std::vector<EP>& args, Loc loc, std::vector<Arg>& bound) {
    for (size_t k = 0; k < r->params.size(); ++k) {
      const ParamInfo& p = r->params[k];
      Arg a;
      a.byRef = p.byRef() || (!p.type && p.mode == ParamMode::Const);
      if (k < args.size()) {
        if (a.byRef) {
          if (!args[k]->addressable()) {
            error(args[k]->loc, "Variable required");
            return false;
          }
          a.e = std::move(args[k]);
          if (p.mode == ParamMode::Out && p.type && (p.type->kind == Kind::Str || p.type->kind == Kind::DynArray || p.type->kind == Kind::Variant))
            a.clearOut = p.type;
        } else {
          bool lv = args[k]->addressable();
          bool cons = dynamic_cast<ArrayCons*>(args[k].get()) != nullptr;
          a.e = coerce(std::move(args[k]), p.type, loc);
          a.copy = lv && p.type && p.type->valueSemantic();
          a.copyArray = !cons && p.mode == ParamMode::Value && p.type && p.type->kind == Kind::OpenArray;
          if (p.type && a.e->type && a.e->type->isOrdinal() && (p.type->kind == Kind::Int || p.type->kind == Kind::Enum || p.type->kind == Kind::Bool))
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
  bool bindArgsFor(const Routine* sig, std::vector<EP>& args, Loc loc, const std::string& name, std::vector<Arg>& bound) {
    for (auto& a : args)
      if (a->type->kind == Kind::Error) return false;
    std::vector<Routine*> one{const_cast<Routine*>(sig)};
    if (!choose(one, args, loc, name)) return false;
    return bindParams(sig, args, loc, bound);
  }

  EP callWithArgs(Item& callee, std::vector<EP> args, Loc loc) {
    for (auto& a : args)
      if (a->type->kind == Kind::Error) return errExpr(loc);
    Routine* r = choose(callee.group, args, loc, callee.name.empty() && !callee.group.empty() ? callee.group[0]->name : callee.name);
    if (!r) return errExpr(loc);
    if (r->unresolved) {
      error(loc, "'" + r->name + "' cannot be used: " + r->unresolvedWhy);
      return errExpr(loc);
    }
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
    EP selfE;
    if (r->owner) {
      if (callee.self) selfE = callee.self();
      else {
        error(loc, "Method '" + r->name + "' needs an object");
        return errExpr(loc);
      }
      if (callee.onClass && !isCtor && !r->isClassMethod) {
        error(loc, "Method '" + r->name + "' needs an object, not a class");
        return errExpr(loc);
      }
    }
    const Type* resT = isCtor ? nullptr : (r->result ? r->result : tVoid);
    bool construct = isCtor && callee.onClass && !callee.inherited;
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
    c->link = r->owner || r->level == 0 ? -1 : curLevel() - (r->level - 1);
    return c;
  }

  EP bindExprAt(const AstExpr& e) {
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

  Item bindInherited(const AstExpr& e, const AstExpr* call) {
    Scope* ms = nullptr;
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
    it.self = [this, ms, loc = e.loc] { return selfNode(ms, loc); };
    it.inherited = true;
    it.name = name;
    if (call) return valItem(callGroup(it, call->args, call->loc, true));
    if (e.name.empty()) {
      // pass this method's own parameters on
      std::vector<EP> args;
      Routine* r = fn->r;
      int slot = r->selfSlot >= 0 ? 1 : 0;
      for (auto& p : r->params) {
        args.push_back(varNode(slot, fn->level, p.byRef() || (!p.type && p.mode == ParamMode::Const), p.type ? p.type : tVariant, e.loc));
        ++slot;
      }
      return valItem(callWithArgs(it, std::move(args), e.loc));
    }
    return it;
  }

  // ---------- typecasts ----------
  EP typecast(const Type* to, EP e, Loc loc) {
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
    if (to->kind == Kind::Pointer) {
      e->type = to;
      return e;
    }
    if (convRank(from, to) >= 0) return coerce(std::move(e), to, loc);
    error(loc, "Invalid typecast from '" + typeName(from) + "' to '" + typeName(to) + "'");
    return errExpr(loc);
  }

  // ---------- operators ----------
  EP bindUnary(const AstExpr& e) {
    EP a = bindExpr(*e.a);
    const Type* t = a->type;
    if (t->kind == Kind::Error) return a;
    bool c = a->isConst;
    EP r;
    Tok op = Tok(e.op);
    if (op == Tok::Plus) {
      if (!t->isNumeric() && t->kind != Kind::Variant) error(e.loc, "Operator not applicable to this operand type");
      return a;
    }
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
      v->type = intResult(t, t);
      v->w = v->type->width();
      r = std::move(v);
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
    return c ? fold(std::move(r)) : std::move(r);
  }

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

  // The dialect computes in 32 bits unless an operand needs 64: Integer with Integer (and the smaller
  // types) gives Integer, Cardinal with an unsigned type gives Cardinal, anything else Int64.
  const Type* intResult(const Type* a, const Type* b) {
    IntWidth wa = a->width(), wb = b->width();
    if (wa == IntWidth::None || wb == IntWidth::None) return tInt64;
    if (wa == IntWidth::U32 || wb == IntWidth::U32) return a->lo >= 0 && b->lo >= 0 ? tCardinal : tInt64;
    return tInt;
  }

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

  EP bindBinary(const AstExpr& e) {
    std::vector<const AstExpr*> spine;
    const AstExpr* x = &e;
    while (x->k == EK::Binary) {
      spine.push_back(x);
      x = x->a.get();
    }
    EP acc = bindExpr(*x);
    std::vector<SP> spills;
    int depth = 0;
    for (size_t k = spine.size(); k-- > 0;) {
      acc = applyBinary(*spine[k], std::move(acc));
      if (acc->isConst || acc->type->kind == Kind::Error || acc->type->kind == Kind::Void) continue;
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
    auto seq = std::make_unique<SpillE>();
    seq->type = acc->type;
    seq->loc = e.loc;
    seq->pre = std::move(spills);
    seq->value = std::move(acc);
    return seq;
  }

  // One operator of a chain whose left operand is already bound.
  EP applyBinary(const AstExpr& e, EP a) {
    Tok op = Tok(e.op);
    if (op == Tok::KwIs || op == Tok::KwAs) {
      Item ti = bindItem(*e.b);
      if (a->type->kind == Kind::Error) return a;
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
      EP b = e.b->k == EK::SetCons ? bindSetCons(*e.b, nullptr, a->type) : bindExpr(*e.b);
      if (a->type->kind == Kind::Error || b->type->kind == Kind::Error) return errExpr(e.loc);
      if (b->type->kind != Kind::Set || !a->type->isOrdinal()) {
        error(e.loc, "Operator 'in' needs an ordinal value and a set");
        return errExpr(e.loc);
      }
      auto n = std::make_unique<InE>();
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
    EP b = e.b->k == EK::SetCons && a->type->kind == Kind::Set ? bindSetCons(*e.b, a->type) : bindExpr(*e.b);
    const Type* ta = a->type;
    const Type* tb = b->type;
    if (ta->kind == Kind::Error || tb->kind == Kind::Error) return errExpr(e.loc);
    bool c = a->isConst && b->isConst;
    EP r = binaryNode(op, std::move(a), std::move(b), e.loc);
    if (!r) return errExpr(e.loc);
    r->loc = e.loc;
    r->isConst = c && r->type->kind != Kind::Error;
    return r->isConst ? fold(std::move(r)) : std::move(r);
  }

  EP binaryNode(Tok op, EP a, EP b, Loc loc) {
    const Type* ta = a->type;
    const Type* tb = b->type;
    Kind ka = ta->kind, kb = tb->kind;
    bool cmp = op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Gt || op == Tok::Le || op == Tok::Ge;
    auto bad = [&]() -> EP {
      error(loc, "Operator not applicable to these operand types: '" + typeName(ta) + "' and '" + typeName(tb) + "'");
      return nullptr;
    };
    if (ka == Kind::Void || kb == Kind::Void) {
      error(loc, "Expression has no value");
      return nullptr;
    }
    // @Proc compared with a procedural value takes that value's type
    if (dynamic_cast<RoutineRefE*>(a.get()) && kb == Kind::ProcType && tb->sig) return binaryNode(op, coerce(std::move(a), tb, loc), std::move(b), loc);
    if (dynamic_cast<RoutineRefE*>(b.get()) && ka == Kind::ProcType && ta->sig) return binaryNode(op, std::move(a), coerce(std::move(b), ta, loc), loc);
    if (ta == tRoutineRef || tb == tRoutineRef) return bad();
    if (ka == Kind::Variant || kb == Kind::Variant) {
      auto v = std::make_unique<VarBin>();
      v->op = int(op);
      v->a = coerce(std::move(a), tVariant, loc);
      v->b = coerce(std::move(b), tVariant, loc);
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
      if (ka == Kind::Char && kb == Kind::Char) return cmpNode<IntCmp>(op, std::move(a), std::move(b));
      if (strA && strB) {
        EP x = coerce(std::move(a), tStr, loc), y = coerce(std::move(b), tStr, loc);
        switch (op) {
          case Tok::Eq: return mk<StrCmp, CmpEq>(std::move(x), std::move(y), tBool);
          case Tok::Ne: return mk<StrCmp, CmpNe>(std::move(x), std::move(y), tBool);
          case Tok::Lt: return mk<StrCmp, CmpLt>(std::move(x), std::move(y), tBool);
          case Tok::Gt: return mk<StrCmp, CmpGt>(std::move(x), std::move(y), tBool);
          case Tok::Le: return mk<StrCmp, CmpLe>(std::move(x), std::move(y), tBool);
          default: return mk<StrCmp, CmpGe>(std::move(x), std::move(y), tBool);
        }
      }
      if (ka == Kind::Int && kb == Kind::Int) return cmpNode<IntCmp>(op, std::move(a), std::move(b));
      if (ta->isNumeric() && tb->isNumeric()) return cmpNode<RealCmp>(op, std::move(a), std::move(b));
      if ((ka == Kind::Bool && kb == Kind::Bool) || (ka == Kind::Enum && kb == Kind::Enum && ta->ordBase == tb->ordBase))
        return cmpNode<IntCmp>(op, std::move(a), std::move(b));
      bool refA = ka == Kind::Class || ka == Kind::ClassRef || ka == Kind::Nil || ka == Kind::Pointer || ka == Kind::DynArray || ka == Kind::ProcType;
      bool refB = kb == Kind::Class || kb == Kind::ClassRef || kb == Kind::Nil || kb == Kind::Pointer || kb == Kind::DynArray || kb == Kind::ProcType;
      if (refA && refB && (op == Tok::Eq || op == Tok::Ne)) {
        auto n = std::make_unique<ObjCmp>();
        n->a = std::move(a);
        n->b = std::move(b);
        n->ne = op == Tok::Ne;
        n->type = tBool;
        return n;
      }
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
      n->type = ta->elem ? ta : tb;
      n->a = std::move(a);
      n->b = std::move(b);
      return n;
    }
    if (ka == Kind::Int && kb == Kind::Int) {
      const Type* t = intResult(ta, tb);
      switch (op) {
        case Tok::Plus: return mkInt<OpAdd>(std::move(a), std::move(b), t);
        case Tok::Minus: return mkInt<OpSub>(std::move(a), std::move(b), t);
        case Tok::Star: return mkInt<OpMul>(std::move(a), std::move(b), t);
        case Tok::KwDiv: case Tok::KwMod:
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
        case Tok::KwShl: case Tok::KwShr: {
          // the left operand's size decides
          const Type* st = intResult(ta, ta);
          bool w32 = st->width() != IntWidth::None;
          if (op == Tok::KwShl) return w32 ? mkInt<OpShl32>(std::move(a), std::move(b), st) : mkInt<OpShl>(std::move(a), std::move(b), st);
          return w32 ? mkInt<OpShr32>(std::move(a), std::move(b), st) : mkInt<OpShr>(std::move(a), std::move(b), st);
        }
        case Tok::Slash: return mk<RealBin, OpRDiv>(std::move(a), std::move(b), tReal);
        default: return bad();
      }
    }
    if (ta->isNumeric() && tb->isNumeric()) {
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

  EP bindSetCons(const AstExpr& e, const Type* want, const Type* elemHint = nullptr) {
    auto s = std::make_unique<SetConsE>();
    s->loc = e.loc;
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
      if (lo->type->kind == Kind::Error) continue;
      if (!lo->type->isOrdinal()) {
        error(x->loc, "Ordinal type required");
        continue;
      }
      if (!elem) elem = lo->type;
      else if (elem->kind != lo->type->kind || (elem->kind == Kind::Enum && elem->ordBase != lo->type->ordBase)) {
        error(x->loc, "Incompatible types: '" + typeName(elem) + "' and '" + typeName(lo->type) + "'");
        continue;
      }
      allConst = allConst && lo->isConst && (!hi || hi->isConst);
      s->items.emplace_back(std::move(lo), std::move(hi));
    }
    if (want) s->type = want;
    else {
      Type* t = tt.add(Kind::Set, "");
      t->elem = elem;
      s->type = t;
    }
    s->isConst = allConst;
    return allConst ? fold(std::move(s)) : std::move(s);
  }

  // ---------- intrinsics ----------
  EP intrinsic(IntrinsicFn f, const std::vector<ExprP>& astArgs, Loc loc) {
    auto need = [&](size_t lo, size_t hi) {
      if (astArgs.size() < lo || astArgs.size() > hi) {
        error(loc, astArgs.size() < lo ? "Not enough actual parameters" : "Too many actual parameters");
        return false;
      }
      return true;
    };
    switch (f) {
      case IntrinsicFn::Length: {
        if (!need(1, 1)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        Kind k = a->type->kind;
        if (k == Kind::Error) return a;
        if (a->type->kind == Kind::Array) return constant(tInt, Value::ofInt(a->type->hi - a->type->lo + 1), loc);
        if (k == Kind::Char) return constant(tInt, Value::ofInt(1), loc);
        if (k != Kind::Str && k != Kind::DynArray && k != Kind::OpenArray && k != Kind::ConstArray && k != Kind::Variant) {
          error(loc, "Incompatible types: 'string or array' and '" + typeName(a->type) + "'");
          return errExpr(loc);
        }
        auto n = std::make_unique<LengthE>();
        bool c = a->isConst;
        n->a = std::move(a);
        n->type = tInt;
        n->loc = loc;
        n->isConst = c;
        return c ? fold(std::move(n)) : std::move(n);
      }
      case IntrinsicFn::SetLength: {
        if (!need(2, 16)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        if (a->type->kind == Kind::Error) return a;
        if (!a->addressable()) {
          error(loc, "Variable required");
          return errExpr(loc);
        }
        if (a->type->kind != Kind::Str && a->type->kind != Kind::DynArray) {
          error(loc, "Incompatible types: 'string or dynamic array' and '" + typeName(a->type) + "'");
          return errExpr(loc);
        }
        auto n = std::make_unique<SetLengthE>();
        n->arr = a->type->kind == Kind::DynArray ? a->type : nullptr;
        const Type* level = a->type;
        for (size_t k = 1; k < astArgs.size(); ++k) {
          if (k > 1 && (!level || level->kind != Kind::DynArray)) {
            error(astArgs[k]->loc, "Too many lengths for this array");
            return errExpr(loc);
          }
          level = level && level->kind == Kind::DynArray ? level->elem : nullptr;
          n->lens.push_back(coerceOrdinal(bindExpr(*astArgs[k]), loc));
        }
        n->target = std::move(a);
        n->type = tVoid;
        n->loc = loc;
        return n;
      }
      case IntrinsicFn::Copy: {
        if (!need(1, 3)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        Kind k = a->type->kind;
        if (k == Kind::Error) return a;
        bool array = k == Kind::DynArray || k == Kind::OpenArray || k == Kind::ConstArray;
        if (!array && k != Kind::Str && k != Kind::Char && k != Kind::Variant) {
          error(loc, "Incompatible types: 'string or dynamic array' and '" + typeName(a->type) + "'");
          return errExpr(loc);
        }
        if (!array && astArgs.size() != 3) {
          error(loc, astArgs.size() < 3 ? "Not enough actual parameters" : "Too many actual parameters");
          return errExpr(loc);
        }
        auto n = std::make_unique<CopyE>();
        n->array = array;
        if (array) {
          Type* t = tt.add(Kind::DynArray, "");
          t->elem = a->type->elem;
          n->type = a->type->kind == Kind::DynArray ? a->type : t;
        } else {
          n->type = tStr;
        }
        n->src = array ? std::move(a) : coerce(std::move(a), tStr, loc);
        if (astArgs.size() > 1) n->index = coerce(coerceOrdinal(bindExpr(*astArgs[1]), loc), tInt64, loc);
        if (astArgs.size() > 2) n->count = coerce(coerceOrdinal(bindExpr(*astArgs[2]), loc), tInt64, loc);
        n->loc = loc;
        return n;
      }
      case IntrinsicFn::High: case IntrinsicFn::Low: {
        if (!need(1, 1)) return errExpr(loc);
        bool low = f == IntrinsicFn::Low;
        Item it = bindItem(*astArgs[0]);
        const Type* t = it.k == Item::TypeRef ? it.type : nullptr;
        EP a;
        if (!t) {
          a = toValue(std::move(it), loc);
          t = a->type;
          if (t->kind == Kind::Error) return a;
        }
        if (t->isOrdinal() && (it.k == Item::TypeRef || t->kind != Kind::Str)) {
          if (it.k != Item::TypeRef && !(t->kind == Kind::Enum || t->kind == Kind::Bool || t->kind == Kind::Char || t->kind == Kind::Int)) {}
          return constant(t, Value::ofInt(low ? t->lo : t->hi), loc);
        }
        if (t->kind == Kind::Array) return constant(tInt, Value::ofInt(low ? t->lo : t->hi), loc);
        if (a && (t->kind == Kind::DynArray || t->kind == Kind::OpenArray || t->kind == Kind::ConstArray || t->kind == Kind::Str)) {
          auto n = std::make_unique<HighE>();
          n->a = std::move(a);
          n->low = low;
          n->str = t->kind == Kind::Str;
          n->type = tInt;
          n->loc = loc;
          return n;
        }
        error(loc, "Ordinal or array type required");
        return errExpr(loc);
      }
      case IntrinsicFn::Inc: case IntrinsicFn::Dec: {
        if (!need(1, 2)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        if (a->type->kind == Kind::Error) return a;
        if (!a->type->isOrdinal() || !a->writable()) {
          error(loc, a->writable() ? "Ordinal type required" : "Variable required");
          return errExpr(loc);
        }
        auto n = std::make_unique<IncDecE>();
        n->w = a->type->width();
        n->target = std::move(a);
        if (astArgs.size() == 2) n->step = coerceOrdinal(bindExpr(*astArgs[1]), loc);
        n->sign = f == IntrinsicFn::Inc ? 1 : -1;
        n->type = tVoid;
        n->loc = loc;
        return n;
      }
      case IntrinsicFn::Ord: case IntrinsicFn::Chr: case IntrinsicFn::Succ: case IntrinsicFn::Pred: {
        if (!need(1, 1)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        if (a->type->kind == Kind::Error) return a;
        if (a->type->kind == Kind::Variant) a = coerce(std::move(a), tInt64, loc);
        if (!a->type->isOrdinal()) {
          error(loc, "Ordinal type required");
          return errExpr(loc);
        }
        bool c = a->isConst;
        const Type* t = f == IntrinsicFn::Ord ? (a->type->width() == IntWidth::None || a->type->width() == IntWidth::U32 ? tInt64 : tInt)
                      : f == IntrinsicFn::Chr ? tChar : a->type;
        EP inner = std::move(a);
        if (f == IntrinsicFn::Succ || f == IntrinsicFn::Pred) {
          inner = mkInt<OpAdd>(std::move(inner), constant(tInt64, Value::ofInt(f == IntrinsicFn::Succ ? 1 : -1), loc), tInt64);
          inner->isConst = c;
        }
        auto r = std::make_unique<Retype>();
        r->a = std::move(inner);
        r->tag = t->kind == Kind::Bool ? VT::Bool : VT::Int;
        r->w = t->width();
        r->type = t;
        r->loc = loc;
        r->isConst = c;
        return c ? fold(std::move(r)) : std::move(r);
      }
      case IntrinsicFn::Assigned: {
        if (!need(1, 1)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        if (a->type->kind == Kind::Error) return a;
        auto n = std::make_unique<AssignedE>();
        n->a = std::move(a);
        n->type = tBool;
        n->loc = loc;
        return n;
      }
      case IntrinsicFn::Include: case IntrinsicFn::Exclude: {
        if (!need(2, 2)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        if (a->type->kind == Kind::Error) return a;
        if (a->type->kind != Kind::Set || !a->addressable()) {
          error(loc, "Set variable required");
          return errExpr(loc);
        }
        auto n = std::make_unique<InclExclE>();
        n->elem = coerceOrdinal(bindExpr(*astArgs[1]), loc);
        n->target = std::move(a);
        n->include = f == IntrinsicFn::Include;
        n->type = tVoid;
        n->loc = loc;
        return n;
      }
      case IntrinsicFn::FreeAndNil: {
        if (!need(1, 1)) return errExpr(loc);
        EP a = bindExpr(*astArgs[0]);
        if (a->type->kind == Kind::Error) return a;
        if (a->type->kind != Kind::Class || !a->addressable()) {
          error(loc, "Object variable required");
          return errExpr(loc);
        }
        auto n = std::make_unique<FreeE>();
        n->obj = std::move(a);
        n->andNil = true;
        n->destroySlot = destroyRoutine->vindex;
        n->type = tVoid;
        n->loc = loc;
        return n;
      }
    }
    return errExpr(loc);
  }

  // ---------- statements ----------
  SP bindStmt(const AstStmt* s) {
    if (!s) return nullptr;
    SP r = bindStmtInner(*s);
    if (r) r->loc = s->loc;
    return r;
  }

  SP block(const std::vector<StmtP>& list) {
    auto b = std::make_unique<Block>();
    for (auto& s : list)
      if (SP x = bindStmt(s.get())) b->list.push_back(std::move(x));
    return b;
  }

  EP condition(const AstExpr& e) {
    EP c = bindExpr(e);
    if (c->type->kind == Kind::Error) return c;
    if (c->type->kind == Kind::Variant) return coerce(std::move(c), tBool, e.loc);
    if (c->type->kind != Kind::Bool) {
      error(e.loc, "Type of expression must be Boolean");
      return errExpr(e.loc);
    }
    return c;
  }

  Routine* currentFunction() { return fn ? fn->r : nullptr; }

  SP bindStmtInner(const AstStmt& s) {
    switch (s.k) {
      case SK::Empty: return nullptr;
      case SK::Compound: return block(s.body);
      case SK::Assign: return bindAssign(s);
      case SK::Call: {
        Item it = bindItem(*s.a);
        EP e;
        if ((it.k == Item::Val && it.e->type->kind == Kind::ProcType && it.e->type->sig) ||
            (it.k == Item::Prop && it.prop->type && it.prop->type->kind == Kind::ProcType && it.prop->type->sig)) {
          EP pv = it.k == Item::Val ? std::move(it.e) : propAccess(it, {}, s.loc);
          e = callProc(std::move(pv), {}, s.loc);
        } else if (it.k == Item::Val) {
          e = std::move(it.e);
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
        x->then = bindStmt(s.s1.get());
        x->els = bindStmt(s.s2.get());
        return x;
      }
      case SK::While: {
        auto x = std::make_unique<WhileS>();
        x->cond = condition(*s.a);
        ++loopDepth;
        x->body = bindStmt(s.s1.get());
        --loopDepth;
        return x;
      }
      case SK::Repeat: {
        auto x = std::make_unique<RepeatS>();
        ++loopDepth;
        x->body = block(s.body);
        --loopDepth;
        x->cond = condition(*s.a);
        return x;
      }
      case SK::For: {
        auto x = std::make_unique<ForS>();
        EP v = bindExpr(*s.a);
        if (v->type->kind != Kind::Error) {
          if (!v->type->isOrdinal()) error(s.a->loc, "Ordinal type required");
          else if (!dynamic_cast<LocalVar*>(v.get()) && !dynamic_cast<GlobalVar*>(v.get()) && !dynamic_cast<OuterVar*>(v.get()))
            error(s.a->loc, "For loop control variable must be a simple local variable");
        }
        x->from = coerceLoop(bindExpr(*s.b), v->type, s.b->loc);
        x->to = coerceLoop(bindExpr(*s.c), v->type, s.c->loc);
        x->var = std::move(v);
        x->down = s.downto;
        ++loopDepth;
        x->body = bindStmt(s.s1.get());
        --loopDepth;
        return x;
      }
      case SK::Break: case SK::Continue: {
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

  int loopDepth = 0;
  int exceptDepth = 0;
  // Each used unit is compiled inside the one that names it: a chain of them nests the compiler.
  static constexpr int kMaxUnitDepth = 64;
  int unitDepth = 0;

  EP coerceLoop(EP e, const Type* t, Loc loc) {
    if (t->kind == Kind::Error || e->type->kind == Kind::Error) return e;
    if (e->type->kind == Kind::Variant) return coerce(std::move(e), t, loc);
    if (!e->type->isOrdinal() || (e->type->kind != t->kind) || (t->kind == Kind::Enum && t->ordBase != e->type->ordBase)) {
      error(loc, "Incompatible types: '" + typeName(t) + "' and '" + typeName(e->type) + "'");
      return errExpr(loc);
    }
    return e;
  }

  EP assignValue(EP v, const Type* t, Loc loc, const AstExpr& ast) {
    if (t->kind == Kind::Set && ast.k == EK::SetCons) v = bindSetCons(ast, t);
    bool lv = v->addressable();
    EP c = coerce(std::move(v), t, loc);
    if ((lv || dynamic_cast<ConstE*>(c.get())) && t->valueSemantic()) {
      auto d = std::make_unique<DeepCopyE>();
      d->a = std::move(c);
      d->type = t;
      return d;
    }
    if (t->kind == Kind::Set && dynamic_cast<ConstE*>(c.get())) {
      auto d = std::make_unique<DeepCopyE>();
      d->a = std::move(c);
      d->type = t;
      return d;
    }
    return c;
  }

  SP bindAssign(const AstStmt& s) {
    Item ti = bindItem(*s.a);
    EP target;
    if (ti.k == Item::Group) {
      // FuncName := value inside the function sets its result
      Routine* r = currentFunction();
      bool own = false;
      for (FnCtx* f = fn; f && !own; f = nullptr)
        for (Routine* g : ti.group)
          if (g == r) own = true;
      if (own && r->result) target = varNode(r->resultSlot, fn->level, false, r->result, s.a->loc);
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
    if (target->type->kind == Kind::Error) {
      bindExpr(*s.b);
      return nullptr;
    }
    if (!target->writable() || target->isConst) {
      error(s.a->loc, "Left side cannot be assigned to");
      return nullptr;
    }
    EP src = target->type->kind == Kind::ProcType ? bindValueOrRoutine(*s.b) : bindExpr(*s.b);
    EP v = assignValue(std::move(src), target->type, s.b->loc, *s.b);
    if (v->type->kind == Kind::Error) return nullptr;
    bool plainSlot = dynamic_cast<LocalVar*>(target.get()) || dynamic_cast<GlobalVar*>(target.get()) ||
                     dynamic_cast<RefVar*>(target.get()) || dynamic_cast<OuterVar*>(target.get());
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
    if (plainSlot && target->type->kind == Kind::Real) {
      auto x = std::make_unique<AssignReal>();
      x->target = std::move(target);
      x->value = std::move(v);
      return x;
    }
    auto x = std::make_unique<AssignS>();
    x->target = std::move(target);
    x->value = std::move(v);
    return x;
  }

  SP bindCase(const AstStmt& s) {
    auto x = std::make_unique<CaseS>();
    EP sel = bindExpr(*s.a);
    if (sel->type->kind == Kind::Variant) sel = coerce(std::move(sel), tInt64, s.a->loc);
    if (sel->type->kind != Kind::Error && !sel->type->isOrdinal()) error(s.a->loc, "Ordinal type required");
    const Type* st = sel->type;
    x->sel = std::move(sel);
    for (auto& arm : s.arms) {
      CaseS::Arm a;
      for (auto& [lo, hi] : arm.labels) {
        EP l = bindConst(*lo);
        EP h = hi ? bindConst(*hi) : nullptr;
        if (!l || (hi && !h)) continue;
        if (st->kind != Kind::Error && (l->type->kind != st->kind && !(st->kind == Kind::Int && l->type->kind == Kind::Int))) {
          error(lo->loc, "Incompatible types: '" + typeName(st) + "' and '" + typeName(l->type) + "'");
          continue;
        }
        int64_t lv = static_cast<ConstE*>(l.get())->v.i;
        int64_t hv = h ? static_cast<ConstE*>(h.get())->v.i : lv;
        a.ranges.emplace_back(lv, hv);
      }
      a.body = bindStmt(arm.body.get());
      x->arms.push_back(std::move(a));
    }
    if (s.hasElse) x->els = block(s.body2);
    return x;
  }

  SP bindWith(const AstStmt& s) {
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
      bool byRef = t->kind == Kind::Record && e->addressable();
      int slot = allocSlot(byRef ? nullptr : t);
      EP slotE = varNode(slot, curLevel(), false, t, w->loc);
      x->binds.emplace_back(std::move(e), std::move(slotE));
      x->byRef.push_back(byRef);
      inner.withs.push_back({t, slot, curLevel(), byRef});
    }
    Scope* saved = scope;
    scope = &inner;
    x->body = bindStmt(s.s1.get());
    scope = saved;
    return x;
  }

  SP bindTryExcept(const AstStmt& s) {
    auto x = std::make_unique<TryExceptS>();
    x->body = block(s.body);
    ++exceptDepth;
    for (auto& h : s.handlers) {
      TryExceptS::Handler hd;
      const Type* t = lookupQualifiedType(h.type);
      if (!t || t->kind != Kind::Class) {
        std::string n;
        for (auto& p : h.type) n += (n.empty() ? "" : ".") + p;
        error(h.loc, "Exception class expected: '" + n + "'");
        continue;
      }
      hd.cls = t->cls;
      Scope inner;
      inner.parent = scope;
      if (!h.var.empty()) {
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

  // ---------- declarations ----------
  void declareSym(Scope& s, const std::string& name, Sym sym, Loc loc) {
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

  void bindDecls(const AstDecls& decls, Scope& s, std::vector<SP>* inits, bool iface) {
    for (size_t i = 0; i < decls.items.size(); ++i) {
      const AstDecl& d = decls.items[i];
      switch (d.k) {
        case DK::Const: {
          if (d.type) {  // typed constant: an initialised variable
            const Type* t = resolveType(*d.type);
            declareVar(s, d.names[0], t, d.loc, d.value.get(), inits);
            break;
          }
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
          for (auto& n : d.names) declareVar(s, n, t, d.loc, d.value.get(), inits);
          break;
        }
        case DK::Type: {
          // a run of type declarations: classes are made first so they can refer to each other
          size_t j = i;
          while (j < decls.items.size() && decls.items[j].k == DK::Type) ++j;
          bindTypeRun(decls, i, j, s);
          i = j - 1;
          break;
        }
        case DK::Routine: bindRoutineDecl(*d.routine, s, iface); break;
      }
    }
  }

  void declareVar(Scope& s, const std::string& name, const Type* t, Loc loc, const AstExpr* init, std::vector<SP>* inits) {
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
      EP val;
      if (init->k == EK::SetCons && init->op == 1 && t->kind == Kind::Array) {
        // (a, b, c) for a static array
        auto ac = std::make_unique<ArrayCons>();
        for (auto& x : init->args) ac->items.push_back(coerce(bindExpr(*x), t->elem, x->loc));
        if (int64_t(ac->items.size()) != t->hi - t->lo + 1) error(init->loc, "Number of elements differs from declaration");
        struct StaticArr : Expr {
          EP inner;
          int64_t low;
          void eval(Runtime& rt, Value& out) override {
            inner->eval(rt, out);
            static_cast<ArrayData*>(out.h.get())->low = low;
            out.i = 1;
          }
        };
        auto sa = std::make_unique<StaticArr>();
        sa->inner = std::move(ac);
        sa->low = t->lo;
        sa->type = t;
        val = std::move(sa);
      } else {
        val = assignValue(bindExpr(*init), t, init->loc, *init);
      }
      as->value = std::move(val);
      inits->push_back(std::move(as));
    }
  }

  void bindTypeRun(const AstDecls& decls, size_t from, size_t to, Scope& s) {
    std::unordered_map<std::string, ClassInfo*> made;
    for (size_t k = from; k < to; ++k) {
      const AstDecl& d = decls.items[k];
      if (d.type->k == TK2::Class) {
        std::string l = lower(d.names[0]);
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
        if (c->complete) {
          error(d.loc, "Identifier redeclared: '" + d.names[0] + "'");
          continue;
        }
        defineClass(c, *d.type->cls);
        continue;
      }
      const Type* t = resolveType(*d.type, d.names[0]);
      if (d.type->k == TK2::Named && t->kind != Kind::Error && t->name.empty()) {
        const_cast<Type*>(t)->name = d.names[0];
      }
      declareSym(s, d.names[0], typeSym(t), d.loc);
    }
    for (auto& [l, c] : made)
      if (!c->complete) error(c->loc, "Type '" + c->name + "' is not yet completely defined");
  }

  void bindRoutineDecl(const AstRoutine& a, Scope& s, bool iface) {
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
      r->level = fn ? fn->level + 1 : 0;
      if (!sym) {
        Sym ns;
        ns.k = Sym::Routines;
        ns.loc = a.loc;
        s.syms[l] = ns;
        sym = s.find(l);
      }
      sym->routines.push_back(r);
    } else if (r->decl) {
      // the declaration may leave out the parameter list; the first one counts
    }
    if (iface || a.isForward || a.isExternal || !a.hasBody) {
      if (a.isExternal) error(a.loc, "External routines are not supported");
      return;
    }
    if (r->defined) {
      error(a.loc, "Identifier redeclared: '" + a.name + "'");
      return;
    }
    r->level = fn ? fn->level + 1 : 0;
    bindBody(r, a, nullptr);
  }

  void bindMethodBody(const AstRoutine& a) {
    const Type* ct = lookupTypeName(a.className);
    if (!ct || ct->kind != Kind::Class || ct->cls->isHost) {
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
    if (it->second.size() == 1 && a.params.empty() && !a.result) r = it->second[0];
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
    r->level = 0;
    bindBody(r, a, c);
  }

  void bindBody(Routine* r, const AstRoutine& a, ClassInfo* cls) {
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
      r->selfSlot = 0;
      allocSlot(cls->type);
    }
    for (auto& p : r->params) {
      int slot = allocSlot(p.type);
      Sym v;
      v.k = Sym::Var;
      v.type = p.type ? p.type : tVariant;
      v.slot = slot;
      v.level = ctx.level;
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
      params.syms["result"] = v;
    }
    scope = &params;
    Scope locals;
    locals.parent = &params;
    scope = &locals;
    std::vector<SP> inits;
    if (a.decls) bindDecls(*a.decls, locals, &inits, false);
    auto body = std::make_unique<Block>();
    for (auto& i : inits) body->list.push_back(std::move(i));
    if (a.body)
      for (auto& st : a.body->body)
        if (SP x = bindStmt(st.get())) body->list.push_back(std::move(x));
    r->single = body->list.size() == 1 ? body->list[0].get() : nullptr;
    r->body = std::move(body);
    r->frameSize = ctx.next;
    r->slotTypes = ctx.slotTypes;
    r->initTags.clear();
    for (const Type* t : ctx.slotTypes) r->initTags.push_back(simpleInitTag(t));
    r->defined = true;
    fn = savedFn;
    scope = savedScope;
    loopDepth = savedLoop;
    exceptDepth = savedExc;
  }

  // ---------- modules ----------
  std::unique_ptr<AstModule> parse(const std::string& text, const std::string& shownName) {
    int32_t id = diag.addFile(shownName);
    Preprocessor pp(diag, env.include, env.directive);
    pp.start(text, id);
    Parser p(pp, diag);
    return p.parseModule();
  }

  void useUnits(const std::vector<AstUse>& uses, Scope& s) {
    for (const AstUse& u : uses) {
      std::string l = lower(u.name);
      auto it = units.find(l);
      if (it != units.end()) {
        UnitInfo* ui = it->second.get();
        if (ui->busy) {
          error(u.loc, "Circular unit reference to '" + u.name + "'");
          continue;
        }
        if (std::find(builtinOrder.begin(), builtinOrder.end(), ui) == builtinOrder.end()) s.uses.push_back(ui);
        continue;
      }
      UnitSource src;
      std::string why;
      if (!env.findUnit || !env.findUnit(u.name, src, why)) {
        error(u.loc, why.empty() ? "File not found: '" + u.name + "'" : why);
        continue;
      }
      if (unitDepth >= kMaxUnitDepth) {
        error(u.loc, "Units used too deeply: '" + u.name + "'");
        continue;
      }
      UnitInfo* ui = makeUnit(u.name);
      ++unitDepth;
      compileUnit(ui, src);
      --unitDepth;
      s.uses.push_back(ui);
    }
  }

  // Binds a parsed unit into u: both sections with their uses lists, then its initialization and
  // finalization blocks.
  void bindUnitBody(UnitInfo* u, AstModule& ast) {
    std::vector<SP> inits;
    u->iface.parent = nullptr;
    scope = &u->iface;
    useUnits(ast.uses, u->iface);
    scope = &u->iface;
    bindDecls(ast.iface, u->iface, &inits, true);
    u->impl.parent = &u->iface;
    scope = &u->impl;
    useUnits(ast.implUses, u->impl);
    scope = &u->impl;
    bindDecls(ast.impl, u->impl, &inits, false);
    // interface routines and methods must have bodies
    for (auto& [n, sym] : u->iface.syms)
      if (sym.k == Sym::Routines)
        for (Routine* r : sym.routines)
          if (!r->defined && !r->isHost()) error(r->loc, "Unsatisfied forward or external declaration: '" + r->name + "'");
    auto initBlock = std::make_unique<Block>();
    for (auto& i : inits) initBlock->list.push_back(std::move(i));
    if (ast.init)
      for (auto& st : ast.init->body)
        if (SP x = bindStmt(st.get())) initBlock->list.push_back(std::move(x));
    prog.inits.push_back(std::move(initBlock));
    if (ast.fin) prog.fins.push_back(block(ast.fin->body));
  }

  void compileUnit(UnitInfo* ui, const UnitSource& src) {
    ui->busy = true;
    if (env.moduleStarted) env.moduleStarted(ui->name);
    auto ast = parse(src.text, src.shownName);
    int errorsBefore = int(diag.count());
    (void)errorsBefore;
    if (!ast->isUnit) error(ast->loc, "'unit' expected in '" + src.shownName + "'");
    FnCtx* savedFn = fn;
    Scope* savedScope = scope;
    fn = nullptr;
    bindUnitBody(ui, *ast);
    tt.asts.push_back(std::move(ast));
    fn = savedFn;
    scope = savedScope;
    ui->busy = false;
    ui->done = true;
    if (env.moduleStarted && !unitStack.empty()) env.moduleStarted(unitStack.back());
  }

  void checkClassBodies() {
    for (auto& c : tt.classes) {
      if (c->isHost) continue;
      for (auto& [n, ms] : c->methods)
        for (Routine* r : ms)
          if (!r->defined && !r->isAbstract && !r->isHost() && r->decl)
            error(r->loc, "Unsatisfied forward or external declaration: '" + c->name + "." + r->name + "'");
    }
  }

  void compile(const std::string& moduleName, const std::string& text) {
    setupSystem();
    for (const auto& n : env.builtinUnits) {
      if (units.count(lower(n))) continue;
      UnitInfo* u = makeUnit(n);
      u->done = true;
      builtinOrder.push_back(u);
    }
    scope = &regScope;
    materializeRegistrations();
    for (const auto& [name, src] : env.preludes) {
      UnitInfo* u = units[lower(name)].get();
      u->done = false;
      // the prelude's declarations go into the unit's own interface, beside its registrations
      compileUnit(u, UnitSource{src, name});
    }
    int preludeErrors = int(diag.count());
    if (preludeErrors) return;
    unitStack.push_back(moduleName);
    if (env.moduleStarted) env.moduleStarted(moduleName);
    auto ast = parse(text, moduleName);
    if (diag.count() > 0) return;  // syntax errors: binding would only add follow-on errors
    if (ast->isUnit) {
      UnitInfo* u = makeUnit(ast->name.empty() ? moduleName : ast->name);
      // compile the unit text already parsed
      u->busy = true;
      fn = nullptr;
      bindUnitBody(u, *ast);
      u->busy = false;
    } else {
      Scope main;
      main.parent = nullptr;
      fn = nullptr;
      scope = &main;
      useUnits(ast->uses, main);
      if (env.moduleStarted) env.moduleStarted(moduleName);
      scope = &main;
      std::vector<SP> inits;
      bindDecls(ast->impl, main, &inits, false);
      auto mainBlock = std::make_unique<Block>();
      for (auto& i : inits) mainBlock->list.push_back(std::move(i));
      if (ast->init)
        for (auto& st : ast->init->body)
          if (SP x = bindStmt(st.get())) mainBlock->list.push_back(std::move(x));
      prog.inits.push_back(std::move(mainBlock));
      for (auto& [n, sym] : main.syms)
        if (sym.k == Sym::Routines)
          for (Routine* r : sym.routines)
            if (!r->defined && !r->isHost()) error(r->loc, "Unsatisfied forward or external declaration: '" + r->name + "'");
      scope = nullptr;
    }
    checkClassBodies();
    tt.asts.push_back(std::move(ast));
  }
};

Binder::Binder(Diagnostics& diag, Program& prog, Env env) : impl_(std::make_unique<Impl>(diag, prog, std::move(env))) {}
Binder::~Binder() = default;
void Binder::compile(const std::string& moduleName, const std::string& text) { impl_->compile(moduleName, text); }

}  // namespace orv::script
