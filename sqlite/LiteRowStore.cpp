#include "sqlite/LiteRowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {
// Standard-size chunks that stores gave back, shared by every thread. Never destroyed: a store may be
// reset by a static object's destructor at exit.
struct TKeptChunks {
    std::mutex Lock;
    std::vector<char *> Chunks;
};
TKeptChunks &KeptChunks()
{
    static TKeptChunks *kept = new TKeptChunks;
    return *kept;
}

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

TLiteBlockPool::TLiteBlockPool(TLiteBlockPool &&other) noexcept : FChunks(std::move(other.FChunks)), FUsed(other.FUsed)
{
    other.FChunks.clear();
    other.FUsed = 0;
}

TLiteBlockPool &TLiteBlockPool::operator=(TLiteBlockPool &&other) noexcept
{
    if (this != &other) {
        Release();
        FChunks = std::move(other.FChunks);
        FUsed = other.FUsed;
        other.FChunks.clear();
        other.FUsed = 0;
    }
    return *this;
}

char *TLiteBlockPool::Allocate(size_t bytes)
{
    bytes = std::max<size_t>((bytes + 7) & ~size_t(7), 8);
    if (FChunks.empty() || FChunks.back().Size - FUsed < bytes) {
        // Small results take small chunks; a long one grows to the standard size, which is reused.
        size_t size = FChunks.empty() ? bytes : std::min(FChunks.back().Size * 2, ChunkSize);
        if (size < bytes)
            size = bytes;
        if (size > ChunkSize / 2 && size < ChunkSize)
            size = ChunkSize;
        FChunks.push_back({NewChunk(size), size});
        FUsed = 0;
    }
    char *p = FChunks.back().Data + FUsed;
    FUsed += bytes;
    return p;
}

void TLiteBlockPool::Release()
{
    for (const TChunk &c : FChunks)
        FreeChunk(c.Data, c.Size);
    FChunks.clear();
    FUsed = 0;
}

size_t TLiteBlockPool::Held() const
{
    size_t n = 0;
    for (const TChunk &c : FChunks)
        n += c.Size;
    return n;
}

bool TLiteStoredBlock::Pack(const TLiteRowBlock &rows, TLiteBlockPool &pool, TLiteStoredBlock &into)
{
    const size_t n = static_cast<size_t>(rows.Count());
    const size_t fields = static_cast<size_t>(rows.FieldCount());
    size_t cells = 0, texts = 0;
    for (size_t r = 0; r < n; ++r)
        for (size_t f = 0; f < fields; ++f) {
            const TLiteCell c = rows.Get(static_cast<int>(r), static_cast<int>(f));
            cells += c.Kind != ckNull;
            if (c.Kind == ckText || c.Kind == ckBlob)
                texts += c.Bytes.size();
        }
    // A text's cell holds a 32-bit offset and a 32-bit length.
    if (texts > std::numeric_limits<uint32_t>::max())
        return false;
    const size_t words = (n + 63) / 64;
    const size_t size = fields * words * (sizeof(uint64_t) + sizeof(uint32_t)) + cells * sizeof(uint64_t) +
                        fields * n + texts;
    TLiteStoredBlock b;
    b.FFields = static_cast<int>(fields);
    b.FCount = static_cast<int>(n);
    b.FCells = static_cast<uint32_t>(cells);
    char *data = pool.Allocate(size);
    b.FPacked = data;
    auto *masks = reinterpret_cast<uint64_t *>(data);
    auto *cell = const_cast<uint64_t *>(b.Cells());
    auto *firsts = const_cast<uint32_t *>(b.Firsts());
    auto *kinds = const_cast<uint8_t *>(b.Kinds());
    char *text = const_cast<char *>(b.Texts());
    uint32_t next = 0, offset = 0;
    for (size_t f = 0; f < fields; ++f) {
        for (size_t w = 0; w < words; ++w) {
            firsts[f * words + w] = next;
            uint64_t mask = 0;
            for (size_t r = w * 64; r < n && r < w * 64 + 64; ++r) {
                const TLiteCell c = rows.Get(static_cast<int>(r), static_cast<int>(f));
                kinds[f * n + r] = c.Kind;
                if (c.Kind == ckNull)
                    continue;
                mask |= uint64_t(1) << (r & 63);
                uint64_t bits = 0;
                if (c.Kind == ckInteger) {
                    bits = static_cast<uint64_t>(c.Int);
                } else if (c.Kind == ckFloat) {
                    std::memcpy(&bits, &c.Float, sizeof bits);
                } else {
                    if (!c.Bytes.empty())
                        std::memcpy(text + offset, c.Bytes.data(), c.Bytes.size());
                    bits = offset | static_cast<uint64_t>(c.Bytes.size()) << 32;
                    offset += static_cast<uint32_t>(c.Bytes.size());
                }
                cell[next++] = bits;
            }
            masks[f * words + w] = mask;
        }
    }
    into = std::move(b);
    return true;
}

