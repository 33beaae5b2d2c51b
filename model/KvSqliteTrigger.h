#pragma once
// A trigger of a table, with its CREATE TRIGGER text.
#include "model/KvObject.h"

#include <string>

class TKvSqliteTable;

class TKvSqliteTrigger : public TKvObject {
public:
    explicit TKvSqliteTrigger(TKvSqliteTable *table) : FOwnerTable(table) {}

    TKvSqliteTable *OwnerTable() const { return FOwnerTable; }
    const std::string &TriggerName() const { return FTriggerName; }
    void PutTriggerName(const std::string &value) { FTriggerName = value; }
    const std::string &sql() const { return FSql; }
    void Putsql(const std::string &value) { FSql = value; }

    // Drops the trigger; on success the table frees this object (do not touch it afterwards).
    // False when the database is closed.
    bool Delete();

private:
    TKvSqliteTable *FOwnerTable;
    std::string FTriggerName;
    std::string FSql;
};
