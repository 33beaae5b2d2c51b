#pragma once
// The connection component: provider "SQLite", a database file, a password, the provider options and the
// OnError event. It makes the provider connection on the first connect and keeps it.
#include "dac/DbError.h"
#include "sqlite/LiteConnection.h"
#include "sqlite/LiteTransaction.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class TDbConnection;
class TDbMetaData;

// A data set or statement component that works on a connection. The connection tells it before it
// disconnects (so that no statement is open when the handle closes) and before it is destroyed.
// The connection calls through plain function pointers, not virtual functions: a disconnect on one
// thread may tell a client that another thread is still constructing or destroying.
class IDbConnectionClient {
public:
    using TNotify = void (*)(IDbConnectionClient &client, TDbConnection &connection);
    IDbConnectionClient(TNotify closing, TNotify destroying) : FClosing(closing), FDestroying(destroying) {}
    void NotifyClosing(TDbConnection &connection) { FClosing(*this, connection); }
    void NotifyDestroying(TDbConnection &connection) { FDestroying(*this, connection); }

private:
    TNotify FClosing;
    TNotify FDestroying;
};

class TDbConnection {
public:
    using TErrorEvent = std::function<void(TDbConnection *Sender, EDbError &E, bool &Fail)>;

    struct TOptions {
        bool EnableBCD = false;
        bool EnableFMTBCD = false;
    };

    TDbConnection();
    ~TDbConnection();
    TDbConnection(const TDbConnection &) = delete;
    TDbConnection &operator=(const TDbConnection &) = delete;

    std::string ProviderName;
    std::string Username;
    // Provider options, one "Name=Value" per line; names are matched without regard to case.
    std::vector<std::string> SpecificOptions;
    TOptions Options;
    TErrorEvent OnError;

    const std::string &Database() const { return FDatabase; }
    // Changing the database of an open connection disconnects it first.
    void SetDatabase(const std::string &database);
    const std::string &Password() const { return FPassword; }
    void SetPassword(const std::string &password) { FPassword = password; }

    void Connect();
    void Disconnect();
    bool Connected() const;
    void SetConnected(bool value) { value ? Connect() : Disconnect(); }
    // Shares the open handle of other (nothing else is copied).
    void AssignConnect(TDbConnection *other);

    std::string ServerVersion();
    std::string ServerVersionFull();
    std::string ClientVersion();

    // Operations added for the model and the editors (also offered to scripts).
    bool ParserSql(const std::string &sql, std::string &msg);
    // False when not connected or refused; reason then takes the engine's words. After a refusal of the
    // engine's on a file database the connection has been opened again under the file's key, or is
    // closed when that failed (reason says so). A changed key becomes the connection's password.
    bool ResetPassWord(const std::string &newPwd, std::string *reason = nullptr);
    bool ExecSqlCommand(const std::string &sql);
    void UpdateEncodeType();

    void StartTransaction();
    void StartTransaction(TBaseIsolationLevel level);
    void Commit();
    void Rollback();
    bool InTransaction() const;
    void Savepoint(const std::string &name);
    void ReleaseSavepoint(const std::string &name);
    void RollbackToSavepoint(const std::string &name);

    // A metadata data set on this connection; the caller owns it.
    std::unique_ptr<TDbMetaData> CreateMetaData();

    // The provider connection: none before the first connect, kept after a disconnect.
    TLiteConnection *Provider() const;
    // The connection's lock, shared with its provider. Connecting, disconnecting, option changes and
    // every fetch take it, so a worker thread and the GUI thread may share the connection.
    std::recursive_mutex &Lock() const { return FLock; }

    // Expires when the connection is destroyed: scripts hold connections they do not own by it.
    std::weak_ptr<void> AliveToken() const { return FAlive; }

    void RegisterClient(IDbConnectionClient *client);
    void UnregisterClient(IDbConnectionClient *client);

private:
    void ApplyOptions();
    TLiteConnection &RequireProvider();
    // Closes and opens the connection again after a refused key change; a failure is added to why.
    void ReopenUnderFileKey(std::string &why);

    std::string FDatabase;
    std::string FPassword;
    mutable std::recursive_mutex FLock;
    std::unique_ptr<TLiteConnection> FProvider;
    std::shared_ptr<char> FAlive = std::make_shared<char>(0);
    // In the order they registered; the index finds one in constant time, so that freeing many data sets
    // stays linear.
    std::list<IDbConnectionClient *> FClients;
    std::unordered_map<IDbConnectionClient *, std::list<IDbConnectionClient *>::iterator> FClientIndex;
    // Held while the clients are told, so that none is destroyed meanwhile (its destructor
    // unregisters it first).
    mutable std::recursive_mutex FClientsLock;
    template <typename F> void ForEachClient(F &&tell);
    TLiteConnection &EnsureProvider();
};
