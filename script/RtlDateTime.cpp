/*
 * Registers the SysUtils date and time routines on a Registry, each as a lambda that reads its
 * arguments from a HostCall and answers through its return calls or by writing var and out
 * arguments. Dates are serial day numbers with the time of day as the fraction. nowAsDateTime
 * reads the local clock into that form for Now, Date and Time. formatDateTime turns a serial into
 * text by walking a format string, using the parts from decodeDateTime and the names, formats and
 * separators of a FormatView.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "script/DateSerial.h"
#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

// Only the characters of s are lowered, so w must be given in lower case. A match that would run
// past the end of s fails, and an empty w always matches.
bool startsWithNoCase(const std::string& s, size_t at, const char* w) {
  for (size_t k = 0; w[k]; ++k)
    if (at + k >= s.size() || std::tolower((unsigned char)s[at + k]) != w[k]) return false;
  return true;
}

}  // namespace

double nowAsDateTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm lt{};
  // localtime_r fills lt for the process's zone, including tm_gmtoff, the zone's offset from UTC
  // in seconds.
  localtime_r(&t, &lt);
  // time_t holds whole seconds, so the milliseconds are taken from the clock separately.
  double ms = double(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // mktime turns the local fields back into epoch seconds and tm_gmtoff adds the offset, giving
  // local wall-clock seconds counted as if they were UTC. At UTC+2, t = 0 gives 7200.
  double secs = double(std::mktime(&lt)) + double(lt.tm_gmtoff) + ms / 1000.0;
  // Seconds become days, and UnixDateDelta, the serial of 1970-01-01, moves the count to the
  // serial epoch. So 7200 seconds give UnixDateDelta + 0.0833.
  return secs / double(SecsPerDay) + double(UnixDateDelta);
}

// The dialect's date format: y, m, d, h, n, s, z runs; mmm/mmmm and ddd/dddd names; am/pm, a/p and
// ampm (which turn h into the 12-hour clock); c, ddddd, dddddd, t and tt for the settings' date and
// time formats; / and : for their date and time separators; quoted text as it is.
std::string formatDateTime(const std::string& fmt, double dt, const FormatView& fs) {
  // Decoded once here; c, ddddd, dddddd and t runs format through recursive calls that decode
  // again.
  const DateParts p = decodeDateTime(dt);
  const int y = p.y, mo = p.mo, d = p.d, h = p.h, mi = p.mi, s = p.s, ms = p.ms, dow = p.dow;
  // The whole string is scanned before any output, so an h that comes before its am/pm, a/p or
  // ampm marker also prints the 12-hour clock.
  bool twelve = false;
  for (size_t k = 0; k < fmt.size(); ++k)
    if (startsWithNoCase(fmt, k, "am/pm") || startsWithNoCase(fmt, k, "a/p") || startsWithNoCase(fmt, k, "ampm")) twelve = true;
  std::string out;
  char buf[32];
  // Set after each letter run the switch handles, but not after quoted text, markers, separators
  // or literal characters. So in h:mm or h mm the m run still counts as following the hour and
  // prints minutes.
  bool lastHour = false;
  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] == '"' || fmt[i] == '\'') {
      char q = fmt[i];
      // An unclosed quote copies the rest of the string; i then passes the end and the loop stops.
      size_t e = fmt.find(q, i + 1);
      if (e == std::string::npos) e = fmt.size();
      out += fmt.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (startsWithNoCase(fmt, i, "am/pm")) {
      // The case of the first letter picks the case of the whole marker: AM/pm prints AM or PM.
      bool upper = std::isupper((unsigned char)fmt[i]);
      out += h < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    if (startsWithNoCase(fmt, i, "ampm")) {
      out += fs.text(h < 12 ? FS::TimeAMString : FS::TimePMString);
      i += 4;
      continue;
    }
    if (startsWithNoCase(fmt, i, "a/p")) {
      bool upper = std::isupper((unsigned char)fmt[i]);
      out += h < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
      i += 3;
      continue;
    }
    // A run is the letter and its repeats with case ignored, so hH is one run of two.
    char c = char(std::tolower((unsigned char)fmt[i]));
    size_t n = 1;
    while (i + n < fmt.size() && std::tolower((unsigned char)fmt[i + n]) == c) ++n;
    // On the 12-hour clock 0 and 12 print as 12 and 13 as 1; without a marker h stays 0 to 23.
    int hour = twelve ? (h % 12 == 0 ? 12 : h % 12) : h;
    switch (c) {
      case 'c':
        out += formatDateTime(fs.text(FS::ShortDateFormat), dt, fs);
        // Milliseconds are not checked, so a time of exactly midnight prints the date alone.
        if (h || mi || s) out += " " + formatDateTime(fs.text(FS::LongTimeFormat), dt, fs);
        break;
      case 'y':
        // One or two y give the year modulo 100 padded to two digits, so 2024 prints as 24; three
        // or more give four digits.
        std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? y % 100 : y);
        out += buf;
        break;
      case 'm':
        // mmm gives the short month name and four or more m the long one.
        if (n >= 3)
          out += fs.name(n == 3 ? FS::ShortMonthNames : FS::LongMonthNames, mo);
        else {
          // After an hour run, m and mm print minutes rather than the month.
          std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", lastHour ? mi : mo);
          out += buf;
        }
        break;
      case 'd':
        // dow counts from 0 for Sunday, so the names are looked up from 1. Five d give the short
        // date format and six or more the long one.
        if (n == 3)
          out += fs.name(FS::ShortDayNames, dow + 1);
        else if (n == 4)
          out += fs.name(FS::LongDayNames, dow + 1);
        else if (n == 5)
          out += formatDateTime(fs.text(FS::ShortDateFormat), dt, fs);
        else if (n >= 6)
          out += formatDateTime(fs.text(FS::LongDateFormat), dt, fs);
        else {
          std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", d);
          out += buf;
        }
        break;
      case 'h':
        std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", hour);
        out += buf;
        break;
      case 'n':
        std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", mi);
        out += buf;
        break;
      case 's':
        std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", s);
        out += buf;
        break;
      case 'z':
        // Only zzz and longer pad to three digits; z and zz print 7 as 7.
        std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", ms);
        out += buf;
        break;
      case 't': out += formatDateTime(fs.text(n >= 2 ? FS::LongTimeFormat : FS::ShortTimeFormat), dt, fs); break;
      case '/':
        // Separator runs skip the lastHour update below, which keeps m after h: meaning minutes.
        out += std::string(n, fs.sep(FS::DateSeparator));
        i += n;
        continue;
      case ':':
        out += std::string(n, fs.sep(FS::TimeSeparator));
        i += n;
        continue;
      default:
        // Any other character, an unknown letter included, is copied as its whole run, as with -
        // or a space.
        out += fmt.substr(i, n);
        i += n;
        continue;
    }
    lastHour = c == 'h';
    i += n;
  }
  return out;
}

void registerDateTime(Registry& r) {
  const std::string u = "SysUtils";
  r.addRoutine(u, "function Now: TDateTime;", [](HostCall& c) { c.returnReal(nowAsDateTime()); });
  r.addRoutine(u, "function Date: TDateTime;", [](HostCall& c) { c.returnReal(std::floor(nowAsDateTime())); });
  r.addRoutine(u, "function EncodeDate(Year, Month, Day: Word): TDateTime;", [](HostCall& c) {
    double v;
    // encodeDate reports failure through its result, and the failure becomes an EConvertError in
    // the script.
    if (!encodeDate(c.argInt(0), c.argInt(1), c.argInt(2), v)) c.raise("Invalid argument to date encode", "EConvertError");
    c.returnReal(v);
  });
  r.addRoutine(u, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", [](HostCall& c) {
    double v;
    if (!encodeTime(c.argInt(0), c.argInt(1), c.argInt(2), c.argInt(3), v)) c.raise("Invalid argument to time encode", "EConvertError");
    c.returnReal(v);
  });
  // formatSettingsOf reads from argument index 2, one past the two declared parameters.
  addWithSettings(r, u, "function FormatDateTime(const Format: string; DateTime: TDateTime): string;",
                  [](HostCall& c) { c.returnStr(formatDateTime(c.argStr(0), c.argReal(1), formatSettingsOf(c, 2))); });
  addWithSettings(r, u, "function DateTimeToStr(DateTime: TDateTime): string;",
                  [](HostCall& c) { c.returnStr(formatDateTime("c", c.argReal(0), formatSettingsOf(c, 1))); });
  addWithSettings(r, u, "function DateToStr(DateTime: TDateTime): string;", [](HostCall& c) {
    FormatView fs = formatSettingsOf(c, 1);
    c.returnStr(formatDateTime(fs.text(FS::ShortDateFormat), c.argReal(0), fs));
  });
  addWithSettings(r, u, "function TimeToStr(DateTime: TDateTime): string;", [](HostCall& c) {
    FormatView fs = formatSettingsOf(c, 1);
    c.returnStr(formatDateTime(fs.text(FS::LongTimeFormat), c.argReal(0), fs));
  });
  r.addRoutine(u, "function Time: TDateTime;", [](HostCall& c) {
    double v = nowAsDateTime();
    c.returnReal(v - std::floor(v));
  });
  // var parameters get the parts in order
  auto decode = [](HostCall& c, std::initializer_list<int DateParts::*> fields) {
    DateParts p = decodeDateTime(c.argReal(0));
    int k = 1;
    for (int DateParts::*f : fields) c.arg(k++).setInt(p.*f);
  };
  r.addRoutine(u, "procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);", [decode](HostCall& c) {
    decode(c, {&DateParts::y, &DateParts::mo, &DateParts::d});
  });
  r.addRoutine(u, "procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", [decode](HostCall& c) {
    decode(c, {&DateParts::h, &DateParts::mi, &DateParts::s, &DateParts::ms});
  });
  r.addRoutine(u, "function DayOfWeek(const DateTime: TDateTime): Word;",
               [](HostCall& c) { c.returnInt(decodeDateTime(c.argReal(0)).dow + 1); });
  // The day is kept, or the month's last day where the new month is shorter; the time is kept.
  r.addRoutine(u, "function IncMonth(const DateTime: TDateTime; NumberOfMonths: Integer = 1): TDateTime;",
               [](HostCall& c) { c.returnReal(addMonths(c.argReal(0), c.argInt(1))); });
  r.addRoutine(u, "function IsLeapYear(Year: Word): Boolean;", [](HostCall& c) { c.returnBool(isLeapYear(c.argInt(0))); });
  r.addRoutine(u, "function TryEncodeDate(Year, Month, Day: Word; out Date: TDateTime): Boolean;", [](HostCall& c) {
    double v;
    bool ok = encodeDate(c.argInt(0), c.argInt(1), c.argInt(2), v);
    // The out argument is written only on success and is left as it was otherwise.
    if (ok) c.arg(3).setReal(v);
    c.returnBool(ok);
  });
  r.addRoutine(u, "function TryEncodeTime(Hour, Min, Sec, MSec: Word; out Time: TDateTime): Boolean;", [](HostCall& c) {
    double v;
    bool ok = encodeTime(c.argInt(0), c.argInt(1), c.argInt(2), c.argInt(3), v);
    if (ok) c.arg(4).setReal(v);
    c.returnBool(ok);
  });
}

}  // namespace orv::script
