#pragma once
// One database known to the program: a registered file, a new one, or the pool's in-memory database.
// The pool owns it and its connection; it owns its table and view objects.
#include "model/KvSchemaCache.h"
#include "model/KvDbEnums.h"
#include "model/KvObject.h"
#include "model/KvSqliteTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TDbConnection;
class TKvSqliteConPool;
class TKvSqliteDataBase;

// Progress of a backup or restore: the fraction done, 0 to 1.
using TKvProgressEvent = std::function<void(TKvSqliteDataBase *Sender, float Progress)>;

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

    // Writes the documentation workbook (.xls): one sheet per user table of Tables as last read, listing
    // each column's name and type. Written under a temporary name and renamed at the end, so an error
    // leaves no file and an existing one untouched; raises Exception with the reason.
    void CreateDbDocument(const std::string &DocFileName);

    // Schema reading: the table list (with the two pseudo tables first) and the view list.
    void RefreshTables();
    bool RefreshViews();

    // PRAGMA properties. A closed database answers fixed values; writes on a closed database, and the
    // size writes once the lists hold entries, do nothing.
    bool GetAutoVacuumDb();
    void PutAutoVacuumDb(bool value);
    bool Getcase_sensitive_like();
    void Putcase_sensitive_like(bool value);
    int GetPageSize();
    void PutPageSize(int value);
    int GetBufferPageCount();
    void PutBufferPageCount(int value);
    TKvsynchronousModule GetsynchronousMod();
    void PutsynchronousMod(TKvsynchronousModule value);
    TKvTmpSaveModule GetTmpTbSaveMod();
    void PutTmpTbSaveMod(TKvTmpSaveModule value);
    std::string GetTmpSavePath();
    void PutTmpSavePath(const std::string &value);
    TKvDbEncodeType GetEncodeType();
    void PutEncodeType(TKvDbEncodeType value);

    // Backup and restore. A backup holds the database as the engine reads it when the backup starts
    // (an encrypted database stays encrypted under its key); a closed encrypted database needs the
    // password of this run. Restore inflates the backup beside the database, has the engine check all
    // of it (under the key where encrypted) and only then replaces the database file by a rename;
    // false (with the reason shown) when the file is not a usable backup, which then leaves the
    // database as it was. Damaged files raise.
    void BackupDb(const std::string &BackFile, bool OverOldFile = true);
    bool RestoreDb(const std::string &BackFile);
    // The most content a restore may inflate; 0 (the default) means the free space of the database's
    // folder.
    void SetRestoreSpaceLimit(uint64_t bytes);
    TKvProgressEvent OnBackupProgress;
    TKvProgressEvent OnRestoreProgress;
    int64_t TotalBytes = 0;
    bool BackingUp = false;
    // A backup or restore of this database is running (other commands on it must wait).
    bool Busy() const { return FBusy; }
    // The file a backup with OverOldFile false writes when BackFile exists: beside the database, its
    // name up to the first '.', the moment as "YYYY-MM-DD HH-MM-SS", the database's extension.
    std::string NewBackupName(const std::string &moment) const;

    // An object name of this database for a statement: quoted, and qualified when attached.
    std::string QualifiedName(const std::string &name) const;
    // The schema table of this database for a statement.
    std::string MasterTable() const;
    // Runs one statement on the database's connection, connecting it again when a library change
    // disconnected it. Engine errors go to the pool's handler and end in EAbort.
    bool ExecSql(const std::string &sql);
    // The connection, connected; raises when the database is closed.
    TDbConnection &LiveConnection();
    // The index and trigger rows of the schema, read again only when the schema version has changed.
    // Inside a TKvSchemaRefresh the version is read once.
    const TKvSchemaCache &SchemaRows();

