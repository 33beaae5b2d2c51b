/*
 * Keeps the rows of a result in blocks and maps a row number to its block. Rows are first written
 * into a growable row buffer, with one 64-bit cell and one kind byte per field and a byte heap for
 * texts and blobs. Once a buffer is full it is packed column by column into a piece taken from a
 * block pool, and the buffer is kept as a spare for the next rows. Editing a packed row unpacks
 * the 64 rows around it into a buffer and splits the block into parts that share the piece.
 * FStarts holds each block's first row number, and BlockChanged recomputes it after every change.
 */
#include "sqlite/LiteRowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>

namespace {
// Standard-size chunks that stores gave back, shared by every thread. Never destroyed: a store may be
// reset by a static object's destructor at exit.
struct TKeptChunks {
    // Guards the list, since a chunk may be given back on one thread and taken again on another.
    std::mutex Lock;
    std::vector<char *> Chunks;
};
TKeptChunks &KeptChunks()
{
    // Created on first use; C++ makes the initialisation of a function-local static thread-safe.
    static TKeptChunks *kept = new TKeptChunks;
    return *kept;
}

// Only standard-size chunks are taken from the kept list. Any other size, or an empty list, goes
// to malloc, and a failed malloc throws bad_alloc as operator new would.
char *NewChunk(size_t size)
{
    if (size == TLiteBlockPool::ChunkSize) {
        TKeptChunks &kept = KeptChunks();
        std::lock_guard guard(kept.Lock);
        if (!kept.Chunks.empty()) {
            char *c = kept.Chunks.back();
            kept.Chunks.pop_back();
            return c;
        }
    }
    void *p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return static_cast<char *>(p);
}

// A row buffer larger than this (grown for huge values) is not kept for the next rows.
constexpr size_t SpareKept = size_t(4) << 20;

// A row buffer a store no longer needs, for the next store that fetches on this thread: the many short
// results of schema reads then take no memory of their own while they are read.
thread_local std::unique_ptr<TLiteRowBlock> ThreadSpare;

// A standard-size chunk is kept only while the list holds less than KeptBytes; every other chunk
// is freed at once.
void FreeChunk(char *data, size_t size)
{
    if (size == TLiteBlockPool::ChunkSize) {
        TKeptChunks &kept = KeptChunks();
        std::lock_guard guard(kept.Lock);
        if (kept.Chunks.size() * TLiteBlockPool::ChunkSize < TLiteBlockPool::KeptBytes) {
            kept.Chunks.push_back(data);
            return;
        }
    }
    std::free(data);
}
} // namespace

// The moved-from pool is left empty, so its own Release frees nothing a second time.
TLiteBlockPool::TLiteBlockPool(TLiteBlockPool &&other) noexcept : FChunks(std::move(other.FChunks)), FUsed(other.FUsed)
{
    other.FChunks.clear();
    other.FUsed = 0;
}

TLiteBlockPool &TLiteBlockPool::operator=(TLiteBlockPool &&other) noexcept
{
    if (this != &other) {
        // This pool's chunks are freed before it takes over the other's, so none of them is lost.
        Release();
        FChunks = std::move(other.FChunks);
        FUsed = other.FUsed;
        other.FChunks.clear();
        other.FUsed = 0;
    }
    return *this;
}

// Requests are rounded up to a multiple of 8, with a minimum of 8, so every piece starts 8-aligned
// in a malloc'd chunk: 13 becomes 16 and 0 becomes 8. When the last chunk lacks room, a new chunk
// is started and the tail of the old one stays unused until Release.
char *TLiteBlockPool::Allocate(size_t bytes)
{
    bytes = std::max<size_t>((bytes + 7) & ~size_t(7), 8);
    if (FChunks.empty() || FChunks.back().Size - FUsed < bytes) {
        // Small results take small chunks; a long one grows to the standard size, which is reused.
        size_t size = FChunks.empty() ? bytes : std::min(FChunks.back().Size * 2, ChunkSize);
        // A piece larger than the doubled size gets a chunk of its own size; above ChunkSize, such
        // a chunk is freed rather than kept.
        if (size < bytes)
            size = bytes;
        // Sizes just under the standard size are raised to it so that the chunk can be reused
        // through the kept list.
        if (size > ChunkSize / 2 && size < ChunkSize)
            size = ChunkSize;
        FChunks.push_back({NewChunk(size), size});
        FUsed = 0;
    }
    char *p = FChunks.back().Data + FUsed;
    FUsed += bytes;
    return p;
}

