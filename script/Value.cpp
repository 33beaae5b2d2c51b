/*
 * Implements the helpers declared for run-time values and types. Nested heap blocks are freed
 * iteratively. Records, static arrays and sets get deep copies. Reals convert to integers with
 * range faults, and script allocations are size-checked. Numbers, dates and values get their text
 * forms. A slot is set to the zero value of its binder Type, and types get their storage width and
 * display name.
 */
#include "script/Value.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "script/Currency.h"
#include "script/DateSerial.h"
#include "script/Runtime.h"
#include "script/Types.h"

namespace orv::script {

// Each value's block moves into a thread-local queue, and only the outermost call drains it. A
// block's destructor (RecordData, ArrayData, ObjectData) calls back in while draining is true, so
// it just queues its children and returns. A long chain is therefore freed in this loop, not
// through nested destructors.
void releaseLater(std::vector<Value>& values) noexcept {
  thread_local std::vector<std::shared_ptr<void>> pending;
  thread_local bool draining = false;
  for (Value& v : values)
    if (v.h) pending.push_back(std::move(v.h));
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    // Taken off the queue before reset, because reset may push more blocks and reallocate the
    // vector.
    std::shared_ptr<void> last = std::move(pending.back());
    pending.pop_back();
    last.reset();  // may queue the blocks it held
  }
  draining = false;
}

// Records, static arrays and sets are copied block by block. Dynamic arrays, objects and
// everything else fall through to plain assignment and share the block.
void deepCopy(const Value& from, Value& to) {
  if (from.t == VT::Rec && from.h) {
    auto src = static_cast<const RecordData*>(from.h.get());
    auto r = std::make_shared<RecordData>();
    r->fields.resize(src->fields.size());
    for (size_t k = 0; k < src->fields.size(); ++k) deepCopy(src->fields[k], r->fields[k]);
    to.t = VT::Rec;
    to.h = std::move(r);
    return;
  }
  if (from.t == VT::Arr && from.h && from.i == 1) {  // i == 1 marks a static array
    auto src = static_cast<const ArrayData*>(from.h.get());
    auto a = std::make_shared<ArrayData>();
    a->low = src->low;
    a->items.resize(src->items.size());
    for (size_t k = 0; k < src->items.size(); ++k) deepCopy(src->items[k], a->items[k]);
    to.t = VT::Arr;
    to.i = 1;
    to.h = std::move(a);
    return;
  }
  if (from.t == VT::Set && from.h) {
    to.t = VT::Set;
    to.h = std::make_shared<SetData>(*static_cast<const SetData*>(from.h.get()));
    return;
  }
  to = from;
}

int64_t realToInt(double r) {
  // 2^63 is exactly representable; everything below it in magnitude converts
  if (!(r > -9223372036854775808.0 - 1024.0 && r < 9223372036854775808.0)) fault("EInvalidOp", "Invalid floating point operation");
  if (r <= -9223372036854775808.0) return INT64_MIN;
  // The cast truncates toward zero, e.g. -2.7 gives -2.
  return int64_t(r);
}

void checkSize(uint64_t count, uint64_t itemBytes) {
  // Dividing the limit instead of multiplying keeps count * itemBytes from overflowing. With
  // 8-byte items, up to 33554432 items pass. itemBytes 0 never faults.
  if (itemBytes && count > kMaxScriptBytes / itemBytes) fault("EOutOfMemory", "Out of memory");
}

std::string floatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  // 15 significant digits, upper-case exponent, no trailing zeros: 0.1 gives "0.1", 1e20 gives
  // "1E+20", which is then rewritten.
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  // "1E+20" -> "1E20", "1E-05" -> "1E-5": the classic general format
  size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex = ex.substr(1);
    while (ex.size() > 1 && ex[0] == '0') ex = ex.substr(1);
    s = mant + "E" + (neg ? "-" : "") + ex;
  }
  return s;
}

