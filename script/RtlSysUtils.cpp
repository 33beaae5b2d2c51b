/*
 * Registers the SysUtils routines of the script runtime: number and currency conversion and
 * formatting, trimming, case, comparison, replacement, file-name and file-system queries, FillChar
 * and quoting. It also defines replaceText, the search-and-replace helper that StringReplace here,
 * the StrUtils replace routines and TStringBuilder.Replace all call. Routines that use format
 * settings are added with addWithSettings and read them with formatSettingsOf(c, k), where k is
 * the position just after the declared parameters. Integer and currency text goes to readInteger,
 * where 0 means success, and to readCurrency, where true means success.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "script/Currency.h"
#include "script/HostCall.h"
#include "script/NumberText.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

// Every byte up to and including the space counts as blank, control characters included. Because
// of the unsigned cast, bytes from 0x80 up do not.
bool blank(char c) { return (unsigned char)c <= ' '; }

// The result is the difference of the first unequal bytes, read as unsigned, or else the
// difference in length. It is not cut to -1, 0 or 1: "ab" against "abc" gives -1, and "b" against
// "a" gives 1.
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
  // The tie-break is negated. For example, "apple" against "Apple" is equal once lowered, and
  // compareBytes gives 'a' - 'A' = 32, which becomes -32 and then -1, so the lower-case word sorts
  // first.
  if (d == 0 && caseSensitive) d = -compareBytes(a, b);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Each quote character inside is doubled, so "it's" with ' becomes 'it''s'.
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
  // Arrays and records keep their sizes, and each element is cleared in turn. Kinds not listed
  // here are left as they are.
  switch (v.t) {
    case VT::Int:
    case VT::Bool:
    case VT::Cur: v.i = 0; break;
    case VT::Real:
    case VT::Date: v.r = 0; break;
    case VT::Str: v.s.clear(); break;
    case VT::Arr:
      if (ArrayData* a = arrOf(v))
        for (Value& x : a->items) zeroFill(x);
      break;
    case VT::Rec:
      if (RecordData* r = recOf(v))
        for (Value& x : r->fields) zeroFill(x);
      break;
    default: break;
  }
}

// StrToFloat's reading: blanks around the number, whose decimal point is the settings' separator.
bool parseFloatStrict(const std::string& s, double& out, const FormatView& fs) {
  // Blanks at both ends are stripped, and a text that is empty or all blank is not a number.
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  if (b == e) return false;
  std::string t = s.substr(b, e - b);
  char dec = fs.sep(FS::DecimalSeparator);
  // When the separator is not '.', a '.' in the text is refused, and the separator is turned into
  // '.' for readReal. With ',', "1,5" reads as 1.5 and "1.5" fails. With '.', the text goes to
  // readReal unchanged.
  if (dec != '.') {
    if (t.find('.') != std::string::npos) return false;
    std::replace(t.begin(), t.end(), dec, '.');
  }
  // Only a result of 0 from readReal counts as a number.
  return readReal(t, out) == 0;
}

}  // namespace

std::string replaceText(const std::string& s, const std::string& from, const std::string& to, bool anyCase, bool all) {
  // An empty pattern would match everywhere, so the text comes back unchanged.
  if (from.empty()) return s;
  // Matches are found in the lowered copies, but the pieces are copied from s, so unmatched text
  // keeps its case. This relies on asciiLower leaving every byte at its position.
  const std::string hay = anyCase ? asciiLower(s) : s, needle = anyCase ? asciiLower(from) : from;
  std::string out;
  size_t pos = 0;
  // Matches do not overlap and run left to right: "aaa" with "aa" replaced by "b" gives "ba".
  // Without all, the loop stops after the first match.
  for (size_t p; (p = hay.find(needle, pos)) != std::string::npos;) {
    out += s.substr(pos, p - pos) + to;
    pos = p + needle.size();
    if (!all) break;
  }
  return out + s.substr(pos);
}

void registerSysUtils(Registry& r) {
  const std::string u = "SysUtils";
  r.addRoutine(u, "function IntToStr(Value: Int64): string;", [](HostCall& c) { c.returnStr(std::to_string(c.argInt(0))); });
  // An Integer shows its 32 bits, an Int64 its 64.
  auto hex = [](HostCall& c, uint64_t bits) {
    char buf[32];
    // Digits, clamped to 0..16, is a minimum width with zero padding. An Integer -1 is masked to
    // 32 bits and shows as FFFFFFFF even with Digits 2, while an Int64 -1 shows sixteen F digits.
    // 32 bytes hold the widest result.
    std::snprintf(buf, sizeof buf, "%0*llX", int(std::clamp<int64_t>(c.argInt(1), 0, 16)), (unsigned long long)bits);
    c.returnStr(buf);
  };
  r.addRoutine(u, "function IntToHex(Value: Integer; Digits: Integer): string; overload;",
               [hex](HostCall& c) { hex(c, uint32_t(c.argInt(0))); });
  r.addRoutine(u, "function IntToHex(Value: Int64; Digits: Integer): string; overload;",
               [hex](HostCall& c) { hex(c, uint64_t(c.argInt(0))); });
  // The conversions read as Val does: hexadecimal after $, x or 0x, using all 32 (or 64) bits.
  auto strToInt = [](HostCall& c, int bits) {
    int64_t v;
    // bits is 32 for StrToInt and 64 for StrToInt64; any nonzero reading result raises
    // EConvertError quoting S.
    if (readInteger(c.argStr(0), bits, v) != 0) c.raise("'" + c.argStr(0) + "' is not a valid integer value", "EConvertError");
    c.returnInt(v);
  };
  auto strToIntDef = [](HostCall& c, int bits) {
    int64_t v;
    // On a failed reading, the Default argument is returned unchanged.
    c.returnInt(readInteger(c.argStr(0), bits, v) == 0 ? v : c.argInt(1));
  };
  r.addRoutine(u, "function StrToInt(const S: string): Integer;", [strToInt](HostCall& c) { strToInt(c, 32); });
  r.addRoutine(u, "function StrToInt64(const S: string): Int64;", [strToInt](HostCall& c) { strToInt(c, 64); });
  r.addRoutine(u, "function StrToIntDef(const S: string; Default: Integer): Integer;", [strToIntDef](HostCall& c) { strToIntDef(c, 32); });
  r.addRoutine(u, "function StrToInt64Def(const S: string; Default: Int64): Int64;", [strToIntDef](HostCall& c) { strToIntDef(c, 64); });
  // An unsigned 32-bit value shows as such; a wider one is read as unsigned 64 bits.
  r.addRoutine(u, "function UIntToStr(Value: Cardinal): string; overload;",
               [](HostCall& c) { c.returnStr(std::to_string(uint32_t(c.argInt(0)))); });
  r.addRoutine(u, "function UIntToStr(Value: UInt64): string; overload;",
               [](HostCall& c) { c.returnStr(std::to_string(uint64_t(c.argInt(0)))); });
  addWithSettings(r, u, "function FloatToStr(Value: Double): string;",
                  [](HostCall& c) { c.returnStr(floatText(c.argReal(0), formatSettingsOf(c, 1))); });
  addWithSettings(r, u, "function StrToFloat(const S: string): Double;", [](HostCall& c) {
    double v;
    if (!parseFloatStrict(c.argStr(0), v, formatSettingsOf(c, 1)))
      c.raise("'" + c.argStr(0) + "' is not a valid floating point value", "EConvertError");
    c.returnReal(v);
  });
  addWithSettings(r, u, "function StrToFloatDef(const S: string; const Default: Double): Double;", [](HostCall& c) {
    double v;
    c.returnReal(parseFloatStrict(c.argStr(0), v, formatSettingsOf(c, 2)) ? v : c.argReal(1));
  });
  addWithSettings(r, u, "function Format(const Fmt: string; const Args: array of const): string;",
                  [](HostCall& c) { c.returnStr(formatArgs(c.argStr(0), c.arg(1), formatSettingsOf(c, 2))); });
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
  r.addRoutine(u, "function SameText(const S1, S2: string): Boolean;",
               [](HostCall& c) { c.returnBool(asciiLower(c.argStr(0)) == asciiLower(c.argStr(1))); });
  // Both texts are upper-cased before comparing, and the raw byte difference is returned. This
  // matters for characters between 'Z' and 'a': "_" against "a" compares 0x5F with 0x41 and gives
  // a positive result.
  r.addRoutine(u, "function CompareText(const S1, S2: string): Integer;",
               [](HostCall& c) { c.returnInt(compareBytes(asciiUpper(c.argStr(0)), asciiUpper(c.argStr(1)))); });
  r.addRoutine(u, "function CompareStr(const S1, S2: string): Integer;",
               [](HostCall& c) { c.returnInt(compareBytes(c.argStr(0), c.argStr(1))); });
  r.addRoutine(u, "function QuotedStr(const S: string): string;", [](HostCall& c) { c.returnStr(quoted(c.argStr(0), '\'')); });
  r.addEnum(u, "TReplaceFlag", {"rfReplaceAll", "rfIgnoreCase"});
  r.addType(u, "TReplaceFlags = set of TReplaceFlag");
  r.addRoutine(u, "function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;", [](HostCall& c) {
    SetData* f = setOf(c.arg(3));
    // Set element 0 is rfReplaceAll and element 1 is rfIgnoreCase, following the enum's order. A
    // missing set means neither flag.
    c.returnStr(replaceText(c.argStr(0), c.argStr(1), c.argStr(2), f && f->has(1), f && f->has(0)));
  });
  r.addRoutine(u, "function FileExists(const FileName: string): Boolean;", [](HostCall& c) {
    struct stat st;
    // stat follows symbolic links, and only a regular file counts; DirectoryExists below accepts
    // only a directory.
    c.returnBool(::stat(c.argStr(0).c_str(), &st) == 0 && S_ISREG(st.st_mode));
  });
  r.addRoutine(u, "function DirectoryExists(const Directory: string): Boolean;", [](HostCall& c) {
    struct stat st;
    c.returnBool(::stat(c.argStr(0).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  });
  auto lastSep = [](const std::string& s) {
    // Both '/' and '\' count as separators.
    size_t p = s.find_last_of("/\\");
    return p;
  };
  r.addRoutine(u, "function ExtractFileName(const FileName: string): string;", [lastSep](HostCall& c) {
    size_t p = lastSep(c.argStr(0));
    c.returnStr(p == std::string::npos ? c.argStr(0) : c.argStr(0).substr(p + 1));
  });
  r.addRoutine(u, "function ExtractFilePath(const FileName: string): string;", [lastSep](HostCall& c) {
    size_t p = lastSep(c.argStr(0));
    // The path keeps its trailing separator, and a name with no separator has an empty path.
    c.returnStr(p == std::string::npos ? std::string() : c.argStr(0).substr(0, p + 1));
  });
  r.addRoutine(u, "function ExtractFileExt(const FileName: string): string;", [lastSep](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t d = s.rfind('.'), p = lastSep(s);
    // The extension includes its dot, and a dot before the last separator does not count.
    // "a.tar.gz" gives ".gz", "dir.d/file" gives "", and ".profile" gives ".profile".
    c.returnStr(d == std::string::npos || (p != std::string::npos && d < p) ? std::string() : s.substr(d));
  });
  r.addRoutine(u, "function ChangeFileExt(const FileName, Extension: string): string;", [lastSep](HostCall& c) {
    const std::string& s = c.argStr(0);
    size_t d = s.rfind('.'), p = lastSep(s);
    std::string base = d == std::string::npos || (p != std::string::npos && d < p) ? s : s.substr(0, d);
    // Extension is appended as given, so it must carry its own dot.
    c.returnStr(base + c.argStr(1));
  });
  r.addRoutine(u, "procedure Sleep(Milliseconds: Cardinal);", [](HostCall& c) { c.sleep(c.argInt(0)); });
  r.addRoutine(u, "function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;",
               [](HostCall& c) { c.returnStr(c.argBool(1) ? (c.argBool(0) ? "True" : "False") : (c.argBool(0) ? "-1" : "0")); });

  // Try forms: the reading of the raising forms, told instead of raised; Value is untouched on failure.
  auto tryInt = [](HostCall& c, int bits) {
    int64_t v;
    bool ok = readInteger(c.argStr(0), bits, v) == 0;
    if (ok) c.arg(1).setInt(v);
    c.returnBool(ok);
  };
  r.addRoutine(u, "function TryStrToInt(const S: string; out Value: Integer): Boolean;", [tryInt](HostCall& c) { tryInt(c, 32); });
  r.addRoutine(u, "function TryStrToInt64(const S: string; out Value: Int64): Boolean;", [tryInt](HostCall& c) { tryInt(c, 64); });
  addWithSettings(r, u, "function TryStrToFloat(const S: string; out Value: Double): Boolean;", [](HostCall& c) {
    double v;
    bool ok = parseFloatStrict(c.argStr(0), v, formatSettingsOf(c, 2));
    if (ok) c.arg(1).setReal(v);
    c.returnBool(ok);
  });
  // True and False in any case, or a number (anything but zero is True).
  auto strToBool = [](const std::string& s, bool& out) {
    std::string l = asciiLower(s);
    double v;
    if (l == "true")
      out = true;
    else if (l == "false")
      out = false;
    else if (parseFloatStrict(s, v, FormatView()))
      out = v != 0;
    else
      return false;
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
  r.addRoutine(u, "procedure GetLocaleFormatSettings(Locale: Integer; var AFormatSettings: TFormatSettings);",
               [](HostCall& c) { c.arg(1) = defaultFormatSettings(); });
  // A Currency argument keeps its exact decimals: 1.005 is 1.01 to two places.
  for (const char* type : {"Double", "Currency"}) {
    addWithSettings(r, u,
                    std::string("function FloatToStrF(Value: ") + type + "; Format: TFloatFormat; Precision, Digits: Integer): string;",
                    [](HostCall& c) {
                      // Format goes on as the TFloatFormat position. Precision is clamped to 1..18
                      // and Digits to 0..18, and the Value itself is passed on, not a double.
                      c.returnStr(floatToStrF(c.arg(0), int(c.argInt(1)), int(std::clamp<int64_t>(c.argInt(2), 1, 18)),
                                              int(std::clamp<int64_t>(c.argInt(3), 0, 18)), formatSettingsOf(c, 4)));
                    });
    addWithSettings(r, u, std::string("function FormatFloat(const Format: string; Value: ") + type + "): string;",
                    [](HostCall& c) { c.returnStr(formatFloat(c.argStr(0), c.arg(1), formatSettingsOf(c, 2))); });
  }
  // Currency: CurrToStr shows the decimals that are not zero, in the settings' decimal separator.
  auto currText = [](int64_t v, const FormatView& fs) {
    // currencyDigits writes '.', which is then swapped for the settings' separator.
    std::string t = currencyDigits(v);
    std::replace(t.begin(), t.end(), '.', fs.sep(FS::DecimalSeparator));
    return t;
  };
  addWithSettings(r, u, "function CurrToStr(Value: Currency): string;",
                  [currText](HostCall& c) { c.returnStr(currText(currencyOf(c.arg(0)), formatSettingsOf(c, 1))); });
  addWithSettings(r, u, "function CurrToStrF(Value: Currency; Format: TFloatFormat; Digits: Integer): string;", [currText](HostCall& c) {
    FormatView fs = formatSettingsOf(c, 3);
    int64_t v = currencyOf(c.arg(0));
    // Format 0 is ffGeneral, which gives CurrToStr's text. The others go through floatToStrF with
    // precision 18 and Digits clamped to 0..4.
    if (c.argInt(1) == 0) return c.returnStr(currText(v, fs));
    c.returnStr(floatToStrF(Value::ofCur(v), int(c.argInt(1)), 18, int(std::clamp<int64_t>(c.argInt(2), 0, 4)), fs));
  });
  addWithSettings(r, u, "function FormatCurr(const Format: string; Value: Currency): string;",
                  [](HostCall& c) { c.returnStr(formatFloat(c.argStr(0), Value::ofCur(currencyOf(c.arg(1))), formatSettingsOf(c, 2))); });
  addWithSettings(r, u, "function StrToCurr(const S: string): Currency;", [](HostCall& c) {
    int64_t v;
    // A bad text raises the same message as StrToFloat.
    if (!readCurrency(c.argStr(0), formatSettingsOf(c, 1).sep(FS::DecimalSeparator), v))
      c.raise("'" + c.argStr(0) + "' is not a valid floating point value", "EConvertError");
    c.result() = Value::ofCur(v);
  });
  addWithSettings(r, u, "function StrToCurrDef(const S: string; const Default: Currency): Currency;", [](HostCall& c) {
    int64_t v;
    bool ok = readCurrency(c.argStr(0), formatSettingsOf(c, 2).sep(FS::DecimalSeparator), v);
    c.result() = Value::ofCur(ok ? v : currencyOf(c.arg(1)));
  });
  addWithSettings(r, u, "function TryStrToCurr(const S: string; out Value: Currency): Boolean;", [](HostCall& c) {
    int64_t v;
    bool ok = readCurrency(c.argStr(0), formatSettingsOf(c, 2).sep(FS::DecimalSeparator), v);
    if (ok) c.arg(1) = Value::ofCur(v);
    c.returnBool(ok);
  });
  r.addType(u, "TSysCharSet = set of Char");
  r.addRoutine(u, "function CharInSet(C: Char; const CharSet: TSysCharSet): Boolean;", [](HostCall& c) {
    SetData* set = setOf(c.arg(1));
    // A missing set gives False; otherwise the character's code is looked up in the set.
    c.returnBool(set && set->has(c.argInt(0)));
  });
  // FillChar fills a string's characters; any other variable it can only clear (with zero).
  auto fill = [](HostCall& c) {
    Value& x = c.arg(0);
    int64_t n = c.argInt(1), v = c.argInt(2) & 0xFF;
    if (x.t == VT::Str) {
      // For a string, the first min(Count, length) bytes take the low 8 bits of Value, and the
      // text never grows. For example, "hello" with Count 3 and Value Ord('x') becomes "xxxlo".
      for (int64_t k = 0; k < n && size_t(k) < x.s.size(); ++k) x.s[size_t(k)] = char(v);
      return;
    }
    // A Count of 0 or less returns before Value is looked at, so no error is raised then.
    if (n <= 0) return;
    if (v != 0) c.raise("FillChar can fill only a string with a value other than zero", "EArgumentException");
    zeroFill(x);
  };
  r.addRoutine(u, "procedure FillChar(var X; Count: Integer; Value: Byte); overload;", fill);
  r.addRoutine(u, "procedure FillChar(var X; Count: Integer; Value: Char); overload;", fill);
  r.addRoutine(u, "function LastDelimiter(const Delimiters, S: string): Integer;", [](HostCall& c) {
    size_t p = c.argStr(1).find_last_of(c.argStr(0));
    // The result is the 1-based position of the last byte of S that appears in Delimiters, or 0
    // when there is none or Delimiters is empty.
    c.returnInt(p == std::string::npos || c.argStr(0).empty() ? 0 : int64_t(p + 1));
  });
  r.addRoutine(u, "function AnsiQuotedStr(const S: string; Quote: Char): string;",
               [](HostCall& c) { c.returnStr(quoted(c.argStr(0), char(c.argInt(1)))); });
  // The text between the quotes with doubled quotes made single; S itself when it is not quoted.
  r.addRoutine(u, "function AnsiDequotedStr(const S: string; AQuote: Char): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    char q = char(c.argInt(1));
    if (s.empty() || s[0] != q) return c.returnStr(s);
    std::string out;
    size_t i = 1;
    for (; i < s.size(); ++i) {
      if (s[i] == q) {
        // A doubled quote becomes one quote and the scan steps over its second half; a single
        // quote ends the text.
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
    // For example, "'it''s'" gives "it's" because it ends on the quote, "'abc" comes back
    // unchanged because it is unterminated, and "'ab'c" gives "ab".
    c.returnStr((out.empty() || atEnd) && s.back() != q ? s : out);
  });
  r.addRoutine(u, "function AnsiCompareText(const S1, S2: string): Integer;",
               [](HostCall& c) { c.returnInt(collate(c.argStr(0), c.argStr(1), false)); });
  r.addRoutine(u, "function AnsiCompareStr(const S1, S2: string): Integer;",
               [](HostCall& c) { c.returnInt(collate(c.argStr(0), c.argStr(1), true)); });
  r.addRoutine(u, "function AnsiSameText(const S1, S2: string): Boolean;",
               [](HostCall& c) { c.returnBool(asciiLower(c.argStr(0)) == asciiLower(c.argStr(1))); });
  r.addRoutine(u, "function AnsiSameStr(const S1, S2: string): Boolean;", [](HostCall& c) { c.returnBool(c.argStr(0) == c.argStr(1)); });
  r.addRoutine(u, "function SameStr(const S1, S2: string): Boolean;", [](HostCall& c) { c.returnBool(c.argStr(0) == c.argStr(1)); });
  // Whether the byte at Index (from 1) is one of the delimiters; False outside the text.
  r.addRoutine(u, "function IsDelimiter(const Delimiters, S: string; Index: Integer): Boolean;", [](HostCall& c) {
    const std::string& s = c.argStr(1);
    int64_t i = c.argInt(2);
    // Index counts from 1; an Index of 0 or below, or past the end, gives False.
    c.returnBool(i >= 1 && size_t(i) <= s.size() && c.argStr(0).find(s[size_t(i - 1)]) != std::string::npos);
  });
}

}  // namespace orv::script
