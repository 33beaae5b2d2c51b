// Programs whose output was compared with an independent compiler of the Pascal dialect (Free Pascal in
// its Delphi mode). Where that compiler departs from the dialect, the row follows the dialect and says so.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

using Case = ProgramCase;

// Each row is a program with the exact text its print calls should give, lines joined by "\n"; an
// expected text starting with "!" instead names the single compile error the program must cause.
// Rows are checked in order of operands, wrapping and rounding, so the numbers are exact. For
// example, IntegerSizes squares 100000 in 32-bit arithmetic before storing it into an Int64. That
// is 10000000000 - 2 * 4294967296 = 1410065408, while Int64(i) * i keeps 10000000000.
// OperandsLeftToRight prints 1, 2, 3 before the sum 7 because each F call runs left to right,
// before the multiplication binds.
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
end.)",
     "0\n44\n4294967295\n-2147483648\n2147483644\n1410065408\n10000000000\n0\n-128\n4294967295\n3705032704\n144\n-2147483648\n1099511627776"},
    {"OrdinalIntrinsics", R"(
var b: Boolean; i: Integer; ch: Char;
begin
  b := Succ(False); print(b);
  print(Succ(False)); print(Pred(True));
  i := 300; print(Ord(Chr(i)));
  ch := Chr(65 + 256); print(ch);
  print(Ord(High(Byte)) + 1);
end.)",
     "True\nTrue\nFalse\n44\nA\n256"},
    {"ConstantOutOfRange", R"(
var b: Byte;
begin
  b := 256;
end.)",
     "!Constant expression violates subrange bounds"},
    {"EnumerationValues", R"(
type TE = (ea = 1, eb = 5, ec, ed = 2);
var e: TE;
begin
  print(Ord(ea)); print(Ord(eb)); print(Ord(ec)); print(Ord(TE.ed));
  print(Ord(Low(TE))); print(Ord(High(TE)));
  e := ec; print(e = ec); print(Ord(Succ(eb)));
end.)",
     "1\n5\n6\n2\n1\n6\nTrue\n6"},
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
end.)",
     "3|4|-3|0.13|0.1|1.00\n   42|7   |3.14|\n1.50000000000000E+100|1.23E+003|1.00000000000000E+000|-1.23450000000000E-004\n"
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
end.)",
     "'12 ' is not a valid integer value\n12\n'2147483648' is not a valid integer value\n-2147483648\n2147483648\n-1\n"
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
end.)",
     "Invalid argument to date encode\nMar March Tue Tuesday\n2:07 pm|02:07 PM|2 p\n24-3-5 14:7:9.045\n"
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
end.)",
     "a,b,c 0\nA,a,b,c\nx|y=z||Other|y=z|\n1\nOther=y=z,plain,new=v\n-1\n-1\n3\ny z\nx;\"y z\";w"},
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
end.)",
     "99\n1\n1"},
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
end.)",
     "[]\nnew7"},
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
end.)",
     "create\ndestroyed\ncreate\ndestroyed\nctor"},
    {"ConditionalCompilation", R"(
begin
{$DEFINE FOO}
{$IFDEF FOO} print('foo'); {$ELSE} print('notfoo'); {$ENDIF}
{$IFNDEF FOO} print('x'); {$ELSE} print('y'); {$ENDIF}
{$UNDEF FOO}
{$IFDEF FOO} print('still'); {$ENDIF}
{$IFDEF BAR} {$IFDEF FOO} {$ELSE} print('nested'); {$ENDIF} {$ELSE} print('bar off'); {$ENDIF}
{$ifdef foo} this is not compiled {$endif}
end.)",
     "foo\ny\nbar off"},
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
end.)",
     "1\n2\n3\n7\n4\n5\n6\n7\n-1"},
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
end.)",
     "42\n25\n8\n16\nTrue\nTrue\nFalse\nFalse\nTrue\nhello\nhello\n3\nnil call"},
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
end.)",
     "no handler\nmain got OK\nform2 second\nform2 second\nTrue\nno handler\nfreed"},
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
end.)",
     "3\n99\n10\n5\n2\n30\n0\nell\n3\n4\n2\n2\n|\nTBar\nTrue\nFalse"},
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
end.)",
     "4\n-1\n30\n3.5\n4\nnegative\n1\n2\n3"},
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
end.)",
     "set 0\nset 1\n12\n0"},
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
    {"NoParameterlessRecordConstructors",
     "type R = record x: Integer; constructor Create; end; constructor R.Create; begin end; begin end.",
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

// The fixture has no state of its own; deriving from TestWithParam<Case> is what lets GetParam
// hand each test body one row of kCases.
class DialectTest : public ::testing::TestWithParam<Case> {};

// An expected text starting with "!" is the first compile error's message.
TEST_P(DialectTest, PrintsWhatTheDialectPrints) {
  // The row is taken by reference, so the code and expected pointers are read straight from the
  // row for the rest of the test.
  const Case& c = GetParam();
  // Rows whose expected text does not start with "!" are running programs, so expectPrints checks
  // their printed output and the test ends there. An empty expected text also takes this path,
  // since its first character is not "!".
  if (c.expected[0] != '!') return expectPrints(c);
  // Only compile-error rows reach this point. runScript yields an Outcome whose compiled flag and
  // errors list are all that the checks below read.
  Outcome o = runScript(c.code);
  // ASSERT rather than EXPECT stops the test at once if the program compiled, so a row that should
  // fail but compiles is reported plainly instead of through confusing error-list checks.
  ASSERT_FALSE(o.compiled);
  // Exactly one message is required, so a program that stops on the expected error but then
  // reports a second, cascading one still fails. The streamed last message shows which error came
  // after the first when the count is wrong.
  ASSERT_EQ(o.errors.size(), 1u) << o.errors.back();
  // The check finds a substring, so the reported message may carry text around the expected words.
  // The pointer offset of one skips the leading "!". For example, NoInterfacesOnClasses expects
  // "Interfaces are not supported: 'IUnknown'", so the class's interface name must appear in the
  // message, while NoInterfaces only needs the bare phrase.
  EXPECT_NE(o.errors[0].find(c.expected + 1), std::string::npos) << o.errors[0];
}

// One test is made per row of kCases, all under the Programs prefix. programCaseName turns each
// row into the test's name suffix, so a failure names the program that failed, and a single row
// can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Programs, DialectTest, ::testing::ValuesIn(kCases), programCaseName);

}  // namespace
