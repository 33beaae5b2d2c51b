/*
 * Implements TVariant's type query and conversions, along with the number text and integer
 * rounding that other code shares. Each As* method switches on Type(), which maps the stored
 * alternative to TVarType. Reals that must become integers go through RoundToInt64, reals become
 * text through FloatToText, and every case without a conversion ends in CannotConvert.
 */
#include "base/Variant.h"

#include "base/DateTimeUtil.h"
#include "base/Exception.h"
#include "base/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
[[noreturn]] void CannotConvert() { throw EDatabaseError(CannotConvertText); }

// Every 64-bit integer's real: [-2^63, 2^63), NaN failing both comparisons. The reals near either end are
// whole numbers, so llround never leaves the range.
bool RoundsToInt64(double v) { return v >= -0x1p63 && v < 0x1p63; }
} // namespace

int64_t RoundToInt64(double v, std::string_view text)
{
    if (!RoundsToInt64(v))
        RaiseNotValid(text, "integer value");
    return static_cast<int64_t>(std::llround(v));
}

// The text is built only for an out-of-range real, where it becomes the message: 1e19 raises
// "'1e+19' is not a valid integer value".
int64_t RoundToInt64(double v) { return RoundToInt64(v, RoundsToInt64(v) ? std::string() : FloatToText(v)); }

TVariant TVariant::Null()
{
    // A default TVariant is Empty, and the null tag is private, so this is the way to get a Null
    // value.
    TVariant v;
    v.FValue = TNullTag{};
    return v;
}

TVarType TVariant::Type() const
{
    // The order must match Storage's alternatives one for one, because index() picks the entry; an
    // alternative added or moved without this table mislabels every later type.
    static constexpr TVarType kinds[] = {TVarType::Empty, TVarType::Null,   TVarType::Boolean, TVarType::Integer,
                                         TVarType::Float, TVarType::String, TVarType::Bytes,   TVarType::DateTime,
                                         TVarType::Blob,  TVarType::Object};
    return kinds[FValue.index()];
}

char *FloatToText(double v, char *buf)
{
    auto copy = [buf](std::string_view text) { return std::copy(text.begin(), text.end(), buf); };
    if (std::isnan(v))
        return copy("NAN");
    if (std::isinf(v))
        return copy(v > 0 ? "INF" : "-INF");
    const double magnitude = std::fabs(v);
    // Zero and magnitudes from 1e-4 up to below 1e15 use fixed notation, with ".0" added when no
    // point appears (42 reads "42.0"); the rest use scientific notation and get no ".0".
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    // The longest shortest form takes 24 bytes (scientific) or 21 and ".0" (fixed below 1e15).
    char *end =
        std::to_chars(buf, buf + FloatTextSize - 2, v, plain ? std::chars_format::fixed : std::chars_format::scientific)
            .ptr;
    if (plain && std::find(buf, end, '.') == end)
        end = std::copy_n(".0", 2, end);
    return end;
}

std::string FloatToText(double v)
{
    char buf[FloatTextSize];
    return std::string(buf, FloatToText(v, buf));
}

std::string TVariant::AsString() const
{
    switch (Type()) {
    case TVarType::Empty:
    case TVarType::Null:
        return {};
    case TVarType::Boolean:
        return std::get<bool>(FValue) ? "True" : "False";
    case TVarType::Integer:
        return std::to_string(std::get<int64_t>(FValue));
    case TVarType::Float:
        return FloatToText(std::get<double>(FValue));
    case TVarType::String:
        return std::get<std::string>(FValue);
    case TVarType::Bytes: {
        const auto &b = std::get<TBytes>(FValue);
        return std::string(b.begin(), b.end());
    }
    case TVarType::DateTime: {
        const TDateTime dt = std::get<TDateTime>(FValue);
        // A whole number shows as a date only, and a fraction under one day in either sign as a
        // time only (0.5 gives 12:00:00). Anything else shows both, and each path raises outside
        // the years 1 to 9999.
        if (dt.Value == std::trunc(dt.Value))
            return FormatIsoDate(dt);
        if (std::fabs(dt.Value) < 1)
            return FormatIsoTime(dt);
        return FormatIsoDateTime(dt);
    }
    case TVarType::Blob: {
        const auto &blob = std::get<std::shared_ptr<TBlobData>>(FValue);
        return blob ? blob->Data : std::string();
    }
    case TVarType::Object:
        break;
    }
    CannotConvert();
}

int64_t TVariant::AsInt64() const
{
    switch (Type()) {
    case TVarType::Empty:
    case TVarType::Null:
        return 0;
    case TVarType::Boolean:
        return std::get<bool>(FValue) ? -1 : 0;
    case TVarType::Integer:
        return std::get<int64_t>(FValue);
    case TVarType::Float:
        return RoundToInt64(std::get<double>(FValue));
    case TVarType::DateTime:
        return RoundToInt64(std::get<TDateTime>(FValue).Value);
    case TVarType::String: {
        const std::string &s = std::get<std::string>(FValue);
        int64_t v = 0;
        // The integer parse comes first so a large integer text keeps every digit. Only text that
        // fails it goes through double, where "2.5" rounds to 3 and the error names the original
        // text.
        if (ParseInt64(s, v))
            return v;
        double d = 0;
        if (ParseDouble(s, d))
            return RoundToInt64(d, s);
        break;
    }
    default:
        break;
    }
    CannotConvert();
}

double TVariant::AsDouble() const
{
    switch (Type()) {
    case TVarType::Empty:
    case TVarType::Null:
        return 0;
    case TVarType::Boolean:
        return std::get<bool>(FValue) ? -1 : 0;
    case TVarType::Integer:
        return static_cast<double>(std::get<int64_t>(FValue));
    case TVarType::Float:
        return std::get<double>(FValue);
    case TVarType::DateTime:
        return std::get<TDateTime>(FValue).Value;
    case TVarType::String: {
        double d = 0;
        // An empty or all-blank string fails the parse and raises, whereas an Empty or Null value
        // gives 0.
        if (ParseDouble(std::get<std::string>(FValue), d))
            return d;
        break;
    }
    default:
        break;
    }
    CannotConvert();
}

bool TVariant::AsBoolean() const
{
    switch (Type()) {
    case TVarType::Boolean:
        return std::get<bool>(FValue);
    case TVarType::String: {
        const std::string s = TrimText(std::get<std::string>(FValue));
        // Only "true" and "false" count as words, in any ASCII case and with blanks trimmed. Other
        // text must read as a number, so "1" is true and "yes" raises.
        if (SameTextAscii(s, "true"))
            return true;
        if (SameTextAscii(s, "false"))
            return false;
        return AsDouble() != 0;
    }
    default:
        return AsDouble() != 0;
    }
}

TDateTime TVariant::AsDateTime() const
{
    if (Type() == TVarType::DateTime)
        return CheckDateTime(std::get<TDateTime>(FValue));
    // Text converts only as a number of days, so the yyyy-mm-dd form that AsString writes does not
    // read back and raises.
    return CheckDateTime(TDateTime{AsDouble()});
}
