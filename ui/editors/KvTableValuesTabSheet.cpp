#include "ui/editors/KvTableValuesTabSheet.h"

#include "model/KvSqliteTable.h"
#include "base/Exception.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"
#include "ui/CommandGuard.h"
#include "ui/main/KvObjectTabs.h"
#include "ui/main/KvTreeNode.h"

#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {
// Rows per block the grid reads as it scrolls: enough for a few screens, small enough to come at once.
constexpr int GridFetchRows = 500;
} // namespace

TKvTableValuesTabSheet::TKvTableValuesTabSheet(QWidget *parent)
    : QWidget(parent),
      IDbConnectionClient([](IDbConnectionClient &s,
                             TDbConnection &c) { static_cast<TKvTableValuesTabSheet &>(s).ConnectionClosing(c); },
                          [](IDbConnectionClient &s, TDbConnection &c) {
                              static_cast<TKvTableValuesTabSheet &>(s).ConnectionDestroying(c);
                          }),
      Table(std::make_unique<TDbTable>())
{
    setObjectName("TKvTableValuesTabSheet");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ClosedNotice = new QLabel(QStringLiteral("该表所在的数据库已关闭或已注销，请关闭此页。"), this);
    ClosedNotice->setObjectName("ClosedNotice");
    ClosedNotice->setMargin(4);
    ClosedNotice->hide();
    layout->addWidget(ClosedNotice);
    Grid = new TKvDBGrid(this);
    Grid->setObjectName("Grid");
    Grid->SetShowSerialNo(true);
    Grid->SetUseSystemColorInfo(false);
    layout->addWidget(Grid);
    RowCountLabel = new QLabel(this);
    RowCountLabel->setObjectName("RowCountLabel");
    RowCountLabel->setMargin(2);
    layout->addWidget(RowCountLabel);
    Table->SetFetchRows(GridFetchRows);
}

TKvTableValuesTabSheet::~TKvTableValuesTabSheet()
{
    delete Grid;
    if (FWatched)
        FWatched->UnregisterClient(this);
}

void TKvTableValuesTabSheet::SetConnection(TDbConnection *connection)
{
    if (FWatched)
        FWatched->UnregisterClient(this);
    FWatched = connection;
    if (FWatched)
        FWatched->RegisterClient(this);
    Table->SetConnection(connection);
}

void TKvTableValuesTabSheet::OpenTable()
{
    Table->Open();
    Grid->SetDataSet(Table.get());
    RowCountLabel->clear();
    if (TKvDataSetModel *model = Grid->DataModel()) {
        for (auto signal : {&TKvDataSetModel::rowsInserted, &TKvDataSetModel::rowsRemoved})
            connect(model, signal, RowCountLabel, [this] { ShowRowCount(); });
        connect(model, &TKvDataSetModel::modelReset, RowCountLabel, [this] { ShowRowCount(); });
    }
    ShowRowCount();
    // Counting a large table takes a while: the first screen comes first.
    if (!Table->IsView())
        QTimer::singleShot(0, RowCountLabel, [this] { CountRows(); });
}

void TKvTableValuesTabSheet::Reload()
{
    const QModelIndex current = Grid->currentIndex();
    const int top = Grid->verticalScrollBar()->value(), left = Grid->horizontalScrollBar()->value();
    Grid->SetDataSet(nullptr);
    Table->Close();
    OpenTable();
    TKvDataSetModel *model = Grid->DataModel();
    if (!model)
        return;
    // Counted now rather than after the first screen: the place to return to may lie further down.
    CountRows();
    if (current.isValid() && model->rowCount() > 0) {
        const int row = std::min(current.row(), model->rowCount() - 1);
        model->FetchTo(row, this);
        Grid->setCurrentIndex(
            model->index(std::min(row, model->rowCount() - 1), std::min(current.column(), model->columnCount() - 1)));
    }
    Grid->verticalScrollBar()->setValue(top);
    Grid->horizontalScrollBar()->setValue(left);
}

