#include "model/AtomicFile.h"

#include "model/KvSideFile.h"

#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// The process's file-creation mask, read without changing it (other threads may be creating files).
mode_t CurrentUmask()
{
    std::string status;
    std::string error;
    if (ReadWholeFile("/proc/self/status", status, error)) {
        const size_t at = status.find("\nUmask:");
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(status.c_str() + at + 8, nullptr, 8)) & 0777;
    }
    return 022;
}

// Reads fd to its end and closes it; false when it holds more than maxBytes.
bool ReadAndClose(int fd, size_t maxBytes, std::string &bytes, std::string &error)
{
    char buf[65536];
    for (;;) {
        // One byte beyond the limit is asked for, to tell a file of exactly maxBytes from a larger one.
        const size_t room = maxBytes - bytes.size();
        const ssize_t n = ::read(fd, buf, room < sizeof buf ? room + 1 : sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrnoText(errno);
            ::close(fd);
            return false;
        }
        if (static_cast<size_t>(n) > room) {
            error = "文件大于 " + std::to_string(maxBytes) + " 字节";
            ::close(fd);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

bool ReadWholeFile(const std::string &path, std::string &bytes, std::string &error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    return ReadAndClose(fd, SIZE_MAX, bytes, error);
}

bool ReadRegularFile(const std::string &path, size_t maxBytes, std::string &bytes, std::string &error)
{
    bytes.clear();
    // A FIFO without a writer is refused, never waited for.
    const int fd = KvTryOpenRegularFile(path, O_RDONLY, error);
    return fd >= 0 && ReadAndClose(fd, maxBytes, bytes, error);
}

TInPlaceWrite WriteFileInPlace(const std::string &path, const std::string &bytes, std::string &error)
{
    // Not truncated on open: the old bytes stay until the new ones are sure to fit. Read access too, as
    // the C library's fallback for posix_fallocate reads a block before it writes a zero into it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = KvErrorReason(errno);
        return TInPlaceWrite::Untouched;
    }
    const auto fail = [&](int err, TInPlaceWrite result) {
        error = KvErrorReason(err);
        ::close(fd);
        return result;
    };
    struct stat old {};
    if (::fstat(fd, &old) != 0)
        return fail(errno, TInPlaceWrite::Untouched);
    // The whole new length, holes of a sparse old file included: a write within it cannot run out of room
    // (nor, with SIGXFSZ ignored, past a file-size limit: that is an EFBIG here).
    if (!bytes.empty()) {
        if (const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()))) {
            // The fallback writes zeros past the old end; within it only over zeros, so cutting the file
            // back to its old length restores it.
            struct stat now {};
            if (::fstat(fd, &now) != 0 || (now.st_size != old.st_size && ::ftruncate(fd, old.st_size) != 0))
                return fail(err, TInPlaceWrite::MayBeDamaged);
            return fail(err, TInPlaceWrite::Untouched);
        }
    }
    // The new bytes, then the exact new length: the old file may have been longer.
    if (!KvWriteAll(fd, bytes.data(), bytes.size()) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(fd) != 0)
        return fail(errno, TInPlaceWrite::MayBeDamaged);
    if (::close(fd) != 0) {
        error = KvErrorReason(errno);
        return TInPlaceWrite::MayBeDamaged;
    }
    return TInPlaceWrite::Written;
}

void RemoveLeftoverTempFiles(const std::string &path) { KvRemoveDeadTempFiles(KvFolderOf(path)); }

bool WriteFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    // An old file's permissions are kept; a new file gets 0644 less the umask. Until the rename the
    // temporary file is 0600.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0644 & ~CurrentUmask());
    std::string temp;
    const int fd = KvCreateTempFile(path, temp);
    if (fd < 0) {
        error = KvErrorReason(errno);
        return false;
    }
    auto fail = [&](int err) {
        error = KvErrorReason(err);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // With SIGXFSZ ignored, a file-size limit is an EFBIG here, not the end of the program.
    if (!KvWriteAll(fd, bytes.data(), bytes.size()))
        return fail(errno);
    if (::fsync(fd) != 0 || ::fchmod(fd, mode) != 0 || !KvTempFileStillNamed(fd, temp))
        return fail(errno);
    // The descriptor, and with it the mark that the file is in use, stays open until the rename.
    if (const int err = KvRenameOver(temp, path))
        return fail(err);
    if (::close(fd) != 0) {
        error = KvErrorReason(errno);
        return false;
    }
    return true;
}
