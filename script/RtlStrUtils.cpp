/*
 * Registers the StrUtils routines of the script runtime with a Registry: each routine is added
 * under its script declaration with a lambda that reads arguments from a HostCall and sets its
 * result. LeftStr, RightStr, MidStr, PosEx and StuffString count bytes, with 1-based starts where
 * the declaration has a start. The Ansi left, right and mid forms count UTF-8 characters through
 * charStart and charCount. The Contains, Starts, Ends, Index and Match families are generated in
 * loops over case sensitivity and the Ansi prefix, so each pair of names shares one helper.
 */
#include <algorithm>

#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

bool contains(const std::string& s, const std::string& sub, bool anyCase) {
  // An empty sub is found in every text, including an empty one, because find of an empty string
  // returns 0.
  return anyCase ? asciiLower(s).find(asciiLower(sub)) != std::string::npos : s.find(sub) != std::string::npos;
}
bool startsWith(const std::string& s, const std::string& sub, bool anyCase) {
  // The size test comes first, so the substr and compare never reach past the end of s; an empty
  // sub always matches.
  return sub.size() <= s.size() && (anyCase ? asciiLower(s.substr(0, sub.size())) == asciiLower(sub) : s.compare(0, sub.size(), sub) == 0);
}
bool endsWith(const std::string& s, const std::string& sub, bool anyCase) {
  // This guard keeps s.size() - sub.size() below from wrapping around when sub is longer.
  if (sub.size() > s.size()) return false;
  std::string tail = s.substr(s.size() - sub.size());
  return anyCase ? asciiLower(tail) == asciiLower(sub) : tail == sub;
}

// The byte where the character `n` (from 0) of a UTF-8 text starts, or the text's length when it has
// fewer; a byte that continues no character counts as one.
size_t charStart(const std::string& s, int64_t n) {
  // Each outer step moves past one lead byte and then any continuation bytes (10xxxxxx). For
  // example, with "aé b", where é is two bytes, n = 2 moves from 0 to 1 and then to 3, so
  // character 2 starts at byte 3. A zero or negative n returns 0.
  size_t i = 0;
  for (; i < s.size() && n > 0; --n)
    for (++i; i < s.size() && ((unsigned char)s[i] & 0xC0) == 0x80; ++i) {
    }
  return i;
}

int64_t charCount(const std::string& s) {
  int64_t n = 0;
  // Only bytes that are not continuation bytes are counted, so "aé" is 3 bytes but 2 characters.
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// The index of AText in an open array of texts, or -1.
int64_t indexIn(HostCall& c, bool anyCase) {
  // Argument 1 is not an array when arrOf gives null, and that case reports -1.
  ArrayData* a = arrOf(c.arg(1));
  if (!a) return -1;
  // The text is lowered once here, and each item is lowered as it is compared.
  const std::string t = anyCase ? asciiLower(c.argStr(0)) : c.argStr(0);
  for (size_t k = 0; k < a->items.size(); ++k)
    if ((anyCase ? asciiLower(a->items[k].s) : a->items[k].s) == t) return int64_t(k);
  return -1;
}

}  // namespace

