/*
 * A tab showing one table's or view's rows in a grid, with a row-count line and a notice for a
 * closed database. The tab registers with its connection to hear of its closing and destruction. A
 * view is opened on a worker thread behind a stoppable wait, a table directly, and a table's rows
 * are counted after the first screen. Before a command that needs the connection free,
 * HoldForCommand ends the open statement and keeps the grid's place; Reload reads again and
 * returns there. The free functions find a database's data tabs and reload, hold, rename or close
 * them.
 */
#include "ui/editors/KvTableValuesTabSheet.h"

#include "model/KvSqliteTable.h"
#include "base/Exception.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteConnection.h"
#include "ui/CommandGuard.h"
#include "ui/editors/KvStoppableWait.h"
#include "ui/main/KvObjectTabs.h"
#include "ui/main/KvTreeNode.h"

#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace {
// Rows per block the grid reads as it scrolls: enough for a few screens, small enough to come at once.
constexpr int GridFetchRows = 500;
} // namespace

// The two call-backs pass the connection's closing and destroying notices on to this tab's
// members.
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
    // Deleted here, before the members go: the grid, a child widget, would otherwise outlive the
    // table it shows until the QWidget base deletes its children.
    delete Grid;
    if (FWatched)
        FWatched->UnregisterClient(this);
}

// Leaves the old connection before joining the new one, so only one connection's notices reach the
// tab; a null connection leaves none.
void TKvTableValuesTabSheet::SetConnection(TDbConnection *connection)
{
    if (FWatched)
        FWatched->UnregisterClient(this);
    FWatched = connection;
    if (FWatched)
        FWatched->RegisterClient(this);
    Table->SetConnection(connection);
}

void TKvTableValuesTabSheet::OpenStoppable()
{
    struct TOpen {
        std::atomic<bool> Stop{false};
        std::atomic<bool> Done{false};
        std::exception_ptr Error;
    } open;
    const TDbConnection *connection = Table->Connection();
    TLiteConnection *provider = connection ? connection->Provider() : nullptr;
    sqlite3 *handle = provider ? provider->SQLiteHandle() : nullptr;
    // The engine's call-back ends the statement once stopped; no interrupt, which would also end the
    // statements other tabs keep open on the connection.
    std::thread worker([this, &open, handle] {
        try {
            TLiteProgress progress(
                handle, [](void *o) { return static_cast<TOpen *>(o)->Stop.load(); }, &open);
            Table->Open();
        } catch (...) {
            open.Error = std::current_exception();
        }
        // Done is set after Error, so the GUI thread, once it sees Done, also sees the error.
        open.Done = true;
        KvWakeWaitingWindow();
    });
    // Stopped and joined on every way out: the worker uses this tab's table and the state on this stack.
    struct TJoin {
        std::thread &Worker;
        std::atomic<bool> &Stop;
        // On the normal path the join below leaves the worker not joinable, and this does nothing.
        ~TJoin()
        {
            if (!Worker.joinable())
                return;
            Stop = true;
            Worker.join();
        }
    } join{worker, open.Stop};
    const QString name = QString::fromStdString(Table->TableName);
    // canLeave is false: after a stop the wait goes on until the worker, which uses Table, has
    // ended.
    KvWaitStoppable(this,
                    {QStringLiteral("正在读取视图的数据"), QStringLiteral("正在读取视图“%1”的数据...").arg(name),
                     QStringLiteral("读取数据"), QStringLiteral("ViewDataProgress")},
                    open.Stop, open.Done, false);
    worker.join();
    // A failure after a stop is reported as an abort, whatever the engine said; a stop after Open
    // succeeded leaves no error and the table open.
    if (open.Error && open.Stop)
        throw EAbort();
    if (open.Error)
        std::rethrow_exception(open.Error);
}

