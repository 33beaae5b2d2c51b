#pragma once
// A table model over a data set that reads its rows lazily, so a huge table shows its first screen at
// once. Without a known row count the view asks for more rows as it scrolls (canFetchMore/fetchMore), one
// block of the data set at a time. With one (a table's count) the model spans every row from the start,
// rows not read yet show empty, and FetchTo reads up to the rows the view shows. Edits go through the
// data set's Edit/Post, deletes through Delete.
#include <QAbstractTableModel>

class TDbDataSet;

class TKvDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TKvDataSetModel(TDbDataSet *dataSet, QObject *parent = nullptr);

    TDbDataSet *DataSet() const { return FDataSet; }
    // Takes the data set's present rows and columns (after an open, a close or a write).
    void Reset();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The rows the result holds in all, from a count made after the open; the model then spans them.
    void SetTotalRows(int64_t rows);
    // The rows in all: counted, or read to the end; -1 while unknown.
    int64_t TotalRows() const;
    bool HasTotal() const { return FTotal >= 0; }
    int FetchedRows() const;
    // Reads rows until row (0-based) has been read or every row has. A read that lasts longer than a
    // second shows its progress in a box whose cancel button stops it. False when stopped or failed
    // before row.
    bool FetchTo(int row, QWidget *progressParent);

    // Deletes the row from the table; false (after the error box) when the database refused.
    bool DeleteRow(int row);
    // Appends a row of default values; its row number, or -1 when the database refused.
    int AppendRow();

private:
    bool Usable() const;
    // The data set no longer holds row (deleted, or found gone from the file by a write).
    void RemoveRow(int row);
    int RowsToShow() const;
    // Follows the rows read since fetchedBefore: rows appear or go, read rows repaint.
    void RowsRead(int fetchedBefore);

    TDbDataSet *FDataSet;
    int FRows = 0;
    int FColumns = 0;
    int64_t FTotal = -1;
    bool FFetching = false;
};
