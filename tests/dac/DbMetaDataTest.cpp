/*
 * Checks the schema answers that TDbMetaData gives for an in-memory SQLite database, and how query
 * results use that schema to mark auto-increment fields and to edit rows. The fixture's Answer
 * opens a metadata dataset for a kind and its restriction lines, then joins each row's chosen
 * fields with '|', so an empty field shows as nothing between bars. The case tables pair DDL with
 * the expected joined rows. Later tests pin the fixed layouts and refusals, which primary keys
 * count as auto-increment, and that edits go through the table's key, including a table in an
 * attached database.
 */
#include "DacTestHelpers.h"
#include "dac/DbMetaData.h"
#include "dac/DbQuery.h"

#include <gtest/gtest.h>

namespace {

class DbMetaDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpConnection(Conn, ":memory:");
        Conn.Connect();
    }
    void Exec(const std::string &sql) { ASSERT_TRUE(Conn.ExecSqlCommand(sql)) << sql; }
    // The answer to kind and restrictions: the named fields of each row joined by '|'.
    std::vector<std::string> Answer(const std::string &kind, const std::vector<std::string> &restrictions,
                                    const std::vector<std::string> &fields)
    {
        // Each call builds a fresh metadata dataset from the connection; restrictions are
        // NAME=value lines.
        auto meta = Conn.CreateMetaData();
        meta->MetaDataKind = kind;
        meta->Restrictions = restrictions;
        meta->Open();
        std::vector<std::string> rows;
        // Reads every row up to Eof in the order the dataset gives them; an answer with no rows
        // yields an empty vector.
        for (; !meta->Eof(); meta->Next()) {
            std::string row;
            for (size_t i = 0; i < fields.size(); ++i)
                row += (i ? "|" : "") + meta->FieldByName(fields[i]).AsString();
            rows.push_back(row);
        }
        return rows;
    }
    TDbConnection Conn;
};

using Rows = std::vector<std::string>;

// One schema question: the DDL run first, then a kind, restriction lines, the fields to join and
// the expected joined rows.
struct Case {
    std::vector<const char *> Ddl;
    const char *Kind;
    std::vector<std::string> Restrictions;
    std::vector<std::string> Fields;
    Rows Expected;
};

