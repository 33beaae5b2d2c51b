#pragma once
// The backup file: one zlib stream, level 9, of the 24-byte marker followed by the database file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TKvSideFile;

namespace KvBackup {
inline constexpr char Marker[] = "VelqorSqliteDbBackUpFile";
inline constexpr size_t MarkerSize = sizeof Marker - 1;
// Output buffer of the compression: progress is reported each time it is written out full.
inline constexpr size_t OutBufferSize = 65536;
// Restore reports progress once per this much database content, and once for a remainder.
inline constexpr size_t RestoreChunk = 102400;
} // namespace KvBackup

// Compresses the marker and the source file into target. onBuffer(takenIn) runs each time a full
// output buffer is written, takenIn being the bytes the stream has taken in so far (marker included);
// finishing the stream reports nothing. Raises on file errors; target then holds no finished stream.
void KvWriteBackup(const std::string &source, TKvSideFile &target,
                   const std::function<void(uint64_t takenIn)> &onBuffer);

enum class TKvBackupRead { Ok, NotBackup };

// Inflates backFile: checks the marker (letter case aside) and writes the content after it into
// target. onChunk(fraction) runs per RestoreChunk bytes of content and once for a remainder; the
// fraction follows the compressed input and the last call gives exactly 1. NotBackup when the marker
// is missing or differs. Raises when the file cannot be read, is not a zlib stream or ends early.
TKvBackupRead KvReadBackup(const std::string &backFile, TKvSideFile &target,
                           const std::function<void(double fraction)> &onChunk);

namespace KvBackupMsg {
inline constexpr const char *Damaged = "备份文件已损坏：";
inline constexpr const char *Truncated = "备份文件不完整";
} // namespace KvBackupMsg