void registerStrUtils(Registry& r) {
  const std::string u = "StrUtils";
  r.addRoutine(u, "function LeftStr(const AText: string; const ACount: Integer): string;", [](HostCall& c) {
    int64_t n = c.argInt(1);
    // A zero or negative count gives an empty text, and a count past the end gives the whole text
    // because substr stops at the end.
    c.returnStr(n <= 0 ? std::string() : c.argStr(0).substr(0, size_t(n)));
  });
  r.addRoutine(u, "function RightStr(const AText: string; const ACount: Integer): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    int64_t n = c.argInt(1);
    if (n <= 0) return c.returnStr("");
    // For example, "hello" with a count of 2 takes substr(3), which is "lo".
    c.returnStr(size_t(n) >= s.size() ? s : s.substr(s.size() - size_t(n)));
  });
  r.addRoutine(u, "function MidStr(const AText: string; const AStart, ACount: Integer): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    int64_t i = c.argInt(1), n = c.argInt(2);
    // A start below 1 acts as 1, and a start past the last byte gives an empty text. For example,
    // "hello", 2, 3 takes substr(1, 3), which is "ell".
    if (i < 1) i = 1;
    if (n <= 0 || size_t(i) > s.size()) return c.returnStr("");
    c.returnStr(s.substr(size_t(i - 1), size_t(n)));
  });
  // The Ansi forms are the same routines: strings are UTF-8 and letter case folds only A-Z.
  for (const char* n : {"ReplaceStr", "AnsiReplaceStr"})
    r.addRoutine(u, std::string("function ") + n + "(const AText, AFromText, AToText: string): string;",
                 [](HostCall& c) { c.returnStr(replaceText(c.argStr(0), c.argStr(1), c.argStr(2), false, true)); });
  // The last argument to replaceText is true for both the Str and the Text forms, so every
  // occurrence is replaced; only the case flag differs.
  for (const char* n : {"ReplaceText", "AnsiReplaceText"})
    r.addRoutine(u, std::string("function ") + n + "(const AText, AFromText, AToText: string): string;",
                 [](HostCall& c) { c.returnStr(replaceText(c.argStr(0), c.argStr(1), c.argStr(2), true, true)); });
  // The three tests times the two case modes times the two prefixes give 12 routines, such as
  // ContainsStr or AnsiStartsText.
  const std::pair<const char*, bool (*)(const std::string&, const std::string&, bool)> tests[] = {
      {"Contains", contains}, {"Starts", startsWith}, {"Ends", endsWith}};
  for (auto& [what, fn] : tests)
    for (bool anyCase : {false, true})
      for (const char* prefix : {"", "Ansi"}) {
        // ContainsStr(AText, ASubText), but StartsStr(ASubText, AText) and EndsStr(ASubText, AText)
        bool partFirst = std::string(what) != "Contains";
        // For example, prefix "Ansi", what "Starts" and anyCase true give "AnsiStartsText".
        std::string name = std::string(prefix) + what + (anyCase ? "Text" : "Str");
        std::string decl =
            "function " + name + (partFirst ? "(const ASubText, AText: string): Boolean;" : "(const AText, ASubText: string): Boolean;");
        // The init-capture copies the function pointer into the lambda, so the lambda does not
        // refer to the local tests array after registration returns.
        r.addRoutine(u, decl, [fn = fn, anyCase, partFirst](HostCall& c) {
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
    // checkSize is given the repeat count and the piece length before the loop builds anything. A
    // zero or negative count returns an empty text.
    if (n > 0) checkSize(uint64_t(n), c.argStr(0).size());
    for (int64_t k = 0; k < n; ++k) out += c.argStr(0);
    c.returnStr(out);
  });
  r.addRoutine(u, "function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;", [](HostCall& c) {
    const std::string &sub = c.argStr(0), &s = c.argStr(1);
    int64_t off = c.argInt(2);
    // Each of these cases returns 0: an empty SubStr, an empty S, an Offset below 1, or an Offset
    // past the last byte.
    if (sub.empty() || s.empty() || off < 1 || size_t(off) > s.size()) return c.returnInt(0);
    // The 1-based Offset becomes a 0-based start, and the hit is turned back into a 1-based
    // position. For example, PosEx('l', 'hello', 4) searches from byte 3, finds it at 3, and
    // returns 4.
    size_t p = s.find(sub, size_t(off - 1));
    c.returnInt(p == std::string::npos ? 0 : int64_t(p + 1));
  });
  // The Ansi forms count characters, so that they never cut one of several bytes.
  r.addRoutine(u, "function AnsiLeftStr(const AText: string; const ACount: Integer): string;",
               [](HostCall& c) { c.returnStr(c.argStr(0).substr(0, charStart(c.argStr(0), c.argInt(1)))); });
  r.addRoutine(u, "function AnsiRightStr(const AText: string; const ACount: Integer): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    // skip is the number of characters to drop from the front. For example, "aéb" with ACount 2
    // gives skip 1, which is byte 1, so the result is "éb". A count larger than the text makes
    // skip negative, which is clamped to 0.
    int64_t skip = charCount(s) - std::max<int64_t>(c.argInt(1), 0);
    c.returnStr(s.substr(charStart(s, std::max<int64_t>(skip, 0))));
  });
  r.addRoutine(u, "function AnsiMidStr(const AText: string; const AStart, ACount: Integer): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    // from is the 0-based character index, with an AStart below 1 treated as 1.
    int64_t from = std::max<int64_t>(c.argInt(1), 1) - 1, n = c.argInt(2);
    if (n <= 0) return c.returnStr("");
    size_t b = charStart(s, from);
    // Both ends go through charStart, which stops at the text's length, so a span past the end is
    // cut short and a start past the end gives an empty text.
    c.returnStr(s.substr(b, charStart(s, from + n) - b));
  });
  // StuffString: ALength bytes from AStart replaced by ASubText.
  r.addRoutine(u, "function StuffString(const AText: string; AStart, ALength: Cardinal; const ASubText: string): string;", [](HostCall& c) {
    const std::string& s = c.argStr(0);
    // head keeps the first AStart - 1 bytes, clamped to the text's length. For example, "abcdef"
    // with AStart 2, ALength 3 and "X" gives head "a" and tail index 4, so the result is "aXef".
    uint64_t start = uint64_t(c.argInt(1)), len = uint64_t(c.argInt(2));
    std::string head = start > 1 ? s.substr(0, size_t(std::min<uint64_t>(start - 1, s.size()))) : std::string();
    uint64_t tail = std::max<uint64_t>(start + len, 1) - 1;  // Copy from 0 starts at the text's start
    c.returnStr(head + c.argStr(3) + (tail < s.size() ? s.substr(size_t(tail)) : std::string()));
  });
  // This loop generates IndexStr, IndexText, AnsiIndexStr and AnsiIndexText, plus a Match routine
  // beside each of them that reports whether the index is not -1.
  for (const char* prefix : {"", "Ansi"})
    for (bool anyCase : {false, true}) {
      std::string kind = anyCase ? "Text" : "Str";
      r.addRoutine(u,
                   std::string("function ") + prefix + "Index" + kind + "(const AText: string; const AValues: array of string): Integer;",
                   [anyCase](HostCall& c) { c.returnInt(indexIn(c, anyCase)); });
      r.addRoutine(u,
                   std::string("function ") + prefix + "Match" + kind + "(const AText: string; const AValues: array of string): Boolean;",
                   [anyCase](HostCall& c) { c.returnBool(indexIn(c, anyCase) >= 0); });
    }
  // TStringDynArray is registered under Types, ahead of SplitString, whose declaration returns it.
  r.addType("Types", "TStringDynArray = array of string");
  // Parts between any of the delimiter characters, empty ones included; none of an empty text.
  r.addRoutine(u, "function SplitString(const S, Delimiters: string): TStringDynArray;", [](HostCall& c) {
    const std::string &s = c.argStr(0), &delims = c.argStr(1);
    auto a = std::make_shared<ArrayData>();
    if (!s.empty())
      for (size_t b = 0;;) {
        // With an empty Delimiters, find_first_of finds nothing, so the whole text is one part.
        // "a,,b" split on "," gives "a", "" and "b", and "a," gives "a" and "".
        size_t e = s.find_first_of(delims, b);
        a->items.push_back(Value::ofStr(s.substr(b, e == std::string::npos ? std::string::npos : e - b)));
        if (e == std::string::npos) break;
        b = e + 1;
      }
    // The result value is built in place: it is cleared, tagged as an array, and given the shared
    // item list.
    c.result().clear();
    c.result().t = VT::Arr;
    c.result().h = std::move(a);
  });
  r.addRoutine(u, "function ReverseString(const AText: string): string;", [](HostCall& c) {
    std::string s = c.argStr(0);
    // The copy is reversed byte by byte.
    std::reverse(s.begin(), s.end());
    c.returnStr(s);
  });
}

}  // namespace orv::script
