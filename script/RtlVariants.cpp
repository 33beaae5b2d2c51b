#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

void registerVariants(Registry& r) {
  const std::string u = "Variants";
  r.addRoutine(u, "function Null: Variant;", [](HostCall& c) { c.result() = Value::null(); });
  r.addRoutine(u, "function Unassigned: Variant;", [](HostCall& c) { c.result() = Value{}; });
  r.addRoutine(u, "function VarIsNull(const V: Variant): Boolean;", [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Null); });
  r.addRoutine(u, "function VarIsEmpty(const V: Variant): Boolean;", [](HostCall& c) { c.returnBool(c.arg(0).t == VT::Empty); });
  r.addRoutine(u, "function VarToStr(const V: Variant): string;", [](HostCall& c) { c.returnStr(valueToText(c.arg(0))); });
  r.addRoutine(u, "function VarToStrDef(const V: Variant; const ADefault: string): string;", [](HostCall& c) {
    const Value& v = c.arg(0);
    c.returnStr(v.t == VT::Null || v.t == VT::Empty ? c.argStr(1) : valueToText(v));
  });
  r.addRoutine(u, "function VarType(const V: Variant): Integer;", [](HostCall& c) {
    switch (c.arg(0).t) {
      case VT::Empty: return c.returnInt(0);
      case VT::Null: return c.returnInt(1);
      case VT::Int: return c.returnInt(20);
      case VT::Real: return c.returnInt(5);
      case VT::Date: return c.returnInt(7);
      case VT::Str: return c.returnInt(256);
      case VT::Bool: return c.returnInt(11);
      default: return c.returnInt(9);
    }
  });
}

void registerStrUtils(Registry& r) {
  const std::string u = "StrUtils";
  r.addRoutine(u, "function LeftStr(const AText: string; const ACount: Integer): string;", [](HostCall& c) {
    int64_t n = c.argInt(1);
    c.returnStr(n <= 0 ? std::string() : c.argStr(0).substr(0, size_t(n)));
  });
  r.addRoutine(u, "function RightStr(const AText: string; const ACount: Integer): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    int64_t n = c.argInt(1);
    if (n <= 0) return c.returnStr("");
    c.returnStr(size_t(n) >= s.size() ? s : s.substr(s.size() - size_t(n)));
  });
  r.addRoutine(u, "function MidStr(const AText: string; const AStart, ACount: Integer): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    int64_t i = c.argInt(1), n = c.argInt(2);
    if (i < 1) i = 1;
    if (n <= 0 || size_t(i) > s.size()) return c.returnStr("");
    c.returnStr(s.substr(size_t(i - 1), size_t(n)));
  });
  r.addRoutine(u, "function ReplaceStr(const AText, AFromText, AToText: string): string;", [](HostCall& c) {
    const std::string &s = c.argStr(0), &from = c.argStr(1), &to = c.argStr(2);
    if (from.empty()) return c.returnStr(s);
    std::string out;
    size_t pos = 0;
    for (size_t p; (p = s.find(from, pos)) != std::string::npos; pos = p + from.size()) out += s.substr(pos, p - pos) + to;
    c.returnStr(out + s.substr(pos));
  });
  r.addRoutine(u, "function DupeString(const AText: string; ACount: Integer): string;", [](HostCall& c) {
    std::string out;
    int64_t n = c.argInt(1);
    if (n > 0) checkSize(uint64_t(n), c.argStr(0).size());
    for (int64_t k = 0; k < n; ++k) out += c.argStr(0);
    c.returnStr(out);
  });
  r.addRoutine(u, "function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;", [](HostCall& c) {
    const std::string &sub = c.argStr(0), &s = c.argStr(1);
    int64_t off = c.argInt(2);
    if (sub.empty() || s.empty() || off < 1 || size_t(off) > s.size()) return c.returnInt(0);
    size_t p = s.find(sub, size_t(off - 1));
    c.returnInt(p == std::string::npos ? 0 : int64_t(p + 1));
  });
  r.addRoutine(u, "function ReverseString(const AText: string): string;", [](HostCall& c) {
    std::string s = c.argStr(0);
    std::reverse(s.begin(), s.end());
    c.returnStr(s);
  });
}

void registerDialogs(Registry& r) {
  // The dialog types that message-box routines of the program use; the boxes come with the program.
  r.addEnum("Dialogs", "TMsgDlgType", {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"});
  r.addEnum("Dialogs", "TMsgDlgBtn", {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll",
                                      "mbNoToAll", "mbYesToAll", "mbHelp"});
  r.addType("Dialogs", "TMsgDlgButtons = set of TMsgDlgBtn");
  const std::pair<const char*, int> results[] = {{"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
                                                 {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9},
                                                 {"mrYesToAll", 10}};
  for (auto& [n, v] : results) r.addConst("Controls", n, "Integer", Value::ofInt(v));
}

}  // namespace orv::script
