/*
 * Writes and reads backups, which are a zlib stream of a marker followed by the database bytes.
 * KvWriteBackup deflates the marker, then the source in 256 KiB reads, reporting the input
 * consumed as each output buffer fills. KvReadBackup inflates the stream into a sink. The sink
 * checks the marker and bounds the content by the size the database header states and by a caller
 * limit. It then writes the content to the target in chunks with progress.
 */
#include "model/KvBackupFile.h"

#include "model/KvSideFile.h"
#include "base/Exception.h"
#include "base/TextUtil.h"

#include <memory>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t InBufferSize = 262144;

struct DeflateStream {
    z_stream S{};
    DeflateStream()
    {
        if (deflateInit(&S, 9) != Z_OK)
            throw Exception(KvBackupMsg::Damaged + std::string("deflateInit"));
    }
    ~DeflateStream() { deflateEnd(&S); }
};

struct InflateStream {
    z_stream S{};
    InflateStream()
    {
        if (inflateInit(&S) != Z_OK)
            throw Exception(KvBackupMsg::Damaged + std::string("inflateInit"));
    }
    ~InflateStream() { inflateEnd(&S); }
};

// Receives the inflated bytes: the marker first, then the content in restore chunks. A full chunk is
// written only when more content follows or the stream ends, so the last report is known to be last.
class RestoreSink {
public:
    RestoreSink(TKvSideFile &target, const std::function<void(double)> &onChunk, uint64_t maxContent)
        : FTarget(target), FOnChunk(onChunk), FMaxContent(maxContent)
    {
        FChunk.reserve(KvBackup::RestoreChunk);
    }
    // False once the marker is known to be wrong.
    bool Put(const char *p, size_t n, double fraction)
    {
        // The marker may arrive split over several calls. It is compared, without regard to ASCII
        // case, as soon as its last byte is in, before any content reaches the target.
        while (n > 0 && FMarker.size() < KvBackup::MarkerSize) {
            FMarker.push_back(*p++);
            --n;
            if (FMarker.size() == KvBackup::MarkerSize && !SameTextAscii(FMarker, KvBackup::Marker))
                return false;
        }
        NoteHead(p, n);
        // Counts content only, marker excluded. Once the header's size is known, a single byte
        // beyond it fails, while UINT64_MAX leaves no header bound.
        FContent += n;
        if (FContent > FHeaderSize)
            throw Exception(KvBackupMsg::NotWhole);
        if (FContent > FMaxContent)
            throw Exception(KvBackupMsg::TooLarge);
        while (n > 0) {
            // Flushing before the insert rather than after keeps the chunk non-empty whenever
            // content arrived, so Finish always has a last piece to report at 1.0.
            if (FChunk.size() == KvBackup::RestoreChunk)
                Flush(fraction);
            const size_t take = std::min(n, KvBackup::RestoreChunk - FChunk.size());
            FChunk.insert(FChunk.end(), p, p + take);
            p += take;
            n -= take;
        }
        return true;
    }
    bool MarkerComplete() const { return FMarker.size() == KvBackup::MarkerSize; }
    void Finish()
    {
        // Nothing after the marker, or less than the database's own header says it holds.
        if (FContent == 0 || (FHeaderSize != UINT64_MAX && FContent != FHeaderSize))
            throw Exception(KvBackupMsg::NotWhole);
        if (!FChunk.empty())
            Flush(1.0);
    }

private:
    // A plain database whose header size is valid holds exactly page size × page count bytes: no more is
    // ever inflated.
    void NoteHead(const char *p, size_t n)
    {
        if (FHead.size() >= HeadSize)
            return;
        FHead.append(p, std::min(n, HeadSize - FHead.size()));
        // With fewer than 100 content bytes the size stays unknown, and Finish checks only that
        // some content arrived.
        if (FHead.size() == HeadSize)
            FHeaderSize = KvHeaderDatabaseSize(FHead);
    }
    static constexpr size_t HeadSize = 100;

    void Flush(double fraction)
    {
        FTarget.Write(FChunk.data(), FChunk.size());
        FChunk.clear();
        if (FOnChunk)
            FOnChunk(std::min(fraction, 1.0));
    }

    TKvSideFile &FTarget;
    const std::function<void(double)> &FOnChunk;
    std::string FMarker;
    std::vector<char> FChunk;
    uint64_t FMaxContent;
    uint64_t FContent = 0;
    std::string FHead;
    uint64_t FHeaderSize = UINT64_MAX;
};

} // namespace

uint64_t KvHeaderDatabaseSize(const std::string &head)
{
    static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    // Anything shorter than the 100-byte header or lacking the 16-byte magic has no stated size.
    if (head.size() < 100 || head.compare(0, sizeof magic, magic, sizeof magic) != 0)
        return UINT64_MAX;
    auto at = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
    auto u32 = [&](size_t i) {
        return (uint32_t{at(i)} << 24) | (uint32_t{at(i + 1)} << 16) | (uint32_t{at(i + 2)} << 8) | at(i + 3);
    };
    // The page size is big-endian at offset 16; the value 1 stands for 65536, which two bytes
    // cannot hold.
    const uint32_t raw = (uint32_t{at(16)} << 8) | at(17);
    const uint64_t pageSize = raw == 1 ? 65536 : raw;
    const uint32_t pages = u32(28);
    // The count is valid only when the change counter at 24 matches the version it was written for at 92.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || pages == 0 || u32(24) != u32(92))
        return UINT64_MAX;
    // Page size 4096 with 10 pages gives 40960 bytes.
    return pageSize * pages;
}

