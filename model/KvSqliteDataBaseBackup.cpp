// Backup and restore of a database file. The database is read through the engine, so a backup holds what
// a reader sees in every journal mode; an encrypted database is copied under its own key, so no plaintext
// of it is ever written. The live file is replaced only by a whole backup the engine has checked.
#include "dac/DbConnection.h"
#include "dac/DbQuery.h"
#include "model/KvBackupFile.h"
#include "model/KvHooks.h"
#include "model/KvSideFile.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteBackup.h"
#include "sqlite/LiteError.h"
#include "sqlite/LiteSealedVfs.h"
#include "base/TextUtil.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

const std::string NotDatabaseRefusal = "not a database";
// The most of a restored database's content the check and the copy map at once: all of a usual
// database, so that neither reads a page with a system call of its own. The mapped pages are the file's
// own cache pages, which the system takes back under memory pressure.
constexpr long long ContentMapBytes = 1LL << 30;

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
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &tm);
    return text;
}

const char SqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// A file that does not begin with the SQLite header: an encrypted database (or no database at all).
// An empty file is a plain, empty database.
bool LooksEncrypted(const std::string &file)
{
    const std::string header = KvReadFileHead(file, sizeof SqliteHeader);
    return !header.empty() && header != std::string_view(SqliteHeader, sizeof SqliteHeader);
}

bool PlainSqliteFile(const std::string &file)
{
    return KvReadFileHead(file, sizeof SqliteHeader) == std::string_view(SqliteHeader, sizeof SqliteHeader);
}

// A connection of the pool's recipe, reporting failures as exceptions instead of boxes.
std::unique_ptr<TDbConnection> QuietConnection(TKvSqliteConPool &pool, const std::string &file, const std::string &key)
{
    std::unique_ptr<TDbConnection> c = pool.NewConnection(file, key);
    c->OnError = nullptr;
    return c;
}

// The first value of a statement's first row on connection, or empty.
std::string ReadOne(TDbConnection &connection, const std::string &sql)
{
    TDbQuery q(&connection);
    q.SQL.Add(sql);
    q.Open();
    std::string value = q.FieldCount() > 0 && !q.Eof() ? q.Fields(0).AsString() : std::string();
    q.Close();
    return value;
}

// The engine's copy of the database on source, written into side under key: every page as a reader
// of source sees it when the copy starts (a hot journal rolled back, WAL frames included).
void EngineCopy(TKvSqliteConPool &pool, TDbConnection &source, TKvSideFile &side, const std::string &key)
{
    side.Finish(false);
    std::unique_ptr<TDbConnection> dest = QuietConnection(pool, side.Path(), key);
    dest->Connect();
    // A scratch file: nothing to roll back, and it is flushed once it is complete.
    ReadOne(*dest, "PRAGMA journal_mode=OFF;");
    dest->ExecSqlCommand("PRAGMA synchronous=OFF");
    {
        std::scoped_lock locks(source.Lock(), dest->Lock());
        CopyEngineDatabase(source.Provider()->SQLiteHandle(), dest->Provider()->SQLiteHandle());
    }
    dest->Disconnect();
}

