// SysUtils' TStringBuilder: a string grown in place. Indexes count bytes from 0, as Chars and the
// dialect's builder count from 0.
#include "script/HostCall.h"
#include "script/Rtl.h"

namespace orv::script {

namespace {

// The text held by one script TStringBuilder. create attaches it to the object, and every method
// fetches it again through builder.
struct StringBuilder {
  std::string s;
};

// Returns the StringBuilder that create attached to the object the method was called on.
std::shared_ptr<StringBuilder> builder(HostCall& c) { return c.host<StringBuilder>(); }

// Appends and returns the builder, so that calls chain.
void append(HostCall& c, const std::string& piece) {
  auto b = builder(c);
  // The grown size goes to checkSize before the text changes.
  checkSize(uint64_t(b->s.size()) + piece.size());
  b->s += piece;
  // Setting the result to self is what lets a script chain calls, as in B.Append('a').AppendLine.
  c.result() = c.self();
}

// Both error helpers are marked noreturn, and their callers go on to index the text only on paths
// where no error was raised.
[[noreturn]] void negative(HostCall& c, const char* name) {
  c.raise(std::string("Parameter ") + name + " cannot be a negative value", "ERangeError");
}

[[noreturn]] void outOfBounds(HostCall& c, int64_t i) { c.raise("List index out of bounds (" + std::to_string(i) + ")", "ERangeError"); }

void insert(HostCall& c, const std::string& piece) {
  auto b = builder(c);
  int64_t i = c.argInt(0);
  // The index may equal the length, which inserts at the end. With a length of 5, index 5 is
  // accepted and index 6 raises.
  if (i < 0 || size_t(i) > b->s.size()) outOfBounds(c, i);
  checkSize(uint64_t(b->s.size()) + piece.size());
  b->s.insert(size_t(i), piece);
  c.result() = c.self();
}

// The span [start, start + count) of the text, checked as the dialect checks it.
void checkSpan(HostCall& c, const std::string& s, int64_t start, int64_t count, const char* countName) {
  // The checks run in order: a negative start, then a negative count, then the bound. The sum is
  // taken unsigned, so two large non-negative values cannot overflow. With a length of 5, start 3
  // with count 2 passes, and start 3 with count 3 raises.
  if (start < 0) negative(c, "StartIndex");
  if (count < 0) negative(c, countName);
  if (uint64_t(start) + uint64_t(count) > s.size())
    c.raise("Input buffer exceeded for StartIndex = " + std::to_string(start) + ", " + countName + " = " + std::to_string(count),
            "ERangeError");
}

void replace(HostCall& c, const std::string& from, const std::string& to, int64_t start, int64_t count) {
  auto b = builder(c);
  // An empty OldValue raises before the span is checked, even when the span is also invalid.
  if (from.empty()) c.raise("Parameter OldValue cannot be empty", "EArgumentException");
  checkSpan(c, b->s, start, count, "Count");
  // Only the span is searched, case-sensitively and for every occurrence; the text outside it is
  // left as it is.
  std::string part = replaceText(b->s.substr(size_t(start), size_t(count)), from, to, false, true);
  // The new length is the old length minus the span plus the replaced span.
  checkSize(uint64_t(b->s.size()) - uint64_t(count) + part.size());
  b->s.replace(size_t(start), size_t(count), part);
  c.result() = c.self();
}

std::string boolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void registerStringBuilder(Registry& r) {
  size_t sb = r.addClass("SysUtils", "TStringBuilder", "TObject");
  // One body serves all four constructors. Only a string first argument sets the starting text,
  // and aCapacity is never read.
  auto create = [](HostCall& c) {
    auto b = std::make_shared<StringBuilder>();
    if (c.argc() > 0 && c.arg(0).t == VT::Str) b->s = c.argStr(0);
    c.attach(b);
  };
  r.addMethod(sb, "constructor Create; overload;", create);
  r.addMethod(sb, "constructor Create(aCapacity: Integer); overload;", create);
  r.addMethod(sb, "constructor Create(const Value: string); overload;", create);
  r.addMethod(sb, "constructor Create(const Value: string; aCapacity: Integer); overload;", create);
  // The text overload first: a variant argument goes to it.
  r.addMethod(sb, "function Append(const Value: string): TStringBuilder; overload;", [](HostCall& c) { append(c, c.argStr(0)); });
  r.addMethod(sb, "function Append(Value: Char): TStringBuilder; overload;",
              [](HostCall& c) { append(c, std::string(1, char(c.argInt(0)))); });
  r.addMethod(sb, "function Append(Value: Boolean): TStringBuilder; overload;", [](HostCall& c) { append(c, boolText(c.argBool(0))); });
  r.addMethod(sb, "function Append(Value: Integer): TStringBuilder; overload;",
              [](HostCall& c) { append(c, std::to_string(c.argInt(0))); });
  r.addMethod(sb, "function Append(Value: Int64): TStringBuilder; overload;", [](HostCall& c) { append(c, std::to_string(c.argInt(0))); });
  r.addMethod(sb, "function Append(Value: Cardinal): TStringBuilder; overload;",
              [](HostCall& c) { append(c, std::to_string(c.argInt(0))); });
  r.addMethod(sb, "function Append(Value: Double): TStringBuilder; overload;",
              [](HostCall& c) { append(c, floatText(c.argReal(0), formatSettingsOf(c))); });
  r.addMethod(sb, "function Append(Value: Char; RepeatCount: Integer): TStringBuilder; overload;", [](HostCall& c) {
    int64_t n = c.argInt(1);
    // A negative RepeatCount raises, and zero appends nothing. checkSize sees the count before the
    // run of characters is built.
    if (n < 0) negative(c, "RepeatCount");
    checkSize(uint64_t(n));
    append(c, std::string(size_t(n), char(c.argInt(0))));
  });
  r.addMethod(sb, "function Append(const Value: string; StartIndex, Count: Integer): TStringBuilder; overload;", [](HostCall& c) {
    const std::string& v = c.argStr(0);
    // The span is checked against Value, not against the builder, before substr uses it.
    checkSpan(c, v, c.argInt(1), c.argInt(2), "Count");
    append(c, v.substr(size_t(c.argInt(1)), size_t(c.argInt(2))));
  });
  r.addMethod(sb, "function AppendFormat(const Format: string; const Args: array of const): TStringBuilder;",
              [](HostCall& c) { append(c, formatArgs(c.argStr(0), c.arg(1), formatSettingsOf(c))); });
  r.addMethod(sb, "function AppendLine: TStringBuilder; overload;", [](HostCall& c) { append(c, "\n"); });
  r.addMethod(sb, "function AppendLine(const Value: string): TStringBuilder; overload;",
              [](HostCall& c) { append(c, c.argStr(0) + "\n"); });
  r.addMethod(sb, "procedure Clear;", [](HostCall& c) { builder(c)->s.clear(); });
  r.addMethod(sb, "function Insert(Index: Integer; const Value: string): TStringBuilder; overload;",
              [](HostCall& c) { insert(c, c.argStr(1)); });
  r.addMethod(sb, "function Insert(Index: Integer; Value: Char): TStringBuilder; overload;",
              [](HostCall& c) { insert(c, std::string(1, char(c.argInt(1)))); });
  r.addMethod(sb, "function Insert(Index: Integer; Value: Boolean): TStringBuilder; overload;",
              [](HostCall& c) { insert(c, boolText(c.argBool(1))); });
  r.addMethod(sb, "function Insert(Index: Integer; Value: Int64): TStringBuilder; overload;",
              [](HostCall& c) { insert(c, std::to_string(c.argInt(1))); });
  r.addMethod(sb, "function Insert(Index: Integer; Value: Double): TStringBuilder; overload;",
              [](HostCall& c) { insert(c, floatText(c.argReal(1), formatSettingsOf(c))); });
  // A zero RemoveLength skips every check, so even a negative or out-of-range StartIndex then
  // leaves the text as it was.
  r.addMethod(sb, "function Remove(StartIndex, RemoveLength: Integer): TStringBuilder;", [](HostCall& c) {
    auto b = builder(c);
    int64_t start = c.argInt(0), n = c.argInt(1);
    if (n != 0) {
      checkSpan(c, b->s, start, n, "RemoveLength");
      b->s.erase(size_t(start), size_t(n));
    }
    c.result() = c.self();
  });
  r.addMethod(sb, "function Replace(const OldValue, NewValue: string): TStringBuilder; overload;",
              [](HostCall& c) { replace(c, c.argStr(0), c.argStr(1), 0, int64_t(builder(c)->s.size())); });
  r.addMethod(sb, "function Replace(const OldValue, NewValue: string; StartIndex, Count: Integer): TStringBuilder; overload;",
              [](HostCall& c) { replace(c, c.argStr(0), c.argStr(1), c.argInt(2), c.argInt(3)); });
  r.addMethod(sb, "function Replace(OldChar, NewChar: Char): TStringBuilder; overload;", [](HostCall& c) {
    // The Char forms turn each character into a one-byte string, so OldValue is never empty here.
    replace(c, std::string(1, char(c.argInt(0))), std::string(1, char(c.argInt(1))), 0, int64_t(builder(c)->s.size()));
  });
  r.addMethod(sb, "function Replace(OldChar, NewChar: Char; StartIndex, Count: Integer): TStringBuilder; overload;", [](HostCall& c) {
    replace(c, std::string(1, char(c.argInt(0))), std::string(1, char(c.argInt(1))), c.argInt(2), c.argInt(3));
  });
  r.addMethod(sb, "function ToString: string; overload;", [](HostCall& c) { c.returnStr(builder(c)->s); });
  r.addMethod(sb, "function ToString(StartIndex, StrLength: Integer): string; overload;", [](HostCall& c) {
    auto b = builder(c);
    // The span is checked before substr, and the error message names StrLength.
    checkSpan(c, b->s, c.argInt(0), c.argInt(1), "StrLength");
    c.returnStr(b->s.substr(size_t(c.argInt(0)), size_t(c.argInt(1))));
  });
  // This getter and the other Get/Put methods back the Length, Capacity and Chars properties
  // declared at the end.
  r.addMethod(sb, "function TStringBuilder_GetLength: Integer;", [](HostCall& c) { c.returnInt(int64_t(builder(c)->s.size())); });
  // A longer length pads with #0, as the dialect's builder does.
  r.addMethod(sb, "procedure TStringBuilder_PutLength(const Value: Integer);", [](HostCall& c) {
    int64_t n = c.argInt(0);
    if (n < 0) negative(c, "Value");
    checkSize(uint64_t(n));
    // A smaller Value cuts the text off at that length.
    builder(c)->s.resize(size_t(n), '\0');
  });
  // The reported capacity is the std::string's own, which is never below Length.
  r.addMethod(sb, "function TStringBuilder_GetCapacity: Integer;", [](HostCall& c) { c.returnInt(int64_t(builder(c)->s.capacity())); });
  r.addMethod(sb, "procedure TStringBuilder_PutCapacity(const Value: Integer);", [](HostCall& c) {
    int64_t n = c.argInt(0);
    if (n < 0) negative(c, "Value");
    checkSize(uint64_t(n));
    // reserve never shortens the text, so a Value below Length leaves the content as it was.
    builder(c)->s.reserve(size_t(n));
  });
  r.addMethod(sb, "function TStringBuilder_GetChars(Index: Integer): Char;", [](HostCall& c) {
    auto b = builder(c);
    int64_t i = c.argInt(0);
    if (i < 0) negative(c, "Index");
    // Unlike Insert, an index equal to the length is out of bounds here.
    if (size_t(i) >= b->s.size()) outOfBounds(c, i);
    // The byte is returned as 0 to 255 through the unsigned char cast.
    c.returnInt((unsigned char)b->s[size_t(i)]);
  });
  r.addMethod(sb, "procedure TStringBuilder_PutChars(Index: Integer; const Value: Char);", [](HostCall& c) {
    auto b = builder(c);
    int64_t i = c.argInt(0);
    if (i < 0) negative(c, "Index");
    if (size_t(i) >= b->s.size()) outOfBounds(c, i);
    b->s[size_t(i)] = char(c.argInt(1));
  });
  r.addProperty(sb, "property Length:Integer read TStringBuilder_GetLength write TStringBuilder_PutLength;");
  r.addProperty(sb, "property Capacity:Integer read TStringBuilder_GetCapacity write TStringBuilder_PutCapacity;");
  // As the default property, Chars is what B[I] reads and writes, counting bytes from 0.
  r.addProperty(sb, "property Chars[Index: Integer]:Char read TStringBuilder_GetChars write TStringBuilder_PutChars; default;");
}

}  // namespace orv::script
