/*
 * Builds the export's reading side from a live database: a snapshot of the table list, a
 * connection (its own, or the in-memory database's), forward-only table queries, and the file mode
 * and cell text that the writers use. OpenTable reads through whichever connection the constructor
 * chose.
 */
#include "model/KvExportSource.h"

#include "model/KvQuote.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSideFile.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteRowStore.h"

#include <sys/stat.h>

mode_t KvContentFileMode(const TKvSqliteDataBase &db)
{
    // A keyed database gets 0600 before the file is looked at, so a missing or unreadable file
    // cannot widen it.
    if (db.HasPwd() || !db.Password().empty())
        return 0600;
    struct stat st {};
    if (db.IsMemory() || db.DbFilePath().empty() || ::stat(db.DbFilePath().c_str(), &st) != 0)
        return 0644;
    // A file that does not start as a plain database is keyed, whatever the registration says.
    if (st.st_size > 0 && KvReadFileHead(db.DbFilePath(), 16) != std::string("SQLite format 3", 16))
        return 0600;
    // Keeps only the read and write bits for owner, group and others; for example, a 0755 file
    // gives 0644.
    return st.st_mode & 0666;
}

TKvExportSource::TKvExportSource(TKvSqliteDataBase &db) : FDbName(db.DbName()), FOutputMode(KvContentFileMode(db))
{
    for (int i = 0; i < db.TableCount(); ++i)
        FTables.push_back({db.GetTables(i)->TableName(), db.GetTables(i)->IsSystemTable()});
    if (db.IsMemory()) {
        FConnection = &db.LiveConnection();
        return;
    }
    // FOwn keeps this connection alive for the object's lifetime, and FConnection points into it.
    FOwn = db.Pool()->NewConnection(db.DbFilePath(), db.Password());
    FOwn->Connect();
    FConnection = FOwn.get();
}

TKvExportSource::~TKvExportSource() = default;

std::unique_ptr<TDbQuery> TKvExportSource::OpenTable(const std::string &name)
{
    auto query = std::make_unique<TDbQuery>(FConnection);
    query->SetUniDirectional(true);
    query->SetFetchRows(1000);
    query->Options.ExtendedFieldsInfo = false;
    query->SQL.Add("select * from " + KvQuoteName(name));
    query->Open();
    return query;
}

std::optional<std::string_view> KvExportText(TField &field, const char *blobText)
{
    // Reads the raw cell kind rather than the field's typed value, so Null is told apart from
    // empty text and a text cell's bytes come back unconverted.
    const TLiteCell cell = field.DataSet()->CurrentCell(field.Index());
    switch (cell.Kind) {
    case ckNull:
        return std::nullopt;
    case ckBlob:
        return blobText;
    case ckText:
        return cell.Bytes;
    default:
        return field.AsStringView();
    }
}
