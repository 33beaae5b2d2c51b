#pragma once
// One column of a table or view, as read from the CREATE text or set by the designer or a script.
#include "model/KvObject.h"
#include "base/Variant.h"

#include <memory>
#include <string>

class TKvSqliteTable;

class TKvFieldInfo : public TKvObject {
public:
    // owner may be null (the designer's working copies and snapshots).
    explicit TKvFieldInfo(TKvSqliteTable *owner = nullptr) : FOwner(owner) {}

    TKvSqliteTable *Owner() const { return FOwner; }

    const std::string &FieldName() const { return FFieldName; }
    // Stores a name that is not blank and differs from the current one (a change of letter case too).
    void PutFieldName(const std::string &value);
    const std::string &DataType() const { return FDataType; }
    void PutDataType(const std::string &value);
    bool NotNull() const { return FNotNull; }
    void PutNotNull(bool value) { FNotNull = value; }
    const TVariant &DefaultValue() const { return FDefaultValue; }
    void PutDefaultValue(TVariant value) { FDefaultValue = std::move(value); }
    bool IsPrimaryKey() const { return FIsPrimaryKey; }
    void PutIsPrimaryKey(bool value) { FIsPrimaryKey = value; }
    bool isUnique() const { return FisUnique; }
    void PutisUnique(bool value) { FisUnique = value; }
    bool IsAutoAdd() const { return FIsAutoAdd; }
    void PutIsAutoAdd(bool value) { FIsAutoAdd = value; }
    // The type followed by the constraint words in the order met; empty when there are none.
    const std::string &DataTypeStr() const { return FDataTypeStr; }
    void PutDataTypeStr(const std::string &value) { FDataTypeStr = value; }
    // Adds a constraint word (" NOT NULL", ...) to DataTypeStr, starting it from DataType when empty.
    void AppendConstraintWord(const std::string &word);

    // The snapshot IsModified compares with; owned; null until made.
    TKvFieldInfo *Shadow() const { return FShadow.get(); }
    void PutShadow(std::unique_ptr<TKvFieldInfo> shadow) { FShadow = std::move(shadow); }

    // Copies the column's description from source (not the owner, not the snapshot).
    void Assigned(const TKvFieldInfo &source);
    // The constraint words after the type.
    std::string CheckStr() const;
    // Differs from Shadow in name (brackets, blanks and case aside), uniqueness, NOT NULL, default,
    // AUTOINCREMENT or type (case aside). The primary-key flag is not compared.
    bool IsModified() const;

private:
    TKvSqliteTable *FOwner;
    std::string FFieldName;
    std::string FDataType;
    bool FNotNull = false;
    TVariant FDefaultValue;
    bool FIsPrimaryKey = false;
    bool FisUnique = false;
    bool FIsAutoAdd = false;
    std::string FDataTypeStr;
    std::unique_ptr<TKvFieldInfo> FShadow;
};
