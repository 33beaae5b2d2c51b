// Backup and restore, each read back by python's zlib and the sqlite3 shell.
#include "ModelFixture.h"
#include "model/AtomicFile.h"
#include "model/KvBackupFile.h"
#include "model/KvSideFile.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

std::string Bytes(const std::string &file)
{
    std::string bytes, error;
    EXPECT_TRUE(ReadWholeFile(file, bytes, error)) << file << ": " << error;
    return bytes;
}

void Python(const std::string &script, const std::string &a, const std::string &b)
{
    int status = -1;
    const std::string out = RunCommand("python3 -c " + ShellQuote(script) + " " + ShellQuote(a) + " " + ShellQuote(b) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
}

// The whole inflated content of a backup, by python's zlib.
std::string Inflated(const std::string &backFile, const std::string &scratch)
{
    Python("import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read()))",
           backFile, scratch);
    return Bytes(scratch);
}

// A zlib stream of head followed by the bytes of file, made by python.
void PythonBackup(const std::string &head, const std::string &file, const std::string &backFile)
{
    Python("import sys, zlib; open(sys.argv[2], 'wb').write(zlib.compress(b'" + head +
               "' + (open(sys.argv[1], 'rb').read() if sys.argv[1] else b'')))",
           file, backFile);
}

bool PlainHeader(const std::string &file) { return Bytes(file).rfind(std::string("SQLite format 3\0", 16), 0) == 0; }

int SideFiles(const std::string &folder)
{
    int n = 0;
    for (const auto &e : fs::directory_iterator(folder))
        n += e.path().filename().string().find(".orvtmp-") != std::string::npos;
    return n;
}

const std::string Create = "create table t(b);";
const std::string Insert400k = "with recursive n(x) as (select 1 union all select x + 1 from n where x < 400)"
                               " insert into t select randomblob(1000) from n;";
const std::string Fill400k = Create + Insert400k;

class BackupTest : public ModelTest {
protected:
    std::string Back(const char *name = "x.bak") { return Dir.File(name); }
};

} // namespace

TEST_F(BackupTest, PlainDatabaseOpenAndClosedInflatesToMarkerAndFile)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        const std::string file = MakeDb(open ? "open.db" : "closed.db", "create table t(a); insert into t values ('x');");
        auto closed = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
        closed->PutDbFilePath(file);
        TKvSqliteDataBase *db = open ? Pool.RegisterDb(file, "p", "") : closed.get();
        int events = 0;
        db->OnBackupProgress = [&](TKvSqliteDataBase *, float) { ++events; };
        db->BackupDb(Back());
        const std::string content = Inflated(Back(), Dir.File("content"));
        EXPECT_EQ(content.substr(0, 24), "VelqorSqliteDbBackUpFile");
        EXPECT_EQ(content.substr(24), Bytes(file));
        EXPECT_EQ(events, 0); // the compressed file stays under one output buffer
        EXPECT_EQ(db->TotalBytes, static_cast<int64_t>(fs::file_size(file)));
        if (open) {
            EXPECT_TRUE(db->ExecSql("insert into t values ('after')")); // the write lock has ended
            EXPECT_TRUE(Pool.UnRegisterDb(db));
        }
    }
    EXPECT_EQ(SideFiles(Dir.Path()), 0);
}

TEST_F(BackupTest, KeyedOpenDatabaseIsBackedUpDecryptedWhileTheLiveFileKeepsItsKey)
{
    const std::string file = Dir.File("keyed.db");
    TKvSqliteDataBase *db = Pool.CreateDb(file, "k", "secret");
    ASSERT_TRUE(db->ExecSql(Create));
    ASSERT_TRUE(db->ExecSql(Insert400k));
    std::vector<float> seen;
    int plainMoments = 0;
    db->OnBackupProgress = [&](TKvSqliteDataBase *sender, float p) {
        EXPECT_EQ(sender, db);
        seen.push_back(p);
        plainMoments += PlainHeader(file);
    };
    db->BackupDb(Back());
    ASSERT_GE(seen.size(), 3u); // 400 KB of random bytes: several 64 KiB buffers
    EXPECT_EQ(plainMoments, 0);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(seen.front(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);
    EXPECT_FALSE(PlainHeader(file));

    // The backup holds the decrypted database, readable by the shell.
    const std::string content = Inflated(Back(), Dir.File("content"));
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Dir.File("plain.db"), content.substr(24), error));
    EXPECT_EQ(Shell(Dir.File("plain.db"), "select count(*) from t;"), "400\n");
    // The live database still works under its key, and the copy is gone.
    EXPECT_TRUE(db->ExecSql("insert into t values (1)"));
    EXPECT_EQ(SideFiles(Dir.Path()), 0);

    // Closed, the file is stored as it lies on disk: encrypted.
    ASSERT_TRUE(db->Close());
    db->BackupDb(Back("closed.bak"));
    EXPECT_EQ(Inflated(Back("closed.bak"), Dir.File("content2")).substr(24), Bytes(file));
}

