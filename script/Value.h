#pragma once
// Run-time values of the script language. One tagged struct for every kind of value, so that
// frames are flat arrays and integer work never touches the heap.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::script {

struct ClassInfo;
struct ComponentHost;
struct Routine;

// Cur is a Currency: `i` counts ten-thousandths.
enum class VT : uint8_t { Empty, Null, Int, Real, Bool, Str, Date, Obj, Arr, Rec, Set, Cls, Ref, Ptr, Cur };

struct Value {
  VT t = VT::Empty;
  union {
    int64_t i = 0;
    double r;
    Value* ref;
    const ClassInfo* cls;
  };
  std::string s;
  std::shared_ptr<void> h;

  static Value ofInt(int64_t v) {
    Value x;
    x.t = VT::Int;
    x.i = v;
    return x;
  }
  static Value ofReal(double v) {
    Value x;
    x.t = VT::Real;
    x.r = v;
    return x;
  }
  static Value ofBool(bool v) {
    Value x;
    x.t = VT::Bool;
    x.i = v ? 1 : 0;
    return x;
  }
  static Value ofStr(std::string v) {
    Value x;
    x.t = VT::Str;
    x.s = std::move(v);
    return x;
  }
  static Value ofDate(double v) {
    Value x;
    x.t = VT::Date;
    x.r = v;
    return x;
  }
  static Value ofCur(int64_t scaled) {
    Value x;
    x.t = VT::Cur;
    x.i = scaled;
    return x;
  }
  static Value null() {
    Value x;
    x.t = VT::Null;
    return x;
  }

  void setInt(int64_t v) {
    t = VT::Int;
    i = v;
  }
  void setReal(double v) {
    t = VT::Real;
    r = v;
  }
  void setBool(bool v) {
    t = VT::Bool;
    i = v ? 1 : 0;
  }
  void setStr(std::string v) {
    t = VT::Str;
    s = std::move(v);
  }
  // Drops text and references but keeps the string's buffer for the next use of the slot.
  void clear() {
    t = VT::Empty;
    i = 0;
    s.clear();
    h.reset();
  }

  bool isNumber() const { return t == VT::Int || t == VT::Real || t == VT::Bool || t == VT::Date || t == VT::Cur; }
  // A number that is no whole number as such: a real, a date or a currency.
  bool isReal() const { return t == VT::Real || t == VT::Date || t == VT::Cur; }
  double asReal() const { return t == VT::Real || t == VT::Date ? r : t == VT::Cur ? double(i) / 10000.0 : double(i); }
  // An ordinal's number; a real one truncated (EInvalidOp beyond Int64).
  int64_t asInt() const;
};

// Frees the values' heap blocks one after another instead of inside each other, so that a long chain
// of objects or arrays (a linked list of a million nodes) is not freed by a million nested calls.
void releaseLater(std::vector<Value>& values) noexcept;

// A script object, or a script handle on a host object. Host objects are held weakly unless the
// script created them; a handle whose host object is gone reports an error on use.
struct ObjectData {
  const ClassInfo* cls = nullptr;
  std::vector<Value> fields;
  std::shared_ptr<void> hostOwned;
  std::weak_ptr<void> host;
  void* hostRaw = nullptr;
  // The host object as a component, when it is one: component members cast it with a check.
  ComponentHost* component = nullptr;
  bool hasHost = false;
  bool freed = false;
  ~ObjectData() { releaseLater(fields); }
};

// The VType of an `array of const` entry, numbered as the dialect numbers them.
enum VarRecType : uint8_t {
  kVtInteger = 0,
  kVtBoolean = 1,
  kVtChar = 2,
  kVtExtended = 3,
  kVtString = 4,
  kVtPointer = 5,
  kVtPChar = 6,
  kVtObject = 7,
  kVtClass = 8,
  kVtWideChar = 9,
  kVtPWideChar = 10,
  kVtAnsiString = 11,
  kVtCurrency = 12,
  kVtVariant = 13,
  kVtInterface = 14,
  kVtWideString = 15,
  kVtInt64 = 16,
  kVtUnicodeString = 17,
};

struct ArrayData {
  std::vector<Value> items;
  int64_t low = 0;
  std::vector<uint8_t> vtypes;  // `array of const`: the VarRecType of each item
  ArrayData() = default;
  ArrayData(const ArrayData&) = default;
  ~ArrayData() { releaseLater(items); }
};

struct RecordData {
  std::vector<Value> fields;
  RecordData() = default;
  RecordData(const RecordData&) = default;
  ~RecordData() { releaseLater(fields); }
};

struct SetData {
  std::array<uint64_t, 4> bits{};
  bool has(int64_t e) const { return e >= 0 && e < 256 && (bits[size_t(e) >> 6] >> (e & 63)) & 1; }
  void add(int64_t e) {
    if (e >= 0 && e < 256) bits[size_t(e) >> 6] |= uint64_t(1) << (e & 63);
  }
  void remove(int64_t e) {
    if (e >= 0 && e < 256) bits[size_t(e) >> 6] &= ~(uint64_t(1) << (e & 63));
  }
};

// The value of a procedural variable: a routine, and for a method pointer the object it is called on.
// Nil is a Ptr value without this block.
struct ProcData {
  Routine* fn = nullptr;
  Value self;
  bool hasSelf = false;
};

inline ObjectData* objOf(const Value& v) { return v.t == VT::Obj ? static_cast<ObjectData*>(v.h.get()) : nullptr; }
inline ArrayData* arrOf(const Value& v) { return v.t == VT::Arr ? static_cast<ArrayData*>(v.h.get()) : nullptr; }
inline RecordData* recOf(const Value& v) { return v.t == VT::Rec ? static_cast<RecordData*>(v.h.get()) : nullptr; }
inline SetData* setOf(const Value& v) { return v.t == VT::Set ? static_cast<SetData*>(v.h.get()) : nullptr; }
// Procedural values carry a tag in `i` so that a plain pointer's block is never taken for one.
constexpr int64_t kProcTag = 0x50524f43;
inline ProcData* procOf(const Value& v) { return v.t == VT::Ptr && v.i == kProcTag ? static_cast<ProcData*>(v.h.get()) : nullptr; }

// Records and static arrays have value semantics: assignment copies them all the way down.
void deepCopy(const Value& from, Value& to);

// A real number as an integer (truncated); NaN, infinities and values beyond Int64 raise EInvalidOp.
int64_t realToInt(double r);

inline int64_t Value::asInt() const { return t == VT::Int ? i : isReal() ? realToInt(asReal()) : i; }

// The largest string or array a script may make, in bytes: a size beyond it (or an allocation that
// fails) is the catchable EOutOfMemory, never the end of the program.
constexpr size_t kMaxScriptBytes = size_t(1) << 28;
// Raises EOutOfMemory unless `count` items of `itemBytes` bytes each fit in kMaxScriptBytes.
void checkSize(uint64_t count, uint64_t itemBytes = 1);

// Text forms used by variants, print and the conversion routines.
std::string floatToStr(double v);
std::string dateTimeToStr(double v);
std::string valueToText(const Value& v);  // Null and Empty give ""

}  // namespace orv::script
