#pragma once
// The engine refuses VACUUM, DROP TABLE and DROP INDEX while a statement of the connection is open, and a
// key change with one open leaves a file no key opens; a restore closes the connection for a while. Before
// such a command, what the program's own tabs keep open on the database goes: SQL result grids are read to
// their end (with the grid's progress box and its cancel), data tabs end their statements and hold their
// place. When the guard goes, succeeded or not, the data tabs read their tables again at that place.
#include "model/KvObject.h"

#include <QPointer>
#include <vector>

class QTabWidget;
class QWidget;
class TKvDBGrid;
class TKvSqliteDataBase;

class TKvReleasedReads {
public:
    // disconnects: the command closes and reopens the connection (the data tabs wait for it without the
    // closed notice, and the result grids read to their end keep their rows). except: an editor whose
    // result grids go anyway (the one about to run).
    TKvReleasedReads(QTabWidget *pages, TKvSqliteDataBase *db, bool disconnects = false, QWidget *except = nullptr);
    ~TKvReleasedReads();
    TKvReleasedReads(const TKvReleasedReads &) = delete;
    TKvReleasedReads &operator=(const TKvReleasedReads &) = delete;

    // False when the user stopped reading a result grid: the command must not run; nothing is held then.
    bool Released() const { return FReleased; }
    // The tabs are going away with the window: nothing is read again.
    void Forget() { FReleased = false; }

private:
    bool ReadResultGridsToEnd(QWidget *except);

    QPointer<QTabWidget> FPages;
    TKvHandle<TKvSqliteDataBase> FDb;
    bool FDisconnects;
    bool FReleased = false;
    // The result grids read to their end.
    std::vector<QPointer<TKvDBGrid>> FGrids;
};
