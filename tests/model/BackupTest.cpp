// Backup and restore, each read back by python's zlib and the sqlite3 shell.
#include "BackupFixture.h"
#include "model/KvBackupFile.h"
#include "model/KvSideFile.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using namespace backuptest;

const std::string Create = "create table t(b);";
// Counts x from 1 to 400 and inserts one random 1000-byte blob per step: 400 rows, about 400 KB,
// which barely compress, so a backup of them spans several output buffers.
const std::string Insert400k = "with recursive n(x) as (select 1 union all select x + 1 from n where x < 400)"
                               " insert into t select randomblob(1000) from n;";
// Create comes first so that table t exists when the insert runs; MakeDb receives both as one
// script.
const std::string Fill400k = Create + Insert400k;

class BackupTest : public ModelTest {
protected:
    // Every backup lands in the fixture's directory, so TempFiles(Dir.Path()) sees anything left
    // beside it; the default name is overwritten by later backups within a test.
    std::string Back(const char *name = "x.bak") { return Dir.File(name); }
};

} // namespace

TEST_F(BackupTest, PlainDatabaseOpenAndClosedInflatesToMarkerAndFile)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        const std::string file =
            MakeDb(open ? "open.db" : "closed.db", "create table t(a); insert into t values ('x');");
        // Created on each pass, but only the closed pass backs up through it; the open pass uses
        // the object the pool registered.
        auto closed = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
        closed->PutDbFilePath(file);
        TKvSqliteDataBase *db = open ? Pool.RegisterDb(file, "p", "") : closed.get();
        int events = 0;
        // Counts progress callbacks; this one-row table compresses into less than one output
        // buffer, so none are expected.
        db->OnBackupProgress = [&](TKvSqliteDataBase *, float) { ++events; };
        db->BackupDb(Back());
        // Inflated decompresses the backup and returns its bytes: the 24-character marker, then
        // the database image, which is why the offsets below use 24.
        const std::string content = Inflated(Back(), Dir.File("content"));
        EXPECT_EQ(content.substr(0, 24), "VelqorSqliteDbBackUpFile");
        // The engine's copy of the file: its pages, only the header's change counters differ.
        EXPECT_EQ(content.size() - 24, Bytes(file).size());
        // The image without its marker is written as a standalone file so the shell can dump it
        // beside the live file.
        WriteBytes(Dir.File("copy.db"), content.substr(24));
        EXPECT_EQ(Shell(Dir.File("copy.db"), ".dump"), Shell(file, ".dump"));
        EXPECT_EQ(events, 0); // the compressed file stays under one output buffer
        // TotalBytes reports the size of the database file, not of the compressed backup.
        EXPECT_EQ(db->TotalBytes, static_cast<int64_t>(fs::file_size(file)));
        if (open) {
            EXPECT_TRUE(db->ExecSql("insert into t values ('after')")); // the write lock has ended
            // Unregistered so the next pass and the final temp-file count run with no connection
            // left open.
            EXPECT_TRUE(Pool.UnRegisterDb(db));
        }
    }
    // After both passes, no temporary file made by a backup may remain.
    EXPECT_EQ(TempFiles(Dir.Path()), 0);
}

