#pragma once
// What an export reads: the database's table list as last read (a snapshot, so the export never touches
// the model objects again) and a connection of its own to the database file, opened with the same key.
// The in-memory database cannot be opened twice: its export reads through that database's connection,
// whose access layer locks each step. Made on the GUI thread; read from any one thread afterwards.
#include "dac/DbConnection.h"
#include "dac/DbQuery.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class TKvSqliteDataBase;

struct TKvExportTable {
    std::string Name;
    bool System = false;
};

// Hooks of a running export. Every one may be empty.
struct TKvExportEvents {
    std::function<bool()> Cancelled; // asked before every table and every row
    std::function<void()> Pump; // after every row and every table (the GUI's message pump)
    std::function<void(int)> TableDone; // after a user table: its index in the table list
};

class TKvExportSource {
public:
    // Raises EAbort (after the connection's error box) when the file cannot be opened.
    explicit TKvExportSource(TKvSqliteDataBase &db);
    ~TKvExportSource();
    TKvExportSource(const TKvExportSource &) = delete;
    TKvExportSource &operator=(const TKvExportSource &) = delete;

    const std::string &DbName() const { return FDbName; }
    // The mode of a file made from the database's rows (see KvContentFileMode).
    mode_t OutputMode() const { return FOutputMode; }
    const std::vector<TKvExportTable> &Tables() const { return FTables; }
    // "select * from" the quoted table name, read forward-only in large blocks so memory stays flat.
    std::unique_ptr<TDbQuery> OpenTable(const std::string &name);

private:
    std::string FDbName;
    mode_t FOutputMode = 0644;
    std::vector<TKvExportTable> FTables;
    std::unique_ptr<TDbConnection> FOwn;
    TDbConnection *FConnection = nullptr;
};

// The mode of a file that holds a database's content (exports, the documentation workbook): the database
// file's own permissions, 0600 whenever the database is keyed, 0644 for the in-memory database.
mode_t KvContentFileMode(const TKvSqliteDataBase &db);

// The text a field of the current record is exported as: nothing for Null, blobText for a blob value,
// else the value's own text (integers in decimal, reals in their shortest exact form). Valid until the
// cursor moves.
std::optional<std::string_view> KvExportText(TField &field, const char *blobText);

// The events' calls, for an export's loops.
inline bool KvExportCancelled(const TKvExportEvents &e) { return e.Cancelled && e.Cancelled(); }
inline void KvExportPump(const TKvExportEvents &e)
{
    if (e.Pump)
        e.Pump();
}
