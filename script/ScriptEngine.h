#pragma once
// The host interface: what the program uses to register its items, compile a script and run it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/HostCall.h"
#include "script/Location.h"
#include "script/Registry.h"
#include "script/StopFlag.h"

namespace orv::script {

struct Program;
class Runtime;

constexpr int kMaxCallDepth = 200000;
constexpr size_t kRunStackSlots = size_t(1) << 23;

struct RunResult {
  enum Status { Ok, Failed, Stopped, NotCompiled } status = NotCompiled;
  std::string message;         // "Runtime error ..." / "Exception ..." text, empty when Ok
  std::string exceptionClass;  // class of the exception that ended the run
};

class ScriptEngine {
 public:
  // `shared` holds registrations made once per process; they survive reset().
  explicit ScriptEngine(std::shared_ptr<const Registry> shared = nullptr);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Drops modules, the compiled program and the registrations made on this engine.
  void reset();
  void addModule(const std::string& name);
  void addCode(const std::string& module, const std::string& code);

  // Registrations at the global level. Declaration texts are script syntax.
  void registerVariable(const std::string& name, const std::string& typeName, std::function<Value()> get,
                        std::function<void(const Value&)> set);
  void registerRoutine(const std::string& decl, HostRoutine fn);
  size_t registerClass(const std::string& name, const std::string& parent = "TObject");
  void registerMethod(size_t cls, const std::string& decl, HostRoutine fn);
  void registerProperty(size_t cls, const std::string& decl);
  void registerEnum(const std::string& name, std::vector<std::string> values);
  void registerConst(const std::string& name, const std::string& typeName, Value v);
  void registerAlias(const std::string& decl);  // "Name:Type"
  Registry& registry() { return own_; }

  bool compile();
  int errorCount() const { return int(errors_.size()); }
  const std::string& errorText(int i) const { return errors_[size_t(i)]; }
  const std::vector<std::string>& errors() const { return errors_; }

  // Runs the compiled program on the calling thread.
  RunResult run();
  StopFlag& stopFlag() { return stop_; }
  void setMaxCallDepth(int depth) { maxDepth_ = depth; }
  // How long finally blocks, destructors and finalizations may still run after a stop request.
  void setStopGrace(int64_t ms) { stopGraceMs_ = ms; }

  // Script files are looked up in known folders only, never in the process's current folder: units in
  // the search folders (first holding the unit wins), then the script's folder; include files in the
  // search folders (last holding the file wins), then the script's folder. A name given as an absolute
  // path is taken as it is.
  std::vector<std::string>& searchPaths() { return searchPaths_; }
  // Fills the search path from ";"-separated text.
  void setSearchPath(const std::string& delimited);
  // The folder of the running script's own file ("" when it has none).
  void setScriptFolder(std::string dir) { scriptFolder_ = std::move(dir); }
  const std::string& scriptFolder() const { return scriptFolder_; }
  const std::string& currentModuleName() const { return currentModule_; }

  // Hooks. Used unit: supply the source and return true, or return false for the engine's own lookup.
  std::function<bool(const std::string& unitName, std::string& source)> onUsedUnit;
  // Include: supply the text and return true, or return false for the engine's own lookup.
  std::function<bool(const std::string& fileName, std::string& text)> onInclude;
  // A directive the engine does not know: return true to accept it.
  std::function<bool(const std::string& directive)> onUnknownDirective;
  // An object the running script has just created.
  std::function<void(const Value& obj)> onCreateObject;

  // Calls the routine a procedural value or method pointer of the running script holds (an event
  // handler the script gave to a program object), on the thread running the script. `args` are
  // the parameters in order; var and out parameters are written back into them. Script exceptions
  // and a stop leave as the engine's C++ exceptions (ScriptRaise, ScriptFault, ScriptStop,
  // ScriptKill from Runtime.h): catch them before they cross an event loop. A nil value raises
  // EAccessViolation; throws std::logic_error when no script is running or the count is wrong.
  Value callProc(const Value& proc, std::vector<Value>& args);

  // A handle on a program object for registered variables and routines (weak: it dies with the object).
  Value wrap(const std::string& className, std::weak_ptr<void> obj);
  // The same for a component (held weakly as well), so that its members can check its kind.
  Value wrapComponent(const std::string& className, const std::shared_ptr<ComponentHost>& obj);

  // The engine's own lookups, also used by the program's hooks.
  bool findUnitFile(const std::string& unitName, std::string& path) const;
  bool findIncludeFile(const std::string& fileName, std::string& path) const;

 private:
  std::shared_ptr<const Registry> shared_;
  Registry own_;
  std::vector<std::pair<std::string, std::string>> modules_;
  std::unique_ptr<Program> program_;
  std::vector<std::string> errors_;
  std::vector<std::string> searchPaths_;
  std::string scriptFolder_;
  std::string currentModule_;
  StopFlag stop_;
  // Script calls may nest this deep (each call's frame in the value stack of kRunStackSlots values,
  // its C++ calls on the run's large native stack); deeper is EStackOverflow.
  int maxDepth_ = kMaxCallDepth;
  int64_t stopGraceMs_ = 2000;
  Runtime* running_ = nullptr;
  std::vector<std::string> files_;  // file table of the last compile, for run-time error places
  std::string programWhere(const Loc& l) const;
  Value wrapAs(const std::string& className, std::weak_ptr<void> obj, ComponentHost* component);
  RunResult runHere();
};

}  // namespace orv::script
