/*
 * Tests the query data set over a private in-memory SQLite connection. The cases cover how
 * declared column types and option switches become field types, sizes and precisions, and how rows
 * arrive in fetch blocks. They also check how the cursor, record count and held statement follow
 * those blocks, and how values that do not fit their column's type read back. The fixture connects
 * once in SetUp and reuses one query Q, which Open closes before setting new text. FillRows builds
 * table n holding 1..n, which the block and cursor tests count against.
 */
#include "DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "base/DateTimeUtil.h"
#include "sqlite/LiteConnection.h"

#include <gtest/gtest.h>

#include <limits>

using testsupport::TempDir;

namespace {

class DbQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ":memory:" name gives each connection its own empty database, so tables one test
        // creates never meet another test's.
        SetUpConnection(Conn, ":memory:");
        Conn.Connect();
    }
    // A fatal assertion inside a helper returns only from the helper; streaming sql names the
    // statement that failed.
    void Exec(const std::string &sql) { ASSERT_TRUE(Conn.ExecSqlCommand(sql)) << sql; }
    // Opens sql on Q.
    TDbQuery &Open(const std::string &sql)
    {
        // Closing first lets Q be reopened with new text; returning Q lets a test chain
        // Fields(...) onto the call.
        Q.Close();
        Q.SQL.SetText(sql);
        Q.Open();
        return Q;
    }
    void FillRows(int n)
    {
        Exec("create table n(x integer)");
        // For n = 0 the recursion still yields its seed 1, which the outer x <= n drops, so n
        // stays empty as the zero-row block case needs.
        Exec("with recursive c(x) as (select 1 union all select x + 1 from c where x < " + std::to_string(n) +
             ") insert into n select x from c where x <= " + std::to_string(n));
    }
    // Conn is declared before Q, so it is built before Q takes its address and destroyed after Q.
    TDbConnection Conn;
    TDbQuery Q{&Conn};
};

// One declared column type and what the field built for it must report: the type's name, its size
// and the storage kind.
struct TypeCase {
    const char *Decl;
    const char *Type;
    int Size;
    int FieldDataType;
};

TEST_F(DbQueryTest, DeclaredTypes)
{
    // VARCHAR up to 20 keeps the in-row string kind, while 32 and more move to the heap kind. Past
    // 4095 the column becomes a memo. A space before the parenthesis turns NUMERIC and DATE into
    // the default string of 4095, but VARCHAR and BIGINT still read as usual. Unknown and
    // undeclared types get that same default.
    const TypeCase cases[] = {
        {"VARCHAR(20)", "ftWideString", 20, fdtWideString},
        {"VARCHAR(32)", "ftWideString", 32, fdtHeapWideString},
        {"VARCHAR", "ftWideString", 4095, fdtHeapWideString},
        {"NVARCHAR(4095)", "ftWideString", 4095, fdtHeapWideString},
        {"VARCHAR(4096)", "ftWideMemo", 0, fdtWideMemo},
        {"VARCHAR(255)", "ftWideString", 255, fdtHeapWideString},
        {"VARCHAR (20)", "ftWideString", 20, fdtWideString},
        {"TEXT", "ftWideMemo", 0, fdtWideMemo},
        {"CLOB", "ftWideMemo", 0, fdtWideMemo},
        {"BLOB", "ftBlob", 0, fdtBlob},
        {"REAL", "ftFloat", 0, fdtFloat},
        {"DOUBLE PRECISION", "ftFloat", 0, fdtFloat},
        {"FLOAT", "ftFloat", 0, fdtFloat},
        {"NUMERIC", "ftFloat", 0, fdtFloat},
        {"NUMERIC(10,2)", "ftFloat", 0, fdtFloat},
        {"DECIMAL(10,2)", "ftFloat", 0, fdtFloat},
        {"NUMERIC (10,2)", "ftWideString", 4095, fdtHeapWideString},
        {"DATE (8)", "ftWideString", 4095, fdtHeapWideString},
        {"MONEY", "ftCurrency", 0, fdtCurrency},
        {"TINYINT", "ftSmallint", 0, fdtSmallint},
        {"SMALLINT", "ftSmallint", 0, fdtSmallint},
        // Every other integer declaration is read whole, as 64 bits.
        {"INTEGER", "ftLargeint", 0, fdtLargeint},
        {"INT", "ftLargeint", 0, fdtLargeint},
        {"UNSIGNED BIG INT", "ftLargeint", 0, fdtLargeint},
        {"BIGINT", "ftLargeint", 0, fdtLargeint},
        {"BIGINT(10)", "ftLargeint", 0, fdtLargeint},
        {"BIGINT (10)", "ftLargeint", 0, fdtLargeint},
        {"POINT", "ftLargeint", 0, fdtLargeint},
        {"bool", "ftBoolean", 0, fdtBoolean},
        {"BOOLEAN", "ftBoolean", 0, fdtBoolean},
        {"datetime", "ftDateTime", 0, fdtDateTime},
        {"TIMESTAMP", "ftDateTime", 0, fdtDateTime},
        {"DATE", "ftDate", 0, fdtDate},
        {"TIME", "ftTime", 0, fdtTime},
        {"BINARY(16)", "ftVarBytes", 16, fdtBytes},
        {"VARBINARY(100)", "ftVarBytes", 100, fdtHeapBytes},
        {"BINARY", "ftBlob", 0, fdtBlob},
        {"VARBINARY(5000)", "ftBlob", 0, fdtBlob},
        {"GEOMETRY", "ftWideString", 4095, fdtHeapWideString},
        {"", "ftWideString", 4095, fdtHeapWideString},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.Decl);
        Exec("drop table if exists t");
        Exec(std::string("create table t(c ") + c.Decl + ")");
        Exec("insert into t values(7)");
        // typeof shows whether the engine stored 7 as a real under the column's affinity. The
        // second Open rebuilds Q's fields, so f is taken only after it.
        const bool real = Open("select typeof(c) from t").Fields(0).AsString() == "real";
        TField &f = Open("select c from t").Fields(0);
        EXPECT_STREQ(FieldTypeName(f.DataType()), c.Type);
        EXPECT_EQ(f.Size(), c.Size);
        EXPECT_EQ(f.FieldDataType(), c.FieldDataType);
        // A column of real affinity keeps 7 as the real 7.0, and a real reads as one.
        EXPECT_EQ(f.AsString(), real ? "7.0" : "7");
    }
}

