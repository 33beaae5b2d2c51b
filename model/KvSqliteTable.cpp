/*
 * Models a table or view of a database. Renaming runs ALTER TABLE through the owning database and
 * then rekeys the owner's list. Emptying, dropping and vacuuming run statements only when DbOpen
 * finds an owner that is Active. Column lists come from the CREATE text parser, or are fixed for
 * the two master tables. The designer path gives columns shadow copies, and MakeWorkingCopies
 * reads declared types and defaults from table_xinfo.
 */
#include "model/KvSqliteTable.h"

#include "dac/DbQuery.h"
#include "model/KvCreateTableParser.h"
#include "model/KvHooks.h"
#include "model/KvQuote.h"
#include "model/KvRedefine.h"
#include "model/KvSqliteDataBase.h"
#include "base/TextUtil.h"

TKvSqliteTable::~TKvSqliteTable()
{
    // The three owned lists are emptied in turn, which frees their items.
    ClearFields();
    ClearIndexes();
    ClearTriggers();
}

void TKvSqliteTable::PutTableName(const std::string &value)
{
    if (value == FTableName)
        return;
    // A table with no name yet, or one whose database is closed, only stores the name and runs no
    // statement.
    if (!FTableName.empty() && DbOpen()) {
        const std::vector<std::string> sql = RenameSql(value);
        // A single statement's result is ignored and the name is stored anyway. The two-step path
        // goes through KvRedefineObject and returns on failure, leaving the old name stored.
        if (sql.size() == 1)
            FOwner->ExecSql(sql.front());
        else if (!KvRedefineObject(*FOwner, sql[0], sql[1]))
            return;
    }
    StoreTableName(value);
}

std::vector<std::string> TKvSqliteTable::RenameSql(const std::string &name) const
{
    const std::string from = FOwner->QualifiedName(FTableName);
    // Example: "Orders" to "orders" builds "Orders" to "orv_rename_1", then "orv_rename_1" to
    // "orders", assuming "orv_rename_1" is unused.
    if (!SameTextAscii(name, FTableName))
        return {"ALTER TABLE " + from + " RENAME TO " + KvQuoteName(name)};
    const std::string step = UnusedName("orv_rename_");
    return {"ALTER TABLE " + from + " RENAME TO " + KvQuoteName(step),
            "ALTER TABLE " + FOwner->QualifiedName(step) + " RENAME TO " + KvQuoteName(name)};
}

std::string TKvSqliteTable::UnusedName(const std::string &prefix) const
{
    // n counts up from 1, and the loop only ends when a name is found free.
    for (int n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        bool used = false;
        // Both the temporary schema's master and the database's own master are searched. A match
        // in either, ignoring case through collate nocase, marks the name as used.
        for (const std::string &master : {std::string("temp.sqlite_master"), FOwner->MasterTable()}) {
            TDbQuery q(&FOwner->LiveConnection());
            q.SQL.Add("select 1 from " + master + " where name = " + KvQuoteText(name) + " collate nocase");
            q.Open();
            used = used || !q.Eof();
            q.Close();
        }
        if (!used)
            return name;
    }
}

void TKvSqliteTable::StoreTableName(const std::string &value)
{
    FTableName = value;
    if (!FOwner)
        return;
    // Keep the owner's key in step, so that lookups by name find the table under its new name.
    TKvOwnedList<TKvSqliteTable> &list = FIsView ? FOwner->Views : FOwner->Tables;
    list.Rekey(this, value);
}

TKvFieldInfo *TKvSqliteTable::FindField(const std::string &FieldName) const
{
    // An exact lookup comes first. Only on a miss is the name tried again with its brackets
    // removed.
    if (TKvFieldInfo *exact = Fields.Find(FieldName))
        return exact;
    return Fields.Find(KvUnbracket(FieldName));
}

bool TKvSqliteTable::EmptyTable()
{
    if (!DbOpen())
        return false;
    return FOwner->ExecSql("DELETE FROM " + FOwner->QualifiedName(FTableName));
}

