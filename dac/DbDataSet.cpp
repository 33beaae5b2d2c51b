/*
 * Browses the result of a SQLite query and writes edits back to the one table the result reads.
 * Open connects through the connection, sets up the record set, binds one field per visible column
 * and positions on the first row. Navigation moves FCurrent, an index over the rows held in
 * memory, fetching more rows on demand, and SetCursor maps that index to a block and a row. Edit
 * and Insert fill FOldRow, FEditRow and FModified. Post and Delete build SQL from these buffers:
 * an UPDATE or DELETE must find exactly one row by its key and all of its old values, under a
 * savepoint, or the row is re-read and an error raised. The connection reports closing and
 * destruction through callbacks registered in the constructor. Closing detaches the data set so
 * that it acts closed until Reattach.
 */
#include "dac/DbDataSet.h"

#include "dac/DbMetaData.h"
#include "dac/DbRecCount.h"
#include "dac/DbTableReferences.h"
#include "sqlite/LiteConnection.h"
#include "base/TextUtil.h"

#include <functional>
#include <mutex>

namespace {
constexpr const char *kNotEditing = "Dataset not in edit or insert mode";
constexpr const char *kReadOnly = "Cannot modify a read-only dataset";
constexpr const char *kEmpty = "Cannot perform this operation on an empty dataset";
constexpr const char *kClosed = "Cannot perform this operation on a closed dataset";
constexpr const char *kUniDirectional = "Operation not allowed on a unidirectional dataset";
constexpr const char *kChanged = "Record not found or changed by another user";
// Message of the EDbRowChanged that RowChangedMeanwhile throws after it has refreshed or removed
// the stored row.
constexpr const char *kRowChanged = "该记录读取之后已被修改或删除，本次操作未作任何改动，已重新读取该记录";
// Close keeps this or the next message in FDroppedEdit, so that a later Post says why the edit was
// lost; this one applies when the connection had detached the data set first.
constexpr const char *kClosedUnderEdit = "The database was closed: the edited record was not saved";
constexpr const char *kEditDropped = "The dataset was closed: the edited record was not saved";

// A savepoint around one UPDATE or DELETE: rolled back unless committed.
class TRowWriteGuard {
public:
    // Opens the named savepoint at once, so everything the one statement changes until Commit or
    // destruction can be undone as a unit.
    explicit TRowWriteGuard(TLiteConnection &provider) : FProvider(provider)
    {
        FProvider.ExecInternal("SAVEPOINT orv_row_write");
    }
    // Without Commit, rolls back to the savepoint and then releases it, since ROLLBACK TO alone
    // leaves the savepoint on the stack. Errors are swallowed because the caller is about to raise
    // its own.
    ~TRowWriteGuard()
    {
        if (FDone)
            return;
        try {
            FProvider.ExecInternal("ROLLBACK TO orv_row_write");
            FProvider.ExecInternal("RELEASE orv_row_write");
        } catch (...) {
            // The error being raised is the one to report.
        }
    }
    void Commit()
    {
        // RELEASE keeps the changes, merging them into any enclosing transaction; FDone then stops
        // the destructor's rollback.
        FProvider.ExecInternal("RELEASE orv_row_write");
        FDone = true;
    }

private:
    TLiteConnection &FProvider;
    bool FDone = false;
};

// That a column still holds the value that was read: the same storage class and the same bytes, NULL
// safe. Neither the column's affinity ("+" drops it) nor its collation (BINARY) may make another value
// pass for it.
std::string HoldsSql(const std::string &column, const TLiteCell &c, const std::function<std::string()> &param)
{
    // Example: an integer read from column a gives typeof(a) = 'integer' AND +a = :p3, and text
    // adds COLLATE BINARY so that a NOCASE column cannot take 'ABC' for 'abc'. param is called
    // only when a value is needed, so a NULL cell binds no parameter.
    const char *type = nullptr;
    switch (c.Kind) {
    case ckInteger:
        type = "integer";
        break;
    case ckFloat:
        type = "real";
        break;
    case ckText:
        return "typeof(" + column + ") = 'text' AND +" + column + " = " + param() + " COLLATE BINARY";
    case ckBlob:
        type = "blob";
        break;
    default:
        // NULL and any other kind: IS NULL, because = never matches a NULL.
        return column + " IS NULL";
    }
    return "typeof(" + column + ") = '" + type + "' AND +" + column + " = " + param();
}

// The terms joined with AND as a balanced tree: the hundreds of terms of a wide row, chained, would nest
// deeper than the engine's expression depth allows.
std::string AllOf(const std::vector<std::string> &terms, size_t from, size_t to)
{
    // Splits the range in halves: 4 terms from 0 to 4 split at 2 into ((t0 AND t1) AND (t2 AND
    // t3)), so depth grows with log2 of the count. The range must hold at least one term;
    // whereUnchanged checks for an empty list.
    if (to - from == 1)
        return "(" + terms[from] + ")";
    const size_t mid = from + (to - from) / 2;
    return "(" + AllOf(terms, from, mid) + " AND " + AllOf(terms, mid, to) + ")";
}

// Binds each cell with the type of its storage class, so the comparison built by HoldsSql sees the
// same class: integers as 64-bit, text as a string of the cell bytes, blobs as bytes, and NULL as
// an untyped null.
TLiteParamDesc ParamOf(const std::string &name, const TLiteCell &c)
{
    switch (c.Kind) {
    case ckInteger:
        return {name, fdtLargeint, TVariant(c.Int)};
    case ckFloat:
        return {name, fdtFloat, TVariant(c.Float)};
    case ckText:
        return {name, fdtWideString, TVariant(std::string(c.Bytes))};
    case ckBlob:
        return {name, fdtBlob, TVariant(TBytes(c.Bytes.begin(), c.Bytes.end()))};
    default:
        return {name, fdtUnknown, TVariant::Null()};
    }
}
} // namespace