void TKvTableValuesTabSheet::CountRows()
{
    TKvDataSetModel *model = Grid->DataModel();
    if (!model || !Table->Active() || model->TotalRows() >= 0)
        return;
    int64_t rows = -1;
    RunCommand([&] { rows = Table->CountRows(); });
    if (rows >= 0 && Grid->DataModel() == model)
        model->SetTotalRows(rows);
    ShowRowCount();
}

void TKvTableValuesTabSheet::ShowRowCount()
{
    const TKvDataSetModel *model = Grid->DataModel();
    const int64_t rows = model ? model->TotalRows() : -1;
    RowCountLabel->setText(rows >= 0 ? QStringLiteral("共 %1 条记录").arg(rows) : QString());
}

void TKvTableValuesTabSheet::DatabaseGone()
{
    Grid->SetDataSet(nullptr);
    RowCountLabel->clear();
    ClosedNotice->show();
}

void TKvTableValuesTabSheet::ConnectionClosing(TDbConnection &) { DatabaseGone(); }

void TKvTableValuesTabSheet::ConnectionDestroying(TDbConnection &)
{
    FWatched = nullptr;
    DatabaseGone();
}

void OpenTableValuesTab(TKvTreeNode *node, QTabWidget *pageControl)
{
    const QString caption = node->text(0);
    TKvSqliteTable *table = node->Data<TKvSqliteTable>();
    if (auto *open = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, table ? table->Owner() : nullptr,
                                                             caption.toStdString())) {
        pageControl->setCurrentWidget(open);
        return;
    }
    auto *sheet = new TKvTableValuesTabSheet;
    pageControl->addTab(sheet, caption);
    if (table) {
        sheet->Database = table->Owner();
        sheet->SetConnection(table->Owner()->Connection());
        if (!table->Owner()->IsMainDb())
            sheet->Table->SchemaName = table->Owner()->DbName();
    } else if (node->HasData()) {
        // The node's table has been freed (dropped or refreshed away): nothing of it may be read.
        throw Exception("该表已不存在，请刷新数据库后重试！");
    }
    sheet->Table->TableName = caption.toStdString();
    sheet->OpenTable();
    pageControl->setCurrentWidget(sheet);
}

namespace {
std::vector<TKvTableValuesTabSheet *> DataTabsOf(const QTabWidget *pages, const TKvSqliteDataBase *db)
{
    std::vector<TKvTableValuesTabSheet *> tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (auto *tab = qobject_cast<TKvTableValuesTabSheet *>(pages->widget(i)); tab && tab->Database.Get() == db)
            tabs.push_back(tab);
    return tabs;
}

void CloseTab(QTabWidget *pages, TKvTableValuesTabSheet *tab)
{
    pages->removeTab(pages->indexOf(tab));
    tab->hide();
    tab->deleteLater();
}
} // namespace

void KvReloadDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &name)
{
    if (!db || !db->Active())
        return;
    for (TKvTableValuesTabSheet *tab : DataTabsOf(pageControl, db)) {
        if (!name.empty() && tab->Table->TableName != name)
            continue;
        bool exists = false;
        RunCommand([&] { exists = tab->Table->Exists(); });
        if (!exists)
            CloseTab(pageControl, tab);
        else
            RunCommand([&] { tab->Reload(); });
    }
}

void KvRenameDataTab(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &oldName,
                     const std::string &newName)
{
    if (oldName == newName)
        return;
    // The tab of a table that takes the new name itself is stale: it showed the table that went.
    if (auto *taken = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, db, newName))
        CloseTab(pageControl, taken);
    auto *tab = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, db, oldName);
    if (!tab)
        return;
    tab->Table->Close();
    tab->Table->TableName = newName;
    pageControl->setTabText(pageControl->indexOf(tab), QString::fromStdString(newName));
    KvReloadDataTabs(pageControl, db, newName);
}

void KvCloseDataTab(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &name)
{
    if (auto *tab = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, db, name))
        CloseTab(pageControl, tab);
}
