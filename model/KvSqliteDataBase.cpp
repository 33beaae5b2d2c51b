#include "model/KvSqliteDataBase.h"

#include "dac/DbConnection.h"
#include "model/KvHooks.h"
#include "model/KvQuote.h"
#include "model/KvSqliteConPool.h"
#include "sqlite/LiteError.h"

#include <filesystem>

TKvSqliteDataBase::TKvSqliteDataBase(TKvSqliteConPool *pool, TDbConnection *connection)
    : FPool(pool), FConnection(connection)
{}

TKvSqliteDataBase::~TKvSqliteDataBase()
{
    ClearTables();
    ClearViews();
}

bool TKvSqliteDataBase::Open(const std::string &APwd)
{
    if (Active())
        return false;
    // A missing file would silently become a new empty database.
    std::error_code ec;
    if (FDbFilePath.empty() || !std::filesystem::is_regular_file(FDbFilePath, ec))
        return false;
    std::unique_ptr<TDbConnection> connection = FPool->NewConnection(FDbFilePath, {});
    FIsMainDb = true;
    if (FHasPwd) {
        connection->SetPassword(APwd);
        FPassword = APwd;
    } else {
        FPassword.clear();
    }
    try {
        connection->Connect();
        FConnection = FPool->AdoptConnection(FDbName, std::move(connection));
        return true;
    } catch (const Exception &e) {
        // An engine without keys cannot open a keyed database at all; no password would be right.
        if (e.Message() == LiteMsg::NotLinked && FHasPwd && !APwd.empty())
            throw Exception(KvDbMsg::KeylessEngine);
    }
    FPassword.clear(); // a key that did not open the file is no key in use
    if (!(FHasPwd && !APwd.empty())) {
        if (!APwd.empty())
            FHasPwd = true;
        return false;
    }
    // The database may have no key after all: one more attempt without it.
    FHasPwd = false;
    connection->SetPassword({});
    try {
        connection->Connect();
        FPassword.clear();
        FConnection = FPool->AdoptConnection(FDbName, std::move(connection));
        return true;
    } catch (const Exception &) {
        FHasPwd = true;
        return false;
    }
}

bool TKvSqliteDataBase::Close()
{
    if (!Active())
        return true;
    if (FConnection == FPool->MemoryConnection()) {
        try {
            ExecSql("DETACH " + KvQuoteText(FDbName));
        } catch (const Exception &) {
            return false;
        }
        FConnection = nullptr;
        return true;
    }
    TDbConnection *connection = FConnection;
    FConnection = nullptr;
    try {
        FPool->FreeConnection(connection);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

void TKvSqliteDataBase::ReSetPwd(const std::string &APwd)
{
    if (!Active())
        throw Exception(KvDbMsg::NotOpen);
    if (FConnection == FPool->MemoryConnection() && !FIsMemory) {
        // An attached database first gets its own connection, under its current key.
        ExecSql("DETACH " + KvQuoteText(FDbName));
        std::unique_ptr<TDbConnection> own = FPool->NewConnection(FDbFilePath, FPassword);
        try {
            own->Connect();
        } catch (...) {
            FConnection = FPool->MemoryConnection();
            throw;
        }
        FConnection = FPool->AdoptConnection(FDbName, std::move(own));
        FIsMainDb = true;
    }
    TDbConnection &connection = LiveConnection();
    std::string reason;
    bool changed = false;
    try {
        changed = connection.ResetPassWord(APwd, &reason);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        reason = e.Message() == LiteMsg::NotLinked ? KvDbMsg::KeylessEngine : e.Message();
    }
    // The engine's reason follows, so the user learns why.
    if (!changed) {
        std::string told = std::string(KvDbMsg::PasswordNotChanged) + "\r\n" + reason;
        // The connection could not open again after the refusal: the database is closed, whatever closing
        // it answers, since nothing of that connection can be used.
        if (!connection.Connected()) {
            Close();
            FConnection = nullptr;
            told += std::string("\r\n") + KvDbMsg::ClosedAfterKeyChange;
        }
        throw Exception(told);
    }
    // The next connect (after a library change, a backup or a restore) needs the new key.
    connection.SetPassword(APwd);
    FIsMainDb = true;
    FPassword = APwd;
    FHasPwd = !APwd.empty();
}

bool TKvSqliteDataBase::UnRegister() { return FPool->UnRegisterDb(this); }

TKvSqliteTable *TKvSqliteDataBase::AddTable(std::unique_ptr<TKvSqliteTable> table)
{
    const std::string key = table->TableName();
    return (table->IsView() ? Views : Tables).Add(key, std::move(table));
}

void TKvSqliteDataBase::Delete(TKvSqliteTable *table)
{
    if (table)
        table->Delete();
}

void TKvSqliteDataBase::FreeTable(TKvSqliteTable *table)
{
    if (!Views.Extract(table))
        Tables.Extract(table);
}

bool TKvSqliteDataBase::VaccumDb()
{
    if (FIsMemory)
        throw Exception(KvDbMsg::MemoryNoVacuum);
    if (!Active())
        return false;
    return ExecSql(FIsMainDb ? std::string("VACUUM") : "VACUUM " + KvQuoteName(FDbName));
}

TKvSqliteTable *TKvSqliteDataBase::CreateTable()
{
    const int before = Tables.Count();
    if (!KvHooks().DesignNewTable(*this) || Tables.Count() <= before)
        return nullptr;
    return Tables.Items(Tables.Count() - 1);
}

std::string TKvSqliteDataBase::QualifiedName(const std::string &name) const
{
    return FIsMainDb ? KvQuoteName(name) : KvQuoteName(FDbName) + "." + KvQuoteName(name);
}

std::string TKvSqliteDataBase::MasterTable() const
{
    return FIsMainDb ? std::string("main.sqlite_master") : KvQuoteName(FDbName) + ".sqlite_master";
}

TDbConnection &TKvSqliteDataBase::LiveConnection()
{
    if (!FConnection)
        throw Exception(KvDbMsg::NotOpen);
    if (!FConnection->Connected())
        FConnection->Connect();
    return *FConnection;
}

bool TKvSqliteDataBase::ExecSql(const std::string &sql) { return LiveConnection().ExecSqlCommand(sql); }
