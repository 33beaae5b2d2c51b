#pragma once
// One database known to the program: a registered file, a new one, or the pool's in-memory database.
// The pool owns it and its connection; it owns its table and view objects.
#include "model/KvObject.h"
#include "model/KvSqliteTable.h"

#include <memory>
#include <string>

class TDbConnection;
class TKvSqliteConPool;

class TKvSqliteDataBase : public TKvObject {
public:
    TKvSqliteDataBase(TKvSqliteConPool *pool, TDbConnection *connection);
    ~TKvSqliteDataBase();

    TKvSqliteConPool *Pool() const { return FPool; }
    TDbConnection *Connection() const { return FConnection; }
    void PutConnection(TDbConnection *connection) { FConnection = connection; }
    bool Active() const { return FConnection != nullptr; }
    bool IsMainDb() const { return FIsMainDb; }
    void PutIsMainDb(bool value) { FIsMainDb = value; }
    const std::string &DbName() const { return FDbName; }
    void PutDbName(const std::string &value) { FDbName = value; }
    const std::string &DbFilePath() const { return FDbFilePath; }
    void PutDbFilePath(const std::string &value) { FDbFilePath = value; }
    bool IsMemory() const { return FIsMemory; }
    void PutIsMemory(bool value) { FIsMemory = value; }
    bool HasPwd() const { return FHasPwd; }
    void PutHasPwd(bool value) { FHasPwd = value; }
    // Kept in memory only: never written to the configuration, never shown to scripts.
    const std::string &Password() const { return FPassword; }
    void PutPassword(const std::string &value) { FPassword = value; }

    // Gives a closed database its own connection; with HasPwd, a key that fails is retried without one.
    bool Open(const std::string &APwd = {});
    bool Close();
    // Changes the key (empty removes it). Raises when the database is closed or the engine refuses the
    // change; the object then keeps its old password state.
    void ReSetPwd(const std::string &APwd);
    // The pool's unregister for this object, which frees it on success (do not touch it afterwards).
    bool UnRegister();

    TKvOwnedList<TKvSqliteTable> Tables;
    TKvOwnedList<TKvSqliteTable> Views;
    void ClearTables() { Tables.Clear(); }
    void ClearViews() { Views.Clear(); }
    int TableCount() const { return Tables.Count(); }
    int ViewCount() const { return Views.Count(); }
    TKvSqliteTable *GetTables(int index) const { return Tables.Items(index); }
    TKvSqliteTable *GetViews(int index) const { return Views.Items(index); }
    TKvSqliteTable *AddTable(std::unique_ptr<TKvSqliteTable> table);
    // The table's own Delete; its result is dropped.
    void Delete(TKvSqliteTable *table);
    int indexofTable(const TKvSqliteTable *tb) const { return Tables.IndexOfObject(tb); }
    // Frees a table or view object after its DROP.
    void FreeTable(TKvSqliteTable *table);

    // Compacts the database: one VACUUM (of its schema when attached). The in-memory database is refused.
    bool VaccumDb();
    // Opens the table designer in create mode; the new table, or nullptr when cancelled.
    TKvSqliteTable *CreateTable();

    // Schema reading: the table list (with the two pseudo tables first) and the view list.
    void RefreshTables();
    bool RefreshViews();

    // An object name of this database for a statement: quoted, and qualified when attached.
    std::string QualifiedName(const std::string &name) const;
    // The schema table of this database for a statement.
    std::string MasterTable() const;
    // Runs one statement on the database's connection, connecting it again when a library change
    // disconnected it. Engine errors go to the pool's handler and end in EAbort.
    bool ExecSql(const std::string &sql);
    // The connection, connected; raises when the database is closed.
    TDbConnection &LiveConnection();

private:
    TKvSqliteConPool *FPool;
    TDbConnection *FConnection;
    bool FIsMainDb = false;
    std::string FDbName;
    std::string FDbFilePath;
    bool FIsMemory = false;
    bool FHasPwd = false;
    std::string FPassword;
};

// Messages of the database object.
namespace KvDbMsg {
inline constexpr const char *MemoryNoVacuum = "内存数据库不可收缩";
inline constexpr const char *NotOpen = "数据库未打开";
inline constexpr const char *PasswordNotChanged = "修改数据库密码失败";
} // namespace KvDbMsg
