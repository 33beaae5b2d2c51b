// Reading a wide schema in a cold process: the table list, then columns, indexes and triggers of every
// table, as the tree does when every table is expanded, against python's sqlite3 running PRAGMA
// table_xinfo and index_list for every table (and one trigger list) on the same engine library.
//   bench_model_schema [folder] [tables=5000] [pairs=7]
//   bench_model_schema --read FILE       one cold read; prints what it read
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"
#include "sqlite/LiteCall.h"
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
using bench::Clock;
using bench::Seconds;

const char *const PythonPeer = R"py(import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
names = [r[0] for r in con.execute("select name from sqlite_master where type = 'table'")]
columns = indexes = 0
for name in names:
    columns += len(con.execute("PRAGMA table_xinfo(\"%s\")" % name.replace('"', '""')).fetchall())
    indexes += len(con.execute("PRAGMA index_list(\"%s\")" % name.replace('"', '""')).fetchall())
triggers = len(con.execute("select name from sqlite_master where type = 'trigger'").fetchall())
print(sqlite3.sqlite_version, len(names), columns, indexes, triggers)
)py";

int Read(const std::string &file)
{
    TKvSqliteConPool pool;
    pool.SetClientLibrary(""); // the program folder's engine
    TKvSqliteDataBase *db = pool.RegisterDb(file, "wide", "");
    size_t columns = 0, indexes = 0, triggers = 0;
    {
        TKvSchemaRefresh refresh(*db);
        db->RefreshTables();
        for (int i = 0; i < db->Tables.Count(); ++i) {
            TKvSqliteTable *t = db->Tables.Items(i);
            t->RefreshTableInfo();
            t->RefreshIndexInfo();
            t->RefreshTriggers();
            columns += static_cast<size_t>(t->Fields.Count());
            indexes += static_cast<size_t>(t->Indexes.Count());
            triggers += static_cast<size_t>(t->Triggers.Count());
        }
    }
    std::printf("%d tables, %zu columns, %zu indexes, %zu triggers\n", db->Tables.Count(), columns, indexes,
                triggers);
    pool.UnRegisterDb(db);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0)
        return Read(argv[2]);
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "orv-schema-bench";
    const int tables = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 7;
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "wide_schema.db").string();
    std::filesystem::remove(file);
    {
        TKvSqliteConPool pool;
        pool.SetClientLibrary("");
        TKvSqliteDataBase *db = pool.CreateDb(file, "wide", "");
        if (!db) {
            std::fprintf(stderr, "cannot create %s\n", file.c_str());
            return 1;
        }
        db->ExecSql("BEGIN");
        for (int i = 0; i < tables; ++i) {
            // Appended rather than "t" + ...: GCC 12 warns falsely (-Wrestrict) on that form.
            std::string t = "t";
            t += std::to_string(i);
            db->ExecSql("CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, name TEXT NOT NULL, amount DECIMAL(10,2), "
                        "created DATETIME DEFAULT CURRENT_TIMESTAMP, UNIQUE (name))");
            db->ExecSql("CREATE INDEX " + t + "_amount ON " + t + "(amount)");
            db->ExecSql("CREATE TRIGGER " + t + "_g AFTER INSERT ON " + t + " BEGIN SELECT 1; END");
        }
        db->ExecSql("COMMIT");
        pool.UnRegisterDb(db);
    }
    const std::string peer = (folder / "schema_peer.py").string();
    std::ofstream(peer) << PythonPeer;
    const std::string lib = bench::PeerLibraryFolder(folder.string(), ProgramFolder() + "libsqlite3.so");
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string ours = (folder / "ours.txt").string(), theirs = (folder / "python.txt").string();
    bench::Pairs("cold read of " + std::to_string(tables) + " tables",
                 pairs, [&] { return bench::RunProcess({self, "--read", file}, {}, ours); }, "program",
                 [&] { return bench::RunProcess({"python3", peer, file}, {"LD_LIBRARY_PATH=" + lib}, theirs); },
                 "python");
    for (const std::string &out : {ours, theirs}) {
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        std::printf("  read: %s\n", line.c_str());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
