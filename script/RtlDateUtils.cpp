// DateUtils: spans between dates, stepping dates, their parts, comparisons and recoding. It all works
// on the serial-day helper, through milliseconds wherever it counts or steps, so that dates before
// 1899-12-30 count as every other date does.
#include <algorithm>
#include <array>
#include <cmath>

#include "script/DateSerial.h"
#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

constexpr int64_t kMsPerHour = 3600000, kMsPerMinute = 60000, kMsPerSecond = 1000;
// Recode routines leave a field unchanged when its argument equals this value, the largest Word.
constexpr int64_t kLeaveAsIs = 65535;  // RecodeLeaveFieldAsIs
// 30.4375 is 365.25 / 12. Both are exported as the Approx constants and divide day spans in
// MonthsBetween, YearsBetween, MonthSpan and YearSpan.
constexpr double kApproxDaysPerMonth = 30.4375, kApproxDaysPerYear = 365.25;
// 23:59:59.999 as a fraction of a day, the time every EndOf routine returns.
const double kLastMsOfDay = double(kMsPerDay - 1) / double(kMsPerDay);

// A step count times a unit can pass the int64 range. 128-bit sums let steppedMs and
// UnixToDateTime test the range before narrowing.
__extension__ typedef __int128 Int128;  // marked as the compiler's extension it is

using Fields = std::array<int64_t, 7>;  // year, month, day, hour, minute, second, millisecond

// Whole milliseconds apart and never negative, so every Between and Span routine gives the same
// result with its arguments swapped.
int64_t spanMs(HostCall& c) {
  int64_t a = dateTimeToMs(c.argReal(0)), b = dateTimeToMs(c.argReal(1));
  return a > b ? a - b : b - a;
}

// The span in days: the difference of the numbers, as the dialect takes it, where both count forward
// from 1899-12-30; through milliseconds where one is before that day.
double spanDays(HostCall& c) {
  double a = c.argReal(0), b = c.argReal(1);
  // When both serials are nonnegative and in range, subtracting them directly keeps fractions
  // finer than a millisecond.
  if (a >= 0 && b >= 0 && dateInRange(a) && dateInRange(b)) return std::fabs(a - b);
  return double(spanMs(c)) / double(kMsPerDay);
}

// The day a number shows, as decodeDateTime has it.
int64_t dayNumber(double dt) {
  int64_t day, ms;
  // splitDateTime gives the day and the time of day in milliseconds; only the day is kept here.
  splitDateTime(dt, day, ms);
  return day;
}

// decodeDateTime counts Sunday as 0, and moving it to 7 gives ISO numbering, Monday 1 to Sunday 7.
int isoDayOfWeek(const DateParts& p) { return p.dow == 0 ? 7 : p.dow; }

// Fails when either the date or the time is invalid, and then leaves out unwritten; joinDateTime
// combines the two serials.
bool encodeFields(const Fields& v, double& out) {
  double date, time;
  if (!encodeDate(v[0], v[1], v[2], date) || !encodeTime(v[3], v[4], v[5], v[6], time)) return false;
  out = joinDateTime(date, time);
  return true;
}

// "'2023-2-29 0:0:0.0' is not a valid date and time", in the separators of the run's settings.
[[noreturn]] void invalidDateTime(HostCall& c, const Fields& v) {
  FormatView fs = formatSettingsOf(c);
  std::string date = std::string(1, fs.sep(FS::DateSeparator)), time(1, fs.sep(FS::TimeSeparator));
  // The fields print unpadded. Year, month and day are joined by the date separator and the time
  // parts by the time separator, with the decimal separator before the milliseconds.
  std::string t = std::to_string(v[0]) + date + std::to_string(v[1]) + date + std::to_string(v[2]) + " " + std::to_string(v[3]) + time +
                  std::to_string(v[4]) + time + std::to_string(v[5]) + fs.sep(FS::DecimalSeparator) + std::to_string(v[6]);
  c.raise("'" + t + "' is not a valid date and time", "EConvertError");
}

