/*
 * Writes a replacement for a target file into a temporary file in the target's folder and swaps it
 * in by rename. It also opens and reads files, turning errors into messages that name the file.
 * TKvSideFile is used in order: construct it, Write any number of times, Finish, then
 * ReplaceTarget. Its destructor closes the descriptor and unlinks the temporary file unless the
 * rename succeeded. Write copies the first HeadSize bytes into FHead unchanged and, for a sealed
 * file, seals a copy at the running offset FWritten before writing it. TKvFileReader and
 * KvReadFileHead open through KvOpenRegularFile, which accepts only regular files.
 */
#include "model/KvSideFile.h"

#include "base/Exception.h"
#include "sqlite/LiteSealedVfs.h"

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Number of leading bytes Write copies into FHead, taken before any sealing.
constexpr size_t HeadSize = 100;

[[noreturn]] void Fail(const char *what, const std::string &path, int err)
{
    throw Exception(KvFileFailureText(what, path, err));
}

} // namespace

bool KvDiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

std::string KvErrorReason(int err)
{
    if (KvDiskFull(err))
        return KvFileMsg::DiskFull;
    // A process's file-size limit (or the file system's largest file): the disk itself may have room.
    if (err == EFBIG)
        return KvFileMsg::TooLarge;
    return std::strerror(err);
}

std::string KvFileFailureText(const char *what, const std::string &path, int err)
{
    return KvFileFailureText(what, path, KvErrorReason(err));
}

std::string KvFileFailureText(const char *what, const std::string &path, const std::string &reason)
{
    return std::string(what) + "“" + path + "”：" + reason;
}

int KvTryOpenRegularFile(const std::string &path, int flags, std::string &reason, struct stat *opened)
{
    // Even a non-blocking open of a FIFO would let whoever waits at its other end go on.
    struct stat st {};
    // A failed stat is not refused here: the open below then reports the real error, and a missing
    // file can still be created when flags carry O_CREAT.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = KvFileMsg::NotRegular;
        return -1;
    }
    // O_NONBLOCK keeps open from waiting on a FIFO whose other end is closed; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = KvErrorReason(errno);
        return -1;
    }
    const auto refuse = [&](const std::string &why) {
        reason = why;
        ::close(fd);
        return -1;
    };
    // Checked again on the descriptor, since the path may have been replaced between stat and
    // open.
    if (::fstat(fd, &st) != 0)
        return refuse(KvErrorReason(errno));
    if (!S_ISREG(st.st_mode))
        return refuse(KvFileMsg::NotRegular);
    const int status = ::fcntl(fd, F_GETFL);
    // Clears O_NONBLOCK so reads and writes on the returned descriptor block as usual.
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return refuse(KvErrorReason(errno));
    if (opened)
        *opened = st;
    return fd;
}

int KvOpenRegularFile(const std::string &path, int flags, const char *what, struct stat *opened)
{
    std::string reason;
    const int fd = KvTryOpenRegularFile(path, flags, reason, opened);
    if (fd < 0)
        throw Exception(KvFileFailureText(what, path, reason));
    return fd;
}

bool KvWriteAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // write may take fewer bytes than asked; the loop goes on from p, e.g. a 10-byte request
        // written as 6 and then 4.
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int KvRenameOver(const std::string &from, const std::string &to)
{
    const std::string folder = KvFolderOf(to);
    // The first flush makes the temporary file's entry durable before the rename relies on it; the
    // second makes the rename itself durable.
    KvSyncFolder(folder);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    KvSyncFolder(folder);
    return 0;
}

TKvSideFile::TKvSideFile(const std::string &target, bool sealed) : FTarget(target), FSealed(sealed)
{
    KvRemoveDeadTempFiles(KvFolderOf(target));
    FFd = KvCreateTempFile(target, FPath);
    if (FFd < 0)
        Fail(KvFileMsg::CannotWrite, target, errno);
}

TKvSideFile::~TKvSideFile()
{
    if (FFd >= 0)
        ::close(FFd);
    // Until ReplaceTarget has renamed it, the temporary file is unlinked, so an abandoned or
    // failed write leaves the target as it was.
    if (!FRenamed)
        ::unlink(FPath.c_str());
}

void TKvSideFile::Write(const void *data, size_t size)
{
    if (!FWriting)
        Fail(KvFileMsg::CannotWrite, FTarget, EBADF);
    // FHead keeps the bytes as given, never sealed: writes of 60 and then 70 bytes keep 60 and
    // then 40 more.
    if (FHead.size() < HeadSize)
        FHead.append(static_cast<const char *>(data), std::min(size, HeadSize - FHead.size()));
    const void *bytes = data;
    std::vector<char> sealed;
    if (FSealed) {
        sealed.assign(static_cast<const char *>(data), static_cast<const char *>(data) + size);
        // Sealing works on a copy, so the caller's buffer stays unchanged; FWritten is the file
        // offset these bytes land at.
        SealBytes(sealed.data(), size, FWritten);
        bytes = sealed.data();
    }
    if (!KvWriteAll(FFd, bytes, size))
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
    FWritten += size;
}

void TKvSideFile::Finish(bool sync)
{
    if (!FWriting)
        return;
    FWriting = false;
    // Without sync, the data may still be in the page cache when ReplaceTarget renames the file.
    if (sync && ::fsync(FFd) != 0)
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
}

void TKvSideFile::ReplaceTarget(mode_t mode)
{
    Finish();
    // The mode is set while the file is still under its temporary name, and the rename goes ahead
    // only when KvTempFileStillNamed accepts FFd and FPath.
    if (::fchmod(FFd, mode) != 0 || !KvTempFileStillNamed(FFd, FPath))
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
    if (const int err = KvRenameOver(FPath, FTarget))
        Fail(KvFileMsg::CannotWrite, FTarget, err);
    // Set before closing, so the destructor leaves the renamed file alone.
    FRenamed = true;
    ::close(FFd);
    FFd = -1;
}

std::string KvFolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and "b" gives ".".
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

void KvSyncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

TKvFileReader::TKvFileReader(const std::string &path) : FPath(path)
{
    struct stat st {};
    FFd = KvOpenRegularFile(path, O_RDONLY, KvFileMsg::CannotRead, &st);
    // Size and permission bits come from fstat of the opened descriptor, so they describe the file
    // actually read.
    FSize = st.st_size;
    FMode = st.st_mode & 07777;
}

TKvFileReader::~TKvFileReader()
{
    if (FFd >= 0)
        ::close(FFd);
}

size_t TKvFileReader::Read(void *buffer, size_t size)
{
    // Retries only on EINTR; a short read is returned as it is, so callers loop for more.
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            Fail(KvFileMsg::CannotRead, FPath, errno);
    }
}

std::string KvReadFileHead(const std::string &path, size_t size)
{
    TKvFileReader in(path);
    std::string head(size, '\0');
    size_t got = 0;
    // Reads until size bytes or end of file; a 40-byte file asked for 100 yields 40 bytes after
    // the resize.
    while (got < size)
        if (const size_t n = in.Read(head.data() + got, size - got))
            got += n;
        else
            break;
    head.resize(got);
    return head;
}
