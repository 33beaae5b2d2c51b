/*
 * Tests for a command over an in-memory connection: scanning named parameters out of SQL text,
 * binding each parameter data type, the messages for bad input, statement reuse, 64-bit counters,
 * and two connection helpers that run or only check one statement. Each test gets a fresh
 * database, and the command is unprepared before the connection closes.
 */
#include "LiteTestHelpers.h"
#include "base/DateTimeUtil.h"
#include "sqlite/LiteCommand.h"

#include <gtest/gtest.h>

using testsupport::ProjectEngine;

namespace {

// Returns the parameter names ParseParams finds, in statement order, with a repeated name listed
// once.
std::vector<std::string> ScannedNames(const std::string &sql)
{
    std::vector<TLiteParamDesc> list;
    TLiteCommand::ParseParams(sql, list);
    std::vector<std::string> names;
    for (const auto &p : list)
        names.push_back(p.Name);
    return names;
}

TEST(LiteParamScan, NamesAsTheStatementGivesThem)
{
    using V = std::vector<std::string>;
    const struct {
        const char *sql;
        V names;
    } cases[] = {
        {"select * from t where a = :a and b = :B", V{"a", "B"}},
        {"select :x, :X, :x", V{"x"}}, // one parameter, first spelling kept
        {"select a::text from t", V{}}, // a double colon names none
        {"select ':inside' , \":quoted\" from t", V{}}, // colons inside quotes name none
        {"select 1 -- :comment\n, /* :block */ :real", V{"real"}}, // nor inside comments
        {"select :1, :22", V{"1", "22"}}, // a number names a parameter
        {"select :\"my name\"", V{"my name"}}, // a quoted name loses its quotes
        {"select :select", V{"SELECT"}}, // keywords come in upper case
        {"select : a", V{"a"}}, // blanks between are skipped
        {"select :'text', :(1)", V{}}, // a string or a symbol names none
        {"insert into t values(:名字)", V{"名字"}},
        {"select ?", V{}},
    };
    // Each failure message shows the SQL text that was scanned.
    for (const auto &tc : cases)
        EXPECT_EQ(ScannedNames(tc.sql), tc.names) << tc.sql;
}

class LiteCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Conn = MakeConnection(":memory:", ProjectEngine());
        Conn->Connect();
        Cmd.SetConnection(Conn.get());
    }
    void TearDown() override
    {
        // Unprepared first, so no statement is still open when the handle closes.
        Cmd.Unprepare();
        Conn->Disconnect();
    }
    // Execute prepares on demand, so Run needs no Prepare call.
    void Run(const std::string &sql)
    {
        Cmd.SetSQL(sql);
        Cmd.Execute();
    }
    std::unique_ptr<TLiteConnection> Conn;
    TLiteCommand Cmd;
};

