/*
 * Adds a file-system layer to the SQLite engine that XORs every byte read from or written to its
 * files with a ChaCha20 key stream. The key stream is chosen by the byte's file offset, so the
 * same call both seals and unseals, and reads and writes of any size or alignment agree.
 * SealedVfsName registers the layer over the engine's real file layer, puts the engine's
 * encryption layer on top of it, and returns the name of that top layer. The key is drawn at
 * random once per process and is never stored, so sealed files can be read back only in the
 * process that wrote them.
 */
#include "sqlite/LiteSealedVfs.h"

#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <sys/random.h>
#include <vector>

namespace {

constexpr const char *LayerName = "orvsealed";
constexpr const char *EncryptedLayerName = "multipleciphers-orvsealed";

// The process's sealing key and nonce, drawn once.
struct TSealKey {
    std::array<uint32_t, 8> Key{};
    std::array<uint32_t, 2> Nonce{};
    TSealKey()
    {
        // Eight key words followed by two nonce words, filled in one pass.
        uint32_t words[10];
        size_t got = 0;
        // getrandom may return fewer bytes than asked, so the loop continues until all 40 bytes
        // are filled.
        while (got < sizeof words) {
            const ssize_t n = ::getrandom(reinterpret_cast<char *>(words) + got, sizeof words - got, 0);
            if (n > 0)
                got += static_cast<size_t>(n);
        }
        std::memcpy(Key.data(), words, sizeof Key);
        std::memcpy(Nonce.data(), words + 8, sizeof Nonce);
    }
};

const TSealKey &SealKey()
{
    // A function-local static, so the key is drawn on first use and at most once, even when
    // several threads make the first call together.
    static const TSealKey key;
    return key;
}

// Called only with n of 16, 12, 8 or 7; n of 0 would shift by the full 32 bits.
uint32_t Rotate(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void QuarterRound(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d)
{
    a += b;
    d ^= a;
    d = Rotate(d, 16);
    c += d;
    b ^= c;
    b = Rotate(b, 12);
    a += b;
    d ^= a;
    d = Rotate(d, 8);
    c += d;
    b ^= c;
    b = Rotate(b, 7);
}

// One 64-byte block of the ChaCha20 key stream (64-bit block counter, 64-bit nonce).
void StreamBlock(uint64_t counter, uint8_t out[64])
{
    const TSealKey &k = SealKey();
    // Words 12 and 13 hold the 64-bit block counter (low half first), and words 14 and 15 hold the
    // nonce.
    const uint32_t input[16] = {0x61707865,
                                0x3320646e,
                                0x79622d32,
                                0x6b206574,
                                k.Key[0],
                                k.Key[1],
                                k.Key[2],
                                k.Key[3],
                                k.Key[4],
                                k.Key[5],
                                k.Key[6],
                                k.Key[7],
                                static_cast<uint32_t>(counter),
                                static_cast<uint32_t>(counter >> 32),
                                k.Nonce[0],
                                k.Nonce[1]};
    uint32_t x[16];
    std::memcpy(x, input, sizeof x);
    // Ten passes of one column round and one diagonal round each give twenty rounds.
    for (int i = 0; i < 10; ++i) {
        QuarterRound(x[0], x[4], x[8], x[12]);
        QuarterRound(x[1], x[5], x[9], x[13]);
        QuarterRound(x[2], x[6], x[10], x[14]);
        QuarterRound(x[3], x[7], x[11], x[15]);
        QuarterRound(x[0], x[5], x[10], x[15]);
        QuarterRound(x[1], x[6], x[11], x[12]);
        QuarterRound(x[2], x[7], x[8], x[13]);
        QuarterRound(x[3], x[4], x[9], x[14]);
    }
    // Each word is added back to its input word and written out little-endian, whatever the host's
    // byte order.
    for (int i = 0; i < 16; ++i) {
        const uint32_t v = x[i] + input[i];
        out[4 * i] = static_cast<uint8_t>(v);
        out[4 * i + 1] = static_cast<uint8_t>(v >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(v >> 16);
        out[4 * i + 3] = static_cast<uint8_t>(v >> 24);
    }
}

// The layer the sealed files sit on, chosen once in SealedVfsName and read by SealedOpen.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_layer;

// A sealed file: the engine's view, then the real file right after it.
struct TSealedFile {
    // The layer's per-file memory is this struct followed by the real layer's file, so the
    // engine's sqlite3_file pointer and a TSealedFile pointer share one address.
    sqlite3_file Base;
    sqlite3_file *Real;
};

sqlite3_file *RealOf(sqlite3_file *f) { return reinterpret_cast<TSealedFile *>(f)->Real; }

int SealedClose(sqlite3_file *f) { return RealOf(f)->pMethods->xClose(RealOf(f)); }

int SealedRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = RealOf(f);
    const int rc = real->pMethods->xRead(real, data, amount, offset);
    if (rc == SQLITE_OK) {
        // Unsealing in place works because sealing is an XOR with the key stream at the same
        // offset used on write.
        SealBytes(data, static_cast<size_t>(amount), static_cast<uint64_t>(offset));
    } else if (rc == SQLITE_IOERR_SHORT_READ) {
        // What lies past the end reads as zeros, as the engine expects.
        sqlite3_int64 size = 0;
        // Only the bytes that exist in the file are unsealed, so the zero-filled tail stays zero.
        // For example, with size 100, offset 80 and amount 64, only 20 bytes are XORed.
        if (real->pMethods->xFileSize(real, &size) == SQLITE_OK && size > offset)
            SealBytes(data, static_cast<size_t>(std::min<sqlite3_int64>(amount, size - offset)),
                      static_cast<uint64_t>(offset));
    }
    return rc;
}

int SealedWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    // The caller's buffer is const and must not change, so bytes are sealed in a per-thread copy
    // that keeps its capacity between writes.
    thread_local std::vector<uint8_t> sealed;
    sealed.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + amount);
    SealBytes(sealed.data(), sealed.size(), static_cast<uint64_t>(offset));
    sqlite3_file *real = RealOf(f);
    return real->pMethods->xWrite(real, sealed.data(), amount, offset);
}

