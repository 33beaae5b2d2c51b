#pragma once
// The column data types, unique by name without regard to letter case, in the order they were added
// (the order the column dialog shows and Config.cfg keeps). The list owns its entries.
#include "model/KvDataTypeInfo.h"

#include <memory>
#include <string>
#include <vector>

class TKvConfig;

class TKvDataTypeList {
public:
    // The types a new configuration brings; the data-type editor refuses to delete the first ones.
    static constexpr int BuiltInCount = 15;

    TKvDataTypeList() = default;
    TKvDataTypeList(const TKvDataTypeList &) = delete;
    TKvDataTypeList &operator=(const TKvDataTypeList &) = delete;

    // A new entry with every number 0, or nullptr when the name is present. A name that Config.cfg
    // could not hold as an element name raises Exception with the reason (see NameError).
    TKvDataTypeInfo *AddDataType(const std::string &name);
    void ClearDataTypes();
    // Nothing happens when the name is not present.
    void DeleteDataType(const std::string &name);
    int DataTypeCount() const { return static_cast<int>(FItems.size()); }
    // nullptr outside 0..count-1.
    TKvDataTypeInfo *DataTypeItems(int index) const;
    // The entry keeps its position; the caller has checked that no other entry holds the name.
    // A name Config.cfg could not hold raises Exception, and the entry keeps its name.
    void RenameDataType(int index, const std::string &newName);
    // 0-based position, names compared without regard to ASCII letter case; -1 when absent.
    int IndexOfDataType(const std::string &name) const;

    // Adds the 15 built-in types in their order.
    void AddBuiltInTypes();

    // Why a name cannot be a type name in a file of that encoding ("" when it can): it must be an
    // XML element name without a colon, and every character must exist in the file's encoding.
    static std::string NameError(const std::string &name, const std::string &encoding);
    // The encoding of the file the names go to; set by the configuration.
    void SetNameEncoding(const std::string &encoding) { FNameEncoding = encoding; }

private:
    friend class TKvConfig;
    // Loading keeps names as the file has them.
    TKvDataTypeInfo *AddUnchecked(const std::string &name);
    void CheckName(const std::string &name) const;

    std::vector<std::unique_ptr<TKvDataTypeInfo>> FItems;
    std::string FNameEncoding = "gbk";
};
