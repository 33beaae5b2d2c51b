#pragma once
// Semantic pass: resolves names to slots, checks types, and turns the syntax tree into the
// executable tree of Nodes.h. One Binder compiles one program: the run-time library units, the
// host registrations, the main module and every unit it uses.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/Nodes.h"
#include "script/Preprocessor.h"
#include "script/Registry.h"

namespace orv::script {

// The result of a compile: everything a run needs.
struct Program {
  TypeTable tt;
  std::vector<const Type*> globalTypes;
  std::vector<SP> inits;  // unit initializations in order, then the main block
  std::vector<SP> fins;   // unit finalizations, run in reverse order
  std::unordered_map<std::string, ClassInfo*> classesByName;
  int formatSettingsSlot = -1;  // the global slot of SysUtils' FormatSettings
};

struct UnitSource {
  std::string text;
  std::string shownName;  // file name for messages
};

class Binder {
 public:
  struct Env {
    std::vector<const Registry*> registries;                    // run-time library first, then the program's
    std::vector<std::pair<std::string, std::string>> preludes;  // built-in unit name, its source
    std::vector<std::string> builtinUnits;
    // Finds a used unit: false with `error` set when it cannot be found.
    std::function<bool(const std::string& name, UnitSource& src, std::string& error)> findUnit;
    Preprocessor::IncludeFn include;
    Preprocessor::DirectiveFn directive;
    std::function<void(const std::string&)> moduleStarted;  // name of the module being compiled
  };

  Binder(Diagnostics& diag, Program& prog, Env env);
  ~Binder();
  void compile(const std::string& moduleName, const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::script
