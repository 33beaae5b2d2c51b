/*
 * Assembles the run-time library from several parts. These are one registry built on first use by
 * the library's registration functions, the SysUtils unit written as script source, and the unit
 * names a uses clause may name. It also holds helpers that the registration functions share. The
 * registry defers parsing, so its declaration texts are parsed only by the compiles that use them.
 * addWithSettings and formatSettingsOf work as a pair: the first registers a routine with and
 * without a trailing settings parameter, and the second lets the routine find its settings in
 * either case.
 */
#include "script/Rtl.h"

#include "script/HostCall.h"

namespace orv::script {

const Registry& rtlRegistry() {
  // A function-local static, built once on the first call and shared read-only afterwards.
  static const Registry reg = [] {
    Registry r;
    r.deferParsing = true;
    r.items.reserve(512);  // grown once, not moved item by item
    registerSystem(r);
    registerSysUtils(r);
    registerStringBuilder(r);
    registerVariants(r);
    registerClasses(r);
    registerLists(r);
    registerStrUtils(r);
    registerMath(r);
    registerDateTime(r);
    registerDateUtils(r);
    registerDialogs(r);
    return r;
  }();
  return reg;
}

const std::vector<std::pair<std::string, std::string>>& rtlPreludes() {
  // SysUtils as script source, spliced around the TFormatSettings declaration and implementation
  // texts that the format-settings code supplies.
  static const std::vector<std::pair<std::string, std::string>> p = {
      {"SysUtils", std::string(R"(unit SysUtils;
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
  EVariantInvalidArgError = class(EVariantError);
  EVariantBadIndexError = class(EVariantError);
  EInOutError = class(Exception);
  EStackOverflow = class(Exception);
  EAbstractError = class(Exception);
  EOutOfMemory = class(Exception);
  EListError = class(Exception);
  EStringListError = class(EListError);
  EArgumentException = class(Exception);
  EArgumentOutOfRangeException = class(EArgumentException);
  TDayTable = array[1..12] of Word;
)") + formatSettingsDeclaration() +
                       R"(var
  MonthDays: array[Boolean] of TDayTable;
  FormatSettings: TFormatSettings;
procedure Abort;
implementation
)" + formatSettingsImplementation() +
                       R"(constructor Exception.Create(const Msg: string);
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
const
  CommonYear: TDayTable = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31);
initialization
  MonthDays[False] := CommonYear;
  MonthDays[True] := CommonYear;
  MonthDays[True][2] := 29;
  FormatSettings := TFormatSettings.Create;
end.
)"},
  };
  return p;
}

FormatView formatSettingsOf(HostCall& c, int arg) {
  // An argument at index arg, when the call has that many, takes precedence over the global.
  if (arg >= 0 && arg < c.argc()) return FormatView(&c.arg(arg));
  Runtime& rt = c.runtime();
  int slot = rt.formatSettingsSlot;
  // Otherwise the global FormatSettings slot when the runtime has one in range, or else a view
  // with no variable.
  return FormatView(slot >= 0 && size_t(slot) < rt.globals.size() ? &rt.globals[size_t(slot)] : nullptr);
}

void addWithSettings(Registry& r, const std::string& unit, const std::string& decl, const HostRoutine& fn) {
  // Splits at the last ')', taken as the end of the parameter list, so a declaration needs one.
  size_t close = decl.rfind(')');
  // "function F(X: Double): string;" gives "function F(X: Double): string; overload;" and
  // "function F(X: Double; const AFormatSettings: TFormatSettings): string; overload;", both bound
  // to the same fn.
  r.addRoutine(unit, decl.substr(0, close) + ")" + decl.substr(close + 1) + " overload;", fn);
  r.addRoutine(unit, decl.substr(0, close) + "; const AFormatSettings: TFormatSettings)" + decl.substr(close + 1) + " overload;", fn);
}

std::string asciiUpper(std::string s) {
  for (auto& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

std::string asciiLower(std::string s) {
  for (auto& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

const std::vector<std::string>& builtinUnitNames() {
  // Units a script may name in "uses". Those without content here are filled by the program later.
  static const std::vector<std::string> n = {"System",   "SysUtils", "Classes",  "Contnrs",   "Variants",    "StrUtils",  "Types",
                                             "Windows",  "Messages", "Math",     "DateUtils", "WideStrings", "Graphics",  "Controls",
                                             "StdCtrls", "ExtCtrls", "ComCtrls", "Buttons",   "Dialogs",     "Forms",     "DB",
                                             "ADODB",    "GridsEh",  "DBGridEh", "DbAccess",  "DbComps",     "MemDataSet"};
  return n;
}

}  // namespace orv::script