// The copy-free reader gives what AsString gives, for every storage class, across block boundaries.
TEST_F(DbQueryTest, StringViewReadsWhatAsStringReads)
{
    // With no declared type each value keeps its own storage class: text with non-ASCII letters, a
    // blob, an integer, a real, NULL, the largest 64-bit integer and an empty text, seven rows in
    // all.
    Exec("create table v(a)");
    Exec("insert into v values ('text 中文'), (x'00ff10'), (42), (-1.5), (NULL), (9223372036854775807), ('')");
    // Fetch sizes 1, 2 and 3 put the block boundaries at different rows; with 3 the seven rows
    // split 3 + 3 + 1.
    for (int rows = 1; rows <= 3; ++rows) {
        SCOPED_TRACE(rows);
        TDbQuery q(&Conn);
        // The block size is set on a closed query, before Open reads the first block.
        q.SetFetchRows(rows);
        q.SQL.SetText("select a from v");
        q.Open();
        int n = 0;
        for (; !q.Eof(); q.Next(), ++n)
            EXPECT_EQ(std::string(q.Fields(0).AsStringView()), q.Fields(0).AsString());
        EXPECT_EQ(n, 7);
    }
}

TEST_F(DbQueryTest, DecimalSwitchesAndStringOptions)
{
    struct Case {
        const char *Decl;
        bool Bcd, FmtBcd, LongStrings;
        const char *Type;
        int Precision, Size;
    };
    // FMTBCD caps precision at 32, so DECIMAL(40,6) gives 32 and 6. BCD caps it at 18 and scale at
    // 4, so DECIMAL(20,8) gives 18 and 4. Size carries the scale, and bare NUMERIC gets 32 and 0.
    // With LongStrings off, VARCHAR(255) becomes a memo while 254 stays a string.
    const Case cases[] = {
        {"NUMERIC(10,2)", false, true, true, "ftFMTBcd", 10, 2},
        {"NUMERIC(10,2)", true, false, true, "ftBCD", 10, 2},
        {"DECIMAL(40,6)", false, true, true, "ftFMTBcd", 32, 6},
        {"DECIMAL(20,8)", true, false, true, "ftBCD", 18, 4},
        {"NUMERIC", false, true, true, "ftFMTBcd", 32, 0},
        {"VARCHAR(255)", false, false, false, "ftWideMemo", 0, 0},
        {"VARCHAR(254)", false, false, false, "ftWideString", 0, 254},
    };
    // t must exist before the loop, whose first drop has no "if exists".
    Exec("create table t(c)");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Decl);
        Exec("drop table t");
        Exec(std::string("create table t(c ") + c.Decl + ")");
        // Options change between Close and the next Open, so the fields each case checks are built
        // under that case's switches.
        Q.Close();
        Q.Options.EnableBCD = c.Bcd;
        Q.Options.EnableFMTBCD = c.FmtBcd;
        Q.Options.LongStrings = c.LongStrings;
        TField &f = Open("select c from t").Fields(0);
        EXPECT_STREQ(FieldTypeName(f.DataType()), c.Type);
        EXPECT_EQ(f.Precision, c.Precision);
        EXPECT_EQ(f.Size(), c.Size);
    }
}

