#include "sqlite/LiteConnection.h"
#include "sqlite/LiteKeyGuard.h"
#include "sqlite/LiteOpenStatements.h"

#include "sqlite/LiteCommand.h"
#include "sqlite/LiteTransaction.h"

#include <atomic>

namespace {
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

void TLiteConnection::Connect()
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
        // Read and write, created when missing: what the default open does.
        constexpr int ReadWriteCreate = 0x2 | 0x4;
        const int rc = Vfs.empty() ? Lite.open(Database.c_str(), &handle)
                                   : Lite.open_v2(Database.c_str(), &handle, ReadWriteCreate, Vfs.c_str());
        FHandle = handle;
        if (handle)
            NoteEngineHandleOpened();
        CheckResult(rc);
        // Before any statement: SQL text never changes the key.
        GuardKeyChanges(FHandle, GuardKeySettings);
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
            Lite.close(FHandle);
            NoteEngineHandleClosed();
            ForgetKeyGuard(FHandle);
            FHandle = nullptr;
        }
        FConnected = false;
        g_activeConnectionCount.fetch_sub(1);
        throw;
    }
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
            // Closing the handle rolls back what it had open; a sharer no longer takes part either.
            C.FInternalTransaction->InheritActive(false);
            if (Owned)
                g_activeConnectionCount.fetch_sub(1);
        }
    } forget{*this, owned};
    if (owned) {
        if (FInternalCommand)
            FInternalCommand->Unprepare();
        const int rc = Lite.close(handle);
        // A refused close leaves the handle open: the library stays loaded, and its guard stays.
        if (rc == SQLITE_OK_CODE) {
            NoteEngineHandleClosed();
            ForgetKeyGuard(handle);
        }
        CheckResult(rc);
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
    if (UnguardedKeyChange(FHandle, sql)) {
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
    // A lock it could not get the engine calls "not an error".
    reason = IsEngineLockError(rc) ? LiteMsg::KeyChangeBusy : GetEngineErrorText(FHandle);
    return TLiteKeyChange::Refused;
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
    if (const auto filename = EngineEntryPoint<const char *(*)(sqlite3 *, const char *)>("sqlite3_db_filename")) {
        const char *name = filename(FHandle, "main");
        return name && *name;
    }
    return !Database.empty() && Database != ":memory:";
}

bool TLiteConnection::ExecSqlCommand(const std::string &sql)
{
    std::lock_guard guard(Lock());
    RequireOpen();
    RefuseKeyChangeWhileReading(FHandle, sql);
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
