/*
 * Tests the table data set against a file database read back through the fixture's Shell. It
 * checks the statement built from a table name, and inserts, edits and deletes written back keyed
 * by an integer primary key, the row id, or a composite key. It also covers quoting of unusual
 * names, views refused for changes, attached and case-differing names, and writes made while the
 * cursor is only partly read. Each test opens a TDbTable on the fixture's connection and compares
 * the file's contents after Post, Cancel or Delete.
 */
#include "DacTestHelpers.h"
#include "dac/DbTable.h"
#include "sqlite/LiteConnection.h"

#include <gtest/gtest.h>

using testsupport::Sqlite3Shell;

namespace {

class DbTableTest : public DacFileTest {};

TEST_F(DbTableTest, InsertEditDeleteRoundTrips)
{
    Exec("create table t(id integer primary key, name text, data blob, n bigint, r real, d date)");
    TDbTable t(&Conn);
    t.TableName = "t";
    t.Open();
    EXPECT_EQ(t.SelectSQL(), "select *, rowid from [t]");
    EXPECT_EQ(t.FieldCount(), 6); // the row id is kept out of the fields
    // An integer primary key is marked auto-increment, so the insert leaves it for the engine to
    // assign.
    EXPECT_TRUE(t.FieldByName("id").AutoIncrement());

    t.Append();
    EXPECT_EQ(t.State(), dsInsert);
    t.FieldByName("name").SetAsString("中文名");
    t.FieldByName("data").SetAsBytes(TBytes{0, 1, 0x27, 0xFF});
    t.FieldByName("n").SetAsLargeInt((int64_t(1) << 62) + 1);
    // Clear writes NULL, shown by typeof(r) as null.
    t.FieldByName("r").Clear();
    // Day 39452 is 2008-01-05 and .75 is 18:00; the DATE column stores only the date.
    t.FieldByName("d").SetAsDateTime(TDateTime{39452.75});
    t.Post();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.FieldByName("id").AsLargeInt(), 1);
    t.Append();
    t.FieldByName("name").SetAsString("second");
    t.Post();
    // The insert's new key is read back into the field: 1, then 2.
    EXPECT_EQ(t.FieldByName("id").AsLargeInt(), 2);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Shell("select id, name, hex(data), n, typeof(r), d from t order by id;"),
              "1|中文名|000127FF|4611686018427387905|null|2008-01-05\n2|second|||null|\n");

    t.First();
    t.Edit();
    // The quote inside the value reaches the file unchanged.
    t.FieldByName("name").SetAsString("改了 'x'");
    t.FieldByName("r").SetAsFloat(0.1);
    t.Post();
    EXPECT_EQ(Shell("select name, r from t where id = 1;"), "改了 'x'|0.1\n");
    t.Edit();
    t.FieldByName("name").SetAsString("discarded");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("name").AsString(), "改了 'x'");

    // After the delete the cursor moves to the following row, id 2.
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("id").AsLargeInt(), 2);
    EXPECT_EQ(Shell("select group_concat(id) from t;"), "2\n");
    // A row changed behind the data set's back is not overwritten blindly.
    Exec("delete from t");
    // The row was deleted in the file just before this edit.
    t.Edit();
    t.FieldByName("name").SetAsString("gone");
    EXPECT_EQ(MessageOf([&] { t.Post(); }), "该记录读取之后已被修改或删除，本次操作未作任何改动，已重新读取该记录");
}

