/*
 * Presents a TDbDataSet to Qt views as a flat table. FRows and FColumns cache the fetched row
 * count and field count: Reset takes them and fetchMore grows the rows. Every cell read or write
 * first moves the data set's current record with SetRecNo, which is one-based, so view row 0 is
 * record 1. Writes, deletes and appends run inside RunCommand, which shows any error, and the
 * model then tells the view what changed. Each method checks Usable first, so a null or closed
 * data set gives an empty table.
 */
#include "ui/KvDataSetModel.h"

#include "dac/DbDataSet.h"
#include "sqlite/LiteBatch.h"
#include "ui/CommandGuard.h"

TKvDataSetModel::TKvDataSetModel(TDbDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), FDataSet(dataSet)
{
    Reset();
}

bool TKvDataSetModel::Usable() const { return FDataSet && FDataSet->Active(); }

void TKvDataSetModel::Reset()
{
    beginResetModel();
    FRows = Usable() ? FDataSet->FetchedCount() : 0;
    FColumns = Usable() ? FDataSet->FieldCount() : 0;
    endResetModel();
}

int TKvDataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRows; }

int TKvDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FColumns; }

QVariant TKvDataSetModel::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles carry text. The column is checked against the live field
    // count rather than FColumns, which can lag until the next Reset.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !Usable() || index.row() >= FRows ||
        index.column() >= FDataSet->FieldCount())
        return {};
    try {
        FDataSet->SetRecNo(index.row() + 1);
        const TField &field = FDataSet->Fields(index.column());
        // NULL shows as an empty cell but edits as an empty string, so the editor opens blank.
        if (field.IsNull())
            return role == Qt::EditRole ? QVariant(QString()) : QVariant();
        // Binary blobs show a placeholder; memo and wide memo blobs are text and show their
        // content.
        if (field.IsBlob() && field.DataType() != ftMemo && field.DataType() != ftWideMemo)
            return QStringLiteral("(BLOB)");
        return QString::fromStdString(field.AsString());
    } catch (...) {
        return {};
    }
}

QVariant TKvDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!Usable() || section >= FDataSet->FieldCount())
        return {};
    return QString::fromStdString(FDataSet->Fields(section).FieldName());
}

Qt::ItemFlags TKvDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (Usable() && FDataSet->CanModify() && index.column() < FDataSet->FieldCount()) {
        const TField &field = FDataSet->Fields(index.column());
        if (!field.ReadOnly() && !(field.IsBlob() && field.DataType() != ftMemo && field.DataType() != ftWideMemo))
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool TKvDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !Usable() || index.row() >= FRows)
        return false;
    // An editor left as it was writes nothing: the text shown for a real or a NULL would not read back
    // as the same value.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    // ok stays false when RunCommand catches a failure inside the lambda.
    bool ok = false;
    RunCommand([&] {
        FDataSet->SetRecNo(index.row() + 1);
        FDataSet->Edit();
        try {
            TField &field = FDataSet->Fields(index.column());
            // A number typed into a real column is kept as the real it reads as, so the grid shows it
            // as the file holds it ("2" becomes 2.0).
            bool isNumber = false;
            const double number = value.toString().trimmed().toDouble(&isNumber);
            if (isNumber && field.DataType() == ftFloat)
                field.SetAsFloat(number);
            else
                field.SetAsString(value.toString().toStdString());
            FDataSet->Post();
        } catch (...) {
            // The row keeps what the database holds; the error is shown by the guard.
            FDataSet->Cancel();
            throw;
        }
        ok = true;
    });
    // The whole row is reported changed even after a failed write, so the view reads back what the
    // data set now holds.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), FColumns - 1));
    return ok;
}

bool TKvDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // Not from inside a running statement's call-back (a run repainting the window): the engine must not
    // be entered there; the view asks again later.
    return !parent.isValid() && Usable() && !FDataSet->RecordSet().Fetched() && !TLiteProgress::InTick();
}

void TKvDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    RunCommand([&] { FDataSet->RecordSet().FetchMore(); });
    const int now = Usable() ? FDataSet->FetchedCount() : 0;
    // Only growth is announced. For example, with FRows at 200 and FetchMore bringing the count to
    // 300, rows 200 to 299 are inserted.
    if (now > FRows) {
        beginInsertRows({}, FRows, now - 1);
        FRows = now;
        endInsertRows();
    }
}

bool TKvDataSetModel::DeleteRow(int row)
{
    if (!Usable() || row < 0 || row >= FRows)
        return false;
    bool ok = false;
    RunCommand([&] {
        FDataSet->SetRecNo(row + 1);
        FDataSet->Delete();
        ok = true;
    });
    if (ok) {
        beginRemoveRows({}, row, row);
        // FRows is read back from the data set after the delete, not counted down.
        FRows = FDataSet->FetchedCount();
        endRemoveRows();
    }
    return ok;
}

int TKvDataSetModel::AppendRow()
{
    if (!Usable())
        return -1;
    int at = -1;
    RunCommand([&] {
        FDataSet->Append();
        try {
            FDataSet->Post();
        } catch (...) {
            FDataSet->Cancel();
            throw;
        }
        // RecNo is one-based, so at is the zero-based view row of the posted record; it stays -1
        // when the append or post failed.
        at = FDataSet->RecNo() - 1;
    });
    // Reset rereads both counts whether or not the append succeeded.
    Reset();
    return at;
}
