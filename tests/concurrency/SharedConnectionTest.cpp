// A connection shared by a worker thread and the GUI thread. Built twice: with the other tests under
// AddressSanitizer, and in a ThreadSanitizer build of sqlite/, dac/ and model/.
#include "TestSupport.h"
#include "dac/DbQuery.h"
#include "model/KvHooks.h"
#include "model/KvSqliteConPool.h"
#include "sqlite/LiteConnection.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using testsupport::MessageOf;
using testsupport::TempDir;

namespace {

constexpr int kRows = 600;
constexpr const char *kClosedDataSet = "Cannot perform this operation on a closed dataset";
constexpr const char *kClosedUnderFetch = "The connection was closed while the data set was being read";

// Error boxes may be asked for from the worker.
class LockedHooks : public TKvNullHooks {
public:
    void ShowError(const std::string &msg) override
    {
        std::lock_guard guard(Lock);
        Errors.push_back(msg);
    }
    std::mutex Lock;
    std::vector<std::string> Errors;
};

class SharedConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetKvHooks(&Hooks);
        Pool.SetClientLibrary(testsupport::ProjectEngine());
        const std::string file = Dir.File("shared.db");
        int status = -1;
        const std::string out =
            testsupport::Sqlite3Shell(file,
                                      "create table t(id integer primary key, name text);"
                                      "with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                                          std::to_string(kRows) + ") insert into t select x, 'row ' || x from c;",
                                      &status);
        ASSERT_EQ(status, 0) << out;
        Db = Pool.RegisterDb(file, "shared", "");
        ASSERT_NE(Db, nullptr);
        Conn = Db->Connection();
    }
    void TearDown() override
    {
        Pool.SetClientLibrary(testsupport::ProjectEngine());
        SetKvHooks(nullptr);
    }

    TempDir Dir;
    LockedHooks Hooks;
    TKvSqliteConPool Pool;
    TKvSqliteDataBase *Db = nullptr;
    TDbConnection *Conn = nullptr;
};

// Whether the kernel tells where a sleeping thread waits (/proc/.../wchan): a thread of ours that sleeps
// on a condition shows "0" there only where the kernel hides it.
bool KernelShowsWaits()
{
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::atomic<pid_t> sleeper{0};
    std::thread t([&] {
        sleeper = static_cast<pid_t>(::syscall(SYS_gettid));
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return done; });
    });
    while (!sleeper)
        std::this_thread::yield();
    bool shown = false;
    const std::string wchan = "/proc/self/task/" + std::to_string(sleeper.load()) + "/wchan";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(wchan);
        std::string where;
        shown = (in >> where) && where != "0";
        std::this_thread::yield();
    }
    {
        std::lock_guard guard(lock);
        done = true;
    }
    wake.notify_one();
    t.join();
    return shown;
}