TLiteRowBlock &TLiteStoredBlock::Rows()
{
    if (!FRows) {
        auto rows = std::make_unique<TLiteRowBlock>(FFields, FCount);
        for (int r = 0; r < FCount; ++r) {
            rows->AddRow();
            for (int f = 0; f < FFields; ++f)
                rows->Set(r, f, PackedGet(r, f));
        }
        // The packed piece stays in the pool until the store is reset.
        FRows = std::move(rows);
        FPacked = nullptr;
    }
    return *FRows;
}

TLiteRowBlock::TLiteRowBlock(int fieldCount, int capacity) : FFields(fieldCount)
{
    FCells.reserve(static_cast<size_t>(capacity) * fieldCount);
    FKinds.reserve(static_cast<size_t>(capacity) * fieldCount);
}

void TLiteRowBlock::Clear()
{
    FCount = 0;
    FCells.clear();
    FKinds.clear();
    FHeap.Size = 0;
}

int TLiteRowBlock::AddRow()
{
    FCells.resize(FCells.size() + FFields, 0);
    FKinds.resize(FKinds.size() + FFields, ckNull);
    return FCount++;
}

void TLiteRowBlock::InsertRow(int at)
{
    FCells.insert(FCells.begin() + static_cast<ptrdiff_t>(Slot(at, 0)), static_cast<size_t>(FFields), 0);
    FKinds.insert(FKinds.begin() + static_cast<ptrdiff_t>(Slot(at, 0)), static_cast<size_t>(FFields), ckNull);
    ++FCount;
}

void TLiteRowBlock::EraseRow(int at)
{
    FCells.erase(FCells.begin() + static_cast<ptrdiff_t>(Slot(at, 0)),
                 FCells.begin() + static_cast<ptrdiff_t>(Slot(at + 1, 0)));
    FKinds.erase(FKinds.begin() + static_cast<ptrdiff_t>(Slot(at, 0)),
                 FKinds.begin() + static_cast<ptrdiff_t>(Slot(at + 1, 0)));
    --FCount;
}

void TLiteRowBlock::DropLast()
{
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
    std::unique_ptr<char[]> grown(new char[bytes]);
    if (Size)
        std::memcpy(grown.get(), Data.get(), Size);
    Data = std::move(grown);
    Capacity = bytes;
}

char *TLiteRowBlock::THeap::Grow(size_t bytes)
{
    if (Size + bytes > Capacity)
        Reserve(std::max(Size + bytes, Capacity * 2));
    char *p = Data.get() + Size;
    Size += bytes;
    return p;
}

void TLiteRowBlock::SetBytes(int row, int field, TLiteCellKind kind, const void *data, size_t size)
{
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
    return sizeof(*this) + FCells.capacity() * sizeof(uint64_t) + FKinds.capacity() + FHeap.Capacity;
}

