#include "ui/grid/KvDataSetModel.h"

#include "dac/DbDataSet.h"
#include "sqlite/LiteBatch.h"
#include "ui/CommandGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <algorithm>
#include <climits>
#include <memory>

TKvDataSetModel::TKvDataSetModel(TDbDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), FDataSet(dataSet)
{
    Reset();
}

bool TKvDataSetModel::Usable() const { return FDataSet && FDataSet->Active(); }

void TKvDataSetModel::Reset()
{
    beginResetModel();
    FRows = RowsToShow();
    FColumns = Usable() ? FDataSet->FieldCount() : 0;
    endResetModel();
}

int TKvDataSetModel::FetchedRows() const { return Usable() ? FDataSet->FetchedCount() : 0; }

int TKvDataSetModel::RowsToShow() const
{
    const int fetched = FetchedRows();
    if (FTotal < 0 || !Usable() || FDataSet->RecordSet().Fetched())
        return fetched;
    return std::max<int64_t>(fetched, std::min<int64_t>(FTotal, INT_MAX));
}

int64_t TKvDataSetModel::TotalRows() const
{
    if (Usable() && FDataSet->RecordSet().Fetched())
        return FDataSet->FetchedCount();
    return FTotal;
}

void TKvDataSetModel::SetTotalRows(int64_t rows)
{
    FTotal = rows;
    RowsRead(FetchedRows());
}

void TKvDataSetModel::RowsRead(int fetchedBefore)
{
    const int want = RowsToShow();
    if (want > FRows) {
        beginInsertRows({}, FRows, want - 1);
        FRows = want;
        endInsertRows();
    } else if (want < FRows) {
        beginRemoveRows({}, want, FRows - 1);
        FRows = want;
        endRemoveRows();
    }
    const int fetched = std::min(FetchedRows(), FRows);
    if (fetched > fetchedBefore && FColumns > 0)
        emit dataChanged(index(fetchedBefore, 0), index(fetched - 1, FColumns - 1));
}

bool TKvDataSetModel::FetchTo(int row, QWidget *progressParent)
{
    // Not from inside a running statement's call-back, where the engine must not be entered.
    if (!Usable() || FFetching || TLiteProgress::InTick())
        return false;
    FFetching = true;
    const int before = FetchedRows();
    std::unique_ptr<QProgressDialog> progress;
    bool stopped = false;
    QElapsedTimer clock;
    clock.start();
    qint64 nextLook = 100;
    RunCommand([&] {
        while (Usable() && FDataSet->FetchedCount() <= row && !FDataSet->RecordSet().Fetched()) {
            if (!FDataSet->RecordSet().FetchMore())
                break;
            if (clock.elapsed() < nextLook)
                continue;
            nextLook = clock.elapsed() + 100;
            const int read = FDataSet->FetchedCount();
            if (!progress && clock.elapsed() >= 1000) {
                const int64_t total = TotalRows();
                progress = std::make_unique<QProgressDialog>(
                    QStringLiteral("正在读取记录..."), QStringLiteral("取消"), 0,
                    total > 0 ? static_cast<int>(std::min<int64_t>(total, INT_MAX)) : 0, progressParent);
                progress->setObjectName("FetchProgress");
                progress->setWindowTitle(QStringLiteral("读取记录"));
                progress->setWindowModality(Qt::WindowModal);
                progress->setMinimumDuration(0);
                progress->setAutoReset(false);
                progress->setAutoClose(false);
            }
            if (progress) {
                progress->setLabelText(QStringLiteral("正在读取记录: %1").arg(read));
                if (progress->maximum() > 0)
                    progress->setValue(std::min(read, progress->maximum()));
                QCoreApplication::processEvents();
                if (progress->wasCanceled()) {
                    stopped = true;
                    break;
                }
            }
        }
    });
    progress.reset();
    FFetching = false;
    RowsRead(before);
    return !stopped && Usable() && (FDataSet->FetchedCount() > row || FDataSet->RecordSet().Fetched());
}

int TKvDataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRows; }

int TKvDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FColumns; }

QVariant TKvDataSetModel::data(const QModelIndex &index, int role) const
{
    // A row not read yet shows empty: reading it here, while the view paints, would freeze the window.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !Usable() || index.row() >= FRows ||
        index.row() >= FDataSet->FetchedCount() || index.column() >= FDataSet->FieldCount())
        return {};
    try {
        // By record number: the cursor stays where edits and scripts left it, and a row being edited
        // shows its edit.
        const TField &field = FDataSet->Fields(index.column());
        const TLiteCell cell = FDataSet->RecordCell(index.row() + 1, index.column());
        if (cell.IsNull())
            return role == Qt::EditRole ? QVariant(QString()) : QVariant();
        if (field.IsBlob() && field.DataType() != ftMemo && field.DataType() != ftWideMemo)
            return QStringLiteral("(BLOB)");
        const std::string_view text = field.TextOf(cell);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
    if (Usable() && FDataSet->CanModify() && index.column() < FDataSet->FieldCount() &&
        index.row() < FDataSet->FetchedCount()) {
        const TField &field = FDataSet->Fields(index.column());
        if (!field.ReadOnly() && !(field.IsBlob() && field.DataType() != ftMemo && field.DataType() != ftWideMemo))
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool TKvDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !Usable() || index.row() >= FRows || index.row() >= FDataSet->FetchedCount())
        return false;
    // An editor left as it was writes nothing: the text shown for a real or a NULL would not read back
    // as the same value.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;
    bool ok = false;
    const int fetched = FetchedRows();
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
    // A row the write found gone leaves once the view has closed the editor that wrote to it.
    if (FetchedRows() < fetched)
        QMetaObject::invokeMethod(
            this, [this, row = index.row()] { RemoveRow(row); }, Qt::QueuedConnection);
    else
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), FColumns - 1));
    return ok;
}

bool TKvDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // With a known count the rows are there already; the grid reads those it shows. Not from inside a
    // running statement's call-back (a run repainting the window): the engine must not be entered there;
    // the view asks again later.
    return !parent.isValid() && FTotal < 0 && Usable() && !FDataSet->RecordSet().Fetched() && !TLiteProgress::InTick();
}

void TKvDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int before = FetchedRows();
    RunCommand([&] { FDataSet->RecordSet().FetchMore(); });
    RowsRead(before);
}

bool TKvDataSetModel::DeleteRow(int row)
{
    if (!Usable() || row < 0 || row >= FRows || row >= FDataSet->FetchedCount())
        return false;
    bool ok = false;
    const int before = FetchedRows();
    RunCommand([&] {
        FDataSet->SetRecNo(row + 1);
        FDataSet->Delete();
        ok = true;
    });
    // A row changed since it was read is shown again as the file holds it now, or goes.
    if (!ok && FetchedRows() < before)
        RemoveRow(row);
    else if (!ok && row < FRows)
        emit dataChanged(index(row, 0), index(row, FColumns - 1));
    if (ok) {
        const int fetched = FetchedRows();
        RemoveRow(row);
        // A delete may read the next block to stand on a row.
        RowsRead(fetched);
    }
    return ok;
}

void TKvDataSetModel::RemoveRow(int row)
{
    if (row < 0 || row >= FRows)
        return;
    beginRemoveRows({}, row, row);
    --FRows;
    if (FTotal > 0)
        --FTotal;
    endRemoveRows();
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
        at = FDataSet->RecNo() - 1;
    });
    Reset();
    return at;
}
