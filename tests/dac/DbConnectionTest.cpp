/*
 * Exercises TDbConnection and TDbSQL against the SQLite provider: how option lines, the provider
 * name and the database path shape a connection, how errors reach an OnError handler, and what the
 * connection answers without a provider or an open database. Password changes are checked by an
 * independent sqlite3 shell reading the same file. The transaction tests cover savepoints,
 * isolation levels mapped to a deferred or immediate BEGIN, a failing commit, and a transaction
 * shared through AssignConnect. The remaining tests pin the order in which clients are told of a
 * disconnect, and how statements keep their parameters, lose their preparation and outlive their
 * connection.
 */
#include "DacTestHelpers.h"
#include "TestSupport.h"
#include "dac/DbConnection.h"
#include "dac/DbSQL.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using testsupport::ProjectEngine;
using testsupport::Sqlite3Shell;
using testsupport::TempDir;

namespace {

TEST(DbConnection, OptionLinesReachTheProvider)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    // The key is written in lower case and an unknown Other line is added: the known keys still
    // take effect, and Connect does not refuse the extra line.
    c.SpecificOptions = {"clientlibrary=" + ProjectEngine(), "USEUnicode=True", "Other=1"};
    c.Connect();
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Provider()->ClientLibrary, ProjectEngine());
    EXPECT_TRUE(c.Provider()->UseUnicode);
    EXPECT_EQ(c.Provider()->Component, &c);
    EXPECT_EQ(c.ServerVersion(), c.ClientVersion());
    c.Disconnect();
    EXPECT_FALSE(c.Connected());
}

TEST(DbConnection, UnknownProviderIsRefused)
{
    TDbConnection c;
    c.ProviderName = "Oracle";
    c.SetDatabase(":memory:");
    // The provider name is only checked at Connect, not when it is assigned.
    EXPECT_THROW(c.Connect(), EDatabaseError);
}

TEST(DbConnection, OnErrorThatClearsFailSeesOneErrorThenAbort)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    int calls = 0;
    std::string message;
    const void *component = nullptr;
    bool inner = false;
    // Setting fail to false turns the database error into an EAbort for the caller. The handler
    // still sees the provider's message, this connection as the component, and an inner error
    // carrying the same code.
    c.OnError = [&](TDbConnection *sender, EDbError &e, bool &fail) {
        ++calls;
        EXPECT_EQ(sender, &c);
        message = e.Message();
        component = e.Component();
        inner = e.InnerError() && e.InnerError()->ErrorCode() == e.ErrorCode();
        fail = false;
    };
    c.Connect();
    EXPECT_THROW(c.ExecSqlCommand("drop table nothing_here"), EAbort);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(message, "no such table: nothing_here");
    EXPECT_EQ(component, &c);
    EXPECT_TRUE(inner);
}

TEST(DbConnection, ComponentLevelAnswersWithoutAProvider)
{
    TDbConnection c;
    std::string msg;
    // With no provider built yet, each call answers false, a message or nothing at all, instead of
    // throwing.
    EXPECT_FALSE(c.ParserSql("select 1", msg));
    EXPECT_EQ(msg, "未连接上任何数据库");
    EXPECT_FALSE(c.ResetPassWord("x"));
    EXPECT_FALSE(c.ExecSqlCommand("select 1"));
    EXPECT_NO_THROW(c.UpdateEncodeType());

    // After a connect and a disconnect a provider exists but no database is open, so ParserSql
    // reports a different message while ResetPassWord still fails.
    SetUpConnection(c, ":memory:");
    c.Connect();
    c.Disconnect();
    EXPECT_FALSE(c.ParserSql("select 1", msg));
    EXPECT_EQ(msg, "未指定任何数据库");
    EXPECT_FALSE(c.ResetPassWord("x"));
}

TEST(DbConnection, ChangingTheDatabaseDisconnects)
{
    TempDir dir;
    TDbConnection c;
    SetUpConnection(c, dir.File("a.db"));
    c.Connect();
    // Assigning a new database path drops the open connection.
    c.SetDatabase(dir.File("b.db"));
    EXPECT_FALSE(c.Connected());
}

