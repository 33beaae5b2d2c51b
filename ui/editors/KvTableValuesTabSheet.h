#pragma once
// A table-data tab: one grid over a table component that reads the table or view named by its caption.
// The tab watches its connection: once the database is closed or unregistered the grid empties and
// the tab says why, so nothing is read from a connection that is gone.
#include "dac/DbTable.h"
#include "model/KvSqliteDataBase.h"

#include <QWidget>
#include <memory>

class QLabel;
class QTabWidget;
class TKvDBGrid;
class TKvTreeNode;

class TKvTableValuesTabSheet : public QWidget, private IDbConnectionClient {
    Q_OBJECT
public:
    explicit TKvTableValuesTabSheet(QWidget *parent = nullptr);
    ~TKvTableValuesTabSheet() override;

    // Binds the table component to a connection (watched) and opens the table.
    void SetConnection(TDbConnection *connection);
    void OpenTable();

    TKvDBGrid *Grid;
    std::unique_ptr<TDbTable> Table;
    // The database whose table the tab shows.
    TKvHandle<TKvSqliteDataBase> Database;
    bool Shows(const TKvSqliteDataBase *db, const std::string &name) const
    {
        return Database.Get() == db && Table->TableName == name;
    }
    // Shown once the database of the tab has been closed or unregistered.
    QLabel *ClosedNotice;
    // The table's row count, counted just after the first screen is shown (a view's once read to its end).
    QLabel *RowCountLabel;

private:
    void CountRows();
    void ShowRowCount();
    void ConnectionClosing(TDbConnection &connection);
    void ConnectionDestroying(TDbConnection &connection);
    void DatabaseGone();

    TDbConnection *FWatched = nullptr;
};

// Shows the node's table or view in a data tab of the page control: the open tab of the same database
// and table is activated, else a new one is made and the table opened. A failure leaves the new tab, not active.
void OpenTableValuesTab(TKvTreeNode *node, QTabWidget *pageControl);
