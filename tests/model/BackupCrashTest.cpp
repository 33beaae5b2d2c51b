// kill -9 at random moments of a backup, a restore and both exports, in a child process: afterwards the
// database passes integrity_check with its old or its new rows, the target is the old file or a whole
// new one, and the next run leaves no temporary file.
#include "BackupFixture.h"
#include "XlsReadBack.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <thread>

using namespace backuptest;

namespace {

const char *const Fill = "create table t(id integer primary key, name text, b blob);"
                         "with recursive n(x) as (select 1 union all select x + 1 from n where x < %d)"
                         " insert into t select x, printf('row %%08d of the table', x), randomblob(60) from n;";

std::string FillSql(int rows)
{
    char sql[512];
    std::snprintf(sql, sizeof sql, Fill, rows);
    return sql;
}

TChild Start(const std::string &op, const std::string &database, const std::string &target)
{
    return backuptest::Start({ORV_FILE_OP_CHILD, op, database, target});
}

// Waits for the child's "go" line: the operation starts now. False when the child ended first.
bool WaitForGo(TChild &child) { return WaitForLine(child, "go\n"); }

// A database's integrity and row count, by the shell: "rows N" or what is wrong with it.
std::string DatabaseState(const std::string &file)
{
    const std::string out = testsupport::Sqlite3Shell(file, "pragma integrity_check; select count(*) from t;");
    return out.rfind("ok\n", 0) == 0 ? "rows " + out.substr(3, out.size() - 4) : "bad database: " + out;
}

// What a target holds, read by an independent reader: "old" (its bytes before the run), "rows N" for a
// whole new file with N rows in table t, or what is wrong with it.
std::string TargetState(const std::string &kind, const std::string &target, const std::string &old,
                        const std::string &scratch)
{
    if (Bytes(target) == old)
        return "old";
    int status = -1;
    std::string out;
    if (kind == "database")
        return DatabaseState(target);
    if (kind == "backup") {
        out = RunCommand("python3 -c " +
                             ShellQuote("import sys, zlib; d = zlib.decompress(open(sys.argv[1], 'rb').read());"
                                        "assert d[:24] == b'VelqorSqliteDbBackUpFile';"
                                        "open(sys.argv[2], 'wb').write(d[24:])") +
                             " " + ShellQuote(target) + " " + ShellQuote(scratch) + " 2>&1",
                         &status);
        if (status != 0)
            return "bad backup: " + out;
        return DatabaseState(scratch);
    }
    if (kind == "xml") {
        out = RunCommand("xmllint --xpath 'count(/*/t/Record)' " + ShellQuote(target) + " 2>&1", &status);
        return status == 0 ? "rows " + out.substr(0, out.find_last_not_of("\n") + 1) : "bad xml: " + out;
    }
    out = RunCommand(
        testsupport::DebianPython() + " -c " +
            ShellQuote("import sys, xlrd; print(xlrd.open_workbook(sys.argv[1]).sheet_by_name('t').nrows - 1)") + " " +
            ShellQuote(target) + " 2>&1",
        &status);
    return status == 0 ? "rows " + out.substr(0, out.find_last_not_of("\n") + 1) : "bad xls: " + out;
}

class BackupCrashTest : public ModelTest {
protected:
    static constexpr int OldRows = 1000;
    static constexpr int NewRows = 5000;
    static constexpr int Kills = 20;

