// Reading a wide schema: the table list, then columns, indexes and triggers of every table, as the tree
// does when every table is expanded.
//   bench_model_schema [folder] [tables=5000]
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"
#include "support/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using bench::Clock;
using bench::Seconds;
} // namespace

int main(int argc, char **argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const int tables = argc > 2 ? std::atoi(argv[2]) : 5000;
    const std::string file = (folder / "wide_schema.db").string();
    std::filesystem::remove(file);

    TKvSqliteConPool pool;
    pool.SetClientLibrary(""); // the program folder's engine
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

    const auto start = Clock::now();
    db->RefreshTables();
    const double list = Seconds(start);
    size_t columns = 0, indexes = 0, triggers = 0;
    for (int i = 0; i < db->Tables.Count(); ++i) {
        TKvSqliteTable *t = db->Tables.Items(i);
        t->RefreshTableInfo();
        t->RefreshIndexInfo();
        t->RefreshTriggers();
        columns += static_cast<size_t>(t->Fields.Count());
        indexes += static_cast<size_t>(t->Indexes.Count());
        triggers += static_cast<size_t>(t->Triggers.Count());
    }
    const double all = Seconds(start);
    std::printf("%d tables: table list %.3f s; with columns, indexes and triggers of every table %.3f s "
                "(%zu columns, %zu indexes, %zu triggers)\n",
                tables, list, all, columns, indexes, triggers);
    pool.UnRegisterDb(db);
    std::filesystem::remove(file);
    return 0;
}