private:
    std::optional<std::string> ReadPragma(const std::string &sql);
    int ReadPragmaInt(const std::string &sql);
    bool WritablePragmaSize() const;
    void WritePragma(bool allowed, const std::string &sql);
    // A connection of its own on the database file, keyed when the file is encrypted; raises keyUnknown
    // when it is and this run has no password for it, and the reader's error when the file is missing.
    std::unique_ptr<TDbConnection> OwnFileConnection(const char *keyUnknown);

    TKvSqliteConPool *FPool;
    TDbConnection *FConnection;
    bool FIsMainDb = false;
    std::string FDbName;
    std::string FDbFilePath;
    bool FIsMemory = false;
    bool FHasPwd = false;
    std::string FPassword;
    bool FBusy = false;
    uint64_t FRestoreSpaceLimit = 0;
    TKvSchemaCache FSchema;
    int FSchemaRefreshes = 0;
    bool FSchemaChecked = false;
    friend class TKvSchemaRefresh;
};

// One refresh of many tables' indexes and triggers: while it lives, the schema version is read once,
// not once per table (nothing in it changes the schema).
class TKvSchemaRefresh {
public:
    explicit TKvSchemaRefresh(TKvSqliteDataBase &db) : FDb(db) { ++FDb.FSchemaRefreshes; }
    ~TKvSchemaRefresh()
    {
        if (--FDb.FSchemaRefreshes == 0)
            FDb.FSchemaChecked = false;
    }
    TKvSchemaRefresh(const TKvSchemaRefresh &) = delete;
    TKvSchemaRefresh &operator=(const TKvSchemaRefresh &) = delete;

private:
    TKvSqliteDataBase &FDb;
};

// Messages of the database object.
namespace KvDbMsg {
inline constexpr const char *MemoryNoVacuum = "内存数据库不可收缩";
inline constexpr const char *NotOpen = "数据库未打开";
inline constexpr const char *PasswordNotChanged = "修改数据库密码失败";
inline constexpr const char *ClosedAfterKeyChange = "数据库已关闭，请重新打开后再使用。";
// The engine library has no key functions ("SQLite function is not linked").
inline constexpr const char *KeylessEngine = "当前的 SQLite 引擎库不支持加密，无法打开或修改带密码的数据库";
inline constexpr const char *NotBackup = "不是有效的Sqlite数据库备份文件！";
inline constexpr const char *NotSqliteContent = "备份文件中的内容不是Sqlite数据库";
inline constexpr const char *BackupKeyMismatch = "备份中的数据库无法用当前密码打开";
inline constexpr const char *MemoryNoBackup = "内存数据库不能备份";
inline constexpr const char *MemoryNoRestore = "内存数据库不能还原";
inline constexpr const char *MemoryNoUnregister = "内存数据库不能注销";
inline constexpr const char *BackupOntoItself = "备份文件不能是数据库文件本身";
inline constexpr const char *BackupOntoJournal = "备份文件不能是数据库的日志文件（-journal、-wal 或 -shm）";
inline constexpr const char *Busy = "数据库正在备份或还原，请稍后";
inline constexpr const char *KeyedTempStore =
    "加密的数据库不能把临时表与临时索引存放到临时文件中：文件中会是解密后的数据，所以它们只存放在内存中";
inline constexpr const char *KeyUnknownBackup =
    "数据库已加密，本次运行中还没有输入它的密码：请先用密码打开数据库，再备份";
inline constexpr const char *KeyUnknownRestore =
    "数据库已加密，本次运行中还没有输入它的密码：请先用密码打开数据库，再还原";
inline constexpr const char *BackupContentDamaged = "备份中的数据库已损坏，数据库未被改动：";
inline constexpr const char *RestoreInUse = "另一个程序正在使用数据库，还原未能进行，数据库未被改动";
inline constexpr const char *RestorePageSize =
    "数据库处于WAL模式，且页大小与备份中的数据库不同，引擎无法还原，数据库未被改动";
inline constexpr const char *RestoreFailed = "还原失败，数据库未被改动：";
inline constexpr const char *LiveJournal =
    "数据库文件旁有其他程序未完成的日志文件（-journal 或 -wal），还原会损坏数据库，已取消";
} // namespace KvDbMsg
