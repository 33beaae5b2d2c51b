#include "dac/DbTable.h"

#include "sqlite/LiteConnection.h"
#include "base/TextUtil.h"

#include <mutex>

TDbTable::TDbTable(TDbConnection *connection) : TDbDataSet(connection) {}

std::string TDbTable::SelectSQL() const
{
    return "select *" + (FRowIdAlias.empty() ? std::string() : ", " + FRowIdAlias) + " from " +
           QuoteSqlQualifiedName(SchemaName, TableName);
}

int64_t TDbTable::CountRows()
{
    TLiteConnection &provider = OpenProvider();
    std::lock_guard guard(provider.Lock());
    TLiteRecordSet rs;
    rs.SetConnection(&provider);
    rs.FetchAll = true;
    rs.Command().SetSQL("select count(*) from " + QuoteSqlQualifiedName(SchemaName, TableName));
    rs.Open();
    const int64_t rows = rs.Rows().RowCount() > 0 ? rs.Rows().Get(0, 0).Int : 0;
    rs.Close();
    return rows;
}

void TDbTable::ReadSchema(TLiteRecordSet &rs, const char *sql) const
{
    rs.Close();
    rs.Command().SetSQL(sql);
    *rs.Command().FindParam("t") = {"t", fdtString, TableName};
    *rs.Command().FindParam("s") = {"s", fdtString, SchemaName.empty() ? std::string("main") : SchemaName};
    rs.Open();
}

bool TDbTable::FindInTableList(TLiteConnection &provider, TLiteRecordSet &rs) const
{
    rs.SetConnection(&provider);
    rs.FetchAll = true;
    // The engine matches names without regard to ASCII case; an exact match would miss "T" for t.
    ReadSchema(rs,
               "select type, wr from pragma_table_list where schema = :s collate nocase and name = :t collate nocase");
    return rs.Rows().RowCount() > 0;
}

bool TDbTable::Exists()
{
    TLiteConnection &provider = OpenProvider();
    std::lock_guard guard(provider.Lock());
    TLiteRecordSet rs;
    return FindInTableList(provider, rs);
}

void TDbTable::ReadTableInfo(TLiteConnection &provider)
{
    FIsView = false;
    FRowIdAlias.clear();
    // Its statements run start to end under the lock: a disconnect never meets one half-read.
    std::lock_guard guard(provider.Lock());
    TLiteRecordSet rs;
    if (!FindInTableList(provider, rs))
        return; // no such table: the select reports it
    FIsView = rs.Rows().Get(0, 0).Bytes == "view";
    const bool hasRowId = rs.Rows().Get(0, 0).Bytes == "table" && rs.Rows().Get(0, 1).Int == 0;
    if (!hasRowId)
        return;
    // The row id under a name that no column takes.
    ReadSchema(rs, "select name from pragma_table_info(:t, :s)");
    for (const char *alias : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (int r = 0; r < rs.Rows().RowCount() && !taken; ++r)
            taken = SameTextAscii(rs.Rows().Get(r, 0).Bytes, alias);
        if (!taken) {
            FRowIdAlias = alias;
            break;
        }
    }
    rs.Close();
}

void TDbTable::OpenCursor(TLiteConnection &provider)
{
    ReadTableInfo(provider);
    TLiteCommand &cmd = RecordSet().Command();
    RecordSet().Unprepare();
    cmd.SetParamCheck(false);
    cmd.SetSQL(SelectSQL());
    cmd.Params().clear();
    RecordSet().Open();
}

void TDbTable::PrepareWriting(TLiteConnection &provider, TWriteInfo &info)
{
    TDbDataSet::PrepareWriting(provider, info);
    if (FRowIdAlias.empty())
        return;
    const int hidden = static_cast<int>(info.Columns.size()) - 1;
    info.Columns[static_cast<size_t>(hidden)] = FRowIdAlias;
    info.RowIdColumn = hidden;
    // The row id, not the key: a key that is not an INTEGER PRIMARY KEY may hold NULL in many rows.
    info.Keys = {hidden};
}
