// The day arithmetic under every date-time number: every day of the years 1 to 9999 (and a margin on
// both sides) follows the one before it as a calendar does, and reads back as the same day.
#include "base/CalendarDays.h"

#include <gtest/gtest.h>

namespace {

TCivilDate NextDate(TCivilDate d)
{
    if (d.Day < DaysInMonth(d.Year, d.Month))
        return {d.Year, d.Month, d.Day + 1};
    if (d.Month < 12)
        return {d.Year, d.Month + 1, 1};
    return {d.Year + 1, 1, 1};
}

} // namespace

TEST(CalendarDays, KnownDays)
{
    const struct {
        TCivilDate Date;
        int64_t Day;
    } cases[] = {
        {{1899, 12, 30}, 0},           {{1899, 12, 29}, -1},        {{1900, 1, 1}, 2},        {{1900, 3, 1}, 61},
        {{1970, 1, 1}, UnixDateDelta}, {{2000, 2, 29}, 36585},      {{2000, 3, 1}, 36586},    {{2024, 3, 5}, 45356},
        {{1, 1, 1}, FirstDateDay},     {{10000, 1, 1}, EndDateDay}, {{1600, 2, 29}, -109512},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DayOfCivil(c.Date.Year, c.Date.Month, c.Date.Day), c.Day) << c.Date.Year << "-" << c.Date.Month;
        EXPECT_EQ(CivilOfDay(c.Day), c.Date) << c.Day;
    }
}

TEST(CalendarDays, EveryDayFollowsTheOneBeforeAndReadsBack)
{
    const int64_t first = FirstDateDay - 365 - 366, end = EndDateDay + 2 * 366;
    TCivilDate expected = CivilOfDay(first);
    ASSERT_EQ(expected, (TCivilDate{-1, 1, 1})) << "two years before the year 1, counting the year 0";
    for (int64_t day = first; day < end; ++day) {
        const TCivilDate date = CivilOfDay(day);
        ASSERT_EQ(date, expected) << "day " << day;
        ASSERT_EQ(DayOfCivil(date.Year, date.Month, date.Day), day);
        expected = NextDate(date);
    }
}
