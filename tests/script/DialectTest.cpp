// Programs whose output was compared with an independent compiler of the Pascal dialect (Free Pascal in
// its Delphi mode). Where that compiler departs from the dialect, the row follows the dialect and says so.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

using Case = ProgramCase;

const Case kCases[] = {
    // Sized integers keep the dialect's sizes and wrap without overflow checks. Integer arithmetic is
    // 32-bit even when stored into an Int64 (the other compiler widens to 64 bits on this machine).
    {"IntegerSizes", R"(
var b: Byte; w: Word; si: ShortInt; i: Integer; c: Cardinal; j: Int64;
begin
  b := 255; Inc(b); print(b);
  i := 300; print(Byte(i));
  i := -1; print(Cardinal(i));
  i := MaxInt; i := i + 1; print(i);
  i := -7; print(i shr 1);
  i := 100000; j := i * i; print(j);
  j := Int64(i) * i; print(j);
  w := 65535; w := w + 1; print(w);
  si := 127; si := si + 1; print(si);
  c := 0; Dec(c); print(c);
  c := 4000000000; c := c + c; print(c);
  b := 200; b := b + b; print(b);
  i := 1 shl 31; print(i);
  j := 1; print(j shl 40);
end.)", "0\n44\n4294967295\n-2147483648\n2147483644\n1410065408\n10000000000\n0\n-128\n4294967295\n3705032704\n144\n-2147483648\n1099511627776"},
    {"OrdinalIntrinsics", R"(
var b: Boolean; i: Integer; ch: Char;
begin
  b := Succ(False); print(b);
  print(Succ(False)); print(Pred(True));
  i := 300; print(Ord(Chr(i)));
  ch := Chr(65 + 256); print(ch);
  print(Ord(High(Byte)) + 1);
end.)", "True\nTrue\nFalse\n44\nA\n256"},
    {"ConstantOutOfRange", R"(
var b: Byte;
begin
  b := 256;
end.)", "!Constant expression violates subrange bounds"},
    {"EnumerationValues", R"(
type TE = (ea = 1, eb = 5, ec, ed = 2);
var e: TE;
begin
  print(Ord(ea)); print(Ord(eb)); print(Ord(ec)); print(Ord(TE.ed));
  print(Ord(Low(TE))); print(Ord(High(TE)));
  e := ec; print(e = ec); print(Ord(Succ(eb)));
end.)", "1\n5\n6\n2\n1\n6\nTrue\n6"},
    // %e shows 15 digits and a three-digit exponent (the other compiler shows 17 digits); %.2f rounds the
    // stored 1.00499999... of 1.005 (the other compiler gives 1.01).
    {"FormatNumbers", R"(
begin
  print(Format('%.0f|%.0f|%.0f|%.2f|%.1f|%.2f', [2.5, 3.5, -2.5, 0.125, 0.05, 1.005]));
  print(Format('%*d|%-*d|%.*f|', [5, 42, 4, 7, 2, 3.14159]));
  print(Format('%e|%.3e|%e|%e', [1.5e100, 1234.5, 1.0, -0.00012345]));
  print(Format('%n|%.0n|%x|%.4x|%8.3d', [1234567.891, 2.5, 255, 255, 42]));
  print(Format('%.2f|%.0f', [-0.001, 0.4]));
  try
    print(Format('%s', [42]));
  except
    on E: EConvertError do print(E.ClassName);
  end;
end.)", "3|4|-3|0.13|0.1|1.00\n   42|7   |3.14|\n1.50000000000000E+100|1.23E+003|1.00000000000000E+000|-1.23450000000000E-004\n"
        "1,234,567.89|3|FF|00FF|     042\n0.00|0\nEConvertError"},
    // StrToInt reads an Integer: too large a value is an error (the other compiler wraps it).
    {"IntegerConversions", R"(
procedure Conv(const s: string);
begin
  try
    print(StrToInt(s));
  except
    on E: EConvertError do print(E.Message);
  end;
end;
begin
  Conv('12 ');
  Conv(' 12');
  Conv('2147483648');
  Conv('-2147483648');
  print(StrToInt64('2147483648'));
  print(StrToIntDef('99999999999', -1));
  print(IntToHex(-1, 8) + ' ' + IntToHex(Int64(-1), 8) + ' ' + IntToHex(255, 1));
end.)", "'12 ' is not a valid integer value\n12\n'2147483648' is not a valid integer value\n-2147483648\n2147483648\n-1\n"
        "FFFFFFFF FFFFFFFFFFFFFFFF FF"},
    {"Dates", R"(
var d: TDateTime;
begin
  try
    d := EncodeDate(2023, 2, 29);
  except
    on E: EConvertError do print(E.Message);
  end;
  d := EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  print(FormatDateTime('mmm mmmm ddd dddd', d));
  print(FormatDateTime('h:nn am/pm|hh:nn AM/PM|h a/p', d));
  print(FormatDateTime('yy-m-d h:n:s.zzz', d));
  print(FormatDateTime('c', d) + '|' + FormatDateTime('c', EncodeDate(2024, 3, 5)));
  print(FormatDateTime('hh am/pm', EncodeTime(0, 30, 0, 0)) + ' ' + FormatDateTime('hh am/pm', EncodeTime(12, 0, 0, 0)));
  print(FormatDateTime('"mm" yyyy', d));
end.)", "Invalid argument to date encode\nMar March Tue Tuesday\n2:07 pm|02:07 PM|2 p\n24-3-5 14:7:9.045\n"
        "2024-03-05 14:07:09|2024-03-05\n12 am 12 pm\nmm 2024"},
    // An empty value deletes the line (the other compiler keeps "name=").
    {"StringListSortedAndValues", R"(
var sl: TStringList;
begin
  sl := TStringList.Create;
  sl.Sorted := True;
  sl.Add('b'); sl.Add('a'); sl.Add('B'); sl.Add('c');
  print(sl.CommaText + ' ' + IntToStr(sl.Add('A')));
  sl.Duplicates := dupAccept;
  sl.Add('A');
  print(sl.CommaText);
  sl.Sorted := False; sl.Clear;
  sl.Add('name=x'); sl.Add('Other=y=z'); sl.Add('plain');
  print(sl.Values['NAME'] + '|' + sl.Values['other'] + '|' + sl.Values['none'] + '|' + sl.Names[1] + '|' +
        sl.ValueFromIndex[1] + '|' + sl.Names[2]);
  print(sl.IndexOfName('other'));
  sl.Values['new'] := 'v'; sl.Values['name'] := '';
  print(sl.CommaText);
  sl.CaseSensitive := True;
  print(sl.IndexOfName('other')); print(sl.IndexOf('PLAIN'));
  sl.Delimiter := ';';
  sl.DelimitedText := 'x;"y z";w';
  print(sl.Count); print(sl[1]); print(sl.DelimitedText);
  sl.Free;
end.)", "a,b,c 0\nA,a,b,c\nx|y=z||Other|y=z|\n1\nOther=y=z,plain,new=v\n-1\n-1\n3\ny z\nx;\"y z\";w"},
    {"OpenArrayIsACopy", R"(
var arr: array of Integer;
procedure P(a: array of Integer);
begin
  a[0] := 99;
  print(a[0]);
end;
procedure Q(const a: array of Integer);
begin
  print(a[0]);
end;
begin
  SetLength(arr, 2);
  arr[0] := 1;
  P(arr);
  Q(arr);
  print(arr[0]);
end.)", "99\n1\n1"},
    // AfterConstruction runs once the outermost constructor is done, BeforeDestruction before the
    // destructor; an exception in AfterConstruction frees the object. A negative array length is a
    // range error that leaves the array; a string just empties.
    {"ConstructionHooksAndNegativeLengths", R"(
type
  TBase = class
    Log: string;
    constructor Create;
    destructor Destroy; override;
    procedure AfterConstruction; override;
    procedure BeforeDestruction; override;
  end;
  TChild = class(TBase)
    constructor Create;
    procedure AfterConstruction; override;
  end;
  TBad = class
    procedure AfterConstruction; override;
    destructor Destroy; override;
  end;
constructor TBase.Create; begin inherited Create; print('TBase.Create'); end;
destructor TBase.Destroy; begin print('TBase.Destroy'); inherited; end;
procedure TBase.AfterConstruction; begin inherited; print('TBase.AfterConstruction'); end;
procedure TBase.BeforeDestruction; begin print('TBase.BeforeDestruction'); inherited; end;
constructor TChild.Create; begin print('TChild.Create'); inherited Create; end;
procedure TChild.AfterConstruction; begin inherited; print('TChild.AfterConstruction'); end;
procedure TBad.AfterConstruction; begin raise Exception.Create('bad'); end;
destructor TBad.Destroy; begin print('TBad.Destroy'); inherited; end;
var b: TBase; a: array of Integer; s: string; x: TBad;
begin
  b := TChild.Create;
  print('made');
  b.Free;
  b := TBase.Create; FreeAndNil(b);
  try x := TBad.Create; except on E: Exception do print('caught ' + E.Message); end;
  SetLength(a, 2);
  try SetLength(a, -1); except on E: ERangeError do print(E.ClassName + ' ' + IntToStr(Length(a))); end;
  s := 'abc'; SetLength(s, -1); print(Length(s));
end.)",
        "TChild.Create\n"
        "TBase.Create\n"
        "TBase.AfterConstruction\n"
        "TChild.AfterConstruction\n"
        "made\n"
        "TBase.BeforeDestruction\n"
        "TBase.Destroy\n"
        "TBase.Create\n"
        "TBase.AfterConstruction\n"
        "TBase.BeforeDestruction\n"
        "TBase.Destroy\n"
        "TBad.Destroy\n"
        "caught bad\n"
        "ERangeError 2\n"
        "0"},
    {"OutParametersStartEmpty", R"(
procedure Q(out s: string; out n: Integer);
begin
  print('[' + s + ']');
  s := 'new';
end;
var s: string; n: Integer;
begin
  s := 'old'; n := 7;
  Q(s, n);
  print(s + IntToStr(n));
end.)", "[]\nnew7"},
    {"ExceptionInConstructorFreesTheObject", R"(
type
  TBase = class
    constructor Create(bad: Boolean);
    destructor Destroy; override;
  end;
constructor TBase.Create(bad: Boolean);
begin
  print('create');
  if bad then raise Exception.Create('ctor');
end;
destructor TBase.Destroy;
begin
  print('destroyed');
  inherited;
end;
var o: TBase;
begin
  o := TBase.Create(False);
  o.Free;
  try
    o := TBase.Create(True);
  except
    on E: Exception do print(E.Message);
  end;
end.)", "create\ndestroyed\ncreate\ndestroyed\nctor"},
    {"ConditionalCompilation", R"(
begin
{$DEFINE FOO}
{$IFDEF FOO} print('foo'); {$ELSE} print('notfoo'); {$ENDIF}
{$IFNDEF FOO} print('x'); {$ELSE} print('y'); {$ENDIF}
{$UNDEF FOO}
{$IFDEF FOO} print('still'); {$ENDIF}
{$IFDEF BAR} {$IFDEF FOO} {$ELSE} print('nested'); {$ENDIF} {$ELSE} print('bar off'); {$ENDIF}
{$ifdef foo} this is not compiled {$endif}
end.)", "foo\ny\nbar off"},
    {"OperandsLeftToRight", R"(
function F(n: Integer): Integer;
begin
  print(n);
  Result := n;
end;
var b: Boolean;
begin
  print(F(1) + F(2) * F(3));
  b := F(4) < F(5);
  print(F(6) - F(7));
end.)", "1\n2\n3\n7\n4\n5\n6\n7\n-1"},
    {"ProceduralTypes", R"(
type
  TIntFn = function(x: Integer): Integer;
  TProc = procedure;
  TCounter = function: Integer;
function Twice(x: Integer): Integer; begin Result := x * 2; end;
function Square(x: Integer): Integer; begin Result := x * x; end;
procedure Hello; begin print('hello'); end;
var calls: Integer;
function Next: Integer; begin Inc(calls); Result := calls; end;
function Apply(f: TIntFn; v: Integer): Integer; begin Result := f(v); end;
var f, g: TIntFn; p: TProc; c: TCounter; n: Integer;
begin
  f := Twice;
  print(f(21));
  f := @Square;
  print(f(5));
  print(Apply(Twice, 4));
  print(Apply(@Square, 4));
  g := f;
  print(Assigned(g));
  print(@g = @Square);
  print(@g = @Twice);
  g := nil;
  print(Assigned(g));
  print(@g = nil);
  p := Hello;
  p;
  p();
  c := Next;
  n := c;
  n := n + c();
  print(n);
  try
    g(1);
  except
    on E: EAccessViolation do print('nil call');
  end;
end.)", "42\n25\n8\n16\nTrue\nTrue\nFalse\nFalse\nTrue\nhello\nhello\n3\nnil call"},
    // A method pointer whose object was freed raises instead of running on a dead object (the other
    // compiler runs it).
    {"MethodPointers", R"(
type
  TButton = class
    FOnClick: TNotifyEvent;
    Name: string;
    procedure Click;
    property OnClick: TNotifyEvent read FOnClick write FOnClick;
  end;
  TForm = class
    Caption: string;
    procedure ButtonClick(Sender: TObject); virtual;
    procedure Wire(b: TButton);
  end;
  TForm2 = class(TForm)
    procedure ButtonClick(Sender: TObject); override;
  end;
procedure TButton.Click;
begin
  if Assigned(FOnClick) then FOnClick(Self) else print('no handler');
end;
procedure TForm.ButtonClick(Sender: TObject);
begin
  print(Caption + ' got ' + (Sender as TButton).Name);
end;
procedure TForm.Wire(b: TButton);
begin
  b.OnClick := ButtonClick;
end;
procedure TForm2.ButtonClick(Sender: TObject);
begin
  print('form2 ' + Caption);
end;
var b: TButton; fm, fm2: TForm; n: TNotifyEvent;
begin
  b := TButton.Create; b.Name := 'OK';
  b.Click;
  fm := TForm.Create; fm.Caption := 'main';
  b.OnClick := fm.ButtonClick;
  b.Click;
  fm2 := TForm2.Create; fm2.Caption := 'second';
  fm2.Wire(b);
  b.Click;
  n := b.OnClick;
  n(b);
  print(Assigned(n));
  b.OnClick := nil;
  b.Click;
  b.OnClick := fm.ButtonClick;
  fm.Free;
  try
    b.Click;
  except
    on E: EAccessViolation do print('freed');
  end;
end.)", "no handler\nmain got OK\nform2 second\nform2 second\nTrue\nno handler\nfreed"},
    {"ArrayCopyAndLengthsAndClassType", R"(
type TA = array of Integer; TM = array of array of string;
  TFoo = class end; TBar = class(TFoo) end;
var a, b: TA; m: TM; i, j: Integer; o: TFoo; c: TClass;
begin
  SetLength(a, 5);
  for i := 0 to 4 do a[i] := i * 10;
  b := Copy(a, 1, 3);
  b[0] := 99;
  print(Length(b)); print(b[0]); print(a[1]);
  b := Copy(a);
  print(Length(b));
  b := Copy(a, 3);
  print(Length(b)); print(b[0]);
  b := Copy(a, 10, 2); print(Length(b));
  print(Copy('hello', 2, 3));
  SetLength(m, 3, 4);
  print(Length(m)); print(Length(m[2]));
  m[1][2] := 'x';
  SetLength(m, 4, 2);
  print(Length(m[3])); print(Length(m[1])); print(m[1][1] + '|');
  o := TBar.Create;
  c := o.ClassType;
  print(c.ClassName);
  print(o.ClassType = TBar);
  print(o.ClassType = TFoo);
end.)", "3\n99\n10\n5\n2\n30\n0\nell\n3\n4\n2\n2\n|\nTBar\nTrue\nFalse"},
    // Functions on plain numbers take the interpreter's short call path: exits, exceptions, locals
    // and calls into each other behave as on the long one.
    {"PlainNumberFunctions", R"(
function Half(x: Integer): Integer;
var t: Integer;
begin
  t := x div 2;
  if t > 100 then Exit(-1);
  if x < 0 then raise Exception.Create('negative');
  Result := t;
end;
function Avg(a, b: Integer): Double;
begin
  Result := (a + b) / 2;
end;
function Both(x: Integer): Integer;
begin
  Result := Half(x) + Half(Half(x));
end;
var i: Integer;
begin
  print(Half(9)); print(Half(1000)); print(Both(40)); print(Avg(3, 4));
  i := Half(7) + Trunc(Avg(1, 2));
  print(i);
  try
    Half(-5);
  except
    on E: Exception do print(E.Message);
  end;
  for i := 1 to 3 do print(Half(i * 10) mod 4);
end.)", "4\n-1\n30\n3.5\n4\nnegative\n1\n2\n3"},
    {"IndexSpecifiers", R"(
type
  TRect = class
    FCoords: array[0..3] of Integer;
    function GetCoord(Index: Integer): Integer;
    procedure SetCoord(Index: Integer; Value: Integer);
    property Left: Integer index 0 read GetCoord write SetCoord;
    property Top: Integer index 1 read GetCoord write SetCoord;
    property Right: Integer index 2 read GetCoord;
  end;
function TRect.GetCoord(Index: Integer): Integer; begin Result := FCoords[Index]; end;
procedure TRect.SetCoord(Index: Integer; Value: Integer); begin print('set ' + IntToStr(Index)); FCoords[Index] := Value; end;
var r: TRect;
begin
  r := TRect.Create;
  r.Left := 5; r.Top := 7;
  print(r.Left + r.Top);
  print(r.Right);
end.)", "set 0\nset 1\n12\n0"},
    // TryStrToInt reads an Integer, so a larger value is False (the other compiler wraps it), and
    // StrToBool's message is the dialect's (the other compiler says '"yes" is not a valid boolean.').
    {"SysUtilsConversions", R"(
var i: Integer; j: Int64; d: Double;
begin
  i := 7; j := 7; d := 7;
  print(TryStrToInt(' 42', i)); print(i);
  print(TryStrToInt('42 ', i)); print(TryStrToInt('2147483648', i));
  print(TryStrToInt64('2147483648', j)); print(j);
  print(TryStrToFloat('2.5e3', d)); print(d); print(TryStrToFloat('2,5', d));
  print(StrToBool('TRUE')); print(StrToBool('0')); print(StrToBool('-5')); print(StrToBoolDef('maybe', True));
  try
    StrToBool('yes');
  except
    on E: EConvertError do print(E.Message);
  end;
  print(BoolToStr(True) + ' ' + BoolToStr(False, True));
  print(CharInSet('b', ['a'..'c']) and not CharInSet('z', ['a'..'c']));
  print(LastDelimiter('.\', 'c:\a.b\c.txt')); print(LastDelimiter('/', 'abc'));
  print(QuotedStr('it''s') + ' ' + AnsiQuotedStr('say "hi"', '"'));
  print(AnsiDequotedStr('''ab''''c''', '''') + '|' + AnsiDequotedStr('abc', '''') + '|' + AnsiDequotedStr('''abc'' d', '''') + '|' + AnsiDequotedStr('''''', ''''));
  print(SameText('Abc', 'aBC')); print(AnsiSameText('Abc', 'aBC')); print(AnsiSameStr('Abc', 'aBC'));
  print(CompareText('abc', 'ABD')); print(CompareText('ab', 'A')); print(CompareText('_', 'a')); print(CompareStr('a', 'B'));
  print(AnsiCompareText('abc', 'ABD')); print(AnsiCompareText('B', 'a')); print(AnsiCompareStr('Abc', 'Abc'));
  try
    raise EArgumentException.Create('bad argument');
  except
    on E: Exception do print(E.ClassName + ': ' + E.Message);
  end;
end.)",
        "True\n42\nFalse\nFalse\nTrue\n2147483648\nTrue\n2500\nFalse\nTrue\nFalse\nTrue\nTrue\n"
        "'yes' is not a valid boolean value\n-1 False\nTrue\n9\n0\n'it''s' \"say \"\"hi\"\"\"\n"
        "ab'c|abc|abc|\nTrue\nTrue\nFalse\n-1\n1\n30\n31\n-1\n1\n0\n"
        "EArgumentException: bad argument"},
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
    // Constant expressions are folded in 64 bits; bounds of Char- and Boolean-indexed arrays print as
    // characters and Booleans; 0/0 of reals is an invalid operation.
    {"ConstantsAndBounds", R"(
const Big = 1000000 * 1000000; Small = 1000 * 1000; Neg = -2147483647 - 10;
var counts: array['a'..'e'] of Integer; flags: array[Boolean] of string; x: Int64; a, b: Double;
begin
  print(Big); print(Small); print(Neg); print(1000000 * 1000000 div 7);
  x := 3000000000 + 3000000000; print(x);
  print(Low(counts)); print(High(counts)); print(Low(flags)); print(High(flags)); print(High(Boolean)); print(Low(Char) = #0);
  a := 0; b := 0;
  try
    print(a / b);
  except
    on E: EInvalidOp do print(E.ClassName + ': ' + E.Message);
  end;
  try
    print(1 / b);
  except
    on E: EZeroDivide do print(E.ClassName + ': ' + E.Message);
  end;
end.)",
        "1000000000000\n1000000\n-2147483657\n142857142857\n6000000000\na\ne\nFalse\nTrue\nTrue\n"
        "True\nEInvalidOp: Invalid floating point operation\n"
        "EZeroDivide: Floating point division by zero"},
    // Open arrays count from 0 inside the routine whatever array was passed, var ones included.
    {"OpenArrays", R"(
type TIntArr = array of Integer;
var d: TIntArr; s: array[5..9] of Integer; i: Integer;
procedure Fill(var a: array of Integer; base: Integer);
var k: Integer;
begin
  for k := 0 to High(a) do a[k] := base + k;
end;
function Sum(const a: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := Low(a) to High(a) do Result := Result + a[k];
end;
procedure Bounds(a: array of Integer);
begin
  print(IntToStr(Low(a)) + '..' + IntToStr(High(a)) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(a[0]));
end;
begin
  SetLength(d, 3);
  Fill(d, 10);
  print(IntToStr(d[0]) + ' ' + IntToStr(d[2]));
  Fill(s, 100);
  print(IntToStr(s[5]) + ' ' + IntToStr(s[9]));
  print(Sum(s)); print(Sum(d));
  Bounds(s); Bounds(d);
  d := TIntArr.Create(5, 4, 3);
  print(Length(d)); print(d[0] + d[2]);
  d := TIntArr.Create;
  print(Length(d));
  for i := Low(s) to High(s) do s[i] := i;
  print(Sum(s));
end.)",
        "10 12\n100 104\n510\n33\n0..4 5 100\n0..2 3 10\n3\n8\n0\n35"},
    // A string entry is vtUnicodeString (17), as in the dialect's Unicode versions (the other compiler
    // gives vtAnsiString, 11).
    {"ArrayOfConst", R"(
type TFoo = class end;
procedure Show(const Args: array of const);
var i: Integer; s: string;
begin
  s := '';
  for i := 0 to High(Args) do begin
    s := s + IntToStr(Args[i].VType) + ':';
    case Args[i].VType of
      vtInteger: s := s + IntToStr(Args[i].VInteger);
      vtInt64: s := s + IntToStr(Args[i].VInt64^);
      vtBoolean: s := s + BoolToStr(Args[i].VBoolean, True);
      vtExtended: s := s + FloatToStr(Args[i].VExtended^);
      vtUnicodeString, vtAnsiString: s := s + string(Args[i].VUnicodeString) + string(Args[i].VAnsiString);
      vtWideChar: s := s + Args[i].VWideChar;
      vtChar: s := s + Args[i].VChar;
      vtObject: s := s + Args[i].VObject.ClassName;
      vtClass: s := s + Args[i].VClass.ClassName;
    end;
    s := s + ' ';
  end;
  print(s);
end;
var o: TFoo; c: Char; j: Int64;
begin
  o := TFoo.Create; c := 'z'; j := 5000000000;
  Show([1, j, True, 2.5, 'text', c, o, TFoo]);
  print(Format('%d %s %x', [42, 'x', -1]));
end.)",
        "0:1 16:5000000000 1:True 3:2.5 17:texttext 2:z 7:TFoo 8:TFoo \n42 x FFFFFFFF"},
    // The index error is the dialect's text (the other compiler says "List index (5) out of bounds").
    {"StringListExtras", R"(
type TItem = class Tag: Integer; end;
function ByLength(List: TStringList; Index1, Index2: Integer): Integer;
begin
  Result := Length(List[Index1]) - Length(List[Index2]);
  if Result = 0 then Result := CompareStr(List[Index1], List[Index2]);
end;
var sl: TStringList; o: TItem; i: Integer;
begin
  sl := TStringList.Create;
  o := TItem.Create; o.Tag := 7;
  sl.AddObject('seven', o);
  sl.Add('plain');
  print(sl.IndexOfObject(o)); print(sl.Objects[1] = nil); print(TItem(sl.Objects[0]).Tag);
  sl.Objects[1] := o; print(sl.IndexOfObject(o));
  sl.Clear;
  sl.CommaText := 'ccc,a,bb,dddd,b';
  sl.CustomSort(ByLength);
  print(sl.CommaText);
  sl.Exchange(0, 4); print(sl.CommaText);
  sl.Move(0, 2); print(sl.CommaText);
  sl.Sorted := True;
  print(sl.Find('bb', i)); print(i); print(sl.Find('c', i)); print(i);
  sl.Sorted := False; sl.Clear;
  sl.Delimiter := ';'; sl.StrictDelimiter := True;
  sl.DelimitedText := 'a b;c';
  print(sl.Count); print(sl[0]);
  sl.StrictDelimiter := False;
  sl.DelimitedText := 'a b;c';
  print(sl.Count);
  sl.QuoteChar := '''';
  sl.DelimitedText := '''x;y'';z';
  print(sl[0]); print(sl.DelimitedText);
  sl.Clear;
  sl.NameValueSeparator := ':';
  sl.Add('key:value'); print(sl.Values['key']); print(sl.Names[0]);
  try
    sl.Exchange(0, 5);
  except
    on E: EStringListError do print(E.Message);
  end;
  sl.Free;
end.)",
        "0\nTrue\n7\n0\na,b,bb,ccc,dddd\ndddd,b,bb,ccc,a\nb,bb,dddd,ccc,a\nTrue\n2\nFalse\n3\n2\n"
        "a b\n3\nx;y\n'x;y';z\nvalue\nkey\nList index out of bounds (5)"},
    // TList holds objects, nil and numbers typecast to Pointer, sorts with the dialect's quicksort, and
    // typecasts back to a class are checked; a TObjectList that owns its objects frees each one it
    // deletes, removes, clears or holds when freed, but not what it extracts. Assign copies a string
    // list's Sorted, Duplicates and CaseSensitive (the other compiler copies only the lines), and a
    // sorted list refuses lines put at a place (the other compiler too, as its own test shows). The
    // index error is the dialect's text (the other compiler says "List index (5) out of bounds").
    {"ListsAndObjectLists", R"(
type
  TItem = class
    Name: string; Qty: Integer;
    constructor Create(const AName: string; AQty: Integer);
    destructor Destroy; override;
  end;
constructor TItem.Create(const AName: string; AQty: Integer);
begin
  Name := AName; Qty := AQty;
end;
destructor TItem.Destroy;
begin
  print('free ' + Name);
  inherited;
end;
function ByQty(Item1, Item2: Pointer): Integer;
begin
  Result := TItem(Item1).Qty - TItem(Item2).Qty;
end;
var l: TList; ol: TObjectList; a, b, c: TItem; i: Integer; s: string; sl, sl2: TStringList;
begin
  a := TItem.Create('a', 3); b := TItem.Create('b', 1); c := TItem.Create('c', 2);
  l := TList.Create;
  l.Add(a); l.Add(b); print(l.Add(c)); l.Insert(0, c);
  print(l.Count); print(l.IndexOf(b)); print(TItem(l[0]).Name); print(l.Remove(c)); print(l.Count);
  l.Add(nil); print(l.IndexOf(nil)); l.Pack; print(l.Count);
  l.Sort(ByQty);
  s := ''; for i := 0 to l.Count - 1 do s := s + TItem(l.Items[i]).Name; print(s);
  l.Exchange(0, 2); l.Delete(1); print(TItem(l.First).Name + TItem(l.Last).Name);
  l.Add(Pointer(42)); print(Integer(l[2]));
  try l.Delete(5); except on E: EListError do print(E.ClassName + ': ' + E.Message); end;
  l.Free;
  ol := TObjectList.Create;
  print(ol.OwnsObjects);
  ol.Add(a); ol.Add(b); ol.Add(c);
  print((ol[1] as TItem).Name + TItem(ol.Items[2]).Name);
  ol.Delete(0);
  print(ol.Remove(b));
  print(ol.Extract(c) = c);
  ol.Add(TItem.Create('d', 4)); ol.Add(TItem.Create('e', 5));
  ol.OwnsObjects := False; ol.Delete(0); ol.OwnsObjects := True;
  print(ol.Count);
  ol.Free;
  print('after');
  sl := TStringList.Create; sl2 := TStringList.Create;
  sl.CommaText := 'x,y'; sl2.Add('q');
  sl2.AddStrings(sl); print(sl2.CommaText);
  sl.Sorted := True; sl2.Assign(sl); print(sl2.CommaText + ' ' + BoolToStr(sl2.Sorted, True));
  sl2.Add('a'); print(sl2.CommaText);
  try sl2[0] := 'z'; except on E: EStringListError do print(E.Message); end;
  try sl2.ValueFromIndex[0] := 'z'; except on E: EStringListError do print(E.Message); end;
  try sl2.Insert(0, 'z'); except on E: EStringListError do print(E.Message); end;
  try sl.Assign(nil); except on E: EConvertError do print(E.ClassName); end;
  sl.Free; sl2.Free;
end.)",
        "2\n"
        "4\n"
        "2\n"
        "c\n"
        "0\n"
        "3\n"
        "3\n"
        "3\n"
        "bca\n"
        "ab\n"
        "42\n"
        "EListError: List index out of bounds (5)\n"
        "True\n"
        "bc\n"
        "free a\n"
        "free b\n"
        "0\n"
        "True\n"
        "1\n"
        "free e\n"
        "after\n"
        "q,x,y\n"
        "x,y True\n"
        "a,x,y\n"
        "Operation not allowed on sorted list\n"
        "Operation not allowed on sorted list\n"
        "Operation not allowed on sorted list\n"
        "EConvertError"},
    // A pointer typecast to a class checks the object's class, and one to a number needs a number (the
    // dialect's hard casts do not check: a wrong one misreads memory).
    {"PointerCastsAreChecked", R"(
type TA = class end; TB = class end;
var l: TList; p: Pointer;
begin
  l := TList.Create;
  l.Add(TA.Create); l.Add(nil);
  print(TA(l[0]).ClassName); print(TB(l[1]) = nil);
  try print(TB(l[0]).ClassName); except on E: EInvalidCast do print(E.ClassName); end;
  try print(Integer(l[0])); except on E: EInvalidCast do print(E.ClassName); end;
  p := Pointer(7); print(Integer(p) + 1);
end.)",
        "TA\nTrue\nEInvalidCast\nEInvalidCast\n8"},
    // A sorted list refuses a value put by name, new or not (the dialect adds an empty line and then
    // refuses to fill it; nothing changes here; the other compiler adds a new name); an empty value still
    // deletes its line.
    {"SortedListValues", R"(
var sl: TStringList;
begin
  sl := TStringList.Create; sl.Sorted := True;
  sl.Add('b=1');
  try sl.Values['a'] := '2'; except on E: EStringListError do print(E.Message); end;
  try sl.Values['b'] := '3'; except on E: EStringListError do print(E.Message); end;
  print(sl.CommaText);
  sl.Values['b'] := ''; print(sl.Count);
end.)",
        "Operation not allowed on sorted list\nOperation not allowed on sorted list\nb=1\n0"},
    {"ClassParents", R"(
type TA = class end; TB = class(TA) end; TC = class(TB) end;
var c: TClass; o: TObject;
begin
  print(TC.ClassParent.ClassName); print(TA.ClassParent.ClassName); print(TObject.ClassParent = nil);
  o := TC.Create;
  print(o.ClassParent.ClassName);
  print(o.InheritsFrom(TA)); print(TB.InheritsFrom(TC)); print(TC.InheritsFrom(TC));
  c := TB; print(c.InheritsFrom(TA));
  c := TC; while c <> nil do begin print(c.ClassName); c := c.ClassParent; end;
end.)",
        "TB\nTObject\nTrue\nTB\nTrue\nFalse\nTrue\nTrue\nTC\nTB\nTA\nTObject"},
    {"VariantArrays", R"(
var v, w: Variant; i: Integer; s: string;
begin
  v := VarArrayOf([1, 'two', 3.5]);
  print(VarIsArray(v)); print(VarArrayLowBound(v, 1)); print(VarArrayHighBound(v, 1));
  print(v[1]); v[1] := 'deux'; print(v[1]);
  w := v; w[0] := 100; print(v[0]); print(w[0]);
  v := VarArrayCreate([2, 4], varVariant);
  for i := 2 to 4 do v[i] := i * i;
  s := '';
  for i := VarArrayLowBound(v, 1) to VarArrayHighBound(v, 1) do s := s + VarToStr(v[i]) + ' ';
  print(s);
  v := VarArrayCreate([0, 1], varInteger); print(v[1]);
  print(VarIsStr('x')); print(VarIsStr(1)); print(VarIsOrdinal(5)); print(VarIsOrdinal(True)); print(VarIsOrdinal(1.5));
  print(VarIsFloat(1.5)); print(VarIsFloat(1));
  v := 'abc';
  try
    v[0] := 1;
  except
    on E: Exception do print(E.ClassName);
  end;
end.)",
        "True\n0\n2\ntwo\ndeux\n1\n100\n4 9 16 \n0\nTrue\nFalse\nTrue\nTrue\nFalse\nTrue\nFalse\n"
        "EVariantInvalidArgError"},
    // Recursion 100,000 deep runs (the engine's limit is 200,000 nested calls).
    {"DeepRecursion", R"(
function Depth(n: Integer): Integer;
begin
  if n = 0 then Result := 0 else Result := Depth(n - 1) + 1;
end;
function Down(n: Integer; const s: string): string;
begin
  if n = 0 then Result := s else Result := Down(n - 1, s);
end;
begin
  print(Depth(100000));
  print(Down(100000, 'deep'));
end.)",
        "100000\ndeep"},
    // Features the language here lacks are named in one message.
    {"ValNeedsANumberVariable", "var s: string; c: Integer; begin Val('1', s, c); end.", "!Val needs an integer or real variable"},
    {"NoInterfaces", "type I = interface procedure X; end; begin end.", "!Interfaces are not supported"},
    {"NoInterfacesOnClasses", "type T = class(TObject, IUnknown) end; begin end.", "!Interfaces are not supported: 'IUnknown'"},
    // Records with methods, a constructor, a static class function and properties; a method works on
    // the record it is called on (an array element, a with-record), copies stay apart.
    {"RecordMethods", R"(
type
  TPoint2 = record
  private
    FX, FY: Integer;
    procedure SetX(const Value: Integer);
  public
    constructor Create(AX, AY: Integer);
    class function Origin: TPoint2; static;
    function Add(const P: TPoint2): TPoint2;
    procedure Scale(k: Integer);
    function ToString: string;
    property X: Integer read FX write SetX;
    property Y: Integer read FY write FY;
  end;
constructor TPoint2.Create(AX, AY: Integer);
begin
  FX := AX; FY := AY;
end;
class function TPoint2.Origin: TPoint2;
begin
  Result := TPoint2.Create(0, 0);
end;
function TPoint2.Add(const P: TPoint2): TPoint2;
begin
  Result := TPoint2.Create(FX + P.FX, Y + P.Y);
end;
procedure TPoint2.Scale(k: Integer);
begin
  FX := FX * k; Self.FY := Self.FY * k;
end;
procedure TPoint2.SetX(const Value: Integer);
begin
  if Value < 0 then FX := 0 else FX := Value;
end;
function TPoint2.ToString: string;
begin
  Result := '(' + IntToStr(X) + ',' + IntToStr(Y) + ')';
end;
var a, b, c: TPoint2; arr: array of TPoint2;
begin
  a := TPoint2.Create(1, 2);
  b := a;
  b.Scale(10);
  print(a.ToString + b.ToString);
  c := a.Add(b);
  print(c.ToString);
  c.X := -5; c.Y := 7;
  print(c.ToString);
  print(TPoint2.Origin.ToString);
  SetLength(arr, 2);
  arr[1] := TPoint2.Create(3, 4);
  arr[1].Scale(2);
  print(arr[1].ToString + arr[0].ToString);
  with a do begin Scale(3); print(ToString); end;
end.)",
        "(1,2)(10,20)\n(11,22)\n(0,7)\n(0,0)\n(6,8)(0,0)\n(3,6)"},
    {"NoRecordOperators", "type R = record x: Integer; class operator Add(a, b: R): R; end; begin end.",
     "!Operator overloading is not supported"},
    {"NoParameterlessRecordConstructors", "type R = record x: Integer; constructor Create; end; constructor R.Create; begin end; begin end.",
     "!Parameterless constructors not allowed on record types"},
    // Typed constants and initialised variables of records, nested records, arrays of records and
    // arrays of arrays; fields left out stay empty; a constant in parentheses followed by an operator
    // is an expression.
    {"TypedRecordConstants", R"(
type
  TPoint2 = record X, Y: Integer; end;
  TLine = record A, B: TPoint2; Name: string; end;
  TRates = record Code: string; Rate: Double; Days: array[1..3] of Integer; end;
const
  Origin: TPoint2 = (X: 0; Y: 0);
  Diag: TLine = (A: (X: 1; Y: 2); B: (X: 3; Y: 4); Name: 'diag');
  Partial: TPoint2 = (X: 7);
  Table: array[0..1] of TRates = ((Code: 'USD'; Rate: 7.1; Days: (1, 2, 3)), (Code: 'EUR'; Rate: 7.8; Days: (4, 5, 6)));
  Grid: array[0..1, 0..2] of Integer = ((1, 2, 3), (4, 5, 6));
  Scaled: Integer = (1 + 2) * 3;
var
  P: TPoint2 = (X: 5; Y: 6);
  q: TPoint2;
begin
  print(IntToStr(Origin.X) + ',' + IntToStr(Origin.Y));
  print(Diag.Name + ' ' + IntToStr(Diag.A.Y + Diag.B.X));
  print(IntToStr(Partial.X) + ',' + IntToStr(Partial.Y));
  print(Table[1].Code + ' ' + FloatToStr(Table[1].Rate) + ' ' + IntToStr(Table[0].Days[3] + Table[1].Days[1]));
  print(Grid[1, 2] + Grid[0, 0]); print(Scaled);
  q := P; q.X := 50; print(IntToStr(P.X) + ' ' + IntToStr(q.X));
end.)",
        "0,0\ndiag 5\n7,0\nEUR 7.8 7\n7\n9\n5 50"},
    {"RecordConstantsFollowTheFieldOrder", "type R = record x, y: Integer; end; const P: R = (y: 1; x: 2); begin end.",
     "!Field 'x' is out of the record's order"},
};

class DialectTest : public ::testing::TestWithParam<Case> {};

// An expected text starting with "!" is the first compile error's message.
TEST_P(DialectTest, PrintsWhatTheDialectPrints) {
  const Case& c = GetParam();
  if (c.expected[0] != '!') return expectPrints(c);
  Outcome o = runScript(c.code);
  ASSERT_FALSE(o.compiled);
  ASSERT_EQ(o.errors.size(), 1u) << o.errors.back();
  EXPECT_NE(o.errors[0].find(c.expected + 1), std::string::npos) << o.errors[0];
}

INSTANTIATE_TEST_SUITE_P(Programs, DialectTest, ::testing::ValuesIn(kCases), programCaseName);

}  // namespace
