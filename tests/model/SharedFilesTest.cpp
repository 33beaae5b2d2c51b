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

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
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

// Keeps every file created in the watched folders open from the moment it appears, so what it held can
// be read after the program deleted it: the content of every file a run creates, deleted ones included.
class TCreatedFiles {
public:
    explicit TCreatedFiles(const std::vector<std::string> &folders)
    {
        FNotify = ::inotify_init1(IN_CLOEXEC);
        EXPECT_GE(FNotify, 0);
        EXPECT_EQ(::pipe(FStop), 0);
        for (const std::string &folder : folders)
            FFolders[::inotify_add_watch(FNotify, folder.c_str(), IN_CREATE | IN_MOVED_TO)] = folder;
        FThread = std::thread([this] { Watch(); });
    }
    ~TCreatedFiles()
    {
        Stop();
        for (const auto &held : FHeld)
            ::close(held.second);
        ::close(FNotify);
        ::close(FStop[0]);
        ::close(FStop[1]);
    }
    // Stops watching; every name created meanwhile (some may be gone before they could be held).
    std::vector<std::string> Stop()
    {
        if (FThread.joinable()) {
            (void)!::write(FStop[1], "x", 1);
            FThread.join();
        }
        return FNames;
    }
    // Whether any file held holds marker.
    bool AnyHolds(const std::string &marker) const
    {
        for (const auto &held : FHeld) {
            std::string bytes(static_cast<size_t>(::lseek(held.second, 0, SEEK_END)), '\0');
            if (::pread(held.second, bytes.data(), bytes.size(), 0) >= 0 && bytes.find(marker) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    void Watch()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{FNotify, POLLIN, 0}, {FStop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                return;
            const ssize_t n = ::read(FNotify, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->len > 0) {
                    const std::string path = FFolders[e->wd] + "/" + e->name;
                    FNames.push_back(path);
                    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                    if (fd >= 0)
                        FHeld.emplace_back(path, fd);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    int FNotify = -1;
    int FStop[2] = {-1, -1};
    std::map<int, std::string> FFolders;
    std::vector<std::pair<std::string, int>> FHeld;
    std::vector<std::string> FNames;
    std::thread FThread;
};

// Should a call wait on a FIFO after all, opens the FIFO's other end once a generous deadline has passed,
// so that the call ends and the test fails instead of hanging.
class TFifoRescue {
public:
    explicit TFifoRescue(const std::string &fifo)
        : FThread([this, fifo] {
              std::unique_lock held(FLock);
              if (!FDone.wait_for(held, std::chrono::seconds(60), [this] { return FReturned; })) {
                  ADD_FAILURE() << "waits on the FIFO " << fifo;
                  ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
              }
          })
    {}
    ~TFifoRescue()
    {
        {
            std::lock_guard held(FLock);
            FReturned = true;
        }
        FDone.notify_one();
        FThread.join();
    }
    TFifoRescue(const TFifoRescue &) = delete;
    TFifoRescue &operator=(const TFifoRescue &) = delete;

private:
    std::mutex FLock;
    std::condition_variable FDone;
    bool FReturned = false;
    std::thread FThread;
};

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
        return MakeDb(name + ".db", "pragma page_size=" + std::to_string(pageSize) + "; pragma journal_mode=" +
                                        journal + "; create table t(a); insert into t values ('x'), ('y');");
    }
    // How this program names file: "file" itself, or a "symbolic link" or "hard link" to it beside it.
    std::string NamedVia(const std::string &file, const std::string &name, std::string_view via)
    {
        if (via == "file")
            return file;
        const std::string path = Dir.File(name + "-link.db");
        if (via == "symbolic link")
            fs::create_symlink(file, path);
        else
            fs::create_hard_link(file, path);
        return path;
    }
    std::string Rows(const std::string &file)
    {
        return Shell(file, "select group_concat(a, ',') from (select a from t order by rowid);");
    }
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
        const char *rows; // after the other program finished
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

// Another program (python driving the project's engine) on a keyed database: it opens the file with key,
// changes the key to rekey, switches to the journal mode asked for, opens a read transaction and says
// "ready"; on a line of input it reads the rows again, prints them and closes.
const char *const KeyedReader = R"py(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
lib.sqlite3_column_text.restype = ctypes.c_char_p
lib.sqlite3_errmsg.restype = ctypes.c_char_p
db = ctypes.c_void_p()
lib.sqlite3_open(sys.argv[2].encode(), ctypes.byref(db))
def key(f, k): f(db, k.encode(), len(k))
def rows(sql):
    st = ctypes.c_void_p()
    assert lib.sqlite3_prepare_v2(db, sql.encode(), -1, ctypes.byref(st), None) == 0, lib.sqlite3_errmsg(db)
    out = []
    while True:
        rc = lib.sqlite3_step(st)
        if rc != 100:
            break
        out.append((lib.sqlite3_column_text(st, 0) or b'').decode())
    lib.sqlite3_finalize(st)
    assert rc == 101, lib.sqlite3_errmsg(db)
    return out
key(lib.sqlite3_key, sys.argv[3])
assert lib.sqlite3_rekey(db, sys.argv[4].encode(), len(sys.argv[4])) == 0, lib.sqlite3_errmsg(db)
rows('pragma journal_mode=' + sys.argv[5])
rows('begin')
rows('select a from t')
print('ready', flush=True)
sys.stdin.readline()
print(','.join(rows('select a from t order by rowid')), flush=True)
rows('commit')
lib.sqlite3_close(db)
print('done', flush=True)
)py";

// A restore onto a file the database's key does not open, which another program holds open under another
// key in a read transaction, is refused as the file in use: the engine says "not a database" of it as of a
// damaged file, but it is that program's live database. The file stays byte for byte as it was.
TEST_F(SharedFilesTest, RestoreNeverWritesOverAnotherProgramsKeyedDatabase)
{
    struct Case {
        const char *journal;
        const char *via; // how this program names the file the other one opened
    } cases[] = {{"delete", "file"},
                 {"wal", "file"},
                 {"wal", "symbolic link"},
                 {"wal", "hard link"},
                 {"delete", "hard link"}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.journal) + ", " + c.via);
        const std::string name = "keyed" + std::to_string(n++);
        const std::string file = Prepare(name, "delete");
        const std::string path = NamedVia(file, name, c.via);
        TKvSqliteDataBase *db = Pool.RegisterDb(path, name, "");
        db->ReSetPwd("mine");
        ASSERT_TRUE(db->Close());
        TChild other = Start(
            {"python3", "-c", KeyedReader, testsupport::ProjectEngine(), file, "mine", "theirs", c.journal}, true);
        ASSERT_TRUE(WaitForLine(other, "ready\n"));
        const std::string before = Bytes(file);
        Hooks.Errors.clear();
        EXPECT_FALSE(db->RestoreDb(Back(name + ".bak")));
        EXPECT_EQ(Hooks.Errors, std::vector<std::string>{KvDbMsg::RestoreInUse});
        EXPECT_TRUE(Bytes(file) == before);
        // The other program still reads its rows.
        ASSERT_EQ(::write(other.In, "go\n", 3), 3);
        EXPECT_EQ(ReadLine(other), "x,y");
        EXPECT_TRUE(WaitForLine(other, "done\n"));
        EXPECT_TRUE(Reap(other));
        EXPECT_EQ(backuptest::KeyedAnswer(file, "theirs", "select count(*) from t;"), "2\n");
        EXPECT_EQ(TempFiles(Dir.Path()), 0);
    }
}

// Another program committing every 50 ms never makes a backup fail: each one waits its turn for the
// locks and holds a whole database.
TEST_F(SharedFilesTest, BackupsSucceedWhileAnotherProgramCommits)
{
    for (const char *journal : {"delete", "wal"}) {
        SCOPED_TRACE(journal);
        const std::string file = MakeDb(std::string(journal) + ".db",
                                        std::string("pragma journal_mode=") + journal + "; create table t(a);");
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
)py",
                          file},
                         true);
    ASSERT_TRUE(WaitForLine(other, "ready\n"));
    EXPECT_EQ(MessageOf([&] { Pool.RegisterDb(file, "locked", ""); }),
              std::string(KvPoolMsg::RegisterFailed) + KvPoolMsg::InUse);
    EXPECT_TRUE(Reap(other));
    EXPECT_NO_THROW(Pool.RegisterDb(file, "locked", ""));
}

