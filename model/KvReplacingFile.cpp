#include "model/KvReplacingFile.h"

#include "model/KvSideFile.h"
#include "sqlite/LiteError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string KvWriteFailureText(const std::string &target, int err)
{
    const std::string what = "无法写入文件 " + target;
    return err == 0 ? what : what + ": " + KvErrorReason(err);
}

TKvReplacingFile::TKvReplacingFile(std::string target) : FTarget(std::move(target))
{
    const size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    KvRemoveDeadTempFiles(KvFolderOf(FTarget));
    const int fd = KvCreateTempFile(folder + "." + name + ".tmp-", 0644, FTemp);
    if (fd < 0)
        throw Exception(KvWriteFailureText(FTarget, errno));
    ::close(fd);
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
        throw Exception(KvWriteFailureText(FTarget, ENOENT));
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
        throw Exception(KvWriteFailureText(FTarget, err));
    }
    ::close(fd);
    if (const int err = KvRenameOver(FTemp, FTarget)) {
        Discard();
        throw Exception(KvWriteFailureText(FTarget, err));
    }
    FDone = true;
}
