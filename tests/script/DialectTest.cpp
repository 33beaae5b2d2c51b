// Programs whose output was compared with an independent compiler of the Pascal dialect (Free Pascal in
// its Delphi mode). Where that compiler departs from the dialect, the row follows the dialect and says so.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

struct Case {
  const char* name;
  const char* code;
  const char* expected;
};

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
    // %e shows 15 digits and a three-digit exponent (the other compiler shows 17 digits).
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
end.)", "3|4|-3|0.13|0.1|1.01\n   42|7   |3.14|\n1.50000000000000E+100|1.23E+003|1.00000000000000E+000|-1.23450000000000E-004\n"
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
    // Features the language here lacks are named in one message.
    {"NoInterfaces", "type I = interface procedure X; end; begin end.", "!Interfaces are not supported"},
    {"NoInterfacesOnClasses", "type T = class(TObject, IUnknown) end; begin end.", "!Interfaces are not supported: 'IUnknown'"},
    {"NoRecordMethods", "type R = record x: Integer; procedure P; end; begin end.", "!Record methods are not supported"},
    {"NoTypedRecordConstants", "type R = record x, y: Integer; end; const P: R = (x: 1; y: 2); begin end.",
     "!Typed record constants are not supported"},
};

class DialectTest : public ::testing::TestWithParam<Case> {};

// An expected text starting with "!" is the first compile error's message.
TEST_P(DialectTest, PrintsWhatTheDialectPrints) {
  const Case& c = GetParam();
  Outcome o = runScript(c.code);
  if (c.expected[0] == '!') {
    ASSERT_FALSE(o.compiled);
    ASSERT_EQ(o.errors.size(), 1u) << o.errors.back();
    EXPECT_NE(o.errors[0].find(c.expected + 1), std::string::npos) << o.errors[0];
    return;
  }
  ASSERT_TRUE(o.compiled) << (o.errors.empty() ? "" : o.errors[0]);
  EXPECT_EQ(o.run.status, RunResult::Ok) << o.run.message;
  EXPECT_EQ(o.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, DialectTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