// Waits until the thread sleeps in the kernel on a futex (a lock), as /proc tells: "0" is a thread still
// running on its way there. False when /proc cannot be read, or after a minute, which only a disconnect
// that never reaches its lock takes. Callers skip where the kernel does not tell (KernelShowsWaits).
bool WaitUntilBlocked(pid_t tid)
{
    const std::string wchan = "/proc/self/task/" + std::to_string(tid) + "/wchan";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(wchan);
        std::string where;
        if (!(in >> where))
            return false;
        if (where.find("futex") != std::string::npos)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// A disconnect waits for the block being fetched: the worker is held inside the fetch (between two rows)
// until the GUI thread has started to disconnect, and the disconnect returns only after the block ended.
TEST_F(SharedConnectionTest, DisconnectWaitsForTheFetchInProgress)
{
    if (!KernelShowsWaits())
        GTEST_SKIP() << "the kernel hides where threads wait (/proc/*/wchan), so the disconnect cannot be seen waiting";
    TDbQuery q(Conn);
    q.SetFetchRows(10);
    q.SQL.SetText("select id from t");
    q.Open();
    std::atomic<bool> inFetch{false}, disconnecting{false}, blockEnded{false}, blockedSeen{false};
    std::atomic<pid_t> disconnectingThread{0};
    // The second block: held at its second row. Rows are counted as they are read, since a block's rows
    // need not start at the row buffer's first.
    int read = 0;
    q.RecordSet().SkipRow = [&](const TLiteRowBlock &, int) {
        if (++read == 2) {
            inFetch = true;
            while (!disconnecting)
                std::this_thread::yield();
            // Held until the disconnecting thread sleeps on a lock: a disconnect that did not wait for
            // this block would be running now.
            blockedSeen = WaitUntilBlocked(disconnectingThread);
        }
        if (read == 10)
            blockEnded = true;
        return false;
    };
    std::string workerError, fetchError;
    std::thread worker([&] {
        fetchError = MessageOf([&] {
            for (int i = 0; i < 10; ++i)
                q.Next(); // the tenth fetches the second block
        });
        workerError = MessageOf([&] {
            for (;;)
                q.Next();
        });
    });
    while (!inFetch)
        std::this_thread::yield();
    disconnectingThread = static_cast<pid_t>(::syscall(SYS_gettid));
    disconnecting = true;
    Conn->Disconnect();
    EXPECT_TRUE(blockEnded);
    worker.join();
    EXPECT_TRUE(blockedSeen) << "the disconnect was not seen waiting for the fetch";
    EXPECT_EQ(fetchError, "<no exception>");
    // The worker goes on after the disconnect: a clear error, never a silent end of the rows (which of
    // the two depends on whether its next call began before the disconnect ended).
    EXPECT_TRUE(workerError == kClosedDataSet || workerError == kClosedUnderFetch) << workerError;
}

// Under the data set, the record set refuses to fetch from a statement the disconnect took away.
TEST_F(SharedConnectionTest, RecordSetWhoseStatementWentRaisesOnTheNextBlock)
{
    TLiteRecordSet rs;
    rs.SetConnection(Conn->Provider());
    rs.FetchRows = 10;
    rs.Command().SetSQL("select id from t");
    rs.Open();
    rs.ReleaseStatement();
    EXPECT_EQ(MessageOf([&] { rs.FetchMore(); }), kClosedUnderFetch);
    EXPECT_EQ(rs.Rows().RowCount(), 10);
    rs.Close();
    rs.Open();
    EXPECT_EQ(rs.Rows().Get(0, 0).Int, 1);
}

// The data set of a worker sees the connection closed under it as a closed data set, whatever it holds.
TEST_F(SharedConnectionTest, DataSetClosedUnderItsReaderRaisesAndFreesNothing)
{
    TDbQuery q(Conn);
    q.SetFetchRows(10);
    q.SQL.SetText("select id, name from t");
    q.Open();
    TField &name = q.FieldByName("name"); // a reader keeps its fields across rows
    q.Next();
    EXPECT_EQ(name.AsString(), "row 2");
    std::thread([&] { Conn->Disconnect(); }).join();
    EXPECT_FALSE(q.Active());
    // Not at its end: a reader looping until Eof must not take the closing for the last row.
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(MessageOf([&] { name.AsString(); }), kClosedDataSet);
    EXPECT_EQ(MessageOf([&] { q.Next(); }), kClosedDataSet);
    // Opened again by its owner, it reads from the start on a new handle.
    q.Open();
    EXPECT_EQ(q.FieldByName("name").AsString(), "row 1");
    EXPECT_TRUE(Conn->Connected());
}

// An edit pending when the database closes is reported, not dropped.
TEST_F(SharedConnectionTest, PostAfterTheDatabaseClosedRaises)
{
    TDbQuery q(Conn);
    q.SQL.SetText("select id, name from t where id = 1");
    q.Open();
    q.Edit();
    q.FieldByName("name").SetAsString("changed");
    Conn->Disconnect();
    EXPECT_EQ(MessageOf([&] { q.Post(); }), "The database was closed: the edited record was not saved");
    EXPECT_EQ(testsupport::Sqlite3Shell(Dir.File("shared.db"), "select name from t where id = 1"), "row 1\n");
}

// Two threads connecting, running statements on and disconnecting one connection.
TEST_F(SharedConnectionTest, ReconnectRace)
{
    auto churn = [&] {
        for (int i = 0; i < 150; ++i) {
            try {
                Conn->Connect();
                Conn->ExecSqlCommand("update t set name = name where id = 1");
                Conn->InTransaction();
                Conn->Disconnect();
            } catch (const Exception &e) {
                // The other thread closed the handle between two calls.
                EXPECT_EQ(e.Message(), "未连接上任何数据库");
            }
        }
    };
    std::thread other(churn);
    churn();
    other.join();
    EXPECT_TRUE(Hooks.Errors.empty());
    Conn->Connect();
    EXPECT_TRUE(Conn->ExecSqlCommand("update t set name = name where id = 2"));
}

// A worker reads the table again and again while the GUI thread runs statements, disconnects,
// reconnects, and tries to switch the engine library.
TEST_F(SharedConnectionTest, WorkerFetchesWhileTheGuiThreadDisconnectsAndReconnects)
{
    std::atomic<bool> stop{false};
    std::set<std::string> workerErrors;
    int fullPasses = 0;
    TDbQuery q(Conn); // lives until the worker is joined
    std::thread worker([&] {
        while (!stop) {
            try {
                q.Close();
                q.SetFetchRows(7);
                q.SQL.SetText("select id, name from t order by id");
                q.Open();
                int n = 0;
                for (; !q.Eof(); q.Next()) {
                    ++n;
                    if (q.FieldByName("id").AsLargeInt() != n)
                        throw Exception("row " + std::to_string(n) + " out of order");
                    q.FieldByName("name").AsString();
                }
                // A pass that ends without an error has every row.
                if (n != kRows)
                    throw Exception("short pass: " + std::to_string(n));
                ++fullPasses;
            } catch (const Exception &e) {
                workerErrors.insert(e.Message());
            }
        }
    });
    TDbConnection other;
    Pool.SetUpConnection(other, Dir.File("other.db"), "");
    other.SpecificOptions[0] = "ClientLibrary=" + testsupport::SystemEngine();
    for (int i = 0; i < 60; ++i) {
        try {
            Conn->Connect();
            Conn->ExecSqlCommand("update t set name = name where id = " + std::to_string(i % kRows + 1));
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "未连接上任何数据库");
        }
        Conn->Connect();
        // Another library while this one serves open handles.
        EXPECT_EQ(MessageOf([&] { other.Connect(); }),
                  "Connection ClientLibrary differs from already active connections");
        std::this_thread::yield();
        Conn->Disconnect();
    }
    stop = true;
    worker.join();
    q.Close();
    const std::set<std::string> allowed = {kClosedDataSet, "未连接上任何数据库", kClosedUnderFetch};
    for (const std::string &e : workerErrors)
        EXPECT_TRUE(allowed.count(e)) << e;
    EXPECT_TRUE(Hooks.Errors.empty());
    // Once every handle is closed, the library can be switched.
    Pool.MemoryConnection()->Disconnect();
    Conn->Disconnect();
    EXPECT_NO_THROW(other.Connect());
    EXPECT_EQ(EngineLibraryName(), testsupport::SystemEngine());
    other.Disconnect();
    (void)fullPasses;
}

} // namespace