void TKvTableValuesTabSheet::OpenTable()
{
    if (ShowsView)
        OpenStoppable();
    else
        Table->Open();
    Grid->SetDataSet(Table.get());
    RowCountLabel->clear();
    // The count line follows the model's inserts, removals and resets.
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

TKvTableValuesTabSheet::TPlace TKvTableValuesTabSheet::CurrentPlace() const
{
    const QModelIndex current = Grid->currentIndex();
    // Row and column are -1 when no cell is current.
    return {current.isValid() ? current.row() : -1, current.isValid() ? current.column() : -1,
            Grid->verticalScrollBar()->value(), Grid->horizontalScrollBar()->value()};
}

void TKvTableValuesTabSheet::HoldForCommand(bool disconnects)
{
    // Open means active with rows still unread, that is, a statement still open; e.g. 500 of 2000
    // rows read.
    const bool open = Table->Active() && !Table->RecordSet().Fetched();
    // A table read to its end holds nothing unless the command disconnects.
    if (!open && !disconnects)
        return;
    // Only the first hold takes the place: a second one keeps it.
    if (!FHeldPlace)
        FHeldPlace = CurrentPlace();
    FAwaitsReconnect = FAwaitsReconnect || disconnects;
    if (open)
        Table->FinishStatement();
}

void TKvTableValuesTabSheet::Reload()
{
    // The held place if any, else where the grid stands now.
    const TPlace place = FHeldPlace.value_or(CurrentPlace());
    FHeldPlace.reset();
    FAwaitsReconnect = false;
    ClosedNotice->hide();
    // The grid lets go of the data set before the table closes under it.
    Grid->SetDataSet(nullptr);
    Table->Close();
    OpenTable();
    TKvDataSetModel *model = Grid->DataModel();
    if (!model)
        return;
    // Counted now rather than after the first screen: the place to return to may lie further down.
    CountRows();
    // Clamped to the model's last row: a place at row 1200 in a model of 800 rows fetches to row
    // 799.
    if (place.Row >= 0 && model->rowCount() > 0)
        model->FetchTo(std::min(place.Row, model->rowCount() - 1), this);
    Grid->RestorePlace(place.Row, place.Column, place.Top, place.Left);
}

void TKvTableValuesTabSheet::CountRows()
{
    TKvDataSetModel *model = Grid->DataModel();
    // Nothing to do when counted already, when no model is shown, or when the table is closed.
    if (!model || !Table->Active() || model->TotalRows() >= 0)
        return;
    int64_t rows = -1;
    RunCommand([&] { rows = Table->CountRows(); });
    // The count is kept only for the model the grid still shows.
    if (rows >= 0 && Grid->DataModel() == model)
        model->SetTotalRows(rows);
    ShowRowCount();
}

void TKvTableValuesTabSheet::ShowRowCount()
{
    const TKvDataSetModel *model = Grid->DataModel();
    const int64_t rows = model ? model->TotalRows() : -1;
    // A row count of -1 leaves the label empty.
    RowCountLabel->setText(rows >= 0 ? QStringLiteral("共 %1 条记录").arg(rows) : QString());
}

void TKvTableValuesTabSheet::DatabaseGone()
{
    // The hold is dropped, so KvReadHeldDataTabs passes this tab by.
    FHeldPlace.reset();
    FAwaitsReconnect = false;
    Grid->SetDataSet(nullptr);
    RowCountLabel->clear();
    ClosedNotice->show();
}

void TKvTableValuesTabSheet::ConnectionClosing(TDbConnection &)
{
    // Without a reconnect to wait for, the closing is final and the notice shows.
    if (!FAwaitsReconnect) {
        DatabaseGone();
        return;
    }
    // A command that reconnects (a restore) reads the table again afterwards: the grid lets go of the
    // data set meanwhile, without the notice.
    Grid->SetDataSet(nullptr);
    RowCountLabel->clear();
}

void TKvTableValuesTabSheet::ConnectionDestroying(TDbConnection &)
{
    // Cleared first, so neither the destructor nor SetConnection unregisters from a connection
    // being destroyed.
    FWatched = nullptr;
    DatabaseGone();
}

void OpenTableValuesTab(TKvTreeNode *node, QTabWidget *pageControl)
{
    const QString caption = node->text(0);
    TKvSqliteTable *table = node->Data<TKvSqliteTable>();
    // A tab already open for the same database and caption is brought forward instead.
    if (auto *open = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, table ? table->Owner() : nullptr,
                                                             caption.toStdString())) {
        pageControl->setCurrentWidget(open);
        return;
    }
    auto *sheet = new TKvTableValuesTabSheet;
    pageControl->addTab(sheet, caption);
    if (table) {
        sheet->ShowsView = table->IsView();
        sheet->Database = table->Owner();
        sheet->SetConnection(table->Owner()->Connection());
        // A table of an attached database gets its schema name; the main database leaves it empty.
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
    // The tabs are gathered first, so callers may close some while they go through the list.
    std::vector<TKvTableValuesTabSheet *> tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (auto *tab = qobject_cast<TKvTableValuesTabSheet *>(pages->widget(i)); tab && tab->Database.Get() == db)
            tabs.push_back(tab);
    return tabs;
}

void CloseTab(QTabWidget *pages, TKvTableValuesTabSheet *tab)
{
    pages->removeTab(pages->indexOf(tab));
    // Hidden, so it is not painted before deleteLater deletes it in the event loop.
    tab->hide();
    tab->deleteLater();
}

// Reads the tab's table again, or closes the tab when the table is gone.
void ReloadOrClose(QTabWidget *pages, TKvTableValuesTabSheet *tab)
{
    // Starts false: if the check does not set it, the tab is closed.
    bool exists = false;
    RunCommand([&] { exists = tab->Table->Exists(); });
    if (!exists)
        CloseTab(pages, tab);
    else
        RunCommand([&] { tab->Reload(); });
}
} // namespace

void KvReloadDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &name)
{
    // An empty name reloads every data tab of the database, any other only the tab of that table.
    if (!db || !db->Active())
        return;
    for (TKvTableValuesTabSheet *tab : DataTabsOf(pageControl, db))
        if (name.empty() || tab->Table->TableName == name)
            ReloadOrClose(pageControl, tab);
}

void KvHoldDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db, bool disconnects)
{
    for (TKvTableValuesTabSheet *tab : DataTabsOf(pageControl, db))
        tab->HoldForCommand(disconnects);
}

void KvReadHeldDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db)
{
    for (TKvTableValuesTabSheet *tab : DataTabsOf(pageControl, db)) {
        if (!tab->Held())
            continue;
        // A database still open is read again; one that is not leaves the closed notice.
        if (db->Active())
            ReloadOrClose(pageControl, tab);
        else
            tab->DatabaseGone();
    }
}

void KvRenameDataTab(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &oldName,
                     const std::string &newName)
{
    // Renaming t1 to t2 with both tabs open closes t2's tab, then t1's becomes t2 and is read
    // again.
    if (oldName == newName)
        return;
    // The tab of a table that takes the new name itself is stale: it showed the table that went.
    if (auto *taken = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, db, newName))
        CloseTab(pageControl, taken);
    auto *tab = KvFindObjectTab<TKvTableValuesTabSheet>(pageControl, db, oldName);
    if (!tab)
        return;
    // Closed before the name changes, so no statement stays open on the old name.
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
