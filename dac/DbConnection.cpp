#include "dac/DbConnection.h"

#include "dac/DbMetaData.h"
#include "base/TextUtil.h"

TDbConnection::TDbConnection() = default;

TDbConnection::~TDbConnection()
{
    std::lock_guard guard(FLock);
    ForEachClient([this](IDbConnectionClient *c) { c->NotifyDestroying(*this); });
    {
        std::lock_guard clients(FClientsLock);
        FClients.clear();
        FClientIndex.clear();
    }
    try {
        Disconnect();
    } catch (...) {
        // A destructor cannot report; the provider forgets its handle either way.
    }
}

void TDbConnection::SetDatabase(const std::string &database)
{
    std::lock_guard guard(FLock);
    if (database == FDatabase)
        return;
    Disconnect();
    FDatabase = database;
}

void TDbConnection::ApplyOptions()
{
    TLiteConnection &p = *FProvider;
    p.Component = this;
    p.Database = FDatabase;
    p.Username = Username;
    p.Password = FPassword;
    p.EnableBCD = Options.EnableBCD;
    p.EnableFMTBCD = Options.EnableFMTBCD;
    for (const std::string &line : SpecificOptions) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = TrimText(line.substr(0, eq));
        const std::string value = line.substr(eq + 1);
        if (SameTextAscii(name, "ClientLibrary"))
            p.SetProperty(prClientLibrary, value);
        else if (SameTextAscii(name, "Vfs"))
            p.SetProperty(prVfs, TrimText(value));
        else if (SameTextAscii(name, "UseUnicode"))
            p.SetProperty(prUseUnicode, SameTextAscii(TrimText(value), "True"));
        else if (SameTextAscii(name, "GuardKeySettings"))
            p.GuardKeySettings = SameTextAscii(TrimText(value), "True");
    }
    p.ErrorHook = [this](ESQLiteError &error, bool &fail) {
        EDbError wrapper(error);
        if (OnError)
            OnError(this, wrapper, fail);
    };
}

void TDbConnection::Connect()
{
    std::lock_guard guard(FLock);
    if (Connected())
        return;
    if (!SameTextAscii(ProviderName, "SQLite"))
        throw EDatabaseError("Provider is not defined");
    EnsureProvider();
    ApplyOptions();
    FProvider->Connect();
}

void TDbConnection::Disconnect()
{
    // A fetch in progress on another thread holds the lock: the disconnect waits for it.
    std::lock_guard guard(FLock);
    if (!Connected())
        return;
    // Statements left open would keep the engine from closing the handle.
    ForEachClient([this](IDbConnectionClient *c) { c->NotifyClosing(*this); });
    FProvider->Disconnect();
}

bool TDbConnection::Connected() const
{
    std::lock_guard guard(FLock);
    return FProvider && FProvider->Connected();
}

TLiteConnection *TDbConnection::Provider() const
{
    std::lock_guard guard(FLock);
    return FProvider.get();
}

TLiteConnection &TDbConnection::EnsureProvider()
{
    if (!FProvider)
        FProvider = std::make_unique<TLiteConnection>(&FLock);
    return *FProvider;
}

void TDbConnection::AssignConnect(TDbConnection *other)
{
    if (other == this)
        return;
    std::lock_guard guard(FLock);
    EnsureProvider();
    ApplyOptions();
    FProvider->AssignConnect(other ? other->FProvider.get() : nullptr);
}

TLiteConnection &TDbConnection::RequireProvider()
{
    // The caller holds FLock.
    if (!FProvider || !FProvider->Connected())
        throw Exception(LiteMsg::NotConnected);
    return *FProvider;
}

std::string TDbConnection::ServerVersion()
{
    std::lock_guard guard(FLock);
    return RequireProvider().ServerVersion();
}

std::string TDbConnection::ServerVersionFull()
{
    std::lock_guard guard(FLock);
    return RequireProvider().ServerVersionFull();
}

std::string TDbConnection::ClientVersion()
{
    std::lock_guard guard(FLock);
    return RequireProvider().ClientVersion();
}

bool TDbConnection::ParserSql(const std::string &sql, std::string &msg)
{
    std::lock_guard guard(FLock);
    if (!FProvider) {
        msg = LiteMsg::NotConnected;
        return false;
    }
    return FProvider->ParserSql(sql, msg);
}