TEST_F(DbMetaDataTest, SchemaAnswers)
{
    const std::vector<std::string> columns = {"COLUMN_NAME", "POSITION", "DATA_TYPE", "NULLABLE", "DEFAULT_VALUE"};
    const std::vector<std::string> indexes = {"TABLE_NAME", "INDEX_NAME", "UNIQUE"};
    const std::vector<std::string> indexColumns = {"INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"};
    // Kinds and restriction names match regardless of case and spacing. NULLABLE is 0 only for
    // INTEGER PRIMARY KEY. DATA_TYPE keeps the declared type without its size or comments, and is
    // empty when none is declared. Bracket, double-quote and backtick quoting are removed. Keys
    // and UNIQUE constraints get autoindex names numbered from 0 in declaration order. UNIQUE=0 or
    // UNIQUE=1 filters index columns, and TABLE_TYPE takes a comma list. Unknown tables, and kinds
    // with nothing to report, give no rows.
    const Case cases[] = {
        {{"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'x')"},
         "Columns",
         {"TABLE_NAME=t"},
         columns,
         {"id|1|INTEGER|0|", "name|2|TEXT|1|'x'"}},
        {{"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"},
         "columns",
         {"table_name = T", "COLUMN_NAME=NAME"},
         columns,
         {"name|2|TEXT|1|"}},
        {{"CREATE TABLE t (id INT PRIMARY KEY)"}, "Columns", {"TABLE_NAME=t"}, columns, {"id|1|INT|1|"}},
        {{"CREATE TABLE t (id INT PRIMARY KEY)"}, "Indexes", {"TABLE_NAME=t"}, indexes, {"t|autoindex0|1"}},
        {{"CREATE TABLE t (a VARCHAR(20), b NUMERIC(10,2) DEFAULT 0, c INT DEFAULT -1)"},
         "Columns",
         {"TABLE_NAME=t"},
         columns,
         {"a|1|VARCHAR|1|", "b|2|NUMERIC|1|0", "c|3|INT|1|-1"}},
        {{"CREATE TABLE t (a UNSIGNED BIG INT /* c */ NOT NULL, -- note\n b)"},
         "Columns",
         {"TABLE_NAME=t"},
         columns,
         {"a|1|UNSIGNED BIG INT|1|", "b|2||1|"}},
        {{"CREATE TABLE t ([a] INTEGER PRIMARY KEY, [b] TEXT)"},
         "Columns",
         {"TABLE_NAME=t"},
         columns,
         {"a|1|INTEGER|0|", "b|2|TEXT|1|"}},
        {{"CREATE TABLE t (\"a\" INTEGER PRIMARY KEY, \"b\" TEXT)"},
         "Columns",
         {"TABLE_NAME=t"},
         columns,
         {"a|1|INTEGER|0|", "b|2|TEXT|1|"}},
        {{"CREATE TABLE t ([my id] Integer PRIMARY KEY AUTOINCREMENT, `b` TEXT, c INT, UNIQUE(c))"},
         "Columns",
         {"TABLE_NAME=t"},
         columns,
         {"my id|1|Integer|0|", "b|2|TEXT|1|", "c|3|INT|1|"}},
        {{"CREATE TABLE t (a, full, b)"}, "Columns", {"TABLE_NAME=t"}, columns, {"a|1||1|", "full|2||1|", "b|3||1|"}},
        {{"CREATE TABLE t (a, b, PRIMARY KEY (a, b))"},
         "IndexColumns",
         {"TABLE_NAME=t"},
         indexColumns,
         {"autoindex0|a|1|ASC", "autoindex0|b|2|ASC"}},
        {{"CREATE TABLE t (a UNIQUE, b PRIMARY KEY)"},
         "Indexes",
         {"TABLE_NAME=t"},
         indexes,
         {"t|autoindex0|1", "t|autoindex1|1"}},
        {{"CREATE TABLE t (a UNIQUE, b PRIMARY KEY)"},
         "IndexColumns",
         {"TABLE_NAME=t"},
         indexColumns,
         {"autoindex0|a|1|ASC", "autoindex1|b|1|ASC"}},
        {{"CREATE TABLE t (a, b, CONSTRAINT pk PRIMARY KEY (b), CHECK (a > 0), UNIQUE (a, b))"},
         "IndexColumns",
         {"TABLE_NAME=t"},
         indexColumns,
         {"autoindex0|b|1|ASC", "autoindex1|a|1|ASC", "autoindex1|b|2|ASC"}},
        {{"CREATE TABLE t (a, b)", "CREATE UNIQUE INDEX i ON t (b DESC, a)", "CREATE INDEX j ON t (a COLLATE nocase)",
          "CREATE INDEX [unique] ON t (b)"},
         "Indexes",
         {"TABLE_NAME=t"},
         indexes,
         {"t|i|1", "t|j|0", "t|unique|0"}},
        {{"CREATE TABLE t (a, b)", "CREATE UNIQUE INDEX i ON t (b DESC, a)", "CREATE INDEX j ON t (a)"},
         "IndexColumns",
         {"TABLE_NAME=t"},
         indexColumns,
         {"i|b|1|ASC", "i|a|2|ASC", "j|a|1|ASC"}},
        {{"CREATE TABLE t (a UNIQUE, b)", "CREATE UNIQUE INDEX i ON t (b DESC, a)", "CREATE INDEX j ON t (a)"},
         "IndexColumns",
         {"TABLE_NAME=t", "UNIQUE=0"},
         indexColumns,
         {"j|a|1|ASC"}},
        {{"CREATE TABLE t (a UNIQUE, b)", "CREATE UNIQUE INDEX i ON t (b DESC, a)", "CREATE INDEX j ON t (a)"},
         "IndexColumns",
         {"TABLE_NAME=t", "UNIQUE=1"},
         indexColumns,
         {"autoindex0|a|1|ASC", "i|b|1|ASC", "i|a|2|ASC"}},
        {{"CREATE TABLE \"o'k\" (a INTEGER PRIMARY KEY)", "CREATE INDEX \"i'x\" ON \"o'k\" (a)"},
         "Columns",
         {"TABLE_NAME=o'k"},
         columns,
         {"a|1|INTEGER|0|"}},
        {{"CREATE TABLE \"o'k\" (a INTEGER PRIMARY KEY)", "CREATE INDEX \"i'x\" ON \"o'k\" (a)"},
         "IndexColumns",
         {"TABLE_NAME=o'k"},
         indexColumns,
         {"autoindex0|a|1|ASC", "i'x|a|1|ASC"}},
        {{"CREATE TABLE \"o'k\" (a)"}, "Tables", {"TABLE_NAME=o'k"}, {"TABLE_NAME", "TABLE_TYPE"}, {"o'k|table"}},
        {{"CREATE TABLE b (x)", "CREATE TABLE a (x)", "CREATE VIEW v AS SELECT 1"},
         "Tables",
         {},
         {"TABLE_NAME", "TABLE_TYPE"},
         {"a|table", "b|table", "v|view"}},
        {{"CREATE TABLE b (x)", "CREATE TABLE a (x)", "CREATE VIEW v AS SELECT 1"},
         "Tables",
         {"TABLE_TYPE=VIEW"},
         {"TABLE_NAME", "TABLE_TYPE"},
         {"v|view"}},
        {{"CREATE TABLE b (x)", "CREATE VIEW v AS SELECT 1"},
         "Tables",
         {"TABLE_TYPE= View , TABLE"},
         {"TABLE_NAME", "TABLE_TYPE"},
         {"b|table", "v|view"}},
        {{"CREATE TABLE b (x)"}, "Tables", {"TABLE_TYPE=trigger"}, {"TABLE_NAME"}, {}},
        {{"CREATE TABLE b (x)"}, "Tables", {"TABLE_NAME=\"b\""}, {"TABLE_NAME"}, {"b"}},
        {{"CREATE TABLE b (x)"}, "Columns", {"TABLE_NAME=missing"}, columns, {}},
        {{}, "Procedures", {}, {"PROCEDURE_NAME"}, {}},
        {{}, "ProcedureParameters", {}, {"PARAMETER_NAME", "DIRECTION"}, {}},
        {{"CREATE TABLE b (x PRIMARY KEY)"}, "Constraints", {"TABLE_NAME=b"}, {"CONSTRAINT_NAME"}, {}},
        {{},
         "Restrictions",
         {"METAINFO_NAME=Indexes"},
         {"RESTRICTION_NAME"},
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"}},
    };
    for (const Case &c : cases) {
        std::string ddl;
        // The DDL joined with the kind labels a failing case in the trace output.
        for (const char *s : c.Ddl)
            ddl += std::string(s) + "; ";
        SCOPED_TRACE(ddl + c.Kind);
        // Each case reconnects through SetUp to get an empty in-memory database, and Disconnect
        // discards it, so every case can reuse the table name t.
        SetUp();
        for (const char *s : c.Ddl)
            Exec(s);
        EXPECT_EQ(Answer(c.Kind, c.Restrictions, c.Fields), c.Expected);
        Conn.Disconnect();
    }
}

TEST_F(DbMetaDataTest, LayoutsAndRefusals)
{
    auto meta = Conn.CreateMetaData();
    meta->MetaDataKind = "Columns";
    meta->Restrictions = {"TABLE_NAME=none"};
    meta->Open();
    // Columns has a fixed layout of 11 fields even when no table matches, and the field types and
    // sizes are part of that layout.
    EXPECT_EQ(meta->FieldCount(), 11);
    EXPECT_STREQ(FieldTypeName(meta->FieldByName("POSITION").DataType()), "ftInteger");
    EXPECT_STREQ(FieldTypeName(meta->FieldByName("DEFAULT_VALUE").DataType()), "ftMemo");
    EXPECT_EQ(meta->FieldByName("TABLE_NAME").Size(), 100);
    meta->Close();
    // These three kinds need a TABLE_NAME restriction; any other restriction on its own is refused
    // at Open.
    for (const char *kind : {"Columns", "Indexes", "IndexColumns"}) {
        meta->MetaDataKind = kind;
        meta->Restrictions = {"COLUMN_NAME=a"};
        EXPECT_EQ(MessageOf([&] { meta->Open(); }), "TABLE_NAME restriction must be set") << kind;
    }
    meta->MetaDataKind = "Users";
    EXPECT_EQ(MessageOf([&] { meta->Open(); }), "Unsupported metadata kind");
    // Nine kinds are listed, and the MetaDataKinds answer has one row per kind; the restriction
    // lookup ignores the case of the kind name.
    EXPECT_EQ(TDbMetaData::GetMetaDataKinds().size(), 9u);
    EXPECT_EQ(TDbMetaData::GetRestrictions("tables"),
              (std::vector<std::string>{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}));
    meta->MetaDataKind = "MetaDataKinds";
    meta->Open();
    EXPECT_EQ(meta->RecordCount(), 9);
    // Metadata answers are read-only datasets.
    EXPECT_EQ(MessageOf([&] { meta->Edit(); }), "Cannot modify a read-only dataset");
}

struct IdentityCase {
    const char *Ddl;
    const char *Marked; // the auto-increment field, "" for none
};

TEST_F(DbMetaDataTest, AutoIncrementMarking)
{
    // A field is marked only when it is the single-column INTEGER primary key of a rowid table,
    // however its name is quoted and whether the key sits on the column or in a table constraint.
    // INT, a DESC column key, a two-column key and WITHOUT ROWID leave nothing marked.
    const IdentityCase cases[] = {
        {"create table t(id INTEGER PRIMARY KEY, a)", "id"},
        {"create table t(id integer primary key autoincrement, a)", "id"},
        {"create table t(id INT PRIMARY KEY, a)", ""},
        {"create table t([id] INTEGER PRIMARY KEY, [a])", "id"},
        {"create table t(\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, a)", "id"},
        {"create table t(`id` integer primary key, a)", "id"},
        {"create table t(a, id INTEGER, PRIMARY KEY (id))", "id"},
        {"create table t(a, \"id\" INTEGER, PRIMARY KEY(\"id\" AUTOINCREMENT))", "id"},
        {"create table t(a, id INTEGER, CONSTRAINT [primary] CHECK (a <> 1), PRIMARY KEY ([id] ASC))", "id"},
        // the engine's own exceptions: a descending column key, a two-column key, WITHOUT ROWID
        {"create table t(id INTEGER PRIMARY KEY DESC, a)", ""},
        {"create table t(id INTEGER, a INTEGER, PRIMARY KEY (id, a))", ""},
        {"create table t(id INTEGER PRIMARY KEY, a) WITHOUT ROWID", ""},
    };
    for (const IdentityCase &c : cases) {
        SCOPED_TRACE(c.Ddl);
        // Each case replaces t on the same connection.
        Exec("drop table if exists t");
        Exec(c.Ddl);
        TDbQuery q(&Conn);
        q.SQL.SetText("select * from t");
        q.Open();
        std::string marked;
        // Marked names are concatenated, so matching a single name also proves at most one field
        // is marked; IdentityField must name that same field.
        for (int i = 0; i < q.FieldCount(); ++i)
            if (q.Fields(i).AutoIncrement())
                marked += q.Fields(i).FieldName();
        EXPECT_EQ(marked, c.Marked);
        EXPECT_EQ(q.IdentityField() ? q.IdentityField()->FieldName() : std::string(), c.Marked);
    }
}

// The table designer writes bracketed names: a row added through a query must stay editable.
TEST_F(DbMetaDataTest, QuotedKeyRowAddedThroughQueryIsEditable)
{
    // Both the bracketed and the double-quoted definition must yield a key that the query can use
    // to find the appended row again.
    for (const char *ddl : {"CREATE TABLE t([id] Integer PRIMARY KEY AUTOINCREMENT, [name] Varchar(20))",
                            "CREATE TABLE t(\"id\" INTEGER PRIMARY KEY, \"name\" TEXT)"}) {
        SCOPED_TRACE(ddl);
        Exec("drop table if exists t");
        Exec(ddl);
        Exec("insert into t(name) values ('first')");
        TDbQuery q(&Conn);
        q.SQL.SetText("select * from t");
        q.Open();
        q.Append();
        q.FieldByName("name").SetAsString("second");
        // The post fills id from the engine, giving 2 after the first row's 1, and the Edit that
        // follows must locate that row by it.
        q.Post();
        EXPECT_EQ(q.FieldByName("id").AsLargeInt(), 2);
        q.Edit();
        q.FieldByName("name").SetAsString("changed");
        q.Post();
        TDbQuery check(&Conn);
        // group_concat gathers all the stored rows into one value, checking both the inserted row
        // and the changed one.
        check.SQL.SetText("select group_concat(id || '=' || name, ',') from t");
        check.Open();
        EXPECT_EQ(check.Fields(0).AsString(), "1=first,2=changed");
    }
}

TEST_F(DbMetaDataTest, AttachedTableReadsItsOwnSchema)
{
    Exec("create table t(id INTEGER PRIMARY KEY, a)");
    Exec("attach ':memory:' as db2");
    Exec("create table db2.t(a, k INTEGER PRIMARY KEY)");
    TDbQuery q(&Conn);
    q.SQL.SetText("select * from db2.t");
    q.Open();
    // The updating table keeps its schema prefix, so the key comes from db2.t, where k, not a, is
    // the INTEGER PRIMARY KEY.
    EXPECT_EQ(q.UpdatingTable(), "db2.t");
    EXPECT_FALSE(q.FieldByName("a").AutoIncrement());
    EXPECT_TRUE(q.FieldByName("k").AutoIncrement());
    // The main table of the same name keeps its own key.
    q.Close();
    q.SQL.SetText("select * from t");
    q.Open();
    // With the same table name in main, that table's own id is marked, not taken from db2's
    // layout.
    EXPECT_TRUE(q.FieldByName("id").AutoIncrement());
}

TEST_F(DbMetaDataTest, QueryEditsThroughItsTablesKey)
{
    Exec("create table t(id INTEGER PRIMARY KEY, a)");
    TDbQuery q(&Conn);
    q.SQL.SetText("select id, a, a || 'x' as e from t");
    q.Open();
    q.Append();
    q.FieldByName("a").SetAsString("v");
    // A computed column refuses assignment even while a row is being appended.
    EXPECT_EQ(MessageOf([&] { q.FieldByName("e").SetAsString("no"); }), "Field 'e' cannot be modified");
    q.Post();
    // The appended row takes the engine's last insert id, which is the first rowid, 1.
    EXPECT_EQ(q.FieldByName("id").AsLargeInt(), Conn.Provider()->LastInsertId);
    EXPECT_EQ(q.FieldByName("id").AsLargeInt(), 1);
    q.Edit();
    q.FieldByName("a").SetAsString("w");
    q.Post();
    TDbQuery check(&Conn);
    check.SQL.SetText("select a from t where id = 1");
    check.Open();
    EXPECT_EQ(check.Fields(0).AsString(), "w");
    // Without its key the result cannot find a row again.
    TDbQuery keyless(&Conn);
    // Without id in the select list the result has no key, so Edit starts but Post refuses the row
    // as read-only.
    keyless.SQL.SetText("select a from t");
    keyless.Open();
    keyless.Edit();
    keyless.Fields(0).SetAsString("z");
    EXPECT_EQ(MessageOf([&] { keyless.Post(); }), "Cannot modify a read-only dataset");
}

} // namespace
