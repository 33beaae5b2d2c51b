// Backup and restore of a database file. The live file is never decrypted and never replaced before the
// whole backup has been inflated and checked beside it.
#include "dac/DbConnection.h"
#include "model/KvBackupFile.h"
#include "model/KvHooks.h"
#include "model/KvSideFile.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteError.h"
#include "sqlite/TextUtil.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// True while the flag's owner runs; cleared on every way out.
struct BusyScope {
    bool &Flag;
    explicit BusyScope(bool &flag) : Flag(flag) { Flag = true; }
    ~BusyScope() { Flag = false; }
};

bool SameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

mode_t FileMode(const std::string &path, mode_t fallback)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

std::string LocalMoment()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm {};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &tm);
    return text;
}

// Keeps the database file still while it is read: no other writer until the end of the scope.
class WriteLockScope {
public:
    explicit WriteLockScope(TKvSqliteDataBase &db) : FDb(db) { db.LiveConnection().ExecSqlCommand("BEGIN IMMEDIATE"); }
    ~WriteLockScope()
    {
        try {
            FDb.LiveConnection().ExecSqlCommand("COMMIT");
        } catch (const Exception &) {
        }
    }

private:
    TKvSqliteDataBase &FDb;
};

// A connection of the pool's recipe on a side file, reporting failures as exceptions instead of boxes.
std::unique_ptr<TDbConnection> QuietConnection(TKvSqliteConPool &pool, const std::string &file, const std::string &key)
{
    std::unique_ptr<TDbConnection> c = pool.NewConnection(file, key);
    c->OnError = nullptr;
    return c;
}

void CopyFile(const std::string &source, TKvSideFile &target)
{
    TKvFileReader in(source);
    std::vector<char> buf(1 << 20);
    while (const size_t n = in.Read(buf.data(), buf.size()))
        target.Write(buf.data(), n);
    target.Finish(false);
}

} // namespace

std::string TKvSqliteDataBase::NewBackupName(const std::string &moment) const
{
    const fs::path db(FDbFilePath);
    const std::string name = db.filename().string();
    const size_t firstDot = name.find('.');
    const size_t lastDot = name.rfind('.');
    const std::string stem = name.substr(0, firstDot);
    const std::string ext = lastDot == std::string::npos ? std::string() : name.substr(lastDot);
    return (db.parent_path() / (stem + moment + ext)).string();
}

void TKvSqliteDataBase::BackupDb(const std::string &BackFile, bool OverOldFile)
{
    if (FIsMemory || FDbFilePath.empty())
        throw Exception(KvDbMsg::MemoryNoBackup);
    if (FBusy)
        throw Exception(KvDbMsg::Busy);
    std::error_code ec;
    const std::string target = fs::exists(BackFile, ec) && !OverOldFile ? NewBackupName(LocalMoment()) : BackFile;
    if (SameFile(target, FDbFilePath))
        throw Exception(KvDbMsg::BackupOntoItself);
    BusyScope busy(FBusy);
    BackingUp = true;

    const bool open = Active() && FConnection != FPool->MemoryConnection();
    TKvSideFile out(target, FileMode(FDbFilePath, 0644));
    std::unique_ptr<TKvSideFile> plainCopy;
    std::unique_ptr<WriteLockScope> lock;
    std::unique_ptr<TKvFileReader> keepOpen;
    std::string source = FDbFilePath;
    if (open) {
        // In WAL mode the file itself holds every committed page only after a checkpoint.
        if (SameTextAscii(ReadPragma("PRAGMA journal_mode;").value_or(std::string()), "wal"))
            ReadPragma("PRAGMA wal_checkpoint(TRUNCATE);");
        lock = std::make_unique<WriteLockScope>(*this);
        // A descriptor of ours on the database file must stay open until the lock ends: closing it would
        // drop the engine's own locks on the file (they belong to the process, not to the descriptor).
        keepOpen = std::make_unique<TKvFileReader>(FDbFilePath);
        if (!FPassword.empty()) {
            plainCopy = std::make_unique<TKvSideFile>(target, 0600);
            CopyFile(FDbFilePath, *plainCopy);
            lock.reset();
            keepOpen.reset();
            std::unique_ptr<TDbConnection> c = QuietConnection(*FPool, plainCopy->Path(), FPassword);
            c->Connect();
            if (!c->ResetPassWord({}))
                throw Exception(KvDbMsg::PasswordNotChanged);
            c->Disconnect();
            source = plainCopy->Path();
        }
    }
    TotalBytes = static_cast<int64_t>(fs::file_size(source, ec));
    KvWriteBackup(source, out, [this](uint64_t takenIn) {
        if (BackingUp && OnBackupProgress && TotalBytes > 0)
            OnBackupProgress(this, static_cast<float>(static_cast<double>(takenIn - KvBackup::MarkerSize) /
                                                      static_cast<double>(TotalBytes)));
        KvHooks().ProcessMessages();
    });
    lock.reset();
    keepOpen.reset();
    out.ReplaceTarget();
}

bool TKvSqliteDataBase::RestoreDb(const std::string &BackFile)
{
    if (FIsMemory || FDbFilePath.empty())
        throw Exception(KvDbMsg::MemoryNoRestore);
    if (FBusy)
        throw Exception(KvDbMsg::Busy);
    BusyScope busy(FBusy);
    BackingUp = false;
    std::error_code ec;
    TotalBytes = static_cast<int64_t>(fs::file_size(BackFile, ec));

    TKvSideFile temp(FDbFilePath, FileMode(FDbFilePath, 0644));
    const TKvBackupRead read = KvReadBackup(BackFile, temp, [this](double fraction) {
        if (OnRestoreProgress)
            OnRestoreProgress(this, static_cast<float>(fraction));
        KvHooks().ProcessMessages();
    });
    if (read == TKvBackupRead::NotBackup) {
        KvHooks().ShowError(KvDbMsg::NotBackup);
        return false;
    }
    temp.Finish();

    // The content must be an SQLite file: plain, or one the database's key opens.
    char header[16] = {};
    const auto size = fs::file_size(temp.Path(), ec);
    if (size > 0) {
        TKvFileReader in(temp.Path());
        in.Read(header, sizeof header);
    }
    const bool plain = size == 0 || std::memcmp(header, "SQLite format 3", 16) == 0;
    try {
        if (plain && !FPassword.empty()) {
            // The database keeps its key: the restored file gets it before it takes the database's place.
            std::unique_ptr<TDbConnection> c = QuietConnection(*FPool, temp.Path(), {});
            c->Connect();
            if (!c->ResetPassWord(FPassword))
                throw Exception(KvDbMsg::PasswordNotChanged);
            c->Disconnect();
        } else if (!plain && !FPassword.empty()) {
            std::unique_ptr<TDbConnection> c = QuietConnection(*FPool, temp.Path(), FPassword);
            c->Connect();
            c->Disconnect();
        }
    } catch (const Exception &) {
        KvHooks().ShowError(plain ? KvDbMsg::PasswordNotChanged : KvDbMsg::BackupKeyMismatch);
        return false;
    }
    if (!plain && FPassword.empty() && !FHasPwd) {
        KvHooks().ShowError(KvDbMsg::NotSqliteContent);
        return false;
    }

    const bool wasConnected = Active() && FConnection->Connected();
    if (wasConnected)
        FConnection->Disconnect();
    try {
        temp.ReplaceTarget();
    } catch (...) {
        if (wasConnected)
            FConnection->Connect();
        throw;
    }
    if (wasConnected)
        FConnection->Connect();
    return true;
}
