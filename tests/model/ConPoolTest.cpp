/*
 * Tests the database pool through the ModelTest fixture, whose Hooks record the errors and
 * questions that reach the interface instead of showing them. Registering and creating derive a
 * name from the file when none is given. They refuse a name or a file that is already registered,
 * and a file that is missing or encrypted without its key, and a refusal adds neither a database
 * nor a connection. The memory database is held apart from the list of registered databases.
 * Unregistering works on objects, and a new client library drops every connection until the next
 * use reconnects it.
 */
#include "ModelFixture.h"
#include "base/Exception.h"

#include <filesystem>

TEST_F(ModelTest, RegisteringDerivesNamesAndRefusesDuplicates)
{
    const std::string shop = MakeDb("Shop.Backup.db");
    const std::string plain = MakeDb("shopdata");
    // A name of blanks counts as none, so the name comes from the file name up to its first dot:
    // "Shop.Backup.db" gives "Shop".
    TKvSqliteDataBase *db = Pool.RegisterDb(shop, "  ", "");
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->DbName(), "Shop");
    EXPECT_TRUE(db->Active());
    EXPECT_FALSE(db->HasPwd());
    EXPECT_TRUE(db->IsMainDb());
    // The first registered database becomes the main one, and its connection becomes the pool's
    // current connection.
    EXPECT_EQ(Pool.CurrentConnection(), db->Connection());
    // A file name without a dot keeps its whole name.
    EXPECT_EQ(Pool.RegisterDb(plain, "", "")->DbName(), "shopdata");

    const std::string other = MakeDb("other.db");
    // Names are compared without regard to letter case, so "SHOP" clashes with "Shop". A file
    // reached by another spelling of its path, here with "/./", is still found as registered, and
    // the message shows the stored path.
    struct Case {
        std::string file, name, message;
    } refused[] = {
        {other, "SHOP", "数据库名称\"SHOP\"已经被注册，请重新命名"},
        {Dir.File("Shop.db"), "", "数据库名称\"Shop\"已经被注册，请重新命名"}, // the derived name too
        {shop, "again", "数据库文件\"" + shop + "\"已经被注册为名称为 “Shop” 的数据库"},
        {Dir.Path() + "/./" + "Shop.Backup.db", "again",
         "数据库文件\"" + shop + "\"已经被注册为名称为 “Shop” 的数据库"},
        {Dir.File("missing.db"), "missing", "数据库文件不存在：" + Dir.File("missing.db")},
    };
    for (const Case &c : refused)
        EXPECT_EQ(MessageOf([&] { Pool.RegisterDb(c.file, c.name, ""); }), c.message) << c.file;
    // A missing file is refused without being created.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("missing.db")));
    // The five refusals leave the two registrations and their two connections as they were.
    EXPECT_EQ(Pool.DbCount(), 2);
    EXPECT_EQ(Pool.Connections.Count(), 2);
    EXPECT_TRUE(Hooks.Errors.empty());
}

TEST_F(ModelTest, RegisteringAnEncryptedFileWithoutKeyFailsAndAddsNothing)
{
    const std::string file = Dir.File("secret.db");
    ASSERT_TRUE(Pool.CreateDb(file, "secret", "pw")->ExecSql("create table t(a)"));
    // The database is closed and unregistered so that the same file can be registered again below.
    ASSERT_TRUE(Pool.Dbs(0)->Close());
    ASSERT_TRUE(Pool.UnRegisterDb(Pool.Dbs(0)));

    const std::string msg = MessageOf([&] { Pool.RegisterDb(file, "again", ""); });
    // Without the key the engine reports one error through the hook, and the registration throws
    // with that abort in its message.
    EXPECT_EQ(msg, "注册数据库失败,数据库可能加密！错误信息：\r\nOperation aborted");
    ASSERT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_EQ(Hooks.Errors[0], "file is not a database");
    EXPECT_EQ(Pool.DbCount(), 0);
    EXPECT_EQ(Pool.Connections.Count(), 0);

    // With the key it was created with, the same file registers.
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "again", "pw");
    EXPECT_TRUE(db->HasPwd());
    EXPECT_EQ(db->Password(), "pw");
}

TEST_F(ModelTest, EngineErrorShowsOneBoxThenAborts)
{
    TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("a.db"), "a", "");
    // An engine error is shown once through the error hook, and then EAbort is thrown.
    EXPECT_THROW(db->ExecSql("select * from nothing_here"), EAbort);
    EXPECT_EQ(Hooks.Errors, std::vector<std::string>{"no such table: nothing_here"});
}

TEST_F(ModelTest, MemoryDatabaseStaysOutOfTheListAndCannotBeUnregistered)
{
    TKvSqliteDataBase *memory = Pool.MemoryDb();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->DbName(), "Memory");
    EXPECT_TRUE(memory->IsMemory());
    EXPECT_TRUE(memory->Active());
    EXPECT_EQ(Pool.CurrentConnection(), Pool.MemoryConnection());
    EXPECT_EQ(Pool.DbCount(), 0);
    EXPECT_EQ(Pool.Dbs(0), nullptr);
    EXPECT_EQ(Pool.IndexOfDb(memory), -1);

    // A registered database named Memory is a different object; unregistering acts on objects.
    TKvSqliteDataBase *named = Pool.RegisterDb(MakeDb("m.db"), "Memory", "");
    // The memory database cannot be unregistered, either through the pool or through itself, and
    // stays the pool's memory database.
    EXPECT_FALSE(Pool.UnRegisterDb(memory));
    EXPECT_FALSE(memory->UnRegister());
    EXPECT_EQ(Pool.MemoryDb(), memory);
    EXPECT_TRUE(Pool.UnRegisterDb(named));
    EXPECT_EQ(Pool.DbCount(), 0);
    EXPECT_TRUE(Pool.MemoryDb()->Active());

    // Closing reports one engine error and returns false, and the memory database stays active.
    EXPECT_THROW(memory->VaccumDb(), Exception);
    EXPECT_FALSE(memory->Close()); // no schema of that name is attached: the engine says so
    EXPECT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_TRUE(memory->Active());
}

