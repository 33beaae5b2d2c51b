// Name lookup and type resolution.

#include "script/BinderImpl.h"

#include <algorithm>
#include <set>

namespace orv::script {

// Splits on dots, so "U.T" gives {"U","T"} and "T" gives {"T"}. Empty segments are kept, so "a..b"
// gives three parts and resolves to null.
const Type* Binder::Impl::lookupTypeName(const std::string& dotted) {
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

const Type* Binder::Impl::lookupQualifiedType(const std::vector<std::string>& q) {
  // A two-part name looks only in that unit's interface. An unknown unit yields null with no
  // fallback to ordinary lookup. Any other part count except one yields null, as does any non-type
  // symbol.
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

Sym* Binder::Impl::findInUnits(const std::vector<UnitInfo*>& list, const std::string& l) {
  // Searches from the last unit in the list to the first, so later units shadow earlier ones.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (Sym* s = (*it)->iface.find(l)) return s;
  return nullptr;
}

// Plain symbol lookup (no members of Self or with-objects).
Sym* Binder::Impl::lookup(const std::string& l) {
  // Walks from the innermost scope outward, checking each scope's own symbols before its used
  // units. Then it tries the registered scope, then builtin units in builtinOrder. Callers pass
  // lowercased names.
  for (Scope* s = scope; s; s = s->parent) {
    if (Sym* x = s->find(l)) return x;
    if (Sym* x = findInUnits(s->uses, l)) return x;
  }
  if (Sym* x = regScope.find(l)) return x;
  for (UnitInfo* u : builtinOrder)
    if (Sym* x = u->iface.find(l)) return x;
  return nullptr;
}

const Type* Binder::Impl::resolveTypeQuiet(const AstType& t, const std::string& name) {
  // Resolves tentatively. Any diagnostics added during the attempt are removed by truncating
  // diag.errors to its earlier size, and null is returned. An Error type also yields null.
  int before = int(diag.count());
  const Type* r = resolveType(t, name);
  if (int(diag.count()) > before) {
    diag.errors.resize(size_t(before));
    return nullptr;
  }
  return r && r->kind != Kind::Error ? r : nullptr;
}

const Type* Binder::Impl::resolveType(const AstType& t, const std::string& name) {
  // name is given to newly created types. Every failure is reported and returns tError, so callers
  // test for kind Error rather than null.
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
      // Each resolution creates a new procedural type. Its signature is declared as an ownerless
      // routine.
      Type* r = tt.add(Kind::ProcType, name);
      r->sig = declareRoutine(*t.proc, nullptr);
      r->ofObject = t.ofObject;
      return r;
    }
    case TK2::Enum: {
      Type* e = tt.add(Kind::Enum, name);
      e->enumNames = t.enumNames;
      e->ordBase = e;
      // Values count up from 0, and an explicit value resets the counter. For (a, b=5, c) this
      // gives 0, 5, 6 with lo 0 and hi 6. Each name becomes an Int-valued constant in the current
      // scope, overwriting any same-named entry there.
      int64_t next = 0;
      for (size_t k = 0; k < t.enumNames.size(); ++k) {
        if (k < t.enumValues.size() && t.enumValues[k]) {
          EP v = bindConst(*t.enumValues[k]);
          if (v && (v->type->kind == Kind::Int || v->type->kind == Kind::Enum || v->type->kind == Kind::Char))
            next = static_cast<ConstE*>(v.get())->v.i;
          else if (v)
            error(t.enumValues[k]->loc, "Ordinal constant expected");
        }
        e->enumValues.push_back(next);
        e->lo = k == 0 ? next : std::min(e->lo, next);
        e->hi = k == 0 ? next : std::max(e->hi, next);
        Sym c;
        c.k = Sym::Const;
        c.type = e;
        c.cval = Value::ofInt(next);
        scope->syms[lower(t.enumNames[k])] = c;
        // The increment goes through uint64_t, so it wraps instead of overflowing a signed
        // integer.
        next = int64_t(uint64_t(next) + 1);
      }
      // With no names, hi is set to -1.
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
      // The subrange takes the low bound's kind and width. Its ordBase points to the base type, so
      // subranges of one enum stay compatible in coerceLoop. Enum names and values are copied for
      // printing.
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
      // Elements must be ordinal with lo at least 0 and hi at most 255. A subrange 1..300, for
      // example, is rejected.
      if (!el->isOrdinal() || el->lo < 0 || el->hi > 255) {
        error(t.loc, "Sets may have at most 256 elements");
        return tError;
      }
      Type* r = tt.add(Kind::Set, name);
      r->elem = el;
      return r;
    }
    case TK2::Array: {
      // An array of const has element type tVarRec. Open arrays are always unnamed. An array with
      // no dimensions is dynamic.
      const Type* el = t.ofConst ? tVarRec : resolveType(*t.elem);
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
      // Dimensions are built from last to first. array[1..2, 0..9] of T becomes an array over 1..2
      // of an array over 0..9 of T, and only the outermost level gets the name.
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
        // inner is the element count of the fixed arrays already built. In the example, at the
        // outer dimension inner is 10, giving 2*10 = 20 Values, and that total must fit within
        // kMaxScriptBytes.
        for (const Type* x = cur; x && x->kind == Kind::Array; x = x->elem) inner *= uint64_t(x->hi - x->lo) + 1;
        if ((uint64_t(hi - lo) + 1) * inner > kMaxScriptBytes / sizeof(Value)) {
          error(t.dims[k]->loc, "Array too large");
          return tError;
        }
        Type* r = tt.add(Kind::Array, k == 0 ? name : "");
        r->index = ix;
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
      // Fields are indexed in declaration order. A case-insensitive duplicate is reported but
      // still added.
      for (const AstField& f : t.fields) {
        const Type* ft = resolveType(*f.type);
        for (const std::string& n : f.names) {
          if (!seen.insert(lower(n)).second) error(f.loc, "Identifier redeclared: '" + n + "'");
          r->fields.push_back({n, ft, int(r->fields.size())});
        }
      }
      if (t.cls) defineRecordMembers(r, *t.cls, name);
      return r;
    }
    case TK2::ClassRef: {
      const Type* c = lookupQualifiedType(t.qname);
      if (!c || c->kind != Kind::Class) {
        error(t.loc, "Class type expected");
        return tError;
      }
      // Yields the class-reference type stored on the named class.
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

void Binder::Impl::defineClass(ClassInfo* c, const AstClassBody& body) {
  // The parent defaults to objectClass. Only the first listed parent is used, and it must already
  // be complete.
  ClassInfo* parent = objectClass;
  if (body.parents.size() > 1) error(c->loc, "Interfaces are not supported: '" + body.parents[1] + "'");
  if (!body.parents.empty()) {
    const Type* pt = lookupTypeName(body.parents[0]);
    if (!pt || pt->kind != Kind::Class)
      error(c->loc, "Undeclared class '" + body.parents[0] + "'");
    else if (!pt->cls->complete)
      error(c->loc, "Class '" + pt->cls->name + "' is not yet completely defined");
    else
      parent = pt->cls;
  }
  setParent(c, parent);
  for (const AstField& f : body.fields) {
    const Type* ft = resolveType(*f.type);
    for (const std::string& n : f.names) {
      if (c->fieldIndex.count(lower(n))) error(f.loc, "Identifier redeclared: '" + n + "'");
      // Each field's index is the current size of fieldTypes. Names are stored lowercased in
      // fieldIndex and as written in ownFields.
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
  // Properties come last, so their read and write names can find the fields and methods declared
  // above.
  defineProperties(c, body.props);
}

// Methods and properties of a record: they live in a class body of their own that is no class
// (no parent, no virtual methods); the record type is declared first, so that they may name it.
void Binder::Impl::defineRecordMembers(Type* r, const AstClassBody& body, const std::string& name) {
  // The ClassInfo is owned by tt.classes. It mirrors the record's field names and indices, so
  // member lookup works as for classes.
  tt.classes.push_back(std::make_unique<ClassInfo>());
  ClassInfo* c = tt.classes.back().get();
  c->name = name.empty() ? "record" : name;
  c->isRecord = true;
  c->type = r;
  c->complete = true;
  for (const FieldInfo& f : r->fields) {
    c->fieldIndex[lower(f.name)] = f.index;
    c->fieldTypes.push_back(f.type);
  }
  r->cls = c;
  // The name is only declared if the current scope lacks it. This lets method signatures bound
  // below name the record.
  if (!name.empty() && scope && !scope->find(lower(name))) declareType(*scope, name, r);
  for (const auto& m : body.methods) {
    // These violations are reported, but the method is still declared and added.
    if (m->isVirtual || m->isOverride || m->isAbstract) error(m->loc, "Record methods cannot be virtual");
    if (m->kind == RK::Destructor) error(m->loc, "Records cannot have destructors");
    if (m->kind == RK::Constructor && m->params.empty()) error(m->loc, "Parameterless constructors not allowed on record types");
    Routine* rr = declareRoutine(*m, c);
    addMethod(c, rr, *m);
  }
  defineProperties(c, body.props);
}

void Binder::Impl::defineProperties(ClassInfo* c, const std::vector<AstProperty>& props) {
  for (const AstProperty& p : props) {
    // Each property gets a new PropertyInfo owned by tt.props. Registration is by lowercased name,
    // replacing any earlier entry.
    tt.props.push_back(std::make_unique<PropertyInfo>());
    PropertyInfo* pi = tt.props.back().get();
    pi->name = p.name;
    if (!p.type) {
      // redeclaration of an inherited property (to change visibility)
      if (PropertyInfo* inh = c->parent ? c->parent->findProp(lower(p.name)) : nullptr)
        *pi = *inh;
      else
        error(p.loc, "Property type expected");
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
      // A field is accepted only for properties with no index parameters and no index value.
      // Otherwise the name must be a method group. A field is tried before a method of the same
      // name.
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
    // When several properties are marked default, the last one processed wins.
    if (p.isDefault) c->defaultProp = pi;
    c->props[lower(p.name)] = pi;
  }
}

Routine* Binder::Impl::declareRoutine(const AstRoutine& a, ClassInfo* owner) {
  Routine* r = tt.addRoutine();
  r->name = a.name;
  r->kind = a.kind;
  r->owner = owner;
  r->isClassMethod = a.isClassMethod;
  r->isOverload = a.isOverload;
  r->loc = a.loc;
  r->decl = &a;
  // Each name in a parameter group gets its own ParamInfo sharing the group's type, mode and
  // default. Untyped parameters get a null type.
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

// Compares parameter counts, parameter types by pointer identity, by-reference passing and result
// type. Names and defaults are ignored, and two procedures with null results match.
bool Binder::Impl::sameSignature(const Routine* a, const Routine* b) {
  if (a->params.size() != b->params.size()) return false;
  for (size_t k = 0; k < a->params.size(); ++k)
    if (a->params[k].type != b->params[k].type || a->params[k].byRef() != b->params[k].byRef()) return false;
  return a->result == b->result;
}

}  // namespace orv::script
