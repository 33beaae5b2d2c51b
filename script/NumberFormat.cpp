/*
 * Turns numbers into text for Format's % specifiers, FormatFloat patterns and FloatToStrF. Each
 * value first becomes a Number: its magnitude's decimal digits with a power of ten, its sign and
 * its double value. roundDecimal rounds those digits half away from zero. fixedText, exponentText
 * and scientificText then build text with '.' as the decimal point and ',' between groups, and
 * localized maps both to the settings' separators at the end. formatText walks the format string
 * once, taking arguments in order unless an index moves the position.
 */
#include "script/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "script/Runtime.h"

namespace orv::script {

namespace {

std::string thousands(const std::string& digits) {
  // "1234567.89" -> "1,234,567.89"
  size_t dot = digits.find('.');
  std::string ip = digits.substr(0, dot), fp = dot == std::string::npos ? "" : digits.substr(dot);
  bool neg = !ip.empty() && ip[0] == '-';
  if (neg) ip = ip.substr(1);
  std::string out;
  for (size_t k = 0; k < ip.size(); ++k) {
    // A comma goes before each digit that has a multiple of three digits after it: for "1234567"
    // (size 7) that is before k = 1 and k = 4, giving "1,234,567".
    if (k && (ip.size() - k) % 3 == 0) out += ',';
    out += ip[k];
  }
  return (neg ? "-" : "") + out + fp;
}

// Reals and strings raise EConvertError; any other value gives its integer field as it stands.
int64_t asInt(const Value& v) {
  if (v.isReal()) fault("EConvertError", "Format: invalid argument type for an integer format");
  if (v.t == VT::Str) fault("EConvertError", "Format: invalid argument type for an integer format");
  return v.i;
}
const Value& realArg(const Value& v) {
  if (v.t == VT::Str) fault("EConvertError", "Format: invalid argument type for a float format");
  return v;
}

// The decimal digits of a finite |v| to `sig` significant digits: v = 0.digits * 10^exp10. Fifteen
// are what a double holds.
struct Decimal {
  std::string digits;
  int exp10 = 0;
};

Decimal decimalOf(double v, int sig = 15) {
  char buf[64];
  // "%.*e" with sig - 1 decimals prints sig significant digits as d.ddd…e±xx. Dropping the point
  // and adding one to the exponent gives the 0.digits form: 123.0 gives digits "123000000000000"
  // and exp10 3.
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, std::fabs(v));
  Decimal d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  d.exp10 = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  // All-zero digits (v = 0) get exp10 1, so zero reads as "0." with nothing shifted.
  if (d.digits.find_first_not_of('0') == std::string::npos) d.exp10 = 1;
  return d;
}

// Keeps `keep` digits, rounding half away from zero as the dialect's Format does.
void roundDecimal(Decimal& d, int keep) {
  // keep < 0 means every digit lies below the last place kept, so the result is zero.
  if (keep < 0) {
    d.digits = "0";
    d.exp10 = 1;
    return;
  }
  // Asking for more digits than are held pads with zeros and needs no rounding.
  if (size_t(keep) >= d.digits.size()) {
    d.digits.append(size_t(keep) - d.digits.size(), '0');
    return;
  }
  bool up = d.digits[size_t(keep)] >= '5';
  d.digits.resize(size_t(keep));
  if (!up) {
    // keep = 0 that rounds down leaves no digits, so it becomes zero.
    if (d.digits.empty()) {
      d.digits = "0";
      d.exp10 = 1;
    }
    return;
  }
  int k = keep - 1;
  // Trailing nines carry. If the carry runs off the front, a leading 1 goes in and the exponent
  // grows, and the last digit is dropped so that `keep` digits stay: "999" kept to 2 becomes "10"
  // with exp10 one higher.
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

// A number to write: the digits of its magnitude, its sign and its value. A Currency's digits are
// exact; a double's are read to eighteen digits, so that fixed-point texts round the stored value
// (1.005 is stored as 1.00499999...) as the dialect's extended-precision formatting does.
struct Number {
  Decimal d;
  bool neg = false;
  double value = 0;
};

Number numberOf(double v) { return {decimalOf(v, 18), v < 0, v}; }

// A Currency holds its amount times 10000, so its digits are exact and the point sits four digits
// from the right: 12345 gives digits "12345", exp10 1, that is 1.2345.
Number numberOf(const Value& v) {
  if (v.t != VT::Cur) return numberOf(v.asReal());
  // Negating in unsigned arithmetic also handles the most negative value.
  uint64_t u = v.i < 0 ? 0 - uint64_t(v.i) : uint64_t(v.i);
  Number n;
  n.d.digits = std::to_string(u);
  n.d.exp10 = u == 0 ? 1 : int(n.d.digits.size()) - 4;
  n.neg = v.i < 0;
  n.value = v.asReal();
  return n;
}

Number magnitude(Number n) {
  n.neg = false;
  n.value = std::fabs(n.value);
  return n;
}

std::string fixedText(const Number& n, int prec) {
  if (!std::isfinite(n.value)) return notFinite(n.value);
  Decimal d = n.d;
  // Keeping exp10 + prec digits rounds at the prec-th place after the point.
  roundDecimal(d, d.exp10 + prec);
  std::string ip, fp;
  for (int k = 0; k < d.exp10; ++k) ip += size_t(k) < d.digits.size() ? d.digits[size_t(k)] : '0';
  if (ip.empty()) ip = "0";
  for (int k = 0; k < prec; ++k) {
    int at = d.exp10 + k;
    // Positions below zero are the zeros between the point and the first digit. For 0.0123 with
    // prec 3, the digits "12" with exp10 -1 give fp "012", so the text is "0.012".
    fp += at >= 0 && size_t(at) < d.digits.size() ? d.digits[size_t(at)] : '0';
  }
  // A value that rounds to all zeros is written without a minus: -0.001 with two places gives
  // "0.00".
  bool zero = (ip + fp).find_first_not_of('0') == std::string::npos;
  return (n.neg && !zero ? "-" : "") + ip + (prec > 0 ? "." + fp : "");
}

// A number text made with '.' and ',' in the separators of the settings.
std::string localized(std::string t, const FormatView& fs) {
  char dec = fs.sep(FS::DecimalSeparator), group = fs.sep(FS::ThousandSeparator);
  // One pass maps each original character only once, so settings that swap '.' and ',' do not
  // collide.
  for (char& c : t) c = c == '.' ? dec : c == ',' ? group : c;
  return t;
}

// Money: the number with thousands separators and the currency string placed as CurrencyFormat (or,
// for a negative amount, NegCurrFormat) says.
std::string moneyText(const Number& v, int decimals, const FormatView& fs) {
  if (!std::isfinite(v.value)) return notFinite(v.value);
  std::string n = localized(thousands(fixedText(v, decimals)), fs);
  const std::string& c = fs.text(FS::CurrencyString);
  if (n.empty() || n[0] != '-') {
    // Only the low two bits of CurrencyFormat choose the placement.
    switch (fs.number(FS::CurrencyFormat) & 3) {
      case 0: return c + n;
      case 1: return n + c;
      case 2: return c + " " + n;
      default: return n + " " + c;
    }
  }
  // The minus is taken off, and NegCurrFormat places the sign or parentheses itself; values from
  // 15 up use the last form.
  n.erase(0, 1);
  switch (fs.number(FS::NegCurrFormat)) {
    case 0: return "(" + c + n + ")";
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    default: return "(" + n + " " + c + ")";
  }
}

// d.dddE+ddd: `digits` significant digits in all, the exponent with a sign and at least three digits.
std::string scientificText(double v, int digits) {
  if (!std::isfinite(v)) return notFinite(v);
  // decimalOf reads fifteen digits, so asking for 16 to 18 pads zeros. For 1234.5 with 3 digits
  // the result is "1.23E+003".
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

// d.ddd...E+xx with `sig` significant digits, an exponent of at least `expDigits` digits, and its sign
// always (the exponent form) or only when negative (the general form, whose trailing zeros go).
std::string exponentText(const Number& v, int sig, int expDigits, bool general) {
  Decimal d = v.d;
  roundDecimal(d, sig);
  bool zero = d.digits.find_first_not_of('0') == std::string::npos;
  int e = zero ? 0 : d.exp10 - 1;
  std::string m = d.digits.substr(0, 1), frac = d.digits.substr(1, size_t(sig - 1));
  // In the general form, 1200 with sig 4 keeps "1200", drops the fraction's zeros and gives
  // "1.2E3".
  if (general) frac.erase(frac.find_last_not_of('0') + 1);
  if (!frac.empty()) m += "." + frac;
  std::string ex = std::to_string(e < 0 ? -e : e);
  if (int(ex.size()) < expDigits) ex = std::string(size_t(expDigits) - ex.size(), '0') + ex;
  return (v.neg && !zero ? "-" : "") + m + "E" + (e < 0 ? "-" : general ? "" : "+") + ex;
}

// FloatToStrF without settings: 0 general, 1 exponent, 2 fixed, 3 number.
std::string canonicalFloatToStrF(const Number& v, int format, int precision, int digits) {
  switch (format) {
    case 0: {
      Decimal d = v.d;
      roundDecimal(d, precision);
      bool zero = d.digits.find_first_not_of('0') == std::string::npos;
      // Exponent form is used once the rounded value needs more integer digits than precision
      // allows (1e20 at precision 15 has exp10 21), or for magnitudes below 0.00001.
      if (!zero && (d.exp10 > precision || std::fabs(v.value) < 0.00001)) return exponentText(v, precision, digits, true);
      // precision - exp10 decimals keeps precision significant digits in all. The zeros and point
      // left at the end are then trimmed, and a negative that rounds to nothing becomes "0".
      std::string t = fixedText(v, std::max(0, precision - d.exp10));
      if (t.find('.') != std::string::npos) t.erase(t.find_last_not_of('0') + 1);
      if (!t.empty() && t.back() == '.') t.pop_back();
      return t == "-0" ? "0" : t;
    }
    // The exponent form gets at most four exponent digits.
    case 1: return exponentText(v, precision, std::min(digits, 4), false);
    case 2: return fixedText(v, digits);
    default: return thousands(fixedText(v, digits));
  }
}

}  // namespace

// FloatToStrF: 0 general, 1 exponent, 2 fixed, 3 number, 4 currency.
std::string floatToStrF(const Value& value, int format, int precision, int digits, const FormatView& fs) {
  Number v = numberOf(value);
  if (!std::isfinite(v.value)) return notFinite(v.value);
  // Currency builds its text from the settings itself, so it is not localized again.
  if (format == 4) return moneyText(v, digits, fs);
  return localized(canonicalFloatToStrF(v, format, precision, digits), fs);
}

// FormatFloat: up to three sections (positive;negative;zero) of 0 # . , E+ E- and quoted text.
std::string formatFloat(const std::string& fmt, const Value& value, const FormatView& fs) {
  const Number v = numberOf(value);
  if (!std::isfinite(v.value)) return notFinite(v.value);
  // Sections split at ';' outside quotes. Quoted text is kept with its quotes for render, and an
  // unclosed quote runs to the end.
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
  // An empty first section falls back to the shortest general text.
  if (sections[0].empty()) return localized(floatToStr(v.value), fs);
  auto render = [&fs](const std::string& pat, Number x, bool& isZero) {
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
          // minFrac ends up at the last '0' after the point; '#' after it only shows digits that
          // are not zero.
          if (ch == '0') minFrac = maxFrac;
        } else {
          ++intDigits;
          // Integer placeholders count as required from the first '0' on, so "#0#" requires two
          // digits.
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
      int lead = std::max(1, intDigits);
      bool zero = x.d.digits.find_first_not_of('0') == std::string::npos;
      // The value is scaled so that `lead` digits stand before the point. With "0.00E+00" and
      // 12345: lead 1, exp10 5, e10 4, x = 1.2345, and the text is "1.23E+04".
      e10 = zero ? 0 : x.d.exp10 - lead;
      x = numberOf(zero ? 0 : x.value / std::pow(10.0, e10));
    }
    std::string t = fixedText(magnitude(x), maxFrac);
    size_t dot = t.find('.');
    ip = t.substr(0, dot);
    fp = dot == std::string::npos ? "" : t.substr(dot + 1);
    while (int(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    isZero = (ip + fp).find_first_not_of('0') == std::string::npos;
    // Without a required integer digit a bare zero goes, so "#.##" writes 0.5 as ".5".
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
        // The whole number goes where the first placeholder stands; later placeholders add
        // nothing, and literals keep their place without their quotes.
        if (!numberDone) out += localized(ip + (fp.empty() ? "" : "." + fp), fs) + ex;
        numberDone = true;
        if (ch == 'E' || ch == 'e') ++i;
      } else {
        out += ch;
      }
    }
    return out;
  };
  bool zero = false;
  bool neg = v.neg;
  // A negative value with a non-empty second section uses it, without a minus. Only if that rounds
  // to zero and a third section exists does the value go on to the zero rule below.
  if (neg && sections.size() >= 2 && !sections[1].empty()) {
    std::string t = render(sections[1], magnitude(v), zero);
    if (!zero || sections.size() < 3 || sections[2].empty()) return t;
  }
  std::string t = render(sections[0], magnitude(v), zero);
  if (zero && sections.size() >= 3 && !sections[2].empty()) return render(sections[2], numberOf(0.0), zero);
  // The minus is added only when the first section has to serve for a negative value.
  return (neg && !(sections.size() >= 2 && !sections[1].empty()) ? "-" : "") + t;
}

std::string floatText(double v, const FormatView& fs) { return localized(floatToStr(v), fs); }

std::string formatArgs(const std::string& fmt, const Value& args, const FormatView& fs) {
  static const std::vector<Value> none;
  ArrayData* a = arrOf(args);
  // A value that is no array gives an empty argument list, so every specifier that needs an
  // argument raises EConvertError.
  if (!a) return formatText(fmt, none, {}, fs);
  std::vector<bool> narrow;
  // Elements stored as Integer are marked narrow, so %x prints them as 32-bit: -1 gives
  // "FFFFFFFF".
  for (uint8_t t : a->vtypes) narrow.push_back(t == kVtInteger);
  return formatText(fmt, a->items, narrow, fs);
}

// Each specifier reads %[index:][-][width][.prec]type.
std::string formatText(const std::string& fmt, const std::vector<Value>& args, const std::vector<bool>& widths, const FormatView& fs) {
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
    // A '*' takes the next argument, clamped to ±100000; written digits are capped at 100000. The
    // lambda reports whether a number was there.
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
    // A number is an index only when ':' follows. Otherwise both the position and the argument
    // counter are rewound, since a '*' may have taken an argument. Arguments after an index
    // continue from it.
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
    // An argument bound by reference is read through its target.
    const Value& a = args[argi++].t == VT::Ref ? *args[argi - 1].ref : args[argi - 1];
    std::string piece;
    char buf[512];
    switch (t) {
      case 'd': {
        int64_t v = asInt(a);
        std::snprintf(buf, sizeof buf, "%lld", (long long)(v < 0 ? -v : v));
        piece = buf;
        // Zeros pad the magnitude before the sign goes on: "%.4d" with -5 gives "-0005".
        if (prec > 0 && int(piece.size()) < prec) piece = std::string(size_t(prec) - piece.size(), '0') + piece;
        if (v < 0) piece = "-" + piece;
        break;
      }
      case 'u':
        // The 64-bit integer is read as unsigned, so -1 prints as 18446744073709551615.
        std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)asInt(a));
        piece = buf;
        break;
      case 'x': {
        int64_t v = asInt(a);
        // Without a width flag, a value that fits in 32 bits is printed as a 32-bit pattern.
        bool narrow = argi - 1 < widths.size() ? widths[argi - 1] : v >= INT32_MIN && v <= INT32_MAX;
        std::snprintf(buf, sizeof buf, "%llX", narrow ? (unsigned long long)uint32_t(v) : (unsigned long long)v);
        piece = buf;
        if (prec > 0 && int(piece.size()) < prec) piece = std::string(size_t(prec) - piece.size(), '0') + piece;
        break;
      }
      // Fixed and number formats default to two decimals and allow at most 30.
      case 'f': piece = localized(fixedText(numberOf(realArg(a)), prec < 0 ? 2 : std::min(prec, 30)), fs); break;
      case 'e': piece = localized(scientificText(realArg(a).asReal(), prec < 0 ? 15 : prec), fs); break;
      case 'g': piece = localized(floatToStr(realArg(a).asReal()), fs); break;
      case 'n': piece = localized(thousands(fixedText(numberOf(realArg(a)), prec < 0 ? 2 : std::min(prec, 30))), fs); break;
      // Without a precision, money takes CurrencyDecimals from the settings.
      case 'm': piece = moneyText(numberOf(realArg(a)), prec < 0 ? int(fs.number(FS::CurrencyDecimals)) : std::min(prec, 30), fs); break;
      case 's':
        if (a.t != VT::Str && a.t != VT::Empty && a.t != VT::Null)
          fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
        piece = valueToText(a);
        // For strings, the precision is a maximum length.
        if (prec >= 0 && size_t(prec) < piece.size()) piece = piece.substr(0, size_t(prec));
        break;
      case 'p':
        std::snprintf(buf, sizeof buf, "%016llX", (unsigned long long)a.i);
        piece = buf;
        break;
      default: fault("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
    }
    // Width pads with spaces, on the right for '-', and never shortens the piece.
    if (int(piece.size()) < width) {
      std::string pad(size_t(width) - piece.size(), ' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace orv::script
