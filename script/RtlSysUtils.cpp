#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}
std::string lowerS(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}
bool blank(char c) { return (unsigned char)c <= ' '; }

std::string thousands(const std::string& digits) {
  // "1234567.89" -> "1,234,567.89"
  size_t dot = digits.find('.');
  std::string ip = digits.substr(0, dot), fp = dot == std::string::npos ? "" : digits.substr(dot);
  bool neg = !ip.empty() && ip[0] == '-';
  if (neg) ip = ip.substr(1);
  std::string out;
  for (size_t k = 0; k < ip.size(); ++k) {
    if (k && (ip.size() - k) % 3 == 0) out += ',';
    out += ip[k];
  }
  return (neg ? "-" : "") + out + fp;
}

int64_t asInt(const Value& v) {
  if (v.t == VT::Real || v.t == VT::Date) fault("EConvertError", "Format: invalid argument type for an integer format");
  if (v.t == VT::Str) fault("EConvertError", "Format: invalid argument type for an integer format");
  return v.i;
}
double asReal(const Value& v) {
  if (v.t == VT::Str) fault("EConvertError", "Format: invalid argument type for a float format");
  return v.asReal();
}

// The decimal digits of a finite |v| to the 15 significant digits a double holds: v = 0.digits * 10^exp10.
struct Decimal {
  std::string digits;
  int exp10 = 0;
};

Decimal decimalOf(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  Decimal d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  d.exp10 = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  if (d.digits.find_first_not_of('0') == std::string::npos) d.exp10 = 1;
  return d;
}

// Keeps `keep` digits, rounding half away from zero as the dialect's Format does.
void roundDecimal(Decimal& d, int keep) {
  if (keep < 0) {
    d.digits = "0";
    d.exp10 = 1;
    return;
  }
  if (size_t(keep) >= d.digits.size()) {
    d.digits.append(size_t(keep) - d.digits.size(), '0');
    return;
  }
  bool up = d.digits[size_t(keep)] >= '5';
  d.digits.resize(size_t(keep));
  if (!up) {
    if (d.digits.empty()) { d.digits = "0"; d.exp10 = 1; }
    return;
  }
  int k = keep - 1;
  for (; k >= 0 && d.digits[size_t(k)] == '9'; --k) d.digits[size_t(k)] = '0';
  if (k >= 0) {
    ++d.digits[size_t(k)];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    ++d.exp10;
    if (keep > 0) d.digits.pop_back();
  }
}

std::string notFinite(double v) { return std::isnan(v) ? "NAN" : v > 0 ? "INF" : "-INF"; }

std::string fixedText(double v, int prec) {
  if (!std::isfinite(v)) return notFinite(v);
  Decimal d = decimalOf(v);
  roundDecimal(d, d.exp10 + prec);
  std::string ip, fp;
  for (int k = 0; k < d.exp10; ++k) ip += size_t(k) < d.digits.size() ? d.digits[size_t(k)] : '0';
  if (ip.empty()) ip = "0";
  for (int k = 0; k < prec; ++k) {
    int at = d.exp10 + k;
    fp += at >= 0 && size_t(at) < d.digits.size() ? d.digits[size_t(at)] : '0';
  }
  bool zero = (ip + fp).find_first_not_of('0') == std::string::npos;
  return (v < 0 && !zero ? "-" : "") + ip + (prec > 0 ? "." + fp : "");
}

// d.dddE+ddd: `digits` significant digits in all, the exponent with a sign and at least three digits.
std::string scientificText(double v, int digits) {
  if (!std::isfinite(v)) return notFinite(v);
  digits = std::clamp(digits, 1, 18);
  Decimal d = decimalOf(v);
  roundDecimal(d, digits);
  bool zero = d.digits.find_first_not_of('0') == std::string::npos;
  int e = zero ? 0 : d.exp10 - 1;
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%03d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  std::string m = d.digits.substr(0, 1) + (digits > 1 ? "." + d.digits.substr(1) : "");
  return (v < 0 && !zero ? "-" : "") + m + ex;
}

