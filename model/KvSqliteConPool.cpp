#include "model/KvSqliteConPool.h"

#include "model/KvHooks.h"
#include "model/KvConfig.h"
#include "model/KvQuote.h"
#include "sqlite/LiteError.h"
#include "base/TextUtil.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// The name a file is registered under when none is given: its file name up to the first '.'.
std::string DerivedName(const std::string &FileName)
{
    const std::string file = fs::path(FileName).filename().string();
    const size_t dot = file.find('.');
    // A file name without a point is a name of its own; an empty name would be no name at all.
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// The path a file given relative to the working folder is opened as: stored so, it names the same file
// at the next start, which reads relative paths in the program folder.
std::string AbsolutePath(const std::string &FileName)
{
    std::error_code ec;
    const fs::path p = FileName.empty() ? fs::path() : fs::absolute(FileName, ec);
    return ec ? FileName : p.string();
}

// Files are the same when their canonical absolute paths are equal (letter case counts on Linux).
std::string CanonicalPath(const std::string &FileName)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(FileName, ec), ec);
    return ec ? FileName : p.string();
}
} // namespace

TKvSqliteConPool::TKvSqliteConPool()
    : FMetaQuery(std::make_unique<TDbQuery>()), FDetailQuery(std::make_unique<TDbQuery>())
{
    // Schema reads need no key detection of their own.
    FMetaQuery->Options.ExtendedFieldsInfo = false;
    FDetailQuery->Options.ExtendedFieldsInfo = false;
}

TKvSqliteConPool::~TKvSqliteConPool()
{
    FMetaQuery.reset();
    FDetailQuery.reset();
    FCurrentIndex = -1;
    // The connections go first: they tell the data sets on them before they close.
    Connections.Clear();
    Databases.Clear();
    FMemoryConnection.reset();
    FMemoryDb.reset();
}

void TKvSqliteConPool::RefuseRegisteredName(const std::string &DbName) const
{
    if (Databases.IndexOf(DbName) >= 0)
        throw Exception("数据库名称\"" + DbName + "\"已经被注册，请重新命名");
}

void TKvSqliteConPool::RefuseUnsavable(const std::string &FileName, const std::string &DbName)
{
    if (!IsXmlSafeText(FileName) || !IsXmlSafeText(DbName))
        throw Exception(KvConfigMsg::UnsafeRegistration);
}

void TKvSqliteConPool::RefuseRegisteredFile(const std::string &FileName) const
{
    const std::string wanted = CanonicalPath(FileName);
    for (int i = 0; i < Databases.Count(); ++i) {
        const TKvSqliteDataBase &db = *Databases.Items(i);
        if (!db.DbFilePath().empty() && CanonicalPath(db.DbFilePath()) == wanted)
            throw Exception("数据库文件\"" + db.DbFilePath() + "\"已经被注册为名称为 “" + db.DbName() + "” 的数据库");
    }
}

TKvSqliteDataBase *TKvSqliteConPool::AddDb(std::unique_ptr<TKvSqliteDataBase> db)
{
    RefuseRegisteredName(db->DbName());
    const std::string key = db->DbName();
    return Databases.Add(key, std::move(db));
}

TKvSqliteDataBase *TKvSqliteConPool::CreateDb(const std::string &GivenFileName, const std::string &DbName,
                                              const std::string &Pwd)
{
    const std::string FileName = AbsolutePath(GivenFileName);
    const std::string name = TrimText(DbName).empty() ? DerivedName(FileName) : DbName;
    RefuseUnsavable(FileName, name);
    RefuseRegisteredName(name);
    RefuseRegisteredFile(FileName);
    std::error_code ec;
    // A link is followed to the file it names: that is the file the question names and the one emptied.
    // One that names nothing would create a file wherever it points, unasked.
    const bool link = fs::is_symlink(FileName, ec);
    if (link && !fs::exists(FileName, ec))
        throw Exception(KvPoolMsg::DanglingLink + FileName);
    const std::string real = link ? fs::canonical(FileName, ec).string() : FileName;
    if (fs::exists(FileName, ec) && fs::file_size(FileName, ec) > 0 && !KvHooks().ConfirmOverwriteFile(real))
        throw EAbort();
    {
        std::ofstream(FileName, std::ios::binary | std::ios::trunc);
    }

    std::unique_ptr<TDbConnection> connection = NewConnection(FileName, Pwd);
    connection->Connect(); // a failure leaves nothing behind in the pool
    auto db = std::make_unique<TKvSqliteDataBase>(this, connection.get());
    db->PutDbName(name);
    db->PutHasPwd(!Pwd.empty());
    db->PutPassword(Pwd);
    db->PutDbFilePath(FileName);
    db->PutIsMainDb(true);
    AdoptConnection(name, std::move(connection));
    FCurrentIndex = Connections.Count() - 1;
    return Databases.Add(name, std::move(db));
}

