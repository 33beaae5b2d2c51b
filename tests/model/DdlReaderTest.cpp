// Reading views and triggers back by tokens, and redefining them as one unit.
#include "ModelFixture.h"
#include "model/KvDdlReader.h"
#include "model/KvRedefine.h"
#include "model/KvSqliteDataBase.h"
#include "base/Exception.h"

// The select text starts after the AS that follows the view name and its optional column list. An
// AS that is a bracketed name, or that sits in a quoted name, a string literal or a comment, does
// not count.
TEST(DdlReader, ViewSelectText)
{
    struct Case {
        const char *sql, *select;
    } cases[] = {
        {"CREATE VIEW [v] as\r\nselect * from t", "select * from t"},
        {"CREATE VIEW last_orders AS SELECT id AS n FROM orders", "SELECT id AS n FROM orders"},
        {"CREATE VIEW [as] AS select 1", "select 1"},
        {"create view \"has as\" (a, b) as select x as a, y from t", "select x as a, y from t"},
        {"CREATE TEMP VIEW IF NOT EXISTS main.v AS\n  select 'as'", "select 'as'"},
        {"CREATE VIEW v /* as */ AS select 2", "select 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KvViewSelectText(c.sql), c.select) << c.sql;
}

// The cases expect Timing 1 for BEFORE, 2 for AFTER and 0 when neither is written, INSTEAD OF
// included. They expect Event 0 for INSERT, 1 for DELETE, 2 for UPDATE and 3 for UPDATE OF.
TEST(DdlReader, TriggerParts)
{
    struct Case {
        const char *sql;
        int timing, event;
        std::vector<std::string> columns;
        const char *body;
    } cases[] = {
        {"CREATE TRIGGER tr AFTER UPDATE OF a,b ON t BEGIN update t set c=1; END",
         2,
         3,
         {"a", "b"},
         "update t set c=1;"},
        {"CREATE TRIGGER tr AFTER UPDATE OF a, b ON t BEGIN select 1; END", 2, 3, {"a", "b"}, "select 1;"},
        {"CREATE TRIGGER tr BEFORE DELETE ON t BEGIN select 1; END", 1, 1, {}, "select 1;"},
        {"CREATE TRIGGER [trg]   INSERT ON [t] FOR EACH ROW \r\nBEGIN\r\nselect 1;\r\nEND;", 0, 0, {}, "select 1;"},
        {"create trigger append_log after insert on t begin insert into log values('the end'); end",
         2,
         0,
         {},
         "insert into log values('the end');"},
        {"create trigger tr after update of [updated at], \"x\"\"y\" on t begin update t set updated_at=1; end;",
         2,
         3,
         {"updated at", "x\"y"},
         "update t set updated_at=1;"},
        {"CREATE TRIGGER tr INSTEAD OF UPDATE ON v BEGIN select case when 1 then 2 end; END",
         0,
         2,
         {},
         "select case when 1 then 2 end;"},
        {"CREATE TRIGGER tr AFTER INSERT ON t WHEN new.a > 0 BEGIN\n  select 1; -- end\nEND",
         2,
         0,
         {},
         "select 1; -- end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const TKvTriggerParts p = KvReadTrigger(c.sql);
        EXPECT_EQ(p.Timing, c.timing);
        EXPECT_EQ(p.Event, c.event);
        EXPECT_EQ(p.Columns, c.columns);
        EXPECT_EQ(p.Body, c.body);
    }
}

TEST_F(ModelTest, RedefiningKeepsTheOldObjectWhenTheCreateFails)
{
    const std::string file = MakeDb("v.db", "create table t(a); create view v as select a from t;");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "v", "");
    ASSERT_NE(db, nullptr);
    // KvRedefineObject runs the drop, then the create. When the create fails, it throws EAbort and
    // the old view stays exactly as stored.
    EXPECT_THROW(KvRedefineObject(*db, "DROP VIEW [v]", "CREATE VIEW [v] AS select nothing from t"), EAbort);
    EXPECT_EQ(Shell(file, "select sql from sqlite_master where name = 'v';"), "CREATE VIEW v as select a from t\n");
    EXPECT_FALSE(db->LiveConnection().InTransaction());
    // Inside a transaction of the caller's own, only the redefinition is undone.
    db->LiveConnection().StartTransaction();
    ASSERT_TRUE(db->ExecSql("insert into t values(1)"));
    // The insert made before the failed redefinition survives and is committed, which the count of
    // 1 through v confirms.
    EXPECT_THROW(KvRedefineObject(*db, "DROP VIEW [v]", "CREATE VIEW [v] AS select nothing from t"), EAbort);
    EXPECT_TRUE(db->LiveConnection().InTransaction());
    db->LiveConnection().Commit();
    EXPECT_EQ(Shell(file, "select count(*) from v;"), "1\n");
    // A successful redefinition returns true, and the new two-column view shows the row as 1|1.
    EXPECT_TRUE(KvRedefineObject(*db, "DROP VIEW [v]", "CREATE VIEW [v] AS select a, a from t"));
    EXPECT_EQ(Shell(file, "select * from v;"), "1|1\n");
}
