uses U;
{$I common.inc}
type
  TShape = class
    Name: string;
    function Area: Double; virtual;
  end;
  TSquare = class(TShape)
    Side: Double;
    function Area: Double; override;
  end;
  TPair = record A, B: Integer; end;
var
  i, n: Integer;
  s: string;
  v: Variant;
  p: TPair;
  a: array of Integer;
  sq: TShape;
  sl: TStringList;
function TShape.Area: Double; begin Result := 0; end;
function TSquare.Area: Double; begin Result := Side * Side; end;
function Fib(k: Integer): Integer;
begin
  if k < 2 then Result := k else Result := Fib(k - 1) + Fib(k - 2);
end;
procedure Grow(var x: Integer; by: Integer = 2);
begin
  x := x * by;
end;
begin
  n := 0;
  for i := 1 to 12 do n := n + Fib(i);
  Grow(n);
  SetLength(a, 4);
  for i := Low(a) to High(a) do a[i] := i * IncludedValue + UV;
  p.A := n; p.B := a[3];
  s := Format('%d/%s/%5.2f', [p.A, IntToHex(p.B, 4), 2.5]);
  while Length(s) < 24 do s := s + '.';
  print(Copy(s, 2, 5) + UpperCase(s) + StringReplace(s, '.', '-', [rfReplaceAll]));
  v := n div 3;
  v := v + 0.5;
  print(VarToStr(v) + DateToStr(EncodeDate(2024, 2, 29)));
  sq := TSquare.Create;
  try
    TSquare(sq).Side := 1.5;
    print(sq.Area);
  finally
    sq.Free;
  end;
  sl := TStringList.Create;
  try
    sl.CommaText := 'b,a,"c d"';
    sl.Sort;
    print(sl.Text);
  finally
    sl.Free;
  end;
  try
    case n mod 4 of
      0: raise Exception.Create('zero');
      1..2: i := StrToInt('x' + s);
    else
      i := n div (n - n);
    end;
  except
    on E: Exception do print(E.Message);
  end;
  repeat Dec(n, 100) until n < 0;
end.
