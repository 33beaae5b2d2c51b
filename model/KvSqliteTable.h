#pragma once
// A table or a view of a database. It owns its columns, indexes and triggers; the database owns it.
#include "model/KvFieldInfo.h"
#include "model/KvObject.h"
#include "model/KvSqliteIndex.h"
#include "model/KvSqliteTrigger.h"

#include <memory>
#include <string>
#include <vector>

class TDbConnection;
class TKvSqliteDataBase;

class TKvSqliteTable : public TKvObject {
public:
    explicit TKvSqliteTable(TKvSqliteDataBase *db) : FOwner(db) {}
    ~TKvSqliteTable();

    TKvSqliteDataBase *Owner() const { return FOwner; }
    const std::string &DDLSql() const { return FDDLSql; }
    void PutDDLSql(const std::string &value) { FDDLSql = value; }
    bool IsSystemTable() const { return FIsSystemTable; }
    void PutIsSystemTable(bool value) { FIsSystemTable = value; }
    bool IsView() const { return FIsView; }
    void PutIsView(bool value) { FIsView = value; }
    int IndexCount() const { return FIndexCount; }
    void PutIndexCount(int value) { FIndexCount = value; }
    int TriggerCount() const { return FTriggerCount; }
    void PutTriggerCount(int value) { FTriggerCount = value; }

    const std::string &TableName() const { return FTableName; }
    // Renames the table in the database when it has a name and the database is open, then stores the
    // name. A change of letter case alone renames too (in two steps, as one unit).
    void PutTableName(const std::string &value);
    // The statements that rename the table to name: one ALTER TABLE, or two through an unused name when
    // only the letter case changes (the engine refuses a name that equals the old one but for case).
    std::vector<std::string> RenameSql(const std::string &name) const;
    // prefix followed by the first number that gives a name no object of the table's database or the
    // temporary schema has.
    std::string UnusedName(const std::string &prefix) const;

    TKvOwnedList<TKvFieldInfo> Fields;
    TKvOwnedList<TKvSqliteIndex> Indexes;
    TKvOwnedList<TKvSqliteTrigger> Triggers;

    int FieldCount() const { return Fields.Count(); }
    TKvFieldInfo *FieldItems(int index) const { return Fields.Items(index); }
    TKvSqliteIndex *IndexItems(int index) const { return Indexes.Items(index); }
    TKvSqliteTrigger *TriggerItems(int index) const { return Triggers.Items(index); }
    // The column of that name (case aside); "[Name]" finds Name.
    TKvFieldInfo *FindField(const std::string &FieldName) const;
    // Called when a column's name or type changes.
    void FieldChanged() {}

    void ClearFields() { Fields.Clear(); }
    void ClearIndexes() { Indexes.Clear(); }
    void ClearTriggers() { Triggers.Clear(); }

    // Deletes every row. False when the database is closed.
    bool EmptyTable();
    // Drops the table or view; on success the database frees this object (do not touch it afterwards).
    bool Delete();
    // Compacts the table's database: the engine compacts whole databases only.
    bool VacuumTable();
    // Opens the table designer on this table. The result is this table in every case: a rebuild keeps
    // the object (isRecreate is always false).
    TKvSqliteTable *ModifyTable(bool &isRecreate);
    // Working copies of the columns for the designer, each with a snapshot of the column as its Shadow.
    // With the database open, each copy carries the column's declared type and default as the engine
    // holds them, so that a rebuild writes them back unchanged.
    std::vector<std::unique_ptr<TKvFieldInfo>> MakeWorkingCopies();
    // Stores a name the database already carries, without a statement (after a rebuild).
    void StoreTableName(const std::string &value);

    // Schema reading.
    void RefreshTableInfo();
    void RefreshViewInfo();
    // The statement whose result columns are the view's: its SELECT with "where 1=0".
    std::string ViewColumnsSql() const;
    // The result column names of sql on connection; touches no model object, so a worker thread may read
    // them while the interface waits.
    static std::vector<std::string> ReadColumnNames(TDbConnection &connection, const std::string &sql);
    // The view's columns become names (names only).
    void PutViewColumns(const std::vector<std::string> &names);
    void RefreshIndexInfo();
    void RefreshTriggers();

    // Used by the index and trigger objects after their DROP.
    void FreeIndex(TKvSqliteIndex *index) { Indexes.Extract(index); }
    void FreeTrigger(TKvSqliteTrigger *trigger) { Triggers.Extract(trigger); }

private:
    bool DbOpen() const;

    TKvSqliteDataBase *FOwner;
    std::string FDDLSql;
    bool FIsSystemTable = false;
    std::string FTableName;
    bool FIsView = false;
    int FIndexCount = 0;
    int FTriggerCount = 0;
};
