// The intrinsic routines compiled in place: Copy, Length, SetLength, High, Low, Inc, Dec and the like.

#include "script/BinderImpl.h"

namespace orv::script {

// Each case first checks the argument count with need, then binds the arguments itself. An
// argument whose type is Error is returned as it is, so one fault yields one message. Every other
// failure reports an error and returns errExpr.
EP Binder::Impl::intrinsic(IntrinsicFn f, const std::vector<ExprP>& astArgs, Loc loc) {
  // Both bounds are inclusive, and the message depends on which side failed: Length() with no
  // arguments gives "Not enough actual parameters".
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
      // A static array's length is a constant taken from its bounds: array[3..7] gives 7 - 3 + 1 =
      // 5.
      if (a->type->kind == Kind::Array) return constant(tInt, Value::ofInt(a->type->hi - a->type->lo + 1), loc);
      // A Char counts as a one-character string, so its length is the constant 1.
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
      // A constant argument is folded now, so Length('abc') becomes a constant rather than a
      // LengthE node.
      return c ? fold(std::move(n)) : std::move(n);
    }
    case IntrinsicFn::SetLength: {
      // The target plus up to 15 lengths.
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
      // The first length applies to the target, and each further one descends one level of dynamic
      // array. For array of array of Integer, SetLength(a, 2, 3) passes, but a fourth argument
      // meets Integer and fails. For a string, level becomes null after the first length, so a
      // second length fails.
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
      // Arrays accept one to three arguments, while strings, chars and variants need exactly
      // three.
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
        // A dynamic array keeps its own type; an open or const array gets a new dynamic array type
        // with the same element type.
        Type* t = tt.add(Kind::DynArray, "");
        t->elem = a->type->elem;
        n->type = a->type->kind == Kind::DynArray ? a->type : t;
      } else {
        n->type = tStr;
      }
      // Non-array sources are coerced to string, so Char and Variant arguments are copied as
      // strings.
      n->src = array ? std::move(a) : coerce(std::move(a), tStr, loc);
      // Index and count are widened to Int64; when absent they stay null on the node.
      if (astArgs.size() > 1) n->index = coerce(coerceOrdinal(bindExpr(*astArgs[1]), loc), tInt64, loc);
      if (astArgs.size() > 2) n->count = coerce(coerceOrdinal(bindExpr(*astArgs[2]), loc), tInt64, loc);
      n->loc = loc;
      return n;
    }
    case IntrinsicFn::High:
    case IntrinsicFn::Low: {
      if (!need(1, 1)) return errExpr(loc);
      bool low = f == IntrinsicFn::Low;
      Item it = bindItem(*astArgs[0]);
      // A type name is used as it is; anything else is bound as a value, whose type is then
      // examined.
      const Type* t = it.k == Item::TypeRef ? it.type : nullptr;
      EP a;
      if (!t) {
        a = toValue(std::move(it), loc);
        t = a->type;
        if (t->kind == Kind::Error) return a;
      }
      // the bound has the type of the ordinal or of the array's index: High(Boolean) is True
      auto bound = [&](const Type* ty) {
        // The bounds come from t, and ty only gives the result type. For array[Boolean] of X, High
        // yields True because the index type is Boolean rather than an integer.
        int64_t v = low ? t->lo : t->hi;
        return constant(ty, ty->kind == Kind::Bool ? Value::ofBool(v != 0) : Value::ofInt(v), loc);
      };
      // A string value goes on to HighE for its run-time length; a string named as a type takes
      // its static bound here.
      if (t->isOrdinal() && (it.k == Item::TypeRef || t->kind != Kind::Str)) return bound(t);
      if (t->kind == Kind::Array) return bound(t->index && t->index->kind != Kind::Int ? t->index : tInt);
      // Only a value reaches HighE: naming a dynamic array type, rather than a variable of that
      // type, falls through to the error.
      if (a && (t->kind == Kind::DynArray || t->kind == Kind::OpenArray || t->kind == Kind::ConstArray || t->kind == Kind::Str)) {
        auto n = std::make_unique<HighE>();
        n->a = std::move(a);
        n->low = low;
        n->str = t->kind == Kind::Str;
        n->open = t->kind == Kind::OpenArray || t->kind == Kind::ConstArray;
        n->type = tInt;
        n->loc = loc;
        return n;
      }
      error(loc, "Ordinal or array type required");
      return errExpr(loc);
    }
    case IntrinsicFn::Inc:
    case IntrinsicFn::Dec: {
      if (!need(1, 2)) return errExpr(loc);
      EP a = bindExpr(*astArgs[0]);
      if (a->type->kind == Kind::Error) return a;
      // A target that is not writable reports "Variable required" even when it is also not
      // ordinal.
      if (!a->type->isOrdinal() || !a->writable()) {
        error(loc, a->writable() ? "Ordinal type required" : "Variable required");
        return errExpr(loc);
      }
      auto n = std::make_unique<IncDecE>();
      n->w = a->type->width();
      n->target = std::move(a);
      // Without a second argument, step stays null.
      if (astArgs.size() == 2) n->step = coerceOrdinal(bindExpr(*astArgs[1]), loc);
      n->sign = f == IntrinsicFn::Inc ? 1 : -1;
      n->type = tVoid;
      n->loc = loc;
      return n;
    }
    case IntrinsicFn::Ord:
    case IntrinsicFn::Chr:
    case IntrinsicFn::Succ:
    case IntrinsicFn::Pred: {
      if (!need(1, 1)) return errExpr(loc);
      EP a = bindExpr(*astArgs[0]);
      if (a->type->kind == Kind::Error) return a;
      // A variant is converted to Int64 first so that it passes the ordinal check.
      if (a->type->kind == Kind::Variant) a = coerce(std::move(a), tInt64, loc);
      if (!a->type->isOrdinal()) {
        error(loc, "Ordinal type required");
        return errExpr(loc);
      }
      bool c = a->isConst;
      // Ord of a 64-bit or unsigned 32-bit operand gives Int64, so Cardinal values above the
      // Integer range still fit; any other width gives Integer. Chr gives Char, and Succ and Pred
      // keep the operand's type.
      const Type* t = f == IntrinsicFn::Ord   ? (a->type->width() == IntWidth::None || a->type->width() == IntWidth::U32 ? tInt64 : tInt)
                      : f == IntrinsicFn::Chr ? tChar
                                              : a->type;
      EP inner = std::move(a);
      if (f == IntrinsicFn::Succ || f == IntrinsicFn::Pred) {
        // Succ and Pred add +1 or -1 in Int64, and the Retype below restores the operand's type.
        // For an enum value of ordinal 2, Succ yields ordinal 3 typed as that enum.
        inner = mkInt<OpAdd>(std::move(inner), constant(tInt64, Value::ofInt(f == IntrinsicFn::Succ ? 1 : -1), loc), tInt64);
        inner->isConst = c;
      }
      auto r = std::make_unique<Retype>();
      r->a = std::move(inner);
      // Booleans keep a Bool tag so that the retyped value stays a boolean; every other result is
      // tagged as an integer.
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
    case IntrinsicFn::Include:
    case IntrinsicFn::Exclude: {
      if (!need(2, 2)) return errExpr(loc);
      EP a = bindExpr(*astArgs[0]);
      if (a->type->kind == Kind::Error) return a;
      // The set must be addressable, because the element is added or removed in place.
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
    case IntrinsicFn::SizeOf: {
      if (!need(1, 1)) return errExpr(loc);
      Item it = bindItem(*astArgs[0]);
      const Type* t = it.k == Item::TypeRef ? it.type : nullptr;
      if (!t) {
        EP a = toValue(std::move(it), loc);  // only its type counts: the expression is not run
        t = a->type;
      }
      if (t->kind == Kind::Error) return errExpr(loc);
      // A negative size means the type has none, and that is reported as an invalid argument.
      int64_t n = sizeOfType(t);
      if (n < 0) {
        error(loc, "Invalid argument to SizeOf: '" + typeName(t) + "'");
        return errExpr(loc);
      }
      return constant(tInt, Value::ofInt(n), loc);
    }
    case IntrinsicFn::Val: {
      if (!need(3, 3)) return errExpr(loc);
      EP text = bindExpr(*astArgs[0]);
      EP target = bindExpr(*astArgs[1]);
      EP code = bindExpr(*astArgs[2]);
      for (EP* e : {&text, &target, &code})
        if ((*e)->type->kind == Kind::Error) return std::move(*e);
      if (!text->type->isStrLike()) return mismatch(std::move(text), tStr, astArgs[0]->loc);
      if (!target->writable() || !code->writable()) {
        error(loc, "Variable required");
        return errExpr(loc);
      }
      if (target->type->kind != Kind::Int && target->type->kind != Kind::Real) {
        error(astArgs[1]->loc, "Val needs an integer or real variable, not '" + typeName(target->type) + "'");
        return errExpr(loc);
      }
      if (code->type->kind != Kind::Int) return mismatch(std::move(code), tInt, astArgs[2]->loc);
      auto n = std::make_unique<ValE>();
      n->real = target->type->kind == Kind::Real;
      n->currency = target->type->isCurrency;
      n->w = target->type->width();
      // Width None parses as 64 bits, and every other integer width as 32 bits.
      n->bits = n->w == IntWidth::None ? 64 : 32;
      n->codeW = code->type->width();
      n->text = coerce(std::move(text), tStr, loc);
      n->target = std::move(target);
      n->code = std::move(code);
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
      // Destroy is called through its virtual index, so destroyRoutine must be set before any
      // FreeAndNil is bound.
      n->destroySlot = destroyRoutine->vindex;
      n->type = tVoid;
      n->loc = loc;
      return n;
    }
  }
  // Every enumerator has its own case, so this is reached only for a value outside the
  // enumeration.
  return errExpr(loc);
}

