#pragma once
// The one owner of every database connection and every registered database object, with the shared
// in-memory database "Memory" and the shared query components of the schema reads.
#include "dac/DbConnection.h"
#include "dac/DbQuery.h"
#include "model/KvObject.h"
#include "model/KvSqliteDataBase.h"

#include <memory>
#include <string>

class TKvSqliteConPool {
public:
    TKvSqliteConPool();
    ~TKvSqliteConPool();
    TKvSqliteConPool(const TKvSqliteConPool &) = delete;
    TKvSqliteConPool &operator=(const TKvSqliteConPool &) = delete;

    // Adds a (closed) database object read from the configuration. A name already registered is
    // refused with the name message.
    TKvSqliteDataBase *AddDb(std::unique_ptr<TKvSqliteDataBase> db);
    // Creates the file (emptying an existing one after the ConfirmOverwriteFile hook agreed) and
    // registers it, connected. Refuses a registered name or file. A relative path is taken in the working
    // folder, here and in RegisterDb, and the database keeps it made absolute (DbFilePath).
    TKvSqliteDataBase *CreateDb(const std::string &FileName, const std::string &DbName, const std::string &Pwd);
    // Registers an existing file under a name (blank: the file name up to its first '.') and connects it.
    TKvSqliteDataBase *RegisterDb(const std::string &FileName, const std::string &DbName, const std::string &Pwd);
    // Removes a registered database and its connection and frees the object. The in-memory database
    // cannot be unregistered (false); an object the pool does not hold is left alone (true).
    bool UnRegisterDb(TKvSqliteDataBase *db);
    // The registered database of that name (case aside), or nullptr.
    TKvSqliteDataBase *FindDb(const std::string &DbName) const { return Databases.Find(DbName); }

    const std::string &ClientLibrary() const { return FClientLibrary; }
    // Gives every connection the library; the first call makes the in-memory connection and database.
    void SetClientLibrary(const std::string &Path);

    TDbConnection *CurrentConnection() const;
    int CurrentIndex() const { return FCurrentIndex; }
    int DbCount() const { return Databases.Count(); }
    TKvSqliteDataBase *Dbs(int Index) const { return Databases.Items(Index); }
    TKvSqliteDataBase *MemoryDb() const { return FMemoryDb.get(); }
    TDbConnection *MemoryConnection() const { return FMemoryConnection.get(); }
    int IndexOfDb(const TKvSqliteDataBase *db) const { return Databases.IndexOfObject(db); }

    // The error handler of every connection: shows the engine message and makes the operation end in
    // the silent abort.
    void OnConnectionError(TDbConnection *Sender, EDbError &E, bool &Fail);

    // The connection recipe: provider, error handler, the two option lines, database and password.
    void SetUpConnection(TDbConnection &connection, const std::string &database, const std::string &password);
    std::unique_ptr<TDbConnection> NewConnection(const std::string &database, const std::string &password);
    // Takes a database's connection into the pool's keeping under its name.
    TDbConnection *AdoptConnection(const std::string &DbName, std::unique_ptr<TDbConnection> connection);
    // Disconnects and frees a connection the pool keeps (by object).
    void FreeConnection(TDbConnection *connection);
    bool OwnsConnection(const TDbConnection *connection) const { return Connections.IndexOfObject(connection) >= 0; }

    // Shared queries: MetaQuery for the table and view lists, the view probe and the PRAGMA reads (the
    // exports switch its connection too), DetailQuery for counts and the index and trigger lists.
    // Main thread only.
    TDbQuery &MetaQuery() { return *FMetaQuery; }
    TDbQuery &DetailQuery() { return *FDetailQuery; }
    // A shared query closed, emptied and switched to connection.
    static TDbQuery &PrepareQuery(TDbQuery &query, TDbConnection &connection);

    TKvOwnedList<TDbConnection> Connections;
    TKvOwnedList<TKvSqliteDataBase> Databases;

private:
    void RefuseRegisteredName(const std::string &DbName) const;
    void RefuseRegisteredFile(const std::string &FileName) const;
    // Config.cfg must be able to keep every registered name and path.
    static void RefuseUnsavable(const std::string &FileName, const std::string &DbName);

    std::unique_ptr<TDbQuery> FMetaQuery;
    std::unique_ptr<TDbQuery> FDetailQuery;
    int FCurrentIndex = -1;
    std::string FClientLibrary;
    std::unique_ptr<TDbConnection> FMemoryConnection;
    std::unique_ptr<TKvSqliteDataBase> FMemoryDb;
};

// Messages of the pool.
namespace KvPoolMsg {
inline constexpr const char *RegisterFailed = "注册数据库失败,数据库可能加密！错误信息：\r\n";
inline constexpr const char *FileMissing = "数据库文件不存在：";
inline constexpr const char *DanglingLink = "不能新建数据库：该文件是指向不存在的文件的符号链接：";
inline constexpr const char *InUse = "另一个程序正在使用该数据库，请稍后再试";
} // namespace KvPoolMsg
