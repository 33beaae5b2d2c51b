// A row write changes the row only while it still holds what the data set read, compared as the engine
// returned it (storage class and bytes); otherwise nothing changes and the data set reads the row again.
// Other programs are the sqlite3 shell, a process of its own on the same file.
#include "DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "dac/DbTable.h"

#include <gtest/gtest.h>

namespace {

constexpr const char *kRowChanged = "该记录读取之后已被修改或删除，本次操作未作任何改动，已重新读取该记录";

class RowWriteCheckTest : public DacFileTest {
protected:
    // Table t(a TEXT) holding y and z under the row ids 2 and 3, as left by deleting x.
    void MakeRenumberableTable()
    {
        Exec("create table t(a text)");
        Exec("insert into t values ('x'), ('y'), ('z')");
        Exec("delete from t where a = 'x'");
    }
    std::string Rows() { return Shell("select a from t order by rowid"); }
};

// A VACUUM gives y and z the row ids 1 and 2: the row shown as "y" (row id 2) must not reach z, whether
// the VACUUM ran on the data set's own connection (a compact, 整理表结构, an SQL tab) or in another program.
TEST_F(RowWriteCheckTest, RowsRenumberedUnderTheDataSet)
{
    for (const bool otherProgram : {false, true})
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(otherProgram ? "the shell's VACUUM, " : "own VACUUM, ") +
                         (deleting ? "delete" : "edit"));
            MakeRenumberableTable();
            TDbTable t(&Conn);
            t.TableName = "t";
            t.Open();
            ASSERT_EQ(t.FieldByName("a").AsString(), "y");
            if (otherProgram) {
                int status = -1;
                testsupport::Sqlite3Shell(File, "vacuum", &status);
                ASSERT_EQ(status, 0);
            } else {
                Exec("vacuum");
            }
            ASSERT_EQ(Shell("select rowid, a from t order by rowid"), "1|y\n2|z\n");
            if (deleting) {
                EXPECT_EQ(MessageOf([&] { t.Delete(); }), kRowChanged);
            } else {
                t.Edit();
                t.FieldByName("a").SetAsString("Y");
                EXPECT_EQ(MessageOf([&] { t.Post(); }), kRowChanged);
            }
            EXPECT_EQ(Rows(), "y\nz\n");
            // The row is read again: row id 2 now holds z, and a write keyed by it is checked against that.
            EXPECT_EQ(t.State(), dsBrowse);
            EXPECT_EQ(t.FieldByName("a").AsString(), "z");
            t.Close();
            Exec("drop table t");
        }
}

// Without a renumbering the same edit and delete land on the row shown.
TEST_F(RowWriteCheckTest, UnchangedRowIsWritten)
{
    MakeRenumberableTable();
    TDbTable t(&Conn);
    t.TableName = "t";
    t.Open();
    t.Edit();
    t.FieldByName("a").SetAsString("Y");
    t.Post();
    EXPECT_EQ(Rows(), "Y\nz\n");
    t.Next();
    t.Delete();
    EXPECT_EQ(Rows(), "Y\n");
}

struct ChangeCase {
    const char *Name;
    const char *Column; // declared type and constraints of column v
    const char *Before; // v's value as the data set reads it
    const char *After; // what another program stores there meanwhile; nullptr for no change
};