// Every piece handed out by Allocate, including each packed block's data, becomes invalid here.
void TLiteBlockPool::Release()
{
    for (const TChunk &c : FChunks)
        FreeChunk(c.Data, c.Size);
    FChunks.clear();
    FUsed = 0;
}

// Counts whole chunks, including their unused tails.
size_t TLiteBlockPool::Held() const
{
    size_t n = 0;
    for (const TChunk &c : FChunks)
        n += c.Size;
    return n;
}

namespace {
// What the packing learns of one column in its first pass, and where its second pass writes.
struct TColumnPlan {
    unsigned Kinds = 0; // a bit per kind of the non-NULL values
    uint32_t Count = 0; // non-NULL values
    uint64_t TextBytes = 0;
    uint32_t Texts = 0; // text and byte values
    uint32_t Length = 0; // of the first text, and whether every text has it
    bool SameLength = true;
    // Integers: the first, the step to the second, and whether each is the first plus its index times
    // the step (unsigned arithmetic, so the test holds for any values); their least and greatest.
    uint64_t First = 0, Step = 0;
    bool Sequence = true;
    int64_t Min = 0, Max = 0;
    // Index of the next value the second pass writes for this column.
    uint32_t Written = 0;
    // Byte offset, within the column's text area, where the next text goes.
    uint32_t TextAt = 0;
};

// Smallest byte width that holds the value: 255 gives 1, 256 gives 2, 70000 gives 4.
unsigned WidthFor(uint64_t largest)
{
    return largest <= 0xff ? 1 : largest <= 0xffff ? 2 : largest <= 0xffffffff ? 4 : 8;
}

// Writes the low width bytes of v into slot i. memcpy is used because a column's cells may follow
// its n kind bytes and so need not be aligned.
void PutCell(char *cells, unsigned width, size_t i, uint64_t v)
{
    switch (width) {
    case 1:
        cells[i] = static_cast<char>(v);
        break;
    case 2: {
        const auto w = static_cast<uint16_t>(v);
        std::memcpy(cells + i * 2, &w, sizeof w);
        break;
    }
    case 4: {
        const auto w = static_cast<uint32_t>(v);
        std::memcpy(cells + i * 4, &w, sizeof w);
        break;
    }
    default:
        std::memcpy(cells + i * 8, &v, sizeof v);
        break;
    }
}

// Rounds up to a multiple of 8: 13 becomes 16, 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }
} // namespace

