#pragma once
// Parameters of a statement component, typed after the value they are given.
#include "sqlite/LiteCommand.h"
#include "base/Variant.h"

#include <string>
#include <vector>

class TDbParam {
public:
    std::string Name;
    TFieldDataType DataType = fdtUnknown;
    TVariant Value;

    bool IsNull() const { return Value.IsEmptyOrNull(); }
    void Clear() { Value = TVariant::Null(); }

    void SetAsString(const std::string &v) { Set(fdtString, v); }
    void SetAsInteger(int v) { Set(fdtInteger, v); }
    void SetAsLargeInt(int64_t v) { Set(fdtLargeint, v); }
    void SetAsFloat(double v) { Set(fdtFloat, v); }
    void SetAsBoolean(bool v) { Set(fdtBoolean, v); }
    void SetAsDate(TDateTime v) { Set(fdtDate, v); }
    void SetAsTime(TDateTime v) { Set(fdtTime, v); }
    void SetAsDateTime(TDateTime v) { Set(fdtDateTime, v); }
    void SetAsBlob(TBytes v) { Set(fdtBlob, std::move(v)); }
    void SetAsMemo(const std::string &v) { Set(fdtMemo, v); }

    std::string AsString() const { return Value.AsString(); }
    int64_t AsLargeInt() const { return Value.AsInt64(); }
    double AsFloat() const { return Value.AsDouble(); }
    bool AsBoolean() const { return Value.AsBoolean(); }

private:
    void Set(TFieldDataType type, TVariant v)
    {
        DataType = type;
        Value = std::move(v);
    }
};

class TDbParams {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TDbParam &operator[](int i) { return FItems.at(static_cast<size_t>(i)); }
    const TDbParam &operator[](int i) const { return FItems.at(static_cast<size_t>(i)); }
    TDbParam *FindParam(const std::string &name);
    // Raises "Parameter '<name>' not found" when there is none of that name (letter case ignored).
    TDbParam &ParamByName(const std::string &name);
    void Clear() { FItems.clear(); }
    TDbParam &Add(const std::string &name);

    // Takes the names the statement scan found, keeping type and value of names that stay.
    void Rebuild(const std::vector<TLiteParamDesc> &scanned);
    // Rescans the names of a statement text (parameter markers ":name"), keeping values of names that stay.
    void RebuildFrom(const std::string &sql);
    // Copies names, types and values to a statement's list, in order.
    void CopyTo(std::vector<TLiteParamDesc> &list) const;

private:
    std::vector<TDbParam> FItems;
};
