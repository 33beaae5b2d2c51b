#include "model/KvSideFile.h"

#include "sqlite/LiteError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char *what, const std::string &path, int err)
{
    throw Exception(std::string(what) + "“" + path + "”：" + std::strerror(err));
}

} // namespace

TKvSideFile::TKvSideFile(const std::string &target, mode_t mode) : FTarget(target)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; FFd < 0 && attempt < 100; ++attempt) {
        FPath = target + ".orvtmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        FFd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (FFd < 0 && errno != EEXIST)
            Fail(KvFileMsg::CannotWrite, target, errno);
    }
    if (FFd < 0)
        Fail(KvFileMsg::CannotWrite, target, EEXIST);
}

TKvSideFile::~TKvSideFile()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FRenamed)
        ::unlink(FPath.c_str());
}

void TKvSideFile::Write(const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(FFd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(KvFileMsg::CannotWrite, FTarget, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void TKvSideFile::Finish(bool sync)
{
    if (FFd < 0)
        return;
    const int fd = FFd;
    FFd = -1;
    if (sync && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        Fail(KvFileMsg::CannotWrite, FTarget, err);
    }
    if (::close(fd) != 0)
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
}

void TKvSideFile::ReplaceTarget()
{
    Finish();
    if (::rename(FPath.c_str(), FTarget.c_str()) != 0)
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
    FRenamed = true;
}

TKvFileReader::TKvFileReader(const std::string &path) : FPath(path)
{
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0)
        Fail(KvFileMsg::CannotRead, path, errno);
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
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            Fail(KvFileMsg::CannotRead, FPath, errno);
    }
}
