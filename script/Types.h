#pragma once
// The binder's view of types, classes and routines. All of them belong to one compiled program
// and are owned by its TypeTable.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/Ast.h"
#include "script/Value.h"

namespace orv::script {

struct Stmt;
struct Expr;
struct Routine;
class HostCall;

enum class Kind : uint8_t {
  Error,
  Void,
  Int,
  Real,
  Bool,
  Char,
  Str,
  Variant,
  Enum,
  Set,
  Record,
  Array,
  DynArray,
  OpenArray,
  ConstArray,
  Class,
  ClassRef,
  Pointer,
  Nil,
  Untyped,
  ProcType,
};

enum class IntWidth : uint8_t { None, S8, U8, S16, U16, S32, U32 };

// The value as a variable of that width keeps it (the dialect without overflow or range checks).
inline int64_t narrowTo(IntWidth w, int64_t v) {
  switch (w) {
    case IntWidth::S8: return int8_t(v);
    case IntWidth::U8: return uint8_t(v);
    case IntWidth::S16: return int16_t(v);
    case IntWidth::U16: return uint16_t(v);
    case IntWidth::S32: return int32_t(v);
    case IntWidth::U32: return uint32_t(v);
    default: return v;
  }
}

struct FieldInfo {
  std::string name;
  const struct Type* type;
  int index;
};

struct Type {
  Kind kind = Kind::Error;
  std::string name;
  int64_t lo = 0, hi = 0;         // ordinal range; static array bounds
  bool wide = false;              // WideChar / WideString
  bool isDate = false;            // TDateTime
  bool isCurrency = false;        // Currency: held as VT::Cur
  const Type* elem = nullptr;     // set base, array element
  const Type* ordBase = nullptr;  // enum type of an enum subrange
  const Type* index = nullptr;    // static arrays: the index type
  std::vector<std::string> enumNames;
  std::vector<int64_t> enumValues;      // ordinal of each name (explicit values may leave gaps)
  std::vector<FieldInfo> fields;        // records
  struct ClassInfo* cls = nullptr;      // classes, class references
  const struct Routine* sig = nullptr;  // procedural types: parameters and result
  bool ofObject = false;                // procedural types: a method with its object

  bool isOrdinal() const { return kind == Kind::Int || kind == Kind::Bool || kind == Kind::Char || kind == Kind::Enum; }
  bool isNumeric() const { return kind == Kind::Int || kind == Kind::Real; }
  bool isStrLike() const { return kind == Kind::Str || kind == Kind::Char; }
  bool valueSemantic() const { return kind == Kind::Record || kind == Kind::Array; }
  // How a value of this type is stored: ordinals wrap to the size the dialect keeps them in.
  IntWidth width() const;
  bool holds(const Type* other) const { return lo <= other->lo && hi >= other->hi; }
};

using HostRoutine = std::function<void(HostCall&)>;

struct ParamInfo {
  std::string name;
  ParamMode mode = ParamMode::Value;
  const Type* type = nullptr;  // null: untyped var/const
  const AstExpr* def = nullptr;
  Value defValue;
  bool hasDefault = false;
  bool byRef() const { return mode == ParamMode::Var || mode == ParamMode::Out; }
};

enum class Intrinsic : uint8_t { None, Free, ClassName, ClassType, InheritsFrom };

// TObject's virtual methods come first in every class: Destroy, then the two that run after the
// outermost constructor and before the destructor.
constexpr int kDestroySlot = 0;
constexpr int kAfterConstructionSlot = 1;
constexpr int kBeforeDestructionSlot = 2;

struct Routine {
  Routine();
  ~Routine();
  std::string name;
  RK kind = RK::Procedure;
  struct ClassInfo* owner = nullptr;
  bool isClassMethod = false, isVirtual = false, isAbstract = false, isOverload = false;
  std::vector<ParamInfo> params;
  const Type* result = nullptr;  // null: procedure
  int vindex = -1;
  Loc loc;
  Intrinsic intrinsic = Intrinsic::None;