bool TDbConnection::ResetPassWord(const std::string &newPwd, std::string *reason)
{
    std::lock_guard guard(FLock);
    if (!FProvider || !Connected()) {
        if (reason)
            *reason = LiteMsg::NotConnected;
        return false;
    }
    std::string why;
    const TLiteKeyChange result = FProvider->ChangeKey(newPwd, why);
    if (result == TLiteKeyChange::Changed)
        FPassword = newPwd; // the key a reconnect needs from now on
    else if (result == TLiteKeyChange::Refused && FProvider->HoldsFile())
        ReopenUnderFileKey(why);
    if (reason)
        *reason = why;
    return result == TLiteKeyChange::Changed;
}

void TDbConnection::ReopenUnderFileKey(std::string &why)
{
    // A refused key change can leave the engine's handle half changed: writes through it would destroy
    // the file. Before anything else uses it, the connection opens again under the key the file still
    // has, without a box of its own: the caller reports the refusal. (Never an in-memory database: it
    // would come back empty.) Only the file it had open: a path that names none, or another, is left alone.
    struct QuietScope {
        TErrorEvent &Event;
        TErrorEvent Saved;
        ~QuietScope() { Event = std::move(Saved); }
    } quiet{OnError, std::move(OnError)};
    OnError = nullptr;
    const std::optional<TLiteFileId> file = FProvider->OpenedFile();
    try {
        // A refused close still leaves the connection closed: it forgets the handle.
        Disconnect();
        if (!file)
            throw Exception(LiteMsg::FileNoLongerThere);
        ApplyOptions();
        FProvider->Reconnect(*file);
    } catch (const std::exception &e) {
        why += std::string("\r\n") + LiteMsg::ReopenFailed + e.what();
    }
}

bool TDbConnection::ExecSqlCommand(const std::string &sql)
{
    std::lock_guard guard(FLock);
    if (!FProvider)
        return false;
    return FProvider->ExecSqlCommand(sql);
}

void TDbConnection::UpdateEncodeType()
{
    std::lock_guard guard(FLock);
    if (FProvider)
        FProvider->UpdateEncodeType();
}

void TDbConnection::StartTransaction() { StartTransaction(ilReadCommitted); }

void TDbConnection::StartTransaction(TBaseIsolationLevel level)
{
    std::lock_guard guard(FLock);
    TLiteTransaction &t = RequireProvider().InternalTransaction();
    t.IsolationLevel = level;
    t.StartTransaction();
}

void TDbConnection::Commit()
{
    std::lock_guard guard(FLock);
    RequireProvider().InternalTransaction().Commit();
}

void TDbConnection::Rollback()
{
    std::lock_guard guard(FLock);
    RequireProvider().InternalTransaction().Rollback();
}

bool TDbConnection::InTransaction() const
{
    std::lock_guard guard(FLock);
    return FProvider && FProvider->InternalTransaction().Active();
}

void TDbConnection::Savepoint(const std::string &name)
{
    std::lock_guard guard(FLock);
    RequireProvider().InternalTransaction().Savepoint(name);
}

void TDbConnection::ReleaseSavepoint(const std::string &name)
{
    std::lock_guard guard(FLock);
    RequireProvider().InternalTransaction().ReleaseSavepoint(name);
}

void TDbConnection::RollbackToSavepoint(const std::string &name)
{
    std::lock_guard guard(FLock);
    RequireProvider().InternalTransaction().RollbackToSavepoint(name);
}

template <typename F> void TDbConnection::ForEachClient(F &&tell)
{
    // Under the lock: a client cannot be destroyed while it is told. One that unregisters while told
    // (on this thread) is still alive, so the copy stays valid.
    std::lock_guard guard(FClientsLock);
    const std::vector<IDbConnectionClient *> clients(FClients.begin(), FClients.end());
    for (IDbConnectionClient *c : clients)
        tell(c);
}

void TDbConnection::RegisterClient(IDbConnectionClient *client)
{
    std::lock_guard guard(FClientsLock);
    if (FClientIndex.count(client) == 0)
        FClientIndex.emplace(client, FClients.insert(FClients.end(), client));
}

void TDbConnection::UnregisterClient(IDbConnectionClient *client)
{
    std::lock_guard guard(FClientsLock);
    const auto it = FClientIndex.find(client);
    if (it == FClientIndex.end())
        return;
    FClients.erase(it->second);
    FClientIndex.erase(it);
}

std::unique_ptr<TDbMetaData> TDbConnection::CreateMetaData() { return std::make_unique<TDbMetaData>(this); }