Fields fieldsOf(double dt) {
  DateParts p = decodeDateTime(dt);
  // The order matches Fields, so index k here is index k in encodeFields and in recoding.
  return {p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms};
}

// Joins a whole day and a time fraction through joinDateTime, the same way encodeFields does.
double fromDayNumber(int64_t day, double time) { return joinDateTime(double(day), time); }

// The serial of 1 January of year y, a whole day number.
double firstOfYear(int64_t y) {
  double d;
  encodeDate(y, 1, 1, d);
  return d;
}

// ISO 8601: the week holding the year's first Thursday is its first week.
int isoWeek(double dt, int& year) {
  int64_t day = dayNumber(dt);
  // With Monday as 1, the Thursday of the same ISO week is day + 4 - weekday, and the year that
  // Thursday falls in is the ISO year.
  int64_t thursday = day + 4 - isoDayOfWeek(decodeDateTime(dt));
  year = decodeDateTime(double(thursday)).y;
  // Friday 2021-01-01 has weekday 5, so its Thursday is 2020-12-31, which is 365 days after
  // 2020-01-01. That gives week 365 / 7 + 1 = 53 of 2020.
  return int((thursday - int64_t(firstOfYear(year))) / 7 + 1);
}

int weeksInYear(int64_t y) {
  int jan1 = isoDayOfWeek(decodeDateTime(firstOfYear(y)));
  // A year has 53 ISO weeks when 1 January is a Thursday, or a Wednesday in a leap year as in
  // 2020; otherwise it has 52.
  return jan1 == 4 || (jan1 == 3 && isLeapYear(y)) ? 53 : 52;
}

double steppedMs(HostCall& c, int64_t unit) {
  // Argument 1 is the step count, so IncHour by 2 adds 7,200,000 ms. A result outside int64 raises
  // instead of wrapping.
  Int128 ms = Int128(dateTimeToMs(c.argReal(0))) + Int128(c.argInt(1)) * unit;
  if (ms > INT64_MAX || ms < INT64_MIN) c.raise("Invalid argument to date encode", "EConvertError");
  return msToDateTime(int64_t(ms));
}

int compare(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The time of day in milliseconds, rounded.
int64_t timeMs(double dt) {
  int64_t day, ms;
  splitDateTime(dt, day, ms);
  return ms;
}

}  // namespace