  // Script routines
  std::unique_ptr<Stmt> body;
  Stmt* single = nullptr;  // the body's only statement, run without the block around it
  bool defined = false;
  const AstRoutine* decl = nullptr;
  int level = 0;  // nesting: 0 = global routine or method
  int frameSize = 0;
  std::vector<const Type*> slotTypes;
  std::vector<VT> initTags;  // per slot: the tag an emptied slot needs, or Empty for initValue
  int resultSlot = -1;
  int selfSlot = -1;

  // Host routines
  HostRoutine host;
  bool isHost() const { return bool(host); }
  bool unresolved = false;     // a registered declaration whose types could not be resolved
  bool afterHostCall = false;  // a Currency result or a var integer parameter: fixed up after the call
  std::string unresolvedWhy;
};

struct PropertyInfo {
  std::string name;
  const Type* type = nullptr;
  std::vector<ParamInfo> index;
  int readField = -1, writeField = -1;
  std::vector<Routine*> read, write;
  bool hasIndexValue = false;  // "index n": n goes to the accessors before the value
  int64_t indexValue = 0;
  bool isDefault = false;
};

struct ClassInfo {
  std::string name;
  ClassInfo* parent = nullptr;
  Type* type = nullptr;     // the class type
  Type* refType = nullptr;  // class of it
  bool isHost = false;      // registered by the program (or by the run-time library in C++)
  bool isRecord = false;    // the methods and properties of a record type (`type` is the record)
  std::vector<FieldInfo> ownFields;
  std::vector<const Type*> fieldTypes;                             // all fields, inherited first
  std::unordered_map<std::string, std::vector<Routine*>> methods;  // lower-case name
  std::unordered_map<std::string, PropertyInfo*> props;
  std::unordered_map<std::string, int> fieldIndex;  // own fields
  std::vector<Routine*> vtable;
  PropertyInfo* defaultProp = nullptr;
  bool complete = false;
  Loc loc;

  bool inherits(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->parent)
      if (c == other) return true;
    return false;
  }
  const std::vector<Routine*>* findMethods(const std::string& lower) const {
    for (const ClassInfo* c = this; c; c = c->parent) {
      auto it = c->methods.find(lower);
      if (it != c->methods.end()) return &it->second;
    }
    return nullptr;
  }
  PropertyInfo* findProp(const std::string& lower) const {
    for (const ClassInfo* c = this; c; c = c->parent) {
      auto it = c->props.find(lower);
      if (it != c->props.end()) return it->second;
    }
    return nullptr;
  }
  int findField(const std::string& lower, const Type** type) const {
    for (const ClassInfo* c = this; c; c = c->parent) {
      auto it = c->fieldIndex.find(lower);
      if (it != c->fieldIndex.end()) {
        *type = c->fieldTypes[size_t(it->second)];
        return it->second;
      }
    }
    return -1;
  }
  PropertyInfo* findDefaultProp() const {
    for (const ClassInfo* c = this; c; c = c->parent)
      if (c->defaultProp) return c->defaultProp;
    return nullptr;
  }
};

// Owns everything the binder makes for one compiled program.
struct TypeTable {
  TypeTable();
  ~TypeTable();
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<Routine>> routines;
  std::vector<std::unique_ptr<PropertyInfo>> props;
  std::vector<std::unique_ptr<Expr>> exprs;  // shared expressions (defaults)
  std::vector<std::unique_ptr<AstModule>> asts;
  std::vector<std::unique_ptr<AstRoutine>> astRoutines;

  Type* add(Kind k, std::string name) {
    types.push_back(std::make_unique<Type>());
    types.back()->kind = k;
    types.back()->name = std::move(name);
    return types.back().get();
  }
  Routine* addRoutine() {
    routines.push_back(std::make_unique<Routine>());
    return routines.back().get();
  }
};

// Fills a slot with the zero value of its type.
void initValue(const Type* t, Value& v);

std::string typeName(const Type* t);

}  // namespace orv::script
