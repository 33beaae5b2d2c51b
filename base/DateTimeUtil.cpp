/*
 * Converts date-time numbers to and from calendar parts and fixed ISO texts, using the day
 * arithmetic of CalendarDays.h. Both decoders check the number, then split it with SplitDateTime,
 * and the formatters go through the decoders, so a number outside the years 1 to 9999 raises
 * before any text is built.
 */
#include "base/DateTimeUtil.h"

#include "base/CalendarDays.h"
#include "base/Exception.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

void SplitDateTime(TDateTime dt, int64_t &days, int64_t &msecOfDay)
{
    const double totalMs = std::round(dt.Value * double(MSecsPerDay));
    // Negative numbers count days backwards but the time part forwards, as the class library does.
    days = static_cast<int64_t>(std::trunc(dt.Value));
    // Only a negative number with a fraction measures its time from its own day: for -2.75, days
    // is -2, totalMs minus -2 days is -64800000, and the time is 18:00.
    if (dt.Value < 0 && dt.Value != std::trunc(dt.Value)) {
        msecOfDay = static_cast<int64_t>(std::llround(std::fabs(totalMs - double(days * MSecsPerDay))));
    } else {
        msecOfDay = static_cast<int64_t>(totalMs - double(days * MSecsPerDay));
    }
    // The time runs forward on either side of day 0, so its midnight is the next day's start.
    if (msecOfDay >= MSecsPerDay) {
        msecOfDay -= MSecsPerDay;
        ++days;
    }
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidDateTime(TDateTime dt)
{
    // The lower bound excludes the day before 0001-01-01 itself. A number between -693594 and
    // -693593 has day -693593 with its time read forward, so every time on the first day passes.
    return std::isfinite(dt.Value) && dt.Value > double(FirstDateDay - 1) && dt.Value < double(EndDateDay);
}

TDateTime CheckDateTime(TDateTime dt)
{
    if (!IsValidDateTime(dt))
        throw Exception("'" + FloatToText(dt.Value) + "' is not a valid date and time");
    return dt;
}

TDateTime EncodeDate(int year, int month, int day) { return TDateTime{double(DayOfCivil(year, month, day))}; }

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return TDateTime{(hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / double(MSecsPerDay)};
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const double d = EncodeDate(year, month, day).Value;
    const double t = EncodeTime(hour, minute, second, msec).Value;
    // A negative day subtracts its time, so the fraction reads forward as SplitDateTime reads it:
    // day -3 at 06:00 is -3.25. Day 0 takes the addition.
    return TDateTime{d >= 0 ? d + t : d - t};
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    // The check comes first so the year fits in an int. Its returned value is not needed.
    CheckDateTime(dt);
    int64_t days = 0, ms = 0;
    SplitDateTime(dt, days, ms);
    const TCivilDate date = CivilOfDay(days);
    year = static_cast<int>(date.Year);
    month = date.Month;
    day = date.Day;
}

void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec)
{
    CheckDateTime(dt);
    int64_t days = 0, ms = 0;
    SplitDateTime(dt, days, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

std::string FormatIsoDate(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string FormatIsoTime(TDateTime dt)
{
    int h, n, s, ms;
    DecodeTime(dt, h, n, s, ms);
    char buf[32];
    // Milliseconds are decoded but not written.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
    return buf;
}

std::string FormatIsoDateTime(TDateTime dt) { return FormatIsoDate(dt) + " " + FormatIsoTime(dt); }