TEST_F(DbTableTest, TableWithoutIntegerKeyIsKeyedByTheRowId)
{
    Exec("create table u(a text, b int)");
    Exec("insert into u values('same', 1), ('same', 1)");
    TDbTable t(&Conn);
    t.TableName = "u";
    t.Open();
    // No integer primary key, so no field serves as the identity.
    EXPECT_EQ(t.IdentityField(), nullptr);
    t.Next();
    // Both rows hold the same values; only the row id tells them apart, and only row 2 changes.
    t.Edit();
    t.FieldByName("b").SetAsInteger(2);
    t.Post();
    EXPECT_EQ(Shell("select rowid, a, b from u order by rowid;"), "1|same|1\n2|same|2\n");
    // Insert puts the new row at the cursor, position 2 of the data set, while the engine gives it
    // row id 3.
    t.Insert();
    t.FieldByName("a").SetAsString("new");
    t.Post();
    EXPECT_EQ(t.RecNo(), 2);
    t.Edit();
    t.FieldByName("b").SetAsInteger(9); // keyed by the row id the insert gave
    t.Post();
    EXPECT_EQ(Shell("select rowid, a, b from u order by rowid;"), "1|same|1\n2|same|2\n3|new|9\n");
    t.First();
    // Deleting the first row removes row id 1 only.
    t.Delete();
    EXPECT_EQ(Shell("select rowid from u order by rowid;"), "2\n3\n");
}

TEST_F(DbTableTest, CompositeKeyAndDefaults)
{
    Exec("create table k(a text, b int, v text default 'dv', primary key (a, b)) without rowid");
    Exec("insert into k values('x', 1, 'one')");
    TDbTable t(&Conn);
    t.TableName = "k";
    t.Open();
    // A table without rowid has no row id to add to the select.
    EXPECT_EQ(t.SelectSQL(), "select * from [k]");
    t.Edit();
    // The old key (x, 1) is used to find the row, so x becomes (x, 5) rather than adding a row.
    t.FieldByName("b").SetAsInteger(5); // the key itself changes: the row is found by its old key
    t.Post();
    t.Append();
    // v is never set, so the insert omits it and the column default 'dv' applies.
    t.FieldByName("a").SetAsString("y");
    t.FieldByName("b").SetAsInteger(1);
    t.Post();
    EXPECT_EQ(Shell("select a, b, v from k order by a;"), "x|5|one\ny|1|dv\n");
}

TEST_F(DbTableTest, KeyGivenToATableWithoutRowIdStaysAsGiven)
{
    // Such a table has no row id: the connection's last inserted row id belongs to another table.
    Exec("create table w(id integer primary key, v text) without rowid");
    Exec("insert into w values(1, 'one'), (3, 'three')");
    Exec("create table other(x)");
    Exec("insert into other values('a'), ('b'), ('c')");
    TDbTable t(&Conn);
    t.TableName = "w";
    t.Open();
    t.Append();
    t.FieldByName("id").SetAsLargeInt(7);
    t.FieldByName("v").SetAsString("seven");
    t.Post();
    // The last inserted row id here is 3 from other, yet the id stays the 7 given.
    EXPECT_EQ(t.FieldByName("id").AsLargeInt(), 7);
    t.Edit();
    t.FieldByName("v").SetAsString("SEVEN");
    t.Post();
    EXPECT_EQ(Shell("select id, v from w order by id;"), "1|one\n3|three\n7|SEVEN\n");
}

TEST_F(DbTableTest, HostileNamesNeverReshapeAStatement)
{
    // The names hold brackets, both quote marks and spaces, which quoting must carry whole.
    const std::string table = "we]i'r\"d t";
    const std::string column = "c]o'l\"x y";
    Exec("create table \"we]i'r\"\"d t\" (\"c]o'l\"\"x y\" text, [k'] integer primary key)");
    Exec("create table \"x]; drop table keep; --\" (a)");
    Exec("create table keep(a)");
    TDbTable t(&Conn);
    t.TableName = table;
    t.Open();
    // The name goes in double quotes with its inner double quote doubled.
    EXPECT_EQ(t.SelectSQL(), "select *, rowid from \"we]i'r\"\"d t\"");
    t.Append();
    t.FieldByName(column).SetAsString("v1");
    t.Post();
    t.Edit();
    t.FieldByName(column).SetAsString("v'2");
    t.Post();
    t.Append();
    t.FieldByName(column).SetAsString("v3");
    t.Post();
    t.First();
    t.Delete();
    // The first row (v1, edited to v'2) is deleted, leaving v3 with key 2.
    EXPECT_EQ(Shell("select * from \"we]i'r\"\"d t\";"), "v3|2\n");
    TDbTable other(&Conn);
    other.TableName = "x]; drop table keep; --";
    other.Open();
    other.Append();
    other.Fields(0).SetAsString("in");
    other.Post();
    // The odd name only names a table: keep survives empty and the insert lands in that table.
    EXPECT_EQ(Shell("select count(*) from keep; select a from \"x]; drop table keep; --\";"), "0\nin\n");
}

