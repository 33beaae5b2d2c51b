#pragma once
// Whole-file reads and writes. A write goes to a temporary file beside the target and is renamed over
// it only when every byte is on disk, so a failed write leaves the old file whole (WriteFileInPlace, for
// where no temporary file can be made, is the exception).
#include <string>

// False with the reason in error when the file cannot be read.
bool ReadWholeFile(const std::string &path, std::string &bytes, std::string &error);
// ReadWholeFile for a file that must be a regular one of at most maxBytes. Anything else (a FIFO, a
// device, a link to one, a larger file) is refused with the reason in error: the open never waits for a
// FIFO's writer, and no more than maxBytes + 1 bytes are read.
bool ReadRegularFile(const std::string &path, size_t maxBytes, std::string &bytes, std::string &error);

// False with the reason in error; the target is then untouched and no temporary file is left.
// The new file keeps the old file's permissions (0644 less the umask for a new file). Safe to call
// from several threads.
bool WriteFileAtomically(const std::string &path, const std::string &bytes, std::string &error);

// How WriteFileInPlace ended.
enum class TInPlaceWrite {
    Written,
    Untouched, // failed before the file changed: it holds its old bytes
    MayBeDamaged // failed while the file was written: a crash-like state, it may no longer read
};
// Rewrites an existing file in place, for a file that may be written while its folder may not, where no
// temporary file can be made. Room for every new byte is reserved first, so a full disk or a file-size
// limit fails before the file changes; only a fault during the write itself (an I/O error, a crash)
// leaves it part written. Not atomic; the reason of a failure is in error.
TInPlaceWrite WriteFileInPlace(const std::string &path, const std::string &bytes, std::string &error);

// Removes the temporary files WriteFileAtomically left beside path in a run that ended before its
// rename (a crash, a kill); those of this process stay.
void RemoveLeftoverTempFiles(const std::string &path);
