#pragma once
// A table-data tab: one grid over a table component that reads the table or view named by its caption.
// The tab watches its connection: once the database is closed or unregistered the grid empties and
// the tab says why, so nothing is read from a connection that is gone.
#include "dac/DbTable.h"
#include "model/KvSqliteDataBase.h"

#include <QWidget>
#include <memory>
#include <optional>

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
    // Reads the table again (its rows may have been renumbered or replaced), keeping the current row
    // and column and the scrolled place where they still exist (the place held for a command, if any).
    void Reload();
    // Before a command the engine refuses while a statement is open, or one that closes the connection for
    // a while (disconnects): the table's engine statement ends, the rows read stay, and the place is held
    // for the Reload that follows the command. A disconnect then leaves the tab waiting, without the
    // closed notice.
    void HoldForCommand(bool disconnects);
    bool Held() const { return FHeldPlace.has_value(); }
    // The database was closed or unregistered: the grid empties and the notice shows.
    void DatabaseGone();

    TKvDBGrid *Grid;
    std::unique_ptr<TDbTable> Table;
    // The tab shows a view: its first rows may take the engine seconds, so the open can be stopped.
    bool ShowsView = false;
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
    // Where the user is in the grid: current cell and scrolled place.
    struct TPlace {
        int Row = -1;
        int Column = -1;
        int Top = 0;
        int Left = 0;
    };
    TPlace CurrentPlace() const;
    // Opens the view's data set on a worker thread while the window paints and offers the stop; a stopped
    // open ends in EAbort.
    void OpenStoppable();
    std::optional<TPlace> FHeldPlace;
    bool FAwaitsReconnect = false;
    void CountRows();
    void ShowRowCount();
    void ConnectionClosing(TDbConnection &connection);
    void ConnectionDestroying(TDbConnection &connection);

    TDbConnection *FWatched = nullptr;
};

// Shows the node's table or view in a data tab of the page control: the open tab of the same database
// and table is activated, else a new one is made and the table opened. A failure leaves the new tab, not active.
void OpenTableValuesTab(TKvTreeNode *node, QTabWidget *pageControl);

// After a command that renumbered or replaced tables of db (a VACUUM, a rebuild, a restore, DDL): its
// data tabs read their tables again; the tab of a table that no longer exists closes. With name, only
// that table's tab.
void KvReloadDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &name = {});
// Before a command that needs no statement open on db's connection (or, disconnects, that closes it for
// a while): its data tabs end their statements and hold their place (HoldForCommand).
void KvHoldDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db, bool disconnects);
// After that command, succeeded or not: the held tabs read their tables again at their place (a table that
// no longer exists closes its tab); while the database is closed they say so instead.
void KvReadHeldDataTabs(QTabWidget *pageControl, const TKvSqliteDataBase *db);
// A renamed table's tab follows it to its new name (caption included) and reads it again.
void KvRenameDataTab(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &oldName,
                     const std::string &newName);
// The tab of a dropped table or view closes.
void KvCloseDataTab(QTabWidget *pageControl, const TKvSqliteDataBase *db, const std::string &name);
