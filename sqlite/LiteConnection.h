#pragma once
// One open database file: opens and keys it, learns its encoding, owns the engine handle, and keeps
// every open connection of the process on one engine library file.
#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"
#include "base/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TLiteCommand;
class TLiteTransaction;
struct TLiteKeyGuard;

// Which file a handle had open: a path names it again only while it leads to the same device and inode.
struct TLiteFileId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TLiteFileId &) const = default;
};

// What became of a key change.
enum class TLiteKeyChange {
    Changed,
    // Refused before the engine was called: the connection is as it was.
    NotTried,
    // The engine refused: its handle may be left half changed, and must not write before it opens again.
    Refused,
};

// Numbered connection properties.
enum : int {
    prDatabase = 38,
    prEnableBCD = 41,
    prEnableFMTBCD = 42,
    prLastInsertId = 49,
    prUseUnicode = 1001,
    prClientLibrary = 1002,
    prVfs = 1003,
};

// Encodings as the engine names them, in the order of TKvDbEncodeType.
enum : uint8_t { encUtf8 = 0, encUtf16 = 1, encUtf16le = 2, encUtf16be = 3 };

// How long every connection waits for a lock another connection or program holds before it reports
// the database as busy: long enough for another program's usual transaction to end.
inline constexpr int LiteBusyTimeoutMs = 5000;

class TLiteConnection {
public:
    // Receives an engine error; clearing fail turns the error into the silent EAbort.
    using TErrorHook = std::function<void(ESQLiteError &error, bool &fail)>;

    // A component that owns the connection may pass its own lock, so that one lock guards both.
    explicit TLiteConnection(std::recursive_mutex *lock = nullptr);
    virtual ~TLiteConnection();
    TLiteConnection(const TLiteConnection &) = delete;
    TLiteConnection &operator=(const TLiteConnection &) = delete;

    // Opens Database, created when missing.
    void Connect();
    // Opens Database again on the file the connection had open, never creating one: refused when the path
    // no longer names that file.
    void Reconnect(const TLiteFileId &file);
    void Disconnect();
    bool Connected() const { return FConnected.load(); }
    // Shares other's open handle; never closes it and never counts it.
    void AssignConnect(TLiteConnection *other);

    void ExecInternal(const std::string &sql);
    void CheckResult(int code);
    [[noreturn]] void RaiseEngineError(int code, void *component);

    bool SetProperty(int prop, const TVariant &value);
    TVariant GetProperty(int prop) const;

    std::string ServerVersion() const { return ClientVersion(); }
    std::string ServerVersionFull() const { return ClientVersion(); }
    std::string ClientVersion() const;

    // Operations added for the model and the editors.
    bool ParserSql(const std::string &sql, std::string &msg);
    // False when the engine refuses; reason then takes the engine's words.
    bool ResetPassWord(const std::string &newPwd, std::string *reason = nullptr);
    // The key change itself; reason takes why it did not happen. A changed key becomes Password.
    TLiteKeyChange ChangeKey(const std::string &newPwd, std::string &reason);
    // The handle's main database is a file (not the in-memory or a temporary one).
    bool HoldsFile() const;
    // The file the handle opened, when it is one.
    std::optional<TLiteFileId> OpenedFile() const;
    // The handle's authorizer refuses key pragmas; otherwise their texts are checked before they are prepared.
    bool KeyChangesGuarded() const { return FKeyGuarded; }
    bool ExecSqlCommand(const std::string &sql);
    void UpdateEncodeType();

    sqlite3 *SQLiteHandle() const { return FHandle; }
    bool OwnsHandle() const { return FOwnsHandle; }
    uint8_t EncodeType() const { return FEncodeType; }
    TLiteTransaction &InternalTransaction() { return *FInternalTransaction; }
    TLiteCommand *InternalCommand() const { return FInternalCommand.get(); }

    std::string Username;
    std::string Password;
    void *Component = nullptr;
    TErrorHook ErrorHook;
    bool EnableBCD = false;
    bool EnableFMTBCD = false;
    std::string Database;
    std::string ClientLibrary;
    // The engine's file layer to open the database with; empty for its default.
    std::string Vfs;
    bool UseUnicode = false;
    // SQL text may not change how keys are applied (cipher pragmas and configuration): the connections of
    // registered databases, whose keys the program keeps. Read at Connect.
    bool GuardKeySettings = false;
    int64_t LastInsertId = 0;

    // Guards the connection's engine state when a worker thread and the GUI thread share it.
    std::recursive_mutex &Lock() const { return *FLockRef; }

    // Owning connections open in the process.
    static int ActiveConnectionCount();

private:
    // Opens the handle; with file set, only that existing file.
    void Open(const TLiteFileId *file);
    // Closes an owned handle: what the engine answers. A refused close leaves it open with its guard.
    int CloseHandle(sqlite3 *handle);
    // Why the engine refused a key change, as the user reads it.
    std::string KeyChangeRefusal(int code) const;
    // Raises a clear error instead of handing the engine an empty handle.
    void RequireOpen() const;
    void HandleError(ESQLiteError &error, bool &fail);

    std::atomic<bool> FConnected{false};
    bool FOwnsHandle = true;
    bool FInErrorProcessing = false;
    sqlite3 *FHandle = nullptr;
    // The guard of a handle that cannot keep it itself (see GuardKeyChanges).
    std::unique_ptr<TLiteKeyGuard> FKeptGuard;
    bool FKeyGuarded = false;
    std::optional<TLiteFileId> FOpenedFile;
    uint8_t FEncodeType = encUtf8;
    std::unique_ptr<TLiteCommand> FInternalCommand;
    std::unique_ptr<TLiteTransaction> FInternalTransaction;
    mutable std::recursive_mutex FOwnLock;
    std::recursive_mutex *FLockRef;
};