TEST(DbConnection, RekeyRoundTrip)
{
    TempDir dir;
    const std::string file = dir.File("k.db");
    // Each reopen connects with the given password, adds one row, and reports what the sqlite3
    // shell makes of the file; while a key is set, the shell cannot read the file and answers "not
    // a database".
    auto reopen = [&](const std::string &password) {
        TDbConnection c;
        SetUpConnection(c, file, password);
        c.Connect();
        TDbSQL q(&c);
        q.SQL.SetText("insert into t values('row')");
        q.Execute();
        return Sqlite3Shell(file, "select count(*) from t;");
    };
    {
        TDbConnection c;
        SetUpConnection(c, file);
        c.Connect();
        EXPECT_TRUE(c.ExecSqlCommand("create table t(a)"));
        EXPECT_TRUE(c.ResetPassWord("first"));
    }
    EXPECT_NE(reopen("first").find("not a database"), std::string::npos);
    {
        TDbConnection c;
        SetUpConnection(c, file, "first");
        c.Connect();
        EXPECT_TRUE(c.ResetPassWord("second"));
    }
    EXPECT_NE(reopen("second").find("not a database"), std::string::npos);
    // The old key no longer opens the file, so the connection throws before inserting, and this
    // attempt adds no row.
    EXPECT_THROW(reopen("first"), ESQLiteError);
    {
        TDbConnection c;
        SetUpConnection(c, file, "second");
        c.Connect();
        // An empty password removes the key. Three reopens succeed in all (first, second and the
        // final plain one), which is why the shell counts 3 rows.
        EXPECT_TRUE(c.ResetPassWord(""));
    }
    // Plain again: the independent reader sees every row written.
    EXPECT_EQ(reopen(""), "3\n");
}

TEST(DbConnection, Transactions)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    // Before Connect, starting a transaction reports the same not-connected message as the
    // provider-less calls above.
    EXPECT_EQ(MessageOf([&] { c.StartTransaction(); }), "未连接上任何数据库");
    c.Connect();
    c.ExecSqlCommand("create table t(a)");
    EXPECT_EQ(MessageOf([&] { c.Commit(); }), "Can't perform operation on inactive transaction");
    EXPECT_EQ(MessageOf([&] { c.Savepoint("s"); }), "Can't perform operation on inactive transaction");

    // Rolling back to the savepoint undoes row 2, while row 1 survives to the commit.
    c.StartTransaction(ilSnapshot);
    EXPECT_TRUE(c.InTransaction());
    c.ExecSqlCommand("insert into t values(1)");
    c.Savepoint("s1");
    c.ExecSqlCommand("insert into t values(2)");
    c.RollbackToSavepoint("s1");
    c.ReleaseSavepoint("s1");
    c.Commit();
    EXPECT_FALSE(c.InTransaction());

    c.StartTransaction(ilRepeatableRead);
    c.ExecSqlCommand("insert into t values(3)");
    // Row 3 is rolled back, so the next statement sees a count of 1 and inserts 101 outside any
    // transaction.
    c.Rollback();
    TDbSQL q(&c);
    q.SQL.SetText("insert into t select count(*) + 100 from t");
    q.Execute();
    std::string msg;
    // ilCustom has no mapping, and CommitRetaining is refused by this provider's transaction
    // object.
    EXPECT_EQ(MessageOf([&] { c.StartTransaction(ilCustom); }), "Unsupported transaction isolation level");
    EXPECT_EQ(MessageOf([&] { c.Provider()->InternalTransaction().CommitRetaining(); }),
              "Operation is not supported by the database");
}

TEST(DbConnection, IsolationLevelChoosesDeferredOrImmediate)
{
    // IMMEDIATE takes the write lock at BEGIN, DEFERRED at the first write: a second connection shows which.
    struct Case {
        TBaseIsolationLevel Level;
        bool Immediate;
    };
    TempDir dir;
    TDbConnection a, b;
    SetUpConnection(a, dir.File("i.db"));
    SetUpConnection(b, dir.File("i.db"));
    a.Connect();
    b.Connect();
    a.ExecSqlCommand("create table t(x)");
    // Read committed, read uncommitted and repeatable read begin deferred; isolated and snapshot
    // begin immediate. The rollback that ends each round releases whatever lock a took, so the
    // rounds do not affect one another.
    for (const Case c : {Case{ilReadCommitted, false}, Case{ilReadUnCommitted, false}, Case{ilRepeatableRead, false},
                         Case{ilIsolated, true}, Case{ilSnapshot, true}}) {
        SCOPED_TRACE(c.Level);
        a.StartTransaction(c.Level);
        EXPECT_EQ(MessageOf([&] { b.ExecSqlCommand("insert into t values(1)"); }),
                  c.Immediate ? "database is locked" : "<no exception>");
        a.Rollback();
    }
}

TEST(DbConnection, FailingCommitLeavesTheTransactionActive)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    c.Connect();
    c.ExecSqlCommand("PRAGMA foreign_keys=ON");
    c.ExecSqlCommand("create table p(id integer primary key)");
    // The foreign key check is deferred to the commit, so the insert without a parent passes and
    // it is Commit that fails; the transaction must stay open so that Rollback can end it.
    c.ExecSqlCommand("create table ch(p integer references p(id) deferrable initially deferred)");
    c.StartTransaction();
    c.ExecSqlCommand("insert into ch values(42)");
    EXPECT_THROW(c.Commit(), ESQLiteError);
    EXPECT_TRUE(c.InTransaction());
    c.Rollback();
    EXPECT_FALSE(c.InTransaction());
}

