#pragma once
// The data module: created first and destroyed last, it owns the connection pool and the
// configuration. The interface keeps its skins, highlighters and message box beside it.
#include "model/KvConfig.h"
#include "model/KvSqliteConPool.h"

#include <memory>
#include <string>

class TDModule {
public:
    // Creates the pool, reads the configuration (Config.cfg in the program folder unless a file is
    // given) and opens the in-memory database "Memory" with the configured engine library.
    explicit TDModule(const std::string &configFile = {});
    // Saves the configuration, then closes the pool.
    ~TDModule();
    TDModule(const TDModule &) = delete;
    TDModule &operator=(const TDModule &) = delete;

    TKvSqliteConPool &Pool() { return *FPool; }
    TKvConfig &Config() { return *FConfig; }

private:
    class TConfigPool;
    std::unique_ptr<TKvSqliteConPool> FPool;
    std::unique_ptr<TConfigPool> FConfigPool;
    std::unique_ptr<TKvConfig> FConfig;
};

// The one data module of the program, or nullptr before it is created and after it is destroyed.
extern TDModule *DModule;
