// A date-time number split into its day and its time of day: rounded to the millisecond, a time that
// rounds up to midnight starting the next day, before 1899-12-30 as after it.
#include "base/DateTimeUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Shown(double v)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(TDateTime{v}, y, mo, d);
    DecodeTime(TDateTime{v}, h, mi, s, ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    return buf;
}

TEST(DateTimeSplit, RoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    const struct {
        double Value;
        const char *Shown;
    } cases[] = {
        {0.5, "1899-12-30 12:00:00.000"},
        {0.99999999999, "1899-12-31 00:00:00.000"},
        {45291.99999999999, "2024-01-01 00:00:00.000"},
        {45000.0000000001, "2023-03-15 00:00:00.000"},
        {-1.25, "1899-12-29 06:00:00.000"},
        {-1.0000000001, "1899-12-29 00:00:00.000"},
        // The time of a negative number runs forward too: its midnight is the day after.
        {-0.99999999999, "1899-12-31 00:00:00.000"},
        {-1.99999999999, "1899-12-30 00:00:00.000"},
        {-693593.9999999999, "0001-01-02 00:00:00.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Shown(c.Value), c.Shown) << c.Value;
}

} // namespace