TEST_F(BackupTest, KeyedDatabaseIsBackedUpEncryptedUnderItsKey)
{
    const std::string file = Dir.File("keyed.db");
    // A password makes the database encrypted, so its plaintext header must never appear on disk
    // while it is backed up.
    TKvSqliteDataBase *db = Pool.CreateDb(file, "k", "secret");
    ASSERT_TRUE(db->ExecSql(Create));
    ASSERT_TRUE(db->ExecSql(Insert400k));
    std::vector<float> seen;
    int plainMoments = 0;
    // At each report, checks the live file and each temp file for a plaintext header; temp files
    // under 16 bytes, too short to hold the 16-byte SQLite header string, are skipped.
    db->OnBackupProgress = [&](TKvSqliteDataBase *sender, float p) {
        EXPECT_EQ(sender, db);
        seen.push_back(p);
        plainMoments += PlainHeader(file);
        for (const auto &e : fs::directory_iterator(Dir.Path()))
            if (KvIsTempFileName(e.path().filename().string()) && fs::file_size(e.path()) >= 16)
                plainMoments += PlainHeader(e.path().string());
    };
    db->BackupDb(Back());
    ASSERT_GE(seen.size(), 3u); // 400 KB of random bytes: several 64 KiB buffers
    EXPECT_EQ(plainMoments, 0);
    // Reports never go backwards, start above 0 and stay at most 1; the backup is not required to
    // report exactly 1.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(seen.front(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);
    EXPECT_FALSE(PlainHeader(file));

    // The backup holds the encrypted database: the shell cannot read it, the engine with the key can.
    InflateDatabase(Back(), Dir.File("inflated.db"));
    // The inflated image keeps the ciphertext, so the shell cannot open it.
    EXPECT_FALSE(PlainHeader(Dir.File("inflated.db")));
    EXPECT_NE(Shell(Dir.File("inflated.db"), "select count(*) from t;").find("not a database"), std::string::npos);
    // An empty key gets the engine's not-a-database answer, the right key all 400 rows.
    EXPECT_EQ(KeyedAnswer(Dir.File("inflated.db"), "", "select count(*) from t"), "file is not a database\n");
    EXPECT_EQ(KeyedAnswer(Dir.File("inflated.db"), "secret", "select count(*) from t"), "400\n");
    // The live database still works under its key, and the copy is gone.
    EXPECT_TRUE(db->ExecSql("insert into t values (1)"));
    EXPECT_EQ(TempFiles(Dir.Path()), 0);

    // Closed, with the password of this run: encrypted the same way.
    ASSERT_TRUE(db->Close());
    // A closed database is backed up under the password this object last opened it with; 401
    // includes the row inserted after the first backup.
    db->BackupDb(Back("closed.bak"));
    InflateDatabase(Back("closed.bak"), Dir.File("closed.db"));
    EXPECT_EQ(KeyedAnswer(Dir.File("closed.db"), "secret", "select count(*) from t"), "401\n");

    // Closed, with no password in this run: refused, nothing written.
    auto unknown = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
    unknown->PutDbFilePath(file);
    // A fresh object that knows the file has a password but was given none has no key to encrypt
    // or check with.
    unknown->PutHasPwd(true);
    // BackupDb raises KeyUnknownBackup, while RestoreDb returns false and reports through the
    // error hook.
    EXPECT_EQ(MessageOf([&] { unknown->BackupDb(Back("unknown.bak")); }), KvDbMsg::KeyUnknownBackup);
    EXPECT_FALSE(unknown->RestoreDb(Back("closed.bak")));
    EXPECT_EQ(Hooks.Errors, std::vector<std::string>{KvDbMsg::KeyUnknownRestore});
    EXPECT_FALSE(fs::exists(Back("unknown.bak")));
    EXPECT_EQ(TempFiles(Dir.Path()), 0);
}

TEST_F(BackupTest, RestoreReportsPerChunkAndEndsAtOne)
{
    const std::string file = MakeDb("big.db", Fill400k);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "big", "");
    db->BackupDb(Back());
    const std::string before = Inflated(Back(), Dir.File("content")).substr(24);
    ASSERT_TRUE(db->ExecSql("delete from t"));
    std::vector<float> seen;
    db->OnRestoreProgress = [&](TKvSqliteDataBase *, float p) { seen.push_back(p); };
    ASSERT_TRUE(db->RestoreDb(Back()));
    // One report per RestoreChunk of the image, rounded up: with a 409600-byte image and a
    // 65536-byte chunk, (409600 + 65535) / 65536 = 7 reports.
    EXPECT_EQ(seen.size(), (before.size() + KvBackup::RestoreChunk - 1) / KvBackup::RestoreChunk);
    ASSERT_FALSE(seen.empty());
    // Unlike backup progress, restore progress must end on exactly 1.0.
    EXPECT_EQ(seen.back(), 1.0f);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(Shell(file, "pragma integrity_check; select count(*) from t;"), "ok\n400\n");
    // Still connected, on the restored content.
    EXPECT_EQ(Pool.MetaQuery().Active(), false);
    ASSERT_TRUE(db->ExecSql("insert into t values (1)"));
    EXPECT_EQ(Shell(file, "select count(*) from t;"), "401\n");
    // The BackingUp flag is clear once a restore returns.
    EXPECT_FALSE(db->BackingUp);
}

