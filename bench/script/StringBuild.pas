{ The string-building loop of StringBuildBench.cpp as a native program, for comparison:
  fpc -Mdelphi -O2 StringBuild.pas; ./StringBuild 50000 }
program StringBuild;
{$mode delphi}
uses SysUtils;
var s: string; i, n: Integer;
begin
  n := 50000;
  if ParamCount > 0 then n := StrToInt(ParamStr(1));
  s := '';
  for i := 1 to n do
    s := s + IntToStr(i) + ',';
  WriteLn(Length(s));
end.
