#pragma once
// A table model over a data set that reads its rows lazily: the view asks for more rows as it scrolls
// (canFetchMore/fetchMore), one block of the data set at a time, so a huge table shows its first screen
// at once. Edits go through the data set's Edit/Post, deletes through Delete.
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

    // Deletes the row from the table; false (after the error box) when the database refused.
    bool DeleteRow(int row);
    // Appends a row of default values; its row number, or -1 when the database refused.
    int AppendRow();

private:
    bool Usable() const;

    TDbDataSet *FDataSet;
    int FRows = 0;
    int FColumns = 0;
};
