// Short scripts with their expected output, one table row each.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

using Case = ProgramCase;

// Each row holds a name, a script and the text it should print, one printed value per line. In
// Arithmetic, 7 div 2 = 3, 7 mod 3 = 1, 1 shl 4 = 16 and $FF shr 4 = 15, totalling 35. -5 div 2
// gives -2, so div truncates toward zero, and 10000000000 * 3 stays exact at 30000000000. In
// StringsAndChineseBytes, '中文abc' has Length 9, so each Chinese character counts three units:
// Copy(s, 4, 3) yields the second character, and Pos finds 'abc' at 7.
const Case kCases[] = {
    {"Arithmetic", R"(
var i: Integer; r: Double;
begin
  i := 7 div 2 + 7 mod 3 + (1 shl 4) + ($FF shr 4);
  print(i);
  r := 7 / 2;
  print(r);
  print(-5 div 2);
  print(10000000000 * 3);
end.)",
     "35\n3.5\n-2\n30000000000"},
    {"ShortCircuit", R"(
function Boom: Boolean;
begin
  print('evaluated');
  Result := True;
end;
begin
  if False and Boom then print('no');
  if True or Boom then print('yes');
end.)",
     "yes"},
    {"StringsAndChineseBytes", R"(
var s: string;
begin
  s := '中文abc';
  print(Length(s));
  print(Copy(s, 4, 3));
  print(Pos('abc', s));
  print(Ord(s[7]));
  s[7] := 'X';
  print(s);
  Delete(s, 1, 3);
  Insert('>', s, 1);
  print(s);
  print('it''s'#33 + #$41);
  print(UpperCase('abc') + LowerCase('DEF') + Trim('  x  ') + QuotedStr('a''b'));
  print(StringReplace('a-b-c', '-', '+', [rfReplaceAll]));
  print(LeftStr('abcdef', 2) + RightStr('abcdef', 2) + MidStr('abcdef', 3, 2) + DupeString('ab', 3));
end.)",
     "9\n文\n7\n97\n中文Xbc\n>文Xbc\nit's!A\nABCdefx'a''b'\na+b+c\nabefcdababab"},
    {"Format", R"(
begin
  print(Format('%d-%s-%.2f-%5d|%-4s|%x', [42, 'ok', 3.14159, 7, 'ab', 255]));
  print(Format('%s has %d items', ['list', 3]));
  print(IntToStr(StrToInt('123') + StrToIntDef('x', 5)));
  print(FloatToStr(0.1 + 0.2));
end.)",
     "42-ok-3.14-    7|ab  |FF\nlist has 3 items\n128\n0.3"},
    {"ControlFlow", R"(
var i, s: Integer; c: Char;
begin
  s := 0;
  for i := 1 to 10 do begin
    if i = 3 then continue;
    if i = 8 then break;
    s := s + i;
  end;
  print(s);
  for i := 3 downto 1 do print(i);
  i := 0;
  repeat Inc(i, 2) until i >= 5;
  print(i);
  while i > 0 do Dec(i);
  print(i);
  for i := 0 to 12 do
    case i of
      0: print('zero');
      1..3, 5: ;
      10: print('ten');
    else
      if i = 12 then print('else');
    end;
  c := 'q';
  case c of 'a'..'m': print('low'); 'n'..'z': print('high'); end;
end.)",
     "25\n3\n2\n1\n6\n0\nzero\nten\nelse\nhigh"},
    {"ExceptionsAndFinally", R"(
var i: Integer;
procedure Fail(const m: string);
begin
  raise Exception.Create(m);
end;
begin
  try
    try
      Fail('boom');
    finally
      print('finally');
    end;
  except
    on E: EConvertError do print('wrong');
    on E: Exception do print('caught ' + E.Message + ' ' + E.ClassName);
  end;
  try
    StrToInt('abc');
  except
    on E: EConvertError do print(E.Message);
  end;
  i := 0;
  try
    print(1 div i);
  except
    print('bare');
  end;
  try
    try
      raise EAbort.Create('inner');
    except
      on E: EAbort do raise;
    end;
  except
    on E: Exception do print('reraised ' + E.Message);
  end;
end.)",
     "finally\ncaught boom Exception\n'abc' is not a valid integer value\nbare\nreraised inner"},
    {"ClassesVirtual", R"(
type
  TShape = class
  private
    FName: string;
  public
    constructor Create(const AName: string);
    function Area: Double; virtual; abstract;
    function Describe: string; virtual;
    property Name: string read FName write FName;
  end;
  TSquare = class(TShape)
    Side: Double;
    constructor Create(ASide: Double);
    function Area: Double; override;
  end;
  TCircle = class(TShape)
    R: Double;
    function Area: Double; override;
    function Describe: string; override;
  end;
constructor TShape.Create(const AName: string);
begin
  FName := AName;
end;
function TShape.Describe: string;
begin
  Result := Name + '=' + FloatToStr(Area);
end;
constructor TSquare.Create(ASide: Double);
begin
  inherited Create('square');
  Side := ASide;
end;
function TSquare.Area: Double;
begin
  Result := Side * Side;
end;
function TCircle.Area: Double;
begin
  Result := 3 * R * R;
end;
function TCircle.Describe: string;
begin
  Result := 'circle:' + inherited Describe;
end;
var s: TShape; c: TCircle;
begin
  s := TSquare.Create(3);
  print(s.Describe);
  print(s is TSquare);
  print(s is TCircle);
  s.Free;
  c := TCircle.Create('c');
  c.R := 2;
  s := c;
  print(s.Describe);
  print((s as TCircle).R);
  print(Assigned(s));
  FreeAndNil(c);
  print(Assigned(c));
end.)",
     "square=9\nTrue\nFalse\ncircle:c=12\n2\nTrue\nFalse"},
    {"SetsRecordsArrays", R"(
type
  TColor = (clRed, clGreen, clBlue);
  TColors = set of TColor;
  TPoint = record X, Y: Integer; end;
var
  cs: TColors; p, q: TPoint; a: array[1..3] of Integer; d: array of string; i: Integer;
  col: TColor;
begin
  cs := [clRed, clBlue];
  print(clBlue in cs);
  print(clGreen in cs);
  Include(cs, clGreen);
  cs := cs - [clRed];
  for col := Low(TColor) to High(TColor) do
    if col in cs then print(Ord(col));
  print(5 in [1..10]);
  p.X := 1; p.Y := 2;
  q := p;
  q.X := 10;
  print(p.X + q.X);
  for i := Low(a) to High(a) do a[i] := i * i;
  print(a[1] + a[2] + a[3]);
  SetLength(d, 2);
  d[0] := 'x'; d[1] := 'y';
  SetLength(d, 3);
  d[2] := 'z';
  print(Length(d));
  print(d[0] + d[1] + d[2]);
  with p do begin X := 7; Y := 8; end;
  print(p.X * p.Y);
end.)",
     "True\nFalse\n1\n2\nTrue\n11\n14\n3\nxyz\n56"},
    {"NestedAndVarParams", R"(
procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;
function Outer(n: Integer): Integer;
var acc: Integer;
  procedure Add(k: Integer);
  begin
    acc := acc + k;
  end;
begin
  acc := 0;
  Add(n); Add(n);
  Result := acc;
end;
function Fact(n: Integer): Int64;
begin
  if n <= 1 then begin Result := 1; Exit; end;
  Result := n * Fact(n - 1);
end;
function Greet(const who: string = 'world'): string;
begin
  Exit('hello ' + who);
end;
procedure GetTwo(out x: Integer);
begin
  x := 2;
end;
var x, y: Integer;
begin
  x := 1; y := 2;
  Swap(x, y);
  print(IntToStr(x) + IntToStr(y));
  print(Outer(5));
  print(Fact(20));
  print(Greet);
  print(Greet('you'));
  GetTwo(x);
  print(x);
end.)",
     "21\n10\n2432902008176640000\nhello world\nhello you\n2"},
    {"Variants", R"(
var v: Variant; s: string;
begin
  v := Null;
  print(VarIsNull(v));
  print(VarToStr(v) = '');
  v := 5;
  v := v + 1;
  print(v);
  v := 'abc';
  s := v;
  print(s + '!');
  v := Unassigned;
  print(VarIsEmpty(v));
  v := True;
  print(v);
  v := 2.5;
  print(v * 2);
end.)",
     "True\nTrue\n6\nabc!\nTrue\nTrue\n5"},
    {"Dates", R"(
var d: TDateTime; v: Variant;
begin
  d := EncodeDate(2024, 2, 29) + 0.5;
  print(FormatDateTime('yyyy-mm-dd hh:nn', d));
  print(DateTimeToStr(EncodeDate(2000, 1, 1)));
  v := d;
  print(VarToStr(v));
  print(Now > EncodeDate(2020, 1, 1));
end.)",
     "2024-02-29 12:00\n2000-01-01\n2024-02-29 12:00:00\nTrue"},
    {"StringList", R"(
var sl: TStringList; i: Integer;
begin
  sl := TStringList.Create;
  try
    sl.Add('banana');
    sl.Add('apple');
    sl.Add('中文');
    print(sl.Count);
    print(sl[1]);
    sl[1] := 'cherry';
    print(sl.IndexOf('CHERRY'));
    sl.Delete(0);
    print(sl.CommaText);
    sl.Delimiter := ';';
    sl.DelimitedText := 'a;b c;"d;e"';
    for i := 0 to sl.Count - 1 do print(sl.Strings[i]);
    sl.Text := 'one'#13#10'two';
    print(sl.Count);
    sl.Clear;
    print(sl.Count);
  finally
    sl.Free;
  end;
end.)",
     "3\napple\n1\ncherry,中文\na\nb\nc\nd;e\n2\n0"},
    // A var parameter keeps the storage it names alive, whatever the callee does to the container.
    {"VarIntoResizedArray", R"(
var a: array of Integer;
procedure P(var x: Integer);
begin
  SetLength(a, 0);
  x := 42;
  print(x);
end;
begin
  SetLength(a, 3);
  P(a[1]);
  print(Length(a));
end.)",
     "42\n0"},
    {"VarIntoRecordOfResizedArray", R"(
type TPair = record A, B: Integer; end;
var a: array of TPair;
procedure P(var x: Integer);
begin
  SetLength(a, 0);
  x := 7;
  print(x);
end;
begin
  SetLength(a, 2);
  P(a[1].B);
  print(Length(a));
end.)",
     "7\n0"},
    {"VarIntoFieldOfFreedObject", R"(
type TBox = class V: Integer; end;
var b: TBox;
procedure P(var x: Integer);
begin
  b.Free;
  b := nil;
  x := 5;
  print(x);
end;
begin
  b := TBox.Create;
  P(b.V);
  print(Assigned(b));
end.)",
     "5\nFalse"},
};

