#include <algorithm>

#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

bool contains(const std::string& s, const std::string& sub, bool anyCase) {
  return anyCase ? asciiLower(s).find(asciiLower(sub)) != std::string::npos : s.find(sub) != std::string::npos;
}
bool startsWith(const std::string& s, const std::string& sub, bool anyCase) {
  return sub.size() <= s.size() && (anyCase ? asciiLower(s.substr(0, sub.size())) == asciiLower(sub) : s.compare(0, sub.size(), sub) == 0);
}
bool endsWith(const std::string& s, const std::string& sub, bool anyCase) {
  if (sub.size() > s.size()) return false;
  std::string tail = s.substr(s.size() - sub.size());
  return anyCase ? asciiLower(tail) == asciiLower(sub) : tail == sub;
}

}  // namespace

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
  // The Ansi forms are the same routines: strings are UTF-8 and letter case folds only A-Z.
  for (const char* n : {"ReplaceStr", "AnsiReplaceStr"})
    r.addRoutine(u, std::string("function ") + n + "(const AText, AFromText, AToText: string): string;",
                 [](HostCall& c) { c.returnStr(replaceText(c.argStr(0), c.argStr(1), c.argStr(2), false, true)); });
  for (const char* n : {"ReplaceText", "AnsiReplaceText"})
    r.addRoutine(u, std::string("function ") + n + "(const AText, AFromText, AToText: string): string;",
                 [](HostCall& c) { c.returnStr(replaceText(c.argStr(0), c.argStr(1), c.argStr(2), true, true)); });
  const std::pair<const char*, bool (*)(const std::string&, const std::string&, bool)> tests[] = {
      {"Contains", contains}, {"Starts", startsWith}, {"Ends", endsWith}};
  for (auto& [what, fn] : tests)
    for (bool anyCase : {false, true})
      for (const char* prefix : {"", "Ansi"}) {
        // ContainsStr(AText, ASubText), but StartsStr(ASubText, AText) and EndsStr(ASubText, AText)
        bool partFirst = std::string(what) != "Contains";
        std::string name = std::string(prefix) + what + (anyCase ? "Text" : "Str");
        std::string decl = "function " + name + (partFirst ? "(const ASubText, AText: string): Boolean;" : "(const AText, ASubText: string): Boolean;");
        r.addRoutine(u, decl, [fn, anyCase, partFirst](HostCall& c) {
          const std::string& text = c.argStr(partFirst ? 1 : 0);
          const std::string& part = c.argStr(partFirst ? 0 : 1);
          c.returnBool(fn(text, part, anyCase));
        });
      }
  r.addRoutine(u, "function IfThen(AValue: Boolean; const ATrue: string; const AFalse: string = ''): string; overload;",
               [](HostCall& c) { c.returnStr(c.argBool(0) ? c.argStr(1) : c.argStr(2)); });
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

}  // namespace orv::script