TEST_F(BackupTest, RestoreReportsPerChunkAndEndsAtOne)
{
    const std::string file = MakeDb("big.db", Fill400k);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "big", "");
    db->BackupDb(Back());
    const std::string before = Bytes(file);
    ASSERT_TRUE(db->ExecSql("delete from t"));
    std::vector<float> seen;
    db->OnRestoreProgress = [&](TKvSqliteDataBase *, float p) { seen.push_back(p); };
    ASSERT_TRUE(db->RestoreDb(Back()));
    EXPECT_EQ(seen.size(), (before.size() + KvBackup::RestoreChunk - 1) / KvBackup::RestoreChunk);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0f);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(Bytes(file), before);
    // Still connected, on the restored content.
    EXPECT_EQ(Pool.MetaQuery().Active(), false);
    ASSERT_TRUE(db->ExecSql("insert into t values (1)"));
    EXPECT_EQ(Shell(file, "select count(*) from t;"), "401\n");
    EXPECT_FALSE(db->BackingUp);
}

TEST_F(BackupTest, RestoreTakesBackupsOfOtherZlibWritersAndMarkerCase)
{
    const std::string source = MakeDb("source.db", "create table s(a); insert into s values (42);");
    const std::string file = MakeDb("target.db", "create table t(a);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "target", "");
    for (const char *marker : {"VelqorSqliteDbBackUpFile", "velqorSQLITEdbbackupfile"}) {
        SCOPED_TRACE(marker);
        PythonBackup(marker, source, Back("py.bak"));
        ASSERT_TRUE(db->RestoreDb(Back("py.bak")));
        EXPECT_EQ(Bytes(file), Bytes(source));
        ASSERT_TRUE(db->ExecSql("insert into s values (1)"));
        EXPECT_EQ(Shell(file, "select count(*) from s;"), "2\n");
    }
    EXPECT_TRUE(Hooks.Errors.empty());
}

// Every bad backup leaves the database file byte for byte as it was, the database connected, and
// says why.
TEST_F(BackupTest, BadBackupsLeaveTheDatabaseUntouched)
{
    const std::string file = MakeDb("db.db", "create table t(a); insert into t values (1);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "db", "");
    db->BackupDb(Back("good.bak"));
    const std::string good = Bytes(Back("good.bak"));
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Back("cut.bak"), good.substr(0, good.size() / 2), error));
    ASSERT_TRUE(WriteFileAtomically(Back("text.bak"), "just some text, no zlib here\n", error));
    ASSERT_TRUE(WriteFileAtomically(Back("noise.bin"), std::string(5000, 'z'), error));
    PythonBackup("hello, world", "", Back("other.bak"));
    PythonBackup("VelqorSqliteDbBackUpFile", Dir.File("noise.bin"), Back("notdb.bak"));
    PythonBackup("VelqorSqlite", "", Back("short.bak"));

    struct Case {
        const char *file;
        std::string message; // shown (result false) or raised
        bool raises;
    } cases[] = {
        {"other.bak", KvDbMsg::NotBackup, false},
        {"short.bak", KvDbMsg::NotBackup, false},
        {"notdb.bak", KvDbMsg::NotSqliteContent, false},
        {"cut.bak", KvBackupMsg::Truncated, true},
        {"text.bak", std::string(KvBackupMsg::Damaged) + "incorrect header check", true},
        {"missing.bak", KvFileMsg::CannotRead, true},
    };
    ASSERT_TRUE(db->ExecSql("insert into t values (2)"));
    const std::string before = Bytes(file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Hooks.Errors.clear();
        if (c.raises) {
            EXPECT_EQ(MessageOf([&] { db->RestoreDb(Back(c.file)); }).substr(0, c.message.size()), c.message);
            EXPECT_TRUE(Hooks.Errors.empty());
        } else {
            EXPECT_FALSE(db->RestoreDb(Back(c.file)));
            EXPECT_EQ(Hooks.Errors, std::vector<std::string>{c.message});
        }
        EXPECT_EQ(Bytes(file), before);
        EXPECT_TRUE(db->Connection()->Connected());
        EXPECT_EQ(Shell(file, "select count(*) from t;"), "2\n");
        EXPECT_EQ(SideFiles(Dir.Path()), 0);
    }
    EXPECT_TRUE(db->ExecSql("insert into t values (3)"));
}