int SealedTruncate(sqlite3_file *f, sqlite3_int64 size) { return RealOf(f)->pMethods->xTruncate(RealOf(f), size); }
int SealedSync(sqlite3_file *f, int flags) { return RealOf(f)->pMethods->xSync(RealOf(f), flags); }
int SealedFileSize(sqlite3_file *f, sqlite3_int64 *size) { return RealOf(f)->pMethods->xFileSize(RealOf(f), size); }
int SealedLock(sqlite3_file *f, int level) { return RealOf(f)->pMethods->xLock(RealOf(f), level); }
int SealedUnlock(sqlite3_file *f, int level) { return RealOf(f)->pMethods->xUnlock(RealOf(f), level); }
int SealedCheckReservedLock(sqlite3_file *f, int *out)
{
    return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
}
int SealedFileControl(sqlite3_file *f, int op, void *arg)
{
    return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
}
int SealedSectorSize(sqlite3_file *f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int SealedDeviceCharacteristics(sqlite3_file *f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); }
// The shared memory holds the WAL index (page numbers, never page content): passed through.
int SealedShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return RealOf(f)->pMethods->xShmMap(RealOf(f), page, size, extend, out);
}
int SealedShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
void SealedShmBarrier(sqlite3_file *f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
int SealedShmUnmap(sqlite3_file *f, int deleteFlag) { return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag); }

// Version 2: no memory mapping, so every page passes through SealedRead.
const sqlite3_io_methods SealedMethods = {2,
                                          SealedClose,
                                          SealedRead,
                                          SealedWrite,
                                          SealedTruncate,
                                          SealedSync,
                                          SealedFileSize,
                                          SealedLock,
                                          SealedUnlock,
                                          SealedCheckReservedLock,
                                          SealedFileControl,
                                          SealedSectorSize,
                                          SealedDeviceCharacteristics,
                                          SealedShmMap,
                                          SealedShmLock,
                                          SealedShmBarrier,
                                          SealedShmUnmap,
                                          nullptr,
                                          nullptr};

int SealedOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *sealed = reinterpret_cast<TSealedFile *>(f);
    // Real points just past this struct, into the extra space that szOsFile reserves.
    sealed->Real = reinterpret_cast<sqlite3_file *>(sealed + 1);
    const int rc = g_real->xOpen(g_real, name, sealed->Real, flags, outFlags);
    // When the real open leaves no methods, the sealed file gets none either, so the engine will
    // not call SealedClose on a file that never opened.
    sealed->Base.pMethods = sealed->Real->pMethods ? &SealedMethods : nullptr;
    return rc;
}

} // namespace

// The same call seals and unseals. For offset 60 and size 10: block 0 from byte 60 gives 4 bytes,
// then offset 64 starts block 1 at byte 0 for the other 6.
void SealBytes(void *data, size_t size, uint64_t offset)
{
    auto *p = static_cast<uint8_t *>(data);
    uint8_t block[64];
    while (size > 0) {
        const uint64_t counter = offset / 64;
        const size_t skip = static_cast<size_t>(offset % 64);
        StreamBlock(counter, block);
        const size_t take = std::min(size, 64 - skip);
        for (size_t i = 0; i < take; ++i)
            p[i] ^= block[skip + i];
        p += take;
        size -= take;
        offset += take;
    }
}

std::string SealedVfsName()
{
    // Serialises lookup and registration, because g_layer and g_real are shared and checked, then
    // filled.
    static std::mutex lock;
    std::lock_guard guard(lock);
    const auto find = EngineEntryPoint<sqlite3_vfs *(*)(const char *)>("sqlite3_vfs_find");
    const auto add = EngineEntryPoint<int (*)(sqlite3_vfs *, int)>("sqlite3_vfs_register");
    const auto encrypted = EngineEntryPoint<int (*)(const char *, int)>("sqlite3mc_vfs_create");
    if (!find || !add || !encrypted)
        throw Exception(LiteMsg::NotLinked);
    // Registered once per loaded library; a library loaded anew knows neither layer.
    if (!find(EncryptedLayerName)) {
        if (!find(LayerName)) {
            // find with a null name returns the engine's default layer.
            g_real = find(nullptr);
            if (!g_real)
                throw Exception(LiteMsg::NotLinked);
            // The engine's encryption layer is the default; the layer goes under it, over the real files.
            if (const char *under = std::strchr(g_real->zName, '-'); under && find(under + 1))
                g_real = find(under + 1);
            g_layer = *g_real;
            // The layer copies the real layer's methods, except that it reports a version no
            // higher than 3.
            g_layer.iVersion = std::min(g_real->iVersion, 3);
            g_layer.szOsFile = static_cast<int>(sizeof(TSealedFile)) + g_real->szOsFile;
            g_layer.pNext = nullptr;
            g_layer.zName = LayerName;
            g_layer.xOpen = SealedOpen;
            // Registered without becoming the default, so only connections that ask for it by name
            // get it.
            if (add(&g_layer, 0) != SQLITE_OK)
                throw Exception(LiteMsg::NotLinked);
        }
        // The engine's encryption layer is built over the sealing layer, and the name returned
        // below is the one the check above looks for.
        if (encrypted(LayerName, 0) != SQLITE_OK)
            throw Exception(LiteMsg::NotLinked);
    }
    return EncryptedLayerName;
}