uint64_t SizeOrZero(const std::string &file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// Bytes the folder can still take.
uint64_t FreeSpace(const std::string &folder)
{
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0)
        return UINT64_MAX;
    return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Why the engine could not write a restore into the database, for the user.
std::string RestoreRefusal(int code, const std::string &engineText)
{
    if (IsEngineLockError(code))
        return KvDbMsg::RestoreInUse;
    switch (code & 0xFF) {
    case 8: // read-only: a WAL database cannot take another page size
        return KvDbMsg::RestorePageSize;
    case 11: // damaged
    case 26: // not a database
        return NotDatabaseRefusal;
    default:
        return KvDbMsg::RestoreFailed + engineText;
    }
}

bool RefusedAsNoDatabase(const std::string &refusal) { return refusal == NotDatabaseRefusal; }

// A journal beside the database that the engine would play into whatever file bears its name next.
bool LiveJournalBeside(const std::string &db)
{
    std::error_code ec;
    const auto wal = fs::file_size(db + "-wal", ec);
    if (!ec && wal > 0)
        return true;
    const std::string journal = db + "-journal";
    if (fs::file_size(journal, ec) < 8 || ec)
        return false;
    // A journal kept after its transaction (PERSIST) has its header zeroed; one that cannot be read may
    // hold one.
    static const char magic[8] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
    try {
        return KvReadFileHead(journal, sizeof magic) == std::string_view(magic, sizeof magic);
    } catch (const Exception &) {
        return true;
    }
}

// Takes the engine's lock bytes of the file behind fd (pending, reserved and shared: 0x40000000 to
// 0x400001FF) for writing, as an open-file-description lock, and a whole-file lock (flock) against
// programs that lock that way; both hold until fd is closed. The first conflicts with the locks of every
// engine connection, this process's own included: it cannot be taken while any connection reads or
// writes the file (an open WAL connection always holds a shared byte), and while it is held every
// connection is told the database is locked. False when either is held elsewhere, or the file system
// cannot lock.
bool TakeEngineLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 512;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Writes from's bytes (unsealed when it is sealed) over the existing file to through fd (opened on to, a
// link's real file), then cuts it to their length, flushes and closes it, which ends the locks fd holds.
// Raises with to's name and the reason.
void CopyFileOver(const std::string &from, int fd, const std::string &to, bool sealed)
{
    int err = 0;
    try {
        TKvFileReader in(from);
        std::vector<char> buffer(1 << 20);
        off_t written = 0;
        while (const size_t n = in.Read(buffer.data(), buffer.size())) {
            if (sealed)
                SealBytes(buffer.data(), n, static_cast<uint64_t>(written));
            if (!KvWriteAll(fd, buffer.data(), n)) {
                err = errno;
                break;
            }
            written += static_cast<off_t>(n);
        }
        if (!err && (::ftruncate(fd, written) != 0 || ::fsync(fd) != 0))
            err = errno;
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && !err)
        err = errno;
    if (err)
        throw Exception(KvFileFailureText(KvFileMsg::CannotWrite, to, err));
}

// Keys plain content for a keyed database, under key.
bool KeyPlainContent(TDbConnection &content, const std::string &key)
{
    // The engine sets a key only outside WAL mode.
    const bool wal = SameTextAscii(ReadOne(content, "PRAGMA journal_mode;"), "wal");
    if (wal)
        ReadOne(content, "PRAGMA journal_mode=DELETE;");
    if (!content.ResetPassWord(key))
        return false;
    if (wal)
        ReadOne(content, "PRAGMA journal_mode=WAL;");
    return true;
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

std::unique_ptr<TDbConnection> TKvSqliteDataBase::OwnFileConnection(const char *keyUnknown)
{
    // Opening a missing file would make an empty database.
    const bool encrypted = LooksEncrypted(FDbFilePath);
    if (encrypted && FPassword.empty())
        throw Exception(keyUnknown);
    std::unique_ptr<TDbConnection> c = QuietConnection(*FPool, FDbFilePath, encrypted ? FPassword : std::string());
    c->Connect();
    return c;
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
    // The engine takes these names for the database's own journal, and would play or delete them.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (SameFile(target, FDbFilePath + suffix))
            throw Exception(KvDbMsg::BackupOntoJournal);
    BusyScope busy(FBusy);
    BackingUp = true;

    // An open database is read through its own connection, a closed one through a connection of ours,
    // which lets the engine recover a hot journal or read a WAL file left beside it.
    const bool open = Active() && FConnection != FPool->MemoryConnection();
    std::unique_ptr<TDbConnection> own = open ? nullptr : OwnFileConnection(KvDbMsg::KeyUnknownBackup);
    TDbConnection &source = open ? LiveConnection() : *own;
    // The key the source is read under: the copy is written under the same one.
    const std::string key = open ? FPassword : own->Password();

    // The engine's copy goes beside the target first; a disk without room for it is told as such.
    if (FreeSpace(KvFolderOf(target)) < SizeOrZero(FDbFilePath) + SizeOrZero(FDbFilePath + "-wal"))
        throw Exception(KvFileFailureText(KvFileMsg::CannotWrite, target, ENOSPC));
    TKvSideFile out(target);
    TKvSideFile copy(target);
    EngineCopy(*FPool, source, copy, key);
    own.reset();

    TKvFileReader in(copy.Path());
    TotalBytes = in.Size();
    KvWriteBackup(in, out, [this](uint64_t takenIn) {
        if (BackingUp && OnBackupProgress && TotalBytes > 0)
            OnBackupProgress(this, static_cast<float>(static_cast<double>(takenIn - KvBackup::MarkerSize) /
                                                      static_cast<double>(TotalBytes)));
        KvHooks().ProcessMessages();
    });
    out.ReplaceTarget(FileMode(FDbFilePath, 0644));
}

void TKvSqliteDataBase::SetRestoreSpaceLimit(uint64_t bytes) { FRestoreSpaceLimit = bytes; }

bool TKvSqliteDataBase::RestoreDb(const std::string &BackFile)
{
    if (FIsMemory || FDbFilePath.empty())
        throw Exception(KvDbMsg::MemoryNoRestore);
    if (FBusy)
        throw Exception(KvDbMsg::Busy);
    // Only a regular file is restored: an open of a FIFO in its place, or of a link to one, may wait for
    // ever (the engine's too, where it falls back to reading only).
    if (struct stat named{}; ::stat(FDbFilePath.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        KvHooks().ShowError(KvFileFailureText(KvFileMsg::CannotWrite, FDbFilePath, KvFileMsg::NotRegular));
        return false;
    }
    BusyScope busy(FBusy);
    BackingUp = false;
    std::error_code ec;
    TotalBytes = static_cast<int64_t>(fs::file_size(BackFile, ec));

    // An encrypted database is never written by a restore that cannot key what it puts into it.
    const bool liveEncrypted = FHasPwd || (fs::exists(FDbFilePath, ec) && LooksEncrypted(FDbFilePath));
    if (liveEncrypted && FPassword.empty()) {
        KvHooks().ShowError(KvDbMsg::KeyUnknownRestore);
        return false;
    }
    if (!KvLooksLikeZlib(BackFile) && PlainSqliteFile(BackFile)) {
        KvHooks().ShowError(KvDbMsg::NotBackup);
        return false;
    }

    // The checked content waits in a file of ours beside the database (0600) until it goes in. For a keyed
    // database the file is sealed: plain content stays unreadable on disk until it has the database's key.
    TKvSideFile temp(FDbFilePath, liveEncrypted);
    const uint64_t limit = FRestoreSpaceLimit ? FRestoreSpaceLimit : FreeSpace(KvFolderOf(FDbFilePath));
    const TKvBackupRead read = KvReadBackup(
        BackFile, temp,
        [this](double fraction) {
            if (OnRestoreProgress)
                OnRestoreProgress(this, static_cast<float>(fraction));
            KvHooks().ProcessMessages();
        },
        limit);
    if (read == TKvBackupRead::NotBackup) {
        KvHooks().ShowError(KvDbMsg::NotBackup);
        return false;
    }
    // A scratch file the engine reads back at once: nothing needs it on disk after a power cut.
    temp.Finish(false);

    // The engine must read the whole content: plain, or under the database's key.
    const bool plain = temp.Head().compare(0, sizeof SqliteHeader, SqliteHeader, sizeof SqliteHeader) == 0;
    if (!plain && FPassword.empty()) {
        KvHooks().ShowError(KvDbMsg::NotSqliteContent);
        return false;
    }
    std::unique_ptr<TDbConnection> content;
    std::string verdict;
    try {
        content = QuietConnection(*FPool, temp.Path(), plain ? std::string() : FPassword);
        if (temp.Sealed())
            content->SpecificOptions.push_back("Vfs=" + SealedVfsName());
        content->Connect();
        // The check reads every page: mapped, it reads them without a system call each.
        if (!temp.Sealed())
            ReadOne(*content, "PRAGMA mmap_size=" + std::to_string(ContentMapBytes) + ";");
        verdict = ReadOne(*content, "PRAGMA quick_check;");
        if (verdict == "ok" && plain && liveEncrypted && !KeyPlainContent(*content, FPassword)) {
            KvHooks().ShowError(KvDbMsg::PasswordNotChanged);
            return false;
        }
    } catch (const Exception &e) {
        verdict = e.Message();
    }
    if (verdict != "ok") {
        KvHooks().ShowError(plain ? std::string(KvDbMsg::BackupContentDamaged) + verdict : KvDbMsg::BackupKeyMismatch);
        return false;
    }

    // The content goes into the database through the engine: its locks and its journal or WAL keep other
    // connections consistent, and a link's real file is the one written. This program's own connection
    // closes for the while (its data sets first), so it holds no lock the copy needs.
    const bool wasConnected = Active() && FConnection->Connected();
    if (wasConnected)
        FConnection->Disconnect();
    struct Reconnect {
        TDbConnection *Connection;
        bool Was;
        ~Reconnect()
        {
            if (Was)
                try {
                    Connection->Connect();
                } catch (const Exception &) {
                    // Reported when the database is next used.
                }
        }
    } reconnect{FConnection, wasConnected};
    std::string refusal;
    try {
        std::unique_ptr<TDbConnection> live = OwnFileConnection(KvDbMsg::KeyUnknownRestore);
        std::scoped_lock locks(content->Lock(), live->Lock());
        CopyEngineDatabase(content->Provider()->SQLiteHandle(), live->Provider()->SQLiteHandle());
    } catch (const ESQLiteError &e) {
        refusal = RestoreRefusal(e.ErrorCode(), e.Message());
    }
    if (RefusedAsNoDatabase(refusal)) {
        // A live file the engine cannot read as a database (what a restore is often for) is written over in
        // place, but only while the descriptor that writes holds the engine's lock bytes: refused when some
        // connection holds one of them (another program's database under another key: the engine says the
        // same of it), and no connection reads or writes the file until the write is done. Under that lock,
        // a journal beside the file that would be played into the restored content at the next open refuses
        // it too. Closing fd drops no lock of this process's connections: none reads a file its key does not
        // open.
        content->Disconnect();
        const int fd = KvOpenRegularFile(FDbFilePath, O_WRONLY, KvFileMsg::CannotWrite);
        if (!TakeEngineLock(fd)) {
            ::close(fd);
            refusal = KvDbMsg::RestoreInUse;
        } else if (LiveJournalBeside(FDbFilePath)) {
            ::close(fd);
            refusal = KvDbMsg::LiveJournal;
        } else {
            CopyFileOver(temp.Path(), fd, FDbFilePath, temp.Sealed());
            refusal.clear();
        }
    }
    if (!refusal.empty()) {
        KvHooks().ShowError(refusal);
        return false;
    }
    return true;
}
