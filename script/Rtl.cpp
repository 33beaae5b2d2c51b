#include "script/Rtl.h"

namespace orv::script {

const Registry& rtlRegistry() {
  static const Registry reg = [] {
    Registry r;
    registerSystem(r);
    registerSysUtils(r);
    registerVariants(r);
    registerClasses(r);
    registerStrUtils(r);
    registerDialogs(r);
    return r;
  }();
  return reg;
}

const std::vector<std::pair<std::string, std::string>>& rtlPreludes() {
  static const std::vector<std::pair<std::string, std::string>> p = {
      {"SysUtils", R"(unit SysUtils;
interface
type
  Exception = class(TObject)
  private
    FMessage: string;
  public
    constructor Create(const Msg: string);
    constructor CreateFmt(const Msg: string; const Args: array of const);
    property Message: string read FMessage write FMessage;
  end;
  ExceptClass = class of Exception;
  EAbort = class(Exception);
  EConvertError = class(Exception);
  EMathError = class(Exception);
  EDivByZero = class(EMathError);
  EZeroDivide = class(EMathError);
  EIntOverflow = class(EMathError);
  EInvalidOp = class(EMathError);
  EOverflow = class(EMathError);
  EUnderflow = class(EMathError);
  ERangeError = class(Exception);
  EAccessViolation = class(Exception);
  EInvalidPointer = class(Exception);
  EInvalidCast = class(Exception);
  EVariantError = class(Exception);
  EInOutError = class(Exception);
  EStackOverflow = class(Exception);
  EAbstractError = class(Exception);
  EOutOfMemory = class(Exception);
  EListError = class(Exception);
  EStringListError = class(EListError);
procedure Abort;
implementation
constructor Exception.Create(const Msg: string);
begin
  FMessage := Msg;
end;
constructor Exception.CreateFmt(const Msg: string; const Args: array of const);
begin
  FMessage := Format(Msg, Args);
end;
procedure Abort;
begin
  raise EAbort.Create('Operation aborted');
end;
end.
)"},
  };
  return p;
}

const std::vector<std::string>& builtinUnitNames() {
  // Units a script may name in "uses". Those without content here are filled by the program later.
  static const std::vector<std::string> n = {
      "System", "SysUtils", "Classes", "Variants", "StrUtils", "Types", "Windows", "Messages", "Math", "DateUtils",
      "WideStrings", "Graphics", "Controls", "StdCtrls", "ExtCtrls", "ComCtrls", "Buttons", "Dialogs", "Forms",
      "DB", "ADODB", "GridsEh", "DBGridEh", "DbAccess", "DbComps", "MemDataSet"};
  return n;
}

}  // namespace orv::script
