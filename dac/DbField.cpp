/*
 * Converts between the cells a data set holds (integer, float, text, blob or NULL) and a field's
 * typed readers and writers, and maps access-layer type codes to field types. Each reader takes
 * the current cell from the owning data set through CurrentCell or CurrentKind and converts it by
 * the cell's storage kind. The field's declared type only decides rounding, truncation or the
 * variant type returned. Each writer builds a cell and passes it to the data set's SetEditCell.
 * Text of a number goes into the field's own buffer, so that text lasts only until the next number
 * is formatted.
 */
#include "dac/DbField.h"

#include "dac/DbDataSet.h"
#include "base/DateTimeUtil.h"
#include "base/Exception.h"
#include "sqlite/LiteRecordSet.h"
#include "base/TextUtil.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
// A double holds this integer exactly.
bool ExactInDouble(int64_t v) { return v >= -(int64_t(1) << 53) && v <= (int64_t(1) << 53); }

// Only the member that matches kind carries meaning; the others stay zero or empty, e.g.
// Cell(ckInteger, 5) is integer 5 with float 0 and no bytes.
TLiteCellValue Cell(TLiteCellKind kind, int64_t i = 0, double f = 0, std::string bytes = {})
{
    return TLiteCellValue{kind, i, f, std::move(bytes)};
}
} // namespace

// Several codes give one field type: both string codes give ftString, Int8 gives ftSmallint, and
// UInt32 gives ftLargeint because its values above INT_MAX do not fit an int. Any code not listed
// gives ftUnknown.
TFieldType FieldTypeOf(int t)
{
    switch (t) {
    case fdtString:
    case fdtHeapString:
        return ftString;
    case fdtWideString:
    case fdtHeapWideString:
        return ftWideString;
    case fdtSmallint:
    case fdtInt8:
        return ftSmallint;
    case fdtInteger:
        return ftInteger;
    case fdtWord:
        return ftWord;
    case fdtFloat:
        return ftFloat;
    case fdtDate:
        return ftDate;
    case fdtTime:
        return ftTime;
    case fdtDateTime:
        return ftDateTime;
    case fdtTimeStamp:
        return ftTimeStamp;
    case fdtBoolean:
        return ftBoolean;
    case fdtLargeint:
    case fdtUInt32:
        return ftLargeint;
    case fdtCurrency:
        return ftCurrency;
    case fdtBlob:
        return ftBlob;
    case fdtMemo:
        return ftMemo;
    case fdtWideMemo:
        return ftWideMemo;
    case fdtBytes:
    case fdtHeapBytes:
        return ftVarBytes;
    case fdtFixedBytes:
        return ftBytes;
    case fdtBcd:
        return ftBCD;
    case fdtFmtBcd:
        return ftFMTBcd;
    case fdtGuid:
        return ftGuid;
    default:
        return ftUnknown;
    }
}

const char *FieldTypeName(TFieldType type)
{
    // The names follow the order of TFieldType, so an enumerator's value indexes its own name; a
    // value outside the table gives "ftUnknown".
    static const char *const names[] = {
        "ftUnknown",  "ftString", "ftSmallint",  "ftInteger", "ftWord",          "ftBoolean",   "ftFloat",
        "ftCurrency", "ftBCD",    "ftDate",      "ftTime",    "ftDateTime",      "ftBytes",     "ftVarBytes",
        "ftAutoInc",  "ftBlob",   "ftMemo",      "ftGraphic", "ftFmtMemo",       "ftFixedChar", "ftWideString",
        "ftLargeint", "ftGuid",   "ftTimeStamp", "ftFMTBcd",  "ftFixedWideChar", "ftWideMemo"};
    const int i = static_cast<int>(type);
    return i >= 0 && i < static_cast<int>(sizeof names / sizeof names[0]) ? names[i] : "ftUnknown";
}

TField::TField(TDbDataSet *dataSet, int index, std::string name, TFieldType type, int size, int fieldDataType)
    : FDataSet(dataSet), FIndex(index), FFieldName(std::move(name)), FDataType(type), FSize(size),
      FFieldDataType(fieldDataType)
{}

bool TField::IsNull() const { return FDataSet->CurrentKind(FIndex) == ckNull; }

bool TField::IsBlob() const
{
    return FDataType == ftBlob || FDataType == ftMemo || FDataType == ftWideMemo || FDataType == ftGraphic ||
           FDataType == ftFmtMemo;
}

std::string TField::AsString() const { return std::string(AsStringView()); }

std::string_view TField::AsStringView() const { return TextOf(FDataSet->CurrentCell(FIndex)); }