// Returns false, with into untouched and nothing allocated, when a column's text bytes or the
// whole layout do not fit 32-bit offsets; the allocation comes only after both checks.
bool TLiteStoredBlock::Pack(const TLiteRowBlock &rows, TLiteBlockPool &pool, TLiteStoredBlock &into)
{
    const size_t n = static_cast<size_t>(rows.Count());
    const size_t fields = static_cast<size_t>(rows.FieldCount());
    const uint64_t *cells = rows.FCells.data();
    const uint8_t *kinds = rows.FKinds.data();
    const char *heap = rows.FHeap.Data.get();
    // A text or blob cell holds a heap offset; SetBytes puts a 4-byte length there, followed by
    // the bytes.
    const auto lengthAt = [heap](uint64_t offset) {
        uint32_t len;
        std::memcpy(&len, heap + offset, sizeof len);
        return len;
    };

    // First pass: what each column holds.
    std::vector<TColumnPlan> plans(fields);
    // s is the slot index, r times fields plus f, because the buffer stores its rows one after
    // another.
    for (size_t r = 0, s = 0; r < n; ++r)
        for (size_t f = 0; f < fields; ++f, ++s) {
            const uint8_t kind = kinds[s];
            if (kind == ckNull)
                continue;
            TColumnPlan &p = plans[f];
            p.Kinds |= 1u << kind;
            // k is this value's index among the column's non-NULL values, so NULL rows do not
            // break a sequence.
            const uint32_t k = p.Count++;
            if (kind == ckInteger) {
                const uint64_t v = cells[s];
                const auto x = static_cast<int64_t>(v);
                if (k == 0) {
                    p.First = v;
                    p.Min = p.Max = x;
                } else {
                    // Values 10, 13, 16 give First 10 and Step 3; 16 equals 10 + 2 * 3, so
                    // Sequence stays true, while 17 would clear it.
                    if (k == 1)
                        p.Step = v - p.First;
                    else if (v != p.First + k * p.Step)
                        p.Sequence = false;
                    p.Min = std::min(p.Min, x);
                    p.Max = std::max(p.Max, x);
                }
            } else if (kind != ckFloat) {
                const uint32_t len = lengthAt(cells[s]);
                p.TextBytes += len;
                if (p.Texts++ == 0)
                    p.Length = len;
                else if (len != p.Length)
                    p.SameLength = false;
            }
        }

    // The layout: the column descriptions, then each column's masks, kinds, cells and texts.
    const size_t words = (n + 63) / 64;
    std::vector<TLitePackedColumn> columns(fields);
    // The column descriptions sit at offset 0 of the piece; every other part is found through the
    // 32-bit offsets stored in them.
    size_t size = Align8(fields * sizeof(TLitePackedColumn));
    for (size_t f = 0; f < fields; ++f) {
        const TColumnPlan &p = plans[f];
        TLitePackedColumn &c = columns[f];
        if (p.TextBytes > std::numeric_limits<uint32_t>::max())
            return false;
        // Only a column with some NULLs gets masks: a bit per row that is set for non-NULL values,
        // then per word the count of set bits in the words before it.
        if (p.Count < n) {
            c.Masks = static_cast<uint32_t>(size);
            c.Firsts = static_cast<uint32_t>(size + words * sizeof(uint64_t));
            size += Align8(words * (sizeof(uint64_t) + sizeof(uint32_t)));
        }
        size_t cellBytes = 0;
        if (p.Count == 0) {
            c.Kind = ckNull;
        } else if (std::popcount(p.Kinds) > 1) {
            c.Kinds = static_cast<uint32_t>(size);
            size += n;
            cellBytes = p.Count * sizeof(uint64_t);
        } else {
            c.Kind = static_cast<uint8_t>(std::countr_zero(p.Kinds));
            // A sequence is described by Base and Step alone. Any other integer column stores each
            // value's distance from Min in the fewest bytes: values 1000 to 1200 give Base 1000
            // and Width 1.
            if (c.Kind == ckInteger) {
                if (p.Sequence) {
                    c.Base = static_cast<int64_t>(p.First);
                    c.Step = static_cast<int64_t>(p.Step);
                } else {
                    c.Base = p.Min;
                    c.Width =
                        static_cast<uint8_t>(WidthFor(static_cast<uint64_t>(p.Max) - static_cast<uint64_t>(p.Min)));
                }
                cellBytes = size_t(c.Width) * p.Count;
            } else if (c.Kind == ckFloat) {
                c.Width = 8;
                cellBytes = size_t(8) * p.Count;
            } else if (p.SameLength) {
                c.Step = p.Length;
            } else {
                c.Width = static_cast<uint8_t>(WidthFor(p.TextBytes));
                cellBytes = size_t(c.Width) * (p.Count + 1);
            }
        }
        // The texts follow the cells, and the next column starts 8-aligned after them.
        c.Cells = static_cast<uint32_t>(size);
        size += cellBytes;
        c.Texts = static_cast<uint32_t>(size);
        size = Align8(size + p.TextBytes);
        if (size > std::numeric_limits<uint32_t>::max())
            return false;
    }

    char *piece = pool.Allocate(size);
    // The descriptions are copied into the piece, so a reader needs nothing but the piece itself.
    std::memcpy(piece, columns.data(), fields * sizeof(TLitePackedColumn));
    for (const TLitePackedColumn &c : columns) {
        // The masks are zeroed because the second pass only ORs bits into them.
        if (c.Masks)
            std::memset(piece + c.Masks, 0, words * sizeof(uint64_t));
        // The leading 0 of the end offsets, for single-kind text columns that have offsets.
        if (!c.Kinds && (c.Kind == ckText || c.Kind == ckBlob) && c.Width)
            PutCell(piece + c.Cells, c.Width, 0, 0);
    }

    // Second pass, in row order: each value to its column.
    for (size_t r = 0, s = 0; r < n; ++r)
        for (size_t f = 0; f < fields; ++f, ++s) {
            const uint8_t kind = kinds[s];
            const TLitePackedColumn &c = columns[f];
            if (c.Kinds)
                piece[c.Kinds + r] = static_cast<char>(kind);
            if (kind == ckNull)
                continue;
            if (c.Masks)
                reinterpret_cast<uint64_t *>(piece + c.Masks)[r >> 6] |= uint64_t(1) << (r & 63);
            TColumnPlan &p = plans[f];
            const uint32_t i = p.Written++;
            char *out = piece + c.Cells;
            uint64_t bits = cells[s];
            if (kind == ckText || kind == ckBlob) {
                const uint32_t len = lengthAt(bits);
                if (len)
                    std::memcpy(piece + c.Texts + p.TextAt, heap + bits + sizeof len, len);
                // In a mixed column, a text cell holds its offset in the low 32 bits and its
                // length in the high 32.
                bits = p.TextAt | static_cast<uint64_t>(len) << 32;
                p.TextAt += len;
                // Single-kind text columns store only the running end offset as value i + 1, or
                // nothing when every text has the same length.
                if (!c.Kinds) {
                    if (c.Width)
                        PutCell(out, c.Width, i + 1, p.TextAt);
                    continue;
                }
            } else if (kind == ckInteger && !c.Kinds) {
                // Integers in single-kind columns are stored relative to Base, which is Min when
                // the column is not a sequence.
                bits -= static_cast<uint64_t>(c.Base);
            }
            if (c.Width || c.Kinds)
                PutCell(out, c.Kinds ? 8 : c.Width, i, bits);
        }
    // Word popcounts of 40 and 64 give Firsts of 0 and 40.
    for (const TLitePackedColumn &c : columns)
        if (c.Masks) {
            const auto *masks = reinterpret_cast<const uint64_t *>(piece + c.Masks);
            auto *firsts = reinterpret_cast<uint32_t *>(piece + c.Firsts);
            uint32_t before = 0;
            for (size_t w = 0; w < words; ++w) {
                firsts[w] = before;
                before += static_cast<uint32_t>(std::popcount(masks[w]));
            }
        }

    TLiteStoredBlock b;
    // The block points into the pool, so it stays readable only until the pool is released.
    b.FPacked = piece;
    b.FFields = static_cast<int>(fields);
    b.FCount = static_cast<int>(n);
    into = std::move(b);
    return true;
}

