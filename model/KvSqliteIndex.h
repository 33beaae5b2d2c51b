#pragma once
// An index of a table, as listed in sqlite_master.
#include "model/KvObject.h"

#include <cstdint>
#include <string>

class TKvSqliteTable;

class TKvSqliteIndex : public TKvObject {
public:
    explicit TKvSqliteIndex(TKvSqliteTable *table) : FOwnerTable(table) {}

    TKvSqliteTable *OwnerTable() const { return FOwnerTable; }
    const std::string &IndexName() const { return FIndexName; }
    void PutIndexName(const std::string &value) { FIndexName = value; }
    int64_t RootPage() const { return FRootPage; }
    void PutRootPage(int64_t value) { FRootPage = value; }

    // Drops the index; on success the table frees this object (do not touch it afterwards).
    // False when the database is closed.
    bool Delete();

private:
    TKvSqliteTable *FOwnerTable;
    std::string FIndexName;
    int64_t FRootPage = 0;
};
