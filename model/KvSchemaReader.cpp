// Reading a database's schema from its sqlite_master: the table and view lists of the database, and the
// index, trigger and view-column lists of a table.
#include "model/KvQuote.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"
#include "base/TextUtil.h"

#include <map>
#include <utility>

namespace {
// The DDL shown for the two schema pseudo tables that RefreshTables adds ahead of the tables read
// from the schema.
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

// Closes the query when the scope ends, also when reading raises, so no statement stays active on
// the connection.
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
    // The two pseudo tables come first in Tables and are marked as system tables.
    for (const auto &[name, ddl] :
         {std::pair{"sqlite_master", MasterDdl}, std::pair{"sqlite_temp_master", TempMasterDdl}}) {
        auto pseudo = std::make_unique<TKvSqliteTable>(this);
        pseudo->PutTableName(name);
        pseudo->PutIsSystemTable(true);
        pseudo->PutDDLSql(ddl);
        Tables.Add(name, std::move(pseudo));
    }

    // One pass over the schema for the index and trigger lists of every table; a refresh always reads
    // it again (a restored file may carry the same schema version).
    FSchema.Valid = false;
    // With Valid cleared, SchemaRows skips both its early return and the version match, so the
    // index and trigger rows are read again.
    const TKvSchemaCache &schema = SchemaRows();
    // Looks a table up by its ASCII-lower-cased name, as the cache keys are stored; a table with
    // no rows counts 0.
    const auto countOf = [](const std::map<std::string, std::vector<TKvSchemaRow>> &lists, const std::string &table) {
        const auto it = lists.find(LowerCaseAscii(table));
        return it == lists.end() ? 0 : static_cast<int>(it->second.size());
    };

    TDbQuery &q =
        OpenShared(FPool->MetaQuery(), *this, "select name, sql from " + MasterTable() + " where type='table'");
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto table = std::make_unique<TKvSqliteTable>(this);
        const std::string name = q.FieldByName("name").AsString();
        table->PutTableName(name);
        // Names starting with "sqlite_" in any ASCII case are system tables; substr keeps a name
        // shorter than 7 whole, so "abc" compares as itself and fails.
        table->PutIsSystemTable(SameTextAscii(std::string_view(name).substr(0, 7), "sqlite_"));
        if (!table->IsSystemTable()) {
            table->PutIndexCount(countOf(schema.Indexes, name));
            table->PutTriggerCount(countOf(schema.Triggers, name));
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
    TDbQuery &q =
        OpenShared(FPool->MetaQuery(), *this, "select name, sql from " + MasterTable() + " where type='view'");
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto view = std::make_unique<TKvSqliteTable>(this);
        const std::string name = q.FieldByName("name").AsString();
        view->PutIsView(true);
        view->PutTableName(name);
        view->PutDDLSql(q.FieldByName("sql").AsString());
        Views.Add(name, std::move(view));
    }
    // True only when at least one view was read; also false when the database is not active.
    return Views.Count() > 0;
}