// Shares the packed piece without copying it; FFirst shifts the part's row numbers into the
// piece's rows.
TLiteStoredBlock TLiteStoredBlock::Part(int from, int count) const
{
    TLiteStoredBlock b;
    b.FPacked = FPacked;
    b.FFields = FFields;
    b.FFirst = FFirst + from;
    b.FCount = count;
    return b;
}

TLiteRowBlock &TLiteStoredBlock::Rows()
{
    // Unpacks on the first call; after that the block no longer counts as packed, and edits go to
    // the buffer.
    if (!FRows) {
        auto rows = std::make_unique<TLiteRowBlock>(FFields, FCount);
        for (int r = 0; r < FCount; ++r) {
            rows->AddRow();
            for (int f = 0; f < FFields; ++f)
                rows->Set(r, f, Get(r, f));
        }
        // The packed piece stays in the pool until the store is reset.
        FRows = std::move(rows);
        FPacked = nullptr;
    }
    return *FRows;
}

TLiteRowBlock::TLiteRowBlock(int fieldCount, int capacity) : FFields(fieldCount)
{
    // Reserves room for capacity rows but adds none; AddRow adds them.
    FCells.reserve(static_cast<size_t>(capacity) * fieldCount);
    FKinds.reserve(static_cast<size_t>(capacity) * fieldCount);
}

// Keeps the capacity of the vectors and the heap so that the buffer can take the next rows without
// new allocations.
void TLiteRowBlock::Clear()
{
    FCount = 0;
    FCells.clear();
    FKinds.clear();
    FHeap.Size = 0;
}

// A new row is all NULL; returns its index.
int TLiteRowBlock::AddRow()
{
    FCells.resize(FCells.size() + FFields, 0);
    FKinds.resize(FKinds.size() + FFields, ckNull);
    return FCount++;
}