// No page of a keyed database reaches the disk readable while its key is set or changed, nor while a
// plain backup is restored onto it: every file the run creates, deleted ones included, is read back.
TEST_F(SharedFilesTest, KeyedDatabasesNeverReachTheDiskReadable)
{
    const std::string marker = "MARKER-" + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr));
    // Some 12 MB: more than the engine's page cache, so its temporary storage would spill to a file.
    const std::string rows =
        "create table t(a); with recursive n(x) as (select 1 union all select x + 1 from n where x < 3000)"
        " insert into t select '" +
        marker + "' || x || hex(zeroblob(2000)) from n;";
    const std::string scratch = Dir.File("scratch");
    fs::create_directory(scratch);
    ::setenv("SQLITE_TMPDIR", scratch.c_str(), 1);

    // Setting a key: the engine's temporary storage stays in memory.
    const std::string file = MakeDb("plain.db", rows);
    {
        TCreatedFiles created({scratch});
        TChild child = Start({ORV_FILE_OP_CHILD, "password", file, "first"});
        EXPECT_TRUE(Reap(child));
        EXPECT_EQ(created.Stop(), std::vector<std::string>{});
    }
    // Changing it: nothing readable anywhere.
    {
        TCreatedFiles created({scratch, Dir.Path()});
        ::setenv("ORV_CHILD_KEY", "first", 1);
        TChild child = Start({ORV_FILE_OP_CHILD, "password", file, "second"});
        EXPECT_TRUE(Reap(child));
        ::unsetenv("ORV_CHILD_KEY");
        created.Stop();
        EXPECT_FALSE(created.AnyHolds(marker));
    }
    EXPECT_EQ(KeyedAnswer(file, "second", "select count(*) from t"), "3000\n");

    // A plain backup restored onto a keyed database.
    const std::string plainSource = MakeDb("plain-source.db", rows);
    PythonBackup("VelqorSqliteDbBackUpFile", plainSource, Back("plain.bak"));
    const std::string keyed = Dir.File("keyed.db");
    TKvSqliteDataBase *db = Pool.CreateDb(keyed, "keyed", "secret");
    ASSERT_TRUE(db->ExecSql("create table t(a)"));
    {
        TCreatedFiles created({scratch, Dir.Path()});
        ASSERT_TRUE(db->RestoreDb(Back("plain.bak")));
        EXPECT_FALSE(created.Stop().empty());
        EXPECT_FALSE(created.AnyHolds(marker));
    }
    EXPECT_EQ(Bytes(keyed).find(marker), std::string::npos);
    EXPECT_EQ(KeyedAnswer(keyed, "secret", "select count(*) from t"), "3000\n");
    EXPECT_EQ(TempFiles(Dir.Path()), 0);
    ::unsetenv("SQLITE_TMPDIR");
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
    const std::vector<std::string> users = {".notes.tmp-2024-01",
                                            "photo.orvtmp-2023-7",
                                            ".report.tmp-1999-12-journal",
                                            "shop.db.orvtmp-1-0",
                                            ".out.xml.tmp-1-3",
                                            "Config.cfg.tmp-" + pid + "-0",
                                            "Config.cfg.tmp-1-0",
                                            ".x.orvandel-tmp-0123456789abcdeg",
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

// The in-place restore (the live file is another key's database) never opens the -shm file: a FIFO of that
// name beside the database neither keeps it waiting nor stops it. Another program's whole-file lock (flock)
// on the database refuses the restore like an engine lock, the file byte for byte as it was.
TEST_F(SharedFilesTest, TheInPlaceRestoreNeverWaitsAndSeesWholeFileLocks)
{
    const char *const Rekey = R"py(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
db = ctypes.c_void_p()
lib.sqlite3_open(sys.argv[2].encode(), ctypes.byref(db))
lib.sqlite3_key(db, b'mine', 4)
assert lib.sqlite3_rekey(db, b'theirs', 6) == 0
assert lib.sqlite3_close(db) == 0
)py";
    const char *const Flocker = R"py(import fcntl, sys
f = open(sys.argv[1], 'rb')
fcntl.flock(f, fcntl.LOCK_EX)
print('ready', flush=True)
sys.stdin.read()
)py";
    struct Case {
        const char *beside;
        const char *via; // how this program names the file
    } cases[] = {{"fifo", "file"}, {"fifo", "symbolic link"}, {"flock", "file"}, {"flock", "hard link"}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.beside) + ", " + c.via);
        const std::string beside = c.beside;
        const std::string name = beside + std::to_string(n++);
        const std::string file = Prepare(name, "delete");
        const std::string path = NamedVia(file, name, c.via);
        TKvSqliteDataBase *db = Pool.RegisterDb(path, name, "");
        db->ReSetPwd("mine");
        ASSERT_TRUE(db->Close());
        Python(Rekey, {testsupport::ProjectEngine(), file});
        const std::string before = Bytes(file);
        Hooks.Errors.clear();
        if (beside == "fifo") {
            // Beside the real file, where the engine would look for it through a link too.
            const std::string shm = file + "-shm";
            ASSERT_EQ(::mkfifo(shm.c_str(), 0600), 0);
            bool restored = false;
            {
                TFifoRescue rescue(shm);
                restored = db->RestoreDb(Back(name + ".bak"));
            }
            EXPECT_TRUE(restored);
            EXPECT_TRUE(Hooks.Errors.empty());
            EXPECT_EQ(KeyedAnswer(file, "mine", "select group_concat(a) from t;"), "restored\n");
            EXPECT_TRUE(fs::is_fifo(shm));
        } else {
            TChild other = Start({"python3", "-c", Flocker, file}, true);
            ASSERT_TRUE(WaitForLine(other, "ready\n"));
            EXPECT_FALSE(db->RestoreDb(Back(name + ".bak")));
            EXPECT_EQ(Hooks.Errors, std::vector<std::string>{KvDbMsg::RestoreInUse});
            EXPECT_TRUE(Bytes(file) == before);
            EXPECT_TRUE(Reap(other));
        }
        EXPECT_EQ(TempFiles(Dir.Path()), 0);
    }
}

