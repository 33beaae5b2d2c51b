/*
 * Tests how an engine error from a statement reaches the caller, with and without ErrorHook. The
 * hook receives the error and a fail flag: leaving the flag as it is rethrows the engine error,
 * clearing it raises EAbort instead. An error raised while the hook runs goes straight out without
 * reentering the hook. Each test starts with a fresh in-memory table whose unique column already
 * holds 'x'.
 */
#include "LiteTestHelpers.h"
#include "sqlite/LiteCommand.h"

#include <gtest/gtest.h>

using testsupport::ProjectEngine;

namespace {

class LiteErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Conn = MakeConnection(":memory:", ProjectEngine());
        Conn->Connect();
        // Column a is unique and already holds 'x', so inserting 'x' again always fails with a
        // constraint error.
        Conn->ExecInternal("create table t(id integer primary key, a text unique)");
        Conn->ExecInternal("insert into t(a) values('x')");
    }
    std::unique_ptr<TLiteConnection> Conn;
};

TEST_F(LiteErrorTest, WithoutHandlerTheEngineErrorItselfArrives)
{
    try {
        Conn->ExecSqlCommand("select * from missing_table");
        FAIL();
    } catch (const ESQLiteError &e) {
        // Besides the exception type, the exact code and the engine's message text must come
        // through unchanged.
        EXPECT_EQ(e.ErrorCode(), 1);
        EXPECT_EQ(e.Message(), "no such table: missing_table");
        EXPECT_FALSE(e.IsFatalError());
        EXPECT_FALSE(e.IsKeyViolation());
    }
}

TEST_F(LiteErrorTest, ConstraintViolationIsAKeyViolation)
{
    try {
        Conn->ExecSqlCommand("insert into t(a) values('x')");
        FAIL();
    } catch (const ESQLiteError &e) {
        EXPECT_EQ(e.ErrorCode(), 19);
        EXPECT_TRUE(e.IsKeyViolation());
        EXPECT_EQ(e.Message(), "UNIQUE constraint failed: t.a");
    }
}

TEST_F(LiteErrorTest, HandlerThatClearsFailTurnsTheErrorIntoAbort)
{
    int calls = 0;
    std::string seen;
    int seenCode = 0;
    // The hook sees the constraint error once, then clears fail.
    Conn->ErrorHook = [&](ESQLiteError &e, bool &fail) {
        ++calls;
        seen = e.Message();
        seenCode = e.ErrorCode();
        fail = false;
    };
    try {
        Conn->ExecSqlCommand("insert into t(a) values('x')");
        FAIL();
    } catch (const EAbort &e) {
        EXPECT_EQ(e.Message(), "Operation aborted");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenCode, 19);
    EXPECT_EQ(seen, "UNIQUE constraint failed: t.a");
    // The statement ran once: still one row.
    EXPECT_EQ(RawValue(*Conn, "select count(*) from t"), "1");
}

TEST_F(LiteErrorTest, HandlerThatLeavesFailRaisesTheEngineError)
{
    // The flag arrives set, so a hook that leaves it alone lets the engine error through.
    Conn->ErrorHook = [](ESQLiteError &, bool &) {};
    EXPECT_THROW(Conn->ExecSqlCommand("select * from nowhere"), ESQLiteError);
}

TEST_F(LiteErrorTest, ErrorInsideTheHandlerDoesNotRecurse)
{
    int calls = 0;
    Conn->ErrorHook = [&](ESQLiteError &, bool &fail) {
        ++calls;
        // This nested failure is thrown out of the hook: the caller sees the inner message, the
        // hook runs only once, and fail = false is never reached.
        Conn->ExecSqlCommand("select * from also_missing");
        fail = false;
    };
    try {
        Conn->ExecSqlCommand("select * from missing");
        FAIL();
    } catch (const ESQLiteError &e) {
        EXPECT_EQ(e.Message(), "no such table: also_missing");
    }
    EXPECT_EQ(calls, 1);
    // The mark is cleared afterwards: the next error reaches the handler again.
    Conn->ErrorHook = [&](ESQLiteError &, bool &fail) {
        ++calls;
        fail = false;
    };
    // The second hook reaches the hook again, so the guard against reentry was cleared after the
    // first error.
    EXPECT_THROW(Conn->ExecSqlCommand("select * from missing"), EAbort);
    EXPECT_EQ(calls, 2);
}

TEST_F(LiteErrorTest, ComponentOfTheFailedCommandTravelsWithTheError)
{
    int component = 0;
    TLiteCommand cmd;
    // Any pointer works; the hook only compares the address it gets back through the error.
    cmd.Component = &component;
    cmd.SetConnection(Conn.get());
    cmd.SetSQL("select * from missing");
    void *seen = nullptr;
    // The hook leaves fail set, so Execute still throws after the hook has seen the component.
    Conn->ErrorHook = [&](ESQLiteError &e, bool &) { seen = e.Component(); };
    EXPECT_THROW(cmd.Execute(), ESQLiteError);
    EXPECT_EQ(seen, &component);
}

} // namespace
