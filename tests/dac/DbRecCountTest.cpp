// The record-count statement: the data set's statement inside "SELECT count(*) FROM (\r...\r)", without
// its own top-level ORDER BY, and counted by the engine with the data set's parameters.
#include "DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "dac/DbRecCount.h"
#include "dac/DbTable.h"

#include <gtest/gtest.h>

namespace {

// Only the top-level ORDER BY is cut, leaving the space before it. LIMIT and OFFSET after it stay.
// An ORDER BY in a window, subquery or string literal stays, while a compound select's last ORDER
// BY goes. A trailing semicolon or line comment is dropped.
TEST(DbRecCount, StatementWithoutItsOrderBy)
{
    struct Case {
        const char *Sql;
        const char *Inner; // what goes between the carriage returns
    };
    const Case cases[] = {
        {"select * from t", "select * from t"},
        {"select * from t order by a desc, b", "select * from t "},
        {"select * from t order by a limit 5 offset 2", "select * from t limit 5 offset 2"},
        {"select a, row_number() over (order by b) from t", "select a, row_number() over (order by b) from t"},
        {"select * from (select * from t order by a) x", "select * from (select * from t order by a) x"},
        {"select a from t union select b from u order by 1", "select a from t union select b from u "},
        {"select 'order by' from t;", "select 'order by' from t"},
        {"select * from t -- all\n", "select * from t"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecCountSQL(c.Sql), std::string("SELECT count(*) FROM (\r") + c.Inner + "\r)") << c.Sql;
}

// The statement keeps its parameter, so the count sees only the 40 rows above 20.
TEST(DbRecCount, QueryAndTableCountTheWholeResult)
{
    TDbConnection conn;
    SetUpConnection(conn, ":memory:");
    conn.Connect();
    ASSERT_TRUE(conn.ExecSqlCommand("create table n(x integer)"));
    ASSERT_TRUE(conn.ExecSqlCommand("with recursive c(x) as (select 1 union all select x + 1 from c where x < 60) "
                                    "insert into n select x from c"));
    TDbQuery q(&conn);
    q.SQL.SetText("select x from n where x > :low order by x");
    q.ParamByName("low").SetAsInteger(20);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 25); // fetched so far
    q.Options.QueryRecCount = true;
    // The option is set after Open; the count comes from the engine while the data set still holds
    // its first 25 rows.
    EXPECT_EQ(q.RecordCount(), 40);
    EXPECT_EQ(q.FetchedCount(), 25);
    TDbTable t(&conn);
    t.TableName = "n";
    t.Options.QueryRecCount = true;
    // A closed table reports 0 rather than querying.
    EXPECT_EQ(t.RecordCount(), 0); // closed
    t.Open();
    EXPECT_EQ(t.RecordCount(), 60);
}

} // namespace
