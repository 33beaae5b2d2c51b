/*
 * Keeps one static table that fixes the order, names, declared types and default values of the
 * TFormatSettings fields; the FS enumerators index the same order. The table produces the SysUtils
 * record declaration, the shared default field vector, and a fresh record value for
 * GetLocaleFormatSettings. FormatView reads a script's record when its field count matches the
 * table, and otherwise reads the shared defaults, so reordering the table or FS on its own breaks
 * every lookup.
 */
#include "script/FormatSettings.h"

#include <memory>

namespace orv::script {

namespace {

struct Field {
  const char* name;
  const char* type;
  Value value;
};

// Builds a name array counting from 1, so ShortMonthNames[1] is "Jan".
Value names(std::vector<std::string> list) {
  auto a = std::make_shared<ArrayData>();
  a->low = 1;
  for (auto& n : list) a->items.push_back(Value::ofStr(std::move(n)));
  Value v;
  v.t = VT::Arr;
  v.i = 1;  // a static array
  v.h = std::move(a);
  return v;
}

// Char fields hold the character code; going through unsigned char keeps bytes of 0x80 and above
// from turning negative. sep casts the code back.
Value chr(char c) { return Value::ofInt((unsigned char)c); }

// The engine's settings: there is no locale. Negative money shows as "¥-1.00" (NegCurrFormat 2).
const std::vector<Field>& fields() {
  static const std::vector<Field> f = {
      {"CurrencyString", "string", Value::ofStr("¥")},
      {"CurrencyFormat", "Byte", Value::ofInt(0)},
      {"CurrencyDecimals", "Byte", Value::ofInt(2)},
      {"DateSeparator", "Char", chr('-')},
      {"TimeSeparator", "Char", chr(':')},
      {"ListSeparator", "Char", chr(',')},
      {"ShortDateFormat", "string", Value::ofStr("yyyy/mm/dd")},
      {"LongDateFormat", "string", Value::ofStr("dddd, mmmm d, yyyy")},
      {"TimeAMString", "string", Value::ofStr("AM")},
      {"TimePMString", "string", Value::ofStr("PM")},
      {"ShortTimeFormat", "string", Value::ofStr("hh:nn")},
      {"LongTimeFormat", "string", Value::ofStr("hh:nn:ss")},
      {"ShortMonthNames", "array[1..12] of string",
       names({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})},
      {"LongMonthNames", "array[1..12] of string",
       names({"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"})},
      {"ShortDayNames", "array[1..7] of string", names({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})},
      {"LongDayNames", "array[1..7] of string", names({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})},
      {"ThousandSeparator", "Char", chr(',')},
      {"DecimalSeparator", "Char", chr('.')},
      {"TwoDigitYearCenturyWindow", "Word", Value::ofInt(50)},
      {"NegCurrFormat", "Byte", Value::ofInt(2)},
  };
  return f;
}

const std::vector<Value>& defaults() {
  // Built once, in table order, and shared by every FormatView that has no record of its own.
  static const std::vector<Value> d = [] {
    std::vector<Value> v;
    for (const Field& f : fields()) v.push_back(f.value);
    return v;
  }();
  return d;
}

}  // namespace

std::string formatSettingsDeclaration() {
  std::string s = "  TFormatSettings = record\n";
  // One "Name: Type;" line for each field, in table order, so the record's field k is FS value k.
  for (const Field& f : fields()) s += std::string("    ") + f.name + ": " + f.type + ";\n";
  return s +
         "    class function Create: TFormatSettings; overload; static;\n"
         "    class function Create(const LocaleName: string): TFormatSettings; overload; static;\n"
         "  end;\n";
}

// There are no locales: every locale name, and every locale number, gives the engine's settings.
std::string formatSettingsImplementation() {
  return "class function TFormatSettings.Create: TFormatSettings;\n"
         "begin\n"
         "  GetLocaleFormatSettings(0, Result);\n"
         "end;\n"
         "class function TFormatSettings.Create(const LocaleName: string): TFormatSettings;\n"
         "begin\n"
         "  GetLocaleFormatSettings(0, Result);\n"
         "end;\n";
}

Value defaultFormatSettings() {
  auto r = std::make_shared<RecordData>();
  r->fields.resize(defaults().size());
  // The record's fields are filled from the defaults in the same order that FS indexes.
  for (size_t k = 0; k < defaults().size(); ++k) deepCopy(defaults()[k], r->fields[k]);
  Value v;
  v.t = VT::Rec;
  v.h = std::move(r);
  return v;
}

FormatView::FormatView(const Value* record) : fields_(&defaults()) {
  // A var parameter arrives as a reference and is followed one level.
  if (record && record->t == VT::Ref) record = record->ref;
  // The field count is the only check: a null, a value that is not a record, or a record of
  // another size leaves the view on the defaults.
  if (RecordData* r = record ? recOf(*record) : nullptr; r && r->fields.size() == defaults().size()) fields_ = &r->fields;
}

const std::string& FormatView::text(FS f) const { return (*fields_)[size_t(f)].s; }

char FormatView::sep(FS f) const { return char((*fields_)[size_t(f)].i); }

int64_t FormatView::number(FS f) const { return (*fields_)[size_t(f)].i; }

// A value that is not an array, or an index outside 1..size, gives the static empty string, so the
// returned reference stays valid: with the defaults, index 1 of ShortMonthNames is "Jan" and index
// 13 is "".
const std::string& FormatView::name(FS f, int index) const {
  static const std::string none;
  ArrayData* a = arrOf((*fields_)[size_t(f)]);
  if (!a || index < 1 || size_t(index) > a->items.size()) return none;
  return a->items[size_t(index - 1)].s;
}

}  // namespace orv::script
