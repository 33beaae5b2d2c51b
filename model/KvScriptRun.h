#pragma once
// One editor's script runs: compiles the editor text as the module "KvPascal" with the program's script
// library and two items of the editor (the variable CurSqlDb and the routine print), runs it on the
// calling thread, and answers the engine's hooks for used units, include files, unknown directives and
// new objects. The interface gives it the editor's database and message list; it has no window itself.
// The header names the engine's types only, so that interface code can include it (the engine's
// headers use words that Qt defines as macros).
#include "model/KvObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKvSqliteDataBase;
namespace orv::script {
class ScriptEngine;
struct Value;
} // namespace orv::script

// Fills a form that a running script has just created from its form file. The forms of scripts
// install one; without it new objects are left as they are.
class IKvScriptFormLoader {
public:
    virtual ~IKvScriptFormLoader() = default;
    // Whether the object is of the form class or a class derived from it.
    virtual bool IsForm(const orv::script::Value &object) = 0;
    // Loads the form description file into the form; engine is the one running the script. Throws
    // std::exception with a message naming the file for a file it cannot load.
    virtual void LoadFormFile(orv::script::ScriptEngine &engine, const orv::script::Value &object,
                              const std::string &fileName) = 0;
};
// The loader in force (nullptr: none). The caller keeps ownership.
void SetKvScriptFormLoader(IKvScriptFormLoader *loader);
IKvScriptFormLoader *KvScriptFormLoader();

// What the editor shows of a run.
namespace KvScriptMsg {
inline constexpr const char *Succeeded = "执行成功！";
inline constexpr const char *Stopped = "脚本已停止执行";
} // namespace KvScriptMsg

class TKvScriptRun {
public:
    TKvScriptRun();
    ~TKvScriptRun();
    TKvScriptRun(const TKvScriptRun &) = delete;
    TKvScriptRun &operator=(const TKvScriptRun &) = delete;

    // The editor's database: read by the script through CurSqlDb, changed when the script assigns it.
    // The editor binds its own field with the two routines; without them the run keeps QueryDb.
    TKvHandle<TKvSqliteDataBase> QueryDb;
    std::function<TKvSqliteDataBase *()> GetQueryDb;
    std::function<void(TKvSqliteDataBase *)> SetQueryDb;
    // The message list: emptied, and one item added at a time.
    std::function<void()> OnClearMessages;
    std::function<void(const std::string &)> OnMessage;
    // A run that ended with an error that escaped the script (the program's error display).
    std::function<void(const std::string &)> OnRunError;
    // Called every few tens of milliseconds while a script runs, on the running thread.
    std::function<void()> OnIdle;

    // The folder the KvWindows unit file is read from before the search folders: the program's folder.
    // Relative search folders count from it too. Nothing is ever read from the process's current folder.
    std::string ProgramFolder;

    // Modules of the last compile that carried a directive the engine does not know, in order met.
    std::vector<std::string> DirectiveModules;
    // The source of the last unit supplied by the used-unit hook.
    std::string UnitSource;

    // Replaces the search folders (";"-separated; empty entries are skipped).
    void SetSearchPath(const std::string &dirs);
    void SetSearchPaths(std::vector<std::string> dirs);
    // The folder of the script's own file ("" for a script never saved): units, include and form files
    // not in the search folders come from there.
    void SetScriptFolder(const std::string &dir);

    // Compiles and runs the text; the messages go to the list. True when the script ran to its end.
    bool RunScript(const std::string &text);
    // Compiles what the engine holds (the analyse command): no message, the result only.
    bool Compile();
    // Asks a running script to stop (any thread); finally blocks still run.
    void Stop();
    bool Running() const { return FRunning; }

    void RegisterScriptHost();
    orv::script::ScriptEngine &Engine() { return *FEngine; }

private:
    bool UsedUnit(const std::string &unitName, std::string &source);
    void CreateObject(const orv::script::Value &object);
    std::string FormUnitStem(const std::string &module) const;
    void Clear();
    void Add(const std::string &line);
    std::unique_ptr<orv::script::ScriptEngine> FEngine;
    bool FRunning = false;
};
