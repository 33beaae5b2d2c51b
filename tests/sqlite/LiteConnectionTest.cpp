#include "LiteTestHelpers.h"
#include "StatementTrace.h"
#include "sqlite/LiteCommand.h"
#include "sqlite/LiteTransaction.h"

#include <algorithm>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vector>

using testsupport::ProjectEngine;
using testsupport::Sqlite3Shell;
using testsupport::StatementTrace;
using testsupport::SystemEngine;
using testsupport::TempDir;

namespace {

class LiteConnectionTest : public ::testing::Test {
protected:
    // ASSERT stops the test at once: the count is global, so a connection leaked by an earlier
    // test would upset every library check here.
    void SetUp() override { ASSERT_EQ(TLiteConnection::ActiveConnectionCount(), 0); }
    void TearDown() override { EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 0); }
    TempDir Dir;
};

using testsupport::MessageOf;

TEST_F(LiteConnectionTest, LibrarySwitchWaitsForEveryConnectionToClose)
{
    // Two live connections on the same library pin it; the refused switches below depend on the
    // count being above zero.
    auto a = MakeConnection(Dir.File("a.db"), ProjectEngine());
    auto b = MakeConnection(Dir.File("b.db"), ProjectEngine());
    a->Connect();
    b->Connect();
    EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 2);

    auto other = MakeConnection(Dir.File("c.db"), SystemEngine());
    // The refused Connect must not raise the count, which stays at the two already open.
    EXPECT_EQ(MessageOf([&] { other->Connect(); }), "Connection ClientLibrary differs from already active connections");
    EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 2);

    // The comparison is exact: the same path in other letter case is another library.
    std::string upper = ProjectEngine();
    // Only the letter case of the path differs, and that alone is enough to refuse the connect.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    auto shouted = MakeConnection(Dir.File("d.db"), upper);
    EXPECT_EQ(MessageOf([&] { shouted->Connect(); }),
              "Connection ClientLibrary differs from already active connections");

    // An empty ClientLibrary takes whatever is loaded.
    auto any = MakeConnection(Dir.File("e.db"), "");
    // This one connects beside the two open connections without a library conflict.
    any->Connect();
    any->Disconnect();

    a->Disconnect();
    b->Disconnect();
    // With the count back at zero, this same connection that was refused earlier may now load the
    // other library; the 6*7 query shows the newly loaded library runs statements.
    other->Connect();
    EXPECT_EQ(EngineLibraryName(), SystemEngine());
    EXPECT_EQ(RawValue(*other, "select 6*7"), "42");
    other->Disconnect();
}

// One way Connect can fail: name is the trace label, password empty means no key, message is the
// exact error text expected.
struct FailedConnectCase {
    const char *name;
    std::string database;
    std::string library;
    std::string password;
    std::string message;
};

TEST_F(LiteConnectionTest, FailedConnectLeavesNothingBehind)
{
    // A keyed file to fail with a wrong key.
    const std::string keyed = Dir.File("keyed.db");
    {
        // A file written under the key "right", so that the wrong-key case below has a keyed file
        // to fail on.
        auto c = MakeConnection(keyed, ProjectEngine(), "right");
        c->Connect();
        c->ExecInternal("create table t(a)");
        c->Disconnect();
    }
    // The cases cover a folder that does not exist, a library file that does not exist (its path
    // is part of the message), a key given to SystemEngine, a key refused for an in-memory
    // database with the engine's own message, and a wrong key.
    const std::vector<FailedConnectCase> cases = {
        {"missing folder", Dir.File("no/such/x.db"), ProjectEngine(), "", "unable to open database file"},
        {"missing library", Dir.File("x.db"), Dir.File("nolib.so"), "",
         "Cannot load client DLL: " + Dir.File("nolib.so")},
        {"keyless engine", Dir.File("x.db"), SystemEngine(), "secret", "SQLite function is not linked"},
        {"engine refuses the key", ":memory:", ProjectEngine(), "secret", "密码错误"},
        {"wrong key", keyed, ProjectEngine(), "wrong", "file is not a database"},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        auto c = MakeConnection(tc.database, tc.library, tc.password);
        // After each failure the connection reports not connected, its handle is null and the
        // global count is still zero.
        EXPECT_EQ(MessageOf([&] { c->Connect(); }), tc.message);
        EXPECT_FALSE(c->Connected());
        EXPECT_EQ(c->SQLiteHandle(), nullptr);
        EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 0);
    }
}