void KvWriteBackup(TKvFileReader &in, TKvSideFile &target, const std::function<void(uint64_t)> &onBuffer)
{
    DeflateStream z;
    auto inBuf = std::make_unique<unsigned char[]>(InBufferSize);
    auto outBuf = std::make_unique<unsigned char[]>(KvBackup::OutBufferSize);
    z.S.next_out = outBuf.get();
    z.S.avail_out = KvBackup::OutBufferSize;

    // Deflates until the input is used up, or for Z_FINISH until the stream ends, writing each
    // full output buffer. The reported total_in includes the marker bytes.
    auto pump = [&](int flush, bool report) {
        int rc;
        do {
            rc = deflate(&z.S, flush);
            if (rc == Z_STREAM_ERROR)
                throw Exception(KvBackupMsg::Damaged + std::string("deflate"));
            if (z.S.avail_out == 0) {
                target.Write(outBuf.get(), KvBackup::OutBufferSize);
                z.S.next_out = outBuf.get();
                z.S.avail_out = KvBackup::OutBufferSize;
                if (report && onBuffer)
                    onBuffer(z.S.total_in);
            }
        } while (flush == Z_FINISH ? rc != Z_STREAM_END : z.S.avail_in > 0);
    };

    z.S.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(KvBackup::Marker));
    z.S.avail_in = KvBackup::MarkerSize;
    pump(Z_NO_FLUSH, false);
    for (;;) {
        const size_t n = in.Read(inBuf.get(), InBufferSize);
        if (n == 0)
            break;
        z.S.next_in = inBuf.get();
        z.S.avail_in = static_cast<uInt>(n);
        pump(Z_NO_FLUSH, true);
    }
    pump(Z_FINISH, false);
    // Only the used part of the last buffer is written, because avail_out is what stayed free
    // after Z_STREAM_END.
    target.Write(outBuf.get(), KvBackup::OutBufferSize - z.S.avail_out);
}

bool KvLooksLikeZlib(const std::string &file)
{
    const std::string head = KvReadFileHead(file, 2);
    if (head.size() < 2)
        return false;
    const unsigned cmf = static_cast<unsigned char>(head[0]), flg = static_cast<unsigned char>(head[1]);
    // Checks for a zlib header: method 8, a window field of at most 7, and the two bytes as a
    // big-endian number divisible by 31. For 0x78 0x9C, 30876 = 31 × 996.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

TKvBackupRead KvReadBackup(const std::string &backFile, TKvSideFile &target, const std::function<void(double)> &onChunk,
                           uint64_t maxContent)
{
    TKvFileReader in(backFile);
    InflateStream z;
    auto inBuf = std::make_unique<unsigned char[]>(InBufferSize);
    auto outBuf = std::make_unique<unsigned char[]>(InBufferSize);
    RestoreSink sink(target, onChunk, maxContent);
    // An empty or unsized file counts as size 1, so the fraction never divides by zero.
    const double size = in.Size() > 0 ? static_cast<double>(in.Size()) : 1.0;
    uint64_t readIn = 0;
    bool inputEnd = false;
    for (;;) {
        // Reads more only when zlib has used all its input. After a zero-byte read, inputEnd stops
        // further reads.
        if (z.S.avail_in == 0 && !inputEnd) {
            const size_t n = in.Read(inBuf.get(), InBufferSize);
            inputEnd = n == 0;
            readIn += n;
            z.S.next_in = inBuf.get();
            z.S.avail_in = static_cast<uInt>(n);
        }
        z.S.next_out = outBuf.get();
        z.S.avail_out = InBufferSize;
        const int rc = inflate(&z.S, Z_NO_FLUSH);
        // Z_BUF_ERROR is not among these, since it only means no progress this round; the
        // truncation check below handles it.
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            throw Exception(KvBackupMsg::Damaged + std::string(z.S.msg ? z.S.msg : zError(rc)));
        const size_t produced = InBufferSize - z.S.avail_out;
        // The part of the compressed file consumed so far; it reaches 1 only at the end.
        const double fraction = static_cast<double>(readIn - z.S.avail_in) / size;
        // False from the sink means the marker differs, so the file is reported as not a backup
        // rather than thrown on.
        if (!sink.Put(reinterpret_cast<const char *>(outBuf.get()), produced, std::min(fraction, 0.999999)))
            return TKvBackupRead::NotBackup;
        if (rc == Z_STREAM_END) {
            // Nothing may follow the stream: a file with more is not one this program wrote.
            char extra;
            if (z.S.avail_in > 0 || (!inputEnd && in.Read(&extra, 1) > 0))
                throw Exception(KvBackupMsg::TrailingData);
            break;
        }
        // No output, no input left and the file at its end without Z_STREAM_END means the stream
        // was cut short.
        if (produced == 0 && z.S.avail_in == 0 && inputEnd)
            throw Exception(KvBackupMsg::Truncated);
    }
    // A stream that ends inside the marker is treated as not a backup rather than as damaged.
    if (!sink.MarkerComplete())
        return TKvBackupRead::NotBackup;
    sink.Finish();
    return TKvBackupRead::Ok;
}