// The two callbacks cast the client back to this class, so the connection can report its closing
// and destruction; SetConnection then registers the data set with it.
TDbDataSet::TDbDataSet(TDbConnection *connection)
    : IDbConnectionClient(
          [](IDbConnectionClient &s, TDbConnection &c) { static_cast<TDbDataSet &>(s).ConnectionClosing(c); },
          [](IDbConnectionClient &s, TDbConnection &c) { static_cast<TDbDataSet &>(s).ConnectionDestroying(c); }),
      FRecordSet(std::make_unique<TLiteRecordSet>())
{
    FRecordSet->Command().Component = this;
    SetConnection(connection);
}

TDbDataSet::~TDbDataSet()
{
    // First, so that a disconnect on another thread never tells a data set being destroyed.
    if (FConnection)
        FConnection->UnregisterClient(this);
    // Fields go before the record set whose columns they describe.
    FFields.clear();
    FRecordSet.reset();
}

// The same connection again does nothing, so a client is never registered twice. Otherwise the old
// connection forgets this client, Close drops the result (noting any dropped edit), and the record
// set has no provider until OpenProvider sets one.
void TDbDataSet::SetConnection(TDbConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection)
        FConnection->UnregisterClient(this);
    Close();
    FRecordSet->SetConnection(nullptr);
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this);
}

// Connects on demand and points the record set at the connection's provider on every call; throws
// when no connection is set.
TLiteConnection &TDbDataSet::OpenProvider()
{
    if (!FConnection)
        throw Exception(LiteMsg::NoConnection);
    // A disconnect on another thread reads the record set's connection under this lock.
    std::lock_guard guard(FConnection->Lock());
    if (!FConnection->Connected())
        FConnection->Connect();
    FRecordSet->SetConnection(FConnection->Provider());
    return *FConnection->Provider();
}

void TDbDataSet::SetFetchRows(int value)
{
    // An out-of-range value throws and leaves the previous setting.
    if (value < 1 || value > 10000)
        throw EDatabaseError("FetchRows must be 1..10000");
    FFetchRows = value;
}

void TDbDataSet::SetUniDirectional(bool value)
{
    // Forward-only reading excludes fetching all rows: turning it on clears FFetchAll, and
    // SetFetchAll refuses true while it is on. Turning it off does not restore FFetchAll.
    FUniDirectional = value;
    if (value)
        FFetchAll = false;
}

void TDbDataSet::SetFetchAll(bool value) { FFetchAll = value && !FUniDirectional; }

