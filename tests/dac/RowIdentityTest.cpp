// Which row an edit or a delete reaches: the row id where the table has one, the key only without row
// id, and exactly one row or none.
#include "DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "dac/DbTable.h"
#include "dac/DbTableReferences.h"

#include <gtest/gtest.h>

using testsupport::MessageOf;

namespace {

constexpr const char *kChanged = "Record not found or changed by another user";

class RowIdentityTest : public DacFileTest {};

// A text key may hold NULL in many rows: the table component reaches one row by its row id.
TEST_F(RowIdentityTest, NullKeysEditAndDeleteOneRow)
{
    Exec("create table t(k text primary key, v text)");
    Exec("insert into t values (null, 'a'), (null, 'b'), ('x', 'c')");
    TDbTable t(&Conn);
    t.TableName = "t";
    t.Open();
    t.Edit();
    t.FieldByName("v").SetAsString("edited");
    t.Post();
    EXPECT_EQ(Shell("select rowid, k, v from t order by rowid"), "1||edited\n2||b\n3|x|c\n");
    t.Next();
    t.Delete();
    EXPECT_EQ(Shell("select rowid, k, v from t order by rowid"), "1||edited\n3|x|c\n");
}

// A query without the row id keys by the primary key and the values read; a key that finds two equal
// rows changes none.
TEST_F(RowIdentityTest, QueryWhoseKeyFindsTwoRowsChangesNone)
{
    Exec("create table t(k text primary key, v text)");
    Exec("insert into t values (null, 'a'), (null, 'a')");
    TDbQuery q(&Conn);
    q.SQL.SetText("select k, v from t");
    q.Open();
    q.Edit();
    q.FieldByName("v").SetAsString("edited");
    EXPECT_EQ(MessageOf([&] { q.Post(); }), kChanged);
    q.Cancel();
    EXPECT_EQ(MessageOf([&] { q.Delete(); }), kChanged);
    EXPECT_EQ(Shell("select rowid, k, v from t order by rowid"), "1||a\n2||a\n");
    // With the row id in the result, the row is found by it.
    q.Close();
    q.SQL.SetText("select rowid, k, v from t");
    q.Open();
    q.Next();
    q.Edit();
    q.FieldByName("v").SetAsString("second");
    q.Post();
    EXPECT_EQ(Shell("select rowid, k, v from t order by rowid"), "1||a\n2||second\n");
}

// A self-join reads the same table twice: nothing of it can be written from that result.
TEST_F(RowIdentityTest, TableNamedTwiceIsReadOnly)
{
    Exec("create table t(id integer primary key, v text)");
    Exec("insert into t values (1, 'a'), (2, 'b')");
    for (const char *sql : {"select * from t, t as t2 where t2.id = 2", "select t.v, t2.v as v2 from t join main.t t2",
                            "select * from t where id in (select id from [T])"}) {
        TDbQuery q(&Conn);
        q.SQL.SetText(sql);
        q.Open();
        EXPECT_EQ(q.UpdatingTable(), "") << sql;
        q.Edit();
        EXPECT_ANY_THROW(q.Fields(q.FieldCount() - 1).SetAsString("changed")) << sql;
        q.Cancel();
        EXPECT_EQ(MessageOf([&] { q.Delete(); }), "Cannot modify a read-only dataset") << sql;
    }
    EXPECT_EQ(Shell("select id, v from t"), "1|a\n2|b\n");
}

// Without a row id the key finds the row, also when the edit changes the key itself; with a row id a
// changed key is written to the row the row id names.
TEST_F(RowIdentityTest, KeyChangedByTheEdit)
{
    Exec("create table w(k text primary key, v text) without rowid");
    Exec("create table r(k text primary key, v text)");
    Exec("insert into w values ('a', '1'), ('b', '2')");
    Exec("insert into r values ('a', '1'), ('b', '2')");
    for (const char *table : {"w", "r"}) {
        TDbTable t(&Conn);
        t.TableName = table;
        t.Open();
        t.Edit();
        t.FieldByName("k").SetAsString("z");
        t.Post();
        t.Next();
        t.Delete();
        EXPECT_EQ(Shell(std::string("select k, v from ") + table + " order by k"), "z|1\n") << table;
    }
}

struct ReferenceCase {
    const char *Sql;
    int Count;
};

TEST(CountTableReferences, SourcesOnly)
{
    const ReferenceCase cases[] = {
        {"select * from t", 1},
        {"select t.a, t from t where t.a = 1", 1},
        {"select * from t, t as t2", 2},
        {"select * from main.t join [t] x on x.a = t.a", 2},
        {"select * from a, (select * from t) s, t", 2},
        {"select a, t from u", 0},
        {"select * from u where u.a in (select a from \"T\")", 1},
        {"select * from u join v using (t), t", 1},
        {"select * from pragma_table_info('t')", 0},
        {"select 't' from u -- from t", 0},
    };
    for (const ReferenceCase &c : cases)
        EXPECT_EQ(CountTableReferences(c.Sql, "t"), c.Count) << c.Sql;
}

} // namespace
