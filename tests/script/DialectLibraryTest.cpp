// Library routines (formatting, dates, strings, maths, Currency) whose output was compared with an
// independent compiler of the Pascal dialect (Free Pascal in its Delphi mode). Where that compiler departs
// from the dialect, the row follows the dialect and says so.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"
#include "base/DateTimeUtil.h"

#include <cstdio>
#include <string>

using namespace orv::script;
using namespace orv::script::test;

namespace {

const ProgramCase kCases[] = {
    // TFormatSettings: TFormatSettings.Create gives the engine's settings (the other compiler has no Create;
    // it was given a copy of its own settings, changed as here), the overloads take one and the plain
    // routines follow the global FormatSettings. UIntToStr of an Integer takes its Cardinal form (the
    // other compiler cannot choose an overload). Currency rounds to four decimals, halves to even. The
    // builder's range errors are the dialect's texts (the other compiler says "List index (12) out of
    // bounds").
    {"SysUtilsSettingsAndBuilder", R"(
var fs: TFormatSettings; sb: TStringBuilder; c: Currency; d: Double; i: Integer;
begin
  fs := TFormatSettings.Create;
  fs.DecimalSeparator := ','; fs.ThousandSeparator := '.';
  fs.CurrencyString := 'EUR'; fs.CurrencyFormat := 3; fs.NegCurrFormat := 8; fs.CurrencyDecimals := 2;
  fs.DateSeparator := '.'; fs.TimeSeparator := '-'; fs.ShortDateFormat := 'dd/mm/yyyy'; fs.LongTimeFormat := 'hh:nn:ss';
  fs.ShortMonthNames[3] := 'Mrz'; fs.LongDayNames[3] := 'Dienstag';
  print(Format('%.2f|%n|%m|%m|%e', [1234.5, 1234567.891, 1234.5, -1234.5, 0.5], fs));
  print(FormatFloat('#,##0.00;(#,##0.00)', -1234.5, fs) + '|' + FloatToStr(2.5, fs) + '|' + FloatToStrF(1234.5, ffNumber, 8, 1, fs));
  print(StrToFloat('2,75', fs)); print(StrToFloatDef('2.75', -1, fs)); print(TryStrToFloat(' 1,5 ', d, fs)); print(d);
  print(DateToStr(EncodeDate(2024, 3, 5), fs) + '|' + FormatDateTime('ddddd t|mmm dddd|c', EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0), fs));
  FormatSettings.DecimalSeparator := ',';
  print(FloatToStr(1.25) + '|' + Format('%.1f', [0.25]) + '|' + FormatFloat('0.000', 1));
  FormatSettings.DecimalSeparator := '.';
  print(SameStr('abc', 'abc')); print(SameStr('abc', 'ABC')); print(IsDelimiter(';,', 'a,b', 2)); print(IsDelimiter(',', 'a,b', 0)); print(IsDelimiter(',', 'a,b', 4));
  print(UIntToStr(4294967295)); print(UIntToStr(Cardinal(-1))); i := -1; print(UIntToStr(i));
  c := 10; c := c / 3;
  print(CurrToStr(c)); print(CurrToStr(1.23456)); print(CurrToStr(-0.5)); print(CurrToStr(100));
  print(FormatCurr('#,##0.0000', 1234.5)); print(FormatCurr('0.00', 0.125)); print(FormatCurr('0.00', 0.135));
  print(CurrToStr(StrToCurr('1.23455'))); print(CurrToStr(StrToCurr('1.23465'))); print(CurrToStr(StrToCurr(' -2.5E2 ')));
  try StrToCurr('1e20'); except on E: EConvertError do print(E.ClassName); end;
  print(CurrToStr(StrToCurr('3,5', fs), fs));
  sb := TStringBuilder.Create;
  sb.Append('x').Append(1).Append(True).Append(2.5).Append('y', 3).AppendLine.AppendFormat('%d-%s', [7, 'z']);
  print(sb.ToString); print(sb.Length);
  sb.Clear; sb.Append('hello world');
  sb.Insert(0, '>').Remove(1, 2).Replace('o', '0');
  print(sb.ToString + '|' + sb[0] + sb.Chars[1] + '|' + sb.ToString(1, 3));
  sb[0] := '<'; sb.Length := 4; print(sb.ToString);
  try sb.Remove(2, 10); except on E: Exception do print(E.ClassName + ': ' + E.Message); end;
  try print(sb[9]); except on E: Exception do print(E.ClassName + ': ' + E.Message); end;
  sb.Free;
end.)",
     "1234,50|1.234.567,89|1.234,50 EUR|-1.234,50 EUR|5,00000000000000E-001\n(1.234,50)|2,5|1.234,5\n2.75\n-1\nTrue\n1.5\n05.03.2024|05.03.2024 14-07|Mrz Dienstag|05.03.2024 14-07-09\n1,25|0,3|1,000\nTrue\nFalse\nTrue\nFalse\nFalse\n4294967295\n4294967295\n4294967295\n3.3333\n1.2346\n-0.5\n100\n1,234.5000\n0.13\n0.14\n1.2346\n1.2346\n-250\nEConvertError\n3,5\nx1True2.5yyy\n7-z\n16\n>ll0 w0rld|>l|ll0\n<ll0\nERangeError: Input buffer exceeded for StartIndex = 2, RemoveLength = 10\nERangeError: List index out of bounds (9)"},
    // Texts round the stored double, read to 18 digits as the dialect's extended precision reads it (1.005
    // is 1.00499999...; the other compiler rounds a 15-digit text), and the general format's exponent has
    // at least Digits digits (the other compiler ignores Digits there).
    {"FloatTexts", R"(
begin
  print(FormatFloat('#,##0.00', 1234567.891) + '|' + FormatFloat('0.###', 2.5) + '|' + FormatFloat('0.###', 2) + '|' + FormatFloat('000', 7));
  print(FormatFloat('#.##', 0) + '|' + FormatFloat('0.00;(0.00);zero', -3.14159) + '|' + FormatFloat('0.00;(0.00);zero', 0) + '|' + FormatFloat('0.00E+00', 12345));
  print(FormatFloat('"x"0', 5) + '|' + FormatFloat('', 1.5) + '|' + FormatFloat('0', 2.5) + '|' + FormatFloat('#,##0', -1234) + '|' + FormatFloat('0.0', -0.04));
  print(FormatFloat('0.00', 1.005) + '|' + FormatFloat('0.0E-0', 0.00012));
  print(FloatToStrF(1234.5678, ffGeneral, 6, 2) + '|' + FloatToStrF(1234.5678, ffFixed, 6, 2) + '|' + FloatToStrF(1234.5678, ffNumber, 8, 1));
  print(FloatToStrF(1234.5678, ffExponent, 4, 2) + '|' + FloatToStrF(0.000012345, ffGeneral, 4, 0) + '|' + FloatToStrF(-0.5, ffExponent, 3, 0));
  print(FloatToStrF(1e20, ffGeneral, 15, 0) + '|' + FloatToStrF(1234567, ffGeneral, 4, 2) + '|' + FloatToStrF(1234.5, ffCurrency, 15, 2));
  print(Format('%.2f|%.2f|%.1f', [1.005, 2.675, 0.05]));
  print(Format('%x|%x|%x|%.4x', [-1, Int64(-1), 255, 10]));
end.)",
     "1,234,567.89|2.5|2|007\n|(3.14)|zero|1.23E+04\nx5|1.5|3|-1,234|-0.0\n1.00|1.2E-4\n"
     "1234.57|1234.57|1,234.6\n1.235E+03|0.00001234|-5.00E-1\n1E20|1.235E06|¥1,234.50\n"
     "1.00|2.67|0.1\nFFFFFFFF|FFFFFFFFFFFFFFFF|FF|000A"},
    // The other compiler was given the engine's fixed formats: short date yyyy/mm/dd with '-' for '/',
    // long date "dddd, mmmm d, yyyy", times hh:nn and hh:nn:ss.
    {"DateRoutines", R"(
var d, t: TDateTime; y, m, dd, h, n, s, ms: Word;
begin
  d := EncodeDate(2024, 1, 31) + EncodeTime(13, 45, 30, 250);
  DecodeDate(d, y, m, dd); print(IntToStr(y) + ' ' + IntToStr(m) + ' ' + IntToStr(dd));
  DecodeTime(d, h, n, s, ms); print(IntToStr(h) + ' ' + IntToStr(n) + ' ' + IntToStr(s) + ' ' + IntToStr(ms));
  print(DayOfWeek(d));
  print(FormatDateTime('yyyy/mm/dd hh:nn:ss.zzz', IncMonth(d)));
  print(FormatDateTime('yyyy/mm/dd', IncMonth(d, -2)) + ' ' + FormatDateTime('yyyy/mm/dd', IncMonth(EncodeDate(2023, 3, 31), 11)));
  print(IsLeapYear(2024)); print(IsLeapYear(1900)); print(IsLeapYear(2000));
  print(TryEncodeDate(2023, 2, 29, t)); print(TryEncodeDate(2024, 2, 29, t)); print(FormatDateTime('ddddd', t));
  print(TryEncodeTime(24, 0, 0, 0, t)); print(TryEncodeTime(23, 59, 59, 999, t)); print(FormatDateTime('tt', t));
  print(MonthDays[False][2]); print(MonthDays[IsLeapYear(2024)][2]);
  print(FormatDateTime('c|ddddd|dddddd|t|tt', d));
  print(FormatDateTime('yy/m/d h:n', d));
  print(Date = Trunc(Now)); print((Time >= 0) and (Time < 1));
end.)",
     "2024 1 31\n13 45 30 250\n4\n2024-02-29 13:45:30.250\n2023-11-30 2024-02-29\nTrue\nFalse\n"
     "True\nFalse\nTrue\n2024-02-29\nFalse\nTrue\n23:59:59\n28\n29\n"
     "2024-01-31 13:45:30|2024-01-31|Wednesday, January 31, 2024|13:45|13:45:30\n24-1-31 13:45\n"
     "True\nTrue"},
    // DateUtils: whole units between two moments count milliseconds, months and years their average
    // lengths (so 2001 to 2002 is 0 years); steps and spans run straight across 1899-12-30, before which
    // a number's fraction still counts forward (-1.25 is 1899-12-29 06:00). WeekOfTheYear is ISO 8601.
    // An impossible date is the dialect's message (the other compiler says 'Invalid date/timestamp :
    // "2023-02-29 25:00:00.000"' and fails in RecodeYear).
    {"DateUtilsRoutines", R"(
var a, b, d: TDateTime; y, m, dd, h, n, s, ms: Word;
function F(const v: TDateTime): string;
begin
  Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', v);
end;
begin
  a := EncodeDateTime(2024, 1, 31, 10, 0, 0, 0);
  b := EncodeDateTime(2024, 3, 1, 9, 59, 59, 999);
  print(DaysBetween(a, b)); print(DaysBetween(b, a)); print(HoursBetween(a, b)); print(MinutesBetween(a, b)); print(SecondsBetween(a, b));
  print(WeeksBetween(a, b)); print(MonthsBetween(a, b)); print(MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)));
  print(YearsBetween(EncodeDate(2000, 1, 1), EncodeDate(2001, 1, 1))); print(YearsBetween(EncodeDate(2001, 1, 1), EncodeDate(2002, 1, 1)));
  print(DaySpan(a, b)); print(DaysBetween(IncDay(a, 1), a)); print(MilliSecondsBetween(a, IncMilliSecond(a, 7)));
  print(F(IncDay(a, 30)) + '|' + F(IncHour(a, -11)) + '|' + F(IncMinute(a, 90)) + '|' + F(IncSecond(a, 86400)) + '|' + F(IncWeek(a, -1)));
  print(F(IncYear(EncodeDate(2024, 2, 29))) + '|' + F(IncYear(EncodeDate(2024, 2, 29), 4)) + '|' + F(IncMonth(a)));
  print(F(StartOfTheMonth(b)) + '|' + F(EndOfTheMonth(a)) + '|' + F(StartOfTheYear(b)) + '|' + F(EndOfTheYear(b)));
  print(F(StartOfTheDay(b)) + '|' + F(EndOfTheDay(a)) + '|' + F(StartOfTheWeek(a)) + '|' + F(EndOfTheWeek(a)));
  print(IntToStr(YearOf(b)) + ' ' + IntToStr(MonthOf(b)) + ' ' + IntToStr(DayOf(b)) + ' ' + IntToStr(HourOf(b)) + ' ' + IntToStr(MinuteOf(b)) + ' ' + IntToStr(SecondOf(b)) + ' ' + IntToStr(MilliSecondOf(b)));
  print(DayOfTheWeek(EncodeDate(2024, 3, 3))); print(DayOfTheWeek(EncodeDate(2024, 3, 4))); print(DayOfTheYear(b));
  print(WeekOfTheYear(EncodeDate(2021, 1, 3))); print(WeekOfTheYear(EncodeDate(2020, 12, 31))); print(WeekOfTheYear(EncodeDate(2024, 12, 30)));
  print(CompareDate(a, a + 0.5)); print(CompareDate(b, a)); print(CompareDateTime(a, b)); print(CompareDateTime(b, b)); print(CompareTime(a, b + 1));
  print(SameDate(a, a + 0.4)); print(SameDateTime(a, a + 1 / 86400000 / 4)); print(SameTime(a, a + 3)); print(SameDateTime(a, b));
  print(F(RecodeYear(a, 2020)) + '|' + F(RecodeMonth(b, 2)) + '|' + F(RecodeDay(b, 15)));
  try RecodeYear(EncodeDate(2024, 2, 29), 2023); except on E: EConvertError do print(E.Message); end;
  try EncodeDateTime(2023, 2, 29, 25, 0, 0, 0); except on E: EConvertError do print(E.Message); end;
  print(TryEncodeDateTime(2024, 2, 29, 23, 59, 59, 999, d)); print(F(d)); print(TryEncodeDateTime(2024, 2, 30, 0, 0, 0, 0, d));
  DecodeDateTime(b, y, m, dd, h, n, s, ms); print(IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(dd) + ' ' + IntToStr(h) + ':' + IntToStr(n) + ':' + IntToStr(s) + '.' + IntToStr(ms));
  print(IsValidDate(2023, 2, 29)); print(IsValidDate(2000, 2, 29)); print(IsValidDateTime(2024, 1, 1, 24, 0, 0, 0)); print(IsValidDateTime(2024, 1, 1, 23, 60, 0, 0));
  print(DaysInMonth(EncodeDate(2023, 2, 1))); print(DaysInMonth(EncodeDate(2024, 2, 1))); print(DaysInYear(a)); print(DaysInYear(EncodeDate(1900, 5, 5))); print(IsInLeapYear(a)); print(IsInLeapYear(EncodeDate(2100, 1, 1)));
  d := EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  print(FloatToStr(d) + ' ' + F(d) + ' ' + F(IncDay(d)) + ' ' + F(IncHour(d, 20)) + ' ' + IntToStr(HoursBetween(d, EncodeDate(1899, 12, 31))));
  print(DateTimeToUnix(EncodeDateTime(2024, 1, 1, 0, 0, 1, 0))); print(F(UnixToDateTime(1700000000)));
