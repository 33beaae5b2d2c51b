/*
 * Builds the script's date-time numbers from the base calendar helpers. Every reading goes through
 * splitDateTime, which raises EConvertError for a number that is no date. Every result is put
 * together with joinDateTime, so dates before 1899-12-30 keep a fraction that counts forward from
 * midnight. Millisecond counts give month and millisecond arithmetic one straight scale.
 */
#include "script/DateSerial.h"

#include <algorithm>
#include <cmath>

#include "base/DateTimeUtil.h"
#include "script/Runtime.h"

namespace orv::script {

namespace {

[[noreturn]] void noDate(double dt) { fault("EConvertError", "Invalid date-time value: " + floatToStr(dt)); }

}  // namespace

bool isLeapYear(int64_t y) { return IsLeapYear(y); }

int daysInMonth(int64_t y, int64_t m) { return DaysInMonth(y, int(m)); }

// The first day is negative, so its times lie below it, as low as just above kMinDateTime - 1.
bool dateInRange(double dt) { return std::isfinite(dt) && dt > kMinDateTime - 1 && dt < kMaxDateTime; }

bool encodeDate(int64_t y, int64_t m, int64_t d, double& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
  out = double(DayOfCivil(y, int(m), int(d)));
  return true;
}

bool encodeTime(int64_t h, int64_t mi, int64_t s, int64_t ms, double& out) {
  if (h < 0 || mi < 0 || s < 0 || ms < 0 || h > 23 || mi > 59 || s > 59 || ms > 999) return false;
  out = double(((h * 60 + mi) * 60 + s) * 1000 + ms) / double(kMsPerDay);
  return true;
}

// For a negative date the time goes the other way in the number: date -1 with time 0.25 gives
// -1.25.
double joinDateTime(double date, double time) { return date < 0 ? date - time : date + time; }

void splitDateTime(double dt, int64_t& day, int64_t& ms) {
  if (!dateInRange(dt)) noDate(dt);
  SplitDateTime(TDateTime{dt}, day, ms);
}

DateParts decodeDateTime(double dt) {
  int64_t day, total;
  splitDateTime(dt, day, total);
  const TCivilDate date = CivilOfDay(day);
  DateParts p;
  p.y = int(date.Year);
  p.mo = date.Month;
  p.d = date.Day;
  p.h = int(total / 3600000);
  p.mi = int(total / 60000 % 60);
  p.s = int(total / 1000 % 60);
  p.ms = int(total % 1000);
  // The double modulo keeps negative days in the range 0..6: day 0 gives ((-1 % 7) + 7) % 7 = 6, a
  // Saturday.
  p.dow = int(((day - 1) % 7 + 7) % 7);
  return p;
}

double addMonths(double dt, int64_t months) {
  DateParts p = decodeDateTime(dt);
  int64_t m = int64_t(p.y) * 12 + (p.mo - 1) + months;
  // Floor division keeps nm in the range 1..12 when m is negative; such a year is then refused by
  // the ny < 1 test.
  int64_t ny = m >= 0 ? m / 12 : (m - 11) / 12, nm = m - ny * 12 + 1;
  double day;
  // The day is clamped to the month's length: 31 January plus one month gives the last day of
  // February.
  if (ny < 1 || ny > 9999 || !encodeDate(ny, nm, std::min<int64_t>(p.d, daysInMonth(ny, nm)), day))
    fault("EConvertError", "Invalid argument to date encode");
  return joinDateTime(day, double(((p.h * 60 + p.mi) * 60 + p.s) * 1000 + p.ms) / double(kMsPerDay));
}

int64_t dateTimeToMs(double dt) {
  int64_t day, ms;
  splitDateTime(dt, day, ms);
  return (day + DateDelta) * kMsPerDay + ms;
}

double msToDateTime(int64_t ms) {
  // Floor division puts a negative count in the earlier day with a forward millisecond: -1 gives
  // day -1 and the fraction (kMsPerDay - 1) / kMsPerDay.
  int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  return joinDateTime(double(days - DateDelta), double(ms - days * kMsPerDay) / double(kMsPerDay));
}

}  // namespace orv::script
