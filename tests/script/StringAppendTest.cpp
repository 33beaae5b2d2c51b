// Appending to a string variable in place (`s := s + ...`): whatever shared the string before keeps its
// own value, and the result is the same as building a new string.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

using Case = ProgramCase;

const Case kCases[] = {
    {"OtherVariableArrayElementsRecordAndObjectFields", R"(
type TRec = record S: string; end;
  TBox = class S: string; end;
var s, t: string; a: array[0..1] of string; d: array of string; r: TRec; b: TBox;
begin
  s := 'abc';
  t := s; a[0] := s; SetLength(d, 1); d[0] := s; r.S := s;
  b := TBox.Create; b.S := s;
  s := s + 'x' + 'y';
  print(s + ' ' + t + ' ' + a[0] + ' ' + d[0] + ' ' + r.S + ' ' + b.S);
  b.Free;
end.)",
     "abcxy abc abc abc abc abc"},
    {"ParametersAndConstants", R"(
const C = 'abc';
var g: string;
procedure ByValue(v: string);
begin
  v := v + 'x';
  print(v);
end;
procedure ByConst(const c: string);
begin
  g := g + 'y';
  print(c);
end;
procedure ByVar(var v: string);
begin
  v := v + 'z';
end;
begin
  g := C;
  ByValue(g);
  ByConst(g);
  ByVar(g);
  print(g);
  g := g + '!';
  print(C);
  print(g);
end.)",
     "abcx\nabc\nabcyz\nabc\nabcyz!"},
    {"LocalsOfRecursiveAndNestedRoutines", R"(
function Build(n: Integer): string;
var s: string;
  procedure Add(const p: string);
  begin
    s := s + p + ';';
  end;
begin
  s := IntToStr(n);
  if n > 0 then Add(Build(n - 1));
  Result := s;
end;
begin
  print(Build(3));
end.)",
     "3210;;;"},
    {"ItselfCharsAndNumbers", R"(
var s: string; c: Char;
begin
  s := 'ab';
  s := s + s;
  c := 'C';
  s := s + c + #68 + IntToStr(5);
  print(s);
  print(Length(s));
end.)",
     "ababCD5\n7"},
    // The parts are complete before the variable is read, so a part that changes the variable is seen
    // (Free Pascal reads the variable after a single call part as well).
    {"PartsBeforeTheVariable", R"(
var s: string;
function F: string;
begin
  s := 'reset';
  Result := '!';
end;
begin
  s := 'a';
  s := s + F;
  print(s);
end.)",
     "reset!"},
    {"FailedPartLeavesTheVariable", R"(
var s: string;
begin
  s := 'a';
  try
    s := s + 'b' + IntToStr(StrToInt('x'));
  except
    on E: Exception do print(E.ClassName);
  end;
  print(s);
end.)",
     "EConvertError\na"},
    {"ManyAppendsKeepEveryPiece", R"(
var s: string; i, sum: Integer;
begin
  s := '';
  for i := 1 to 100000 do
    s := s + IntToStr(i mod 10);
  sum := 0;
  for i := 1 to Length(s) do
    sum := sum + Ord(s[i]) - Ord('0');
  print(Length(s));
  print(sum);
end.)",
     "100000\n450000"},
};

class StringAppendTest : public ::testing::TestWithParam<Case> {};

TEST_P(StringAppendTest, PrintsExpectedOutput) { expectPrints(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scripts, StringAppendTest, ::testing::ValuesIn(kCases), programCaseName);

}  // namespace