namespace {

// What the engine says when sql is prepared on the connection's handle: "" when it prepares.
std::string PrepareRefusal(TLiteConnection &c, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = Lite.prepare_v2(c.SQLiteHandle(), sql, -1, &stmt, nullptr);
    Lite.finalize(stmt);
    return rc == SQLITE_OK_CODE ? std::string() : GetEngineErrorText(c.SQLiteHandle());
}

// Each connection's own guard refuses a key pragma, however the engine hands out handle addresses: a
// handle closed, then another opened (often at the same address) while the first connection finishes.
// Two threads open and close guarded connections again and again, preparing statements meanwhile.
TEST(KeyGuardLife, EveryHandleKeepsItsOwnGuard)
{
    TempDir dir;
    const std::string file = dir.File("g.db");
    ASSERT_EQ(testsupport::Sqlite3Shell(file, "create table t(a); insert into t values (1);"), "");
    const auto make = [&] {
        auto c = std::make_unique<TLiteConnection>();
        c->Database = file;
        c->ClientLibrary = testsupport::ProjectEngine();
        c->GuardKeySettings = true;
        return c;
    };
    {
        auto first = make();
        first->Connect();
        first->Disconnect();
        auto second = make();
        second->Connect();
        first->Connect();
        first->Disconnect();
        EXPECT_EQ(PrepareRefusal(*second, "PRAGMA rekey='x'"), LiteMsg::KeyChangeBySql);
        EXPECT_EQ(PrepareRefusal(*second, "PRAGMA cipher='rc4'"), LiteMsg::KeyChangeBySql);
        EXPECT_EQ(PrepareRefusal(*second, "select a from t"), "");
    }
    const auto churn = [&] {
        for (int i = 0; i < 200; ++i) {
            auto c = make();
            c->Connect();
            EXPECT_EQ(PrepareRefusal(*c, "explain pragma key='x'"), LiteMsg::KeyChangeBySql);
            EXPECT_EQ(PrepareRefusal(*c, "PRAGMA main.hexrekey='41'"), LiteMsg::KeyChangeBySql);
            EXPECT_EQ(PrepareRefusal(*c, "select a from t"), "");
            c->Disconnect();
        }
    };
    std::thread other(churn);
    churn();
    other.join();
}

} // namespace
