#include "script/DateSerial.h"

#include <algorithm>
#include <cmath>

#include "script/Runtime.h"

namespace orv::script {

namespace {

constexpr int64_t kDateDelta = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30

// The date of a day number (days since 1899-12-30, negative before it).
void civilDate(int64_t days, int& y, int& mo, int& d) {
  int64_t z = days - 25569 + 719468;  // to days since 0000-03-01
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t yy = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  mo = int(mp + (mp < 10 ? 3 : -9));
  y = int(yy + (mo <= 2 ? 1 : 0));
}

[[noreturn]] void noDate(double dt) {
  fault("EConvertError", "Invalid date-time value: " + floatToStr(dt));
}

}  // namespace

bool isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int64_t m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

bool dateInRange(double dt) { return std::isfinite(dt) && dt > kMinDateTime - 1 && dt < kMaxDateTime; }

bool encodeDate(int64_t y, int64_t m, int64_t d, double& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  out = double(era * 146097 + doe - 719468 + 25569);
  return true;
}

bool encodeTime(int64_t h, int64_t mi, int64_t s, int64_t ms, double& out) {
  if (h < 0 || mi < 0 || s < 0 || ms < 0 || h > 23 || mi > 59 || s > 59 || ms > 999) return false;
  out = double(((h * 60 + mi) * 60 + s) * 1000 + ms) / double(kMsPerDay);
  return true;
}

double joinDateTime(double date, double time) { return date < 0 ? date - time : date + time; }

DateParts decodeDateTime(double dt) {
  if (!dateInRange(dt)) noDate(dt);
  double day = std::trunc(dt);
  int64_t total = int64_t(std::llround(std::fabs(dt - day) * double(kMsPerDay)));
  if (total >= kMsPerDay) total = kMsPerDay - 1;
  DateParts p;
  civilDate(int64_t(day), p.y, p.mo, p.d);
  p.h = int(total / 3600000);
  p.mi = int(total / 60000 % 60);
  p.s = int(total / 1000 % 60);
  p.ms = int(total % 1000);
  p.dow = int(((int64_t(day) - 1) % 7 + 7) % 7);
  return p;
}

double addMonths(double dt, int64_t months) {
  DateParts p = decodeDateTime(dt);
  int64_t m = int64_t(p.y) * 12 + (p.mo - 1) + months;
  int64_t ny = m >= 0 ? m / 12 : (m - 11) / 12, nm = m - ny * 12 + 1;
  double day;
  if (ny < 1 || ny > 9999 || !encodeDate(ny, nm, std::min<int64_t>(p.d, daysInMonth(ny, nm)), day))
    fault("EConvertError", "Invalid argument to date encode");
  return joinDateTime(day, std::fabs(dt - std::trunc(dt)));
}

int64_t dateTimeToMs(double dt) {
  if (!dateInRange(dt)) noDate(dt);
  double day = std::trunc(dt);
  return (int64_t(day) + kDateDelta) * kMsPerDay + int64_t(std::llround(std::fabs(dt - day) * double(kMsPerDay)));
}

double msToDateTime(int64_t ms) {
  int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  return joinDateTime(double(days - kDateDelta), double(ms - days * kMsPerDay) / double(kMsPerDay));
}

}  // namespace orv::script