void TLiteRowBlock::InsertRow(int at)
{
    // Later rows' slots move up by one row; their heap offsets stay valid because the heap is
    // untouched.
    FCells.insert(FCells.begin() + static_cast<ptrdiff_t>(Slot(at, 0)), static_cast<size_t>(FFields), 0);
    FKinds.insert(FKinds.begin() + static_cast<ptrdiff_t>(Slot(at, 0)), static_cast<size_t>(FFields), ckNull);
    ++FCount;
}

void TLiteRowBlock::EraseRow(int at)
{
    // The erased row's heap bytes remain until Clear.
    FCells.erase(FCells.begin() + static_cast<ptrdiff_t>(Slot(at, 0)),
                 FCells.begin() + static_cast<ptrdiff_t>(Slot(at + 1, 0)));
    FKinds.erase(FKinds.begin() + static_cast<ptrdiff_t>(Slot(at, 0)),
                 FKinds.begin() + static_cast<ptrdiff_t>(Slot(at + 1, 0)));
    --FCount;
}

void TLiteRowBlock::DropLast()
{
    // Dropping from an empty buffer does nothing.
    if (FCount == 0)
        return;
    --FCount;
    FCells.resize(Slot(FCount, 0));
    FKinds.resize(Slot(FCount, 0));
}

void TLiteRowBlock::THeap::Reserve(size_t bytes)
{
    if (bytes <= Capacity)
        return;
    // Cells keep offsets, not pointers, so they stay valid across the copy; pointers into the old
    // heap do not.
    std::unique_ptr<char[]> grown(new char[bytes]);
    if (Size)
        std::memcpy(grown.get(), Data.get(), Size);
    Data = std::move(grown);
    Capacity = bytes;
}

char *TLiteRowBlock::THeap::Grow(size_t bytes)
{
    // Growth at least doubles the capacity: capacity 100, size 90 and a request of 20 give 200.
    if (Size + bytes > Capacity)
        Reserve(std::max(Size + bytes, Capacity * 2));
    char *p = Data.get() + Size;
    Size += bytes;
    return p;
}

void TLiteRowBlock::SetBytes(int row, int field, TLiteCellKind kind, const void *data, size_t size)
{
    // The offset is the heap size before it grows, which is where the length will be written.
    const uint64_t offset = FHeap.Size;
    const uint32_t len = static_cast<uint32_t>(size);
    // One growth of the heap for the length and the bytes.
    char *p = FHeap.Grow(sizeof len + size);
    std::memcpy(p, &len, sizeof len);
    if (size)
        std::memcpy(p + sizeof len, data, size);
    Put(row, field, kind, offset);
}

void TLiteRowBlock::Set(int row, int field, const TLiteCell &cell)
{
    // Kinds other than integer, float, text and blob are stored as NULL.
    switch (cell.Kind) {
    case ckInteger:
        SetInt(row, field, cell.Int);
        break;
    case ckFloat:
        SetFloat(row, field, cell.Float);
        break;
    case ckText:
    case ckBlob:
        SetBytes(row, field, cell.Kind, cell.Bytes.data(), cell.Bytes.size());
        break;
    default:
        SetNull(row, field);
        break;
    }
}

size_t TLiteRowBlock::MemoryUsed() const
{
    // Counts capacities rather than used sizes, since that is what the buffer holds.
    return sizeof(*this) + FCells.capacity() * sizeof(uint64_t) + FKinds.capacity() + FHeap.Capacity;
}

// Drops all blocks and frees the pool's chunks, so every packed piece goes with them; the spare
// buffer goes to this thread.
void TLiteRowStore::Reset(int fieldCount)
{
    FFields = fieldCount;
    FRows = 0;
    FBlocks.clear();
    FStarts.clear();
    FPool.Release();
    GiveBackSpare();
}

void TLiteRowStore::GiveBackSpare()
{
    // The spare moves to the thread only if the thread has none; otherwise reset frees it.
    if (FSpare && !ThreadSpare)
        ThreadSpare = std::move(FSpare);
    FSpare.reset();
}

TLiteRowBlock &TLiteRowStore::AddBlock(int capacity)
{
    // FRows is left unchanged; BlockChanged brings it up to date once rows have been added.
    FBlocks.emplace_back(std::make_unique<TLiteRowBlock>(FFields, capacity));
    FStarts.push_back(FRows);
    return FBlocks.back().Rows();
}

