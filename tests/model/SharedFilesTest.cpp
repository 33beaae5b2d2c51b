// Files the program shares with other programs, links and the user's own files: a restore while another
// program holds the database, restores and new databases through links, backup targets named like the
// database's journal, and clean-up that removes only the program's own leftovers.
#include "BackupFixture.h"
#include "model/KvBackupFile.h"
#include "model/KvExcelExport.h"
#include "model/KvExportSource.h"
#include "model/KvXmlExport.h"
#include "model/KvSideFile.h"
#include "model/KvTempFile.h"
#include "xls/XlsWorkbook.h"

#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/stat.h>

using namespace backuptest;
namespace fs = std::filesystem;

namespace {

// Another program on the database (Debian's python and engine): it takes the hold it is asked for, says
// "ready", and on a line of input ends its transaction, commits one more row and closes.
const char *const Holder = R"py(import sqlite3, sys
con = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
mode = sys.argv[2]
if mode == 'read':
    con.execute('begin')
    con.execute('select a from t').fetchall()
elif mode == 'write':
    con.execute('begin immediate')
    con.execute("insert into t values ('held')")
print('ready', flush=True)
sys.stdin.readline()
if mode != 'idle':
    con.execute('commit')
con.execute("insert into t values ('after')")
con.close()
print('done', flush=True)
)py";

// Another program that commits a row every 50 ms until its input ends; "ready" after its first commit.
const char *const Committer = R"py(import sqlite3, sys, threading, time
con = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
stop = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
n = 0
while not stop.is_set():
    con.execute('begin immediate')
    con.execute('insert into t values (?)', (n,))
    con.execute('commit')
    n += 1
    if n == 1:
        print('ready', flush=True)
    time.sleep(0.05)
con.close()
)py";

TChild StartHolder(const std::string &file, const std::string &mode)
{
    return Start({"python3", "-c", Holder, file, mode}, true);
}

// Tells the holder to finish and waits until it has.
bool FinishHolder(TChild &child)
{
    const bool wrote = ::write(child.In, "go\n", 3) == 3;
    return wrote && WaitForLine(child, "done\n") && Reap(child);
}