TEST_F(BackupTest, RestoreOntoAKeyedDatabaseKeepsTheKey)
{
    const std::string file = Dir.File("keyed.db");
    TKvSqliteDataBase *db = Pool.CreateDb(file, "k", "secret");
    ASSERT_TRUE(db->ExecSql("create table t(a); "));
    ASSERT_TRUE(db->ExecSql("insert into t values (7)"));
    db->BackupDb(Back()); // decrypted inside
    ASSERT_TRUE(db->ExecSql("delete from t"));
    ASSERT_TRUE(db->RestoreDb(Back()));
    EXPECT_FALSE(PlainHeader(file));
    EXPECT_NE(Shell(file, "select count(*) from t;").find("not a database"), std::string::npos);
    TKvSqliteConPool &pool = Pool;
    TDbQuery &q = TKvSqliteConPool::PrepareQuery(pool.MetaQuery(), db->LiveConnection());
    q.SQL.Add("select a from t");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 7);
    q.Close();

    // An encrypted backup under another key is refused.
    TKvSqliteDataBase *other = Pool.CreateDb(Dir.File("other.db"), "o", "another");
    ASSERT_TRUE(other->ExecSql("create table o(a)"));
    ASSERT_TRUE(other->Close());
    other->BackupDb(Back("other.bak"));
    const std::string before = Bytes(file);
    EXPECT_FALSE(db->RestoreDb(Back("other.bak")));
    EXPECT_EQ(Hooks.Errors, std::vector<std::string>{KvDbMsg::BackupKeyMismatch});
    EXPECT_EQ(Bytes(file), before);
}

TEST_F(BackupTest, TargetNamesAndRefusals)
{
    const std::string file = MakeDb("shop.old.db");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "shop", "");
    EXPECT_EQ(db->NewBackupName("2026-12-14 10-20-30"), Dir.File("shop2026-12-14 10-20-30.db"));

    // Overwrite: the chosen file is replaced.
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(Back(), "old", error));
    db->BackupDb(Back(), true);
    EXPECT_EQ(Inflated(Back(), Dir.File("c1")).substr(24), Bytes(file));
    // Keep: an existing file stays and the backup goes beside the database under a dated name.
    ASSERT_TRUE(WriteFileAtomically(Back(), "old", error));
    db->BackupDb(Back(), false);
    EXPECT_EQ(Bytes(Back()), "old");
    int dated = 0;
    for (const auto &e : fs::directory_iterator(Dir.Path()))
        dated += e.path().filename().string().rfind("shop20", 0) == 0 && e.path().extension() == ".db";
    EXPECT_EQ(dated, 1);
    // Keep, with no file of that name: written as chosen.
    db->BackupDb(Back("fresh.bak"), false);
    EXPECT_TRUE(fs::exists(Back("fresh.bak")));

    const std::string before = Bytes(file);
    const std::string sameFile = Dir.Path() + "/./shop.old.db";
    EXPECT_EQ(MessageOf([&] { db->BackupDb(sameFile); }), KvDbMsg::BackupOntoItself);
    EXPECT_EQ(Bytes(file), before);

    TKvSqliteDataBase *memory = Pool.MemoryDb();
    EXPECT_EQ(MessageOf([&] { memory->BackupDb(Back("m.bak")); }), KvDbMsg::MemoryNoBackup);
    EXPECT_EQ(MessageOf([&] { memory->RestoreDb(Back()); }), KvDbMsg::MemoryNoRestore);
    EXPECT_FALSE(fs::exists(Back("m.bak")));
}

TEST_F(BackupTest, CommandsOnTheDatabaseWaitWhileABackupRuns)
{
    const std::string file = MakeDb("busy.db", Fill400k);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "busy", "");
    std::string nested;
    db->OnBackupProgress = [&](TKvSqliteDataBase *, float) {
        EXPECT_TRUE(db->Busy());
        if (nested.empty())
            nested = MessageOf([&] { db->RestoreDb(Back()); });
    };
    db->BackupDb(Back());
    EXPECT_EQ(nested, KvDbMsg::Busy);
    EXPECT_FALSE(db->Busy());
}
