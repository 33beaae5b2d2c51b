// Connect benchmark: what opening and closing a registered database's connection costs (a TDbConnection
// with the pool's options: every database open, view-column read, backup and restore pays it), against
// the engine's own open, busy timeout, one statement and close on the same library, in 7 alternating
// pairs of `count` rounds each in one process (one of each first, not counted).
//   bench_dac_connect [folder] [count=20000]
#include "dac/DbConnection.h"
#include "base/ProgramFolder.h"
#include "sqlite/LiteCall.h"
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using bench::Clock;
using bench::Seconds;

double ConnectionRounds(const std::string &file, long count)
{
    TDbConnection c;
    c.ProviderName = "SQLite";
    c.SetDatabase(file);
    c.SpecificOptions = {"ClientLibrary=" + ProgramFolder() + "libsqlite3.so", "USEUnicode=True",
                         "GuardKeySettings=True"};
    const auto started = Clock::now();
    for (long i = 0; i < count; ++i) {
        c.Connect();
        c.Disconnect();
    }
    return Seconds(started);
}

// The peer: what any careful program does to open a file for use and let it go again.
double EngineRounds(const std::string &file, long count)
{
    const auto started = Clock::now();
    for (long i = 0; i < count; ++i) {
        sqlite3 *db = nullptr;
        Lite.open(file.c_str(), &db);
        Lite.busy_timeout(db, 5000);
        sqlite3_stmt *stmt = nullptr;
        Lite.prepare_v2(db, "PRAGMA SYNCHRONOUS=NORMAL", -1, &stmt, nullptr);
        Lite.step(stmt);
        Lite.finalize(stmt);
        Lite.close(db);
    }
    return Seconds(started);
}
} // namespace

int main(int argc, char **argv)
{
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const long count = argc > 2 ? std::atol(argv[2]) : 20000;
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/orv_connect_bench.db";
    std::filesystem::remove(file);
    {
        TDbConnection c;
        c.ProviderName = "SQLite";
        c.SetDatabase(file);
        c.SpecificOptions = {"ClientLibrary=" + ProgramFolder() + "libsqlite3.so"};
        c.Connect();
        c.ExecSqlCommand("create table t(a integer primary key, b text)");
        // Stays open: the library stays loaded between the pairs, as in the program.
        bench::Pairs(
            "connect and close, " + std::to_string(count) + " rounds", 7, [&] { return ConnectionRounds(file, count); },
            "connection", [&] { return EngineRounds(file, count); }, "engine");
    }
    std::filesystem::remove(file);
    return 0;
}
