#include "base/DateTimeUtil.h"

#include "base/Exception.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

namespace {
// Days from 0001-01-01 (proleptic Gregorian) to 1899-12-30.
constexpr int64_t kDelphiEpochOffset = 693593;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Splits a date-time number into whole days and milliseconds of the day, rounding to the millisecond.
void Split(TDateTime dt, int64_t &days, int64_t &msecOfDay)
{
    const double totalMs = std::round(dt.Value * 86400000.0);
    // Negative numbers count days backwards but the time part forwards, as the class library does.
    days = static_cast<int64_t>(std::trunc(dt.Value));
    if (dt.Value < 0 && dt.Value != std::trunc(dt.Value)) {
        msecOfDay = static_cast<int64_t>(std::llround(std::fabs(totalMs - days * 86400000.0)));
    } else {
        msecOfDay = static_cast<int64_t>(totalMs - days * 86400000.0);
    }
    if (msecOfDay >= 86400000) {
        msecOfDay -= 86400000;
        days += dt.Value < 0 ? -1 : 1;
    }
}
} // namespace

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidDateTime(TDateTime dt)
{
    // 0001-01-01 is day -693593; the day after 9999-12-31 is 2958466.
    return std::isfinite(dt.Value) && dt.Value > -693594.0 && dt.Value < 2958466.0;
}

TDateTime CheckDateTime(TDateTime dt)
{
    if (!IsValidDateTime(dt))
        throw Exception("'" + FloatToText(dt.Value) + "' is not a valid date and time");
    return dt;
}

TDateTime EncodeDate(int year, int month, int day)
{
    int64_t days = 0;
    const int y = year - 1;
    days = int64_t(y) * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    days += day - 1;
    return TDateTime{double(days - kDelphiEpochOffset)};
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return TDateTime{(hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0};
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const double d = EncodeDate(year, month, day).Value;
    const double t = EncodeTime(hour, minute, second, msec).Value;
    return TDateTime{d >= 0 ? d + t : d - t};
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    CheckDateTime(dt);
    int64_t days = 0, ms = 0;
    Split(dt, days, ms);
    int64_t n = days + kDelphiEpochOffset; // days since 0001-01-01
    int64_t y400 = n / 146097;
    n %= 146097;
    int64_t y100 = std::min<int64_t>(n / 36524, 3);
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n %= 1461;
    int64_t y1 = std::min<int64_t>(n / 365, 3);
    n -= y1 * 365;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    month = 1;
    while (n >= DaysInMonth(year, month)) {
        n -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(n + 1);
}

void DecodeTime(TDateTime dt, int &hour, int &minute, int &second, int &msec)
{
    CheckDateTime(dt);
    int64_t days = 0, ms = 0;
    Split(dt, days, ms);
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
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
    return buf;
}

std::string FormatIsoDateTime(TDateTime dt) { return FormatIsoDate(dt) + " " + FormatIsoTime(dt); }
