/*
 * Setters, copying, constraint text and change detection for one column description. Name and type
 * changes notify the owning table when there is one. DataTypeStr grows word by word from DataType.
 * IsModified compares against the snapshot in FShadow, so a column without one never reads as
 * modified.
 */
#include "model/KvFieldInfo.h"

#include "model/KvSqliteTable.h"
#include "model/KvQuote.h"
#include "base/TextUtil.h"

namespace {
// Trims, strips one pair of enclosing brackets, then trims again, so " [Id] " and "id" compare
// equal once case is ignored.
std::string BareName(const std::string &name) { return TrimText(KvUnbracket(TrimText(name))); }
} // namespace

void TKvFieldInfo::PutFieldName(const std::string &value)
{
    if (value == FFieldName || TrimText(value).empty())
        return;
    FFieldName = value;
    if (FOwner)
        FOwner->FieldChanged();
}

void TKvFieldInfo::PutDataType(const std::string &value)
{
    if (value == FDataType)
        return;
    FDataType = value;
    if (FOwner)
        FOwner->FieldChanged();
}

// For example, DataType "INTEGER" and the word " NOT NULL" give "INTEGER NOT NULL"; a later word
// is appended after that.
void TKvFieldInfo::AppendConstraintWord(const std::string &word)
{
    if (FDataTypeStr.empty())
        FDataTypeStr = FDataType;
    FDataTypeStr += word;
}

void TKvFieldInfo::Assigned(const TKvFieldInfo &source)
{
    FFieldName = source.FFieldName;
    FDataTypeStr = source.FDataTypeStr;
    FDataType = source.FDataType;
    FDefaultValue = source.FDefaultValue;
    FNotNull = source.FNotNull;
    FIsPrimaryKey = source.FIsPrimaryKey;
    FIsAutoAdd = source.FIsAutoAdd;
    FisUnique = source.FisUnique;
}

std::string TKvFieldInfo::CheckStr() const
{
    if (FDataTypeStr.empty())
        return {};
    // With DataType "TEXT" and DataTypeStr "text NOT NULL", the prefix "TEXT " matches with case
    // ignored and "NOT NULL" is returned.
    const std::string lead = FDataType + " ";
    if (FDataTypeStr.size() >= lead.size() &&
        SameTextAscii(std::string_view(FDataTypeStr).substr(0, lead.size()), lead))
        return FDataTypeStr.substr(lead.size());
    // The type grew after the words were started (a CHECK or DEFAULT in parentheses): the words still
    // follow the first blank, as a parsed type has none.
    const size_t blank = FDataTypeStr.find(' ');
    return blank == std::string::npos ? std::string() : FDataTypeStr.substr(blank + 1);
}

bool TKvFieldInfo::IsModified() const
{
    if (!FShadow)
        return false;
    const TKvFieldInfo &s = *FShadow;
    return !SameTextAscii(BareName(FFieldName), BareName(s.FFieldName)) || FisUnique != s.FisUnique ||
           FNotNull != s.FNotNull || !(FDefaultValue == s.FDefaultValue) || FIsAutoAdd != s.FIsAutoAdd ||
           !SameTextAscii(FDataType, s.FDataType);
}
