#pragma once
// Syntax tree made by the parser and consumed by the binder. Generic node structs keep the parser
// small; the binder gives them meaning.
#include <memory>
#include <string>
#include <vector>

#include "script/Location.h"

namespace orv::script {

struct AstType;
struct AstStmt;
struct AstRoutine;
struct AstDecls;

enum class EK : uint8_t {
  Int,
  Real,
  Str,
  Nil,
  Name,
  Member,
  Index,
  Call,
  Unary,
  Binary,
  SetCons,
  Inherited,
  AddrOf,
  Deref,
  Paren,
  FieldInit,  // `name: value` in a typed record constant: name, a = value
};

struct AstExpr {
  EK k;
  Loc loc;
  int op = 0;        // Tok of the operator for Unary/Binary
  std::string name;  // Name, Member, Inherited (may be empty)
  int64_t ival = 0;
  double rval = 0;
  std::string sval;
  std::unique_ptr<AstExpr> a, b;               // operands; a = object of Member/Index/Call
  std::vector<std::unique_ptr<AstExpr>> args;  // Index/Call arguments, SetCons elements (op 1: a typed
                                               // constant's list in parentheses, op 2: its field values)
  bool hasArgs = false;                        // Call written with parentheses
  AstExpr() = default;
  AstExpr(const AstExpr&) = delete;
  AstExpr& operator=(const AstExpr&) = delete;
  // Left-deep chains of binary operators may be thousands of terms long: freed without recursion.
  ~AstExpr() {
    while (a && a->k == EK::Binary) {
      std::unique_ptr<AstExpr> next = std::move(a->a);
      a = std::move(next);
    }
  }
};
using ExprP = std::unique_ptr<AstExpr>;

enum class TK2 : uint8_t { Named, Enum, Set, Array, Record, Class, ClassRef, Pointer, Subrange, String, ProcType };

struct AstField {
  Loc loc;
  std::vector<std::string> names;
  std::unique_ptr<AstType> type;
};

enum class ParamMode : uint8_t { Value, Const, Var, Out };

struct AstParam {
  Loc loc;
  std::vector<std::string> names;
  ParamMode mode = ParamMode::Value;
  std::unique_ptr<AstType> type;  // null: untyped
  ExprP def;
};

struct AstProperty {
  Loc loc;
  std::string name;
  std::vector<AstParam> index;
  std::unique_ptr<AstType> type;
  std::string read, write;
  ExprP indexValue;  // "index n": passed to the accessors first
  bool isDefault = false;
};

struct AstClassBody {
  std::vector<std::string> parents;  // first is the parent class
  std::vector<AstField> fields;
  std::vector<std::unique_ptr<AstRoutine>> methods;
  std::vector<AstProperty> props;
  bool forward = false;
};

struct AstType {
  TK2 k;
  Loc loc;
  std::vector<std::string> qname;              // Named: possibly unit-qualified; ClassRef/Pointer: target
  std::vector<std::string> enumNames;          // Enum
  std::vector<ExprP> enumValues;               // Enum: explicit ordinal values, null where none is written
  std::unique_ptr<AstType> elem;               // Set base, Array element
  std::vector<std::unique_ptr<AstType>> dims;  // Array index types; empty = dynamic
  bool openArray = false;                      // array of T in a parameter list
  bool ofConst = false;                        // array of const
  ExprP lo, hi;                                // Subrange, String[n]
  std::vector<AstField> fields;                // Record
  std::unique_ptr<AstClassBody> cls;           // Class
  std::unique_ptr<AstRoutine> proc;            // ProcType
  bool ofObject = false;                       // ProcType: a method pointer
};
using TypeP = std::unique_ptr<AstType>;

enum class RK : uint8_t { Procedure, Function, Constructor, Destructor };

struct AstRoutine {
  Loc loc;
  RK kind = RK::Procedure;
  std::string className;  // TFoo in "procedure TFoo.Bar"
  std::string name;
  std::vector<AstParam> params;
  TypeP result;
  bool isClassMethod = false, isVirtual = false, isOverride = false, isAbstract = false, isOverload = false;
  bool isForward = false, isExternal = false;
  bool hasBody = false;
  std::unique_ptr<AstDecls> decls;
  std::unique_ptr<AstStmt> body;
};

enum class SK : uint8_t {
  Empty,
  Compound,
  Assign,
  Call,
  If,
  Case,
  For,
  While,
  Repeat,
  Break,
  Continue,
  Exit,
  With,
  TryExcept,
  TryFinally,
  Raise,
};

struct AstCaseArm {
  std::vector<std::pair<ExprP, ExprP>> labels;  // second non-null for a range
  std::unique_ptr<AstStmt> body;
};

struct AstHandler {
  Loc loc;
  std::string var;                // may be empty
  std::vector<std::string> type;  // qualified class name
  std::unique_ptr<AstStmt> body;
};

struct AstStmt {
  SK k;
  Loc loc;
  ExprP a, b, c;                                // Assign: a := b; If/While/Repeat cond a; For var a, from b, to c
  std::vector<std::unique_ptr<AstStmt>> body;   // Compound, Repeat, Try blocks
  std::vector<std::unique_ptr<AstStmt>> body2;  // Finally/Else parts
  std::unique_ptr<AstStmt> s1, s2;              // If then/else, loop body, With body
  std::vector<ExprP> withs;                     // With objects
  std::vector<AstCaseArm> arms;                 // Case
  std::vector<AstHandler> handlers;             // TryExcept: on handlers
  bool hasElse = false;                         // Case else / except else
  bool downto = false;
};
using StmtP = std::unique_ptr<AstStmt>;

enum class DK : uint8_t { Const, Var, Type, Routine };

struct AstDecl {
  DK k;
  Loc loc;
  std::vector<std::string> names;  // Var: several names; Const/Type: one
  TypeP type;
  ExprP value;  // Const value, Var initial value
  std::unique_ptr<AstRoutine> routine;
};

struct AstDecls {
  std::vector<AstDecl> items;
};

struct AstUse {
  Loc loc;
  std::string name;
  std::string inFile;  // uses X in 'file'
};

struct AstModule {
  bool isUnit = false;
  std::string name;
  Loc loc;
  std::vector<AstUse> uses;      // program uses, unit interface uses
  std::vector<AstUse> implUses;  // unit implementation uses
  AstDecls iface;                // unit interface (empty for programs)
  AstDecls impl;                 // program declarations, unit implementation
  StmtP init;                    // program main block, unit initialization
  StmtP fin;                     // unit finalization
};

}  // namespace orv::script
