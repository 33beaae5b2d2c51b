#pragma once
// Host registrations: declaration texts with their C++ callables. Texts are parsed when they are
// registered (a broken text is a programming error and throws); type names in them are resolved
// only when a script is compiled, so registrations may refer to each other in any order.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/Ast.h"
#include "script/Types.h"

namespace orv::script {

struct RegMember {
  std::string text;
  std::unique_ptr<AstRoutine> routine;  // a method or accessor
  std::optional<AstProperty> prop;      // a property
  HostRoutine fn;
};

struct RegItem {
  enum K { Routine, Class, Alias, Enum, TypeDecl, Const, Var } k = Routine;
  std::string unit;  // "" for the program's global level
  std::string name;
  std::string text;
  std::unique_ptr<AstRoutine> routine;
  HostRoutine fn;
  // classes
  std::string parent;
  std::vector<RegMember> members;
  // aliases and type declarations
  TypeP type;
  std::vector<std::string> enumNames;
  // constants
  Value value;
  std::string typeName;
  // variables
  std::function<Value()> get;
  std::function<void(const Value&)> set;
};

class Registry {
 public:
  // Each returns the item's index; texts that do not parse throw std::invalid_argument.
  size_t addRoutine(const std::string& unit, const std::string& decl, HostRoutine fn);
  size_t addClass(const std::string& unit, const std::string& name, const std::string& parent);
  void addMethod(size_t cls, const std::string& decl, HostRoutine fn);
  void addProperty(size_t cls, const std::string& decl);
  size_t addAlias(const std::string& unit, const std::string& decl);
  size_t addEnum(const std::string& unit, const std::string& name, std::vector<std::string> values);
  size_t addType(const std::string& unit, const std::string& decl);  // "Name = type"
  size_t addConst(const std::string& unit, const std::string& name, const std::string& typeName, Value v);
  size_t addVar(const std::string& unit, const std::string& name, const std::string& typeName, std::function<Value()> get,
                std::function<void(const Value&)> set);
  void clear() { items.clear(); }

  std::vector<RegItem> items;
  // The run-time library's own routine texts are parsed by each compile that uses them, not when they
  // are registered: a process pays only for what its scripts name.
  bool deferParsing = false;
};

// Parses one registration text of the given shape; throws std::invalid_argument with the message.
std::unique_ptr<AstRoutine> parseDeclHeader(const std::string& text);
AstProperty parseDeclProperty(const std::string& text);
std::pair<std::string, TypeP> parseDeclAlias(const std::string& text);

}  // namespace orv::script