const TKvSchemaCache &TKvSqliteDataBase::SchemaRows()
{
    // The early return needs both a valid cache and FSchemaChecked; without the latter, the schema
    // version is queried again on each call.
    if (FSchema.Valid && FSchemaChecked)
        return FSchema;
    int64_t version = 0;
    {
        TDbQuery &q =
            OpenShared(FPool->DetailQuery(), *this,
                       "PRAGMA " + (IsMainDb() ? std::string("main") : KvQuoteName(DbName())) + ".schema_version");
        CloseOnExit closer{q};
        version = q.Eof() ? 0 : q.Fields(0).AsLargeInt();
    }
    // Set only when FSchemaRefreshes is above 0; from then on, a valid cache is returned without
    // reading the version.
    FSchemaChecked = FSchemaRefreshes > 0;
    // An unchanged version keeps the cached rows; a changed version, or an invalid cache, rebuilds
    // them below.
    if (FSchema.Valid && FSchema.Version == version)
        return FSchema;
    // Resets both maps and Valid before reading, so an exception during the read leaves the cache
    // marked invalid.
    FSchema = {};
    TDbQuery &q = OpenShared(FPool->DetailQuery(), *this,
                             "select type, name, tbl_name, rootpage, sql from " + MasterTable() +
                                 " where type in ('index','trigger')");
    CloseOnExit closer{q};
    for (; !q.Eof(); q.Next()) {
        auto &lists = q.Fields(0).AsString() == "index" ? FSchema.Indexes : FSchema.Triggers;
        // Keyed by tbl_name in lower case; a Null rootpage is stored as 0.
        lists[LowerCaseAscii(q.Fields(2).AsString())].push_back(
            {q.Fields(1).AsString(), q.Fields(4).AsString(), q.Fields(3).IsNull() ? 0 : q.Fields(3).AsLargeInt()});
    }
    FSchema.Version = version;
    FSchema.Valid = true;
    return FSchema;
}

namespace {
// Returns a static empty list for an unknown table, so callers can iterate without a check and the
// reference stays valid.
const std::vector<TKvSchemaRow> &RowsOf(const std::map<std::string, std::vector<TKvSchemaRow>> &lists,
                                        const std::string &table)
{
    static const std::vector<TKvSchemaRow> none;
    const auto it = lists.find(LowerCaseAscii(table));
    return it == lists.end() ? none : it->second;
}
} // namespace

void TKvSqliteTable::RefreshIndexInfo()
{
    ClearIndexes();
    for (const TKvSchemaRow &row : RowsOf(FOwner->SchemaRows().Indexes, FTableName)) {
        auto index = std::make_unique<TKvSqliteIndex>(this);
        index->PutIndexName(row.Name);
        index->PutRootPage(row.RootPage);
        Indexes.Add(row.Name, std::move(index));
    }
    // Replaces the count RefreshTables took from the cache with the size of the list just built.
    FIndexCount = Indexes.Count();
}

void TKvSqliteTable::RefreshTriggers()
{
    ClearTriggers();
    for (const TKvSchemaRow &row : RowsOf(FOwner->SchemaRows().Triggers, FTableName)) {
        auto trigger = std::make_unique<TKvSqliteTrigger>(this);
        trigger->PutTriggerName(row.Name);
        trigger->Putsql(row.Sql);
        Triggers.Add(row.Name, std::move(trigger));
    }
    FTriggerCount = Triggers.Count();
}

void TKvSqliteTable::RefreshViewInfo()
{
    if (!FIsView)
        return;
    ClearFields();
    // Column names come from an empty select over the view; PutViewColumns clears the fields again
    // before adding them.
    PutViewColumns(ReadColumnNames(FOwner->LiveConnection(), ViewColumnsSql()));
}

std::string TKvSqliteTable::ViewColumnsSql() const
{
    // "where 1=0" yields no rows, yet the result still carries the view's column names.
    return "select * from " + FOwner->QualifiedName(FTableName) + " where 1=0";
}

std::vector<std::string> TKvSqliteTable::ReadColumnNames(TDbConnection &connection, const std::string &sql)
{
    TDbQuery q(&connection);
    // Only names are read, so extended field information is not requested.
    q.Options.ExtendedFieldsInfo = false;
    q.SQL.Add(sql);
    q.Open();
    std::vector<std::string> names;
    for (int i = 0; i < q.FieldCount(); ++i)
        names.push_back(q.Fields(i).FieldName());
    return names;
}

void TKvSqliteTable::PutViewColumns(const std::vector<std::string> &names)
{
    ClearFields();
    for (const std::string &name : names) {
        // PutFieldName ignores a blank name, so such a column keeps an empty name while its key
        // holds the blank text; a repeated name adds a second entry.
        auto field = std::make_unique<TKvFieldInfo>(this);
        field->PutFieldName(name);
        Fields.Add(name, std::move(field));
    }
}