void TLiteRowStore::AppendBlock(const TLiteRowBlock &rows)
{
    // Copies the rows into the last buffer, or into a new one, and Appended may then pack it.
    TLiteRowBlock &to = AppendTarget();
    for (int r = 0; r < rows.Count(); ++r) {
        const int at = to.AddRow();
        for (int f = 0; f < rows.FieldCount(); ++f)
            to.Set(at, f, rows.Get(r, f));
    }
    Appended();
}

void TLiteRowStore::DropLastBlock()
{
    if (FBlocks.empty())
        return;
    FBlocks.pop_back();
    FStarts.pop_back();
    // Recomputes the starts from the new last block.
    BlockChanged(static_cast<int>(FBlocks.size()) - 1);
}

void TLiteRowStore::BlockChanged(int from)
{
    // from is clamped into the valid range of blocks, so both an empty store and an index past the
    // end are accepted.
    if (from >= static_cast<int>(FBlocks.size()))
        from = static_cast<int>(FBlocks.size()) - 1;
    if (from < 0)
        from = 0;
    int n = from < static_cast<int>(FStarts.size()) ? FStarts[static_cast<size_t>(from)] : 0;
    // Counts of 25, 25 and 10 from block 1 keep start 0 and 25, set 50 and then FRows 60.
    for (size_t i = static_cast<size_t>(from); i < FBlocks.size(); ++i) {
        FStarts[i] = n;
        n += FBlocks[i].Count();
    }
    FRows = n;
}

bool TLiteRowStore::LastTakesRows()
{
    // The last block takes rows only while it is unpacked and below both FPackedRows rows and
    // PackedBytes value bytes.
    if (FBlocks.empty() || FBlocks.back().Packed())
        return false;
    TLiteRowBlock &last = FBlocks.back().Rows();
    return last.Count() < FPackedRows && last.ValueBytes() < PackedBytes;
}

TLiteRowBlock &TLiteRowStore::AppendTarget()
{
    if (LastTakesRows())
        return FBlocks.back().Rows();
    // The store's own spare is used first, then the thread's, and a new buffer only when neither
    // exists.
    std::unique_ptr<TLiteRowBlock> rows = FSpare ? std::move(FSpare) : std::move(ThreadSpare);
    if (rows)
        rows->Reset(FFields);
    else
        rows = std::make_unique<TLiteRowBlock>(FFields, 0);
    FBlocks.emplace_back(std::move(rows));
    FStarts.push_back(FRows);
    return FBlocks.back().Rows();
}

void TLiteRowStore::Appended()
{
    BlockChanged(static_cast<int>(FBlocks.size()) - 1);
    // Packs the last block as soon as it is full, so only one unpacked block grows at a time.
    if (!LastTakesRows())
        PackLast();
}

void TLiteRowStore::DropAppended(int from)
{
    // Removes the rows from index from onward from the last block while it is a buffer; a packed
    // last block is left as it is, and a block that empties is removed.
    if (FBlocks.empty() || FBlocks.back().Packed())
        return;
    TLiteRowBlock &rows = FBlocks.back().Rows();
    while (rows.Count() > from)
        rows.DropLast();
    if (rows.Count() == 0)
        DropLastBlock();
    else
        BlockChanged(static_cast<int>(FBlocks.size()) - 1);
}

void TLiteRowStore::Seal()
{
    // After the last rows: the remainder is packed even if the block is not full, and the spare
    // goes back to the thread.
    PackLast();
    GiveBackSpare();
}

void TLiteRowStore::PackLast()
{
    // Nothing is packed for an empty store, an already packed block or an empty buffer.
    if (FBlocks.empty() || FBlocks.back().Packed() || FBlocks.back().Count() == 0)
        return;
    TLiteStoredBlock &last = FBlocks.back();
    TLiteStoredBlock packed;
    // When Pack fails, the block simply stays an unpacked row buffer.
    if (!TLiteStoredBlock::Pack(*last.FRows, FPool, packed))
        return;
    std::unique_ptr<TLiteRowBlock> buffer = std::move(last.FRows);
    last = std::move(packed);
    // The buffer takes the next rows, unless it grew for huge values.
    if (buffer->MemoryUsed() <= SpareKept) {
        buffer->Clear();
        FSpare = std::move(buffer);
    }
}

