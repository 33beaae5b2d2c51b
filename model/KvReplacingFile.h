#pragma once
// A file written under a temporary name in its target's folder and renamed over the target only when it
// is complete. Until Commit, the target is untouched; an object destroyed without Commit (cancel, error)
// removes its temporary file.
#include <string>

class TKvReplacingFile {
public:
    // Reserves a new temporary file beside target. Raises Exception when the folder is not writable.
    explicit TKvReplacingFile(std::string target);
    ~TKvReplacingFile();
    TKvReplacingFile(const TKvReplacingFile &) = delete;
    TKvReplacingFile &operator=(const TKvReplacingFile &) = delete;

    const std::string &Target() const { return FTarget; }
    // Where the writer puts the bytes.
    const std::string &TempPath() const { return FTemp; }
    // Renames the temporary file over the target (keeping an old target's permissions). Raises
    // Exception when it cannot; the target is then untouched.
    void Commit();
    // Removes the temporary file now.
    void Discard();

private:
    std::string FTarget;
    std::string FTemp;
    bool FDone = false;
};
