#include "model/KvReplacingFile.h"

#include "sqlite/LiteError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Failure(const std::string &path, int err) { return "无法写入文件 " + path + ": " + std::strerror(err); }
} // namespace

TKvReplacingFile::TKvReplacingFile(std::string target) : FTarget(std::move(target))
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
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
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        const int err = errno;
        Discard();
        throw Exception(Failure(FTarget, err));
    }
    FDone = true;
}
