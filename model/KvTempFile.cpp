#include "model/KvTempFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

namespace {

constexpr const char *Mark = ".orvandel-tmp-";
constexpr size_t MarkLength = 14;
constexpr size_t TagDigits = 16;
// The locked byte lies far past anything the engine locks or writes, so the engine's own record locks
// on a side file it opens never meet it.
constexpr off_t LockedByte = static_cast<off_t>(1) << 62;
constexpr size_t NameMax = 255;

bool LockByte(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = LockedByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::string RandomTag()
{
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        static uint64_t fallback = static_cast<uint64_t>(::getpid()) << 32;
        value = ++fallback ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&value));
    }
    char text[TagDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool SameInode(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsHexTag(const std::string &name, size_t from)
{
    if (name.size() < from + TagDigits)
        return false;
    for (size_t i = from; i < from + TagDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Removes path when it is a regular file of this user that nobody holds locked; true when removed.
bool RemoveIfDead(const std::string &path)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    bool removed = false;
    // Held while the name goes, so a writer that has just created it sees its name taken and starts anew.
    if (::fstat(fd, &opened) == 0 && SameInode(named, opened) && LockByte(fd))
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

void RemoveRegularFile(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

} // namespace

bool KvTempFileStillNamed(int fd, const std::string &path)
{
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0)
        return false;
    if (SameInode(opened, named))
        return true;
    errno = EEXIST;
    return false;
}

bool KvIsTempFileName(const std::string &name)
{
    if (name.size() < 1 + MarkLength + TagDigits || name[0] != '.')
        return false;
    const size_t at = name.size() - TagDigits - MarkLength;
    return name.compare(at, MarkLength, Mark) == 0 && IsHexTag(name, at + MarkLength);
}

int KvCreateTempFile(const std::string &target, std::string &path)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Room for the engine's "-journal" after the name, within the file system's limit.
    const size_t room = NameMax - 1 - MarkLength - TagDigits - 8;
    if (name.size() > room)
        name.resize(room);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "." + name + Mark + RandomTag();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A clean-up of another run may hold the new name for a moment, and may then have removed it.
        struct stat opened {
        }, named{};
        if (LockByte(fd) && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameInode(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

void KvRemoveDeadTempFiles(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!KvIsTempFileName(name))
            continue;
        const std::string path = base + name;
        if (RemoveIfDead(path))
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                RemoveRegularFile(path + suffix);
    }
    ::closedir(dir);
}
