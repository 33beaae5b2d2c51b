#pragma once
// A file written under a temporary name in its target's folder and renamed over the target only when it
// is complete. Until Commit, the target is untouched; an object destroyed without Commit (cancel, error)
// removes its temporary file.
#include <string>
#include <sys/types.h>

#include "base/Exception.h"

// "无法写入文件 <target>: <reason>", the reason in Chinese when the disk is full.
std::string KvWriteFailureText(const std::string &target, int err);

// A file write that failed, with the system's error number (0 when unknown).
class EKvFileWrite : public Exception {
public:
    EKvFileWrite(const std::string &path, int err) : Exception(KvWriteFailureText(path, err)), FErrno(err) {}
    int Errno() const { return FErrno; }

private:
    int FErrno;
};

class TKvReplacingFile {
public:
    // Creates a new temporary file (0600) beside target, first removing those that killed runs left
    // there. Raises Exception when the folder is not writable.
    explicit TKvReplacingFile(std::string target);
    ~TKvReplacingFile();
    TKvReplacingFile(const TKvReplacingFile &) = delete;
    TKvReplacingFile &operator=(const TKvReplacingFile &) = delete;

    const std::string &Target() const { return FTarget; }
    // The descriptor the writer writes through; the file is never opened again by its name.
    int Fd() const { return FFd; }
    const std::string &TempPath() const { return FTemp; }
    // Gives the written file mode, flushes it and renames it over the target. Raises Exception when it
    // cannot; the target is then untouched.
    void Commit(mode_t mode);
    // Removes the temporary file now.
    void Discard();

private:
    std::string FTarget;
    std::string FTemp;
    int FFd = -1;
    bool FDone = false;
};
