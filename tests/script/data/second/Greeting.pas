unit Greeting;
interface
function Hello: string;
implementation
function Hello: string;
begin
  Result := '你好';
end;
end.
