#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "script/HostCall.h"
#include "script/NumberText.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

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

// The decimal digits of a finite |v| to `sig` significant digits: v = 0.digits * 10^exp10. Fifteen
// are what a double holds; fixed-point texts round from eighteen, so that they round the stored
// value (1.005 is stored as 1.00499999...) as the dialect's extended-precision formatting does.
struct Decimal {
  std::string digits;
  int exp10 = 0;
};

Decimal decimalOf(double v, int sig = 15) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, std::fabs(v));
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

std::string currencyText(double v, int decimals);
std::string notFinite(double v) { return std::isnan(v) ? "NAN" : v > 0 ? "INF" : "-INF"; }

std::string fixedText(double v, int prec) {
  if (!std::isfinite(v)) return notFinite(v);
  Decimal d = decimalOf(v, 18);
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

// The engine's currency: "¥" before the number with thousands separators.
std::string currencyText(double v, int decimals) { return "¥" + thousands(fixedText(v, decimals)); }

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

// CompareStr: the difference of the first bytes that differ, else of the lengths.
int64_t compareBytes(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return int64_t((unsigned char)a[k]) - int64_t((unsigned char)b[k]);
  return int64_t(a.size()) - int64_t(b.size());
}

// The Ansi comparisons sort as a word list does: letters alphabetically whatever their case, then
// (for the case-sensitive form) lower case before upper case. -1, 0 or 1.
int64_t collate(const std::string& a, const std::string& b, bool caseSensitive) {
  int64_t d = compareBytes(asciiLower(a), asciiLower(b));
  if (d == 0 && caseSensitive) d = -compareBytes(a, b);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

std::string quoted(const std::string& s, char q) {
  std::string o(1, q);
  for (char ch : s) {
    if (ch == q) o += q;
    o += ch;
  }
  return o + q;
}

// FillChar with zero: every number, text and flag inside the variable back to its empty value.
void zeroFill(Value& v) {
  switch (v.t) {
    case VT::Int: case VT::Bool: v.i = 0; break;
    case VT::Real: case VT::Date: v.r = 0; break;
    case VT::Str: v.s.clear(); break;
    case VT::Arr:
      if (ArrayData* a = arrOf(v)) for (Value& x : a->items) zeroFill(x);
      break;
    case VT::Rec:
      if (RecordData* r = recOf(v)) for (Value& x : r->fields) zeroFill(x);
      break;
    default: break;
  }
}

// d.ddd...E+xx with `sig` significant digits, an exponent of at least `expDigits` digits, and its sign
// always (the exponent form) or only when negative (the general form, whose trailing zeros go).
std::string exponentText(double v, int sig, int expDigits, bool general) {
  Decimal d = decimalOf(v, 18);
  roundDecimal(d, sig);
  bool zero = d.digits.find_first_not_of('0') == std::string::npos;
  int e = zero ? 0 : d.exp10 - 1;
  std::string m = d.digits.substr(0, 1), frac = d.digits.substr(1, size_t(sig - 1));
  if (general) frac.erase(frac.find_last_not_of('0') + 1);
  if (!frac.empty()) m += "." + frac;
  std::string ex = std::to_string(e < 0 ? -e : e);
  if (int(ex.size()) < expDigits) ex = std::string(size_t(expDigits) - ex.size(), '0') + ex;
  return (v < 0 && !zero ? "-" : "") + m + "E" + (e < 0 ? "-" : general ? "" : "+") + ex;
}

// FloatToStrF: 0 general, 1 exponent, 2 fixed, 3 number, 4 currency.
std::string floatToStrF(double v, int format, int precision, int digits) {
  if (!std::isfinite(v)) return notFinite(v);
  switch (format) {
    case 0: {
      Decimal d = decimalOf(v, 18);
      roundDecimal(d, precision);
      bool zero = d.digits.find_first_not_of('0') == std::string::npos;
      if (!zero && (d.exp10 > precision || std::fabs(v) < 0.00001)) return exponentText(v, precision, digits, true);
      std::string t = fixedText(v, std::max(0, precision - d.exp10));
      if (t.find('.') != std::string::npos) t.erase(t.find_last_not_of('0') + 1);
      if (!t.empty() && t.back() == '.') t.pop_back();
      return t == "-0" ? "0" : t;
    }
    case 1: return exponentText(v, precision, std::min(digits, 4), false);
    case 2: return fixedText(v, digits);
    case 3: return thousands(fixedText(v, digits));
    default: return currencyText(v, digits);
  }
}

// FormatFloat: up to three sections (positive;negative;zero) of 0 # . , E+ E- and quoted text.
std::string formatFloat(const std::string& fmt, double v) {
  if (!std::isfinite(v)) return notFinite(v);
  std::vector<std::string> sections(1);
  for (size_t i = 0; i < fmt.size(); ++i) {
    char ch = fmt[i];
    if (ch == '"' || ch == '\'') {
      size_t e = fmt.find(ch, i + 1);
      if (e == std::string::npos) e = fmt.size() - 1;
      sections.back() += fmt.substr(i, e - i + 1);
      i = e;
    } else if (ch == ';') {
      sections.emplace_back();
    } else {
      sections.back() += ch;
    }
  }
  if (sections[0].empty()) return floatToStr(v);
  auto render = [](const std::string& pat, double x, bool& isZero) {
    // the shape of the pattern
    int intDigits = 0, minInt = 0, minFrac = 0, maxFrac = 0, expDigits = 0;
    bool point = false, group = false, sci = false, expPlus = false;
    for (size_t i = 0; i < pat.size(); ++i) {
      char ch = pat[i];
      if (ch == '"' || ch == '\'') {
        size_t e = pat.find(ch, i + 1);
        i = e == std::string::npos ? pat.size() : e;
      } else if ((ch == 'E' || ch == 'e') && i + 1 < pat.size() && (pat[i + 1] == '+' || pat[i + 1] == '-') && !sci) {
        sci = true;
        expPlus = pat[i + 1] == '+';
        for (i += 2; i < pat.size() && pat[i] == '0'; ++i) ++expDigits;
        --i;
      } else if (ch == '0' || ch == '#') {
        if (sci) continue;
        if (point) {
          ++maxFrac;
          if (ch == '0') minFrac = maxFrac;
        } else {
          ++intDigits;
          if (ch == '0' || minInt) ++minInt;
        }
      } else if (ch == '.') {
        point = true;
      } else if (ch == ',') {
        group = true;
      }
    }
    // the digits
    std::string ip, fp, ex;
    int e10 = 0;
    if (sci) {
      Decimal d = decimalOf(x, 18);
      int lead = std::max(1, intDigits);
      bool zero = d.digits.find_first_not_of('0') == std::string::npos;
      e10 = zero ? 0 : d.exp10 - lead;
      x = zero ? 0 : x / std::pow(10.0, e10);
    }
    std::string t = fixedText(std::fabs(x), maxFrac);
    size_t dot = t.find('.');
    ip = t.substr(0, dot);
    fp = dot == std::string::npos ? "" : t.substr(dot + 1);
    while (int(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    isZero = (ip + fp).find_first_not_of('0') == std::string::npos;
    if (ip == "0" && minInt == 0) ip.clear();
    if (int(ip.size()) < minInt) ip = std::string(size_t(minInt) - ip.size(), '0') + ip;
    if (group && ip.size() > 3) ip = thousands(ip);
    if (sci) {
      ex = std::to_string(e10 < 0 ? -e10 : e10);
      if (int(ex.size()) < expDigits) ex = std::string(size_t(expDigits) - ex.size(), '0') + ex;
      ex = std::string("E") + (e10 < 0 ? "-" : expPlus ? "+" : "") + ex;
    }
    // the text: literals where they stand, the number where its first placeholder stands
    std::string out;
    bool numberDone = false;
    for (size_t i = 0; i < pat.size(); ++i) {
      char ch = pat[i];
      if (ch == '"' || ch == '\'') {
        size_t e = pat.find(ch, i + 1);
        if (e == std::string::npos) e = pat.size();
        out += pat.substr(i + 1, e - i - 1);
        i = e;
      } else if (ch == '0' || ch == '#' || ch == '.' || ch == ',' ||
                 ((ch == 'E' || ch == 'e') && sci && i + 1 < pat.size() && (pat[i + 1] == '+' || pat[i + 1] == '-'))) {
        if (!numberDone) out += ip + (fp.empty() ? "" : "." + fp) + ex;
        numberDone = true;
        if (ch == 'E' || ch == 'e') ++i;
      } else {
        out += ch;
      }
    }
    return out;
  };
  bool zero = false;
  bool neg = v < 0;
  if (neg && sections.size() >= 2 && !sections[1].empty()) {
    std::string t = render(sections[1], -v, zero);
    if (!zero || sections.size() < 3 || sections[2].empty()) return t;
  }
  std::string t = render(sections[0], std::fabs(v), zero);
  if (zero && sections.size() >= 3 && !sections[2].empty()) return render(sections[2], 0, zero);
  return (neg && !(sections.size() >= 2 && !sections[1].empty()) ? "-" : "") + t;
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

std::string replaceText(const std::string& s, const std::string& from, const std::string& to, bool anyCase, bool all) {
  if (from.empty()) return s;
  const std::string hay = anyCase ? asciiLower(s) : s, needle = anyCase ? asciiLower(from) : from;
  std::string out;
  size_t pos = 0;
  for (size_t p; (p = hay.find(needle, pos)) != std::string::npos;) {
    out += s.substr(pos, p - pos) + to;
    pos = p + needle.size();
    if (!all) break;
  }
  return out + s.substr(pos);
}

std::string formatArgs(const std::string& fmt, const Value& args) {
  static const std::vector<Value> none;
  ArrayData* a = arrOf(args);
  if (!a) return formatText(fmt, none);
  std::vector<bool> narrow;
  for (uint8_t t : a->vtypes) narrow.push_back(t == kVtInteger);
  return formatText(fmt, a->items, narrow);
}

std::string formatText(const std::string& fmt, const std::vector<Value>& args, const std::vector<bool>& widths) {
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
        int64_t v = asInt(a);
        bool narrow = argi - 1 < widths.size() ? widths[argi - 1] : v >= INT32_MIN && v <= INT32_MAX;
        std::snprintf(buf, sizeof buf, "%llX", narrow ? (unsigned long long)uint32_t(v) : (unsigned long long)v);
        piece = buf;
        if (prec > 0 && int(piece.size()) < prec) piece = std::string(size_t(prec) - piece.size(), '0') + piece;
        break;
      }
      case 'f': piece = fixedText(asReal(a), prec < 0 ? 2 : std::min(prec, 30)); break;
      case 'e': piece = scientificText(asReal(a), prec < 0 ? 15 : prec); break;
      case 'g': piece = floatToStr(asReal(a)); break;
      case 'n': piece = thousands(fixedText(asReal(a), prec < 0 ? 2 : std::min(prec, 30))); break;
      case 'm': piece = currencyText(asReal(a), prec < 0 ? 2 : std::min(prec, 30)); break;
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
  // The conversions read as Val does: hexadecimal after $, x or 0x, using all 32 (or 64) bits.
  auto strToInt = [](HostCall& c, int bits) {
    int64_t v;
    if (readInteger(c.argStr(0), bits, v) != 0) c.raise("'" + c.argStr(0) + "' is not a valid integer value", "EConvertError");
    c.returnInt(v);
  };
  auto strToIntDef = [](HostCall& c, int bits) {
    int64_t v;
    c.returnInt(readInteger(c.argStr(0), bits, v) == 0 ? v : c.argInt(1));
  };
  r.addRoutine(u, "function StrToInt(const S: string): Integer;", [strToInt](HostCall& c) { strToInt(c, 32); });
  r.addRoutine(u, "function StrToInt64(const S: string): Int64;", [strToInt](HostCall& c) { strToInt(c, 64); });
  r.addRoutine(u, "function StrToIntDef(const S: string; Default: Integer): Integer;", [strToIntDef](HostCall& c) { strToIntDef(c, 32); });
  r.addRoutine(u, "function StrToInt64Def(const S: string; Default: Int64): Int64;", [strToIntDef](HostCall& c) { strToIntDef(c, 64); });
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
    c.returnStr(formatArgs(c.argStr(0), c.arg(1)));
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
  r.addRoutine(u, "function UpperCase(const S: string): string;", [](HostCall& c) { c.returnStr(asciiUpper(c.argStr(0))); });
  r.addRoutine(u, "function LowerCase(const S: string): string;", [](HostCall& c) { c.returnStr(asciiLower(c.argStr(0))); });
  r.addRoutine(u, "function AnsiUpperCase(const S: string): string;", [](HostCall& c) { c.returnStr(asciiUpper(c.argStr(0))); });
  r.addRoutine(u, "function AnsiLowerCase(const S: string): string;", [](HostCall& c) { c.returnStr(asciiLower(c.argStr(0))); });
  r.addRoutine(u, "function SameText(const S1, S2: string): Boolean;", [](HostCall& c) { c.returnBool(asciiLower(c.argStr(0)) == asciiLower(c.argStr(1))); });
  r.addRoutine(u, "function CompareText(const S1, S2: string): Integer;", [](HostCall& c) { c.returnInt(compareBytes(asciiUpper(c.argStr(0)), asciiUpper(c.argStr(1)))); });
  r.addRoutine(u, "function CompareStr(const S1, S2: string): Integer;", [](HostCall& c) { c.returnInt(compareBytes(c.argStr(0), c.argStr(1))); });
  r.addRoutine(u, "function QuotedStr(const S: string): string;", [](HostCall& c) { c.returnStr(quoted(c.argStr(0), '\'')); });
  r.addEnum(u, "TReplaceFlag", {"rfReplaceAll", "rfIgnoreCase"});
  r.addType(u, "TReplaceFlags = set of TReplaceFlag");
  r.addRoutine(u, "function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;", [](HostCall& c) {
    SetData* f = setOf(c.arg(3));
    c.returnStr(replaceText(c.argStr(0), c.argStr(1), c.argStr(2), f && f->has(1), f && f->has(0)));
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
  r.addRoutine(u, "procedure Sleep(Milliseconds: Cardinal);", [](HostCall& c) {
    c.sleep(c.argInt(0));
  });
  r.addRoutine(u, "function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;", [](HostCall& c) {
    c.returnStr(c.argBool(1) ? (c.argBool(0) ? "True" : "False") : (c.argBool(0) ? "-1" : "0"));
  });

  // Try forms: the reading of the raising forms, told instead of raised; Value is untouched on failure.
  auto tryInt = [](HostCall& c, int bits) {
    int64_t v;
    bool ok = readInteger(c.argStr(0), bits, v) == 0;
    if (ok) c.arg(1).setInt(v);
    c.returnBool(ok);
  };
  r.addRoutine(u, "function TryStrToInt(const S: string; out Value: Integer): Boolean;", [tryInt](HostCall& c) { tryInt(c, 32); });
  r.addRoutine(u, "function TryStrToInt64(const S: string; out Value: Int64): Boolean;", [tryInt](HostCall& c) { tryInt(c, 64); });
  r.addRoutine(u, "function TryStrToFloat(const S: string; out Value: Double): Boolean;", [](HostCall& c) {
    double v;
    bool ok = parseFloatStrict(c.argStr(0), v);
    if (ok) c.arg(1).setReal(v);
    c.returnBool(ok);
  });
  // True and False in any case, or a number (anything but zero is True).
  auto strToBool = [](const std::string& s, bool& out) {
    std::string l = asciiLower(s);
    double v;
    if (l == "true") out = true;
    else if (l == "false") out = false;
    else if (parseFloatStrict(s, v)) out = v != 0;
    else return false;
    return true;
  };
  r.addRoutine(u, "function StrToBool(const S: string): Boolean;", [strToBool](HostCall& c) {
    bool b;
    if (!strToBool(c.argStr(0), b)) c.raise("'" + c.argStr(0) + "' is not a valid boolean value", "EConvertError");
    c.returnBool(b);
  });
  r.addRoutine(u, "function StrToBoolDef(const S: string; const Default: Boolean): Boolean;", [strToBool](HostCall& c) {
    bool b;
    c.returnBool(strToBool(c.argStr(0), b) ? b : c.argBool(1));
  });
  r.addEnum(u, "TFloatFormat", {"ffGeneral", "ffExponent", "ffFixed", "ffNumber", "ffCurrency"});
  r.addRoutine(u, "function FloatToStrF(Value: Double; Format: TFloatFormat; Precision, Digits: Integer): string;", [](HostCall& c) {
    c.returnStr(floatToStrF(c.argReal(0), int(c.argInt(1)), int(std::clamp<int64_t>(c.argInt(2), 1, 18)), int(std::clamp<int64_t>(c.argInt(3), 0, 18))));
  });
  r.addRoutine(u, "function FormatFloat(const Format: string; Value: Double): string;", [](HostCall& c) {
    c.returnStr(formatFloat(c.argStr(0), c.argReal(1)));
  });
  r.addType(u, "TSysCharSet = set of Char");
  r.addRoutine(u, "function CharInSet(C: Char; const CharSet: TSysCharSet): Boolean;", [](HostCall& c) {
    SetData* set = setOf(c.arg(1));
    c.returnBool(set && set->has(c.argInt(0)));
  });
  // FillChar fills a string's characters; any other variable it can only clear (with zero).
  auto fill = [](HostCall& c) {
    Value& x = c.arg(0);
    int64_t n = c.argInt(1), v = c.argInt(2) & 0xFF;
    if (x.t == VT::Str) {
      for (int64_t k = 0; k < n && size_t(k) < x.s.size(); ++k) x.s[size_t(k)] = char(v);
      return;
    }
    if (n <= 0) return;
    if (v != 0) c.raise("FillChar can fill only a string with a value other than zero", "EArgumentException");
    zeroFill(x);
  };
  r.addRoutine(u, "procedure FillChar(var X; Count: Integer; Value: Byte); overload;", fill);
  r.addRoutine(u, "procedure FillChar(var X; Count: Integer; Value: Char); overload;", fill);
  r.addRoutine(u, "function LastDelimiter(const Delimiters, S: string): Integer;", [](HostCall& c) {
    size_t p = c.argStr(1).find_last_of(c.argStr(0));
    c.returnInt(p == std::string::npos || c.argStr(0).empty() ? 0 : int64_t(p + 1));
  });
  r.addRoutine(u, "function AnsiQuotedStr(const S: string; Quote: Char): string;", [](HostCall& c) { c.returnStr(quoted(c.argStr(0), char(c.argInt(1)))); });
  // The text between the quotes with doubled quotes made single; S itself when it is not quoted.
  r.addRoutine(u, "function AnsiDequotedStr(const S: string; AQuote: Char): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    char q = char(c.argInt(1));
    if (s.empty() || s[0] != q) return c.returnStr(s);
    std::string out;
    size_t i = 1;
    for (; i < s.size(); ++i) {
      if (s[i] == q) {
        if (i + 1 < s.size() && s[i + 1] == q) {
          out += q;
          ++i;
          continue;
        }
        break;
      }
      out += s[i];
    }
    bool atEnd = i + 1 >= s.size();
    c.returnStr((out.empty() || atEnd) && s.back() != q ? s : out);
  });
  r.addRoutine(u, "function AnsiCompareText(const S1, S2: string): Integer;", [](HostCall& c) { c.returnInt(collate(c.argStr(0), c.argStr(1), false)); });
  r.addRoutine(u, "function AnsiCompareStr(const S1, S2: string): Integer;", [](HostCall& c) { c.returnInt(collate(c.argStr(0), c.argStr(1), true)); });
  r.addRoutine(u, "function AnsiSameText(const S1, S2: string): Boolean;", [](HostCall& c) { c.returnBool(asciiLower(c.argStr(0)) == asciiLower(c.argStr(1))); });
  r.addRoutine(u, "function AnsiSameStr(const S1, S2: string): Boolean;", [](HostCall& c) { c.returnBool(c.argStr(0) == c.argStr(1)); });
}

}  // namespace orv::script
