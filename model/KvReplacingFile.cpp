#include "model/KvReplacingFile.h"

#include "model/KvSideFile.h"
#include "sqlite/LiteError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Failure(const std::string &path, int err) { return KvWriteFailureText(path, err); }
} // namespace

std::string KvWriteFailureText(const std::string &target, int err)
{
    const bool full = err == ENOSPC || err == EDQUOT || err == EFBIG;
    const std::string what = "无法写入文件 " + target;
    return err == 0 ? what : what + ": " + (full ? std::string(KvFileMsg::DiskFull) : std::strerror(err));
}

TKvReplacingFile::TKvReplacingFile(std::string target) : FTarget(std::move(target))
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    KvRemoveDeadTempFiles(KvFolderOf(FTarget));
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTemp = folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        if (errno != EEXIST)
            throw Exception(Failure(FTarget, errno));
    }
    throw Exception(Failure(FTarget, EEXIST));
}

TKvReplacingFile::~TKvReplacingFile() { Discard(); }

void TKvReplacingFile::Discard()
{
    if (!FDone)
        ::unlink(FTemp.c_str());
    FDone = true;
}

void TKvReplacingFile::Commit()
{
    if (FDone)
        throw Exception(Failure(FTarget, ENOENT));
    struct stat old {};
    if (::stat(FTarget.c_str(), &old) == 0)
        ::chmod(FTemp.c_str(), old.st_mode & 07777);
    // On disk before the rename, so a power cut leaves the old target or the whole new one.
    const int fd = ::open(FTemp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        Discard();
        throw Exception(Failure(FTarget, err));
    }
    ::close(fd);
    const std::string folder = KvFolderOf(FTarget);
    KvSyncFolder(folder);
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        const int err = errno;
        Discard();
        throw Exception(Failure(FTarget, err));
    }
    FDone = true;
    KvSyncFolder(folder);
}