TEST_F(BackupTest, RestoreTakesBackupsOfOtherZlibWritersAndMarkerCase)
{
    const std::string source = MakeDb("source.db", "create table s(a); insert into s values (42);");
    const std::string file = MakeDb("target.db", "create table t(a);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "target", "");
    // The second marker differs only in letter case, so a restore compares the marker
    // case-insensitively.
    for (const char *marker : {"VelqorSqliteDbBackUpFile", "velqorSQLITEdbbackupfile"}) {
        SCOPED_TRACE(marker);
        PythonBackup(marker, source, Back("py.bak"));
        ASSERT_TRUE(db->RestoreDb(Back("py.bak")));
        EXPECT_EQ(Shell(file, ".dump"), Shell(source, ".dump"));
        // Each pass restores over the previous one, so 2 rows, not 3, shows the earlier insert was
        // replaced.
        ASSERT_TRUE(db->ExecSql("insert into s values (1)"));
        EXPECT_EQ(Shell(file, "select count(*) from s;"), "2\n");
    }
    EXPECT_TRUE(Hooks.Errors.empty());
}

// Every bad or hostile backup leaves the database file byte for byte as it was, the database
// connected, no file beside it, and says why.
TEST_F(BackupTest, BadBackupsLeaveTheDatabaseUntouched)
{
    const std::string file = MakeDb("db.db", "create table t(a); insert into t values (1);");
    const std::string source = MakeDb("source.db", Fill400k);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "db", "");
    db->BackupDb(Back("good.bak"));
    const std::string good = Bytes(Back("good.bak"));
    const std::string sourceBytes = Bytes(source);
    std::string flipped = good;
    // XOR with 0x24 on 8 bytes a third of the way into the compressed stream corrupts it while its
    // length stays the same.
    for (size_t i = flipped.size() / 3; i < flipped.size() / 3 + 8; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x24);
    // Half the compressed stream, so inflation runs out of input before the stream ends.
    WriteBytes(Back("cut.bak"), good.substr(0, good.size() / 2));
    WriteBytes(Back("flipped.bak"), flipped);
    WriteBytes(Back("trailing.bak"), good + "more");
    WriteBytes(Back("text.bak"), "just some text, no zlib here\n");
    WriteBytes(Dir.File("noise.bin"), std::string(5000, 'z'));
    // A real 16-byte SQLite header string followed by 8000 filler bytes: it starts like a database
    // but is not one.
    WriteBytes(Dir.File("garbage.bin"), std::string("SQLite format 3\0", 16) + std::string(8000, '\x5a'));
    WriteBytes(Dir.File("half.bin"), sourceBytes.substr(0, sourceBytes.size() / 2));
    // 3 << 20 is 3 MiB of zeros, which compresses small but inflates past the 1 MiB limit set
    // below.
    WriteBytes(Dir.File("zeros.bin"), std::string(3 << 20, '\0'));
    PythonBackup("hello, world", "", Back("other.bak"));
    PythonBackup("VelqorSqliteDbBackUpFile", Dir.File("noise.bin"), Back("notdb.bak"));
    PythonBackup("VelqorSqliteDbBackUpFile", Dir.File("garbage.bin"), Back("garbage.bak"));
    PythonBackup("VelqorSqliteDbBackUpFile", Dir.File("half.bin"), Back("half.bak"));
    PythonBackup("VelqorSqliteDbBackUpFile", Dir.File("zeros.bin"), Back("huge.bak"));
    // A marker shorter than the 24 characters expected.
    PythonBackup("VelqorSqlite", "", Back("short.bak"));
    // An empty source: the marker followed by no content.
    PythonBackup("VelqorSqliteDbBackUpFile", "", Back("marker.bak"));
    // A whole database followed by far more than its header says it holds.
    WriteBytes(Dir.File("padded.bin"), sourceBytes + std::string(3 << 20, '\0'));
    PythonBackup("VelqorSqliteDbBackUpFile", Dir.File("padded.bin"), Back("padded.bak"));
    // Damaged is a prefix; the text case appends zlib's own reason after it.
    const std::string damaged = KvBackupMsg::Damaged;

    struct Case {
        std::string file;
        std::string message; // shown (result false) or raised; compared up to its length
        // Chooses whether RestoreDb raises, checked through MessageOf, or returns false and
        // reports exactly once through Hooks.Errors.
        bool raises;
    } cases[] = {
        {Back("other.bak"), KvDbMsg::NotBackup, false}, // wrong marker
        {Back("short.bak"), KvDbMsg::NotBackup, false}, // shorter than the marker
        {source, KvDbMsg::NotBackup, false}, // a database file, not a backup
        {Back("notdb.bak"), KvDbMsg::NotSqliteContent, false}, // marker, then no database
        {Back("garbage.bak"), KvDbMsg::BackupContentDamaged, false}, // marker, header, garbage
        {Back("half.bak"), KvBackupMsg::NotWhole, true}, // half a database
        {Back("marker.bak"), KvBackupMsg::NotWhole, true}, // the marker alone
        {Back("padded.bak"), KvBackupMsg::NotWhole, true}, // more than its header's size
        {Back("cut.bak"), KvBackupMsg::Truncated, true},
        {Back("flipped.bak"), damaged, true},
        {Back("trailing.bak"), KvBackupMsg::TrailingData, true},
        {Back("huge.bak"), KvBackupMsg::TooLarge, true}, // 3 MB of content past a 1 MB limit
        {Back("text.bak"), damaged + "incorrect header check", true},
        {Back("missing.bak"), KvFileMsg::CannotRead, true},
    };
    // 1 << 20 = 1048576 bytes of restored content at most; huge.bak's 3 MiB image exceeds it,
    // while good.bak stays far below.
    db->SetRestoreSpaceLimit(1 << 20);
    // Changed after good.bak was taken, so a row count of 2 shows that no restore took place.
    ASSERT_TRUE(db->ExecSql("insert into t values (2)"));
    const std::string before = Bytes(file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Hooks.Errors.clear();
        if (c.raises) {
            // Only the first c.message.size() characters are compared, so detail after the
            // expected message is allowed.
            EXPECT_EQ(MessageOf([&] { db->RestoreDb(c.file); }).substr(0, c.message.size()), c.message);
            EXPECT_TRUE(Hooks.Errors.empty());
        } else {
            EXPECT_FALSE(db->RestoreDb(c.file));
            ASSERT_EQ(Hooks.Errors.size(), 1u);
            EXPECT_EQ(Hooks.Errors[0].substr(0, c.message.size()), c.message);
        }
        // After every refusal the file is byte for byte the same, the connection is still up and
        // no temp file remains.
        EXPECT_EQ(Bytes(file), before);
        EXPECT_TRUE(db->Connection()->Connected());
        EXPECT_EQ(Shell(file, "select count(*) from t;"), "2\n");
        EXPECT_EQ(TempFiles(Dir.Path()), 0);
    }
    EXPECT_TRUE(db->ExecSql("insert into t values (3)"));

    // The same files on the closed database: refused as well, the file unchanged.
    ASSERT_TRUE(db->Close());
    // Taken again, because the insert of 3 and Close changed the file since the first snapshot.
    const std::string closedBefore = Bytes(file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        bool restored = false;
        // On the closed database a refusal may raise or return false; either way restored stays
        // false.
        MessageOf([&] { restored = db->RestoreDb(c.file); });
        EXPECT_FALSE(restored);
        EXPECT_EQ(Bytes(file), closedBefore);
    }
    // A good backup still restores, within the limit.
    EXPECT_TRUE(db->RestoreDb(Back("good.bak")));
    // good.bak predates rows 2 and 3, so restoring it leaves 1 row.
    EXPECT_EQ(Shell(file, "select count(*) from t;"), "1\n");
}

