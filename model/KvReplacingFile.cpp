/*
 * The temporary-file write. The constructor creates the temporary file and its descriptor. Commit
 * sets the mode, syncs the file and renames it over the target; Discard removes it. FDone stops
 * either from acting twice, so the destructor's Discard leaves a committed file in place.
 */
#include "model/KvReplacingFile.h"

#include "model/KvSideFile.h"
#include "base/Exception.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

std::string KvWriteFailureText(const std::string &target, int err)
{
    const std::string what = "无法写入文件 " + target;
    // An error number of 0 gives the bare text with no reason appended.
    return err == 0 ? what : what + ": " + KvErrorReason(err);
}

TKvReplacingFile::TKvReplacingFile(std::string target) : FTarget(std::move(target))
{
    KvRemoveDeadTempFiles(KvFolderOf(FTarget));
    FFd = KvCreateTempFile(FTarget, FTemp);
    if (FFd < 0)
        throw Exception(KvWriteFailureText(FTarget, errno));
}

TKvReplacingFile::~TKvReplacingFile() { Discard(); }

void TKvReplacingFile::Discard()
{
    if (!FDone)
        ::unlink(FTemp.c_str());
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FDone = true;
}

void TKvReplacingFile::Commit(mode_t mode)
{
    if (FDone)
        throw Exception(KvWriteFailureText(FTarget, ENOENT));
    // On disk before the rename, so a power cut leaves the old target or the whole new one.
    if (::fchmod(FFd, mode) != 0 || ::fsync(FFd) != 0 || !KvTempFileStillNamed(FFd, FTemp)) {
        // errno is saved before Discard, whose unlink and close could overwrite it.
        const int err = errno;
        Discard();
        throw Exception(KvWriteFailureText(FTarget, err));
    }
    if (const int err = KvRenameOver(FTemp, FTarget)) {
        Discard();
        throw Exception(KvWriteFailureText(FTarget, err));
    }
    FDone = true;
    ::close(FFd);
    FFd = -1;
}