void TDbDataSet::Open()
{
    if (Active())
        return;
    // A detached result is closed before reopening.
    if (FDetached)
        Close();
    // A new open starts without a dropped edit to report.
    FDroppedEdit = nullptr;
    TLiteConnection &provider = OpenProvider();
    TLiteRecordSet &rs = *FRecordSet;
    rs.SetProperty(prFetchRows, FFetchRows);
    rs.SetProperty(prUniDirectional, FUniDirectional);
    rs.SetProperty(prFetchAll, FFetchAll);
    rs.SetProperty(prLongStrings, Options.LongStrings);
    rs.SetProperty(prFlatBuffers, Options.FlatBuffers);
    rs.SetProperty(prExtendedFieldsInfo, Options.ExtendedFieldsInfo);
    rs.Command().EnableBCD = Options.EnableBCD;
    rs.Command().EnableFMTBCD = Options.EnableFMTBCD;
    // Write info is rebuilt lazily for the new result. SkipRow lets the record set drop rows this
    // data set already wrote and shows, when a later fetch reaches them, so they do not appear
    // twice.
    FWrite = TWriteInfo{};
    FWrittenIds.clear();
    rs.SkipRow = [this](const TLiteRowBlock &block, int row) { return IsWrittenRow(block, row); };
    OpenCursor(provider);
    if (!rs.Active())
        return; // a statement without result columns has run; nothing to browse
    // A failure while binding fields or reading table metadata closes the result and rethrows,
    // leaving no half-open state.
    try {
        BindFields();
        FState = dsBrowse;
        ExtendedFieldsInfoPass();
    } catch (...) {
        Close();
        throw;
    }
    // Record 0 if the first fetch brought rows; an empty result gives FCurrent -1 with both Bof
    // and Eof true.
    SetCursor(rs.Rows().RowCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = FCurrent < 0;
}

void TDbDataSet::BindFields()
{
    FFields.clear();
    FIdentityField = nullptr;
    const auto &descs = FRecordSet->Fields();
    const auto &tables = FRecordSet->Tables();
    // The first table the record set reports is the one written back to. For "main.t" the name
    // counted below is "t"; with no dot, npos + 1 wraps to 0 and the whole name is passed.
    FUpdatingTable = tables.empty() ? std::string() : tables.front();
    // A table named twice (a self-join) is read-only: a column does not tell which of the two it read.
    if (!FUpdatingTable.empty() &&
        CountTableReferences(FRecordSet->Command().SQL(), FUpdatingTable.substr(FUpdatingTable.find('.') + 1)) > 1)
        FUpdatingTable.clear();
    // Hidden columns come after the visible ones, so only the first descs.size() minus hidden
    // columns get fields; the hidden ones still take part in write info and the edit buffers.
    const int visible = static_cast<int>(descs.size()) - HiddenFieldCount();
    for (int i = 0; i < visible; ++i) {
        const TLiteFieldDesc &d = descs[static_cast<size_t>(i)];
        const TFieldType type = FieldTypeOf(d.DataType);
        int size = 0;
        // Strings take their character length, with a zero length raised to 1; BCD types take the
        // scale as size and the length as Precision.
        if (type == ftString || type == ftWideString)
            size = d.Length == 0 ? 1 : d.Length;
        else if (type == ftVarBytes || type == ftBytes)
            size = d.Length;
        else if (type == ftBCD || type == ftFMTBcd)
            size = d.Scale;
        auto f = std::make_unique<TField>(this, i, d.Name, type, size, d.DataType);
        f->Origin = d.ActualName;
        f->OriginTable = d.TableName;
        if (type == ftBCD || type == ftFMTBcd)
            f->Precision = d.Length;
        // Expressions and columns of other tables are not written back.
        f->SetReadOnly(!d.Fixed && (d.ActualName.empty() || d.TableName != FUpdatingTable));
        // By the column it reads, not its name in the select list: an alias may take any name.
        if (!FUpdatingTable.empty() && d.TableName == FUpdatingTable && SameTextAscii(d.ActualName, "rowid"))
            FIdentityField = f.get();
        FFields.push_back(std::move(f));
    }
}

void TDbDataSet::ExtendedFieldsInfoPass()
{
    // Runs only when an option asks for schema data and a table is writable.
    if ((!Options.ExtendedFieldsInfo && !Options.DefaultValues) || FUpdatingTable.empty())
        return;
    // The schema part stays with the table: an attached database's table is looked up in that database.
    const size_t dot = FUpdatingTable.find('.');
    // Example: "aux.t" gives schema "aux" and table "t"; "t" gives an empty schema.
    const std::string schema = dot == std::string::npos ? std::string() : FUpdatingTable.substr(0, dot);
    const std::string table = dot == std::string::npos ? FUpdatingTable : FUpdatingTable.substr(dot + 1);
    TDbMetaData meta(FConnection);
    meta.MetaDataKind = "Columns";
    meta.Restrictions = {"table_name=" + table, "table_schema=" + schema};
    meta.Open();
    for (; !meta.Eof(); meta.Next()) {
        // The field reading that column of the table, whatever name the select list gave it.
        const std::string column = meta.FieldByName("COLUMN_NAME").AsString();
        // Fields are matched by origin column, case-insensitively, and the first match wins.
        TField *f = nullptr;
        for (auto &candidate : FFields)
            if (!f && candidate->OriginTable == FUpdatingTable && SameTextAscii(candidate->Origin, column))
                f = candidate.get();
        if (!f)
            continue;
        // A column reported with NULLABLE 0 is marked auto-increment and becomes the identity
        // field; with several such columns, the last one reported wins.
        if (Options.ExtendedFieldsInfo && meta.FieldByName("NULLABLE").AsLargeInt() == 0) {
            f->AutoGenerateValue = arAutoInc;
            FIdentityField = f;
        }
        if (Options.DefaultValues && !meta.FieldByName("DEFAULT_VALUE").IsNull())
            f->DefaultExpression = meta.FieldByName("DEFAULT_VALUE").AsString();
    }
}

void TDbDataSet::Close()
{
    // A later Post must not pass for a save of the edit dropped here.
    if (FState == dsEdit || FState == dsInsert)
        FDroppedEdit = FDetached ? kClosedUnderEdit : kEditDropped;
    // Detachment ends here whether or not anything was open.
    FDetached = false;
    // When nothing is open only the two flags above change, so repeated Close calls cost nothing.
    if (FState == dsInactive && !FRecordSet->Active())
        return;
    FState = dsInactive;
    FEditRow.clear();
    FOldRow.clear();
    FModified.clear();
    FFields.clear();
    FIdentityField = nullptr;
    FRecordSet->Close();
    FCurrent = FCurBlock = FCurRow = -1;
    FEof = FBof = true;
    // Write info is reset because the next result may read another table.
    FWrite = TWriteInfo{};
}

void TDbDataSet::CheckActive() const
{
    // A detached data set fails like a closed one, though its rows are still in memory, until
    // Reattach clears the flag.
    if (FState == dsInactive || FDetached)
        throw EDatabaseError(kClosed);
}

void TDbDataSet::CheckBidirectional() const
{
    if (FUniDirectional)
        throw EDatabaseError(kUniDirectional);
}

void TDbDataSet::CheckFieldIndex(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw EDatabaseError("List index out of bounds (" + std::to_string(i) + ")");
}

TField &TDbDataSet::Fields(int i)
{
    CheckFieldIndex(i);
    return *FFields[static_cast<size_t>(i)];
}

TField *TDbDataSet::FindField(const std::string &name)
{
    for (auto &f : FFields)
        if (SameTextAscii(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField &TDbDataSet::FieldByName(const std::string &name)
{
    if (TField *f = FindField(name))
        return *f;
    throw EDatabaseError("Field '" + name + "' not found");
}

void TDbDataSet::SetCursor(int index)
{
    // FCurrent is an index over the rows in memory, not the record number. Locate turns it into a
    // block and a row within it, which Next's fast path then steps directly; negative means no
    // current row.
    FCurrent = index;
    if (index < 0) {
        FCurBlock = FCurRow = -1;
        return;
    }
    const auto [b, r] = FRecordSet->Rows().Locate(index);
    FCurBlock = b;
    FCurRow = r;
}

TLiteCell TDbDataSet::CurrentCellChecked(int field) const
{
    CheckActive();
    // While editing or inserting, reads come from the edit buffer, so a field shows a value just
    // set before Post.
    if (FState == dsEdit || FState == dsInsert)
        return FEditRow[static_cast<size_t>(field)].View();
    if (FCurBlock < 0)
        return TLiteCell{};
    return FRecordSet->Rows().Block(FCurBlock).Get(FCurRow, field);
}

bool TDbDataSet::EnsureRecord(int index)
{
    TLiteRowStore &rows = FRecordSet->Rows();
    // Fetches batches until the index is held; false when the cursor runs out first. With 50 rows
    // held, asking for index 120 fetches until row 121 arrives or the query ends.
    while (index >= rows.RowCount())
        if (!FRecordSet->FetchMore())
            return false;
    return true;
}

void TDbDataSet::Next()
{
    CheckActive();
    // Leaving edit mode posts the edit first, so a failing Post stops the move with its exception.
    CheckBrowseMode();
    if (FEof)
        return;
    TLiteRowStore &rows = FRecordSet->Rows();
    // Forward-only: one block is held at a time. After its last row, FetchMore replaces the block
    // and the cursor restarts at index 0, while RecNo adds the discarded rows.
    if (FUniDirectional) {
        if (FCurrent + 1 < rows.RowCount()) {
            FCurrent++;
            FCurRow++;
        } else if (FRecordSet->FetchMore() && rows.RowCount() > 0) {
            SetCursor(0);
        } else {
            FEof = true;
            return;
        }
        FBof = false;
        return;
    }
    // Fast path: the next row is in the same block, so the block and row are stepped without
    // Locate.
    if (FCurBlock >= 0 && FCurRow + 1 < rows.Block(FCurBlock).Count()) {
        FCurrent++;
        FCurRow++;
    } else if (EnsureRecord(FCurrent + 1)) {
        SetCursor(FCurrent + 1);
    } else {
        FEof = true;
        return;
    }
    FBof = false;
}

void TDbDataSet::Prior()
{
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    // At the first row only Bof is set and the cursor stays; Eof is cleared only by an actual
    // move.
    if (FCurrent > 0) {
        SetCursor(FCurrent - 1);
        FEof = false;
    } else {
        FBof = true;
    }
}

void TDbDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    // A forward-only result can go back to its start only while none of its rows has been thrown
    // away; otherwise CheckBidirectional throws.
    if (FUniDirectional && FRecordSet->RowsDiscarded() > 0)
        CheckBidirectional();
    SetCursor(FRecordSet->Rows().RowCount() > 0 ? 0 : -1);
    FBof = true;
    FEof = FCurrent < 0;
}

void TDbDataSet::FetchAllRows() { FRecordSet->MoveToEnd(); }

void TDbDataSet::Last()
{
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    // Reads every remaining row before positioning; an empty result leaves FCurrent -1 with Bof
    // true.
    FetchAllRows();
    SetCursor(FRecordSet->Rows().RowCount() - 1);
    FEof = true;
    FBof = FCurrent < 0;
}

void TDbDataSet::MoveBy(int distance)
{
    // One record at a time, stopping early at Eof or Bof, so each step may fetch or post; a
    // distance of 0 does nothing.
    for (; distance > 0 && !FEof; --distance)
        Next();
    for (; distance < 0 && !FBof; ++distance)
        Prior();
}

int TDbDataSet::RecordCount() const
{
    // With QueryRecCount the count comes from a separate query over the final SQL and its
    // parameters; otherwise it is the rows read so far, not the query's total.
    if (Active() && Options.QueryRecCount) {
        const std::string sql = FinalSQL();
        if (!sql.empty())
            return QueryRecCount(FConnection, sql, FinalParams());
    }
    return FetchedCount();
}

int TDbDataSet::FetchedCount() const
{
    if (!Active())
        return 0;
    // Rows already discarded by forward-only reading are counted too: this is every row read from
    // the cursor.
    return static_cast<int>(FRecordSet->RowsDiscarded()) + FRecordSet->Rows().RowCount();
}

int TDbDataSet::RecNo() const
{
    if (!Active() || FCurrent < 0)
        return 0;
    // One-based across the whole result: with 100 rows discarded and FCurrent 4, RecNo is 105.
    return static_cast<int>(FRecordSet->RowsDiscarded()) + FCurrent + 1;
}

void TDbDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    // Ignored below 1, on a forward-only result and beyond the last row.
    if (recNo < 1)
        return;
    if (!FUniDirectional && EnsureRecord(recNo - 1)) {
        SetCursor(recNo - 1);
        FEof = FBof = false;
    }
}

TLiteCell TDbDataSet::RecordCell(int recNo, int field) const
{
    CheckActive();
    CheckFieldIndex(field);
    // Example: recNo 105 with 100 rows discarded is index 4. During an edit, but not an insert,
    // the current row reads from the edit buffer; out of range gives an empty cell.
    const int index = recNo - 1 - static_cast<int>(FRecordSet->RowsDiscarded());
    if (FState == dsEdit && index == FCurrent)
        return FEditRow[static_cast<size_t>(field)].View();
    const TLiteRowStore &rows = FRecordSet->Rows();
    if (index < 0 || index >= rows.RowCount())
        return TLiteCell{};
    return rows.Get(index, field);
}

bool TDbDataSet::CanModify() const { return Active() && !IsReadOnlyResult(); }

void TDbDataSet::CheckBrowseMode()
{
    // Pending changes are posted, not cancelled, before any move.
    if (FState == dsEdit || FState == dsInsert)
        Post();
}

void TDbDataSet::CopyCurrentToEditBuffer()
{
    // Copies every column, hidden ones included, since the key lookup may use a hidden row id.
    // FOldRow keeps what was read for the unchanged check, FEditRow takes the changes, and
    // FModified marks the columns that will be written.
    const int n = static_cast<int>(FRecordSet->Fields().size());
    FOldRow.clear();
    for (int i = 0; i < n; ++i)
        FOldRow.push_back(TLiteCellValue::From(CurrentCell(i)));
    FEditRow = FOldRow;
    FModified.assign(static_cast<size_t>(n), false);
}

void TDbDataSet::Edit()
{
    CheckActive();
    // Calls made while already editing do nothing; with no current row, Edit becomes Insert.
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (!CanModify())
        throw EDatabaseError(kReadOnly);
    if (FCurrent < 0) {
        Insert();
        return;
    }
    CopyCurrentToEditBuffer();
    FState = dsEdit;
}

void TDbDataSet::Insert()
{
    CheckActive();
    // Posts any open edit first. Every cell starts NULL and unmodified, so an untouched insert
    // becomes INSERT DEFAULT VALUES; the new row goes before the current one, or at 0 when there
    // is none.
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(kReadOnly);
    CheckBidirectional();
    const size_t n = FRecordSet->Fields().size();
    FOldRow.assign(n, TLiteCellValue{});
    FEditRow.assign(n, TLiteCellValue{});
    FModified.assign(n, false);
    FInsertAt = FCurrent < 0 ? 0 : FCurrent;
    FState = dsInsert;
}

void TDbDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    CheckBidirectional();
    // Fetches everything so that the count of held rows is the true end; FInsertAt is set after
    // Insert, which puts it at the current row.
    FetchAllRows();
    Insert();
    FInsertAt = FRecordSet->Rows().RowCount();
}

void TDbDataSet::Cancel()
{
    // Outside edit or insert nothing happens; the stored row is never touched.
    if (FState != dsEdit && FState != dsInsert)
        return;
    FState = dsBrowse;
    FEditRow.clear();
    FOldRow.clear();
    FModified.clear();
}

void TDbDataSet::CheckEditing(const TField &field) const
{
    if (FState != dsEdit && FState != dsInsert)
        throw EDatabaseError(kNotEditing);
    if (field.ReadOnly())
        throw EDatabaseError("Field '" + field.FieldName() + "' cannot be modified");
}

void TDbDataSet::SetEditCell(int field, TLiteCellValue value)
{
    CheckEditing(*FFields[static_cast<size_t>(field)]);
    FEditRow[static_cast<size_t>(field)] = std::move(value);
    // Marking the column puts it in the INSERT or UPDATE even when the value equals the old one.
    FModified[static_cast<size_t>(field)] = true;
}

std::vector<std::string> TDbDataSet::PrimaryKeyOf(TLiteConnection &provider, const std::string &schema,
                                                  const std::string &table)
{
    std::lock_guard guard(provider.Lock());
    TLiteRecordSet rs;
    rs.SetConnection(&provider);
    rs.FetchAll = true;
    rs.Command().SetSQL("select name from pragma_table_info(:t, :s) where pk > 0 order by pk");
    rs.Command().Params()[0] = {"t", fdtString, table};
    rs.Command().Params()[1] = {"s", fdtString, schema.empty() ? std::string("main") : schema};
    rs.Open();
    std::vector<std::string> keys;
    for (int r = 0; r < rs.Rows().RowCount(); ++r)
        keys.emplace_back(rs.Rows().Get(r, 0).Bytes);
    rs.Close();
    return keys;
}

void TDbDataSet::PrepareWriting(TLiteConnection &provider, TWriteInfo &info)
{
    if (FUpdatingTable.empty())
        return;
    // Columns holds, for each record set column, its origin name when it reads the writable table,
    // else empty. Keys holds record set column indexes.
    const size_t dot = FUpdatingTable.find('.');
    info.Schema = dot == std::string::npos ? std::string() : FUpdatingTable.substr(0, dot);
    info.Table = dot == std::string::npos ? FUpdatingTable : FUpdatingTable.substr(dot + 1);
    const auto &descs = FRecordSet->Fields();
    for (const TLiteFieldDesc &d : descs)
        info.Columns.push_back(d.TableName == FUpdatingTable ? d.ActualName : std::string());
    // Example: for select b, a, k from t with primary key (a), Keys becomes {1}, and it is
    // replaced by {2} if k's origin is a row id name.
    for (const std::string &key : PrimaryKeyOf(provider, info.Schema, info.Table)) {
        int found = -1;
        for (size_t i = 0; i < info.Columns.size() && found < 0; ++i)
            if (SameTextAscii(info.Columns[i], key))
                found = static_cast<int>(i);
        if (found < 0) {
            info.Keys.clear(); // the key is not in the result: rows cannot be found again
            break;
        }
        info.Keys.push_back(found);
    }
    // The row id, when the result reads it, finds the row even where the key may hold NULL.
    for (size_t i = 0; i < descs.size(); ++i)
        if (descs[i].TableName == FUpdatingTable && IsRowIdName(descs[i].ActualName)) {
            info.Keys = {static_cast<int>(i)};
            break;
        }
}

bool TDbDataSet::IsRowIdName(const std::string &name)
{
    // The three names SQLite accepts for a table's row id, compared case-insensitively.
    return SameTextAscii(name, "rowid") || SameTextAscii(name, "_rowid_") || SameTextAscii(name, "oid");
}

const TDbDataSet::TWriteInfo &TDbDataSet::WriteInfo()
{
    // Built once per opened result and cached. When no table or no usable key was found, every
    // call throws read-only, before any SQL is built.
    if (!FWrite.Ready) {
        FWrite = TWriteInfo{};
        PrepareWriting(OpenProvider(), FWrite);
        FWrite.Ready = true;
    }
    if (FWrite.Table.empty() || FWrite.Keys.empty())
        throw EDatabaseError(kReadOnly);
    return FWrite;
}

std::string TDbDataSet::KeyWhere(const TWriteInfo &w, const std::vector<TLiteCellValue> &row,
                                 std::vector<TLiteParamDesc> &params)
{
    std::string where;
    // IS rather than = so that a NULL key matches a NULL column. Names continue from params' size,
    // so they stay unique within one statement: with two values already bound, the first key binds
    // as :p2.
    for (int k : w.Keys) {
        const std::string name = "p" + std::to_string(params.size());
        params.push_back(ParamOf(name, row[static_cast<size_t>(k)].View()));
        where +=
            (where.empty() ? " WHERE " : " AND ") + QuoteSqlName(w.Columns[static_cast<size_t>(k)]) + " IS :" + name;
    }
    return where;
}

void TDbDataSet::WriteRow(bool inserting)
{
    // Builds and runs one statement from the edit buffers: INSERT when inserting, UPDATE in edit
    // state, and DELETE otherwise, which is how Delete calls it. Only modified columns of the
    // writable table are written.
    const TWriteInfo &w = WriteInfo();
    const std::string target = QuoteSqlQualifiedName(w.Schema, w.Table);
    std::string sql;
    std::vector<TLiteParamDesc> params;
    auto addParam = [&](const TLiteCell &c) {
        const std::string name = "p" + std::to_string(params.size());
        params.push_back(ParamOf(name, c));
        return ":" + name;
    };
    // The row is found by its key, and changed only while every column still holds what was read: a
    // row renumbered (a VACUUM) or changed by anyone else since is not this one.
    auto whereUnchanged = [&] {
        const std::string where = KeyWhere(w, FOldRow, params);
        std::vector<std::string> holds;
        for (size_t i = 0; i < FOldRow.size(); ++i)
            if (!w.Columns[i].empty())
                holds.push_back(HoldsSql(QuoteSqlName(w.Columns[i]), FOldRow[i].View(),
                                         [&] { return addParam(FOldRow[i].View()); }));
        return holds.empty() ? where : where + " AND " + AllOf(holds, 0, holds.size());
    };
    std::string columns, values;
    // Example: editing columns a and c with key k gives UPDATE t SET a = :p0, c = :p1 WHERE k IS
    // :p2 AND the balanced checks of the old values, bound from :p3 on.
    for (size_t i = 0; i < FEditRow.size(); ++i) {
        if (!FModified[i] || w.Columns[i].empty())
            continue;
        if (inserting) {
            columns += (columns.empty() ? "" : ", ") + QuoteSqlName(w.Columns[i]);
            values += (values.empty() ? "" : ", ") + addParam(FEditRow[i].View());
        } else {
            columns +=
                (columns.empty() ? "" : ", ") + QuoteSqlName(w.Columns[i]) + " = " + addParam(FEditRow[i].View());
        }
    }
    if (inserting) {
        sql = columns.empty() ? "INSERT INTO " + target + " DEFAULT VALUES"
                              : "INSERT INTO " + target + " (" + columns + ") VALUES (" + values + ")";
    } else if (FState == dsEdit) {
        if (columns.empty())
            return; // nothing changed
        sql = "UPDATE " + target + " SET " + columns + whereUnchanged();
    } else {
        sql = "DELETE FROM " + target + whereUnchanged();
    }
    // The provider's lock is held across the statement and the read of LastInsertId, so no
    // statement taking the same lock runs between them.
    TLiteConnection &provider = OpenProvider();
    std::lock_guard guard(provider.Lock());
    TLiteCommand cmd;
    cmd.Component = this;
    cmd.SetConnection(&provider);
    cmd.SetParamCheck(false);
    cmd.SetSQL(sql);
    cmd.Params() = std::move(params);
    if (inserting) {
        cmd.Execute();
    } else {
        // Exactly one row, or none changes at all.
        int64_t changed = 0;
        {
            TRowWriteGuard guard(provider);
            cmd.Execute();
            changed = cmd.RowsAffected();
            if (changed == 1)
                guard.Commit();
        }
        // No row matched: the row is refreshed and EDbRowChanged thrown. More than one was rolled
        // back by the guard and gives the plain changed error.
        if (changed == 0)
            RowChangedMeanwhile();
        if (changed != 1)
            throw EDatabaseError(kChanged);
    }
    if (inserting) {
        // The identity field and the kept row id take the new row's id.
        const TLiteCellValue id{ckInteger, provider.LastInsertId, 0, {}};
        // RowIdColumn, when set, is the column that takes the new row id.
        if (w.RowIdColumn >= 0)
            FEditRow[static_cast<size_t>(w.RowIdColumn)] = id;
        // A key the insert gave is the row's own (a table without row id has no other); only an
        // empty one takes the new row id.
        if (FIdentityField && FEditRow[static_cast<size_t>(FIdentityField->Index())].Kind == ckNull)
            FEditRow[static_cast<size_t>(FIdentityField->Index())] = id;
    }
}

int TDbDataSet::ReadRow(const std::vector<TLiteCellValue> &keyRow, std::vector<TLiteCellValue> &into)
{
    // Selects the table's columns by the key taken from keyRow and fills only those positions of
    // into. LIMIT 2 is enough to tell one match from several: the result is 0, 1 or 2, and into
    // changes only on exactly 1.
    const TWriteInfo &w = WriteInfo();
    std::string columns;
    for (const std::string &c : w.Columns)
        if (!c.empty())
            columns += (columns.empty() ? "" : ", ") + QuoteSqlName(c);
    std::vector<TLiteParamDesc> params;
    const std::string where = KeyWhere(w, keyRow, params);
    TLiteConnection &provider = OpenProvider();
    std::lock_guard guard(provider.Lock());
    TLiteRecordSet rs;
    rs.SetConnection(&provider);
    rs.FetchAll = true;
    rs.Command().SetParamCheck(false);
    rs.Command().SetSQL("SELECT " + columns + " FROM " + QuoteSqlQualifiedName(w.Schema, w.Table) + where + " LIMIT 2");
    rs.Command().Params() = std::move(params);
    rs.Open();
    const int found = rs.Rows().RowCount();
    if (found == 1) {
        int read = 0;
        for (size_t i = 0; i < w.Columns.size(); ++i)
            if (!w.Columns[i].empty())
                into[i] = TLiteCellValue::From(rs.Rows().Get(0, read++));
    }
    rs.Close();
    return found;
}

void TDbDataSet::RowChangedMeanwhile()
{
    // What the user saw is no longer there: the edit is dropped and the row shows what the file holds
    // under its key now, or goes when nothing does.
    std::vector<TLiteCellValue> row = FOldRow;
    // Must run before Cancel, which clears FOldRow.
    const int found = ReadRow(FOldRow, row);
    Cancel();
    TLiteRowStore &rows = FRecordSet->Rows();
    if (found == 1) {
        for (size_t i = 0; i < row.size(); ++i)
            rows.Set(FCurrent, static_cast<int>(i), row[i].View());
        SetCursor(FCurrent);
    } else if (found == 0) {
        rows.DeleteRow(FCurrent);
        // The cursor keeps its index, now the next row, or moves to the new last row; -1 when none
        // remain.
        SetCursor(FCurrent < rows.RowCount() ? FCurrent : rows.RowCount() - 1);
        FEof = FCurrent < 0;
        FBof = FCurrent <= 0;
    }
    // Thrown in every case; when two rows match, the stored row is left as it was.
    throw EDbRowChanged(kRowChanged);
}

void TDbDataSet::NoteWrittenRow(bool inserting)
{
    // Remembers the id of a row written while the cursor is still fetching, so SkipRow drops it if
    // a later fetch reaches it. The id column is the kept row id if the result has one, else the
    // identity field.
    const TWriteInfo &w = WriteInfo();
    const int identity = FIdentityField ? FIdentityField->Index() : -1;
    const int column = w.RowIdColumn >= 0 ? w.RowIdColumn : identity;
    if (column < 0)
        return;
    if (!inserting) {
        // An edit that leaves the key alone leaves the row where the statement has passed it already.
        if (identity < 0 || !FModified[static_cast<size_t>(identity)])
            return;
        // The key is the row id: the hidden row id moves with it.
        FEditRow[static_cast<size_t>(column)] = FEditRow[static_cast<size_t>(identity)];
    }
    const TLiteCellValue &id = FEditRow[static_cast<size_t>(column)];
    // Non-integer ids need nothing, and neither do fully fetched results, since no fetch is left
    // to meet the row.
    if (id.Kind != ckInteger || FRecordSet->Fetched())
        return;
    FWrittenIdColumn = column;
    FWrittenIds.insert(id.Int);
}

bool TDbDataSet::IsWrittenRow(const TLiteRowBlock &block, int row)
{
    // Each id is skipped once and then forgotten; FWrittenIdColumn is read only while some id is
    // held.
    if (FWrittenIds.empty())
        return false;
    const TLiteCell id = block.Get(row, FWrittenIdColumn);
    return id.Kind == ckInteger && FWrittenIds.erase(id.Int) > 0;
}

void TDbDataSet::Post()
{
    // On a closed data set, reports the edit that Close dropped, if there was one.
    if (FState == dsInactive)
        throw EDatabaseError(FDroppedEdit ? FDroppedEdit : kClosed);
    if (FState != dsEdit && FState != dsInsert)
        return;
    // The edit cannot reach a database that was closed under it; dropping it silently would lose it.
    if (FDetached)
        throw EDatabaseError(kClosedUnderEdit);
    const bool inserting = FState == dsInsert;
    // Write first, then note: a failing write throws before any id is recorded and leaves the edit
    // open.
    WriteRow(inserting);
    NoteWrittenRow(inserting);
    // The row as the file holds it now (defaults, the key, the columns' affinities), so that it shows
    // what was written and a later write finds it unchanged.
    std::vector<TLiteCellValue> written = FEditRow;
    // When the re-read does not find exactly one row, the buffer as posted is stored.
    if (ReadRow(FEditRow, written) == 1)
        FEditRow = std::move(written);
    TLiteRowStore &rows = FRecordSet->Rows();
    int at = FCurrent;
    if (inserting) {
        // FInsertAt was set by Insert or Append before the write.
        at = FInsertAt;
        rows.InsertRow(at);
    }
    // The block locations may have moved: address the row by its record index.
    for (size_t i = 0; i < FEditRow.size(); ++i)
        rows.Set(at, static_cast<int>(i), FEditRow[i].View());
    FState = dsBrowse;
    FEditRow.clear();
    FOldRow.clear();
    FModified.clear();
    // The cursor lands on the written row, with both Bof and Eof cleared.
    SetCursor(at);
    FEof = FBof = false;
}

void TDbDataSet::Delete()
{
    CheckActive();
    // During an insert, Delete only abandons the unsaved row; during an edit the edit is
    // cancelled, not posted.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (!CanModify())
        throw EDatabaseError(kReadOnly);
    if (FCurrent < 0)
        throw EDatabaseError(kEmpty);
    // The old values are loaded because the DELETE matches the row by every value read.
    CopyCurrentToEditBuffer();
    FState = dsBrowse; // neither edit nor insert: WriteRow deletes
    WriteRow(false);
    FOldRow.clear();
    FEditRow.clear();
    TLiteRowStore &rows = FRecordSet->Rows();
    rows.DeleteRow(FCurrent);
    if (FCurrent >= rows.RowCount()) {
        // A forward-only reader refills its one block: the next record is then the block's first row.
        if (FUniDirectional) {
            if (FRecordSet->FetchMore() && rows.RowCount() > 0)
                FCurrent = 0;
        } else {
            // Pulls the next row from the cursor, so the position after the removed last held row
            // is a real record when one exists.
            EnsureRecord(FCurrent);
        }
    }
    // The cursor stays on the same index, now the following row, or moves to the new last row; -1
    // when empty.
    SetCursor(FCurrent < rows.RowCount() ? FCurrent : rows.RowCount() - 1);
    FEof = FCurrent < 0;
    FBof = FCurrent <= 0;
}

void TDbDataSet::ConnectionClosing(TDbConnection &)
{
    // The caller holds the connection's lock, so no fetch is in progress. The reader may be another
    // thread: only the engine statement goes (it would keep the handle from closing); the reader's next
    // call finds the data set closed.
    FRecordSet->ReleaseStatement();
    // CheckActive now throws until Reattach or Close.
    FDetached = true;
}

void TDbDataSet::FinishStatement()
{
    // Only acts while a result is open.
    if (Active())
        FRecordSet->FinishStatement();
}

bool TDbDataSet::Reattach()
{
    // Only a browsing data set whose statement survived, with the connection connected again, can
    // reattach; one that was editing stays blocked, so its Post still fails.
    if (!FDetached || FState != dsBrowse || FRecordSet->StatementLost() || !FRecordSet->Active() || !FConnection ||
        !FConnection->Connected())
        return false;
    FDetached = false;
    return true;
}

void TDbDataSet::ConnectionDestroying(TDbConnection &)
{
    // Unlike SetConnection, this does not unregister: the pointer is dropped, so the destructor
    // and SetConnection never reach the connection being destroyed.
    Close();
    FRecordSet->SetConnection(nullptr);
    FConnection = nullptr;
}
