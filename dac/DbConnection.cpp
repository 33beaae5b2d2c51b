#include "dac/DbConnection.h"

#include "dac/DbMetaData.h"
#include "sqlite/TextUtil.h"

#include <algorithm>

TDbConnection::TDbConnection() = default;

TDbConnection::~TDbConnection()
{
    // Clients may unregister while being told; work on a copy.
    const auto clients = ClientsCopy();
    for (IDbConnectionClient *c : clients)
        c->ConnectionDestroying(*this);
    try {
        Disconnect();
    } catch (...) {
        // A destructor cannot report; the provider forgets its handle either way.
    }
}

void TDbConnection::SetDatabase(const std::string &database)
{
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
        else if (SameTextAscii(name, "UseUnicode"))
            p.SetProperty(prUseUnicode, SameTextAscii(TrimText(value), "True"));
    }
    p.ErrorHook = [this](ESQLiteError &error, bool &fail) {
        EDbError wrapper(error);
        if (OnError)
            OnError(this, wrapper, fail);
    };
}

void TDbConnection::Connect()
{
    if (Connected())
        return;
    if (!SameTextAscii(ProviderName, "SQLite"))
        throw EDatabaseError("Provider is not defined");
    if (!FProvider)
        FProvider = std::make_unique<TLiteConnection>();
    ApplyOptions();
    FProvider->Connect();
}

void TDbConnection::Disconnect()
{
    if (!Connected())
        return;
    // Statements left open would keep the engine from closing the handle.
    const auto clients = ClientsCopy();
    for (IDbConnectionClient *c : clients)
        c->ConnectionClosing(*this);
    FProvider->Disconnect();
}

bool TDbConnection::Connected() const { return FProvider && FProvider->Connected(); }

void TDbConnection::AssignConnect(TDbConnection *other)
{
    if (other == this)
        return;
    if (!FProvider)
        FProvider = std::make_unique<TLiteConnection>();
    ApplyOptions();
    FProvider->AssignConnect(other ? other->FProvider.get() : nullptr);
}

TLiteConnection &TDbConnection::RequireProvider()
{
    if (!FProvider || !FProvider->Connected())
        throw Exception(LiteMsg::NotConnected);
    return *FProvider;
}

std::string TDbConnection::ServerVersion() { return RequireProvider().ServerVersion(); }
std::string TDbConnection::ServerVersionFull() { return RequireProvider().ServerVersionFull(); }
std::string TDbConnection::ClientVersion() { return RequireProvider().ClientVersion(); }

bool TDbConnection::ParserSql(const std::string &sql, std::string &msg)
{
    if (!FProvider) {
        msg = LiteMsg::NotConnected;
        return false;
    }
    return FProvider->ParserSql(sql, msg);
}

bool TDbConnection::ResetPassWord(const std::string &newPwd)
{
    if (!FProvider || !Connected())
        return false;
    return FProvider->ResetPassWord(newPwd);
}

bool TDbConnection::ExecSqlCommand(const std::string &sql)
{
    if (!FProvider)
        return false;
    return FProvider->ExecSqlCommand(sql);
}

void TDbConnection::UpdateEncodeType()
{
    if (FProvider)
        FProvider->UpdateEncodeType();
}

void TDbConnection::StartTransaction() { StartTransaction(ilReadCommitted); }

void TDbConnection::StartTransaction(TBaseIsolationLevel level)
{
    TLiteTransaction &t = RequireProvider().InternalTransaction();
    t.IsolationLevel = level;
    t.StartTransaction();
}

void TDbConnection::Commit() { RequireProvider().InternalTransaction().Commit(); }
void TDbConnection::Rollback() { RequireProvider().InternalTransaction().Rollback(); }
bool TDbConnection::InTransaction() const { return FProvider && FProvider->InternalTransaction().Active(); }
void TDbConnection::Savepoint(const std::string &name) { RequireProvider().InternalTransaction().Savepoint(name); }

void TDbConnection::ReleaseSavepoint(const std::string &name)
{
    RequireProvider().InternalTransaction().ReleaseSavepoint(name);
}

void TDbConnection::RollbackToSavepoint(const std::string &name)
{
    RequireProvider().InternalTransaction().RollbackToSavepoint(name);
}

std::vector<IDbConnectionClient *> TDbConnection::ClientsCopy() const
{
    std::lock_guard guard(FClientsLock);
    return FClients;
}

void TDbConnection::RegisterClient(IDbConnectionClient *client)
{
    std::lock_guard guard(FClientsLock);
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
        FClients.push_back(client);
}

void TDbConnection::UnregisterClient(IDbConnectionClient *client)
{
    std::lock_guard guard(FClientsLock);
    FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

std::unique_ptr<TDbMetaData> TDbConnection::CreateMetaData() { return std::make_unique<TDbMetaData>(this); }
