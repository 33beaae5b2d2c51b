#include "model/DModule.h"

#include "model/KvHooks.h"
#include "model/KvSideFile.h"
#include "base/ProgramFolder.h"

#include <set>

TDModule *DModule = nullptr;

// The pool as the configuration sees it. Passwords are not part of it: they are never saved.
class TDModule::TConfigPool : public IKvConfigPool {
public:
    explicit TConfigPool(TKvSqliteConPool &pool) : FPool(pool) {}
    std::vector<TKvRegisteredDb> RegisteredDbs() const override
    {
        std::vector<TKvRegisteredDb> dbs;
        for (int i = 0; i < FPool.DbCount(); ++i) {
            const TKvSqliteDataBase *db = FPool.Dbs(i);
            dbs.push_back({db->DbFilePath(), db->DbName(), db->HasPwd()});
        }
        return dbs;
    }
    void SetClientLibrary(const std::string &path) override { FPool.SetClientLibrary(path); }

private:
    TKvSqliteConPool &FPool;
};

TDModule::TDModule(const std::string &configFile)
{
    FPool = std::make_unique<TKvSqliteConPool>();
    FConfigPool = std::make_unique<TConfigPool>(*FPool);
    FConfig = std::make_unique<TKvConfig>(configFile.empty() ? ProgramFolder() + "Config.cfg" : configFile,
                                          FConfigPool.get());
    FConfig->UseDefaultDllPathIfEmpty();
    const std::string configured = FConfig->DllPath();
    try {
        FPool->SetClientLibrary(configured);
    } catch (const Exception &e) {
        // A mistyped library path must not keep the program from ever starting again: this run uses
        // the program folder's engine, and the setting stays for the user to correct.
        const std::string fallback = TKvConfig::DefaultDllPath();
        if (configured == fallback)
            throw;
        KvHooks().ShowError("无法加载SQLite动态库“" + configured + "”（" + e.Message() +
                            "），本次运行使用程序目录下的“" + fallback + "”。");
        FPool->SetClientLibrary(fallback);
    }
    // What killed backups, restores and exports of an earlier run left beside the databases.
    std::set<std::string> folders;
    for (const TKvRegisteredDb &db : FConfig->RegisteredDbs())
        folders.insert(KvFolderOf(db.DbFile));
    for (const std::string &folder : folders)
        KvRemoveDeadTempFiles(folder);
    if (!DModule)
        DModule = this;
}

TDModule::~TDModule()
{
    if (DModule == this)
        DModule = nullptr;
    FConfig.reset();
    FPool.reset();
}
