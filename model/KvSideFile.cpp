#include "model/KvSideFile.h"

#include "sqlite/LiteError.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char *what, const std::string &path, int err)
{
    throw Exception(KvFileFailureText(what, path, err));
}

} // namespace

bool KvDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

std::string KvErrorReason(int err) { return KvDiskFull(err) ? std::string(KvFileMsg::DiskFull) : std::strerror(err); }

std::string KvFileFailureText(const char *what, const std::string &path, int err)
{
    return std::string(what) + "“" + path + "”：" + KvErrorReason(err);
}

int KvCreateTempFile(const std::string &prefix, mode_t mode, std::string &path)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool KvWriteAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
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
    KvSyncFolder(folder);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    KvSyncFolder(folder);
    return 0;
}

TKvSideFile::TKvSideFile(const std::string &target, mode_t mode) : FTarget(target)
{
    KvRemoveDeadTempFiles(KvFolderOf(target));
    FFd = KvCreateTempFile(target + ".orvtmp-", mode, FPath);
    if (FFd < 0)
        Fail(KvFileMsg::CannotWrite, target, errno);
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
    if (!KvWriteAll(FFd, data, size))
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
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
    if (const int err = KvRenameOver(FPath, FTarget))
        Fail(KvFileMsg::CannotWrite, FTarget, err);
    FRenamed = true;
}

void TKvSideFile::SetMode(mode_t mode)
{
    if (::chmod(FPath.c_str(), mode) != 0)
        Fail(KvFileMsg::CannotWrite, FTarget, errno);
}

std::string KvFolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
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

namespace {

// The process id of a temporary name "<tag>PID-N" ending the name or followed by one of the engine's
// suffixes; 0 when name is no such file.
pid_t TempOwner(const std::string &name, const std::string &tag)
{
    const size_t at = name.rfind(tag);
    if (at == std::string::npos)
        return 0;
    size_t i = at + tag.size();
    auto digits = [&] {
        const size_t from = i;
        while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])))
            ++i;
        return i > from && i - from < 10 ? name.substr(from, i - from) : std::string();
    };
    const std::string pid = digits();
    if (pid.empty() || i >= name.size() || name[i++] != '-' || digits().empty())
        return 0;
    const std::string rest = name.substr(i);
    if (!(rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm"))
        return 0;
    return static_cast<pid_t>(std::stol(pid));
}

bool ProcessGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

void KvRemoveDeadTempFiles(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t owner = TempOwner(name, ".orvtmp-");
        if (!owner && name.size() > 1 && name[0] == '.')
            owner = TempOwner(name, ".tmp-");
        std::error_code fileError;
        if (owner && ProcessGone(owner) && it->is_regular_file(fileError))
            fs::remove(it->path(), fileError);
    }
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

std::string KvReadFileHead(const std::string &path, size_t size)
{
    TKvFileReader in(path);
    std::string head(size, '\0');
    size_t got = 0;
    while (got < size)
        if (const size_t n = in.Read(head.data() + got, size - got))
            got += n;
        else
            break;
    head.resize(got);
    return head;
}
