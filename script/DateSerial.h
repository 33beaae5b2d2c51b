#pragma once
// Date-time numbers of scripts: days since 1899-12-30, the time of day in the fraction. Before that day
// the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00), so arithmetic goes
// through milliseconds since 0001-01-01, which run straight through every date.
#include <cstdint>

#include "base/CalendarDays.h"

namespace orv::script {

constexpr double kMinDateTime = double(FirstDateDay);  // 0001-01-01
constexpr double kMaxDateTime = double(EndDateDay);    // the day after 9999-12-31
constexpr int64_t kMsPerDay = MSecsPerDay;

bool isLeapYear(int64_t y);
int daysInMonth(int64_t y, int64_t m);
// Numbers of the years 1 to 9999; anything else (NaN, infinities) is no date.
bool dateInRange(double dt);

// Days since 1899-12-30 of a date of the years 1 to 9999; false for a date that does not exist.
bool encodeDate(int64_t y, int64_t m, int64_t d, double& out);
// The fraction of a day of a time from 00:00:00.000 to 23:59:59.999; false for any other.
bool encodeTime(int64_t h, int64_t mi, int64_t s, int64_t ms, double& out);
// A date and a time of day as one number: the time counts forward from the date's midnight.
double joinDateTime(double date, double time);

// The day (days since 1899-12-30) and the millisecond of the day of a date-time number, split as the
// data layer splits it (SplitDateTime): rounded to the millisecond, a time that rounds up to midnight
// starting the next day. Raises EConvertError for a number that is no date.
void splitDateTime(double dt, int64_t& day, int64_t& ms);

// A date-time number in its parts, split as above; dow 0 is Sunday. Raises EConvertError for a number
// that is no date.
struct DateParts {
  int y, mo, d, h, mi, s, ms, dow;
};
DateParts decodeDateTime(double dt);

// The date `months` months on (or back), on the same day or the month's last where the month is
// shorter, at the same time; EConvertError beyond the year 9999.
double addMonths(double dt, int64_t months);

// Milliseconds since 0001-01-01 00:00 (raises for no date), and back.
int64_t dateTimeToMs(double dt);
double msToDateTime(int64_t ms);

}  // namespace orv::script