// Value-parameterised suite: one test per kCases row, so each script passes or fails on its own.
// ControlFlow shows how output adds up. The loop skips 3 and breaks at 8, summing 1+2+4+5+6+7 =
// 25. The repeat adds 2 until i reaches 6. The case over 0..12 prints only for 0, 10 and the else
// at 12, because 1..3 and 5 have an empty arm and the else's own if filters the rest.
class LanguageTest : public ::testing::TestWithParam<Case> {};

// Passes the whole row to expectPrints. In ExceptionsAndFinally, 'finally' prints before the outer
// handler. The EConvertError arm is skipped because Exception.Create raises the base class, so the
// next arm prints 'caught boom Exception'. A bare except catches the division by zero. A bare
// raise inside a handler passes EAbort to the outer block, which prints 'reraised inner'.
TEST_P(LanguageTest, PrintsExpectedOutput) { expectPrints(GetParam()); }

// ValuesIn feeds every kCases row, and programCaseName supplies the test names. The last three
// rows check that a var parameter still names writable storage after the callee shrinks the array
// or frees the object holding it. The written 42, 7 or 5 is printed back through x, while
// Length(a) is then 0 and Assigned(b) is False.
INSTANTIATE_TEST_SUITE_P(Scripts, LanguageTest, ::testing::ValuesIn(kCases), programCaseName);

}  // namespace
