#pragma once
// The backup file: one zlib stream, level 9, of the 24-byte marker followed by the database file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TKvFileReader;
class TKvSideFile;

namespace KvBackup {
inline constexpr char Marker[] = "VelqorSqliteDbBackUpFile";
inline constexpr size_t MarkerSize = sizeof Marker - 1;
// Output buffer of the compression: progress is reported each time it is written out full.
inline constexpr size_t OutBufferSize = 65536;
// Restore reports progress once per this much database content, and once for a remainder.
inline constexpr size_t RestoreChunk = 102400;
} // namespace KvBackup

// Compresses the marker and what is left of source into target. onBuffer(takenIn) runs each time a full
// output buffer is written, takenIn being the bytes the stream has taken in so far (marker included);
// finishing the stream reports nothing. Raises on file errors; target then holds no finished stream.
void KvWriteBackup(TKvFileReader &source, TKvSideFile &target, const std::function<void(uint64_t takenIn)> &onBuffer);

enum class TKvBackupRead { Ok, NotBackup };

// Inflates backFile: checks the marker (letter case aside) and writes the content after it into
// target. onChunk(fraction) runs per RestoreChunk bytes of content and once for a remainder; the
// fraction follows the compressed input and the last call gives exactly 1. NotBackup when the marker
// is missing or differs. Raises when the file cannot be read, is not a zlib stream, ends early, has
// bytes after the end of its stream, holds nothing after the marker, holds other than its database
// header's size (when that size is valid), or more than maxContent bytes of content (both checked as
// it inflates, so no more than that is ever written).
TKvBackupRead KvReadBackup(const std::string &backFile, TKvSideFile &target,
                           const std::function<void(double fraction)> &onChunk, uint64_t maxContent);

// The size a plain database's first 100 bytes say it has (page size × page count), when that count is
// valid; UINT64_MAX otherwise (an encrypted or damaged header, an old count).
uint64_t KvHeaderDatabaseSize(const std::string &head);

// True when the file begins as a zlib stream does (a deflate header whose check bits hold).
bool KvLooksLikeZlib(const std::string &file);

namespace KvBackupMsg {
inline constexpr const char *Damaged = "备份文件已损坏：";
inline constexpr const char *Truncated = "备份文件不完整";
inline constexpr const char *TrailingData = "备份文件已损坏：压缩数据之后还有多余的内容";
inline constexpr const char *TooLarge = "备份文件解压后的大小超过了数据库所在磁盘的剩余空间";
inline constexpr const char *NotWhole = "备份文件中没有完整的数据库";
} // namespace KvBackupMsg
