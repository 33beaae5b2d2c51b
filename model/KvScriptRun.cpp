/*
 * Drives one editor's script runs on a ScriptEngine built over the shared registry. RunScript
 * resets the engine, loads the text, registers CurSqlDb and print, compiles, then runs through
 * RunTicking. During the run a helper thread asks for the idle routine every 30 ms. Engine hooks
 * call back in: KvWindows comes from the program folder, and unknown directives record their
 * module. Each new form is filled from the .dfm beside the first recorded module that has one.
 */
#include "model/KvScriptRun.h"

#include "model/KvScriptObjects.h"
#include "model/KvScriptReg.h"
#include "model/KvSqliteDataBase.h"
#include "script/Runtime.h"
#include "script/ScriptEngine.h"
#include "script/TextFile.h"
#include "base/ProgramFolder.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using orv::script::HostCall;
using orv::script::RunResult;
using orv::script::Value;

namespace {

IKvScriptFormLoader *GFormLoader = nullptr;

bool IsFile(const std::string &path)
{
    struct stat st;
    // Only regular files count; a directory or a missing path gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string InFolder(const std::string &dir, const std::string &name)
{
    // "/opt/kv" and "/opt/kv/" both give "/opt/kv/a.pas" for "a.pas"; an empty folder gives the
    // name alone.
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string BaseName(const std::string &name)
{
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Asks for the idle routine every few tens of milliseconds while a run lasts.
class TIdleTicker {
public:
    explicit TIdleTicker(orv::script::StopFlag &flag)
        : FThread([this, &flag] {
              std::unique_lock<std::mutex> lock(FLock);
              while (!FDone) {
                  FWake.wait_for(lock, std::chrono::milliseconds(30));
                  if (!FDone)
                      flag.requestIdle();
              }
          })
    {}
    ~TIdleTicker()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            // Set under the lock so the thread cannot test FDone and then miss the notify before
            // it waits.
            FDone = true;
        }
        FWake.notify_one();
        FThread.join();
    }

private:
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};

// Runs the compiled script with the idle routine asked for every few tens of milliseconds.
RunResult RunTicking(orv::script::ScriptEngine &engine, const std::function<void()> &onIdle)
{
    orv::script::StopFlag &flag = engine.stopFlag();
    // Clearing first drops any stop or idle request left from an earlier run.
    flag.clear();
    flag.onIdle = onIdle;
    RunResult r;
    {
        TIdleTicker ticker(flag);
        r = engine.run();
    }
    // The ticker's block has closed, joining its thread, before onIdle is dropped and the flag
    // cleared for the next run.
    flag.onIdle = nullptr;
    flag.clear();
    return r;
}

} // namespace

void SetKvScriptFormLoader(IKvScriptFormLoader *loader) { GFormLoader = loader; }
IKvScriptFormLoader *KvScriptFormLoader() { return GFormLoader; }

TKvScriptRun::TKvScriptRun()
    : ProgramFolder(::ProgramFolder()), FEngine(std::make_unique<orv::script::ScriptEngine>(KvScriptRegistry()))
{
    FEngine->onUsedUnit = [this](const std::string &name, std::string &source) { return UsedUnit(name, source); };
    FEngine->onUnknownDirective = [this](const std::string &) {
        DirectiveModules.push_back(FEngine->currentModuleName());
        return true;
    };
    FEngine->onCreateObject = [this](const Value &object) { CreateObject(object); };
}

TKvScriptRun::~TKvScriptRun() = default;

void TKvScriptRun::SetSearchPath(const std::string &dirs)
{
    FEngine->setSearchPath(dirs);
    // The engine's parsed list goes back through SetSearchPaths so relative entries are anchored
    // at ProgramFolder.
    SetSearchPaths(FEngine->searchPaths());
}

void TKvScriptRun::SetSearchPaths(std::vector<std::string> dirs)
{
    for (std::string &d : dirs)
        if (!d.empty() && d[0] != '/')
            d = InFolder(ProgramFolder, d);
    FEngine->searchPaths() = std::move(dirs);
}

void TKvScriptRun::SetScriptFolder(const std::string &dir) { FEngine->setScriptFolder(dir); }
bool TKvScriptRun::Compile() { return FEngine->compile(); }
void TKvScriptRun::Stop() { FEngine->stopFlag().request(); }

void TKvScriptRun::Clear()
{
    if (OnClearMessages)
        OnClearMessages();
}

void TKvScriptRun::Add(const std::string &line)
{
    if (OnMessage)
        OnMessage(line);
}

void TKvScriptRun::RegisterScriptHost()
{
    FEngine->registerVariable(
        "CurSqlDb", "TKvSqliteDataBase",
        [this] {
            Value v;
            v.t = orv::script::VT::Obj;
            // GetQueryDb, when bound, wins over QueryDb; with no database the value stays
            // object-typed but holds no object.
            if (TKvSqliteDataBase *db = GetQueryDb ? GetQueryDb() : QueryDb.Get())
                v = FEngine->wrap("TKvSqliteDataBase", kvscript::Ref(db));
            return v;
        },
        [this](const Value &v) {
            orv::script::ObjectData *o = orv::script::objOf(v);
            // A nil value gives nullptr, which clears the database.
            auto *db = o ? static_cast<TKvSqliteDataBase *>(HostCall::lockHost(v).get()) : nullptr;
            if (SetQueryDb)
                SetQueryDb(db);
            else
                QueryDb = db;
        });
    FEngine->registerRoutine("procedure print(st: variant);stdcall;",
                             [this](HostCall &c) { Add(orv::script::valueToText(c.arg(0))); });
}

bool TKvScriptRun::RunScript(const std::string &text)
{
    // Cleared so CreateObject sees only the directives of this compile.
    DirectiveModules.clear();
    FEngine->reset();
    FEngine->addModule("KvPascal");
    FEngine->addCode("KvPascal", text);
    Clear();
    RegisterScriptHost();
    if (!FEngine->compile()) {
        Clear();
        // On failure the list holds only the engine's compile errors, one per line.
        for (const std::string &e : FEngine->errors())
            Add(e);
        return false;
    }
    FRunning = true;
    const RunResult r = RunTicking(*FEngine, OnIdle);
    FRunning = false;
    // Only an Ok status counts as success; a stopped run reports in the list, and any other ending
    // goes to OnRunError and not to the list.
    switch (r.status) {
    case RunResult::Ok:
        Add(KvScriptMsg::Succeeded);
        return true;
    case RunResult::Stopped:
        Add(KvScriptMsg::Stopped);
        return false;
    default:
        if (OnRunError)
            OnRunError(r.message);
        return false;
    }
}

// KvWindows from the program's folder; without it there, the engine's own lookup (the search folders).
bool TKvScriptRun::UsedUnit(const std::string &unitName, std::string &source)
{
    // The name test is exact and case-sensitive; returning false leaves the lookup to the engine.
    if (BaseName(unitName) != "KvWindows" || ProgramFolder.empty())
        return false;
    const std::string path = InFolder(ProgramFolder, "KvWindows.Zfs");
    UnitSource.clear();
    if (!IsFile(path) || !orv::script::readTextFile(path, UnitSource))
        return false;
    source = UnitSource;
    return true;
}

// The unit's file name without extension when both its .pas and .dfm exist where the engine found the
// unit (the search folders, then the script's folder), so that shipped form units work.
std::string TKvScriptRun::FormUnitStem(const std::string &module) const
{
    std::string path;
    // "/s/Form1.pas" gives the stem "/s/Form1", returned only when "/s/Form1.dfm" is a regular
    // file.
    if (!FEngine->findUnitFile(module, path) || path.size() < 4 || path.compare(path.size() - 4, 4, ".pas") != 0)
        return {};
    const std::string stem = path.substr(0, path.size() - 4);
    return IsFile(stem + ".dfm") ? stem : std::string();
}

void TKvScriptRun::CreateObject(const Value &object)
{
    if (!GFormLoader || !GFormLoader->IsForm(object))
        return;
    for (auto it = DirectiveModules.begin(); it != DirectiveModules.end(); ++it)
        if (const std::string stem = FormUnitStem(*it); !stem.empty()) {
            const std::string file = stem + ".dfm";
            // The matched module is used up so the next form created takes the next one; the
            // return right after keeps the erased iterator unused.
            DirectiveModules.erase(it);
            // A form file the program cannot load ends the script like any run-time error.
            try {
                GFormLoader->LoadFormFile(*FEngine, object, file);
            } catch (const orv::script::ScriptFault &) {
                throw;
            } catch (const std::exception &e) {
                // Other exceptions become a script fault of class Exception carrying the loader's
                // message.
                throw orv::script::ScriptFault{"Exception", e.what()};
            }
            return;
        }
}
