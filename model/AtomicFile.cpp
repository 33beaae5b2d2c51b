#include "model/AtomicFile.h"

#include "model/KvSideFile.h"

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

} // namespace

bool ReadWholeFile(const std::string &path, std::string &bytes, std::string &error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrnoText(errno);
            ::close(fd);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {
std::string TempPrefix(const std::string &path) { return path + ".tmp-"; }
} // namespace

bool WriteFileInPlace(const std::string &path, const std::string &bytes, std::string &error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    if (!KvWriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        error = ErrnoText(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    return true;
}

void RemoveLeftoverTempFiles(const std::string &path)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = TempPrefix(target.filename().string());
    const std::string mine = prefix + std::to_string(::getpid()) + "-";
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && name.compare(0, mine.size(), mine) != 0 &&
            it->is_regular_file(ec))
            fs::remove(it->path(), ec);
    }
}

bool WriteFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    // An old file's permissions are kept; a new file gets 0644 less the umask, applied by open itself.
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    std::string temp;
    const int fd = KvCreateTempFile(TempPrefix(path), 0644, temp);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    auto fail = [&](int err) {
        error = ErrnoText(err);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno);

    // With SIGXFSZ ignored, a file-size limit is an EFBIG here, not the end of the program.
    if (!KvWriteAll(fd, bytes.data(), bytes.size()))
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        error = ErrnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (const int err = KvRenameOver(temp, path)) {
        error = ErrnoText(err);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
