// Reading a wide schema in a cold process: the table list, then columns, indexes and triggers of every
// table, each table in a schema refresh of its own as the tree unfolds it (bench_ui_SchemaTreeBench does
// it through the window's tree itself),
// against python's sqlite3 running PRAGMA table_xinfo and index_list for every table (and one trigger
// list). The peer is the interpreter binary
// itself (ORV_BENCH_PYTHON, else /usr/bin/python3, else what python3 on the PATH runs), never a wrapper
// script; it runs on the program's engine library when its sqlite3 module can load it, else on its own.
//   bench_model_schema [folder] [tables=5000] [pairs=7]
//   bench_model_schema --read FILE       one cold read, the heap set up as the program sets it up;
//                                        prints what it read
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"
#include "script/HeapReuse.h"
#include "support/WideSchema.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

int Read(const std::string &file)
{
    orv::script::keepFreedMemoryForReuse();
    const auto started = bench::Clock::now();
    TKvSqliteConPool pool;
    pool.SetClientLibrary(""); // the program folder's engine
    TKvSqliteDataBase *db = pool.RegisterDb(file, "wide", "");
    size_t columns = 0, indexes = 0, triggers = 0;
    db->RefreshTables();
    for (int i = 0; i < db->Tables.Count(); ++i) {
        // One table unfolded in the tree: its columns, indexes and triggers under one look at the schema
        // version.
        TKvSchemaRefresh refresh(*db);
        TKvSqliteTable *t = db->Tables.Items(i);
        t->RefreshTableInfo();
        t->RefreshIndexInfo();
        t->RefreshTriggers();
        columns += static_cast<size_t>(t->Fields.Count());
        indexes += static_cast<size_t>(t->Indexes.Count());
        triggers += static_cast<size_t>(t->Triggers.Count());
    }
    std::printf("%d tables, %zu columns, %zu indexes, %zu triggers\nwork %.6f\n", db->Tables.Count(), columns, indexes,
                triggers, bench::Seconds(started));
    pool.UnRegisterDb(db);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0)
        return Read(argv[2]);
    const std::filesystem::path folder =
        argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "orv-schema-bench";
    return bench::SchemaPairs(folder, argc > 2 ? std::atoi(argv[2]) : 5000, argc > 3 ? std::atoi(argv[3]) : 7);
}
