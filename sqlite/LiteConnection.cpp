#include "sqlite/LiteConnection.h"
#include "sqlite/LiteKeyGuard.h"
#include "sqlite/LiteOpenStatements.h"

#include "sqlite/LiteCommand.h"
#include "sqlite/LiteTransaction.h"

#include <atomic>
#include <sys/stat.h>

namespace {
constexpr int EngineReadOnlyCode = 8;
constexpr const char *EngineNoErrorText = "not an error";

std::optional<TLiteFileId> FileIdOf(const std::string &path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return TLiteFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The file of the handle's main database as the engine names it: empty for the in-memory or a temporary
// one; null when the library cannot tell.
const char *MainFileName(sqlite3 *handle)
{
    const auto filename = EngineEntryPoint<const char *(*)(sqlite3 *, const char *)>("sqlite3_db_filename");
    if (!filename)
        return nullptr;
    const char *name = filename(handle, "main");
    return name ? name : "";
}

// The file behind the handle's main database.
std::optional<TLiteFileId> OpenedFileOf(sqlite3 *handle)
{
    const char *name = MainFileName(handle);
    return name && *name ? FileIdOf(name) : std::nullopt;
}

std::mutex &ConnectionCountLock()
{
    static std::mutex lock;
    return lock;
}
std::atomic<int> g_activeConnectionCount{0};

// Finalizes a statement when it goes out of scope.
struct StatementGuard {
    sqlite3_stmt *Stmt = nullptr;
    ~StatementGuard()
    {
        if (Stmt)
            Lite.finalize(Stmt);
    }
};
} // namespace

int TLiteConnection::ActiveConnectionCount() { return g_activeConnectionCount.load(); }

TLiteConnection::TLiteConnection(std::recursive_mutex *lock)
    : FInternalTransaction(std::make_unique<TLiteTransaction>(this)), FLockRef(lock ? lock : &FOwnLock)
{}

TLiteConnection::~TLiteConnection()
{
    try {
        Disconnect();
    } catch (...) {
        // A destructor cannot report; the handle is forgotten either way.
    }
    FInternalCommand.reset();
}

void TLiteConnection::Connect() { Open(nullptr); }

void TLiteConnection::Reconnect(const TLiteFileId &file) { Open(&file); }

void TLiteConnection::Open(const TLiteFileId *file)
{
    std::lock_guard guard(Lock());
    if (FConnected)
        return;
    {
        std::lock_guard countGuard(ConnectionCountLock());
        // Refused while any handle of the library in use is open, even one no connection counts.
        if (!ClientLibrary.empty() && ClientLibrary != EngineLibraryName() &&
            (g_activeConnectionCount.load() > 0 || !SetEngineLibraryName(ClientLibrary)))
            throw Exception(LiteMsg::LibraryDiffers);
        g_activeConnectionCount.fetch_add(1);
    }
    try {
        LoadEngineLibrary();
        FHandle = nullptr;
        sqlite3 *handle = nullptr;
        // Only the file the connection had open: a path that names no file or another one is left alone.
        if (file && FileIdOf(Database) != *file)
            throw Exception(LiteMsg::FileNoLongerThere);
        // Read and write, created when missing: what the default open does; never created again.
        constexpr int ReadWrite = 0x2;
        constexpr int Create = 0x4;
        const char *vfs = Vfs.empty() ? nullptr : Vfs.c_str();
        const int rc = file || vfs ? Lite.open_v2(Database.c_str(), &handle, file ? ReadWrite : ReadWrite | Create, vfs)
                                   : Lite.open(Database.c_str(), &handle);
        FHandle = handle;
        if (handle)
            NoteEngineHandleOpened();
        if (file && rc != SQLITE_OK_CODE)
            throw Exception(LiteMsg::FileNoLongerThere);
        CheckResult(rc);
        // Before any statement: SQL text never changes the key, nor does a file's own schema.
        FKeyGuarded = GuardKeyChanges(FHandle, GuardKeySettings, FKeptGuard);
        if (!ShutOutCipherConfig(FHandle))
            throw Exception(LiteMsg::CipherConfigNotShut);
        FOpenedFile = OpenedFileOf(FHandle);
        if (file && FOpenedFile != *file)
            throw Exception(LiteMsg::FileNoLongerThere);
        Lite.busy_timeout(FHandle, LiteBusyTimeoutMs);
        if (!Password.empty()) {
            if (Lite.key(FHandle, Password.data(), static_cast<int>(Password.size())) != 0)
                throw Exception(LiteMsg::WrongPassword);
            ExecInternal("PRAGMA SYNCHRONOUS=NORMAL;");
            // The engine's temporary files (sorts, VACUUM, rebuilds) would hold decrypted pages.
            ExecInternal("PRAGMA temp_store=MEMORY;");
        }
        ExecInternal("PRAGMA SYNCHRONOUS=NORMAL;");
        FEncodeType = FInternalCommand->ReadEncodeType();
        FConnected = true;
        FOwnsHandle = true;
    } catch (...) {
        if (FHandle) {
            if (FInternalCommand)
                FInternalCommand->Unprepare();
            CloseHandle(FHandle);
            FHandle = nullptr;
        }
        FConnected = false;
        g_activeConnectionCount.fetch_sub(1);
        throw;
    }
}

int TLiteConnection::CloseHandle(sqlite3 *handle)
{
    const int rc = Lite.close(handle);
    FKeyGuarded = false;
    FOpenedFile.reset();
    if (rc != SQLITE_OK_CODE) {
        // The handle stays open, and its authorizer keeps using the guard: it goes with the handle.
        (void)FKeptGuard.release();
        return rc;
    }
    NoteEngineHandleClosed();
    FKeptGuard.reset();
    return rc;
}

void TLiteConnection::Disconnect()
{
    std::lock_guard guard(Lock());
    if (!FConnected)
        return;
    FConnected = false;
    const bool owned = FOwnsHandle;
    sqlite3 *handle = FHandle;
    // Whatever the engine answers, the connection counts as closed and forgets the handle.
    struct Forget {
        TLiteConnection &C;
        bool Owned;
        ~Forget()
        {
            C.FHandle = nullptr;
            C.FOwnsHandle = true;
            C.FKeyGuarded = false;
            // Closing the handle rolls back what it had open; a sharer no longer takes part either.
            C.FInternalTransaction->InheritActive(false);
            if (Owned)
                g_activeConnectionCount.fetch_sub(1);
        }
    } forget{*this, owned};
    if (owned) {
        if (FInternalCommand)
            FInternalCommand->Unprepare();
        // A refused close leaves the handle open: the library stays loaded, and its guard stays.
        CheckResult(CloseHandle(handle));
    }
}

void TLiteConnection::AssignConnect(TLiteConnection *other)
{
    if (other == this)
        return;
    Disconnect();
    if (!other)
        return;
    std::lock_guard guard(Lock());
    Database = other->Database;
    FHandle = other->FHandle;
    FKeyGuarded = other->FKeyGuarded;
    FInternalTransaction->InheritActive(other->FInternalTransaction->Active());
    FConnected = true;
    FOwnsHandle = false;
}

void TLiteConnection::RequireOpen() const
{
    if (!FHandle)
        throw Exception(LiteMsg::NotConnected);
}

void TLiteConnection::ExecInternal(const std::string &sql)
{
    std::lock_guard guard(Lock());
    if (!FInternalCommand) {
        FInternalCommand = std::make_unique<TLiteCommand>();
        FInternalCommand->SetConnection(this);
    }
    FInternalCommand->SetSQL(sql);
    FInternalCommand->Execute();
}

void TLiteConnection::CheckResult(int code)
{
    if (code != SQLITE_OK_CODE)
        RaiseEngineError(code, Component);
}

void TLiteConnection::RaiseEngineError(int code, void *component)
{
    const std::string message = IsEngineLibraryLoaded() ? GetEngineErrorText(FHandle) : std::string();
    ESQLiteError error(code, message);
    error.SetComponent(component);
    bool fail = true;
    HandleError(error, fail);
    if (fail)
        throw error;
    throw EAbort(error.Message());
}

void TLiteConnection::HandleError(ESQLiteError &error, bool &fail)
{
    // An engine error raised while a handler of this connection runs goes straight to the caller.
    if (FInErrorProcessing)
        return;
    FInErrorProcessing = true;
    struct Clear {
        bool &Flag;
        ~Clear() { Flag = false; }
    } clear{FInErrorProcessing};
    if (ErrorHook)
        ErrorHook(error, fail);
}

bool TLiteConnection::SetProperty(int prop, const TVariant &value)
{
    switch (prop) {
    case prDatabase:
        Database = value.AsString();
        return true;
    case prVfs:
        Vfs = value.AsString();
        return true;
    case prEnableBCD:
        EnableBCD = value.AsBoolean();
        return true;
    case prEnableFMTBCD:
        EnableFMTBCD = value.AsBoolean();
        return true;
    case prUseUnicode:
        UseUnicode = value.AsBoolean();
        return true;
    case prClientLibrary:
        ClientLibrary = value.AsString();
        return true;
    default:
        return false;
    }
}

TVariant TLiteConnection::GetProperty(int prop) const
{
    switch (prop) {
    case prDatabase:
        return Database;
    case prLastInsertId: {
        std::lock_guard guard(Lock());
        return LastInsertId;
    }
    case prUseUnicode:
        return UseUnicode;
    case prClientLibrary:
        return ClientLibrary;
    default:
        return {};
    }
}

std::string TLiteConnection::ClientVersion() const
{
    const char *v = Lite.libversion();
    return v ? v : "";
}

bool TLiteConnection::ParserSql(const std::string &sql, std::string &msg)
{
    std::lock_guard guard(Lock());
    if (!FHandle) {
        msg = LiteMsg::NoDatabase;
        return false;
    }
    // Preparing a key change changes the key: without the guard, a check that runs nothing leaves it out.
    if (UnguardedKeyChange(*this, sql)) {
        msg = LiteMsg::KeyChangeNotChecked;
        return false;
    }
    StatementGuard stmt;
    const int rc = Lite.prepare_v2(FHandle, sql.data(), static_cast<int>(sql.size()), &stmt.Stmt, nullptr);
    if (rc == SQLITE_OK_CODE)
        return true;
    msg = GetEngineErrorText(FHandle);
    return false;
}

TLiteKeyChange TLiteConnection::ChangeKey(const std::string &newPwd, std::string &reason)
{
    std::lock_guard guard(Lock());
    if (!FHandle) {
        reason = LiteMsg::NotConnected;
        return TLiteKeyChange::NotTried;
    }
    // With a statement open the engine would leave a file no key opens: refused before anything runs.
    if (HasOpenStatement(FHandle)) {
        reason = LiteMsg::KeyChangeWhileReading;
        return TLiteKeyChange::NotTried;
    }
    // A rekey rewrites every page, through temporary storage where the page layout changes: that storage
    // must never be a file, or it would hold the decrypted pages.
    ExecInternal("PRAGMA temp_store=MEMORY;");
    const int rc = Lite.rekey(FHandle, newPwd.data(), static_cast<int>(newPwd.size()));
    if (rc == SQLITE_OK_CODE) {
        Password = newPwd;
        return TLiteKeyChange::Changed;
    }
    reason = KeyChangeRefusal(rc);
    return TLiteKeyChange::Refused;
}

std::string TLiteConnection::KeyChangeRefusal(int code) const
{
    if (IsEngineLockError(code))
        return LiteMsg::KeyChangeBusy;
    if ((code & 0xFF) == EngineReadOnlyCode)
        return LiteMsg::KeyChangeReadOnly;
    // The engine often leaves its message of the last success ("not an error") behind a refused key change.
    const std::string said = GetEngineErrorText(FHandle);
    if (!said.empty() && said != EngineNoErrorText)
        return said;
    const auto codeText = EngineEntryPoint<const char *(*)(int)>("sqlite3_errstr");
    const char *text = codeText ? codeText(code) : nullptr;
    return text ? std::string(text) : said;
}

bool TLiteConnection::ResetPassWord(const std::string &newPwd, std::string *reason)
{
    std::string why;
    const bool changed = ChangeKey(newPwd, why) == TLiteKeyChange::Changed;
    if (reason)
        *reason = why;
    return changed;
}

bool TLiteConnection::HoldsFile() const
{
    std::lock_guard guard(Lock());
    if (!FHandle)
        return false;
    if (const char *name = MainFileName(FHandle))
        return *name;
    return !Database.empty() && Database != ":memory:";
}

std::optional<TLiteFileId> TLiteConnection::OpenedFile() const
{
    std::lock_guard guard(Lock());
    return FOpenedFile;
}

bool TLiteConnection::ExecSqlCommand(const std::string &sql)
{
    std::lock_guard guard(Lock());
    RequireOpen();
    RefuseKeyChangeWhileReading(*this, sql);
    StatementGuard stmt;
    CheckResult(Lite.prepare_v2(FHandle, sql.c_str(), -1, &stmt.Stmt, nullptr));
    if (!stmt.Stmt)
        throw Exception(LiteMsg::CouldNotPrepare);
    const int rc = Lite.step(stmt.Stmt);
    if (rc != SQLITE_DONE_CODE)
        CheckResult(rc);
    return true;
}

void TLiteConnection::UpdateEncodeType()
{
    std::lock_guard guard(Lock());
    if (!FInternalCommand)
        return;
    RequireOpen();
    FEncodeType = FInternalCommand->ReadEncodeType();
}