TEST_F(ModelTest, UnregisterActsOnTheObjectAndKeepsTheCurrentConnection)
{
    TKvSqliteDataBase *a = Pool.RegisterDb(MakeDb("a.db"), "a", "");
    TKvSqliteDataBase *b = Pool.RegisterDb(MakeDb("b.db"), "b", "");
    TKvSqliteDataBase *c = Pool.RegisterDb(MakeDb("c.db"), "c", "");
    TDbConnection *current = c->Connection();
    // The handle on a reads as empty once a is unregistered.
    const TKvHandle<TKvSqliteDataBase> handle(a);
    EXPECT_TRUE(Pool.UnRegisterDb(a));
    EXPECT_FALSE(handle);
    // Unregistering a database whose connection is not current keeps the current one.
    // Unregistering c, whose connection is current, leaves none.
    EXPECT_EQ(Pool.CurrentConnection(), current);
    EXPECT_TRUE(c->UnRegister());
    EXPECT_EQ(Pool.CurrentConnection(), nullptr);
    EXPECT_EQ(Pool.DbCount(), 1);
    EXPECT_EQ(Pool.Dbs(0), b);
    EXPECT_EQ(Pool.Connections.Count(), 1);
    // A closed database has no connection to free.
    ASSERT_TRUE(b->Close());
    EXPECT_EQ(Pool.Connections.Count(), 0);
    EXPECT_TRUE(b->UnRegister());
    EXPECT_EQ(Pool.DbCount(), 0);
}

TEST_F(ModelTest, CreateDbAsksBeforeEmptyingAndRefusesRegisteredFiles)
{
    const std::string file = MakeDb("full.db", "create table keep(a); insert into keep values(1);");
    // A file that already holds tables is only emptied after the question hook says yes. The
    // default answer aborts and leaves the row in place.
    EXPECT_THROW(Pool.CreateDb(file, "full", ""), EAbort);
    EXPECT_EQ(Hooks.Questions, std::vector<std::string>{file});
    EXPECT_EQ(Shell(file, "select count(*) from keep;"), "1\n");
    EXPECT_EQ(Pool.DbCount(), 0);

    Hooks.OverwriteAnswer = true;
    TKvSqliteDataBase *db = Pool.CreateDb(file, "full", "");
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->Active());
    EXPECT_FALSE(db->HasPwd());
    // An answer of yes empties the file, so sqlite_master has no rows.
    EXPECT_EQ(Shell(file, "select count(*) from sqlite_master;"), "0\n");

    EXPECT_EQ(MessageOf([&] { Pool.CreateDb(file, "other", ""); }),
              "数据库文件\"" + file + "\"已经被注册为名称为 “full” 的数据库");
    // The name clash is found before the new file is made. Neither refusal asks a question, so the
    // count stays at the two from the calls above.
    EXPECT_EQ(MessageOf([&] { Pool.CreateDb(Dir.File("new.db"), "FULL", ""); }),
              "数据库名称\"FULL\"已经被注册，请重新命名");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("new.db")));
    EXPECT_EQ(Hooks.Questions.size(), 2u);

    auto closed = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
    closed->PutDbName("Full");
    // A closed database whose name differs from "full" only in case is refused by AddDb too.
    EXPECT_THROW(Pool.AddDb(std::move(closed)), Exception);
}

TEST_F(ModelTest, CreateDbWithKeyMakesAnEncryptedFile)
{
    const std::string file = Dir.File("new.db");
    TKvSqliteDataBase *db = Pool.CreateDb(file, "new", "pw");
    EXPECT_TRUE(Hooks.Questions.empty());
    EXPECT_TRUE(db->HasPwd());
    ASSERT_TRUE(db->ExecSql("create table t(a)"));
    ASSERT_TRUE(db->Close());
    // Without the key, the shell cannot read the file created with one.
    EXPECT_NE(Shell(file, "select count(*) from sqlite_master;").find("not a database"), std::string::npos);
}

TEST_F(ModelTest, ClientLibraryChangeReconnectsOnNextUse)
{
    TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("a.db"), "a", "");
    TDbConnection *connection = db->Connection();
    Pool.SetClientLibrary(testsupport::ProjectEngine()); // same path: nothing happens
    EXPECT_TRUE(connection->Connected());

    // The path is spelled through ".." so that it differs from the current one. Every connection
    // is dropped, the memory one included, and its options are rewritten, while the database still
    // counts as active.
    Pool.SetClientLibrary(Dir.Path() + "/../" + std::filesystem::path(Dir.Path()).filename().string() + "/none.so");
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(Pool.MemoryConnection()->Connected());
    EXPECT_EQ(connection->SpecificOptions[0], "ClientLibrary=" + Pool.ClientLibrary());
    EXPECT_EQ(connection->SpecificOptions[1], "USEUnicode=True");
    EXPECT_TRUE(db->Active());

    Pool.SetClientLibrary(testsupport::ProjectEngine());
    // The next use reconnects with the engine set back, and the row reaches the file.
    EXPECT_TRUE(db->ExecSql("insert into t values(1)"));
    EXPECT_EQ(Shell(db->DbFilePath(), "select count(*) from t;"), "1\n");
}