// Adds constants to the Types, SysUtils and DateUtils units and the DateUtils routines. Many
// routines are generated in loops from tables of names and units.
void registerDateUtils(Registry& r) {
  const std::string u = "DateUtils";
  r.addType("Types", "TValueRelationship = -1..1");
  // TValueRelationship's three named values are -1, 0 and 1, the results compare gives.
  for (auto& [n, v] :
       std::initializer_list<std::pair<const char*, int>>{{"LessThanValue", -1}, {"EqualsValue", 0}, {"GreaterThanValue", 1}})
    r.addConst("Types", n, "TValueRelationship", Value::ofInt(v));
  const std::pair<const char*, int64_t> counts[] = {{"HoursPerDay", 24},        {"MinsPerHour", 60},      {"SecsPerMin", 60},
                                                    {"MSecsPerSec", 1000},      {"MinsPerDay", 1440},     {"SecsPerDay", SecsPerDay},
                                                    {"MSecsPerDay", kMsPerDay}, {"DateDelta", DateDelta}, {"UnixDateDelta", UnixDateDelta}};
  for (auto& [n, v] : counts) r.addConst("SysUtils", n, "Integer", Value::ofInt(v));
  // The Day constants follow ISO numbering, Monday 1 to Sunday 7, matching DayOfTheWeek.
  const std::pair<const char*, int64_t> units[] = {{"DaysPerWeek", 7}, {"MonthsPerYear", 12}, {"RecodeLeaveFieldAsIs", kLeaveAsIs},
                                                   {"DayMonday", 1},   {"DayTuesday", 2},     {"DayWednesday", 3},
                                                   {"DayThursday", 4}, {"DayFriday", 5},      {"DaySaturday", 6},
                                                   {"DaySunday", 7}};
  for (auto& [n, v] : units) r.addConst(u, n, "Integer", Value::ofInt(v));
  const std::pair<const char*, double> parts[] = {{"ApproxDaysPerMonth", kApproxDaysPerMonth},
                                                  {"ApproxDaysPerYear", kApproxDaysPerYear},
                                                  {"OneHour", 1.0 / 24},
                                                  {"OneMinute", 1.0 / 1440},
                                                  {"OneSecond", 1.0 / double(SecsPerDay)},
                                                  {"OneMillisecond", 1.0 / double(kMsPerDay)}};
  for (auto& [n, v] : parts) r.addConst(u, n, "Double", Value::ofReal(v));

  // Whole units between two moments, and the spans as fractions of a unit.
  const std::pair<const char*, int64_t> between[] = {{"MilliSeconds", 1},   {"Seconds", kMsPerSecond}, {"Minutes", kMsPerMinute},
                                                     {"Hours", kMsPerHour}, {"Days", kMsPerDay},       {"Weeks", 7 * kMsPerDay}};
  // Each unit yields two routines: xBetween, the whole units in the millisecond span, and xSpan,
  // the span in days scaled to the unit.
  for (auto& [n, unit] : between) {
    // Only DaysBetween and WeeksBetween are declared Integer; the others are Int64.
    std::string result = std::string(n) == "Days" || std::string(n) == "Weeks" ? "Integer" : "Int64";
    r.addRoutine(u, std::string("function ") + n + "Between(const ANow, AThen: TDateTime): " + result + ";",
                 [unit = unit](HostCall& c) { c.returnInt(spanMs(c) / unit); });
    // Dropping the final s names the Span routine: Seconds gives SecondSpan and MilliSeconds gives
    // MilliSecondSpan.
    std::string span = std::string(n).substr(0, std::string(n).size() - 1);
    r.addRoutine(u, "function " + span + "Span(const ANow, AThen: TDateTime): Double;", [unit = unit](HostCall& c) {
      double days = spanDays(c);
      // Only a week is longer than a day, so WeekSpan divides by 7. The others multiply by a whole
      // count, 24 for HourSpan and 1 for DaySpan.
      c.returnReal(unit > kMsPerDay ? days / double(unit / kMsPerDay) : days * double(kMsPerDay / unit));
    });
  }
  // Months and years are counted in their average lengths, as the dialect counts them.
  const std::pair<const char*, double> approx[] = {{"Month", kApproxDaysPerMonth}, {"Year", kApproxDaysPerYear}};
  for (auto& [n, days] : approx) {
    r.addRoutine(u, std::string("function ") + n + "sBetween(const ANow, AThen: TDateTime): Integer;",
                 [days = days](HostCall& c) { c.returnInt(int64_t(spanDays(c) / days)); });
    r.addRoutine(u, std::string("function ") + n + "Span(const ANow, AThen: TDateTime): Double;",
                 [days = days](HostCall& c) { c.returnReal(spanDays(c) / days); });
  }

  // Steps forward or back.
  const std::tuple<const char*, const char*, int64_t> steps[] = {
      {"IncMilliSecond", "ANumberOfMilliSeconds: Int64", 1},  {"IncSecond", "ANumberOfSeconds: Int64", kMsPerSecond},
      {"IncMinute", "ANumberOfMinutes: Int64", kMsPerMinute}, {"IncHour", "ANumberOfHours: Int64", kMsPerHour},
      {"IncDay", "ANumberOfDays: Integer", kMsPerDay},        {"IncWeek", "ANumberOfWeeks: Integer", 7 * kMsPerDay}};
  // Each Inc routine takes a count defaulting to 1 and steps through milliseconds, so a step
  // before the epoch moves the same distance as any other.
  for (auto& [n, param, unit] : steps)
    r.addRoutine(u, std::string("function ") + n + "(const AValue: TDateTime; const " + param + " = 1): TDateTime;",
                 [unit = unit](HostCall& c) { c.returnReal(steppedMs(c, unit)); });
  // Years step as twelve months through addMonths, so 29 February plus one year becomes 28
  // February.
  r.addRoutine(u, "function IncYear(const AValue: TDateTime; const ANumberOfYears: Integer = 1): TDateTime;",
               [](HostCall& c) { c.returnReal(addMonths(c.argReal(0), c.argInt(1) * 12)); });

  // Whole dates and times.
  r.addRoutine(u, "function EncodeDateTime(const AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word): TDateTime;",
               [](HostCall& c) {
                 Fields v;
                 // Argument indices 0 to 6 map straight onto the Fields order.
                 for (size_t k = 0; k < 7; ++k) v[k] = c.argInt(int(k));
                 double out;
                 // Invalid fields raise an EConvertError that quotes all seven values.
                 if (!encodeFields(v, out)) invalidDateTime(c, v);
                 c.returnReal(out);
               });
  r.addRoutine(
      u,
      "function TryEncodeDateTime(const AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word; out AValue: TDateTime): Boolean;",
      [](HostCall& c) {
        Fields v;
        for (size_t k = 0; k < 7; ++k) v[k] = c.argInt(int(k));
        double out;
        bool ok = encodeFields(v, out);
        // AValue is written only when the fields encode.
        if (ok) c.arg(7).setReal(out);
        c.returnBool(ok);
      });
  r.addRoutine(u,
               "procedure DecodeDateTime(const AValue: TDateTime; out AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word);",
               [](HostCall& c) {
                 Fields v = fieldsOf(c.argReal(0));
                 // The seven out arguments start at index 1, after AValue.
                 for (size_t k = 0; k < 7; ++k) c.arg(int(k) + 1).setInt(v[k]);
               });
  r.addRoutine(u, "function DateOf(const AValue: TDateTime): TDateTime;",
               [](HostCall& c) { c.returnReal(double(dayNumber(c.argReal(0)))); });
  r.addRoutine(u, "function TimeOf(const AValue: TDateTime): TDateTime;", [](HostCall& c) {
    double v = c.argReal(0);
    dayNumber(v);
    // The fraction after the whole days: 45000.75 gives 0.75.
    c.returnReal(v - std::trunc(v));
  });
  r.addRoutine(u, "function Today: TDateTime;", [](HostCall& c) { c.returnReal(std::floor(nowAsDateTime())); });
  r.addRoutine(u, "function Yesterday: TDateTime;", [](HostCall& c) { c.returnReal(std::floor(nowAsDateTime()) - 1); });
  r.addRoutine(u, "function Tomorrow: TDateTime;", [](HostCall& c) { c.returnReal(std::floor(nowAsDateTime()) + 1); });
  r.addRoutine(u, "function IsToday(const AValue: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(dayNumber(c.argReal(0)) == int64_t(std::floor(nowAsDateTime()))); });
  r.addRoutine(u, "function IsSameDay(const AValue, ABasis: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(dayNumber(c.argReal(0)) == dayNumber(c.argReal(1))); });

  // Starts and ends: the first moment, or the last millisecond.
  auto dayOf = [](HostCall& c, int64_t day, bool end) { c.returnReal(fromDayNumber(day, end ? kLastMsOfDay : 0)); };
  for (bool end : {false, true}) {
    std::string what = end ? "EndOf" : "StartOf";
    r.addRoutine(u, "function " + what + "TheDay(const AValue: TDateTime): TDateTime;",
                 [dayOf, end](HostCall& c) { dayOf(c, dayNumber(c.argReal(0)), end); });
    r.addRoutine(u, "function " + what + "TheWeek(const AValue: TDateTime): TDateTime;", [dayOf, end](HostCall& c) {
      // Subtracting the ISO weekday and adding 1 lands on Monday. The end adds 6 days to reach
      // Sunday at 23:59:59.999.
      int64_t day = dayNumber(c.argReal(0)) - isoDayOfWeek(decodeDateTime(c.argReal(0))) + 1;
      dayOf(c, end ? day + 6 : day, end);
    });
    auto month = [dayOf, end](HostCall& c, int64_t y, int64_t m) {
      double d;
      // The end uses the month's last day. The clamp only keeps daysInMonth's argument in 1 to 12,
      // so a month out of range still reaches encodeDate, fails there and raises.
      if (!encodeDate(y, m, end ? daysInMonth(y, std::clamp<int64_t>(m, 1, 12)) : 1, d))
        c.raise("Invalid argument to date encode", "EConvertError");
      // d is a whole-day serial, so the cast loses nothing.
      dayOf(c, int64_t(d), end);
    };
    r.addRoutine(u, "function " + what + "TheMonth(const AValue: TDateTime): TDateTime;", [month](HostCall& c) {
      DateParts p = decodeDateTime(c.argReal(0));
      month(c, p.y, p.mo);
    });
    r.addRoutine(u, "function " + what + "AMonth(const AYear, AMonth: Word): TDateTime;",
                 [month](HostCall& c) { month(c, c.argInt(0), c.argInt(1)); });
    r.addRoutine(u, "function " + what + "TheYear(const AValue: TDateTime): TDateTime;",
                 [month, end](HostCall& c) { month(c, decodeDateTime(c.argReal(0)).y, end ? 12 : 1); });
    r.addRoutine(u, "function " + what + "AYear(const AYear: Word): TDateTime;",
                 [month, end](HostCall& c) { month(c, c.argInt(0), end ? 12 : 1); });
  }

  // Parts.
  const std::pair<const char*, int DateParts::*> partOf[] = {
      {"YearOf", &DateParts::y},         {"MonthOf", &DateParts::mo},        {"DayOf", &DateParts::d},
      {"HourOf", &DateParts::h},         {"MinuteOf", &DateParts::mi},       {"SecondOf", &DateParts::s},
      {"MilliSecondOf", &DateParts::ms}, {"MonthOfTheYear", &DateParts::mo}, {"DayOfTheMonth", &DateParts::d}};
  // Each table entry becomes a routine returning one DateParts member; MonthOfTheYear and
  // DayOfTheMonth repeat MonthOf and DayOf.
  for (auto& [n, f] : partOf)
    r.addRoutine(u, std::string("function ") + n + "(const AValue: TDateTime): Word;",
                 [f = f](HostCall& c) { c.returnInt(decodeDateTime(c.argReal(0)).*f); });
  r.addRoutine(u, "function DayOfTheWeek(const AValue: TDateTime): Word;",
               [](HostCall& c) { c.returnInt(isoDayOfWeek(decodeDateTime(c.argReal(0)))); });
  r.addRoutine(u, "function DayOfTheYear(const AValue: TDateTime): Word;",
               [](HostCall& c) { c.returnInt(dayNumber(c.argReal(0)) - int64_t(firstOfYear(decodeDateTime(c.argReal(0)).y)) + 1); });
  r.addRoutine(u, "function WeekOfTheYear(const AValue: TDateTime): Word; overload;", [](HostCall& c) {
    int year;
    c.returnInt(isoWeek(c.argReal(0), year));
  });
  r.addRoutine(u, "function WeekOfTheYear(const AValue: TDateTime; var AYear: Word): Word; overload;", [](HostCall& c) {
    int year;
    c.returnInt(isoWeek(c.argReal(0), year));
    // AYear receives the ISO year, which can differ near the turn of a year: 2021-01-01 is week 53
    // of 2020.
    c.arg(1).setInt(year);
  });
  r.addRoutine(u, "function IsPM(const AValue: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(decodeDateTime(c.argReal(0)).h >= 12); });
  r.addRoutine(u, "function IsAM(const AValue: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(decodeDateTime(c.argReal(0)).h < 12); });

  // Comparisons to the millisecond, of the days, or of the times of day.
  r.addRoutine(u, "function CompareDateTime(const A, B: TDateTime): TValueRelationship;",
               [](HostCall& c) { c.returnInt(compare(dateTimeToMs(c.argReal(0)), dateTimeToMs(c.argReal(1)))); });
  r.addRoutine(u, "function CompareDate(const A, B: TDateTime): TValueRelationship;",
               [](HostCall& c) { c.returnInt(compare(dayNumber(c.argReal(0)), dayNumber(c.argReal(1)))); });
  r.addRoutine(u, "function CompareTime(const A, B: TDateTime): TValueRelationship;",
               [](HostCall& c) { c.returnInt(compare(timeMs(c.argReal(0)), timeMs(c.argReal(1)))); });
  r.addRoutine(u, "function SameDateTime(const A, B: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(dateTimeToMs(c.argReal(0)) == dateTimeToMs(c.argReal(1))); });
  r.addRoutine(u, "function SameDate(const A, B: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(dayNumber(c.argReal(0)) == dayNumber(c.argReal(1))); });
  r.addRoutine(u, "function SameTime(const A, B: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(timeMs(c.argReal(0)) == timeMs(c.argReal(1))); });

  // Recoding: the same moment with some fields replaced.
  const std::pair<const char*, std::vector<int>> recodes[] = {
      {"RecodeYear(const AValue: TDateTime; const AYear: Word)", {0}},
      {"RecodeMonth(const AValue: TDateTime; const AMonth: Word)", {1}},
      {"RecodeDay(const AValue: TDateTime; const ADay: Word)", {2}},
      {"RecodeHour(const AValue: TDateTime; const AHour: Word)", {3}},
      {"RecodeMinute(const AValue: TDateTime; const AMinute: Word)", {4}},
      {"RecodeSecond(const AValue: TDateTime; const ASecond: Word)", {5}},
      {"RecodeMilliSecond(const AValue: TDateTime; const AMilliSecond: Word)", {6}},
      {"RecodeDate(const AValue: TDateTime; const AYear, AMonth, ADay: Word)", {0, 1, 2}},
      {"RecodeTime(const AValue: TDateTime; const AHour, AMinute, ASecond, AMilliSecond: Word)", {3, 4, 5, 6}},
      {"RecodeDateTime(const AValue: TDateTime; const AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word)",
       {0, 1, 2, 3, 4, 5, 6}}};
  for (auto& [decl, fields] : recodes) {
    // Each entry lists the Fields indices its arguments replace, taken in argument order from
    // index 1.
    r.addRoutine(u, std::string("function ") + decl + ": TDateTime;", [fields = fields](HostCall& c) {
      Fields v = fieldsOf(c.argReal(0));
      for (size_t k = 0; k < fields.size(); ++k)
        if (int64_t x = c.argInt(int(k) + 1); x != kLeaveAsIs) v[size_t(fields[k])] = x;
      double out;
      if (!encodeFields(v, out)) invalidDateTime(c, v);
      c.returnReal(out);
    });
  }

  // What exists, and how long months and years are.
  r.addRoutine(u, "function IsValidDate(const AYear, AMonth, ADay: Word): Boolean;", [](HostCall& c) {
    double d;
    c.returnBool(encodeDate(c.argInt(0), c.argInt(1), c.argInt(2), d));
  });
  // 24:00:00.000 is a valid time, the end of a day.
  auto validTime = [](HostCall& c, int at) {
    double t;
    // The four time fields are read from index at, so IsValidTime passes 0 and IsValidDateTime
    // passes 3.
    int64_t h = c.argInt(at), m = c.argInt(at + 1), s = c.argInt(at + 2), ms = c.argInt(at + 3);
    return encodeTime(h, m, s, ms, t) || (h == 24 && m == 0 && s == 0 && ms == 0);
  };
  r.addRoutine(u, "function IsValidTime(const AHour, AMinute, ASecond, AMilliSecond: Word): Boolean;",
               [validTime](HostCall& c) { c.returnBool(validTime(c, 0)); });
  r.addRoutine(u, "function IsValidDateTime(const AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: Word): Boolean;",
               [validTime](HostCall& c) {
                 double d;
                 // The date is checked first, and && skips the time check when the date fails.
                 c.returnBool(encodeDate(c.argInt(0), c.argInt(1), c.argInt(2), d) && validTime(c, 3));
               });
  r.addRoutine(u, "function DaysInMonth(const AValue: TDateTime): Word;", [](HostCall& c) {
    DateParts p = decodeDateTime(c.argReal(0));
    c.returnInt(daysInMonth(p.y, p.mo));
  });
  r.addRoutine(u, "function DaysInAMonth(const AYear, AMonth: Word): Word;", [](HostCall& c) {
    int64_t m = c.argInt(1);
    // The month is checked before daysInMonth sees it, and an out-of-range month raises
    // EConvertError.
    if (m < 1 || m > 12) c.raise("Invalid argument to date encode", "EConvertError");
    c.returnInt(daysInMonth(c.argInt(0), m));
  });
  r.addRoutine(u, "function DaysInYear(const AValue: TDateTime): Word;",
               [](HostCall& c) { c.returnInt(isLeapYear(decodeDateTime(c.argReal(0)).y) ? 366 : 365); });
  r.addRoutine(u, "function DaysInAYear(const AYear: Word): Word;", [](HostCall& c) { c.returnInt(isLeapYear(c.argInt(0)) ? 366 : 365); });
  r.addRoutine(u, "function IsInLeapYear(const AValue: TDateTime): Boolean;",
               [](HostCall& c) { c.returnBool(isLeapYear(decodeDateTime(c.argReal(0)).y)); });
  r.addRoutine(u, "function WeeksInYear(const AValue: TDateTime): Word;",
               [](HostCall& c) { c.returnInt(weeksInYear(decodeDateTime(c.argReal(0)).y)); });
  r.addRoutine(u, "function WeeksInAYear(const AYear: Word): Word;", [](HostCall& c) { c.returnInt(weeksInYear(c.argInt(0))); });

  // Unix time: seconds since 1970-01-01 00:00.
  r.addRoutine(u, "function DateTimeToUnix(const AValue: TDateTime): Int64;", [](HostCall& c) {
    // Milliseconds since the Unix epoch, with both sides converted the same way, so dates before
    // 1970 give negative values.
    int64_t ms = dateTimeToMs(c.argReal(0)) - dateTimeToMs(double(UnixDateDelta));
    // nearbyint rounds to the nearest second in the current rounding mode, which by default takes
    // halves to even: 1.5 s gives 2 and 2.5 s also gives 2.
    c.returnInt(int64_t(std::nearbyint(double(ms) / 1000.0)));
  });
  r.addRoutine(u, "function UnixToDateTime(const AValue: Int64): TDateTime;", [](HostCall& c) {
    // Seconds become milliseconds past the epoch in 128 bits, and a sum beyond int64 raises
    // EConvertError instead of wrapping.
    Int128 ms = Int128(dateTimeToMs(double(UnixDateDelta))) + Int128(c.argInt(0)) * 1000;
    if (ms > INT64_MAX || ms < INT64_MIN) c.raise("Invalid argument to date encode", "EConvertError");
    c.returnReal(msToDateTime(int64_t(ms)));
  });
}

}  // namespace orv::script