std::string_view TField::TextOf(const TLiteCell &c) const
{
    // Text and blob come back as views into the cell itself. Numbers are written into FViewText,
    // so a later number's text overwrites the view returned for an earlier one.
    switch (c.Kind) {
    case ckText:
    case ckBlob:
        return c.Bytes;
    case ckInteger:
        return {FViewText, std::to_chars(FViewText, FViewText + sizeof FViewText, c.Int).ptr};
    case ckFloat:
        return {FViewText, FloatToText(c.Float, FViewText)};
    default:
        // NULL gives an empty view, which is why AsString of a NULL field is "".
        return {FViewText, 0};
    }
}

// NULL reads as 0. A blob raises. Text is tried as an integer before a double, so
// "9007199254740993" (2^53 + 1) keeps its exact value instead of being rounded by passing through
// a double. Text that is neither an integer nor a number raises.
int64_t TField::AsLargeInt() const
{
    const TLiteCell c = FDataSet->CurrentCell(FIndex);
    switch (c.Kind) {
    case ckInteger:
        return c.Int;
    case ckFloat:
        return RoundToInt64(c.Float);
    case ckText: {
        int64_t v;
        double d;
        if (ParseInt64(c.Bytes, v))
            return v;
        if (ParseDouble(c.Bytes, d))
            return RoundToInt64(d, c.Bytes);
        RaiseNotValid(c.Bytes, "integer value");
    }
    case ckBlob:
        throw EDatabaseError(CannotConvertText);
    default:
        return 0;
    }
}

int TField::AsInteger() const
{
    const int64_t v = AsLargeInt();
    // The value is range-checked, never cut: 3000000000 is above INT_MAX (2147483647) and raises
    // instead of wrapping.
    if (v < INT_MIN || v > INT_MAX)
        throw EDatabaseError(std::to_string(v) + " is not a valid integer value for field '" + FFieldName + "'");
    return static_cast<int>(v);
}

double TField::AsFloat() const
{
    const TLiteCell c = FDataSet->CurrentCell(FIndex);
    double v = 0;
    switch (c.Kind) {
    case ckInteger:
        // An integer beyond 2^53 becomes the nearest double, so its low digits may change.
        v = static_cast<double>(c.Int);
        break;
    case ckFloat:
        v = c.Float;
        break;
    case ckText:
        if (!ParseDouble(c.Bytes, v))
            RaiseNotValid(c.Bytes, "floating point value");
        break;
    case ckBlob:
        throw EDatabaseError(CannotConvertText);
    default:
        // NULL reads as 0 and skips the BCD rounding.
        return 0;
    }
    // A BCD field holds four decimals: the value times 10000, rounded half to even.
    if (FDataType == ftBCD)
        v = std::nearbyint(v * 10000.0) / 10000.0;
    return v;
}

bool TField::AsBoolean() const
{
    const TLiteCell c = FDataSet->CurrentCell(FIndex);
    switch (c.Kind) {
    case ckInteger:
        return c.Int != 0;
    case ckFloat:
        return c.Float != 0;
    case ckText: {
        // "true" and "false" match without regard to ASCII case after TrimText. Other text is read
        // as a number, so "0.0" gives false and "2" gives true.
        if (SameTextAscii(TrimText(c.Bytes), "true"))
            return true;
        if (SameTextAscii(TrimText(c.Bytes), "false"))
            return false;
        double d;
        if (ParseDouble(c.Bytes, d))
            return d != 0;
        RaiseNotValid(c.Bytes, "boolean value");
    }
    case ckBlob:
        throw EDatabaseError(CannotConvertText);
    default:
        return false;
    }
}

TDateTime TField::AsDateTime() const
{
    const TLiteCell c = FDataSet->CurrentCell(FIndex);
    TDateTime dt;
    switch (c.Kind) {
    // Text must parse as date and time; an integer or float is taken as the TDateTime value
    // itself.
    case ckText:
        if (!TryParseDateTimeText(c.Bytes, dt))
            RaiseNotValid(c.Bytes, "date and time");
        break;
    case ckInteger:
        dt.Value = static_cast<double>(c.Int);
        break;
    case ckFloat:
        dt.Value = c.Float;
        break;
    case ckBlob:
        throw EDatabaseError(CannotConvertText);
    default:
        // NULL gives a default TDateTime.
        return {};
    }
    // A millisecond Unix time in a DATETIME column is no date: never read it past the calendar.
    if (!IsValidDateTime(dt))
        RaiseNotValid(c.Kind == ckInteger ? std::to_string(c.Int) : FloatToText(dt.Value), "date and time");
    // A date keeps the whole part and a time the fraction. fabs keeps a time positive for a
    // negative value: -1.25 truncates to -1, leaves -0.25 and gives 0.25.
    if (FDataType == ftDate)
        dt.Value = std::trunc(dt.Value);
    else if (FDataType == ftTime)
        dt.Value = std::fabs(dt.Value - std::trunc(dt.Value));
    return dt;
}

