#pragma once
// The program's data grid, for table-data tabs and SQL result panels alike: a table view over a lazily
// fetching data-set model, with serial numbers in the row header sized to the record count, a fixed
// colour for selected cells and the current skin's colours (kept in step with skin changes).
#include <QHeaderView>
#include <QTableView>

class TDbDataSet;
class TKvDataSetModel;

// The row header: each row's serial number, as wide as the record count's text plus 15 pixels.
class TKvSerialHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TKvSerialHeader(QWidget *parent = nullptr);
    bool ShowSerialNo = false;
    // The width the serial numbers need for the present record count.
    int SerialWidth() const;
    QSize sizeHint() const override;
};

class TKvDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TKvDBGrid(QWidget *parent = nullptr);

    // Shows the data set (not owned); nullptr empties the grid.
    void SetDataSet(TDbDataSet *dataSet);
    TKvDataSetModel *DataModel() const { return FModel; }

    bool ShowSerialNo() const { return FHeader->ShowSerialNo; }
    void SetShowSerialNo(bool on);
    bool UseSystemColorInfo() const { return FUseSystemColorInfo; }
    void SetUseSystemColorInfo(bool on);
    // Fixed and cell colour: the skin's button face; text: window text; lines: button highlight.
    void ApplySkinColors();
    TKvSerialHeader *SerialHeader() const { return FHeader; }

    // Deletes the current row after the user confirms; appends a row of default values.
    void DeleteCurrentRow();
    void AppendRow();
    // Reads the rows the viewport shows that have not been read yet (a model with a known row count).
    void FetchVisibleRows();
    // Puts the current cell and the scrolled place back (after a reload) and reads the rows that place
    // shows: none of the rows the view passes on its way there while it lays itself out.
    void RestorePlace(int row, int column, int top, int left);

    static QColor SelectedColor() { return QColor(135, 189, 239); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TKvSerialHeader *FHeader;
    TKvDataSetModel *FModel = nullptr;
    bool FUseSystemColorInfo = true;
    bool FRestoringPlace = false;
};