TEST(DbConnection, SharedTransactionEndsWithoutTheEngine)
{
    TDbConnection owner;
    SetUpConnection(owner, ":memory:");
    owner.Connect();
    owner.ExecSqlCommand("create table t(a)");
    owner.StartTransaction();
    TDbConnection sharer;
    SetUpConnection(sharer, ":memory:");
    // The sharer takes over the owner's open link and sees its transaction; its Commit only clears
    // its own flag, leaving the engine transaction for the owner to end.
    sharer.AssignConnect(&owner);
    EXPECT_TRUE(sharer.InTransaction());
    sharer.Commit(); // clears its flag only
    EXPECT_FALSE(sharer.InTransaction());
    EXPECT_TRUE(owner.InTransaction());
    owner.Rollback();
}

// The clients a disconnect tells: each once, in the order they registered, whatever was unregistered in
// between, and one that unregisters while told does not upset the others.
TEST(DbConnection, ClientsAreToldOnceInTheirOrder)
{
    // Each client records its id when told of a disconnect, and one with Leave set unregisters
    // itself from inside that call.
    struct TClient : IDbConnectionClient {
        std::vector<int> *Told;
        int Id;
        TDbConnection *Leave = nullptr; // unregisters itself when told
        TClient(std::vector<int> *told, int id)
            : IDbConnectionClient(
                  [](IDbConnectionClient &s, TDbConnection &c) {
                      auto &me = static_cast<TClient &>(s);
                      me.Told->push_back(me.Id);
                      if (me.Leave)
                          c.UnregisterClient(&me);
                  },
                  [](IDbConnectionClient &, TDbConnection &) {}),
              Told(told), Id(id)
        {}
    };
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    std::vector<int> told;
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < 2000; ++i)
        clients.push_back(std::make_unique<TClient>(&told, i));
    for (auto &k : clients)
        c.RegisterClient(k.get());
    c.RegisterClient(clients[5].get()); // twice: still once
    // Every even id is removed, leaving the odd ids 1 to 1999 in registration order; registering 5
    // a second time must not have added a second entry.
    for (int i = 0; i < 2000; i += 2)
        c.UnregisterClient(clients[static_cast<size_t>(i)].get());
    c.UnregisterClient(clients[0].get()); // not registered any more: nothing
    // Client 3 unregisters while the first disconnect is telling the clients; it is still told
    // that once, and the clients after it must not be skipped.
    clients[3]->Leave = &c;
    // Client 0 re-registers after the removals, so it is told after all the odd clients: 1, 3, …,
    // 1999, then 0, making 1001 entries.
    c.RegisterClient(clients[0].get()); // back, now last
    c.Connect();
    c.Disconnect();
    std::vector<int> expected;
    for (int i = 1; i < 2000; i += 2)
        expected.push_back(i);
    expected.push_back(0);
    EXPECT_EQ(told, expected);
    // The one that left is not told again.
    told.clear();
    c.Connect();
    c.Disconnect();
    EXPECT_EQ(std::count(told.begin(), told.end(), 3), 0);
    // One fewer than in the first round: the 1000 remaining clients, without 3.
    EXPECT_EQ(told.size(), expected.size() - 1);
    // c is declared before clients, so it outlives them; unregistering them all here leaves c
    // holding no pointers to destroyed clients.
    for (auto &k : clients)
        c.UnregisterClient(k.get());
}

TEST(DbSQL, ParametersKeepTheirValuesAcrossTextChanges)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    TDbSQL q(&c); // executing connects the connection
    q.SQL.SetText("create table t(a, b)");
    q.Execute();
    EXPECT_TRUE(c.Connected());
    q.SQL.SetText("insert into t values(:a, :b)");
    ASSERT_EQ(q.Params.Count(), 2);
    // Parameter names match regardless of case, and this value needs 64 bits.
    q.ParamByName("A").SetAsLargeInt(5000000000LL);
    q.ParamByName("b").SetAsString("文本");
    // Changing the text reparses the parameters, yet values already set are kept for the names
    // that remain.
    q.SQL.Add("  ");
    EXPECT_EQ(q.ParamByName("a").AsLargeInt(), 5000000000LL);
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_EQ(MessageOf([&] { q.ParamByName("zz"); }), "Parameter 'zz' not found");
}

TEST(DbSQL, DisconnectClosesPreparedStatementsFirst)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    TDbSQL q(&c);
    q.SQL.SetText("select 1");
    // Prepare connects the connection, as Execute did above; the Disconnect that follows must
    // unprepare the statement without throwing.
    q.Prepare();
    EXPECT_TRUE(q.Prepared());
    EXPECT_NO_THROW(c.Disconnect());
    EXPECT_FALSE(q.Prepared());
}

TEST(DbSQL, ConnectionDestroyedFirst)
{
    TDbSQL q;
    {
        TDbConnection c;
        SetUpConnection(c, ":memory:");
        q.SetConnection(&c);
        q.SQL.SetText("select 1");
        q.Prepare();
    }
    // Destroying the connection detaches the statement, so Connection() reads null and Execute
    // throws.
    EXPECT_EQ(q.Connection(), nullptr);
    EXPECT_THROW(q.Execute(), Exception);
}

} // namespace
