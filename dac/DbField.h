#pragma once
// A field of a data set: one column of the current record, read and written through typed accessors.
// A field holds the value as the database holds it (integer, real, text or bytes); its data type says
// how the typed accessors convert it, so a value that does not fit the declared type is never altered.
#include "sqlite/LiteCommand.h"
#include "sqlite/LiteRowStore.h"
#include "base/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

class TDbDataSet;

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
};

// The field type a data set shows for a field data type code of the access layer.
TFieldType FieldTypeOf(int fieldDataType);
// "ftString", "ftLargeint", ...: the type's name, as scripts and tests print it.
const char *FieldTypeName(TFieldType type);

enum TAutoGenerateValue { arNone, arAutoInc, arDefault };

class TField {
public:
    TField(TDbDataSet *dataSet, int index, std::string name, TFieldType type, int size, int fieldDataType);

    const std::string &FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    // The access layer's data-type code behind DataType (fdtWideString, fdtHeapWideString, ...).
    int FieldDataType() const { return FFieldDataType; }
    int Size() const { return FSize; }
    int FieldNo() const { return FIndex + 1; }
    int Index() const { return FIndex; }
    TDbDataSet *DataSet() const { return FDataSet; }
    // Source table ("main.t") and column of the field; empty for expressions.
    std::string Origin;
    std::string OriginTable;
    int Precision = 0;

    bool IsNull() const;
    // The text of the value the database holds ("" for NULL).
    std::string AsString() const;
    // The same text without a copy: a view of the stored text or bytes, valid until the cursor moves or
    // the value changes.
    std::string_view AsStringView() const;
    // AsStringView's text of a cell of this field read from another record (TDbDataSet::RecordCell),
    // valid as long as the cell and until the next text of a number.
    std::string_view TextOf(const TLiteCell &cell) const;
    // Integer readers never cut a value: one that does not fit raises.
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    TBytes AsBytes() const;
    // Typed after the field (Null for NULL); a value that does not fit the type comes as it is held.
    TVariant Value() const;
    bool IsBlob() const;

    bool AutoIncrement() const { return AutoGenerateValue == arAutoInc; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TAutoGenerateValue AutoGenerateValue = arNone;
    std::string DefaultExpression;

    // Editing: only while the data set is in edit or insert state.
    void SetAsString(const std::string &value);
    void SetAsInteger(int value);
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    void SetAsBytes(const TBytes &value);
    void SetValue(const TVariant &value);
    void Clear();

private:
    mutable char FViewText[FloatTextSize]; // AsStringView's text of a number
    TDbDataSet *FDataSet;
    int FIndex;
    std::string FFieldName;
    TFieldType FDataType;
    int FSize;
    int FFieldDataType;
    bool FReadOnly = false;
};