// Another program on a database under its own key (python driving the project's engine). On each line
// "go" it removes the file and its journals, makes the database anew with rows x and y in the journal mode
// asked for, and commits one row at a time with gaps of 3 ms, "ready" after its first commit; on the next
// line it stops and prints how many commits the engine reported done. In rollback-journal mode one
// connection stays open; in WAL mode each commit opens and closes its own, since an open WAL connection
// keeps a lock on the file.
const char *const KeyedCommitter = R"py(import ctypes, os, sys, threading, time
lib = ctypes.CDLL(sys.argv[1])
path, key, mode = sys.argv[2], sys.argv[3].encode(), sys.argv[4]
def connect():
    db = ctypes.c_void_p()
    assert lib.sqlite3_open(path.encode(), ctypes.byref(db)) == 0
    lib.sqlite3_key(db, key, len(key))
    lib.sqlite3_busy_timeout(db, 5000)
    return db
def run(db, sql):
    return lib.sqlite3_exec(db, sql.encode(), None, None, None)
def commit(stop, done):
    db = connect()
    while not stop.is_set():
        if mode == 'wal':
            lib.sqlite3_close(db)
            db = connect()
        if run(db, "begin immediate; insert into t values ('theirs'); commit") == 0:
            done.append(1)
            if len(done) == 1:
                print('ready', flush=True)
        else:
            run(db, 'rollback')
        time.sleep(0.003)
    lib.sqlite3_close(db)