TBytes TField::AsBytes() const
{
    const TLiteCell c = FDataSet->CurrentCell(FIndex);
    // Text and blob give their bytes unchanged; a number gives the bytes of its text, e.g. integer
    // 7 gives the single byte '7'. NULL gives no bytes.
    if (c.Kind == ckText || c.Kind == ckBlob)
        return TBytes(c.Bytes.begin(), c.Bytes.end());
    const std::string s = AsString();
    return TBytes(s.begin(), s.end());
}

TVariant TField::Value() const
{
    const TLiteCell c = FDataSet->CurrentCell(FIndex);
    if (c.Kind == ckNull)
        return TVariant::Null();
    // The declared type is used only when the held value fits it. A boolean field turns numbers
    // into a bool but leaves text as text. A float-like field takes floats and integers within
    // ±2^53, so integer 2^53 + 1 in an ftFloat field comes back as an integer. A date field takes
    // only text that parses. Byte types always give bytes.
    switch (FDataType) {
    case ftBoolean:
        if (c.Kind == ckInteger || c.Kind == ckFloat)
            return AsBoolean();
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        if (c.Kind == ckFloat || (c.Kind == ckInteger && ExactInDouble(c.Int)))
            return AsFloat();
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        TDateTime dt;
        if (c.Kind == ckText && TryParseDateTimeText(c.Bytes, dt))
            return AsDateTime();
        break;
    }
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
        return AsBytes();
    default:
        break;
    }
    switch (c.Kind) {
    case ckInteger:
        return c.Int;
    case ckFloat:
        return c.Float;
    case ckText:
        return std::string(c.Bytes);
    default:
        // Only a blob reaches here, since NULL was returned above.
        return TBytes(c.Bytes.begin(), c.Bytes.end());
    }
}

void TField::SetAsString(const std::string &value)
{
    // Byte-typed fields store the string as a blob. A boolean field converts it through TVariant
    // and stores -1 or 0. Every other type stores the text as given, unconverted.
    if (FDataType == ftBlob || FDataType == ftBytes || FDataType == ftVarBytes) {
        FDataSet->SetEditCell(FIndex, Cell(ckBlob, 0, 0, value));
    } else if (FDataType == ftBoolean) {
        SetAsBoolean(TVariant(value).AsBoolean());
    } else {
        FDataSet->SetEditCell(FIndex, Cell(ckText, 0, 0, value));
    }
}

void TField::SetAsInteger(int value) { SetAsLargeInt(value); }
void TField::SetAsLargeInt(int64_t value) { FDataSet->SetEditCell(FIndex, Cell(ckInteger, value)); }
void TField::SetAsFloat(double value) { FDataSet->SetEditCell(FIndex, Cell(ckFloat, 0, value)); }
// A Boolean is written as the engine binding writes it: True as -1.
void TField::SetAsBoolean(bool value) { FDataSet->SetEditCell(FIndex, Cell(ckInteger, value ? -1 : 0)); }

void TField::SetAsDateTime(TDateTime value)
{
    // The value is stored as ISO text chosen by the field type, so an ftTime field holds only the
    // time text.
    const std::string text = FDataType == ftDate   ? FormatIsoDate(value)
                             : FDataType == ftTime ? FormatIsoTime(value)
                                                   : FormatIsoDateTime(value);
    FDataSet->SetEditCell(FIndex, Cell(ckText, 0, 0, text));
}

void TField::SetAsBytes(const TBytes &value)
{
    FDataSet->SetEditCell(FIndex, Cell(ckBlob, 0, 0, std::string(value.begin(), value.end())));
}

void TField::SetValue(const TVariant &value)
{
    // Empty and Null both store NULL, and a Blob variant stores its string as blob bytes. Any
    // other variant type raises.
    switch (value.Type()) {
    case TVarType::Empty:
    case TVarType::Null:
        Clear();
        break;
    case TVarType::Boolean:
        SetAsBoolean(value.AsBoolean());
        break;
    case TVarType::Integer:
        SetAsLargeInt(value.AsInt64());
        break;
    case TVarType::Float:
        SetAsFloat(value.AsDouble());
        break;
    case TVarType::String:
        SetAsString(value.AsString());
        break;
    case TVarType::Bytes:
        SetAsBytes(*value.Bytes());
        break;
    case TVarType::DateTime:
        SetAsDateTime(value.AsDateTime());
        break;
    case TVarType::Blob: {
        const std::string s = value.AsString();
        FDataSet->SetEditCell(FIndex, Cell(ckBlob, 0, 0, s));
        break;
    }
    default:
        throw EDatabaseError(CannotConvertText);
    }
}

void TField::Clear() { FDataSet->SetEditCell(FIndex, Cell(ckNull)); }