TKvSqliteDataBase *TKvSqliteConPool::RegisterDb(const std::string &GivenFileName, const std::string &DbName,
                                                const std::string &Pwd)
{
    const std::string FileName = AbsolutePath(GivenFileName);
    RefuseUnsavable(FileName, DbName);
    RefuseRegisteredName(DbName);
    RefuseRegisteredFile(FileName);
    std::string name = DbName;
    if (TrimText(name).empty()) {
        name = DerivedName(FileName);
        RefuseRegisteredName(name);
    }
    std::error_code ec;
    if (!fs::is_regular_file(FileName, ec))
        throw Exception(std::string(KvPoolMsg::FileMissing) + FileName);

    std::unique_ptr<TDbConnection> connection = NewConnection(FileName, Pwd);
    // A lock is no password problem: it is told as another program using the database, in the one
    // message below, instead of the engine's words in a box of their own.
    const TDbConnection::TErrorEvent shown = connection->OnError;
    connection->OnError = [shown](TDbConnection *sender, EDbError &e, bool &fail) {
        if (!IsEngineLockError(e.ErrorCode()) && shown)
            shown(sender, e, fail);
    };
    try {
        connection->Connect();
    } catch (const Exception &e) {
        const auto *engine = dynamic_cast<const EDAError *>(&e);
        const bool locked = engine && IsEngineLockError(engine->ErrorCode());
        throw Exception(KvPoolMsg::RegisterFailed + (locked ? std::string(KvPoolMsg::InUse) : e.Message()));
    }
    connection->OnError = shown;
    FMetaQuery->Close();
    FMetaQuery->SQL.Clear();
    auto db = std::make_unique<TKvSqliteDataBase>(this, connection.get());
    db->PutDbName(name);
    db->PutDbFilePath(FileName);
    db->PutIsMainDb(true);
    db->PutHasPwd(!Pwd.empty());
    db->PutPassword(Pwd);
    AdoptConnection(name, std::move(connection));
    FCurrentIndex = Connections.Count() - 1;
    return Databases.Add(name, std::move(db));
}

bool TKvSqliteConPool::UnRegisterDb(TKvSqliteDataBase *db)
{
    if (!db || db == FMemoryDb.get())
        return db == nullptr;
    if (Databases.IndexOfObject(db) < 0)
        return true;
    try {
        TDbConnection *connection = db->Connection();
        if (connection && OwnsConnection(connection)) {
            db->PutConnection(nullptr);
            FreeConnection(connection);
        } else if (connection && connection == FMemoryConnection.get()) {
            db->ExecSql("DETACH " + KvQuoteText(db->DbName()));
            db->PutConnection(nullptr);
        }
        Databases.Extract(db);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TKvSqliteConPool::SetClientLibrary(const std::string &Path)
{
    if (Path == FClientLibrary)
        return;
    FClientLibrary = Path;
    if (FMemoryConnection) {
        FMemoryConnection->Disconnect();
        SetUpConnection(*FMemoryConnection, ":memory:", {});
    } else {
        auto connection = NewConnection(":memory:", {});
        connection->Connect();
        FMemoryConnection = std::move(connection);
        FMemoryDb = std::make_unique<TKvSqliteDataBase>(this, FMemoryConnection.get());
        FMemoryDb->PutDbName("Memory");
        FMemoryDb->PutIsMemory(true);
        FMemoryDb->PutIsMainDb(true);
    }
    for (int i = 0; i < Connections.Count(); ++i) {
        TDbConnection &c = *Connections.Items(i);
        c.Disconnect();
        SetUpConnection(c, c.Database(), c.Password());
    }
}

TDbConnection *TKvSqliteConPool::CurrentConnection() const
{
    if (FCurrentIndex == -1)
        return FMemoryConnection.get();
    return Connections.Items(FCurrentIndex);
}

void TKvSqliteConPool::OnConnectionError(TDbConnection *, EDbError &E, bool &Fail)
{
    // A statement the user stopped is no error to show; the run's log says it was interrupted.
    if (E.ErrorCode() != SQLITE_INTERRUPT_CODE)
        KvHooks().ShowError(E.Message());
    Fail = false;
}

void TKvSqliteConPool::SetUpConnection(TDbConnection &connection, const std::string &database,
                                       const std::string &password)
{
    connection.ProviderName = "SQLite";
    connection.OnError = [this](TDbConnection *sender, EDbError &e, bool &fail) { OnConnectionError(sender, e, fail); };
    // The program keeps the registered databases' keys: SQL text may not change how a key is applied.
    connection.SpecificOptions = {"ClientLibrary=" + FClientLibrary, "USEUnicode=True", "GuardKeySettings=True"};
    connection.SetDatabase(database);
    connection.SetPassword(password);
}

std::unique_ptr<TDbConnection> TKvSqliteConPool::NewConnection(const std::string &database, const std::string &password)
{
    auto connection = std::make_unique<TDbConnection>();
    SetUpConnection(*connection, database, password);
    return connection;
}

TDbConnection *TKvSqliteConPool::AdoptConnection(const std::string &DbName, std::unique_ptr<TDbConnection> connection)
{
    return Connections.Add(DbName, std::move(connection));
}

void TKvSqliteConPool::FreeConnection(TDbConnection *connection)
{
    const int i = Connections.IndexOfObject(connection);
    if (i < 0)
        return;
    // The current entry keeps pointing at the same connection; a removed one points nowhere.
    if (i < FCurrentIndex)
        --FCurrentIndex;
    else if (i == FCurrentIndex)
        FCurrentIndex = INT_MIN;
    std::unique_ptr<TDbConnection> owned = Connections.Extract(connection);
    owned->Disconnect();
}

TDbQuery &TKvSqliteConPool::PrepareQuery(TDbQuery &query, TDbConnection &connection)
{
    query.Close();
    query.SQL.Clear();
    query.SetConnection(&connection);
    return query;
}