while sys.stdin.readline():
    for suffix in ('', '-journal', '-wal', '-shm'):
        if os.path.lexists(path + suffix):
            os.remove(path + suffix)
    db = connect()
    assert run(db, "create table t(a); insert into t values ('x'), ('y'); pragma journal_mode=" + mode) == 0
    lib.sqlite3_close(db)
    stop, done = threading.Event(), []
    worker = threading.Thread(target=commit, args=(stop, done))
    worker.start()
    sys.stdin.readline()
    stop.set()
    worker.join()
    print(len(done), flush=True)
)py";

// The in-place restore (the live file is another key's database) never interleaves with the commits of
// the program that keyed it: in every round the restore is refused and the file holds that program's rows
// whole under its key, or it is restored whole under the registered key. The content spans several
// writes.
class InPlaceRestoreTest : public SharedFilesTest {
protected:
    void RestoreBesideCommits(const std::string &journal)
    {
        const int rows = 3000;
        const std::string source =
            MakeDb("big-source.db", "create table t(a); with recursive n(x) as (select 1 union "
                                    "all select x + 1 from n where x < " +
                                        std::to_string(rows) + ") insert into t select hex(randomblob(250)) from n;");
        // Encrypted under the registered key, so the restore writes the backup's pages as they are.
        TKvSqliteDataBase *from = Pool.RegisterDb(source, "big-source", "");
        from->ReSetPwd("mine");
        from->BackupDb(Back("big.bak"));
        ASSERT_GT(fs::file_size(source), 1u << 20);
        const std::string file = MakeDb("theirs.db");
        TKvSqliteDataBase *db = Pool.RegisterDb(file, "theirs", "");
        db->ReSetPwd("mine");
        ASSERT_TRUE(db->Close());
        const std::string whole = "select (select group_concat(integrity_check) from pragma_integrity_check) || ' ' "
                                  "|| (select count(*) from t)";
        TChild other =
            Start({"python3", "-c", KeyedCommitter, testsupport::ProjectEngine(), file, "theirs", journal}, true);
        int restored = 0;
        int refused = 0;
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(::write(other.In, "go\n", 3), 3);
            ASSERT_TRUE(WaitForLine(other, "ready\n"));
            Hooks.Errors.clear();
            const bool done = db->RestoreDb(Back("big.bak"));
            ASSERT_EQ(::write(other.In, "stop\n", 5), 5);
            const int commits = std::stoi(ReadLine(other));
            if (done) {
                ++restored;
                EXPECT_TRUE(Hooks.Errors.empty());
                EXPECT_EQ(KeyedAnswer(file, "mine", whole), "ok " + std::to_string(rows) + "\n");
            } else {
                ++refused;
                ASSERT_EQ(Hooks.Errors.size(), 1u);
                EXPECT_TRUE(Hooks.Errors[0] == KvDbMsg::RestoreInUse || Hooks.Errors[0] == KvDbMsg::LiveJournal)
                    << Hooks.Errors[0];
                EXPECT_EQ(KeyedAnswer(file, "theirs", whole), "ok " + std::to_string(2 + commits) + "\n");
            }
            EXPECT_EQ(TempFiles(Dir.Path()), 0);
        }
        EXPECT_TRUE(Reap(other));
        std::printf("in-place restore beside commits in %s mode: %d restored, %d refused\n", journal.c_str(), restored,
                    refused);
        // A refusal needs the restore to meet a commit, which a run of rounds may never do; restores must come.
        EXPECT_GT(restored, 0);
    }
};

