// Dates outside the years 1 to 9999, NaN and infinities are conversion errors wherever a date is read,
// written, bound or formatted; never a wrong date.
#include "DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "dac/DbTable.h"
#include "base/DateTimeUtil.h"
#include "sqlite/LiteConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using testsupport::MessageOf;
using testsupport::Sqlite3Shell;
using testsupport::TempDir;

namespace {

// The value with its milliseconds, or the error it raises.
std::string Shown(const std::function<TDateTime()> &read)
{
    // Stays empty unless reading, decoding and formatting all succeed, so a non-empty result
    // always means the read gave a usable date.
    std::string shown;
    const std::string error = MessageOf([&] {
        const TDateTime dt = read();
        int h, n, s, ms;
        // DecodeTime supplies the milliseconds that the ISO text leaves out, which tells the .5
        // and .123 cases apart from whole seconds.
        DecodeTime(dt, h, n, s, ms);
        char buf[8];
        // Eight bytes hold the dot, three digits and the terminator for any millisecond from 0 to
        // 999.
        std::snprintf(buf, sizeof buf, ".%03d", ms);
        shown = FormatIsoDateTime(dt) + buf;
    });
    // MessageOf returns the text of whatever was thrown, so a throw anywhere in the read or the
    // formatting leaves shown empty and that text is returned.
    return shown.empty() ? error : shown;
}

// One file database per test, with the path kept so the sqlite3 shell can check afterwards what
// the file really holds.
class DateRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpConnection(Conn, File);
        Conn.Connect();
    }
    void Exec(const std::string &sql) { ASSERT_TRUE(Conn.ExecSqlCommand(sql)) << sql; }
    TempDir Dir;
    std::string File = Dir.File("dates.db");
    TDbConnection Conn;
};

TEST_F(DateRangeTest, ValuesReadFromADateTimeColumn)
{
    struct Case {
        const char *Literal; // as the file holds it
        const char *Shown;
    };
    // Numbers are day counts where 45000 is 2023-03-15 and the fraction is the time of day, so .5
    // gives noon; -693593 is the first accepted day and -693594 the day before it. 9e999 is stored
    // as infinity, hence the INF text.
    const Case cases[] = {
        {"'2024-03-05T14:30:15'", "2024-03-05 14:30:15.000"},
        {"'2024-03-05T14:30:15.123Z'", "2024-03-05 14:30:15.123"},
        {"'2024-03-05 14:30:15.5'", "2024-03-05 14:30:15.500"},
        {"45000.5", "2023-03-15 12:00:00.000"},
        {"45000", "2023-03-15 00:00:00.000"},
        {"-693593", "0001-01-01 00:00:00.000"},
        {"'9999-12-31 23:59:59.999'", "9999-12-31 23:59:59.999"},
        // A millisecond Unix time: no date of the calendar.
        {"1700000000000", "'1700000000000' is not a valid date and time"},
        {"-693594", "'-693594' is not a valid date and time"},
        {"2958466", "'2958466' is not a valid date and time"},
        {"9e999", "'INF' is not a valid date and time"},
        {"-9e999", "'-INF' is not a valid date and time"},
        {"'0000-12-31'", "'0000-12-31' is not a valid date and time"},
        {"'10000-01-01'", "'10000-01-01' is not a valid date and time"},
    };
    Exec("create table d(v DATETIME)");
    for (const Case &c : cases)
        Exec(std::string("insert into d values (") + c.Literal + ")");
    TDbQuery q(&Conn);
    q.SQL.SetText("select v from d order by rowid");
    // Rows come back in rowid order, so the cursor and the case list advance together, and a
    // failed conversion must not stop the walk through the later rows.
    q.Open();
    for (const Case &c : cases) {
        EXPECT_EQ(Shown([&] { return q.Fields(0).AsDateTime(); }), c.Shown) << c.Literal;
        q.Next();
    }
}

// Writing, binding and formatting refuse what no calendar date is; the row keeps what it held.
TEST_F(DateRangeTest, WrittenBoundAndFormatted)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values are not a number, a millisecond Unix time, a day far before year 1, and infinity.
    // Each must fail every conversion, both from a date and into one.
    for (const double bad : {nan, 1.7e12, -1e9, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(IsValidDateTime(TDateTime{bad}));
        EXPECT_THROW(FormatIsoDate(TDateTime{bad}), Exception);
        EXPECT_THROW(TVariant(TDateTime{bad}).AsString(), Exception);
        EXPECT_THROW(TVariant(bad).AsDateTime(), Exception);
    }
    EXPECT_EQ(MessageOf([&] { FormatIsoDateTime(TDateTime{nan}); }), "'NAN' is not a valid date and time");

    Exec("create table d(id integer primary key, v DATETIME)");
    Exec("insert into d values (1, '2020-01-02 03:04:05')");
    TDbTable t(&Conn);
    t.TableName = "d";
    t.Open();
    // The field refuses the value on assignment, before any post; Cancel then drops the edit, so
    // the row still holds its 2020 value.
    t.Edit();
    EXPECT_EQ(MessageOf([&] { t.FieldByName("v").SetAsDateTime(TDateTime{1.7e12}); }),
              "'1700000000000.0' is not a valid date and time");
    t.Cancel();

    TDbQuery q(&Conn);
    q.SQL.SetText("update d set v = :v");
    // Binding the NaN is accepted; the refusal comes only when Execute converts it, and the shell
    // check below shows that the update never reached the file.
    q.ParamByName("v").SetAsDateTime(TDateTime{nan});
    EXPECT_EQ(MessageOf([&] { q.Execute(); }), "'NAN' is not a valid date and time");
    EXPECT_EQ(Sqlite3Shell(File, "select v from d"), "2020-01-02 03:04:05\n");
}

} // namespace
