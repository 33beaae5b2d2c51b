#pragma once
// Rebuilding a table into a new column layout, the way the table designer changes a table: the engine
// cannot drop, retype or move a column in place. Nothing of the table's rows is lost: columns are carried
// over by identity (a renamed column keeps its data), and the table's indexes and triggers come back.
#include <string>
#include <vector>

class TKvFieldInfo;
class TKvSqliteTable;
class TDbConnection;

// One column of the new layout.
struct TKvColumnPlan {
    const TKvFieldInfo *Definition = nullptr; // the column as it is to be
    std::string SourceName;                   // the loaded column whose data it carries; empty for a new one
};

class TKvTableRebuild {
public:
    TKvTableRebuild(TKvSqliteTable &table, std::string newName, std::vector<TKvColumnPlan> columns);

    // What the rebuild cannot carry over, one line each: clauses of the CREATE text the designer cannot
    // express, the indexes and triggers that use a deleted column (they are not re-created) and the views
    // that use one. Empty when nothing is lost. Reads the schema.
    std::vector<std::string> Losses();

    // Rebuilds the table in one transaction, with foreign-key enforcement off around it and a foreign-key
    // check before COMMIT. Raises after rolling back when anything fails: the table, its rows, indexes and
    // triggers are then as before, and so is the table object. On success the table object carries the
    // new name, CREATE text, columns, indexes and triggers.
    void Execute();

private:
    struct TSchemaObject {
        std::string Type, Name, Sql;
    };
    std::vector<std::string> DeletedColumns() const;
    std::vector<TSchemaObject> Dependants(TDbConnection &conn) const;
    bool UsesDeletedColumn(const TSchemaObject &object, const std::vector<std::string> &deleted) const;
    void Run(TDbConnection &conn);
    std::vector<std::string> RenameColumns();
    std::string UnusedTempTableName(TDbConnection &conn) const;
    std::string InSchema(const std::string &createSql) const;
    void Exec(const std::string &sql);

    TKvSqliteTable &FTable;
    std::string FNewName;
    std::vector<TKvColumnPlan> FColumns;
};

// The clauses of a CREATE TABLE text that the designer's columns cannot express (CHECK, FOREIGN KEY or
// REFERENCES, COLLATE, GENERATED or AS, WITHOUT ROWID, STRICT, table constraints other than a plain key
// list), each as the column definition or table clause that holds it.
std::vector<std::string> KvInexpressibleClauses(const std::string &createSql);

// Messages of the rebuild: the reasons a failed rebuild gives.
namespace KvRebuildMsg {
inline constexpr const char *OpenTransaction = "数据库连接上还有未结束的事务";
inline constexpr const char *ForeignKeyCheck = "外键检查未通过，所有修改已撤销";
inline constexpr const char *Failed = "语句执行失败";
inline constexpr const char *Clause = "无法保留的定义：";
inline constexpr const char *IndexLost = "（用到已删除的字段，不再重建）";
inline constexpr const char *ViewBroken = "（用到已删除的字段，修改后将无法使用）";
} // namespace KvRebuildMsg