std::pair<int, int> TLiteRowStore::Editable(int row)
{
    const auto [b, r] = Locate(row);
    const TLiteStoredBlock &block = FBlocks[static_cast<size_t>(b)];
    if (!block.Packed())
        return {b, r};
    // The 64 rows around the row get a row buffer; the packed rows before and after stay packed.
    const int from = r & ~63, to = std::min(from + 64, block.Count());
    auto rows = std::make_unique<TLiteRowBlock>(FFields, to - from);
    for (int i = from; i < to; ++i) {
        rows->AddRow();
        for (int f = 0; f < FFields; ++f)
            rows->Set(i - from, f, block.Get(i, f));
    }
    std::vector<TLiteStoredBlock> parts;
    if (from > 0)
        parts.push_back(block.Part(0, from));
    parts.emplace_back(std::move(rows));
    if (to < block.Count())
        parts.push_back(block.Part(to, block.Count() - to));
    const auto at = FBlocks.begin() + b;
    FBlocks.erase(at);
    FBlocks.insert(FBlocks.begin() + b, std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    const int start = FStarts[static_cast<size_t>(b)];
    // The extra starts are placeholders; BlockChanged then sets their values.
    FStarts.insert(FStarts.begin() + b, parts.size() - 1, start);
    BlockChanged(b);
    return {b + (from > 0 ? 1 : 0), r - from};
}

std::pair<int, int> TLiteRowStore::Locate(int row) const
{
    // The last block whose first row is at or before row.
    auto it = std::upper_bound(FStarts.begin(), FStarts.end(), row);
    // upper_bound finds the first start past row, so the block before it is the last one starting
    // at or before row.
    int b = static_cast<int>(it - FStarts.begin()) - 1;
    // Empty blocks share their start with the next one; step past them.
    while (b + 1 < static_cast<int>(FBlocks.size()) &&
           row - FStarts[static_cast<size_t>(b)] >= FBlocks[static_cast<size_t>(b)].Count())
        ++b;
    return {b, row - FStarts[static_cast<size_t>(b)]};
}

TLiteCell TLiteRowStore::Get(int row, int field) const
{
    const auto [b, r] = Locate(row);
    return FBlocks[static_cast<size_t>(b)].Get(r, field);
}

void TLiteRowStore::Set(int row, int field, const TLiteCell &cell)
{
    const auto [b, r] = Editable(row);
    // The cell may view this block's own heap: copy it before the heap grows.
    if ((cell.Kind == ckText || cell.Kind == ckBlob)) {
        // The bytes are copied into a string before the heap grows.
        const std::string copy(cell.Bytes);
        FBlocks[static_cast<size_t>(b)].Rows().SetBytes(r, field, cell.Kind, copy.data(), copy.size());
        return;
    }
    FBlocks[static_cast<size_t>(b)].Rows().Set(r, field, cell);
}

void TLiteRowStore::InsertRow(int at)
{
    // A row at or past the end goes into an unpacked last buffer, created if needed, so no packed
    // block is split.
    if (at >= FRows) {
        // A new row at the end goes to a row buffer there, not into a packed block.
        if (FBlocks.empty() || FBlocks.back().Packed())
            AddBlock(1);
        FBlocks.back().Rows().AddRow();
        BlockChanged(static_cast<int>(FBlocks.size()) - 1);
        return;
    }
    const auto [b, r] = Editable(at);
    FBlocks[static_cast<size_t>(b)].Rows().InsertRow(r);
    BlockChanged(b);
}

void TLiteRowStore::DeleteRow(int at)
{
    // Unpacks the 64 rows around the row first, so the erase works on a row buffer.
    const auto [b, r] = Editable(at);
    FBlocks[static_cast<size_t>(b)].Rows().EraseRow(r);
    BlockChanged(b);
}

size_t TLiteRowStore::MemoryUsed() const
{
    // Counts the pool's chunks, the spare buffer and the unused slots of the block vector besides
    // the blocks.
    size_t n = sizeof(*this) + FStarts.capacity() * sizeof(int) + FPool.Held() + (FSpare ? FSpare->MemoryUsed() : 0);
    for (const auto &b : FBlocks)
        n += b.MemoryUsed();
    return n + (FBlocks.capacity() - FBlocks.size()) * sizeof(TLiteStoredBlock);
}