    // Runs op to its end once (its time sets the range of the kill moments), then kills it Kills times at
    // random moments after it started, checking the database and the watched file (a kind of file for
    // TargetState) after each kill; then runs it once more to its end. reset() prepares the files before
    // each run.
    void KillRepeatedly(const std::string &op, const std::string &database, const std::string &target,
                        const std::string &watched, const std::string &kind, const std::function<void()> &reset,
                        const std::set<std::string> &liveStates)
    {
        // ORV_CRASH_SEED repeats a run's kill moments; the seed of every run is printed.
        const char *given = std::getenv("ORV_CRASH_SEED");
        const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
        std::printf("kill -9 %s: seed %u (ORV_CRASH_SEED=%u repeats it)\n", op.c_str(), seed, seed);
        std::mt19937 random(seed);
        reset();
        TChild first = Start(op, database, target);
        ASSERT_TRUE(WaitForGo(first));
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(Reap(first));
        const auto span =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        ASSERT_EQ(TargetState(kind, watched, "", Dir.File("scratch.db")), "rows " + std::to_string(NewRows));

        int completed = 0, keptOld = 0, tookNew = 0, leftovers = 0;
        for (int i = 0; i < Kills; ++i) {
            SCOPED_TRACE(op + " run " + std::to_string(i));
            reset();
            const std::string old = Bytes(watched);
            TChild child = Start(op, database, target);
            ASSERT_TRUE(WaitForGo(child));
            // The one fixed wait: the random moment of the kill.
            std::uniform_int_distribution<long> moment(0, span.count() * 11 / 10);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child.Pid, SIGKILL);
            completed += Reap(child);
            const std::string state = TargetState(kind, watched, old, Dir.File("scratch.db"));
            // A database written through the engine may be left with its journal: read back, it is old.
            const bool keptOldRows =
                state == "old" || (kind == "database" && state == "rows " + std::to_string(OldRows));
            EXPECT_TRUE(keptOldRows || state == "rows " + std::to_string(NewRows)) << state;
            keptOld += keptOldRows;
            tookNew += !keptOldRows;
            const std::string live = DatabaseState(database);
            EXPECT_EQ(liveStates.count(live), 1u) << live;
            leftovers += TempFiles(Dir.Path()) > 0;
        }
        std::printf("kill -9 %s: %d runs (a whole run takes %.0f ms), %d finished before the kill; target old %d "
                    "times, whole new %d times; %d runs left temporary files\n",
                    op.c_str(), Kills, span.count() / 1000.0, completed, keptOld, tookNew, leftovers);

        reset();
        TChild last = Start(op, database, target);
        ASSERT_TRUE(WaitForGo(last));
        ASSERT_TRUE(Reap(last));
        EXPECT_EQ(TempFiles(Dir.Path()), 0);
    }

    std::string MakeRows(const std::string &name, int rows) { return MakeDb(name, FillSql(rows)); }
    std::set<std::string> Rows(std::initializer_list<int> counts)
    {
        std::set<std::string> s;
        for (int n : counts)
            s.insert("rows " + std::to_string(n));
        return s;
    }
};

} // namespace

TEST_F(BackupCrashTest, KilledBackup)
{
    const std::string live = MakeRows("live.db", NewRows);
    const std::string old = MakeRows("old.db", OldRows);
    TKvSqliteDataBase *oldDb = Pool.RegisterDb(old, "old", "");
    oldDb->BackupDb(Dir.File("old.bak"));
    const std::string oldBackup = Bytes(Dir.File("old.bak"));
    KillRepeatedly(
        "backup", live, Dir.File("x.bak"), Dir.File("x.bak"), "backup",
        [&] { WriteBytes(Dir.File("x.bak"), oldBackup); }, Rows({NewRows}));
}

TEST_F(BackupCrashTest, KilledRestore)
{
    const std::string live = MakeRows("live.db", OldRows);
    const std::string source = MakeRows("new.db", NewRows);
    TKvSqliteDataBase *sourceDb = Pool.RegisterDb(source, "new", "");
    sourceDb->BackupDb(Dir.File("new.bak"));
    const std::string oldLive = Bytes(live);
    // What a restore replaces is the database itself: old or whole new, never anything between.
    KillRepeatedly(
        "restore", live, Dir.File("new.bak"), live, "database", [&] { WriteBytes(live, oldLive); },
        Rows({OldRows, NewRows}));
}

TEST_F(BackupCrashTest, KilledExports)
{
    const std::string live = MakeRows("live.db", NewRows);
    for (const char *kind : {"xml", "xls"}) {
        const std::string target = Dir.File(std::string("x.") + kind);
        const std::string old = std::string("old ") + kind + " file";
        KillRepeatedly(
            kind, live, target, target, kind, [&] { WriteBytes(target, old); }, Rows({NewRows}));
    }
}