TEST_F(LiteCommandTest, BindsEveryKind)
{
    // Column v has no declared type, so its storage class follows the binding alone; for example,
    // a true boolean is stored as integer -1 and a date as text "2024-02-29".
    Run("create table t(k text, v)");
    // Bytes with a zero and 0xFF cannot be compared as text, so they are checked through hex
    // below.
    const TBytes bytes{0x00, 0x01, 0xFF};
    auto blobObject = std::make_shared<TBlobData>(TBlobData{std::string("\x00\x02", 2)});
    auto emptyBlob = std::make_shared<TBlobData>();
    const struct {
        const char *key;
        int type;
        TVariant value;
        const char *storedType;
        const char *storedText;
    } cases[] = {
        {"smallint", fdtSmallint, 7, "integer", "7"},
        {"integer", fdtInteger, -5, "integer", "-5"},
        {"largeint", fdtLargeint, int64_t(9007199254740993), "integer", "9007199254740993"},
        {"true", fdtBoolean, true, "integer", "-1"},
        {"false", fdtBoolean, false, "integer", "0"},
        {"float", fdtFloat, 1.25, "real", "1.25"},
        {"currency", fdtCurrency, 2.5, "real", "2.5"},
        {"bcd", fdtBcd, 3.75, "real", "3.75"},
        {"date", fdtDate, EncodeDate(2024, 2, 29), "text", "2024-02-29"},
        {"time", fdtTime, EncodeTime(23, 5, 9, 0), "text", "23:05:09"},
        {"datetime", fdtDateTime, EncodeDateTime(1999, 12, 31, 0, 0, 1, 0), "text", "1999-12-31 00:00:01"},
        {"string", fdtString, std::string("中文 'x'"), "text", "中文 'x'"},
        {"widestring", fdtWideString, std::string("宽"), "text", "宽"},
        {"memo", fdtMemo, std::string("line1\nline2"), "text", "line1\nline2"},
        {"unknown", fdtUnknown, std::string("u"), "text", "u"},
        {"null", fdtString, TVariant::Null(), "null", "<null>"},
        {"empty", fdtInteger, TVariant(), "null", "<null>"},
        {"bytes", fdtBytes, bytes, "blob", nullptr},
        {"blobobject", fdtBlob, blobObject, "blob", nullptr},
        {"emptyblob", fdtBlob, emptyBlob, "blob", ""},
        {"blobfromtext", fdtBlob, std::string("abc"), "blob", "abc"},
    };
    // Prepared once; each loop only rebinds and executes again.
    Cmd.SetSQL("insert into t values(:k, :v)");
    Cmd.Prepare();
    for (const auto &tc : cases) {
        // Parameters are indexed in statement order: 0 is :k and 1 is :v.
        Cmd.Params()[0].DataType = fdtString;
        Cmd.Params()[0].Value = std::string(tc.key);
        Cmd.Params()[1].DataType = tc.type;
        Cmd.Params()[1].Value = tc.value;
        Cmd.Execute();
    }
    // Released before the checks, which read through the connection directly.
    Cmd.Unprepare();
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.key);
        const std::string where = std::string(" from t where k='") + tc.key + "'";
        EXPECT_EQ(RawValue(*Conn, "select typeof(v)" + where), tc.storedType);
        // A null storedText skips the text check for values that are only checked through hex.
        if (tc.storedText) {
            EXPECT_EQ(RawValue(*Conn, "select v" + where), tc.storedText);
        }
    }
    EXPECT_EQ(RawValue(*Conn, "select hex(v) from t where k='bytes'"), "0001FF");
    EXPECT_EQ(RawValue(*Conn, "select hex(v) from t where k='blobobject'"), "0002");
    // An empty blob object is stored as a zero-length blob, not as null.
    EXPECT_EQ(RawValue(*Conn, "select length(v) from t where k='emptyblob'"), "0");
}

TEST_F(LiteCommandTest, WrongShapesCannotConvert)
{
    Run("create table t(v)");
    Cmd.SetSQL("insert into t values(:v)");
    // The opaque value only carries this local's address, which no data type can bind.
    int object = 0;
    for (int type : {int(fdtBlob), int(fdtString)}) {
        Cmd.Params()[0].DataType = type;
        Cmd.Params()[0].Value = TOpaqueObject{&object};
        try {
            // Execute prepares the statement, then fails while binding the value.
            Cmd.Execute();
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Cannot convert type");
        }
    }
}

TEST_F(LiteCommandTest, ParameterCountMismatch)
{
    // A positional "?" gives the scan no names, so Params stays empty while the engine expects one
    // value.
    Cmd.SetSQL("select ?");
    try {
        Cmd.Execute();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Incorrect parameter count. Expected: 1; Actual: 0");
    }
    // The failed bind leaves the command unprepared, not holding a half-bound statement.
    EXPECT_FALSE(Cmd.IsPrepared());
}

TEST_F(LiteCommandTest, FailedExecuteLeavesNothingPrepared)
{
    std::vector<bool> afterExecute;
    // Records each Execute's outcome: the create succeeds and the NOT NULL violation fails, giving
    // true then false.
    Cmd.AfterExecute = [&](bool ok) { afterExecute.push_back(ok); };
    Run("create table t(a integer not null)");
    Cmd.SetSQL("insert into t values(null)");
    EXPECT_THROW(Cmd.Execute(), ESQLiteError);
    EXPECT_FALSE(Cmd.IsPrepared());
    // After the failure the cursor is inactive as well.
    EXPECT_EQ(Cmd.CursorState(), csInactive);
    EXPECT_EQ(afterExecute, (std::vector<bool>{true, false}));
    // With no statement left open, the engine closes the handle without complaint.
    EXPECT_NO_THROW(Conn->Disconnect());
}

TEST_F(LiteCommandTest, PrepareErrors)
{
    // A command with no connection cannot prepare.
    TLiteCommand loose;
    loose.SetSQL("select 1");
    EXPECT_THROW(loose.Prepare(), Exception);
    // Whitespace alone is refused before the engine is asked.
    Cmd.SetSQL("   \n\t ");
    try {
        Cmd.Prepare();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "No SQL statement provided");
    }
    // A comment passes that blank check, but the engine finds no statement in it, so the message
    // differs.
    Cmd.SetSQL("-- only a comment");
    try {
        Cmd.Execute();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Could not prepare SQL statement");
    }
    EXPECT_THROW(Cmd.ExecProc(), Exception);
}