end.)",
     "29\n"
     "29\n"
     "719\n"
     "43199\n"
     "2591999\n"
     "4\n"
     "0\n"
     "1\n"
     "1\n"
     "0\n"
     "29.9999999884312\n"
     "1\n"
     "7\n"
     "2024-03-01 10:00:00.000|2024-01-30 23:00:00.000|2024-01-31 11:30:00.000|2024-02-01 10:00:00.000|2024-01-24 10:00:00.000\n"
     "2025-02-28 00:00:00.000|2028-02-29 00:00:00.000|2024-02-29 10:00:00.000\n"
     "2024-03-01 00:00:00.000|2024-01-31 23:59:59.999|2024-01-01 00:00:00.000|2024-12-31 23:59:59.999\n"
     "2024-03-01 00:00:00.000|2024-01-31 23:59:59.999|2024-01-29 00:00:00.000|2024-02-04 23:59:59.999\n"
     "2024 3 1 9 59 59 999\n"
     "7\n"
     "1\n"
     "61\n"
     "53\n"
     "53\n"
     "1\n"
     "0\n"
     "1\n"
     "-1\n"
     "0\n"
     "1\n"
     "True\n"
     "True\n"
     "True\n"
     "False\n"
     "2020-01-31 10:00:00.000|2024-02-01 09:59:59.999|2024-03-15 09:59:59.999\n"
     "'2023-2-29 0:0:0.0' is not a valid date and time\n"
     "'2023-2-29 25:0:0.0' is not a valid date and time\n"
     "True\n"
     "2024-02-29 23:59:59.999\n"
     "False\n"
     "2024/3/1 9:59:59.999\n"
     "False\n"
     "True\n"
     "True\n"
     "False\n"
     "28\n"
     "29\n"
     "366\n"
     "365\n"
     "True\n"
     "False\n"
     "-1.25 1899-12-29 06:00:00.000 1899-12-30 06:00:00.000 1899-12-30 02:00:00.000 42\n"
     "1704067201\n"
     "2023-11-14 22:13:20.000"},
    {"StrUtilsRoutines", R"(
begin
  print(ReplaceText('Hello hello', 'HELLO', 'x') + '|' + ReplaceStr('aAa', 'a', 'b') + '|' + AnsiReplaceStr('aAa', 'A', 'c') + '|' + AnsiReplaceText('aAa', 'a', '') + '|');
  print(ContainsStr('abc', 'bc')); print(ContainsText('ABC', 'b')); print(AnsiContainsStr('abc', 'B')); print(AnsiContainsText('abc', 'B'));
  print(StartsStr('ab', 'abc')); print(StartsText('AB', 'abc')); print(AnsiStartsStr('abc', 'ab')); print(AnsiStartsText('', 'x'));
  print(EndsStr('bc', 'abc')); print(EndsText('BC', 'abc')); print(AnsiEndsStr('BC', 'abc')); print(AnsiEndsText('BC', 'abc'));
  print(IfThen(True, 'yes', 'no') + '|' + IfThen(False, 'yes') + '|' + IntToStr(IfThen(False, 3, 4)) + '|' + FloatToStr(IfThen(True, 1.5, 2.5)));
  print(LeftStr('abc', 5) + '|' + RightStr('abc', 2) + '|' + MidStr('abcdef', 0, 2) + '|' + MidStr('abcdef', 2, 100));
  print(ReverseString('abc') + '|' + DupeString('ab', 3) + '|' + DupeString('x', 0) + '|');
end.)",
     "x x|bAb|aca||\nTrue\nTrue\nFalse\nTrue\nTrue\nTrue\nFalse\nTrue\nTrue\nTrue\nFalse\nTrue\n"
     "yes||4|1.5\nabc|bc|ab|bcdef\ncba|ababab||"},
    // StrUtils: the Ansi forms of LeftStr, RightStr and MidStr count UTF-8 characters (the other compiler
    // counts bytes and cuts them); SplitString splits at each delimiter character and gives nothing for
    // an empty text (the other compiler takes the delimiters as one text and gives one part).
    {"StrUtilsIndexesAndParts", R"(
var a: TStringDynArray; i: Integer; s: string;
begin
  print(StuffString('abcdef', 3, 2, 'XYZ')); print(StuffString('abc', 1, 0, '>')); print(StuffString('abc', 5, 2, '!')); print(StuffString('abc', 2, 10, ''));
  print(AnsiIndexStr('b', ['a', 'b', 'c'])); print(AnsiIndexStr('B', ['a', 'b'])); print(AnsiIndexText('B', ['a', 'b'])); print(AnsiIndexText('x', []));
  print(AnsiMatchStr('c', ['a', 'b', 'c'])); print(AnsiMatchText('C', ['a', 'b', 'c'])); print(AnsiMatchStr('C', ['a', 'b', 'c']));
  print(IndexStr('b', ['a', 'b'])); print(IndexText('B', ['a', 'b'])); print(MatchStr('a', ['a'])); print(MatchText('Z', ['a']));
  print(AnsiLeftStr('abc', 2) + '|' + AnsiRightStr('abc', 2) + '|' + AnsiMidStr('abcdef', 2, 3) + '|' + AnsiLeftStr('abc', 0) + '|' + AnsiRightStr('abc', 9));
  a := SplitString('a,b;;c,', ',;');
  s := IntToStr(Length(a)) + ':';
  for i := 0 to High(a) do s := s + '[' + a[i] + ']';
  print(s);
  print(Length(SplitString('', ',')));
  print(AnsiLeftStr('中文字', 2) + '|' + AnsiRightStr('中文字', 1) + '|' + AnsiMidStr('中文字', 2, 1) + '|' + IntToStr(Length(AnsiLeftStr('中文字', 2))));
  print(StuffString('abc', 0, 0, 'x'));
end.)",
     "abXYZef\n"
     ">abc\n"
     "abc!\n"
     "a\n"
     "1\n"
     "-1\n"
     "1\n"
     "-1\n"
     "True\n"
     "True\n"
     "False\n"
     "1\n"
     "1\n"
     "True\n"
     "False\n"
     "ab|bc|bcd||abc\n"
     "5:[a][b][][c][]\n"
     "0\n"
     "中文|字|文|6\n"
     "xabc"},
    // SameValue and IsZero without an epsilon allow 1E-12, the dialect's DoubleResolution (the other
    // compiler allows 1E-15).
    {"MathRoutines", R"(
procedure Try1(const what: string; x: Double);
begin
  try
    if what = 'ln' then print(Ln(x))
    else if what = 'sqrt' then print(Sqrt(x))
    else if what = 'div' then print(x / x)
    else if what = 'exp' then print(Exp(x))
    else print(Power(x, -1));
  except
    on E: EMathError do print(E.ClassName + ': ' + E.Message);
  end;
end;
var x: Double;
begin
  print(Pi); print(Exp(1)); print(Ln(Exp(2))); print(Sqrt(2)); print(Power(2, 10)); print(Power(2, 0.5)); print(IntPower(2, -2));
  print(Floor(-2.5)); print(Ceil(2.1)); print(Floor(3)); print(Ceil(-0.5));
  x := 1.235; print(RoundTo(x, -2)); print(RoundTo(1234, 2)); print(RoundTo(2.5, 0)); print(SimpleRoundTo(x)); print(SimpleRoundTo(-x, -2)); print(SimpleRoundTo(2.5, 0));
  print(Log10(1000)); print(Log2(8)); print(Sign(-3)); print(Sign(0.0)); print(Sign(2.5));
  print(SameValue(1.0, 1.1)); print(SameValue(1.0, 1.0 + 1e-13)); print(SameValue(1.0, 1.05, 0.1)); print(IsZero(1e-13)); print(IsZero(0.1, 0.2));
  print(Max(3, 7)); print(Min(3, 7)); print(Max(3, 4.5)); print(MaxIntValue([3, 9, 2])); print(MinIntValue([3, 9, 2]));
  Try1('ln', 0); Try1('ln', -1); Try1('sqrt', -1); Try1('div', 0); Try1('exp', 1000); Try1('pow', 0);
end.)",
     "3.14159265358979\n2.71828182845905\n2\n1.4142135623731\n1024\n1.4142135623731\n0.25\n-3\n"
     "3\n3\n0\n1.24\n1200\n2\n1.24\n-1.24\n3\n3\n3\n-1\n0\n1\nFalse\nTrue\nTrue\nTrue\nTrue\n7\n"
     "3\n4.5\n9\n2\nEZeroDivide: Floating point division by zero\n"
     "EInvalidOp: Invalid floating point operation\n"
     "EInvalidOp: Invalid floating point operation\n"
     "EInvalidOp: Invalid floating point operation\nEOverflow: Floating point overflow\n"
     "EZeroDivide: Floating point division by zero"},
    // Val stops at the first character it cannot read and gives 0. A decimal Integer beyond 32 bits and a
    // hexadecimal one beyond 8 digits are errors, and only $, x and 0x start hexadecimal digits (the other
    // compiler wraps the first, gives 0 without an error for the second and reads % as binary); '.' and '1e+'
    // are no numbers (the other compiler reads them). StrToInt reads the same way. Hi and Lo give a byte
    // of any integer (the other compiler's Hi of an Integer is its high word). SizeOf counts 8-byte
    // pointers and lays records out with 8-byte alignment; Extended is a Double (10 bytes in the other
    // compiler) and Char a byte of UTF-8.
    {"SystemRoutines", R"(
type
  TRec = record b: Byte; i: Integer; w: Word; d: Double; end;
  TSmall = record a, b: Byte; c: Word; end;
procedure V(const s: string);
var i, code: Integer;
begin
  Val(s, i, code);
  print('[' + s + '] ' + IntToStr(i) + ' ' + IntToStr(code));
end;
var j: Int64; d: Double; b: Byte; code: Integer; r: TRec;
begin
  V('12'); V(' 12'); V('12 '); V(''); V('-'); V('$1F'); V('x1F'); V('0X1f'); V('-$10'); V('$FFFFFFFF'); V('1.5');
  V('2147483648'); V('$100000000'); V('%101');
  Val('-9223372036854775808', j, code); print(IntToStr(j) + ' ' + IntToStr(code));
  Val('9223372036854775808', j, code); print(IntToStr(j) + ' ' + IntToStr(code));
  Val('300', b, code); print(IntToStr(b) + ' ' + IntToStr(code));
  Val('-.5e-2', d, code); print(FloatToStr(d) + ' ' + IntToStr(code));
  Val('2.5 ', d, code); print(FloatToStr(d) + ' ' + IntToStr(code));
  Val('1e+', d, code); print(FloatToStr(d) + ' ' + IntToStr(code));
  Val('.', d, code); print(FloatToStr(d) + ' ' + IntToStr(code));
  print(StrToIntDef('x1F', -1)); print(StrToInt('0x10') + StrToInt('$FFFFFFFF')); print(StrToInt64('$FFFFFFFFFFFFFFFF'));
  print(Hi($1234)); print(Lo($1234)); print(Hi($12345678)); print(Lo(-1));
  print(SizeOf(Integer) + SizeOf(Int64) * 10 + SizeOf(Byte) * 100 + SizeOf(Word) * 1000);
  print(SizeOf(TRec)); print(SizeOf(TSmall)); print(SizeOf(r)); print(SizeOf(Single)); print(SizeOf(Extended));
  print(SizeOf(string)); print(SizeOf(Char)); print(SizeOf(Variant));
  print(Sin(Pi / 6)); print(Cos(Pi)); print(ArcTan(1) * 4 = Pi); print(FloatToStr(Sin(1)));
end.)",
     "[12] 12 0\n[ 12] 12 0\n[12 ] 0 3\n[] 0 1\n[-] 0 2\n[$1F] 31 0\n[x1F] 31 0\n[0X1f] 31 0\n[-$10] -16 0\n"
     "[$FFFFFFFF] -1 0\n[1.5] 0 2\n[2147483648] 0 10\n[$100000000] 0 10\n[%101] 0 1\n-9223372036854775808 0\n"
     "0 19\n44 0\n-0.005 0\n0 4\n0 4\n0 2\n31\n15\n-1\n18\n52\n86\n255\n2184\n24\n4\n24\n4\n8\n8\n1\n24\n"
     "0.5\n-1\nTrue\n0.841470984807897"},
    // Math: the statistics take two passes, so equal values have no spread; an empty array's mean is an
    // invalid operation; SumInt wraps in 32 bits. CompareValue without an epsilon allows 1E-12, as
    // SameValue does, and an infinity shows as INF (the other compiler allows 1E-15 and shows +Inf; it
    // cannot choose among its overloads for SumInt of constants, which it was given as variables).
    {"MathUnit", R"(
var q, rm: Word; qi, ri, i1, i5, i7: Integer; x, lo, hi: Double; j: Int64;
begin
  print(Tan(Pi / 4)); print(ArcSin(1) * 2); print(ArcCos(0.5) * 3); print(ArcTan2(1, -1)); print(Hypot(3, 4));
  try print(ArcSin(2)); except on E: EMathError do print(E.ClassName); end;
  DivMod(100, 7, q, rm); print(IntToStr(q) + ' ' + IntToStr(rm));
  DivMod(70000, 7, q, rm); print(IntToStr(q) + ' ' + IntToStr(rm));
  i1 := 1; i5 := 5; i7 := 7; j := 5000000000;
  print(InRange(i5, i1, i5)); x := 0.5; lo := 1; hi := 2; print(InRange(x, lo, hi)); print(InRange(j, 1, j + 1));
  print(EnsureRange(i7, i1, i5)); x := -2.5; lo := -1; hi := 1; print(EnsureRange(x, lo, hi)); print(EnsureRange(i5 - 2, i1, i5));
  print(Sum([1.5, 2.5, 3.0])); print(SumInt([1, 2, 3])); print(SumInt([2147483647, 1])); print(Mean([1.0, 2.0, 3.0, 4.0])); print(SumOfSquares([1.0, 2.0, 3.0]));
  print(StdDev([2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0])); print(StdDev([0.1, 0.1, 0.1])); print(StdDev([5.0])); print(Variance([1.0, 2.0, 3.0, 4.0]));
  print(PopnStdDev([2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0])); print(PopnVariance([1.0, 2.0, 3.0, 4.0]));
  print(CompareValue(i1, i5)); print(CompareValue(2.5, 2.5)); print(CompareValue(1.0, 1.0 + 1e-13)); print(CompareValue(1.0, 1.1, 0.2)); print(CompareValue(j, j - 1));
  print(DegToRad(180)); print(RadToDeg(Pi / 2));
  print(IsNan(NaN)); print(IsNan(1.5)); print(IsInfinite(Infinity)); print(IsInfinite(NegInfinity)); print(IsInfinite(NaN)); print(FloatToStr(Infinity));
  print(Sinh(0)); print(Cosh(0)); print(Tanh(0)); print(Cot(Pi / 4));
  x := Random; print((x >= 0) and (x < 1)); qi := RandomRange(5, 8); print((qi >= 5) and (qi < 8)); qi := RandomRange(8, 5); print((qi >= 5) and (qi < 8));
end.)",
     "1\n"
     "3.14159265358979\n"
     "3.14159265358979\n"
     "2.35619449019234\n"
     "5\n"
     "EInvalidOp\n"
     "14 2\n"
     "10000 0\n"
     "True\n"
     "False\n"
     "True\n"
     "5\n"
     "-1\n"
     "3\n"
     "7\n"
     "6\n"
     "-2147483648\n"
     "2.5\n"
     "14\n"
     "2.1380899352994\n"
     "0\n"
     "0\n"
     "1.66666666666667\n"
     "2\n"
     "1.25\n"
     "-1\n"
     "0\n"
     "0\n"
     "0\n"
     "1\n"
     "3.14159265358979\n"
     "90\n"
     "True\n"
     "False\n"
     "True\n"
     "True\n"
     "False\n"
     "INF\n"
     "0\n"
     "1\n"
     "0\n"
     "1\n"
     "True\n"
     "True\n"
     "True"},
    // Currency keeps four decimals: a value stored is rounded there, halves to even; sums, differences
    // and whole multiples are exact over the whole range (past it, EInvalidOp: the other compiler
    // wraps silently and then fails later arithmetic); a variant keeps the Currency; FormatFloat and
    // Format read its exact decimals (1.005 gives 1.01).
    {"CurrencyIsFixedPoint", R"(
var c, d, m: Currency; i: Integer; x: Double; v: Variant; code: Integer; big: Currency;
begin
  c := 10; c := c / 3; print(c); print(CurrToStr(c));
  d := 0; for i := 1 to 10 do d := d + 0.1; print(d = 1); print(d);
  x := 0; for i := 1 to 10 do x := x + 0.1; print(x = 1);
  c := 1.00005; print(CurrToStr(c)); c := 1.00015; print(CurrToStr(c)); c := -2.00005; print(CurrToStr(c));
  c := 2.5; print(Round(c)); print(Trunc(c * 3)); print(c * 3); print(c * c); print(-c);
  m := 1.005; print(FormatCurr('0.00', m)); print(FormatFloat('0.00', m)); print(Format('%.2f|%m', [m, m]));
  big := 922337203685477.5807; print(CurrToStr(big)); big := big - 0.0007; print(CurrToStr(big));
  try big := big * 10; except on E: Exception do print(E.ClassName); end;
  v := c; print(VarType(v) = varCurrency); print(v); v := v + 1; print(v); print(VarType(v) = varCurrency);
  c := v; print(c);
  x := c; print(x / 3);
  Val('12.34565', c, code); print(CurrToStr(c) + ' ' + IntToStr(code));
  c := 7; print(c = 7); print(c > 6.5); print(c / 2 = 3.5);
  print(SizeOf(Currency));
end.)",
     "3.3333\n"
     "3.3333\n"
     "True\n"
     "1\n"
     "False\n"
     "1\n"
     "1.0002\n"
     "-2\n"
     "2\n"
     "7\n"
     "7.5\n"
     "6.25\n"
     "-2.5\n"
     "1.01\n"
     "1.01\n"
     "1.01|¥1.01\n"
     "922337203685477.5807\n"
     "922337203685477.58\n"
     "EInvalidOp\n"
     "True\n"
     "2.5\n"
     "3.5\n"
     "True\n"
     "3.5\n"
     "1.16666666666667\n"
     "12.3456 0\n"
     "True\n"
     "True\n"
     "True\n"
     "8"},
    // Currency in records, fields, arrays, parameters, results and typed constants. A quotient or a
    // product of two Currency values is a real number, computed as the dialect computes reals, in double
    // precision, and rounded where it is stored: 0.0003 / 2 is 0.000149999... and keeps 0.0001 (the other
    // compiler computes in 80 bits and keeps 0.0002).
    {"CurrencyInRecordsFieldsAndRoutines", R"(
type
  TLine = record Qty: Integer; Price: Currency; end;
  TOrder = class
    Lines: array of TLine;
    Discount: Currency;
    function Total: Currency;
  end;
function TOrder.Total: Currency;
var i: Integer;
begin
  Result := 0;
  for i := 0 to High(Lines) do Result := Result + Lines[i].Price * Lines[i].Qty;
  Result := Result - Result * Discount;
end;
function Half(const c: Currency): Currency;
begin
  Result := c / 2;
end;
procedure AddTax(var c: Currency);
begin
  c := c * 1.13;
end;
const Fee: Currency = 0.35;
var o: TOrder; c: Currency; a: array[0..2] of Currency; i: Integer; s: string;
begin
  o := TOrder.Create;
  SetLength(o.Lines, 2);
  o.Lines[0].Qty := 3; o.Lines[0].Price := 19.99;
  o.Lines[1].Qty := 1; o.Lines[1].Price := 0.015;
  o.Discount := 0.05;
  print(CurrToStr(o.Total));
  print(CurrToStr(Half(0.0001)) + ' ' + CurrToStr(Half(0.0003)) + ' ' + CurrToStr(Half(-0.0003)));
  c := 100; AddTax(c); print(CurrToStr(c));
  c := c + Fee; print(CurrToStr(c));
  for i := 0 to 2 do a[i] := (i + 1) / 3;
  s := ''; for i := 0 to 2 do s := s + CurrToStr(a[i]) + ' '; print(s);
  print(Sum([a[0], a[1], a[2]]) = 2); print(CurrToStr(a[0] + a[1] + a[2]));
  print(Format('%m|%.4f|%n', [Fee, a[0], c], FormatSettings));
end.)",
     "56.9858\n"
     "0 0.0001 -0.0001\n"
     "113\n"
     "113.35\n"
     "0.3333 0.6667 1 \n"
     "True\n"
     "2\n"
     "¥0.35|0.3333|113.35"},
};

class DialectLibraryTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(DialectLibraryTest, PrintsWhatTheDialectPrints) { expectPrints(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, DialectLibraryTest, ::testing::ValuesIn(kCases), programCaseName);

// A date-time number splits into its day and its time of day as the data layer splits it (to the
// millisecond, a time that rounds up to midnight carried over into the day), so a script shows a moment
// as a grid does; the routines that take the day see the same day.
TEST(ScriptDates, SplitAsTheDataLayerSplits) {
  const double values[] = {0.99999999999, 45291.99999999999, 1.5, 45000.1234567891, 45000.000000001, -1.25, -1.99999999999, 2958465.25};
  for (double v : values) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(TDateTime{v}, y, mo, d);
    DecodeTime(TDateTime{v}, h, mi, s, ms);
    const int dayOfYear = int(EncodeDate(y, mo, d).Value - EncodeDate(y, 1, 1).Value) + 1;
    char literal[64], expected[160];
    std::snprintf(literal, sizeof literal, "%.17g", v);
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d.%03d\n%d %d %d %d %d %d %d\n%04d-%02d-%02d %d", y, mo, d, h, mi,
                  s, ms, y, mo, d, h, mi, s, ms, y, mo, d, dayOfYear);
    const std::string code = std::string("var v: TDateTime; y, m, d, h, n, s, ms: Word;\nbegin\n  v := ") + literal +
                             ";\n"
                             "  print(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', v));\n"
                             "  DecodeDateTime(v, y, m, d, h, n, s, ms);\n"
                             "  print(Format('%d %d %d %d %d %d %d', [y, m, d, h, n, s, ms]));\n"
                             "  print(FormatDateTime('yyyy-mm-dd', DateOf(v)) + ' ' + IntToStr(DayOfTheYear(v)));\n"
                             "end.";
    SCOPED_TRACE(literal);
    expectPrints({literal, code.c_str(), expected});
  }
  EXPECT_EQ(FormatIsoDateTime(TDateTime{0.99999999999}), "1899-12-31 00:00:00");
}

}  // namespace