TEST_F(DbTableTest, ViewIsReadOnlyAndAttachedTablesOpen)
{
    Exec("create table t(a)");
    Exec("insert into t values(1)");
    Exec("create view v as select a from t");
    TDbTable view(&Conn);
    view.TableName = "v";
    view.Open();
    EXPECT_TRUE(view.IsView());
    EXPECT_EQ(view.Fields(0).AsString(), "1");
    EXPECT_EQ(MessageOf([&] { view.Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(MessageOf([&] { view.Insert(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(MessageOf([&] { view.Delete(); }), "Cannot modify a read-only dataset");
    TDbTable missing(&Conn);
    missing.TableName = "nothing";
    // The engine's own message comes back when Open finds no such table.
    EXPECT_EQ(MessageOf([&] { missing.Open(); }), "no such table: nothing");

    Exec("attach '" + Dir.File("two.db") + "' as db2");
    Exec("create table db2.t(id integer primary key, b)");
    TDbTable attached(&Conn);
    // SchemaName picks the attached database; the row is checked directly in two.db.
    attached.SchemaName = "db2";
    attached.TableName = "t";
    attached.Open();
    EXPECT_TRUE(attached.FieldByName("id").AutoIncrement());
    attached.Append();
    attached.FieldByName("b").SetAsString("there");
    attached.Post();
    EXPECT_EQ(Sqlite3Shell(Dir.File("two.db"), "select * from t;"), "1|there\n");
}

TEST_F(DbTableTest, NamesInAnotherLetterCaseFindTheSameObject)
{
    // The engine matches names without regard to case; so does the data set.
    struct Case {
        const char *Schema;
        const char *Table;
        bool View;
    };
    Exec("create table u(a)");
    Exec("insert into u values(1)");
    Exec("create view v as select a from u");
    Exec("attach '" + Dir.File("two.db") + "' as db2");
    Exec("create table db2.w(a)");
    Exec("insert into db2.w values(1)");
    // Upper-case names find the lower-case table u, view v and, in DB2, table w.
    for (const Case c : {Case{"", "U", false}, Case{"", "V", true}, Case{"DB2", "W", false}}) {
        SCOPED_TRACE(c.Table);
        TDbTable t(&Conn);
        t.SchemaName = c.Schema;
        t.TableName = c.Table;
        t.Open();
        EXPECT_EQ(t.IsView(), c.View);
        if (c.View) {
            EXPECT_EQ(MessageOf([&] { t.Edit(); }), "Cannot modify a read-only dataset");
            continue;
        }
        t.Edit();
        t.Fields(0).SetAsInteger(5); // keyed by the row id
        t.Post();
    }
    // The view shows the edited row of u.
    EXPECT_EQ(Shell("select a from u; select a from v;"), "5\n5\n");
    EXPECT_EQ(Sqlite3Shell(Dir.File("two.db"), "select a from w;"), "5\n");
}

TEST_F(DbTableTest, ForwardOnlyDeleteAtTheEndOfABlockMovesToTheNextRow)
{
    Exec("create table t(id integer primary key, v)");
    Exec("insert into t(v) values(1), (2), (3), (4), (5)");
    TDbTable t(&Conn);
    t.TableName = "t";
    // Blocks of two rows, with one block held at a time.
    t.SetFetchRows(2);
    t.SetUniDirectional(true);
    t.Open();
    t.Next();
    // The second row ends the first block, so the next row, 3, must come from the block not yet
    // read.
    t.Delete(); // the last row of the first block
    std::string seen;
    for (; !t.Eof(); t.Next())
        seen += t.FieldByName("v").AsString();
    EXPECT_EQ(seen, "345");
    EXPECT_EQ(Shell("select group_concat(v) from t;"), "1,3,4,5\n");
}

// A row written while the table is only partly read lies ahead of the open statement, which would
// deliver it a second time.
TEST_F(DbTableTest, RowsWrittenDuringAPartialReadAreListedOnce)
{
    Exec("create table k(id integer primary key, v)");
    Exec("insert into k(v) values(1), (2), (3), (4), (5)");
    Exec("create table r(v)"); // keyed by the hidden row id
    Exec("insert into r(v) values(1), (2), (3), (4), (5)");
    // One table keyed by an integer primary key, one by the hidden row id; both must behave alike.
    for (const char *table : {"k", "r"}) {
        SCOPED_TRACE(table);
        TDbTable t(&Conn);
        t.TableName = table;
        t.SetFetchRows(2);
        t.Open();
        t.Insert(); // before the first row, while the rest is still unread
        t.FieldByName("v").SetAsInteger(6);
        t.Post();
        std::string seen;
        for (t.First(); !t.Eof(); t.Next())
            seen += t.FieldByName("v").AsString();
        // The new row (key 6) appears first, where it was inserted, and the statement must not
        // deliver it again as row 6.
        EXPECT_EQ(seen, "612345");
        EXPECT_EQ(t.RecordCount(), 6);
    }
    // A key moved ahead of the statement by an edit is not met again either.
    TDbTable t(&Conn);
    t.TableName = "k";
    t.SetFetchRows(2);
    t.Open();
    t.Edit();
    // Key 1 becomes 100, past the rows still unread.
    t.FieldByName("id").SetAsInteger(100);
    t.Post();
    std::string seen;
    for (t.First(); !t.Eof(); t.Next())
        seen += t.FieldByName("id").AsString() + " ";
    // 100 appears once, where row 1 was; 6 comes from the insert in the loop above.
    EXPECT_EQ(seen, "100 2 3 4 5 6 ");
}

TEST_F(DbTableTest, EditingNeedsEditState)
{
    Exec("create table t(a)");
    Exec("insert into t values(1)");
    TDbTable t(&Conn);
    t.TableName = "t";
    t.Open();
    // A field refuses a value while the data set is browsing.
    EXPECT_EQ(MessageOf([&] { t.Fields(0).SetAsString("x"); }), "Dataset not in edit or insert mode");
    t.Edit();
    t.Fields(0).SetAsString("x");
    t.Next(); // moving on posts
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(Shell("select a from t;"), "x\n");
    t.Close();
    // A closed data set refuses to move.
    EXPECT_EQ(MessageOf([&] { t.Next(); }), "Cannot perform this operation on a closed dataset");
}

// A Post after the data set was closed under an edit says the edit was lost instead of passing for a
// save; once reopened, a Post without an edit is the usual no-op.
TEST_F(DbTableTest, PostAfterACloseUnderAnEditRaises)
{
    Exec("create table t(a)");
    Exec("insert into t values(1)");
    TDbTable t(&Conn);
    t.TableName = "t";
    for (const char *state : {"edit", "insert"}) {
        SCOPED_TRACE(state);
        t.Open();
        // Both an edit and an append are left unposted before Close.
        std::string(state) == "edit" ? t.Edit() : t.Append();
        t.Fields(0).SetAsString("lost");
        t.Close();
        EXPECT_EQ(MessageOf([&] { t.Post(); }), "The dataset was closed: the edited record was not saved");
        // Nothing was written: the file still holds only the original 1.
        EXPECT_EQ(Shell("select group_concat(a) from t;"), "1\n");
    }
    // A table never opened reports the usual closed-data-set message instead.
    EXPECT_EQ(MessageOf([&] {
                  TDbTable other(&Conn);
                  other.TableName = "t";
                  other.Post();
              }),
              "Cannot perform this operation on a closed dataset");
    t.Open();
    // Post in browse state changes nothing and does not raise.
    t.Post();
    EXPECT_EQ(t.State(), dsBrowse);
}

} // namespace