TEST_F(LiteCommandTest, TwoStatementsRunTheFirstOnly)
{
    // Only table a is created; the second statement is ignored.
    Run("create table a(x); create table b(x)");
    EXPECT_EQ(RawValue(*Conn, "select group_concat(name) from sqlite_master"), "a");
}

TEST_F(LiteCommandTest, LastInsertIdAndRowsAffectedAreSixtyFourBit)
{
    Run("create table t(id integer primary key, a)");
    // 8589934597 is 2 × 2^32 + 5, so a 32-bit counter would lose the upper part.
    Run("insert into t values(8589934597, 'big')");
    EXPECT_EQ(Conn->LastInsertId, 8589934597LL);
    EXPECT_EQ(Conn->GetProperty(prLastInsertId).AsInt64(), 8589934597LL);
    // The next automatic key is one above the largest: 8589934598.
    Run("insert into t(a) values('next')");
    EXPECT_EQ(Conn->LastInsertId, 8589934598LL);
    // Both rows are updated, so two rows are affected.
    Run("update t set a = 'u'");
    EXPECT_EQ(Cmd.RowsAffected(), 2);
    EXPECT_EQ(Cmd.GetProperty(prRowsAffected).AsInt64(), 2);
    // A query sets both from the engine as they stand.
    Run("select * from t");
    // A query's step answers with a row, and RowsAffected still shows the engine's count from the
    // update.
    EXPECT_EQ(Cmd.LastStepResult(), SQLITE_ROW_CODE);
    EXPECT_EQ(Cmd.RowsAffected(), 2);
}

TEST_F(LiteCommandTest, PreparedStatementIsReused)
{
    Run("create table t(a)");
    Cmd.SetSQL("insert into t values(:a)");
    Cmd.Prepare();
    // The raw statement pointer is kept to check it stays the same across executes.
    sqlite3_stmt *stmt = Cmd.Statement();
    for (int i = 0; i < 3; ++i) {
        Cmd.Params()[0].DataType = fdtInteger;
        Cmd.Params()[0].Value = i;
        Cmd.Execute();
    }
    // Three executes with new values reused the one prepared statement.
    EXPECT_EQ(Cmd.Statement(), stmt);
    EXPECT_EQ(RawValue(*Conn, "select group_concat(a) from t"), "0,1,2");
}

TEST_F(LiteCommandTest, AddedConnectionOperations)
{
    // Like Execute, only the first statement runs.
    EXPECT_TRUE(Conn->ExecSqlCommand("create table a(x); create table b(x)"));
    EXPECT_EQ(RawValue(*Conn, "select group_concat(name) from sqlite_master"), "a");
    for (const char *blank : {"", "  ", "/* nothing */"}) {
        try {
            Conn->ExecSqlCommand(blank);
            FAIL() << blank;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Could not prepare SQL statement");
        }
    }
    try {
        // A statement that yields a row counts as an error here, carrying the engine's row code
        // 100.
        Conn->ExecSqlCommand("select 1");
        FAIL();
    } catch (const ESQLiteError &e) {
        EXPECT_EQ(e.ErrorCode(), 100);
    }
    int hookCalls = 0;
    Conn->ErrorHook = [&](ESQLiteError &, bool &) { ++hookCalls; };
    std::string msg = "kept";
    // An empty text counts as valid and leaves msg untouched.
    EXPECT_TRUE(Conn->ParserSql("", msg));
    EXPECT_TRUE(Conn->ParserSql("insert into a values(1)", msg));
    EXPECT_EQ(msg, "kept");
    // ParserSql only checks the insert: it reports valid but adds no row.
    EXPECT_EQ(RawValue(*Conn, "select count(*) from a"), "0");
    // An invalid statement returns false with the engine's message, and the error hook is never
    // called.
    EXPECT_FALSE(Conn->ParserSql("select * from nowhere", msg));
    EXPECT_EQ(msg, "no such table: nowhere");
    EXPECT_EQ(hookCalls, 0);
}

TEST(LiteCommandClosed, ParserSqlOnAClosedConnection)
{
    TLiteConnection c;
    std::string msg;
    // A connection that was never opened fails the check with its own message instead of asking
    // the engine.
    EXPECT_FALSE(c.ParserSql("select 1", msg));
    EXPECT_EQ(msg, "未指定任何数据库");
    // With no open database, resetting the password also returns false.
    EXPECT_FALSE(c.ResetPassWord("x"));
    EXPECT_NO_THROW(c.UpdateEncodeType()); // never opened: nothing to re-read
}

} // namespace