// Changes that an affinity, a collation or a numeric comparison would let pass for the value read.
TEST_F(RowWriteCheckTest, ValueChangedByAnotherProgram)
{
    const ChangeCase cases[] = {
        {"unchanged text", "text", "'y'", nullptr},
        {"unchanged real", "real", "0.1", nullptr},
        {"unchanged blob", "blob", "x'00ff'", nullptr},
        {"unchanged null", "text", "null", nullptr},
        {"letter case under nocase", "text collate nocase", "'y'", "'Y'"},
        {"integer to real", "", "1", "1.0"},
        {"text to integer", "", "'1'", "1"},
        {"blob grown", "blob", "x'00'", "x'0000'"},
        {"null to empty text", "text", "null", "''"},
        {"empty text to null", "text", "''", "null"},
        {"real's last digit", "real", "0.1", "0.10000000000000002"},
        {"trailing blank under rtrim", "text collate rtrim", "'y'", "'y '"},
    };
    for (const ChangeCase &c : cases) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (deleting ? ", delete" : ", edit"));
            Exec(std::string("create table w(id integer primary key, v ") + c.Column + ", note text)");
            Exec(std::string("insert into w values (1, ") + c.Before + ", 'n')");
            TDbTable t(&Conn);
            t.TableName = "w";
            t.Open();
            if (c.After)
                Shell(std::string("update w set v = ") + c.After);
            const std::string before = Shell("select quote(v), note from w");
            std::string message;
            if (deleting) {
                message = MessageOf([&] { t.Delete(); });
            } else {
                t.Edit();
                t.FieldByName("note").SetAsString("edited");
                message = MessageOf([&] { t.Post(); });
            }
            if (!c.After) {
                EXPECT_EQ(message, "<no exception>");
                EXPECT_EQ(Shell("select count(*) from w"), deleting ? "0\n" : "1\n");
                if (!deleting) {
                    EXPECT_EQ(Shell("select note from w"), "edited\n");
                }
            } else {
                EXPECT_EQ(message, kRowChanged);
                EXPECT_EQ(Shell("select quote(v), note from w"), before);
                // The data set now holds what the other program stored, as the engine reads it.
                EXPECT_EQ(t.State(), dsBrowse);
                TDbQuery q(&Conn);
                q.SQL.SetText("select v from w");
                q.Open();
                EXPECT_EQ(t.FieldByName("v").IsNull(), q.Fields(0).IsNull());
                EXPECT_EQ(t.FieldByName("v").AsString(), q.Fields(0).AsString());
                EXPECT_EQ(t.FieldByName("note").AsString(), "n");
            }
            t.Close();
            Exec("drop table w");
        }
    }
}

// A row another program deleted goes from the data set; the next row becomes current.
TEST_F(RowWriteCheckTest, RowDeletedByAnotherProgramGoes)
{
    Exec("create table t(a text)");
    Exec("insert into t values ('x'), ('y'), ('z')");
    TDbQuery q(&Conn);
    q.SQL.SetText("select rowid, a from t");
    q.Open();
    q.Next();
    Shell("delete from t where a = 'y'");
    q.Edit();
    q.FieldByName("a").SetAsString("Y");
    EXPECT_EQ(MessageOf([&] { q.Post(); }), kRowChanged);
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("a").AsString(), "z");
    EXPECT_EQ(Shell("select a from t order by rowid"), "x\nz\n");
}

// A written row holds what the file holds (a number typed as text into an INTEGER column is stored as
// an integer), so the next write to it is not taken for a change by someone else.
TEST_F(RowWriteCheckTest, WrittenRowIsReadBack)
{
    Exec("create table n(k text primary key, i integer, r real)");
    Exec("insert into n values ('a', 1, 1.5)");
    for (const char *sql : {"select * from n", "select k, i, r from n"}) {
        SCOPED_TRACE(sql);
        TDbQuery q(&Conn);
        q.SQL.SetText(sql);
        q.Open();
        q.Edit();
        q.FieldByName("i").SetAsString("5");
        q.FieldByName("r").SetAsString("2");
        q.Post();
        EXPECT_EQ(q.FieldByName("i").AsString(), "5");
        EXPECT_EQ(q.FieldByName("r").AsString(), "2.0");
        q.Edit();
        q.FieldByName("i").SetAsString("6");
        q.Post();
        q.Append();
        q.FieldByName("k").SetAsString("b");
        q.FieldByName("i").SetAsString("7");
        q.Post();
        q.Edit();
        q.FieldByName("r").SetAsFloat(0.5);
        q.Post();
        EXPECT_EQ(Shell("select k, typeof(i), i, r from n order by k"), "a|integer|6|2.0\nb|integer|7|0.5\n");
        Exec("delete from n where k = 'b'");
    }
}

} // namespace

namespace {
// Every column of a wide row is compared, yet the statement stays within the engine's expression depth.
TEST_F(RowWriteCheckTest, AWideRowIsWritten)
{
    std::string columns, values;
    for (int i = 0; i < 1500; ++i) {
        columns += (i ? ", c" : "c") + std::to_string(i);
        values += (i ? ", " : "") + std::to_string(i);
    }
    Exec("create table w(" + columns + ")");
    Exec("insert into w values (" + values + ")");
    TDbTable t(&Conn);
    t.TableName = "w";
    t.Open();
    t.Edit();
    t.FieldByName("c1499").SetAsString("edited");
    t.Post();
    EXPECT_EQ(Shell("select c0, c1499 from w"), "0|edited\n");
    t.Delete();
    EXPECT_EQ(Shell("select count(*) from w"), "0\n");
}
} // namespace