TEST_F(DbQueryTest, ExpressionsAreTypedByTheirFirstValue)
{
    Exec("create table t(a)");
    // The last expression is a table column, unlike the six before it.
    Open("select 1, 1.5, 'a', NULL, x'00', (select count(*) from t), a from t");
    ASSERT_EQ(Q.FieldCount(), 7);
    const char *expected[] = {"ftLargeint",   "ftWideString", "ftWideString", "ftWideString",
                              "ftWideString", "ftWideString", "ftWideString"};
    // Without rows every expression is a NULL: a string.
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(FieldTypeName(Q.Fields(i).DataType()), i == 0 ? "ftWideString" : expected[i]) << i;
    // With one row each expression takes the type of its first value. 1.5 gives a float, x'00' a
    // blob and count(*) a 64-bit integer. NULL stays a string, and the column a keeps its
    // declared-type default although it holds 1.
    Exec("insert into t values(1)");
    Open("select 1, 1.5, 'a', NULL, x'00', (select count(*) from t), a from t");
    const char *withRow[] = {"ftLargeint", "ftFloat",    "ftWideString", "ftWideString",
                             "ftBlob",     "ftLargeint", "ftWideString"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(FieldTypeName(Q.Fields(i).DataType()), withRow[i]) << i;
    // a has no declared type, so it takes the default string length of 4095.
    EXPECT_EQ(Q.Fields(6).Size(), 4095);
}

TEST_F(DbQueryTest, SourceTablesNameTheirDatabase)
{
    Exec("create table t(a)");
    Exec("attach ':memory:' as db2");
    Exec("create table db2.u(b)");
    // t sits in main and u in the attached db2, so both database names must appear in TableName.
    Open("select t.a, u.b, 1 as e from t, u");
    const auto &fields = Q.RecordSet().Fields();
    EXPECT_EQ(fields[0].TableName, "main.t");
    EXPECT_EQ(fields[1].TableName, "db2.u");
    EXPECT_EQ(fields[2].TableName, "");
    EXPECT_EQ(fields[2].Name, "e");
    // Tables lists each source table once, in select-list order; e, with no table, adds nothing,
    // and here the first table is the one that updates go to.
    EXPECT_EQ(Q.RecordSet().Tables(), (std::vector<std::string>{"main.t", "db2.u"}));
    EXPECT_EQ(Q.UpdatingTable(), "main.t");
}

TEST_F(DbQueryTest, TheIdentityIsTheKeyColumnNotAFieldNamedLikeIt)
{
    // A column renamed in the select list keeps its own value after an insert; the key's field takes the id.
    struct Case {
        const char *Sql;
        bool Editable; // a query is keyed by the primary key only
    };
    Exec("create table k(id integer primary key, name text)");
    Exec("create table r(name text)");
    // In both cases column 0 borrows the key's name while n carries the key itself. k is keyed by
    // its integer primary key, so it is editable. r has only its row id, so per the Editable note
    // it is not editable and the loop skips the insert.
    for (const Case c :
         {Case{"select name as id, id as n from k", true}, Case{"select name as rowid, rowid as n from r", false}}) {
        SCOPED_TRACE(c.Sql);
        Open(c.Sql);
        EXPECT_FALSE(Q.Fields(0).AutoIncrement());
        ASSERT_NE(Q.IdentityField(), nullptr);
        EXPECT_EQ(Q.IdentityField()->FieldName(), "n");
        if (!c.Editable)
            continue;
        // k is empty, so the insert gets id 1, and that value must land in n while the field named
        // id keeps the text it was given.
        Q.Append();
        Q.Fields(0).SetAsString("hello");
        Q.Post();
        EXPECT_EQ(Q.Fields(0).AsString(), "hello");
        EXPECT_EQ(Q.Fields(1).AsString(), "1");
    }
}

TEST_F(DbQueryTest, BlocksOfTwentyFive)
{
    struct Case {
        int Rows;
        int FirstBlock;
        int StateAfterOpen;
        bool StatementHeld;
    };
    for (const Case c :
         {Case{0, 0, csFetched, false}, Case{25, 25, csFetched, false}, Case{26, 25, csFetching, true}}) {
        SCOPED_TRACE(c.Rows);
        Exec("drop table if exists n");
        FillRows(c.Rows);
        Open("select x from n");
        EXPECT_EQ(Q.RecordCount(), c.FirstBlock);
        EXPECT_EQ(Q.RecordSet().Command().CursorState(), c.StateAfterOpen);
        EXPECT_EQ(Q.RecordSet().Command().IsPrepared(), c.StatementHeld);
        // Eof right after Open holds only for the empty table.
        EXPECT_EQ(Q.Eof(), c.Rows == 0);
        int seen = 0;
        // Stepping past row 25 makes Q fetch the next block; the values must run 1..Rows without
        // gaps or repeats.
        for (; !Q.Eof(); Q.Next())
            EXPECT_EQ(Q.Fields(0).AsInteger(), ++seen);
        EXPECT_EQ(seen, c.Rows);
        EXPECT_EQ(Q.RecordCount(), c.Rows);
        EXPECT_EQ(Q.RecordSet().Command().CursorState(), csFetched);
        EXPECT_FALSE(Q.RecordSet().Command().IsPrepared());
        // The blocks fetched gather in one stored block.
        EXPECT_EQ(Q.RecordSet().Rows().BlockCount(), c.Rows == 0 ? 0 : 1);
        // Once every row is read there is nothing more to fetch.
        EXPECT_FALSE(Q.RecordSet().FetchMore());
    }
}

TEST_F(DbQueryTest, ConnectionClosesAfterAFullyFetchedQuery)
{
    // This test uses a file database in a temporary directory instead of the fixture's in-memory
    // one.
    TempDir dir;
    TDbConnection c;
    SetUpConnection(c, dir.File("f.db"));
    c.Connect();
    c.ExecSqlCommand("create table n(x)");
    c.ExecSqlCommand("with recursive s(x) as (select 1 union all select x + 1 from s where x < 30) "
                     "insert into n select x from s");
    // The record set is driven directly, on the connection's provider, under the query layer.
    TLiteRecordSet rs;
    rs.SetConnection(c.Provider());
    rs.Command().SetSQL("select x from n");
    rs.Open();
    // MoveToEnd reads both blocks (25 + 5 rows); with every row read the record set holds no
    // statement, so Disconnect is expected not to throw.
    rs.MoveToEnd();
    EXPECT_EQ(rs.Rows().RowCount(), 30);
    EXPECT_NO_THROW(c.Provider()->Disconnect());
    // Row indexes start at 0, so row 29 is the thirtieth, holding 30.
    EXPECT_EQ(rs.Rows().Get(29, 0).Int, 30); // the rows stay readable
}

TEST_F(DbQueryTest, EngineErrorInTheSecondBlockKeepsTheFirst)
{
    FillRows(40);
    // abs of the smallest 64-bit integer raises an engine error. Rows 1..30 read fine, the first
    // block takes 25, and the second block fails at row 31, so rows 26..30 of that block are
    // thrown away.
    Open("select case when x > 30 then abs(-9223372036854775808) else x end from n");
    EXPECT_EQ(Q.RecordCount(), 25);
    int seen = 0;
    try {
        for (; !Q.Eof(); Q.Next())
            ++seen;
        FAIL() << "no error";
    } catch (const ESQLiteError &e) {
        EXPECT_EQ(e.Message(), "integer overflow");
    }
    // Next raises while leaving row 25, so the loop counted 25 rows and the cursor stays on the
    // last good row.
    EXPECT_EQ(seen, 25);
    EXPECT_EQ(Q.RecordCount(), 25);
    EXPECT_EQ(Q.Fields(0).AsInteger(), 25);
    Q.First();
    EXPECT_EQ(Q.Fields(0).AsInteger(), 1);
    Q.Last();
    EXPECT_EQ(Q.Fields(0).AsInteger(), 25);
    // The failed statement is released, as after a full read.
    EXPECT_FALSE(Q.RecordSet().Command().IsPrepared());
}

TEST_F(DbQueryTest, OptionsAndCursor)
{
    // FetchRows accepts only 1..10000, so 0 and 10001 both raise.
    EXPECT_EQ(MessageOf([&] { Q.SetFetchRows(0); }), "FetchRows must be 1..10000");
    EXPECT_EQ(MessageOf([&] { Q.SetFetchRows(10001); }), "FetchRows must be 1..10000");
    FillRows(100);
    Q.SetFetchRows(10);
    Q.SetFetchAll(true);
    // FetchAll with blocks of 10 still reads all 100 rows during Open and frees the statement.
    Open("select x from n");
    EXPECT_EQ(Q.RecordCount(), 100);
    EXPECT_FALSE(Q.RecordSet().Command().IsPrepared());
    Q.SetUniDirectional(true);
    // Turning on UniDirectional makes FetchAll read false.
    EXPECT_FALSE(Q.FetchAll());
    Q.SetUniDirectional(false);
    Q.SetFetchAll(false);
    Open("select x from n");
    // A partly fetched query counts the rows it has read so far.
    EXPECT_EQ(Q.RecordCount(), 10);
    // Row 15 lies in the second block of 10, so moving there fetches it and the count grows to 20.
    Q.SetRecNo(15);
    EXPECT_EQ(Q.Fields(0).AsInteger(), 15);
    EXPECT_EQ(Q.RecordCount(), 20);
    Q.Prior();
    EXPECT_EQ(Q.RecNo(), 14);
    // Last reads every remaining block, leaving Eof set on row 100.
    Q.Last();
    EXPECT_TRUE(Q.Eof());
    EXPECT_EQ(Q.RecNo(), 100);
    Q.First();
    EXPECT_TRUE(Q.Bof());
    // Prior on the first row stays there, with Bof still set.
    Q.Prior();
    EXPECT_TRUE(Q.Bof());
    EXPECT_EQ(Q.RecNo(), 1);
    EXPECT_EQ(MessageOf([&] { Q.FieldByName("nope"); }), "Field 'nope' not found");
    // Field names match without regard to case; FindField returns null where FieldByName raises.
    EXPECT_EQ(&Q.FieldByName("X"), &Q.Fields(0));
    EXPECT_EQ(Q.FindField("y"), nullptr);
}

TEST_F(DbQueryTest, UniDirectionalReusesOneBlock)
{
    // With blocks of 7, the 1000 rows take 142 full blocks and one of 6. Yet one block is held
    // throughout, RecNo still counts from the first row, and going back to First is refused.
    FillRows(1000);
    Q.SetUniDirectional(true);
    Q.SetFetchRows(7);
    Open("select x from n");
    int seen = 0;
    for (; !Q.Eof(); Q.Next()) {
        ++seen;
        ASSERT_EQ(Q.Fields(0).AsInteger(), seen);
        ASSERT_EQ(Q.RecNo(), seen);
        ASSERT_EQ(Q.RecordSet().Rows().BlockCount(), 1);
    }
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(Q.RecordCount(), 1000);
    EXPECT_EQ(MessageOf([&] { Q.First(); }), "Operation not allowed on a unidirectional dataset");
}

TEST_F(DbQueryTest, ParametersPrepareAndExecute)
{
    Exec("create table t(a integer, b text)");
    Q.SQL.SetText("insert into t values(:a, :b)");
    // 2^40 needs more than 32 bits, so the whole 64-bit value must reach the row.
    Q.ParamByName("a").SetAsLargeInt(int64_t(1) << 40);
    // Parameter names match without regard to case: "B" finds :b.
    Q.ParamByName("B").SetAsString("x");
    // A statement with no result set leaves the query inactive after running.
    Q.ExecSQL();
    EXPECT_EQ(Q.RowsAffected(), 1);
    EXPECT_FALSE(Q.Active());
    Q.SQL.SetText("select a, b from t where a > :min");
    Q.ParamByName("min").SetAsInteger(0);
    // Prepare keeps the statement across Close. The second Open reruns it with the new bound
    // value, 2^41, which no row exceeds.
    Q.Prepare();
    EXPECT_TRUE(Q.Prepared());
    Q.Open();
    EXPECT_EQ(Q.Fields(0).AsLargeInt(), int64_t(1) << 40);
    Q.Close();
    Q.ParamByName("min").SetAsLargeInt(int64_t(1) << 41);
    Q.Open();
    EXPECT_TRUE(Q.Eof());
    EXPECT_EQ(MessageOf([&] { Q.ParamByName("zz"); }), "Parameter 'zz' not found");
    // A prepared query does not keep its connection from closing.
    Q.Close();
    // Disconnecting drops the preparation as well.
    Conn.Disconnect();
    EXPECT_FALSE(Q.Prepared());
}

// The file fixture lets Shell read back what the statements wrote.
class DbQueryFileTest : public DacFileTest {};

// An integer parameter given a real or a text writes it rounded when a 64-bit integer holds it; any other
// is refused before the statement runs, so the file holds no row for it.
TEST_F(DbQueryFileTest, IntegerParametersRoundWhatFitsAndRefuseTheRest)
{
    Exec("create table t(k text, v integer)");
    TDbQuery q(&Conn);
    q.SQL.SetText("insert into t values(:k, :v)");
    // Each case binds a value to :v under a given parameter type; Refused holds the expected
    // message, or null when the row must be written.
    const struct {
        const char *Key;
        int Type;
        TVariant Value;
        const char *Refused;
    } cases[] = {
        {"half", fdtLargeint, 2.5, nullptr},
        {"text", fdtInteger, std::string("-2.5"), nullptr},
        {"9.21e18", fdtLargeint, 9.21e18, nullptr},
        {"-2^63", fdtLargeint, -0x1p63, nullptr},
        {"2^63", fdtLargeint, 0x1p63, "'9.223372036854776e+18' is not a valid integer value"},
        {"big", fdtLargeint, 1e30, "'1e+30' is not a valid integer value"},
        {"-big", fdtInteger, -1e30, "'-1e+30' is not a valid integer value"},
        {"bigtext", fdtLargeint, std::string("1e30"), "'1e30' is not a valid integer value"},
        {"nan", fdtSmallint, std::numeric_limits<double>::quiet_NaN(), "'NAN' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key);
        // The same prepared query and parameters are reused, so both values are set again for
        // every case.
        q.ParamByName("k").SetAsString(c.Key);
        TDbParam &v = q.ParamByName("v");
        v.DataType = static_cast<TFieldDataType>(c.Type);
        v.Value = c.Value;
        // The accepted cases expect MessageOf's text for a call that returned normally.
        EXPECT_EQ(MessageOf([&] { q.ExecSQL(); }), c.Refused ? c.Refused : "<no exception>");
    }
    // Only the four accepted rows exist, in insert order, each stored as an integer.
    EXPECT_EQ(Shell("select k, v, typeof(v) from t order by rowid;"),
              "half|3|integer\ntext|-3|integer\n9.21e18|9210000000000000000|integer\n"
              "-2^63|-9223372036854775808|integer\n");
}

TEST_F(DbQueryTest, ReopenRunsAgainWithTheSameFields)
{
    FillRows(30);
    // x * 2 as y lets the check after Reopen confirm the computed column too.
    Q.SQL.SetText("select x, x * 2 as y from n where x > :lo");
    Q.ParamByName("lo").SetAsInteger(0);
    Q.Open();
    EXPECT_EQ(Q.RecordCount(), 25);
    // The value is changed on the command's own parameter, below the query's named parameters,
    // before the record set runs again.
    Q.RecordSet().Command().Params()[0].Value = 20;
    Q.RecordSet().Reopen();
    // x > 20 leaves 10 rows, fewer than one block, so Reopen reads them all, frees the statement,
    // and row 0 holds y = 21 * 2 = 42.
    EXPECT_EQ(Q.RecordSet().Rows().RowCount(), 10);
    EXPECT_EQ(Q.RecordSet().Fields().size(), 2u);
    EXPECT_EQ(Q.RecordSet().Rows().Get(0, 1).Int, 42);
    EXPECT_FALSE(Q.RecordSet().Command().IsPrepared());
}

TEST_F(DbQueryTest, OpeningConnectsAndDisconnectingCloses)
{
    TDbConnection c;
    SetUpConnection(c, ":memory:");
    TDbQuery q(&c);
    q.SQL.SetText("select 1");
    // c was never connected, so Open must connect it on demand.
    q.Open();
    EXPECT_TRUE(c.Connected());
    EXPECT_TRUE(q.Active());
    // Disconnecting closes every query open on the connection.
    c.Disconnect();
    EXPECT_FALSE(q.Active());
    // The query moves to another connection between reads.
    q.SetConnection(&Conn);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
}

TEST_F(DbQueryTest, BigValuesComeBackWhole)
{
    // The engine enforces no length or width, so each value inserted overflows its declared type.
    Exec("create table t(i INTEGER, b BIGINT, s SMALLINT, v VARCHAR(5), c CHAR(2))");
    Exec("insert into t values(3000000000, -9223372036854775808, 70000, 'abcdefghij', '中文文本')");
    Open("select * from t");
    // 3000000000 needs more than 32 bits, and INTEGER is read as 64 bits, so it comes back whole.
    EXPECT_EQ(Q.Fields(0).AsLargeInt(), 3000000000LL);
    EXPECT_EQ(Q.Fields(0).AsString(), "3000000000");
    EXPECT_EQ(Q.Fields(1).AsLargeInt(), INT64_MIN);
    // 70000 is past 16 bits, yet the SMALLINT field still returns it whole.
    EXPECT_EQ(Q.Fields(2).AsInteger(), 70000);
    EXPECT_EQ(Q.Fields(3).AsString(), "abcdefghij");
    // Size keeps the declared 5 while the value holds all ten characters.
    EXPECT_EQ(Q.Fields(3).Size(), 5);
    EXPECT_EQ(Q.Fields(4).AsString(), "中文文本");
    EXPECT_EQ(Q.Fields(0).Value(), TVariant(int64_t(3000000000LL)));
    // A reader that asks for 32 bits is told, never given a cut value.
    EXPECT_EQ(MessageOf([&] { Q.Fields(0).AsInteger(); }), "3000000000 is not a valid integer value for field 'i'");
}

TEST_F(DbQueryTest, ValuesThatDoNotFitTheirTypeStayAsHeld)
{
    Exec("create table t(i INTEGER, f REAL, d DATE, bo BOOLEAN, bl BLOB)");
    // Row 1 puts text into every column, whatever its declared type.
    Exec("insert into t values('abc', 'n/a', '05/01/2008', 'yes', 'text in a blob')");
    Exec("insert into t values(3.7, x'01', 20080105, 0.5, 12)");
    Open("select * from t");
    EXPECT_EQ(Q.Fields(0).AsString(), "abc");
    // Text that is not an integer raises when read as one, but AsString and Value keep it as held.
    EXPECT_EQ(MessageOf([&] { Q.Fields(0).AsLargeInt(); }), "'abc' is not a valid integer value");
    EXPECT_EQ(Q.Fields(0).Value(), TVariant("abc"));
    EXPECT_EQ(Q.Fields(1).AsString(), "n/a");
    EXPECT_EQ(Q.Fields(2).AsString(), "05/01/2008");
    EXPECT_EQ(MessageOf([&] { Q.Fields(2).AsDateTime(); }), "'05/01/2008' is not a valid date and time");
    EXPECT_EQ(Q.Fields(2).Value(), TVariant("05/01/2008"));
    EXPECT_EQ(Q.Fields(3).AsString(), "yes");
    EXPECT_EQ(Q.Fields(4).AsString(), "text in a blob");
    Q.Next();
    // 3.7 has no exact integer form, so the INTEGER column holds it as a real and reads 3.7.
    EXPECT_EQ(Q.Fields(0).AsString(), "3.7");
    EXPECT_EQ(Q.Fields(0).Value(), TVariant(3.7));
    EXPECT_EQ(Q.Fields(1).AsBytes(), (TBytes{1}));
    EXPECT_EQ(Q.Fields(2).AsString(), "20080105");
    // 0.5 is not zero, so it reads true, while its text stays "0.5".
    EXPECT_TRUE(Q.Fields(3).AsBoolean());
    EXPECT_EQ(Q.Fields(3).AsString(), "0.5");
    EXPECT_EQ(Q.Fields(4).AsString(), "12");
}

TEST_F(DbQueryTest, DateTimeTexts)
{
    struct Case {
        const char *Text;
        bool Readable;
        TDateTime Value;
    };
    // Date, time or both may be given. AM/PM may come before or after the time, parts may have one
    // digit, and surrounding spaces are allowed. A fraction counts as milliseconds. Text after a
    // full time and a "+08:00" offset are ignored, and T may be either case. Day-first slashes,
    // out-of-range parts, a bare number and text after a lone date are refused.
    const Case cases[] = {
        {"2008-01-05 10:20:30", true, EncodeDateTime(2008, 1, 5, 10, 20, 30, 0)},
        {"2008-01-05", true, EncodeDate(2008, 1, 5)},
        {"10:20", true, EncodeTime(10, 20, 0, 0)},
        {"10:20:30 PM", true, EncodeTime(22, 20, 30, 0)},
        {"AM 9:05", true, EncodeTime(9, 5, 0, 0)},
        {"2008-1-5 7:08", true, EncodeDateTime(2008, 1, 5, 7, 8, 0, 0)},
        {"  2008-01-05   10:20  ", true, EncodeDateTime(2008, 1, 5, 10, 20, 0, 0)},
        {"2008-01-05 10:20:30.25", true, EncodeDateTime(2008, 1, 5, 10, 20, 30, 250)},
        {"2008-01-05 10:20:30 and more", true, EncodeDateTime(2008, 1, 5, 10, 20, 30, 0)},
        {"1899-12-29 06:00", true, TDateTime{-1.25}},
        {"05/01/2008", false, {}},
        {"2008-01-05T10:20:30", true, EncodeDateTime(2008, 1, 5, 10, 20, 30, 0)},
        {"2008-01-05t10:20:30.123+08:00", true, EncodeDateTime(2008, 1, 5, 10, 20, 30, 123)},
        {"2008-01-05T", false, {}},
        {"2008-01-05 T10:20", false, {}},
        {"2008-13-01", false, {}},
        {"2008-02-30", false, {}},
        {"25:00", false, {}},
        {"10:61", false, {}},
        {"13:00 PM", false, {}},
        {"2008-01-05 nonsense", false, {}},
        {"12", false, {}},
        {"", false, {}},
    };
    // 1899-12-29 is day -1 and 06:00 is 0.25 of a day; the time carries the sign of the date, so
    // the value is -1 - 0.25 = -1.25.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        TDateTime dt;
        ASSERT_EQ(TryParseDateTimeText(c.Text, dt), c.Readable);
        if (c.Readable) {
            // Times are fractions of a day held in a double, so they are compared within 1e-9.
            EXPECT_NEAR(dt.Value, c.Value.Value, 1e-9);
        }
    }
    Exec("create table t(d DATE, t TIME, dt DATETIME)");
    Exec("insert into t values('2008-01-05 18:00:00', '2008-01-05 18:00:00', '2008-01-05 18:00:00')");
    Open("select * from t");
    // The DATE field keeps only the date part of the text, the TIME field only its time, and the
    // DATETIME field both.
    EXPECT_EQ(Q.Fields(0).AsDateTime(), EncodeDate(2008, 1, 5));
    EXPECT_NEAR(Q.Fields(1).AsDateTime().Value, EncodeTime(18, 0, 0, 0).Value, 1e-9);
    EXPECT_NEAR(Q.Fields(2).AsDateTime().Value, EncodeDateTime(2008, 1, 5, 18, 0, 0, 0).Value, 1e-9);
    // What the database holds stays visible.
    EXPECT_EQ(Q.Fields(0).AsString(), "2008-01-05 18:00:00");
    EXPECT_EQ(Q.Fields(0).Value(), TVariant(EncodeDate(2008, 1, 5)));
}

TEST_F(DbQueryTest, BooleanAndBcd)
{
    Exec("create table t(b BOOLEAN, d DECIMAL(10,4))");
    Exec("insert into t values(2, 1.23456), (0, 7), (NULL, NULL)");
    // BCD on makes the DECIMAL(10,4) column read with four decimals.
    Q.Options.EnableBCD = true;
    Open("select * from t");
    // Any nonzero value, here 2, reads as true.
    EXPECT_TRUE(Q.Fields(0).AsBoolean());
    EXPECT_EQ(Q.Fields(0).Value(), TVariant(true));
    // As a float the value is cut to scale 4, 1.23456 giving 1.2346, yet AsString shows all the
    // digits held.
    EXPECT_DOUBLE_EQ(Q.Fields(1).AsFloat(), 1.2346);
    EXPECT_EQ(Q.Fields(1).AsString(), "1.23456");
    Q.Next();
    EXPECT_FALSE(Q.Fields(0).AsBoolean());
    EXPECT_FALSE(Q.Fields(0).IsNull());
    EXPECT_DOUBLE_EQ(Q.Fields(1).AsFloat(), 7.0);
    Q.Next();
    // NULL is reported as null and reads as false.
    EXPECT_TRUE(Q.Fields(0).IsNull());
    EXPECT_TRUE(Q.Fields(0).Value().IsNull());
    EXPECT_FALSE(Q.Fields(0).AsBoolean());
}

TEST_F(DbQueryTest, SqlLiterals)
{
    Exec("create table t(v)");
    Exec("insert into t values(12), (-5), (1.5), (2.0), ('O''Brien'), (x'01AB'), (NULL), ('中')");
    // In literal mode each value reads as SQL text: quotes doubled, blobs as X'..', and NULL as
    // the word, so no field is null.
    Q.RecordSet().SqlLiteralMode = true;
    Open("select v from t");
    // In literal mode the untyped column is built as a memo.
    EXPECT_STREQ(FieldTypeName(Q.Fields(0).DataType()), "ftWideMemo");
    std::vector<std::string> got;
    for (; !Q.Eof(); Q.Next()) {
        EXPECT_FALSE(Q.Fields(0).IsNull());
        got.push_back(Q.Fields(0).AsString());
    }
    // 2.0 is held as a real, so its literal keeps the ".0".
    EXPECT_EQ(got, (std::vector<std::string>{"12", "-5", "1.5", "2.0", "'O''Brien'", "X'01AB'", "NULL", "'中'"}));
}

} // namespace