bool TKvSqliteTable::Delete()
{
    if (!DbOpen())
        return false;
    if (!FOwner->ExecSql((FIsView ? "DROP VIEW " : "DROP TABLE ") + FOwner->QualifiedName(FTableName)))
        return false;
    FOwner->FreeTable(this);
    return true;
}

bool TKvSqliteTable::VacuumTable()
{
    if (!DbOpen())
        return false;
    return FOwner->VaccumDb();
}

TKvSqliteTable *TKvSqliteTable::ModifyTable(bool &isRecreate)
{
    isRecreate = false;
    // A column without a Shadow gets an empty one before the designer opens, and an existing
    // shadow is kept.
    for (int i = 0; i < Fields.Count(); ++i)
        if (!Fields.Items(i)->Shadow())
            Fields.Items(i)->PutShadow(std::make_unique<TKvFieldInfo>());
    KvHooks().DesignExistingTable(*this);
    return this;
}

std::vector<std::unique_ptr<TKvFieldInfo>> TKvSqliteTable::MakeWorkingCopies()
{
    // Declared types and defaults: the CREATE text reader keeps neither exactly.
    std::vector<std::vector<std::string>> declared;
    if (DbOpen() && !FIsView) {
        TDbQuery q(&FOwner->LiveConnection());
        // The schema is "main" for the main database, otherwise the quoted DbName.
        q.SQL.Add("PRAGMA " + (FOwner->IsMainDb() ? std::string("main") : KvQuoteName(FOwner->DbName())) +
                  ".table_xinfo(" + KvQuoteText(FTableName) + ")");
        q.Open();
        for (; !q.Eof(); q.Next())
            declared.push_back({q.FieldByName("name").AsString(), q.FieldByName("type").AsString(),
                                q.FieldByName("dflt_value").AsString()});
        q.Close();
    }
    std::vector<std::unique_ptr<TKvFieldInfo>> copies;
    for (int i = 0; i < Fields.Count(); ++i) {
        auto copy = std::make_unique<TKvFieldInfo>();
        copy->Assigned(*Fields.Items(i));
        // Names are matched ignoring ASCII case. An empty dflt_value leaves the parsed default in
        // place.
        for (const auto &d : declared)
            if (SameTextAscii(d[0], copy->FieldName())) {
                copy->PutDataType(d[1]);
                if (!d[2].empty())
                    copy->PutDefaultValue(TVariant(d[2]));
            }
        // The snapshot is taken after the engine's type and default are applied, so comparing a
        // copy with its shadow shows only the designer's edits.
        auto snapshot = std::make_unique<TKvFieldInfo>();
        snapshot->Assigned(*copy);
        copy->PutShadow(std::move(snapshot));
        copies.push_back(std::move(copy));
    }
    return copies;
}

void TKvSqliteTable::RefreshTableInfo()
{
    // The two master tables get a fixed list of five columns instead of one parsed from their DDL
    // text.
    if (FIsSystemTable &&
        (SameTextAscii(FTableName, "sqlite_master") || SameTextAscii(FTableName, "sqlite_temp_master"))) {
        ClearFields();
        static const char *const columns[][2] = {{"type", "Text"},
                                                 {"name", "Text"},
                                                 {"tbl_name", "Text"},
                                                 {"rootpage", "int"},
                                                 {"sql", "Text"}};
        for (const auto &c : columns) {
            auto field = std::make_unique<TKvFieldInfo>(this);
            field->PutFieldName(c[0]);
            field->PutDataType(c[1]);
            Fields.Add(c[0], std::move(field));
        }
        return;
    }
    // A view's columns are left as they are here; RefreshViewInfo fills them.
    if (FIsView)
        return;
    ClearFields();
    // The parser is given this table as owner, and each column is keyed by its own name.
    for (auto &field : KvParseCreateTable(FDDLSql, this)) {
        const std::string key = field->FieldName();
        Fields.Add(key, std::move(field));
    }
}

bool TKvSqliteTable::DbOpen() const { return FOwner && FOwner->Active(); }