// Leading blanks are allowed, as the dialect's conversion allows them; trailing ones are not.
bool parseIntStrict(const std::string& s, int64_t& out) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  if (b == e) return false;
  std::string t = s.substr(b, e - b);
  bool neg = false;
  size_t k = 0;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    k = 1;
  }
  bool hex = k < t.size() && t[k] == '$';
  if (!hex && k + 1 < t.size() && t[k] == '0' && (t[k + 1] == 'x' || t[k + 1] == 'X')) {
    hex = true;
    ++k;
  }
  if (hex) ++k;
  if (k >= t.size()) return false;
  uint64_t v = 0;
  for (; k < t.size(); ++k) {
    char c = t[k];
    int d = c >= '0' && c <= '9' ? c - '0' : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    if (d < 0) return false;
    uint64_t base = hex ? 16 : 10;
    if (v > (UINT64_MAX - uint64_t(d)) / base) return false;
    v = v * base + uint64_t(d);
  }
  if (!hex && v > uint64_t(INT64_MAX) + (neg ? 1 : 0)) return false;
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

bool parseFloatStrict(const std::string& s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  if (b == e) return false;
  std::string t = s.substr(b, e - b);
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end && !*end;
}

}  // namespace

std::string formatText(const std::string& fmt, const std::vector<Value>& args) {
  std::string out;
  size_t argi = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= fmt.size()) fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    auto number = [&](int& v) {
      if (i < fmt.size() && fmt[i] == '*') {
        if (argi >= args.size()) fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
        v = int(std::clamp<int64_t>(asInt(args[argi++]), -100000, 100000));
        ++i;
        return true;
      }
      bool any = false;
      v = 0;
      while (i < fmt.size() && std::isdigit((unsigned char)fmt[i])) {
        v = std::min(v * 10 + (fmt[i] - '0'), 100000);
        ++i;
        any = true;
      }
      return any;
    };
    int n1 = 0;
    size_t save = i, saveArg = argi;
    if (number(n1) && i < fmt.size() && fmt[i] == ':') {
      argi = size_t(n1);
      ++i;
    } else {
      i = save;
      argi = saveArg;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, prec = -1;
    number(width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      number(prec);
    }
    if (i >= fmt.size()) fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
    char t = char(std::tolower((unsigned char)fmt[i]));
    if (argi >= args.size()) fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
    const Value& a = args[argi++].t == VT::Ref ? *args[argi - 1].ref : args[argi - 1];
    std::string piece;
    char buf[512];
    switch (t) {
      case 'd': {
        int64_t v = asInt(a);
        std::snprintf(buf, sizeof buf, "%lld", (long long)(v < 0 ? -v : v));
        piece = buf;
        if (prec > 0 && int(piece.size()) < prec) piece = std::string(size_t(prec) - piece.size(), '0') + piece;
        if (v < 0) piece = "-" + piece;
        break;
      }
      case 'u': std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)asInt(a)); piece = buf; break;
      case 'x': {
        std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)asInt(a));
        piece = buf;
        if (prec > 0 && int(piece.size()) < prec) piece = std::string(size_t(prec) - piece.size(), '0') + piece;
        break;
      }
      case 'f': piece = fixedText(asReal(a), prec < 0 ? 2 : std::min(prec, 30)); break;
      case 'e': piece = scientificText(asReal(a), prec < 0 ? 15 : prec); break;
      case 'g': piece = floatToStr(asReal(a)); break;
      case 'n': piece = thousands(fixedText(asReal(a), prec < 0 ? 2 : std::min(prec, 30))); break;
      case 'm': piece = "¥" + thousands(fixedText(asReal(a), prec < 0 ? 2 : std::min(prec, 30))); break;
      case 's':
        if (a.t != VT::Str && a.t != VT::Empty && a.t != VT::Null) fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
        piece = valueToText(a);
        if (prec >= 0 && size_t(prec) < piece.size()) piece = piece.substr(0, size_t(prec));
        break;
      case 'p': std::snprintf(buf, sizeof buf, "%016llX", (unsigned long long)a.i); piece = buf; break;
      default: fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
    }
    if (int(piece.size()) < width) {
      std::string pad(size_t(width) - piece.size(), ' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

double nowAsDateTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  double ms = double(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  double secs = double(std::mktime(&lt)) + double(lt.tm_gmtoff) + ms / 1000.0;
  return secs / 86400.0 + 25569.0;
}

namespace {
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August",
                                   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool startsWithNoCase(const std::string& s, size_t at, const char* w) {
  for (size_t k = 0; w[k]; ++k)
    if (at + k >= s.size() || std::tolower((unsigned char)s[at + k]) != w[k]) return false;
  return true;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int64_t y, int64_t m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}
}  // namespace

// The dialect's date format: y, m, d, h, n, s, z runs; mmm/mmmm and ddd/dddd names; am/pm and a/p
// (which turn h into the 12-hour clock); c for the whole date and time; quoted text as it is.
std::string formatDateTime(const std::string& fmt, double dt) {
  int y, mo, d, h, mi, s, ms, dow;
  decodeDateTime(dt, y, mo, d, h, mi, s, ms, dow);
  bool twelve = false;
  for (size_t k = 0; k < fmt.size(); ++k)
    if (startsWithNoCase(fmt, k, "am/pm") || startsWithNoCase(fmt, k, "a/p")) twelve = true;
  std::string out;
  char buf[32];
  bool lastHour = false;
  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] == '"' || fmt[i] == '\'') {
      char q = fmt[i];
      size_t e = fmt.find(q, i + 1);
      if (e == std::string::npos) e = fmt.size();
      out += fmt.substr(i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    if (startsWithNoCase(fmt, i, "am/pm")) {
      bool upper = std::isupper((unsigned char)fmt[i]);
      out += h < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      i += 5;
      continue;
    }
    if (startsWithNoCase(fmt, i, "a/p")) {
      bool upper = std::isupper((unsigned char)fmt[i]);
      out += h < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
      i += 3;
      continue;
    }
    char c = char(std::tolower((unsigned char)fmt[i]));
    size_t n = 1;
    while (i + n < fmt.size() && std::tolower((unsigned char)fmt[i + n]) == c) ++n;
    int hour = twelve ? (h % 12 == 0 ? 12 : h % 12) : h;
    switch (c) {
      case 'c': out += formatDateTime(dt == std::floor(dt) ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", dt); break;
      case 'y': std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? y % 100 : y); out += buf; break;
      case 'm':
        if (n >= 3) out += n == 3 ? kShortMonths[mo - 1] : kLongMonths[mo - 1];
        else { std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", lastHour ? mi : mo); out += buf; }
        break;
      case 'd':
        if (n == 3) out += kShortDays[dow];
        else if (n >= 4) out += kLongDays[dow];
        else { std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", d); out += buf; }
        break;
      case 'h': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", hour); out += buf; break;
      case 'n': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", mi); out += buf; break;
      case 's': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", s); out += buf; break;
      case 'z': std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", ms); out += buf; break;
      default: out += fmt.substr(i, n); i += n; continue;
    }
    lastHour = c == 'h';
    i += n;
  }
  return out;
}

void registerSysUtils(Registry& r) {
  const std::string u = "SysUtils";
  r.addRoutine(u, "function IntToStr(Value: Int64): string;", [](HostCall& c) { c.returnStr(std::to_string(c.argInt(0))); });
  // An Integer shows its 32 bits, an Int64 its 64.
  auto hex = [](HostCall& c, uint64_t bits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", int(std::clamp<int64_t>(c.argInt(1), 0, 16)), (unsigned long long)bits);
    c.returnStr(buf);
  };
  r.addRoutine(u, "function IntToHex(Value: Integer; Digits: Integer): string; overload;", [hex](HostCall& c) { hex(c, uint32_t(c.argInt(0))); });
  r.addRoutine(u, "function IntToHex(Value: Int64; Digits: Integer): string; overload;", [hex](HostCall& c) { hex(c, uint64_t(c.argInt(0))); });
  auto strToInt = [](HostCall& c, int64_t lo, int64_t hi) {
    int64_t v;
    if (!parseIntStrict(c.argStr(0), v) || v < lo || v > hi) c.raise("'" + c.argStr(0) + "' is not a valid integer value", "EConvertError");
    c.returnInt(v);
  };
  auto strToIntDef = [](HostCall& c, int64_t lo, int64_t hi) {
    int64_t v;
    c.returnInt(parseIntStrict(c.argStr(0), v) && v >= lo && v <= hi ? v : c.argInt(1));
  };
  r.addRoutine(u, "function StrToInt(const S: string): Integer;", [strToInt](HostCall& c) { strToInt(c, INT32_MIN, INT32_MAX); });
  r.addRoutine(u, "function StrToInt64(const S: string): Int64;", [strToInt](HostCall& c) { strToInt(c, INT64_MIN, INT64_MAX); });
  r.addRoutine(u, "function StrToIntDef(const S: string; Default: Integer): Integer;", [strToIntDef](HostCall& c) { strToIntDef(c, INT32_MIN, INT32_MAX); });
  r.addRoutine(u, "function StrToInt64Def(const S: string; Default: Int64): Int64;", [strToIntDef](HostCall& c) { strToIntDef(c, INT64_MIN, INT64_MAX); });
  r.addRoutine(u, "function FloatToStr(Value: Double): string;", [](HostCall& c) { c.returnStr(floatToStr(c.argReal(0))); });
  r.addRoutine(u, "function StrToFloat(const S: string): Double;", [](HostCall& c) {
    double v;
    if (!parseFloatStrict(c.argStr(0), v)) c.raise("'" + c.argStr(0) + "' is not a valid floating point value", "EConvertError");
    c.returnReal(v);
  });
  r.addRoutine(u, "function StrToFloatDef(const S: string; Default: Double): Double;", [](HostCall& c) {
    double v;
    c.returnReal(parseFloatStrict(c.argStr(0), v) ? v : c.argReal(1));
  });
  r.addRoutine(u, "function Format(const Fmt: string; const Args: array of const): string;", [](HostCall& c) {
    ArrayData* a = arrOf(c.arg(1));
    static const std::vector<Value> none;
    c.returnStr(formatText(c.argStr(0), a ? a->items : none));
  });
  r.addRoutine(u, "function Trim(const S: string): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    c.returnStr(s.substr(b, e - b));
  });
  r.addRoutine(u, "function TrimLeft(const S: string): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t b = 0;
    while (b < s.size() && blank(s[b])) ++b;
    c.returnStr(s.substr(b));
  });
  r.addRoutine(u, "function TrimRight(const S: string): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t e = s.size();
    while (e > 0 && blank(s[e - 1])) --e;
    c.returnStr(s.substr(0, e));
  });
  r.addRoutine(u, "function UpperCase(const S: string): string;", [](HostCall& c) { c.returnStr(upper(c.argStr(0))); });
  r.addRoutine(u, "function LowerCase(const S: string): string;", [](HostCall& c) { c.returnStr(lowerS(c.argStr(0))); });
  r.addRoutine(u, "function AnsiUpperCase(const S: string): string;", [](HostCall& c) { c.returnStr(upper(c.argStr(0))); });
  r.addRoutine(u, "function AnsiLowerCase(const S: string): string;", [](HostCall& c) { c.returnStr(lowerS(c.argStr(0))); });
  r.addRoutine(u, "function SameText(const S1, S2: string): Boolean;", [](HostCall& c) { c.returnBool(lowerS(c.argStr(0)) == lowerS(c.argStr(1))); });
  r.addRoutine(u, "function CompareText(const S1, S2: string): Integer;", [](HostCall& c) { c.returnInt(lowerS(c.argStr(0)).compare(lowerS(c.argStr(1)))); });
  r.addRoutine(u, "function CompareStr(const S1, S2: string): Integer;", [](HostCall& c) { c.returnInt(c.argStr(0).compare(c.argStr(1))); });
  r.addRoutine(u, "function QuotedStr(const S: string): string;", [](HostCall& c) {
    std::string o = "'";
    for (char ch : c.argStr(0)) {
      if (ch == '\'') o += '\'';
      o += ch;
    }
    c.returnStr(o + "'");
  });
  r.addEnum(u, "TReplaceFlag", {"rfReplaceAll", "rfIgnoreCase"});
  r.addType(u, "TReplaceFlags = set of TReplaceFlag");
  r.addRoutine(u, "function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    const std::string& oldP = c.argStr(1);
    SetData* f = setOf(c.arg(3));
    bool all = f && f->has(0), icase = f && f->has(1);
    if (oldP.empty()) return c.returnStr(s);
    std::string hay = icase ? lowerS(s) : s, needle = icase ? lowerS(oldP) : oldP;
    std::string out;
    size_t pos = 0;
    for (;;) {
      size_t p = hay.find(needle, pos);
      if (p == std::string::npos) break;
      out += s.substr(pos, p - pos) + c.argStr(2);
      pos = p + needle.size();
      if (!all) break;
    }
    c.returnStr(out + s.substr(pos));
  });
  r.addRoutine(u, "function FileExists(const FileName: string): Boolean;", [](HostCall& c) {
    struct stat st;
    c.returnBool(::stat(c.argStr(0).c_str(), &st) == 0 && S_ISREG(st.st_mode));
  });
  r.addRoutine(u, "function DirectoryExists(const Directory: string): Boolean;", [](HostCall& c) {
    struct stat st;
    c.returnBool(::stat(c.argStr(0).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  });
  auto lastSep = [](const std::string& s) {
    size_t p = s.find_last_of("/\\");
    return p;
  };
  r.addRoutine(u, "function ExtractFileName(const FileName: string): string;", [lastSep](HostCall& c) {
    size_t p = lastSep(c.argStr(0));
    c.returnStr(p == std::string::npos ? c.argStr(0) : c.argStr(0).substr(p + 1));
  });
  r.addRoutine(u, "function ExtractFilePath(const FileName: string): string;", [lastSep](HostCall& c) {
    size_t p = lastSep(c.argStr(0));
    c.returnStr(p == std::string::npos ? std::string() : c.argStr(0).substr(0, p + 1));
  });
  r.addRoutine(u, "function ExtractFileExt(const FileName: string): string;", [lastSep](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t d = s.rfind('.'), p = lastSep(s);
    c.returnStr(d == std::string::npos || (p != std::string::npos && d < p) ? std::string() : s.substr(d));
  });
  r.addRoutine(u, "function ChangeFileExt(const FileName, Extension: string): string;", [lastSep](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t d = s.rfind('.'), p = lastSep(s);
    std::string base = d == std::string::npos || (p != std::string::npos && d < p) ? s : s.substr(0, d);
    c.returnStr(base + c.argStr(1));
  });
  r.addRoutine(u, "function Now: TDateTime;", [](HostCall& c) { c.returnReal(nowAsDateTime()); });
  r.addRoutine(u, "function Date: TDateTime;", [](HostCall& c) { c.returnReal(std::floor(nowAsDateTime())); });
  r.addRoutine(u, "function EncodeDate(Year, Month, Day: Word): TDateTime;", [](HostCall& c) {
    int64_t y = c.argInt(0), m = c.argInt(1), d = c.argInt(2);
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) c.raise("Invalid argument to date encode", "EConvertError");
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    c.returnReal(double(era * 146097 + doe - 719468 + 25569));
  });
  r.addRoutine(u, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", [](HostCall& c) {
    int64_t h = c.argInt(0), m = c.argInt(1), s = c.argInt(2), ms = c.argInt(3);
    if (h > 23 || m > 59 || s > 59 || ms > 999) c.raise("Invalid argument to time encode", "EConvertError");
    c.returnReal(double(((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0);
  });
  r.addRoutine(u, "function FormatDateTime(const Format: string; DateTime: TDateTime): string;", [](HostCall& c) {
    c.returnStr(formatDateTime(c.argStr(0), c.argReal(1)));
  });
  r.addRoutine(u, "function DateTimeToStr(DateTime: TDateTime): string;", [](HostCall& c) {
    double v = c.argReal(0);
    c.returnStr(formatDateTime(v == std::floor(v) ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", v));
  });
  r.addRoutine(u, "function DateToStr(DateTime: TDateTime): string;", [](HostCall& c) { c.returnStr(formatDateTime("yyyy-mm-dd", c.argReal(0))); });
  r.addRoutine(u, "function TimeToStr(DateTime: TDateTime): string;", [](HostCall& c) { c.returnStr(formatDateTime("hh:nn:ss", c.argReal(0))); });
  r.addRoutine(u, "procedure Sleep(Milliseconds: Cardinal);", [](HostCall& c) {
    c.sleep(c.argInt(0));
  });
  r.addRoutine(u, "function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;", [](HostCall& c) {
    c.returnStr(c.argBool(1) ? (c.argBool(0) ? "True" : "False") : (c.argBool(0) ? "-1" : "0"));
  });
}

}  // namespace orv::script
