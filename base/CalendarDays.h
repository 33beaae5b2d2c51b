#pragma once
// The calendar under every date-time number: proleptic Gregorian dates counted in days, day 0 being
// 1899-12-30. The data layer and the scripts share this arithmetic; each keeps its own range rules.
#include <cstdint>

// Days from 0001-01-01, counted as day 1, to 1899-12-30.
inline constexpr int64_t DateDelta = 693594;
// The day of 1970-01-01, where the system clock counts from.
inline constexpr int64_t UnixDateDelta = 25569;
inline constexpr int64_t SecsPerDay = 86400;
inline constexpr int64_t MSecsPerDay = SecsPerDay * 1000;

// The Gregorian cycles.
inline constexpr int64_t DaysPer400Years = 146097;
inline constexpr int64_t DaysPer100Years = 36524;
inline constexpr int64_t DaysPer4Years = 1461;
// Days from 0000-03-01 to 1970-01-01. Counting years from March puts the leap day at a year's end, so
// a month's first day follows from its number alone.
inline constexpr int64_t MarchYearZeroToUnixDay = 719468;

struct TCivilDate {
    int64_t Year;
    int Month;
    int Day;
    bool operator==(const TCivilDate &) const = default;
};

constexpr bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int64_t year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The day of a date of any year. The caller checks that the date exists.
constexpr int64_t DayOfCivil(int64_t year, int month, int day)
{
    const int64_t y = year - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * DaysPer400Years + dayOfEra - MarchYearZeroToUnixDay + UnixDateDelta;
}

// The date of a day, negative days included.
constexpr TCivilDate CivilOfDay(int64_t day)
{
    const int64_t z = day - UnixDateDelta + MarchYearZeroToUnixDay;
    const int64_t era = (z >= 0 ? z : z - (DaysPer400Years - 1)) / DaysPer400Years;
    const int64_t dayOfEra = z - era * DaysPer400Years;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / (DaysPer4Years - 1) + dayOfEra / DaysPer100Years - dayOfEra / (DaysPer400Years - 1)) /
        365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(monthFromMarch + (monthFromMarch < 10 ? 3 : -9));
    return TCivilDate{yearOfEra + era * 400 + (month <= 2), month,
                      static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1)};
}

// 0001-01-01 and the day after 9999-12-31: the bounds of the years 1 to 9999.
inline constexpr int64_t FirstDateDay = 1 - DateDelta;
inline constexpr int64_t EndDateDay = DayOfCivil(10000, 1, 1);