TEST_F(LiteConnectionTest, KeyedDatabaseRoundTrip)
{
    const std::string file = Dir.File("secret.db");
    {
        // The key mixes a blank, a symbol and non-ASCII characters, so any change to how it
        // reaches the engine would break the reopen below.
        auto c = MakeConnection(file, ProjectEngine(), "p@ss 密码");
        c->Connect();
        c->ExecInternal("create table t(a text)");
        c->ExecInternal("insert into t values('hidden')");
        c->Disconnect();
    }
    auto right = MakeConnection(file, ProjectEngine(), "p@ss 密码");
    right->Connect();
    EXPECT_EQ(RawValue(*right, "select a from t"), "hidden");
    right->Disconnect();

    // Without the key the file is unreadable, to us and to an independent reader.
    auto none = MakeConnection(file, ProjectEngine());
    // Connect without the key must throw ESQLiteError carrying exactly code 26; returning normally
    // fails the test.
    try {
        none->Connect();
        FAIL() << "opened a keyed file without its key";
    } catch (const ESQLiteError &e) {
        EXPECT_EQ(e.ErrorCode(), 26);
    }
    EXPECT_NE(Sqlite3Shell(file, "select * from t;").find("not a database"), std::string::npos);
}

TEST_F(LiteConnectionTest, ChineseFileNameOpens)
{
    // A non-ASCII name with a blank; the shell finding the table proves the file was created at
    // exactly that name.
    const std::string file = Dir.File("数据库 测试.db");
    auto c = MakeConnection(file, ProjectEngine());
    c->Connect();
    c->ExecInternal("create table 表(名 text)");
    c->Disconnect();
    EXPECT_EQ(Sqlite3Shell(file, "select name from sqlite_master;"), "表\n");
}

TEST_F(LiteConnectionTest, EncodingIsReadAtConnect)
{
    struct Case {
        const char *pragma;
        uint8_t expected;
    };
    const Case cases[] = {{nullptr, encUtf8}, {"UTF-8", encUtf8}, {"UTF-16le", encUtf16le}, {"UTF-16be", encUtf16be}};
    int n = 0;
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.pragma ? tc.pragma : "new empty file");
        // Each case needs its own file because a database's encoding cannot change once it holds a
        // table.
        const std::string file = Dir.File("enc" + std::to_string(n++) + ".db");
        if (tc.pragma)
            Sqlite3Shell(file, std::string("PRAGMA encoding='") + tc.pragma + "'; create table t(a);");
        auto c = MakeConnection(file, ProjectEngine());
        c->Connect();
        EXPECT_EQ(c->EncodeType(), tc.expected);
        c->Disconnect();
        // A disconnect keeps the last value.
        EXPECT_EQ(c->EncodeType(), tc.expected);
    }
}

TEST_F(LiteConnectionTest, SynchronousPragmaOnceWithoutKeyTwiceWithKey)
{
    SetEngineLibraryName(ProjectEngine());
    for (const auto &[password, expected] : {std::pair{std::string(), 1}, std::pair{std::string("k"), 2}}) {
        // Built inside the loop so that each pass counts only its own statements.
        StatementTrace trace;
        auto c = MakeConnection(Dir.File("sync.db"), ProjectEngine(), password);
        c->Connect();
        c->Disconnect();
        EXPECT_EQ(trace.Count("PRAGMA SYNCHRONOUS=NORMAL;"), expected) << "password '" << password << "'";
        // A keyed connection keeps the engine's temporary files, which would hold decrypted pages, in memory.
        EXPECT_EQ(trace.Count("PRAGMA temp_store=MEMORY;"), expected - 1) << "password '" << password << "'";
        // Removed so that the keyed pass creates a new file instead of opening the unkeyed one.
        std::filesystem::remove(Dir.File("sync.db"));
    }
}

TEST_F(LiteConnectionTest, KeylessEngineOpensPlainDatabases)
{
    auto c = MakeConnection(Dir.File("plain.db"), SystemEngine());
    c->Connect();
    c->ExecInternal("create table t(a)");
    EXPECT_EQ(RawValue(*c, "select count(*) from sqlite_master"), "1");
    // On SystemEngine only the key function fails; the plain database stays usable and is
    // disconnected normally.
    EXPECT_EQ(MessageOf([&] { c->ResetPassWord("x"); }), "SQLite function is not linked");
    c->Disconnect();
}

