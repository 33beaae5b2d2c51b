program P;
uses SysUtils;
{$I common.inc}
type TA = class(TObject) F: Integer; procedure M; virtual; property P: Integer read F write F; end;
const C = 'a'#13#10 + 'b'; H = $FF;
var a: array[1..3] of Double; s: set of Byte;
procedure TA.M; begin inherited; end;
begin
  try s := [1..3]; if 2 in s then a[1] := 1.5e3 else raise Exception.Create('x');
  except on E: Exception do ; end;
  case H of 0..9: ; else end;
end.
