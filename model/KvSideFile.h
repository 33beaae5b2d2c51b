#pragma once
// A new file beside a target, written and then renamed over the target; removed when it is not.
#include "model/KvTempFile.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class TKvSideFile {
public:
    // Creates an empty temporary file (0600) for target in its folder, first removing those that killed
    // runs left there. Raises when it cannot. A sealed file holds what is written sealed (see
    // sqlite/LiteSealedVfs.h): the engine reads it through the sealed file layer.
    explicit TKvSideFile(const std::string &target, bool sealed = false);
    ~TKvSideFile();
    TKvSideFile(const TKvSideFile &) = delete;
    TKvSideFile &operator=(const TKvSideFile &) = delete;

    const std::string &Path() const { return FPath; }
    bool Sealed() const { return FSealed; }
    // The first bytes written (up to 100), as they were given.
    const std::string &Head() const { return FHead; }
    void Write(const void *data, size_t size);
    // Ends writing, first flushing the file to disk when sync. The descriptor stays open, and with it the
    // mark that the file is in use, until the file is renamed or destroyed.
    void Finish(bool sync = true);
    // Gives the finished file mode, renames it over the target, then flushes the folder. Raises on
    // failure (the file is then removed).
    void ReplaceTarget(mode_t mode);

private:
    std::string FTarget;
    std::string FPath;
    int FFd = -1;
    bool FSealed = false;
    uint64_t FWritten = 0;
    std::string FHead;
    bool FWriting = true;
    bool FRenamed = false;
};

// An open file for reading in pieces; raises with the file's name and the system's reason.
class TKvFileReader {
public:
    explicit TKvFileReader(const std::string &path);
    ~TKvFileReader();
    TKvFileReader(const TKvFileReader &) = delete;
    TKvFileReader &operator=(const TKvFileReader &) = delete;
    // Bytes read, 0 at the end.
    size_t Read(void *buffer, size_t size);
    long long Size() const { return FSize; }
    mode_t Mode() const { return FMode; }

private:
    std::string FPath;
    int FFd = -1;
    long long FSize = 0;
    mode_t FMode = 0644;
};

// The first size bytes of a file (fewer when it is shorter); raises as TKvFileReader does.
std::string KvReadFileHead(const std::string &path, size_t size);

// "<what>“<path>”：<reason>", the reason "磁盘空间已满" for a full disk.
std::string KvFileFailureText(const char *what, const std::string &path, int err);
std::string KvFileFailureText(const char *what, const std::string &path, const std::string &reason);

// Opens path (links followed) with flags, for a regular file only and without ever waiting: a FIFO, a
// device or a folder there is refused before it is opened and, should one take the file's place
// meanwhile, after. The descriptor (close-on-exec) blocks as usual; its file's status goes to opened when
// given. Raises "<what>“<path>”：<reason>".
int KvOpenRegularFile(const std::string &path, int flags, const char *what, struct stat *opened = nullptr);
// The same without raising: -1, with the reason alone in reason.
int KvTryOpenRegularFile(const std::string &path, int flags, std::string &reason, struct stat *opened = nullptr);

// True for the errors of a full disk.
bool KvDiskFull(int err);
// Why a file operation failed: "磁盘空间已满" for a full disk, "文件超过了允许的大小" for a file-size
// limit reached, else the system's text for err.
std::string KvErrorReason(int err);
// Writes all of data to fd; false with errno set.
bool KvWriteAll(int fd, const void *data, size_t size);
// Renames the written and flushed file from over to, flushing the folder before and after, so a power
// cut leaves the old file or the whole new one. 0, or the system's error number.
int KvRenameOver(const std::string &from, const std::string &to);

// Flushes a folder's entries (a new or renamed file in it) to disk; errors are not reported.
void KvSyncFolder(const std::string &folder);
// The folder of a path ("." for a bare name).
std::string KvFolderOf(const std::string &path);

// Messages of file access.
namespace KvFileMsg {
inline constexpr const char *CannotRead = "无法读取文件";
inline constexpr const char *CannotWrite = "无法写入文件";
inline constexpr const char *DiskFull = "磁盘空间已满";
inline constexpr const char *TooLarge = "文件超过了允许的大小";
inline constexpr const char *NotRegular = "不是普通文件";
} // namespace KvFileMsg
