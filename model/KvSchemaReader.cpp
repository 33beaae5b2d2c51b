// Reading a database's schema from its sqlite_master: the table and view lists of the database, and the
// index, trigger and view-column lists of a table.
#include "model/KvQuote.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"
#include "sqlite/TextUtil.h"

#include <map>
#include <utility>

namespace {
const char *const MasterDdl = "CREATE TABLE sqlite_master (\r\ntype Text,\r\nname Text,\r\ntbl_name Text,\r\n"
                              "rootpage integer,\r\nsql Text\r\n);";
const char *const TempMasterDdl = "CREATE TABLE sqlite_temp_master (\r\ntype Text,\r\nname Text,\r\ntbl_name Text,\r\n"
                                  "rootpage integer,\r\nsql Text\r\n);";

// Opens sql on a shared query; the caller reads the rows, then closes it so that no statement stays
// active on the connection (an active statement would make VACUUM fail).
TDbQuery &OpenShared(TDbQuery &query, TKvSqliteDataBase &db, const std::string &sql)
{
    TKvSqliteConPool::PrepareQuery(query, db.LiveConnection());
    query.SQL.Add(sql);
    query.Open();
    return query;
}

struct CloseOnExit {
    TDbQuery &Query;
    ~CloseOnExit() { Query.Close(); }
};
} // namespace

void TKvSqliteDataBase::RefreshTables()
{
    ClearTables();
    if (!Active())
        return;
    for (const auto &[name, ddl] : {std::pair{"sqlite_master", MasterDdl}, std::pair{"sqlite_temp_master", TempMasterDdl}}) {
        auto pseudo = std::make_unique<TKvSqliteTable>(this);
        pseudo->PutTableName(name);
        pseudo->PutIsSystemTable(true);
        pseudo->PutDDLSql(ddl);
        Tables.Add(name, std::move(pseudo));
    }

    // One pass for the index and trigger counts of every table, instead of two statements per table.
    // A trigger's tbl_name is spelled as its CREATE text wrote it, so table names are keyed folded.
    std::map<std::pair<std::string, std::string>, int> counts;
    {
        TDbQuery &q = OpenShared(FPool->DetailQuery(), *this,
                                 "select tbl_name, type, count(name) from " + MasterTable() +
                                     " where type in ('index','trigger') group by tbl_name, type");
        CloseOnExit closer{q};
        for (; !q.Eof(); q.Next())
            counts[{LowerCaseAscii(q.Fields(0).AsString()), q.Fields(1).AsString()}] = q.Fields(2).AsInteger();
    }

    TDbQuery &q = OpenShared(FPool->MetaQuery(), *this, "select name, sql from " + MasterTable() + " where type='table'");
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto table = std::make_unique<TKvSqliteTable>(this);
        const std::string name = q.FieldByName("name").AsString();
        table->PutTableName(name);
        table->PutIsSystemTable(SameTextAscii(std::string_view(name).substr(0, 7), "sqlite_"));
        if (!table->IsSystemTable()) {
            table->PutIndexCount(counts[{LowerCaseAscii(name), "index"}]);
            table->PutTriggerCount(counts[{LowerCaseAscii(name), "trigger"}]);
        }
        table->PutDDLSql(q.FieldByName("sql").AsString());
        Tables.Add(name, std::move(table));
    }
}

bool TKvSqliteDataBase::RefreshViews()
{
    ClearViews();
    if (!Active())
        return false;
    TDbQuery &q = OpenShared(FPool->MetaQuery(), *this, "select name, sql from " + MasterTable() + " where type='view'");
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto view = std::make_unique<TKvSqliteTable>(this);
        const std::string name = q.FieldByName("name").AsString();
        view->PutIsView(true);
        view->PutTableName(name);
        view->PutDDLSql(q.FieldByName("sql").AsString());
        Views.Add(name, std::move(view));
    }
    return Views.Count() > 0;
}

void TKvSqliteTable::RefreshIndexInfo()
{
    ClearIndexes();
    TDbQuery &q = OpenShared(FOwner->Pool()->DetailQuery(), *FOwner,
                             "select name, rootpage from " + FOwner->MasterTable() +
                                 " where type='index' and tbl_name=" + KvQuoteText(FTableName));
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto index = std::make_unique<TKvSqliteIndex>(this);
        const std::string name = q.FieldByName("name").AsString();
        index->PutIndexName(name);
        index->PutRootPage(q.FieldByName("rootpage").AsLargeInt());
        Indexes.Add(name, std::move(index));
    }
    FIndexCount = Indexes.Count();
}

void TKvSqliteTable::RefreshTriggers()
{
    ClearTriggers();
    TDbQuery &q = OpenShared(FOwner->Pool()->DetailQuery(), *FOwner,
                             "select name, sql from " + FOwner->MasterTable() +
                                 " where type='trigger' and tbl_name=" + KvQuoteText(FTableName) + " collate nocase");
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto trigger = std::make_unique<TKvSqliteTrigger>(this);
        const std::string name = q.FieldByName("name").AsString();
        trigger->PutTriggerName(name);
        trigger->Putsql(q.FieldByName("sql").AsString());
        Triggers.Add(name, std::move(trigger));
    }
    FTriggerCount = Triggers.Count();
}

void TKvSqliteTable::RefreshViewInfo()
{
    if (!FIsView)
        return;
    ClearFields();
    TDbQuery &q = OpenShared(FOwner->Pool()->MetaQuery(), *FOwner,
                             "select * from " + FOwner->QualifiedName(FTableName) + " where 1=0");
    CloseOnExit closer{q};
    for (int i = 0; i < q.FieldCount(); ++i) {
        auto field = std::make_unique<TKvFieldInfo>(this);
        const std::string name = q.Fields(i).FieldName();
        field->PutFieldName(name);
        Fields.Add(name, std::move(field));
    }
}