TEST_F(InPlaceRestoreTest, NeverInterleavesWithCommitsInRollbackJournalMode) { RestoreBesideCommits("delete"); }

TEST_F(InPlaceRestoreTest, NeverInterleavesWithCommitsInWalMode) { RestoreBesideCommits("wal"); }

// A FIFO in the database's place, or a link to one, is refused at once with the reason: neither the restore
// nor the backup of the closed database waits for the FIFO's other end, nor lets the engine open it. The
// FIFO stays a FIFO and the link a link.
TEST_F(SharedFilesTest, RestoreAndBackupNeverWaitOnAFifoInTheDatabasesPlace)
{
    struct Case {
        const char *via;
        bool open;
        const char *password;
    } cases[] = {{"file", true, ""},
                 {"symbolic link", true, "mine"},
                 {"file", false, "mine"},
                 {"symbolic link", false, ""}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.via) + (c.open ? ", open" : ", closed") + (*c.password ? ", keyed" : ""));
        const std::string name = "fifo" + std::to_string(n++);
        const std::string file = Prepare(name, "delete");
        const std::string path = NamedVia(file, name, c.via);
        TKvSqliteDataBase *db = Pool.RegisterDb(path, name, "");
        if (*c.password)
            db->ReSetPwd(c.password);
        if (!c.open) {
            ASSERT_TRUE(db->Close());
        }
        ASSERT_TRUE(fs::remove(file));
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        Hooks.Errors.clear();
        const auto start = std::chrono::steady_clock::now();
        bool restored = true;
        std::string backup;
        {
            TFifoRescue rescue(file);
            restored = db->RestoreDb(Back(name + ".bak"));
            if (!c.open) {
                backup = MessageOf([&] { db->BackupDb(Back(name + "-new.bak")); });
            }
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_FALSE(restored);
        EXPECT_EQ(Hooks.Errors, std::vector<std::string>{std::string(KvFileMsg::CannotWrite) + "“" + path + "”：" +
                                                         KvFileMsg::NotRegular});
        if (!c.open) {
            EXPECT_EQ(backup, std::string(KvFileMsg::CannotRead) + "“" + path + "”：" + KvFileMsg::NotRegular);
            EXPECT_FALSE(fs::exists(Back(name + "-new.bak")));
        }
        EXPECT_TRUE(fs::is_fifo(file));
        EXPECT_EQ(fs::is_symlink(path), path != file);
        EXPECT_EQ(TempFiles(Dir.Path()), 0);
    }
}

} // namespace
