/*
 * Sets up the data grid and its serial-number row header, makes a new model whenever a data set is
 * attached, and keeps a model with a known row count reading just the rows the viewport shows: on
 * scrolling (not while the slider is dragged or a place is being restored), on slider release,
 * after RestorePlace and for Ctrl+End. Style sheets switch between the fixed selection colour
 * alone and the skin's colours, and Ctrl+Delete, Insert and the context menu delete or append rows
 * through the model.
 */
#include "ui/grid/KvDBGrid.h"

#include "dac/DbDataSet.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/grid/KvDataSetModel.h"
#include "ui/KvUiDataModule.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <climits>

TKvSerialHeader::TKvSerialHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
}

int TKvSerialHeader::SerialWidth() const
{
    const int count = model() ? model()->rowCount() : 0;
    // With 1234 rows the width of "1234" plus 15 pixels; with no model the count is 0, so "0" is
    // measured.
    return fontMetrics().horizontalAdvance(QString::number(count)) + 15;
}

QSize TKvSerialHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (ShowSerialNo)
        size.setWidth(SerialWidth());
    return size;
}

TKvDBGrid::TKvDBGrid(QWidget *parent) : QTableView(parent), FHeader(new TKvSerialHeader(this))
{
    setVerticalHeader(FHeader);
    // One font line plus 6 pixels; FetchVisibleRows uses this default size to estimate rows when
    // none are laid out.
    FHeader->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(120);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setStyleSheet(
        QString("QTableView { selection-background-color: %1; selection-color: black; }").arg(SelectedColor().name()));
    // A skin change restyles only a grid using skin colours; with system colours the fixed style
    // sheet stays.
    connect(&UiDataModule().bsSkinData1, &TKvSkinData::SkinChanged, this, [this] {
        if (!FUseSystemColorInfo)
            ApplySkinColors();
    });
    // Dragging the scroll bar reads nothing until it is let go; then the rows it shows are read.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!verticalScrollBar()->isSliderDown() && !FRestoringPlace)
            FetchVisibleRows();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { FetchVisibleRows(); });
}

void TKvDBGrid::FetchVisibleRows()
{
    // Without a known total the view asks for rows through canFetchMore/fetchMore, so nothing is
    // read here.
    if (!FModel || !FModel->HasTotal())
        return;
    // A grid that is not shown (the reload of a tab behind another) has no rows laid out to ask.
    int last = isVisible() ? rowAt(viewport()->height() - 1) : -1;
    if (last < 0) {
        // Below the last row, or rows not laid out: the rows a viewport holds from the first one shown,
        // never the whole table.
        const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
        const int value = verticalScrollBar()->value();
        // In per-pixel mode with rows 20 high, a value of 400 puts row 20 first; a 300-pixel
        // viewport then gives last = min(rowCount - 1, 20 + 15 + 1 = 36).
        const int first = verticalScrollMode() == ScrollPerItem ? value : value / rowHeight;
        last = std::min(FModel->rowCount() - 1, first + viewport()->height() / rowHeight + 1);
    }
    // Only rows beyond those already read start a read; FetchTo may show its progress box over
    // this grid.
    if (last >= FModel->FetchedRows())
        FModel->FetchTo(last, this);
}

void TKvDBGrid::RestorePlace(int row, int column, int top, int left)
{
    if (!FModel)
        return;
    // Keeps the valueChanged handler from reading at each passing scroll position; one read
    // follows at the end.
    FRestoringPlace = true;
    // Row and column are clamped into the model, so row 500 of 100 rows becomes row 99; a negative
    // row leaves the current cell as it is.
    if (row >= 0 && FModel->rowCount() > 0)
        setCurrentIndex(FModel->index(std::min(row, FModel->rowCount() - 1),
                                      std::min(std::max(column, 0), std::max(FModel->columnCount() - 1, 0))));
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    FRestoringPlace = false;
    FetchVisibleRows();
}

void TKvDBGrid::SetDataSet(TDbDataSet *dataSet)
{
    TKvDataSetModel *old = FModel;
    // The view gets the new model before the old one is deleted.
    FModel = dataSet ? new TKvDataSetModel(dataSet, this) : nullptr;
    setModel(FModel);
    delete old;
    // The header's width follows the row count, so its geometry is recomputed for the new model.
    FHeader->updateGeometry();
}

void TKvDBGrid::SetShowSerialNo(bool on)
{
    if (FHeader->ShowSerialNo == on)
        return;
    FHeader->ShowSerialNo = on;
    // Lets the view take the header's new sizeHint width.
    updateGeometries();
}

void TKvDBGrid::SetUseSystemColorInfo(bool on)
{
    if (FUseSystemColorInfo == on)
        return;
    FUseSystemColorInfo = on;
    if (on)
        setStyleSheet(QString("QTableView { selection-background-color: %1; selection-color: black; }")
                          .arg(SelectedColor().name()));
    else
        ApplySkinColors();
}

void TKvDBGrid::ApplySkinColors()
{
    const TKvSkinData &skin = UiDataModule().bsSkinData1;
    const QString face = skin.Color("button"), text = skin.Color("windowText"), line = skin.Color("buttonHighlight");
    // %1 to %4 are face, text, line and selection colour; the header and corner button take the
    // same face and borders as the cells.
    setStyleSheet(QString("QTableView { background: %1; color: %2; gridline-color: %3;"
                          " selection-background-color: %4; selection-color: black; }"
                          "QHeaderView { background: %1; }"
                          "QHeaderView::section { background: %1; color: %2; border: 1px solid %3; padding: 0 3px; }"
                          "QTableCornerButton::section { background: %1; border: 1px solid %3; }")
                      .arg(face, text, line, SelectedColor().name()));
}

void TKvDBGrid::DeleteCurrentRow()
{
    // Only an editable current cell can be deleted, so read-only fields and rows not read yet are
    // refused.
    if (!FModel || !currentIndex().isValid() || !(FModel->flags(currentIndex()) & Qt::ItemIsEditable))
        return;
    if (ShowQuestion(QStringLiteral("删除记录?")))
        FModel->DeleteRow(currentIndex().row());
}

void TKvDBGrid::AppendRow()
{
    if (!FModel || !FModel->DataSet()->CanModify())
        return;
    const int row = FModel->AppendRow();
    // A negative row means the database refused the append.
    if (row >= 0)
        setCurrentIndex(FModel->index(row, 0));
}

void TKvDBGrid::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Delete goes to the base view.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        DeleteCurrentRow();
        return;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        AppendRow();
        return;
    }
    // Ctrl+End reads every row first; when the read is stopped it goes to the last row read.
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier) && FModel) {
        // A read that reaches the end falls through to the base view, which moves to the true last
        // row; a stopped or failed read ends here.
        if (!FModel->FetchTo(INT_MAX, this)) {
            const int last = FModel->FetchedRows() - 1;
            if (last >= 0)
                setCurrentIndex(FModel->index(last, std::max(currentIndex().column(), 0)));
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TKvDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // A data set that cannot be modified gets no menu at all.
    if (!FModel || !FModel->DataSet()->CanModify())
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("新增记录"), this, [this] { AppendRow(); });
    QAction *del = menu.addAction(QStringLiteral("删除记录"), this, [this] { DeleteCurrentRow(); });
    // Enabled only with a current cell; DeleteCurrentRow still checks that the cell is editable.
    del->setEnabled(currentIndex().isValid());
    menu.exec(event->globalPos());
}
