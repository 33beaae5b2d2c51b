/*
 * Holds a script's modules and host registrations, compiles them into a Program and runs it. The
 * first module is the main program. Units it uses come from the onUsedUnit hook, the other modules
 * or unit files, and include files come from the onInclude hook or from the search path and the
 * script's folder. compile must succeed before run, which executes unit initializations and
 * finalizations with a fresh Runtime on a large stack and turns an escaping exception into a
 * RunResult.
 */
#include "script/ScriptEngine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <stdexcept>

#include "script/Binder.h"
#include "script/LargeStack.h"
#include "script/Rtl.h"
#include "script/TextFile.h"

namespace orv::script {

namespace {

// Only regular files count; a missing path or a folder gives false.
bool isFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string slashes(std::string p) {
  for (auto& c : p)
    if (c == '\\') c = '/';
  return p;
}

// An empty folder yields the bare name, and no second slash is added: 'lib/' and 'lib' with
// 'A.pas' both give 'lib/A.pas'.
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string lowerAscii(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// A file in `dir` named `name`: exactly, or else with other letter case (scripts from systems with
// case-insensitive file names name their units in any case).
bool findInDir(const std::string& dir, const std::string& name, std::string& out) {
  std::string exact = joinPath(dir, name);
  if (isFile(exact)) {
    out = exact;
    return true;
  }
  // An empty folder is scanned as the current folder, while joinPath keeps the name relative.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  std::string want = lowerAscii(name);
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    // The first entry whose lowered name matches wins, in the order readdir returns entries;
    // 'SYSUTILS.PAS' matches a wanted 'SysUtils.pas'.
    if (lowerAscii(e->d_name) == want && isFile(joinPath(dir, e->d_name))) {
      out = joinPath(dir, e->d_name);
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

ScriptEngine::ScriptEngine(std::shared_ptr<const Registry> shared) : shared_(std::move(shared)) {}
ScriptEngine::~ScriptEngine() = default;

// Search paths and the script folder are kept; modules, the compiled program, errors and host
// registrations are dropped.
void ScriptEngine::reset() {
  modules_.clear();
  program_.reset();
  errors_.clear();
  own_.clear();
}

// Whichever module is added first, here or by addCode, is compiled as the main program.
void ScriptEngine::addModule(const std::string& name) { modules_.emplace_back(name, std::string()); }

// Code for an existing name, compared with exact case, is appended; a new name becomes a new
// module.
void ScriptEngine::addCode(const std::string& module, const std::string& code) {
  for (auto& m : modules_)
    if (m.first == module) {
      m.second += code;
      return;
    }
  modules_.emplace_back(module, code);
}

void ScriptEngine::registerVariable(const std::string& name, const std::string& typeName, std::function<Value()> get,
                                    std::function<void(const Value&)> set) {
  own_.addVar("", name, typeName, std::move(get), std::move(set));
}
void ScriptEngine::registerRoutine(const std::string& decl, HostRoutine fn) { own_.addRoutine("", decl, std::move(fn)); }
size_t ScriptEngine::registerClass(const std::string& name, const std::string& parent) { return own_.addClass("", name, parent); }
void ScriptEngine::registerMethod(size_t cls, const std::string& decl, HostRoutine fn) { own_.addMethod(cls, decl, std::move(fn)); }
void ScriptEngine::registerProperty(size_t cls, const std::string& decl) { own_.addProperty(cls, decl); }
void ScriptEngine::registerEnum(const std::string& name, std::vector<std::string> values) { own_.addEnum("", name, std::move(values)); }
void ScriptEngine::registerConst(const std::string& name, const std::string& typeName, Value v) {
  own_.addConst("", name, typeName, std::move(v));
}
void ScriptEngine::registerAlias(const std::string& decl) { own_.addAlias("", decl); }

// Splits on ';' and keeps empty entries, which the lookups skip: 'a;;b' gives 'a', '' and 'b', and
// an empty string gives one empty entry.
void ScriptEngine::setSearchPath(const std::string& delimited) {
  searchPaths_.clear();
  size_t b = 0;
  for (;;) {
    size_t e = delimited.find(';', b);
    searchPaths_.push_back(delimited.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
}

// Unlike include files, the first folder holding the unit wins; in each folder '.pas' is tried
// before '.Zfs', in any letter case.
bool ScriptEngine::findUnitFile(const std::string& unitName, std::string& path) const {
  auto inDir = [&](const std::string& entry) {
    std::string dir = slashes(entry);
    return findInDir(dir, unitName + ".pas", path) || findInDir(dir, unitName + ".Zfs", path);
  };
  for (const auto& entry : searchPaths_)
    if (!entry.empty() && inDir(entry)) return true;
  return !scriptFolder_.empty() && inDir(scriptFolder_);
}

// Every folder of the search path is tried and the last one holding the file wins; then the script's
// own folder. A relative name is never looked up in the current folder.
bool ScriptEngine::findIncludeFile(const std::string& fileName, std::string& path) const {
  std::string name = slashes(fileName);
  if (!name.empty() && name[0] == '/') {
    if (!isFile(name)) return false;
    path = name;
    return true;
  }
  bool found = false;
  for (const auto& entry : searchPaths_) {
    if (entry.empty()) continue;
    std::string p = joinPath(slashes(entry), name);
    if (isFile(p)) {
      path = p;
      found = true;
    }
  }
  if (found) return true;
  if (scriptFolder_.empty()) return false;
  std::string p = joinPath(slashes(scriptFolder_), name);
  if (!isFile(p)) return false;
  path = p;
  return true;
}

// A new Program is made each time; on any error it is dropped again, so run then reports that
// nothing is compiled.
bool ScriptEngine::compile() {
  program_ = std::make_unique<Program>();
  errors_.clear();
  if (modules_.empty()) {
    errors_.push_back("No module to compile");
    program_.reset();
    return false;
  }
  Diagnostics diag;
  Binder::Env env;
  // The runtime library comes first, then the shared registry if there is one, then the engine's
  // own registrations.
  env.registries.push_back(&rtlRegistry());
  if (shared_) env.registries.push_back(shared_.get());
  env.registries.push_back(&own_);
  env.preludes = rtlPreludes();
  env.builtinUnits = builtinUnitNames();
  // A unit comes from the onUsedUnit hook if that supplies text, then from a module of the same
  // name in any letter case other than the main one, then from a file.
  env.findUnit = [this](const std::string& name, UnitSource& src, std::string& error) {
    std::string text;
    if (onUsedUnit && onUsedUnit(name, text)) {
      src.text = std::move(text);
      src.shownName = name;
      return true;
    }
    for (size_t k = 1; k < modules_.size(); ++k)
      if (lowerAscii(modules_[k].first) == lowerAscii(name)) {
        src.text = modules_[k].second;
        src.shownName = modules_[k].first;
        return true;
      }
    std::string path;
    if (!findUnitFile(name, path)) {
      error = "Unit not found: '" + name + "'";
      return false;
    }
    if (!readTextFile(path, src.text)) {
      error = "Cannot read unit file '" + path + "'";
      return false;
    }
    src.shownName = path;
    return true;
  };
  env.include = [this](const std::string& name, std::string& text, std::string& shown, std::string& error) {
    if (onInclude && onInclude(name, text)) {
      shown = name;
      return true;
    }
    std::string path;
    if (!findIncludeFile(name, path)) {
      error = "Include file not found: '" + name + "'";
      return false;
    }
    if (!readTextFile(path, text)) {
      error = "Cannot read include file '" + path + "'";
      return false;
    }
    shown = path;
    return true;
  };
  // Without a hook, every unknown directive is accepted.
  env.directive = [this](const std::string& d) { return onUnknownDirective ? onUnknownDirective(d) : true; };
  env.moduleStarted = [this](const std::string& m) { currentModule_ = m; };
  try {
    Binder binder(diag, *program_, std::move(env));
    binder.compile(modules_[0].first, modules_[0].second);
  } catch (std::exception& e) {
    diag.error(Loc{}, std::string("Internal compiler error: ") + e.what());
  }
  currentModule_.clear();
  // The file names are kept even on failure; programWhere reads them.
  files_ = diag.files;
  for (auto& e : diag.errors) errors_.push_back(e.text);
  if (!errors_.empty()) {
    program_.reset();
    return false;
  }
  return true;
}

std::string ScriptEngine::programWhere(const Loc& l) const {
  std::string f = l.file >= 0 && size_t(l.file) < files_.size() ? files_[size_t(l.file)] : std::string("?");
  return f + "(" + std::to_string(l.line) + ":" + std::to_string(l.col) + ")";
}

Value ScriptEngine::wrap(const std::string& className, std::weak_ptr<void> obj) { return wrapAs(className, std::move(obj), nullptr); }

Value ScriptEngine::wrapComponent(const std::string& className, const std::shared_ptr<ComponentHost>& obj) {
  return wrapAs(className, std::static_pointer_cast<void>(obj), obj.get());
}

Value ScriptEngine::wrapAs(const std::string& className, std::weak_ptr<void> obj, ComponentHost* component) {
  if (!program_) return Value{};
  // A throwaway Runtime with 4 stack slots and a depth limit of 4; classesByName is the only field
  // set on it.
  Runtime rt(nullptr, 4, 4);
  rt.classesByName = &program_->classesByName;
  return wrapHost(rt, className, std::move(obj), component);
}

Value ScriptEngine::callProc(const Value& proc, std::vector<Value>& args) {
  // running_ is set only while runHere executes, so this works only from code called during a run.
  if (!running_) throw std::logic_error("No script is running");
  return callProcWith(*running_, proc, args);
}

RunResult ScriptEngine::run() {
  RunResult res;
  // runHere executes on a separate stack of kRunStackBytes; its result comes back through the
  // captured reference.
  runOnLargeStack(kRunStackBytes, [this, &res] { res = runHere(); });
  return res;
}

RunResult ScriptEngine::runHere() {
  RunResult res;
  if (!program_) {
    res.message = "The script has not been compiled";
    return res;
  }
  Program& p = *program_;
  // Clearing the stop flag keeps a stop request from an earlier run from ending this one.
  stop_.clear();
  Runtime rt(&stop_, kRunStackSlots, maxDepth_, stopGraceMs_);
  rt.classesByName = &p.classesByName;
  rt.formatSettingsSlot = p.formatSettingsSlot;
  rt.onCreate = onCreateObject;
  rt.globals.resize(p.globalTypes.size());
  // Each global starts as the initial value of its declared type.
  for (size_t k = 0; k < p.globalTypes.size(); ++k) initValue(p.globalTypes[k], rt.globals[k]);
  Activation top{nullptr, nullptr};
  rt.act = &top;
  running_ = &rt;
  res.status = RunResult::Ok;
  bool killed = false;
  auto stopped = [&res] {
    res.status = RunResult::Stopped;
    res.exceptionClass.clear();
    res.message = "The script was stopped";
  };
  try {
    // Unit initializations run in order; the first exception ends them all and is turned into the
    // result below.
    for (auto& s : p.inits) s->exec(rt);
  } catch (ScriptStop&) {
    stopped();
  } catch (ScriptKill&) {
    stopped();
    killed = true;
  } catch (ScriptRaise& r) {
    res.status = RunResult::Failed;
    // The reported class is that of the raised object, or 'Exception' when it has none; the
    // message is read from its fmessage field unless the object was freed.
    ObjectData* o = objOf(r.obj);
    res.exceptionClass = o && o->cls ? o->cls->name : "Exception";
    std::string msg;
    if (o && !o->freed) {
      const Type* ft = nullptr;
      int idx = o->cls->findField("fmessage", &ft);
      if (idx >= 0) msg = o->fields[size_t(idx)].s;
    }
    res.message = "Exception " + res.exceptionClass + (r.located ? " at " + programWhere(r.loc) : "") + ": " + msg;
  } catch (ScriptFault& f) {
    res.status = RunResult::Failed;
    res.exceptionClass = f.cls;
    res.message = "Runtime error" + (f.located ? " at " + programWhere(f.loc) : std::string()) + ": " + f.msg;
  } catch (std::bad_alloc&) {
    res.status = RunResult::Failed;
    res.exceptionClass = "EOutOfMemory";
    res.message = "Runtime error: Out of memory";
  }
  // Unit finalizations in reverse order; after a stop they still run, within the stop's grace.
  if (res.status == RunResult::Stopped) ++rt.unwindingStop_;
  // Finalizations run last to first and stop once the run is killed; any other exception from one
  // is swallowed so the rest still run.
  for (size_t k = p.fins.size(); k-- > 0 && !killed;) {
    try {
      p.fins[k]->exec(rt);
    } catch (ScriptStop&) {
      stopped();
      ++rt.unwindingStop_;
    } catch (ScriptKill&) {
      stopped();
      killed = true;
    } catch (...) {
    }
  }
  // break reference cycles between script objects
  for (auto& w : rt.created)
    if (auto o = w.lock()) {
      o->fields.clear();
      o->hostOwned.reset();  // a program object may hold a handler that names its own owner
    }
  rt.globals.clear();
  running_ = nullptr;
  return res;
}

}  // namespace orv::script
