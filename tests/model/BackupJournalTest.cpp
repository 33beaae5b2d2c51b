// Backups hold what a reader of the database sees, whatever journal another program left or holds:
// each restored backup is compared with the sqlite3 shell's count of the live database.
#include "BackupFixture.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace backuptest;

namespace {

// Python's own engine in another process: the "other program".
const char *const HoldReadTransaction = R"(import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('begin')
c.execute('select count(*) from t').fetchall()
print('ready', flush=True)
sys.stdin.read()
c.execute('commit')
)";

// Dies in the middle of a transaction: pages already written to the file, the journal left hot.
const char *const DieWithHotJournal = R"(import os, sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('pragma cache_size=10')
c.execute('begin')
c.execute('delete from t where rowid % 2 = 0')
c.execute('update t set b = randomblob(1200)')
os.kill(os.getpid(), 9)
)";

// Writes rows into the WAL file and dies before any checkpoint moves them into the database file.
const char *const DieWithWal = R"(import os, sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('pragma journal_mode=wal')
c.execute('pragma wal_autocheckpoint=0')
c.execute('insert into t select randomblob(500) from t')
c.execute('insert into t select randomblob(500) from t')
os.kill(os.getpid(), 9)
)";

const std::string Fill =
    "create table t(b); with recursive n(x) as (select 1 union all select x + 1 from n where x < 500)"
    " insert into t select randomblob(1000) from n;";

class BackupJournalTest : public ModelTest {
protected:
    // Runs a python script on file that kills itself; it must have died by its own signal.
    void RunDying(const char *script, const std::string &file)
    {
        int status = 0;
        RunCommand("python3 -c " + ShellQuote(script) + " " + ShellQuote(file) + " 2>&1", &status);
        ASSERT_TRUE(status == -1 || status == 128 + 9) << status; // killed, not exited
    }
    // Restores back into a fresh database and answers its row count, by the shell.
    std::string RestoredCount(const std::string &back)
    {
        const std::string target = MakeDb("target" + std::to_string(++FTargets) + ".db");
        TKvSqliteDataBase *db = Pool.RegisterDb(target, "", "");
        EXPECT_TRUE(db->RestoreDb(back)) << (Hooks.Errors.empty() ? "" : Hooks.Errors.back());
        EXPECT_TRUE(Pool.UnRegisterDb(db));
        EXPECT_EQ(Shell(target, "pragma integrity_check;"), "ok\n");
        return Shell(target, "select count(*) from t;");
    }
    int FTargets = 0;
};

} // namespace

TEST_F(BackupJournalTest, WalDatabaseBackedUpWhileAnotherProgramHoldsAnOldSnapshot)
{
    const std::string file = MakeDb("wal.db", "pragma journal_mode=wal; create table t(b);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "wal", "");
    // The reader says "ready" on its standard output once it holds its snapshot, and ends its transaction
    // when its standard input closes.
    TChild reader = Start({"python3", "-c", HoldReadTransaction, file}, true);
    ASSERT_TRUE(WaitForLine(reader, "ready\n"));
    // Committed after the reader's snapshot: no checkpoint can move these pages while it reads.
    ASSERT_TRUE(db->ExecSql("with recursive n(x) as (select 1 union all select x + 1 from n where x < 500)"
                            " insert into t select randomblob(1000) from n"));
    db->BackupDb(Dir.File("wal.bak"));
    Reap(reader);

    const std::string live = Shell(file, "select count(*) from t;");
    EXPECT_EQ(live, "500\n");
    EXPECT_EQ(RestoredCount(Dir.File("wal.bak")), live);
}

// A closed database that another program left with a hot journal or with rows in a WAL file: the engine
// recovers it before the backup reads it, and before a restore replaces it, so the journal is never
// played into the restored file.
TEST_F(BackupJournalTest, ClosedDatabaseWithAJournalLeftBesideIt)
{
    const std::string small = MakeDb("small.db", "create table t(b); insert into t values (1), (2), (3);");
    auto smallDb = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
    smallDb->PutDbFilePath(small);
    smallDb->BackupDb(Dir.File("small.bak"));
    struct Case {
        const char *name, *script, *journal, *liveRows;
    } const cases[] = {
        {"hot.db", DieWithHotJournal, "-journal", "500\n"}, // the transaction rolled back
        {"walfile.db", DieWithWal, "-wal", "2000\n"}, // the rows of the WAL kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = MakeDb(c.name, Fill);
        RunDying(c.script, file);
        ASSERT_GT(fs::file_size(file + c.journal), 0u);
        auto db = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
        db->PutDbFilePath(file);
        db->BackupDb(Dir.File("closed.bak"));
        const std::string live = Shell(file, "select count(*) from t;");
        EXPECT_EQ(live, c.liveRows);
        EXPECT_EQ(RestoredCount(Dir.File("closed.bak")), live);

        RunDying(c.script, file);
        ASSERT_GT(fs::file_size(file + c.journal), 0u);
        EXPECT_TRUE(db->RestoreDb(Dir.File("small.bak")));
        EXPECT_FALSE(fs::exists(file + c.journal));
        EXPECT_EQ(Shell(file, "pragma integrity_check;"), "ok\n");
        EXPECT_EQ(Shell(file, "select count(*) from t;"), "3\n");
    }
}