void TLiteRowStore::Reset(int fieldCount)
{
    FFields = fieldCount;
    FRows = 0;
    FBlocks.clear();
    FStarts.clear();
    FPool.Release();
}

TLiteRowBlock &TLiteRowStore::AddBlock(int capacity)
{
    FBlocks.emplace_back(std::make_unique<TLiteRowBlock>(FFields, capacity));
    FStarts.push_back(FRows);
    return FBlocks.back().Rows();
}

void TLiteRowStore::AppendBlock(const TLiteRowBlock &rows)
{
    TLiteStoredBlock packed;
    if (TLiteStoredBlock::Pack(rows, FPool, packed)) {
        FBlocks.push_back(std::move(packed));
        FStarts.push_back(FRows);
    } else {
        TLiteRowBlock &copy = AddBlock(rows.Count());
        for (int r = 0; r < rows.Count(); ++r) {
            copy.AddRow();
            for (int f = 0; f < rows.FieldCount(); ++f)
                copy.Set(r, f, rows.Get(r, f));
        }
    }
    BlockChanged(static_cast<int>(FBlocks.size()) - 1);
}

void TLiteRowStore::DropLastBlock()
{
    if (FBlocks.empty())
        return;
    FBlocks.pop_back();
    FStarts.pop_back();
    BlockChanged(static_cast<int>(FBlocks.size()) - 1);
}

void TLiteRowStore::BlockChanged(int from)
{
    if (from >= static_cast<int>(FBlocks.size()))
        from = static_cast<int>(FBlocks.size()) - 1;
    if (from < 0)
        from = 0;
    int n = from < static_cast<int>(FStarts.size()) ? FStarts[static_cast<size_t>(from)] : 0;
    for (size_t i = static_cast<size_t>(from); i < FBlocks.size(); ++i) {
        FStarts[i] = n;
        n += FBlocks[i].Count();
    }
    FRows = n;
}

std::pair<int, int> TLiteRowStore::Locate(int row) const
{
    // The last block whose first row is at or before row.
    auto it = std::upper_bound(FStarts.begin(), FStarts.end(), row);
    int b = static_cast<int>(it - FStarts.begin()) - 1;
    // Empty blocks share their start with the next one; step past them.
    while (b + 1 < static_cast<int>(FBlocks.size()) && row - FStarts[static_cast<size_t>(b)] >= FBlocks[static_cast<size_t>(b)].Count())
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
    const auto [b, r] = Locate(row);
    // The cell may view this block's own heap: copy it before the heap grows.
    if ((cell.Kind == ckText || cell.Kind == ckBlob)) {
        const std::string copy(cell.Bytes);
        FBlocks[static_cast<size_t>(b)].Rows().SetBytes(r, field, cell.Kind, copy.data(), copy.size());
        return;
    }
    FBlocks[static_cast<size_t>(b)].Rows().Set(r, field, cell);
}

void TLiteRowStore::InsertRow(int at)
{
    if (FBlocks.empty())
        AddBlock(1);
    if (at >= FRows) {
        FBlocks.back().Rows().AddRow();
    } else {
        const auto [b, r] = Locate(at);
        FBlocks[static_cast<size_t>(b)].Rows().InsertRow(r);
        BlockChanged(b);
        return;
    }
    BlockChanged(static_cast<int>(FBlocks.size()) - 1);
}

void TLiteRowStore::DeleteRow(int at)
{
    const auto [b, r] = Locate(at);
    FBlocks[static_cast<size_t>(b)].Rows().EraseRow(r);
    BlockChanged(b);
}

size_t TLiteRowStore::MemoryUsed() const
{
    size_t n = sizeof(*this) + FStarts.capacity() * sizeof(int) + FPool.Held();
    for (const auto &b : FBlocks)
        n += b.MemoryUsed();
    return n + (FBlocks.capacity() - FBlocks.size()) * sizeof(TLiteStoredBlock);
}
