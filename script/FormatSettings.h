#pragma once
// TFormatSettings: the record that the formatting and conversion routines read, either one a script
// passes or the run's global FormatSettings. One table gives the record's fields in the dialect's
// order and the engine's values for them; the SysUtils unit declares the record from it.
#include <cstdint>
#include <string>
#include <vector>

#include "script/Value.h"

namespace orv::script {

enum class FS {
  CurrencyString,
  CurrencyFormat,
  CurrencyDecimals,
  DateSeparator,
  TimeSeparator,
  ListSeparator,
  ShortDateFormat,
  LongDateFormat,
  TimeAMString,
  TimePMString,
  ShortTimeFormat,
  LongTimeFormat,
  ShortMonthNames,
  LongMonthNames,
  ShortDayNames,
  LongDayNames,
  ThousandSeparator,
  DecimalSeparator,
  TwoDigitYearCenturyWindow,
  NegCurrFormat,
};

// SysUtils source: the record type with its Create functions, and their bodies.
std::string formatSettingsDeclaration();
std::string formatSettingsImplementation();
// A TFormatSettings of the engine's settings (GetLocaleFormatSettings gives it).
Value defaultFormatSettings();

// Reads a TFormatSettings value; without one (or given something else) it reads the engine's values.
class FormatView {
 public:
  explicit FormatView(const Value* record = nullptr);
  const std::string& text(FS f) const;
  char sep(FS f) const;
  int64_t number(FS f) const;
  // ShortMonthNames[index] and the other name arrays; index counts from 1.
  const std::string& name(FS f, int index) const;

 private:
  const std::vector<Value>* fields_;
};

}  // namespace orv::script
