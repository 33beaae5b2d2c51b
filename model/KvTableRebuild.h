#pragma once
// Rebuilding a table into a new column layout, the way the table designer changes a table: the engine
// cannot drop, retype or move a column in place. Nothing of the table's rows is lost: columns are carried
// over by identity (a renamed column keeps its data), and the table's indexes and triggers come back.
#include "model/KvCreateTableSql.h"
#include "model/KvTableSource.h"

#include <string>
#include <vector>

class TKvFieldInfo;
class TKvSqliteTable;
class TDbConnection;

// One column of the new layout.
struct TKvColumnPlan {
    const TKvFieldInfo *Definition = nullptr; // the column as it is to be
    std::string SourceName; // the loaded column whose data it carries; empty for a new one
};

class TKvTableRebuild {
public:
    TKvTableRebuild(TKvSqliteTable &table, std::string newName, std::vector<TKvColumnPlan> columns);

    // What stands in the way of the rebuild, one line each, so that nothing need run to find out: an
    // AUTOINCREMENT the engine would refuse, a deleted column that a foreign key refers to. Reads the schema.
    std::vector<std::string> Obstacles();

    // What the rebuild cannot carry over, one line each: clauses of column definitions the designer cannot
    // express, the table options, the table constraints that name a deleted column (they go with it), the
    // indexes and triggers that use a deleted column (they are not re-created) and the views that use one.
    // Empty when nothing is lost. Reads the schema.
    std::vector<std::string> Losses();

    // Rebuilds the table in one transaction, with foreign-key enforcement off around it and a foreign-key
    // check before COMMIT. Every table constraint that names no deleted column is written back as it
    // stands; a default the user did not change is written back as the engine stores it. Raises the first
    // obstacle before anything runs, and raises after rolling back when anything fails: the table, its
    // rows, indexes and triggers are then as before, and so is the table object. On success the table
    // object carries the new name, CREATE text, columns, indexes and triggers.
    void Execute();

private:
    struct TSchemaObject {
        std::string Type, Name, Sql;
    };
    // The table's parts as loaded: its source text, each column's stored default and key position.
    struct TLoaded {
        TKvTableSource Source;
        std::vector<std::string> Names, Defaults;
        std::vector<int> KeyPositions;
        std::string StoredDefault(const std::string &column) const;
    };
    TLoaded Load(TDbConnection &conn) const;
    std::vector<TKvColumnSql> Layout(const TLoaded &loaded) const;
    // For each table constraint: it names a deleted column, and goes with it.
    std::vector<bool> DroppedConstraints(const TKvTableSource &source) const;
    bool KeepsTableKey(const TKvTableSource &source) const;
    std::vector<std::string> DeletedColumns() const;
    std::vector<TSchemaObject> Dependants(TDbConnection &conn) const;
    bool UsesDeletedColumn(const TSchemaObject &object, const std::vector<std::string> &deleted) const;
    void Run(TDbConnection &conn);
    std::vector<std::string> RenameColumns();
    std::string InSchema(const std::string &createSql) const;
    void Exec(const std::string &sql);

    TKvSqliteTable &FTable;
    std::string FNewName;
    std::vector<TKvColumnPlan> FColumns;
};

// The clauses of a CREATE TABLE text that the designer's columns cannot express (CHECK, REFERENCES,
// COLLATE, GENERATED or AS, ON CONFLICT in a column definition; WITHOUT ROWID, STRICT), each as the column
// definition or the table options that hold it. Table constraints are written back as they stand.
std::vector<std::string> KvInexpressibleClauses(const std::string &createSql);

// Messages of the rebuild: the reasons a failed rebuild gives.
namespace KvRebuildMsg {
inline constexpr const char *OpenTransaction = "数据库连接上还有未结束的事务";
inline constexpr const char *ForeignKeyCheck = "外键检查未通过，所有修改已撤销";
inline constexpr const char *Failed = "语句执行失败";
inline constexpr const char *Clause = "无法保留的定义：";
inline constexpr const char *IndexLost = "（用到已删除的字段，不再重建）";
inline constexpr const char *ViewBroken = "（用到已删除的字段，修改后将无法使用）";
inline constexpr const char *Constraint = "约束 ";
inline constexpr const char *ConstraintDropped = "（用到已删除的字段，随字段一起删除）";
inline constexpr const char *Table = "表 ";
inline constexpr const char *Referenced = " 的外键引用了要删除的字段 ";
inline constexpr const char *Key = "（主键）";
} // namespace KvRebuildMsg
