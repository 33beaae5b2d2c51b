/*
 * Tests opening, closing, password changes and compacting of a database object held by a
 * connection pool. Most tests use the ModelTest fixture: Pool owns the databases, Hooks.Errors
 * collects reported messages, Dir gives temporary paths and Shell reads a file with the sqlite3
 * shell. AddClosed gives a database that is registered but not yet connected, and Pool.RegisterDb
 * gives one that is already open. Two tests build their own pool on the system engine, so they
 * install hooks and remove them again themselves.
 */
#include "ModelFixture.h"
#include "base/Exception.h"

#include <filesystem>

namespace {
// A closed database object as the main window makes it from the configuration.
TKvSqliteDataBase *AddClosed(TKvSqliteConPool &pool, const std::string &file, const std::string &name, bool hasPwd)
{
    // The pool takes ownership through AddDb, and the returned raw pointer stays valid until
    // UnRegisterDb drops the database.
    auto db = std::make_unique<TKvSqliteDataBase>(&pool, nullptr);
    db->PutDbName(name);
    db->PutDbFilePath(file);
    db->PutHasPwd(hasPwd);
    db->PutIsMainDb(true);
    return pool.AddDb(std::move(db));
}
} // namespace

TEST_F(ModelTest, OpenWithAndWithoutKeys)
{
    // This assumes the fixture's pool starts empty, so Dbs(0) is the keyed database just created.
    // Unregistering it closes it, so only the file stays for the cases below.
    const std::string keyed = Dir.File("keyed.db");
    ASSERT_TRUE(Pool.CreateDb(keyed, "k", "right")->ExecSql("create table t(a)"));
    ASSERT_TRUE(Pool.UnRegisterDb(Pool.Dbs(0)));
    const std::string plain = MakeDb("plain.db");

    // Each case sets keyedFile to pick the file, hasPwd as the flag before Open, and pwd as the
    // key passed to Open; errors counts the reported messages. For example, in the wrong-key row,
    // "wrong" fails, the retry without a key fails too, two errors are reported, and the database
    // is left with HasPwd true and an empty Password.
    struct Case {
        const char *what;
        bool keyedFile, hasPwd;
        std::string pwd;
        bool opens, hasPwdAfter;
        std::string passwordAfter;
        size_t errors;
    } cases[] = {
        {"right key", true, true, "right", true, true, "right", 0},
        {"wrong key, then no key fails too", true, true, "wrong", false, true, "", 2},
        {"no key on a keyed file", true, false, "", false, false, "", 1},
        {"key on a plain file: retried without it", false, true, "pw", true, false, "", 1},
        {"key given but no HasPwd: one attempt, no key", false, false, "pw", true, false, "", 0},
        {"key given, no HasPwd, keyed file", true, false, "right", false, true, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This is cleared per case so that counts from earlier cases don't add up.
        Hooks.Errors.clear();
        TKvSqliteDataBase *db = AddClosed(Pool, c.keyedFile ? keyed : plain, "db", c.hasPwd);
        const int current = Pool.CurrentIndex();
        EXPECT_EQ(db->Open(c.pwd), c.opens);
        EXPECT_EQ(db->Active(), c.opens);
        EXPECT_EQ(db->HasPwd(), c.hasPwdAfter);
        EXPECT_EQ(db->Password(), c.passwordAfter);
        EXPECT_EQ(Hooks.Errors.size(), c.errors);
        // A failed open leaves no connection behind, and the count starts at zero because each
        // case unregisters its database at the end.
        EXPECT_EQ(Pool.Connections.Count(), c.opens ? 1 : 0);
        EXPECT_EQ(Pool.CurrentIndex(), current); // opening does not change the current connection
        if (c.opens) {
            EXPECT_TRUE(db->ExecSql("select * from t"));
        }
        // Unregistering drops the database, so the next case starts with an empty pool.
        EXPECT_TRUE(Pool.UnRegisterDb(db));
    }
}

TEST_F(ModelTest, OpenCloseAndReopen)
{
    TKvSqliteDataBase *db = AddClosed(Pool, MakeDb("a.db"), "a", false);
    EXPECT_TRUE(db->Close()); // closed already
    ASSERT_TRUE(db->Open());
    TDbConnection *first = db->Connection();
    EXPECT_FALSE(db->Open()); // open already: nothing changes
    EXPECT_EQ(db->Connection(), first);
    EXPECT_TRUE(db->Close());
    EXPECT_FALSE(db->Active());
    EXPECT_EQ(Pool.Connections.Count(), 0);
    // With no connection, ExecSql throws rather than returning false.
    EXPECT_THROW(db->ExecSql("select 1"), Exception);
    ASSERT_TRUE(db->Open());
    EXPECT_TRUE(db->ExecSql("insert into t values(1)"));
    EXPECT_EQ(Pool.Connections.Count(), 1);
}

TEST_F(ModelTest, OpenRefusesAMissingFile)
{
    TKvSqliteDataBase *db = AddClosed(Pool, Dir.File("gone.db"), "gone", false);
    EXPECT_FALSE(db->Open());
    // The open must fail without leaving an empty file at the path.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("gone.db")));
}

TEST_F(ModelTest, PasswordChanges)
{
    const std::string file = MakeDb("a.db", "create table t(a); insert into t values(7);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "a", "");
    db->ReSetPwd("secret");
    EXPECT_TRUE(db->HasPwd());
    EXPECT_EQ(db->Password(), "secret");
    // Read without the key, the file is not recognised as a database at all.
    EXPECT_NE(Shell(file, "select a from t;").find("not a database"), std::string::npos);

    // The connection keeps the new key for its next connect.
    Pool.SetClientLibrary(testsupport::ProjectEngine() + ".");
    // Switching the library away and back makes the connection connect again, so the insert checks
    // that the new key was used.
    Pool.SetClientLibrary(testsupport::ProjectEngine());
    EXPECT_TRUE(db->ExecSql("insert into t values(8)"));

    // An empty key removes the encryption, so the shell reads both rows, 7 and the 8 inserted
    // under the key.
    db->ReSetPwd("");
    EXPECT_FALSE(db->HasPwd());
    EXPECT_EQ(db->Password(), "");
    EXPECT_EQ(Shell(file, "select a from t;"), "7\n8\n");

    ASSERT_TRUE(db->Close());
    EXPECT_EQ(MessageOf([&] { db->ReSetPwd("x"); }), "数据库未打开");
}

TEST(KvSqliteDataBase, PasswordChangeRefusedByTheEngineChangesNothing)
{
    // Debian's engine has no rekey at all; it must be the only engine in use.
    TRecordingHooks hooks;
    SetKvHooks(&hooks);
    testsupport::TempDir dir;
    const std::string file = dir.File("a.db");
    testsupport::Sqlite3Shell(file, "create table t(a);");
    TKvSqliteConPool pool;
    pool.SetClientLibrary(testsupport::SystemEngine());
    TKvSqliteDataBase *db = pool.RegisterDb(file, "a", "");
    // The message is a fixed prefix, then \r\n, then the engine's reason. Nothing changes: the
    // flag stays false and the file still opens without a key.
    EXPECT_EQ(MessageOf([&] { db->ReSetPwd("secret"); }),
              "修改数据库密码失败\r\n当前的 SQLite 引擎库不支持加密，无法打开或修改带密码的数据库");
    EXPECT_FALSE(db->HasPwd());
    EXPECT_EQ(db->Password(), "");
    EXPECT_EQ(testsupport::Sqlite3Shell(file, "select count(*) from t;"), "0\n");
    SetKvHooks(nullptr);
}

// A keyed database on an engine without keys: the engine is the reason, not the password.
TEST(KvSqliteDataBase, KeylessEngineSaysSoInsteadOfAWrongPassword)
{
    TRecordingHooks hooks;
    SetKvHooks(&hooks);
    testsupport::TempDir dir;
    const std::string file = dir.File("k.db");
    testsupport::Sqlite3Shell(file, "create table t(a);");
    TKvSqliteConPool pool;
    pool.SetClientLibrary(testsupport::SystemEngine());
    TKvSqliteDataBase *db = AddClosed(pool, file, "k", true);
    // With a key and HasPwd on a keyless engine, the engine is named as the cause. The open fails
    // and the database stays inactive.
    EXPECT_EQ(MessageOf([&] { db->Open("secret"); }), "当前的 SQLite 引擎库不支持加密，无法打开或修改带密码的数据库");
    EXPECT_FALSE(db->Active());
    SetKvHooks(nullptr);
}

// The engine's own words follow a refused password change.
TEST_F(ModelTest, RefusedPasswordChangeGivesTheEnginesReason)
{
    // The key change is refused on this WAL-mode file. Because the engine's wording is not fixed,
    // only the prefix and the presence of some text after it are checked.
    const std::string file = MakeDb("w.db", "create table t(a); pragma journal_mode=wal;");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "w", "");
    const std::string message = MessageOf([&] { db->ReSetPwd("secret"); });
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(message.rfind("修改数据库密码失败\r\n", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("修改数据库密码失败\r\n").size()) << message;
    EXPECT_FALSE(db->HasPwd());
}

TEST_F(ModelTest, CompactingShrinksTheFile)
{
    // Each of the three tables gets 3000 rows of 200 random bytes, about 1.8 MB in all. Rows are
    // then deleted from a and b, and c is emptied below, so almost every page becomes free.
    const std::string file =
        MakeDb("big.db", "create table a(x); create table b(y); create table c(z);"
                         "with recursive n(i) as (select 1 union all select i+1 from n where i<3000)"
                         " insert into a select randomblob(200) from n;"
                         "insert into b select * from a; insert into c select * from a;"
                         "delete from a; delete from b;");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "big", "");
    const auto before = std::filesystem::file_size(file);
    auto table = std::make_unique<TKvSqliteTable>(db);
    table->PutTableName("c");
    TKvSqliteTable *c = db->AddTable(std::move(table));
    ASSERT_TRUE(c->EmptyTable());
    ASSERT_TRUE(db->VaccumDb());
    const auto after = std::filesystem::file_size(file);
    // Vacuuming must cut the file to under a tenth of its size: after * 10 < before.
    EXPECT_LT(after * 10, before) << before << " -> " << after;
    EXPECT_TRUE(c->VacuumTable());
    EXPECT_TRUE(Hooks.Errors.empty());
    EXPECT_EQ(Shell(file, "pragma integrity_check;"), "ok\n");
    ASSERT_TRUE(db->Close());
    // On a closed database, both compactions return false instead of throwing.
    EXPECT_FALSE(db->VaccumDb());
    EXPECT_FALSE(c->VacuumTable());
}
