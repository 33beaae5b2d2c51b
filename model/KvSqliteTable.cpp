#include "model/KvSqliteTable.h"

#include "model/KvCreateTableParser.h"
#include "model/KvHooks.h"
#include "model/KvQuote.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/TextUtil.h"

TKvSqliteTable::~TKvSqliteTable()
{
    ClearFields();
    ClearIndexes();
    ClearTriggers();
}

void TKvSqliteTable::PutTableName(const std::string &value)
{
    if (SameTextAscii(value, FTableName))
        return;
    if (!FTableName.empty() && DbOpen())
        FOwner->ExecSql("ALTER TABLE " + FOwner->QualifiedName(FTableName) + " RENAME TO " + KvQuoteName(value));
    FTableName = value;
    if (!FOwner)
        return;
    // Keep the owner's key in step, so that lookups by name find the table under its new name.
    TKvOwnedList<TKvSqliteTable> &list = FIsView ? FOwner->Views : FOwner->Tables;
    list.Rekey(this, value);
}

TKvFieldInfo *TKvSqliteTable::FindField(const std::string &FieldName) const
{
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
    for (int i = 0; i < Fields.Count(); ++i)
        if (!Fields.Items(i)->Shadow())
            Fields.Items(i)->PutShadow(std::make_unique<TKvFieldInfo>());
    const TKvHandle<TKvSqliteTable> self(this);
    KvHooks().DesignExistingTable(*this);
    TKvSqliteTable *survivor = self.Get();
    isRecreate = survivor == nullptr;
    return survivor;
}

std::vector<std::unique_ptr<TKvFieldInfo>> TKvSqliteTable::MakeWorkingCopies()
{
    std::vector<std::unique_ptr<TKvFieldInfo>> copies;
    for (int i = 0; i < Fields.Count(); ++i) {
        const TKvFieldInfo &column = *Fields.Items(i);
        auto copy = std::make_unique<TKvFieldInfo>();
        copy->Assigned(column);
        auto snapshot = std::make_unique<TKvFieldInfo>();
        snapshot->Assigned(column);
        copy->PutShadow(std::move(snapshot));
        copies.push_back(std::move(copy));
    }
    return copies;
}

void TKvSqliteTable::RefreshTableInfo()
{
    if (FIsSystemTable && (SameTextAscii(FTableName, "sqlite_master") || SameTextAscii(FTableName, "sqlite_temp_master"))) {
        ClearFields();
        static const char *const columns[][2] = {
            {"type", "Text"}, {"name", "Text"}, {"tbl_name", "Text"}, {"rootpage", "int"}, {"sql", "Text"}};
        for (const auto &c : columns) {
            auto field = std::make_unique<TKvFieldInfo>(this);
            field->PutFieldName(c[0]);
            field->PutDataType(c[1]);
            Fields.Add(c[0], std::move(field));
        }
        return;
    }
    if (FIsView)
        return;
    ClearFields();
    for (auto &field : KvParseCreateTable(FDDLSql, this)) {
        const std::string key = field->FieldName();
        Fields.Add(key, std::move(field));
    }
}

bool TKvSqliteTable::DbOpen() const { return FOwner && FOwner->Active(); }
