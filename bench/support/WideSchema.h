#pragma once
// What the schema benchmarks share: a database of many tables (each with a key, a UNIQUE constraint, an
// index and a trigger), python's sqlite3 reading its columns and index lists as the peer, and the cold
// pairs of a program's --read against that peer.
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "base/ProgramFolder.h"
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline const char *const PythonSchemaPeer = R"py(import sqlite3, sys, time
started = time.perf_counter()
con = sqlite3.connect(sys.argv[1])
names = [r[0] for r in con.execute("select name from sqlite_master where type = 'table'")]
columns = indexes = 0
for name in names:
    columns += len(con.execute("PRAGMA table_xinfo(\"%s\")" % name.replace('"', '""')).fetchall())
    indexes += len(con.execute("PRAGMA index_list(\"%s\")" % name.replace('"', '""')).fetchall())
triggers = len(con.execute("select name from sqlite_master where type = 'trigger'").fetchall())
print(sqlite3.sqlite_version, len(names), columns, indexes, triggers)
print("work", time.perf_counter() - started)
)py";

// Creates file anew with the tables t0, t1, ...; false when it cannot.
inline bool MakeWideSchema(const std::string &file, int tables)
{
    std::filesystem::remove(file);
    TKvSqliteConPool pool;
    pool.SetClientLibrary("");
    TKvSqliteDataBase *db = pool.CreateDb(file, "wide", "");
    if (!db)
        return false;
    db->ExecSql("BEGIN");
    for (int i = 0; i < tables; ++i) {
        // Appended rather than "t" + ...: GCC 12 warns falsely (-Wrestrict) on that form.
        std::string t = "t";
        t += std::to_string(i);
        db->ExecSql("CREATE TABLE " + t +
                    "(id INTEGER PRIMARY KEY, name TEXT NOT NULL, amount DECIMAL(10,2), "
                    "created DATETIME DEFAULT CURRENT_TIMESTAMP, UNIQUE (name))");
        db->ExecSql("CREATE INDEX " + t + "_amount ON " + t + "(amount)");
        db->ExecSql("CREATE TRIGGER " + t + "_g AFTER INSERT ON " + t + " BEGIN SELECT 1; END");
    }
    db->ExecSql("COMMIT");
    pool.UnRegisterDb(db);
    return true;
}

// The seconds a --read or the peer says its own work took (its second line, "work S"), not counting the
// start and end of its process.
inline double WorkSeconds(const std::string &output)
{
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    return line.rfind("work ", 0) == 0 ? std::atof(line.c_str() + 5) : 0;
}

// Builds the database in folder, then times this program's "--read FILE" against the python peer in
// fresh processes, pair by pair, and prints what each read. Each side also reports the time of its own
// work (from opening the database to the last list read), whose ratio is printed too.
inline int SchemaPairs(const std::filesystem::path &folder, int tables, int pairs)
{
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "wide_schema.db").string();
    if (!MakeWideSchema(file, tables)) {
        std::fprintf(stderr, "cannot create %s\n", file.c_str());
        return 1;
    }
    const std::string peer = (folder / "schema_peer.py").string();
    std::ofstream(peer) << PythonSchemaPeer;
    const std::string python = PythonInterpreter(folder.string());
    std::vector<std::string> env = {"LD_LIBRARY_PATH=" +
                                    PeerLibraryFolder(folder.string(), ProgramFolder() + "libsqlite3.so")};
    if (!Succeeds({python, "-c", "import sqlite3"}, env)) {
        std::printf("%s cannot load the program's engine library; it runs on its own\n", python.c_str());
        env.clear();
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string ours = (folder / "ours.txt").string(), theirs = (folder / "python.txt").string();
    std::vector<double> ourWork, theirWork, workRatios;
    Pairs(
        "cold read of " + std::to_string(tables) + " tables, whole processes", pairs,
        [&] {
            const double s = RunProcess({self, "--read", file}, {}, ours);
            ourWork.push_back(WorkSeconds(ours));
            return s;
        },
        "program",
        [&] {
            const double s = RunProcess({python, peer, file}, env, theirs);
            theirWork.push_back(WorkSeconds(theirs));
            return s;
        },
        python);
    // The first of each is the run not counted.
    for (size_t i = 1; i < ourWork.size() && i < theirWork.size(); ++i)
        workRatios.push_back(ourWork[i] / theirWork[i]);
    const TSpread w = Spread(workRatios);
    std::printf("  their own work only: program %s; python %s; ratio median %.2f (%.2f-%.2f)\n",
                Describe(Spread({ourWork.begin() + 1, ourWork.end()})).c_str(),
                Describe(Spread({theirWork.begin() + 1, theirWork.end()})).c_str(), w.Median, w.Min, w.Max);
    for (const std::string &out : {ours, theirs}) {
        std::string line;
        std::getline(std::ifstream(out), line);
        std::printf("  read: %s\n", line.c_str());
    }
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace bench