TEST_F(LiteConnectionTest, RepeatedConnectAndDisconnectDoNothing)
{
    auto c = MakeConnection(":memory:", ProjectEngine());
    // A Disconnect before any Connect and a second Connect are both no-ops: the handle and the
    // count do not change.
    c->Disconnect();
    c->Connect();
    sqlite3 *handle = c->SQLiteHandle();
    c->Connect();
    EXPECT_EQ(c->SQLiteHandle(), handle);
    EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 1);
    c->Disconnect();
    c->Disconnect();
    EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 0);
}

TEST_F(LiteConnectionTest, SharingConnectionNeverClosesOrCounts)
{
    auto owner = MakeConnection(":memory:", ProjectEngine());
    owner->Connect();
    owner->ExecInternal("create table t(a)");
    TLiteConnection sharer;
    // AssignConnect takes the owner's handle without owning it, so the count stays at 1 and the
    // sharer's Disconnect leaves the owner's table readable.
    sharer.AssignConnect(owner.get());
    EXPECT_TRUE(sharer.Connected());
    EXPECT_FALSE(sharer.OwnsHandle());
    EXPECT_EQ(TLiteConnection::ActiveConnectionCount(), 1);
    sharer.Disconnect();
    EXPECT_EQ(RawValue(*owner, "select count(*) from t"), "0");
    owner->Disconnect();
}

TEST_F(LiteConnectionTest, DisconnectEndsAnOpenTransaction)
{
    // Closing the handle rolls the transaction back: after a reconnect none is open.
    const std::string file = Dir.File("tx.db");
    auto c = MakeConnection(file, ProjectEngine());
    c->Connect();
    c->ExecInternal("create table t(a)");
    // The insert runs inside a transaction that is never committed.
    c->InternalTransaction().StartTransaction();
    c->ExecInternal("insert into t values(1)");
    c->Disconnect();
    EXPECT_FALSE(c->InternalTransaction().Active());
    c->Connect();
    EXPECT_FALSE(c->InternalTransaction().Active());
    // The transaction object does not come back active after a reconnect.
    EXPECT_EQ(MessageOf([&] { c->InternalTransaction().Commit(); }), "Can't perform operation on inactive transaction");
    c->Disconnect();
    // The shell sees no rows, so the uncommitted insert was discarded when the handle closed.
    EXPECT_EQ(Sqlite3Shell(file, "select count(*) from t;"), "0\n");
}

TEST_F(LiteConnectionTest, ClosedConnectionRaisesAClearError)
{
    auto c = MakeConnection(":memory:", ProjectEngine());
    c->Connect();
    c->Disconnect();
    // All three entry points check the connection first and raise the same message.
    EXPECT_EQ(MessageOf([&] { c->ExecSqlCommand("select 1"); }), "未连接上任何数据库");
    EXPECT_EQ(MessageOf([&] { c->ExecInternal("select 1"); }), "未连接上任何数据库");
    EXPECT_EQ(MessageOf([&] { c->UpdateEncodeType(); }), "未连接上任何数据库");
}

TEST_F(LiteConnectionTest, VersionsComeFromTheLibrary)
{
    auto c = MakeConnection(":memory:", ProjectEngine());
    c->Connect();
    // Only the "3." prefix is checked; both server version strings must equal the client version.
    EXPECT_EQ(c->ClientVersion().substr(0, 2), "3.");
    EXPECT_EQ(c->ServerVersion(), c->ClientVersion());
    EXPECT_EQ(c->ServerVersionFull(), c->ClientVersion());
    c->Disconnect();
}

TEST_F(LiteConnectionTest, NumberedProperties)
{
    // Properties are set and read by number on a connection that is never connected.
    TLiteConnection c;
    EXPECT_TRUE(c.SetProperty(prDatabase, std::string("x.db")));
    EXPECT_TRUE(c.SetProperty(prClientLibrary, std::string("lib.so")));
    EXPECT_TRUE(c.SetProperty(prUseUnicode, true));
    // An unknown property number makes SetProperty return false rather than throw.
    EXPECT_FALSE(c.SetProperty(12345, 1));
    EXPECT_EQ(c.GetProperty(prDatabase).AsString(), "x.db");
    EXPECT_EQ(c.GetProperty(prClientLibrary).AsString(), "lib.so");
    EXPECT_TRUE(c.GetProperty(prUseUnicode).AsBoolean());
    // The last insert id reads 0 before anything has run.
    EXPECT_EQ(c.GetProperty(prLastInsertId).AsInt64(), 0);
}

} // namespace