// The next line the child prints, without its line end.
std::string ReadLine(TChild &child)
{
    char line[4096] = {};
    if (!std::fgets(line, sizeof line, child.Out))
        return {};
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class SharedFilesTest : public ModelTest {
protected:
    std::string Back(const std::string &name) { return Dir.File(name); }
    // A database in journal mode with rows x and y, and a backup of it holding "restored" alone.
    std::string Prepare(const std::string &name, const std::string &journal, int pageSize = 4096)
    {
        const std::string backup = Back(name + ".bak");
        const std::string source = MakeDb(name + "-source.db", "create table t(a); insert into t values ('restored');");
        TKvSqliteDataBase *from = Pool.RegisterDb(source, name + "-source", "");
        from->BackupDb(backup);
        return MakeDb(name + ".db", "pragma page_size=" + std::to_string(pageSize) + "; pragma journal_mode=" + journal +
                                        "; create table t(a); insert into t values ('x'), ('y');");
    }
    std::string Rows(const std::string &file) { return Shell(file, "select group_concat(a, ',') from (select a from t order by rowid);"); }
    std::string Integrity(const std::string &file) { return Shell(file, "pragma integrity_check;"); }
};

// Restore while another program holds the database: the engine writes it through its locks and its
// journal or WAL, or refuses; the file stays whole, and the other program's later commit lands on
// whatever the file then holds.
TEST_F(SharedFilesTest, RestoreWhileAnotherProgramHoldsTheDatabase)
{
    struct Case {
        const char *journal;
        const char *hold;
        int pageSize;
        const char *refusal; // empty: restored
        const char *rows;    // after the other program finished
    } cases[] = {
        {"wal", "idle", 4096, "", "restored,after"},
        {"wal", "read", 4096, "", "restored,after"},
        {"wal", "write", 4096, KvDbMsg::RestoreInUse, "x,y,held,after"},
        {"wal", "idle", 1024, KvDbMsg::RestorePageSize, "x,y,after"},
        {"delete", "idle", 4096, "", "restored,after"},
        {"delete", "read", 4096, KvDbMsg::RestoreInUse, "x,y,after"},
        {"delete", "write", 4096, KvDbMsg::RestoreInUse, "x,y,held,after"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "held" + std::to_string(n++);
        SCOPED_TRACE(name + " " + c.journal + " " + c.hold + " " + std::to_string(c.pageSize));
        const std::string file = Prepare(name, c.journal, c.pageSize);
        TKvSqliteDataBase *db = Pool.RegisterDb(file, name, "");
        TChild other = StartHolder(file, c.hold);
        ASSERT_TRUE(WaitForLine(other, "ready\n"));
        Hooks.Errors.clear();
        const bool restored = db->RestoreDb(Back(name + ".bak"));
        if (*c.refusal) {
            EXPECT_FALSE(restored);
            EXPECT_EQ(Hooks.Errors, std::vector<std::string>{c.refusal});
        } else {
            EXPECT_TRUE(restored);
            EXPECT_TRUE(Hooks.Errors.empty());
        }
        ASSERT_TRUE(FinishHolder(other));
        EXPECT_EQ(Integrity(file), "ok\n");
        EXPECT_EQ(Rows(file), std::string(c.rows) + "\n");
        // This program's own connection reads the same.
        EXPECT_TRUE(db->ExecSql("insert into t values ('mine')"));
        EXPECT_EQ(Integrity(file), "ok\n");
        EXPECT_EQ(TempFiles(Dir.Path()), 0);
    }
}

// Another program committing every 50 ms never makes a backup fail: each one waits its turn for the
// locks and holds a whole database.
TEST_F(SharedFilesTest, BackupsSucceedWhileAnotherProgramCommits)
{
    for (const char *journal : {"delete", "wal"}) {
        SCOPED_TRACE(journal);
        const std::string file = MakeDb(std::string(journal) + ".db", std::string("pragma journal_mode=") + journal +
                                                                          "; create table t(a);");
        TKvSqliteDataBase *db = Pool.RegisterDb(file, journal, "");
        TChild other = Start({"python3", "-c", Committer, file}, true);
        ASSERT_TRUE(WaitForLine(other, "ready\n"));
        for (int i = 0; i < 10; ++i) {
            const std::string back = Back(std::string(journal) + std::to_string(i) + ".bak");
            EXPECT_EQ(MessageOf([&] { db->BackupDb(back); }), "<no exception>") << i;
            InflateDatabase(back, Dir.File("inflated.db"));
            EXPECT_EQ(Integrity(Dir.File("inflated.db")), "ok\n") << i;
        }
        EXPECT_TRUE(Reap(other));
        EXPECT_TRUE(Pool.UnRegisterDb(db));
    }
}

// A database another program holds locked is said to be in use, not possibly encrypted.
TEST_F(SharedFilesTest, RegisteringALockedDatabaseSaysAnotherProgramUsesIt)
{
    const std::string file = MakeDb("locked.db", "create table t(a); insert into t values ('x');");
    TChild other = Start({"python3", "-c", R"py(import sqlite3, sys
con = sqlite3.connect(sys.argv[1], isolation_level=None)
con.execute('begin exclusive')
print('ready', flush=True)
sys.stdin.read()
con.execute('rollback')
)py", file}, true);
    ASSERT_TRUE(WaitForLine(other, "ready\n"));
    EXPECT_EQ(MessageOf([&] { Pool.RegisterDb(file, "locked", ""); }),
              std::string(KvPoolMsg::RegisterFailed) + KvPoolMsg::InUse);
    EXPECT_TRUE(Reap(other));
    EXPECT_NO_THROW(Pool.RegisterDb(file, "locked", ""));
}

// Through a symbolic link the real file changes and the link stays a link; through a hard link, every
// name of the file sees the restored rows.
TEST_F(SharedFilesTest, RestoreChangesTheFileALinkNames)
{
    const std::string real = Prepare("linked", "delete");
    const std::string symlink = Dir.File("symlink.db");
    const std::string hardlink = Dir.File("hardlink.db");
    fs::create_symlink(real, symlink);
    fs::create_hard_link(real, hardlink);
    for (const std::string &via : {symlink, hardlink}) {
        SCOPED_TRACE(via);
        ASSERT_EQ(Shell(real, "delete from t; insert into t values ('x');"), "");
        TKvSqliteDataBase *db = Pool.RegisterDb(via, fs::path(via).stem().string(), "");
        ASSERT_TRUE(db->RestoreDb(Back("linked.bak")));
        EXPECT_TRUE(fs::is_symlink(symlink));
        EXPECT_EQ(Rows(real), "restored\n");
        EXPECT_EQ(Rows(hardlink), "restored\n");
        EXPECT_EQ(Rows(symlink), "restored\n");
        EXPECT_TRUE(Pool.UnRegisterDb(db));
    }
}

TEST_F(SharedFilesTest, NewDatabaseOverALinkNamesItsRealFileAndRefusesADanglingOne)
{
    const std::string real = MakeDb("real.db", "create table keep(a); insert into keep values (1);");
    const std::string link = Dir.File("link.db");
    fs::create_symlink(real, link);
    Hooks.OverwriteAnswer = false;
    EXPECT_THROW(Pool.CreateDb(link, "viaLink", ""), EAbort);
    EXPECT_EQ(Hooks.Questions, std::vector<std::string>{fs::canonical(real).string()});
    EXPECT_EQ(Shell(real, "select count(*) from keep;"), "1\n");

    const std::string nowhere = Dir.File("gone/nowhere.db");
    const std::string dangling = Dir.File("dangling.db");
    fs::create_symlink(nowhere, dangling);
    fs::create_directory(Dir.File("gone"));
    EXPECT_EQ(MessageOf([&] { Pool.CreateDb(dangling, "dangling", ""); }), KvPoolMsg::DanglingLink + dangling);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(Hooks.Questions.size(), 1u);
}

// The engine takes the database's journal names for itself: a backup there would vanish or be played
// into the database.
TEST_F(SharedFilesTest, BackupOntoTheDatabasesJournalNamesIsRefused)
{
    const std::string file = MakeDb("wal.db", "pragma journal_mode=wal; create table t(a); insert into t values (1);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "wal", "");
    ASSERT_TRUE(db->ExecSql("insert into t values (2)"));
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        const bool existed = fs::exists(file + suffix);
        const std::string before = existed ? Bytes(file + suffix) : std::string();
        EXPECT_EQ(MessageOf([&] { db->BackupDb(file + suffix, true); }), KvDbMsg::BackupOntoJournal);
        EXPECT_EQ(fs::exists(file + suffix), existed);
        if (existed) {
            EXPECT_EQ(Bytes(file + suffix), before);
        }
    }
    EXPECT_EQ(Shell(file, "select count(*) from t;"), "2\n");
}

// Only files that carry the program's mark and that nobody holds are removed; names of the shapes
// earlier runs used, a live run's file and files of other users' shapes stay.
TEST_F(SharedFilesTest, CleanUpRemovesOnlyItsOwnDeadLeftovers)
{
    const std::string target = Dir.File("shop.db");
    TChild live = Start({ORV_FILE_OP_CHILD, "temp", target}, true);
    const std::string liveFile = ReadLine(live);
    TChild killed = Start({ORV_FILE_OP_CHILD, "temp", target}, true);
    const std::string deadFile = ReadLine(killed);
    ASSERT_TRUE(KvIsTempFileName(fs::path(liveFile).filename().string()));
    ASSERT_TRUE(KvIsTempFileName(fs::path(deadFile).filename().string()));
    WriteBytes(deadFile + "-journal", "the engine's journal of it");
    ::kill(killed.Pid, SIGKILL);
    Reap(killed);

    const std::string pid = std::to_string(::getpid());
    const std::vector<std::string> users = {".notes.tmp-2024-01", "photo.orvtmp-2023-7", ".report.tmp-1999-12-journal",
                                            "shop.db.orvtmp-1-0", ".out.xml.tmp-1-3", "Config.cfg.tmp-" + pid + "-0",
                                            "Config.cfg.tmp-1-0", ".x.orvandel-tmp-0123456789abcdeg",
                                            ".x.orvandel-tmp-0123456789abcdef.txt"};
    for (const std::string &name : users)
        WriteBytes(Dir.File(name), "the user's own");
    // A link of the program's shape is never followed nor removed.
    const std::string linked = Dir.File(".y.orvandel-tmp-0123456789abcdef");
    fs::create_symlink(Dir.File(users[0]), linked);

    KvRemoveDeadTempFiles(Dir.Path());
    EXPECT_FALSE(fs::exists(deadFile));
    EXPECT_FALSE(fs::exists(deadFile + "-journal"));
    EXPECT_TRUE(fs::exists(liveFile));
    EXPECT_TRUE(fs::is_symlink(linked));
    for (const std::string &name : users)
        EXPECT_EQ(Bytes(Dir.File(name)), "the user's own") << name;

    EXPECT_TRUE(Reap(live));
    EXPECT_TRUE(fs::exists(liveFile)); // left as a killed run's would be
    KvRemoveDeadTempFiles(Dir.Path());
    EXPECT_FALSE(fs::exists(liveFile));
}

// Every temporary file is 0600 while it is written, and an export ends with the database file's mode,
// 0600 for a keyed database, whatever the target had.
TEST_F(SharedFilesTest, ExportsTakeTheDatabasesModeAndKeyedOnesStayPrivate)
{
    struct Case {
        const char *name;
        const char *password;
        mode_t dbMode;
        mode_t expected;
    } cases[] = {
        {"shared", "", 0644, 0644},
        {"private", "", 0600, 0600},
        {"group", "", 0640, 0640},
        {"keyed", "secret", 0644, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Dir.File(std::string(c.name) + ".db");
        TKvSqliteDataBase *db = Pool.CreateDb(file, c.name, c.password);
        ASSERT_TRUE(db->ExecSql("create table t(a)"));
        ASSERT_TRUE(db->ExecSql("insert into t values ('row')"));
        db->RefreshTables();
        ASSERT_EQ(::chmod(file.c_str(), c.dbMode), 0);
        for (const char *ext : {".xml", ".xls"}) {
            const std::string out = Dir.File(std::string(c.name) + ext);
            WriteBytes(out, "old");
            ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
            std::vector<mode_t> tempModes;
            TKvExportSource source(*db);
            TKvExportEvents events;
            auto noteModes = [&] {
                for (const auto &e : fs::directory_iterator(Dir.Path()))
                    if (KvIsTempFileName(e.path().filename().string()))
                        tempModes.push_back(static_cast<mode_t>(fs::status(e.path()).permissions()));
            };
            events.Cancelled = [&] {
                noteModes();
                return false;
            };
            if (std::string(ext) == ".xml") {
                ASSERT_TRUE(KvExportXmlFile(source, out, events, {}));
            } else {
                TXlsWorkbook book;
                ASSERT_FALSE(KvFillExcelWorkbook(source, book, events).Cancelled);
                ASSERT_TRUE(KvSaveExcelFile(book, out, source.OutputMode(), [&](int) {
                    noteModes();
                    return true;
                }));
            }
            struct stat st {};
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.expected) << ext;
            ASSERT_FALSE(tempModes.empty()) << ext;
            for (mode_t m : tempModes)
                EXPECT_EQ(m, 0600u) << ext;
        }
        EXPECT_TRUE(Pool.UnRegisterDb(db));
    }
}

// A file planted in place of an export's temporary file (a link to another file) is never written: the
// export writes through its own descriptor and refuses to rename what is no longer its file.
TEST_F(SharedFilesTest, AnExportNeverWritesThroughALinkPlantedAtItsTemporaryName)
{
    const std::string file = MakeDb("rows.db", "create table t(a); insert into t values ('secret row');");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "rows", "");
    db->RefreshTables();
    const std::string victim = Dir.File("victim.txt");
    const std::string out = Dir.File("out.xml");
    WriteBytes(victim, "victim");
    WriteBytes(out, "old export");
    bool planted = false;
    TKvExportSource source(*db);
    TKvExportEvents events;
    events.Cancelled = [&] {
        for (const auto &e : fs::directory_iterator(Dir.Path()))
            if (!planted && KvIsTempFileName(e.path().filename().string())) {
                fs::remove(e.path());
                fs::create_symlink(victim, e.path());
                planted = true;
            }
        return false;
    };
    const std::string message = MessageOf([&] { KvExportXmlFile(source, out, events, {}); });
    ASSERT_TRUE(planted);
    EXPECT_EQ(message.substr(0, std::string("无法写入文件 " + out).size()), "无法写入文件 " + out);
    EXPECT_EQ(Bytes(victim), "victim");
    EXPECT_EQ(Bytes(out), "old export");
    EXPECT_FALSE(fs::is_symlink(out));
}

} // namespace