namespace {
// Sizes and alignments of record fields as the dialect lays them out ({$A8}).
struct Layout {
  int64_t size, align;
};
}  // namespace

int64_t Binder::Impl::sizeOfType(const Type* t) {
  // A std::function is used because the lambda calls itself for array elements and record fields.
  // A -1 size from any part propagates to the whole.
  std::function<Layout(const Type*)> layout = [&](const Type* x) -> Layout {
    switch (x->kind) {
      case Kind::Int:
      case Kind::Char:
      case Kind::Enum: {
        // The default covers Int64 and the other wide or unsized widths, giving 8 bytes.
        switch (x->width()) {
          case IntWidth::S8:
          case IntWidth::U8: return {1, 1};
          case IntWidth::S16:
          case IntWidth::U16: return {2, 2};
          case IntWidth::S32:
          case IntWidth::U32: return {4, 4};
          default: return {8, 8};
        }
      }
      case Kind::Bool: return {1, 1};
      // Only a real type named Single, in any case, is 4 bytes; every other real is 8.
      case Kind::Real: return lower(x->name) == "single" ? Layout{4, 4} : Layout{8, 8};
      case Kind::Variant: return {24, 8};
      case Kind::Set: {
        // The size is the byte span covering the element range, and a set without an element type
        // counts as 0..255, giving 32 bytes. For 3..20 the span is 20/8 - 3/8 + 1 = 3 bytes, with
        // alignment 1.
        int64_t lo = x->elem ? x->elem->lo : 0, hi = x->elem ? x->elem->hi : 255;
        int64_t n = hi / 8 - lo / 8 + 1;
        return {n, n == 2 || n == 4 ? n : 1};
      }
      case Kind::Array: {
        Layout e = layout(x->elem);
        if (e.size < 0) return e;
        return {e.size * (x->hi - x->lo + 1), e.align};
      }
      case Kind::Record: {
        int64_t size = 0, align = 1;
        for (const FieldInfo& f : x->fields) {
          Layout e = layout(f.type);
          if (e.size < 0) return e;
          // Each field starts at the next multiple of its alignment. A Byte followed by an Integer
          // gives 1, then rounds to 4, then adds 4 for 8; the total is finally rounded up to the
          // largest alignment.
          size = (size + e.align - 1) / e.align * e.align + e.size;
          align = std::max(align, e.align);
        }
        return {(size + align - 1) / align * align, align};
      }
      // An of-object procedural value takes twice the size of a plain routine pointer.
      case Kind::ProcType: return x->ofObject ? Layout{16, 8} : Layout{8, 8};
      case Kind::Str:
      case Kind::DynArray:
      case Kind::Class:
      case Kind::ClassRef:
      case Kind::Pointer:
      case Kind::Nil: return {8, 8};
      // Any kind not listed has no size, which SizeOf reports as an error.
      default: return {-1, 1};
    }
  };
  return layout(t).size;
}

}  // namespace orv::script
