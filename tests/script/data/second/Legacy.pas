unit Legacy;
interface
function Text: string;
implementation
function Text: string;
begin
  Result := 'ÄãºÃ';
end;
end.