std::string dateTimeToStr(double v) {
  DateParts p = decodeDateTime(v);
  int y = p.y, mo = p.mo, d = p.d;
  // Shown to the second, rounded, never past the day's last second.
  int secs = p.h * 3600 + p.mi * 60 + p.s + (p.ms >= 500 ? 1 : 0);
  if (secs >= SecsPerDay) secs = SecsPerDay - 1;
  char buf[64];
  // A time that rounds to zero seconds (00:00:00.400 included) prints as the date alone.
  if (secs == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

std::string valueToText(const Value& v) {
  switch (v.t) {
    case VT::Empty:
    case VT::Null: return {};
    case VT::Int: return std::to_string(v.i);
    case VT::Real: return floatToStr(v.r);
    case VT::Bool: return v.i ? "True" : "False";
    case VT::Str: return v.s;
    case VT::Date: return dateTimeToStr(v.r);
    case VT::Cur: return currencyDigits(v.i);
    // A reference prints its target; a null reference prints "".
    case VT::Ref: return v.ref ? valueToText(*v.ref) : std::string();
    // Objects, arrays, records, sets, class references and pointers have no text form here.
    default: return {};
  }
}

// Clearing first releases the slot's old string and block; a null type leaves the slot Empty.
void initValue(const Type* t, Value& v) {
  v.s.clear();
  v.h.reset();
  v.i = 0;
  if (!t) {
    v.t = VT::Empty;
    return;
  }
  switch (t->kind) {
    case Kind::Int:
    case Kind::Char:
    case Kind::Enum: v.t = VT::Int; break;
    case Kind::Bool: v.t = VT::Bool; break;
    case Kind::Real:
      v.t = t->isCurrency ? VT::Cur : VT::Real;  // i, and so r, is 0
      break;
    case Kind::Str: v.t = VT::Str; break;
    case Kind::Variant: v.t = VT::Empty; break;
    case Kind::Set:
      v.t = VT::Set;
      v.h = std::make_shared<SetData>();
      break;
    case Kind::Record: {
      auto r = std::make_shared<RecordData>();
      r->fields.resize(t->fields.size());
      for (size_t k = 0; k < t->fields.size(); ++k) initValue(t->fields[k].type, r->fields[k]);
      v.t = VT::Rec;
      v.h = std::move(r);
      break;
    }
    case Kind::Array: {
      auto a = std::make_shared<ArrayData>();
      a->low = t->lo;
      // A static array gets hi - lo + 1 items indexed from lo: array[1..3] gives three items with
      // low 1. An inverted range gives none.
      int64_t n = t->hi - t->lo + 1;
      a->items.resize(size_t(n > 0 ? n : 0));
      for (auto& item : a->items) initValue(t->elem, item);
      v.t = VT::Arr;
      // The mark deepCopy reads to copy the array by value. Dynamic arrays keep i 0 and start with
      // no block.
      v.i = 1;
      v.h = std::move(a);
      break;
    }
    case Kind::DynArray:
    case Kind::OpenArray:
    case Kind::ConstArray: v.t = VT::Arr; break;
    case Kind::Class: v.t = VT::Obj; break;
    case Kind::ClassRef:
      v.t = VT::Cls;
      v.cls = nullptr;
      break;
    case Kind::Pointer:
    case Kind::ProcType: v.t = VT::Ptr; break;
    default: v.t = VT::Empty; break;
  }
}

IntWidth Type::width() const {
  if (kind != Kind::Int && kind != Kind::Char && kind != Kind::Enum) return IntWidth::None;
  if (lo >= 0) {
    if (hi <= 0xFF) return IntWidth::U8;
    if (hi <= 0xFFFF) return IntWidth::U16;
    if (hi <= 0xFFFFFFFFLL) return IntWidth::U32;
    return IntWidth::None;
  }
  if (lo >= -128 && hi <= 127) return IntWidth::S8;
  if (lo >= -32768 && hi <= 32767) return IntWidth::S16;
  if (lo >= INT32_MIN && hi <= INT32_MAX) return IntWidth::S32;
  return IntWidth::None;
}

// A declared name wins. Otherwise the name is built from the structure, e.g. an unnamed
// array[1..3] of Integer gives "array[1..3] of Integer".
std::string typeName(const Type* t) {
  if (!t) return "untyped";
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
    case Kind::Set: return "set of " + typeName(t->elem);
    case Kind::DynArray: return "array of " + typeName(t->elem);
    case Kind::OpenArray: return "array of " + typeName(t->elem);
    case Kind::ConstArray: return "array of const";
    case Kind::Array: return "array[" + std::to_string(t->lo) + ".." + std::to_string(t->hi) + "] of " + typeName(t->elem);
    case Kind::Record: return "record";
    case Kind::Enum: return "enumeration";
    case Kind::Nil: return "nil";
    default: return "type";
  }
}

}  // namespace orv::script