TEST_F(BackupTest, RestoreOntoAKeyedDatabaseKeepsTheKey)
{
    const std::string file = Dir.File("keyed.db");
    TKvSqliteDataBase *db = Pool.CreateDb(file, "k", "secret");
    ASSERT_TRUE(db->ExecSql("create table t(a); "));
    ASSERT_TRUE(db->ExecSql("insert into t values (7)"));
    db->BackupDb(Back());
    ASSERT_TRUE(db->ExecSql("delete from t"));
    ASSERT_TRUE(db->RestoreDb(Back()));
    // Restoring the keyed backup leaves the file encrypted.
    EXPECT_FALSE(PlainHeader(file));
    EXPECT_NE(Shell(file, "select count(*) from t;").find("not a database"), std::string::npos);
    TKvSqliteConPool &pool = Pool;
    // The meta query is bound to this database's live connection, which holds the key, so the row
    // can be read back.
    TDbQuery &q = TKvSqliteConPool::PrepareQuery(pool.MetaQuery(), db->LiveConnection());
    q.SQL.Add("select a from t");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 7);
    q.Close();

    // A plaintext backup gets the database's key; until then its file is the owner's alone.
    const std::string plainSource = MakeDb("plain.db", "create table t(a); insert into t values (8), (9);");
    PythonBackup("VelqorSqliteDbBackUpFile", plainSource, Back("plain.bak"));
    std::vector<unsigned> modes;
    // During the restore, records the permissions of each temp file present at each progress
    // report.
    db->OnRestoreProgress = [&](TKvSqliteDataBase *, float) {
        for (const auto &e : fs::directory_iterator(Dir.Path()))
            if (KvIsTempFileName(e.path().filename().string()))
                modes.push_back(static_cast<unsigned>(fs::status(e.path()).permissions()));
    };
    ASSERT_TRUE(db->RestoreDb(Back("plain.bak")));
    // Exactly one observation: a single temp file seen once, with mode 0600, read and write for
    // the owner only.
    EXPECT_EQ(modes, std::vector<unsigned>{0600});
    EXPECT_FALSE(PlainHeader(file));
    // 8 + 9 = 17, read under the target's key.
    EXPECT_EQ(KeyedAnswer(file, "secret", "select sum(a) from t"), "17\n");
    // Cleared so that later restores do not scan the directory.
    db->OnRestoreProgress = nullptr;

    // An encrypted backup under another key is refused.
    TKvSqliteDataBase *other = Pool.CreateDb(Dir.File("other.db"), "o", "another");
    ASSERT_TRUE(other->ExecSql("create table o(a)"));
    ASSERT_TRUE(other->Close());
    // Closed and backed up under its own key "another", which differs from the target's.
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
    // The dated name is "shop", then the stamp, then .db, in the database's directory.
    EXPECT_EQ(db->NewBackupName("2026-12-14 10-20-30"), Dir.File("shop2026-12-14 10-20-30.db"));

    // Overwrite: the chosen file is replaced.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(Back(), "old"));
    db->BackupDb(Back(), true);
    InflateDatabase(Back(), Dir.File("c1"));
    EXPECT_EQ(Shell(Dir.File("c1"), ".dump"), Shell(file, ".dump"));
    // Keep: an existing file stays and the backup goes beside the database under a dated name.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(Back(), "old"));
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
    // The "/./" spelling names the database file through a different string, so the same-file
    // check cannot rest on comparing text.
    const std::string sameFile = Dir.Path() + "/./shop.old.db";
    EXPECT_EQ(MessageOf([&] { db->BackupDb(sameFile); }), KvDbMsg::BackupOntoItself);
    EXPECT_EQ(Bytes(file), before);

    TKvSqliteDataBase *memory = Pool.MemoryDb();
    // An in-memory database refuses both backup and restore, and no backup file is created.
    EXPECT_EQ(MessageOf([&] { memory->BackupDb(Back("m.bak")); }), KvDbMsg::MemoryNoBackup);
    EXPECT_EQ(MessageOf([&] { memory->RestoreDb(Back()); }), KvDbMsg::MemoryNoRestore);
    EXPECT_FALSE(fs::exists(Back("m.bak")));
}

TEST_F(BackupTest, CommandsOnTheDatabaseWaitWhileABackupRuns)
{
    const std::string file = MakeDb("busy.db", Fill400k);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "busy", "");
    std::string nested;
    // Inside the backup's own progress callback the database reports busy, and a nested restore is
    // refused with Busy; only the first report tries it.
    db->OnBackupProgress = [&](TKvSqliteDataBase *, float) {
        EXPECT_TRUE(db->Busy());
        if (nested.empty())
            nested = MessageOf([&] { db->RestoreDb(Back()); });
    };
    db->BackupDb(Back());
    EXPECT_EQ(nested, KvDbMsg::Busy);
    // Busy clears once BackupDb returns.
    EXPECT_FALSE(db->Busy());
}
