#include "sqlite/LiteRowStore.h"

#include <algorithm>
#include <cstring>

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

void TLiteRowBlock::ShrinkToFit()
{
    FCells.shrink_to_fit();
    FKinds.shrink_to_fit();
    FHeap.ShrinkToFit();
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

void TLiteRowBlock::THeap::ShrinkToFit()
{
    if (Size == Capacity)
        return;
    std::unique_ptr<char[]> fitted(Size ? new char[Size] : nullptr);
    if (Size)
        std::memcpy(fitted.get(), Data.get(), Size);
    Data = std::move(fitted);
    Capacity = Size;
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
}

TLiteRowBlock &TLiteRowStore::AddBlock(int capacity)
{
    FBlocks.push_back(std::make_unique<TLiteRowBlock>(FFields, capacity));
    FStarts.push_back(FRows);
    return *FBlocks.back();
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
        n += FBlocks[i]->Count();
    }
    FRows = n;
}

std::pair<int, int> TLiteRowStore::Locate(int row) const
{
    // The last block whose first row is at or before row.
    auto it = std::upper_bound(FStarts.begin(), FStarts.end(), row);
    int b = static_cast<int>(it - FStarts.begin()) - 1;
    // Empty blocks share their start with the next one; step past them.
    while (b + 1 < static_cast<int>(FBlocks.size()) && row - FStarts[static_cast<size_t>(b)] >= FBlocks[static_cast<size_t>(b)]->Count())
        ++b;
    return {b, row - FStarts[static_cast<size_t>(b)]};
}

TLiteCell TLiteRowStore::Get(int row, int field) const
{
    const auto [b, r] = Locate(row);
    return FBlocks[static_cast<size_t>(b)]->Get(r, field);
}

void TLiteRowStore::Set(int row, int field, const TLiteCell &cell)
{
    const auto [b, r] = Locate(row);
    // The cell may view this block's own heap: copy it before the heap grows.
    if ((cell.Kind == ckText || cell.Kind == ckBlob)) {
        const std::string copy(cell.Bytes);
        FBlocks[static_cast<size_t>(b)]->SetBytes(r, field, cell.Kind, copy.data(), copy.size());
        return;
    }
    FBlocks[static_cast<size_t>(b)]->Set(r, field, cell);
}

void TLiteRowStore::InsertRow(int at)
{
    if (FBlocks.empty())
        AddBlock(1);
    if (at >= FRows) {
        FBlocks.back()->AddRow();
    } else {
        const auto [b, r] = Locate(at);
        FBlocks[static_cast<size_t>(b)]->InsertRow(r);
        BlockChanged(b);
        return;
    }
    BlockChanged(static_cast<int>(FBlocks.size()) - 1);
}

void TLiteRowStore::DeleteRow(int at)
{
    const auto [b, r] = Locate(at);
    FBlocks[static_cast<size_t>(b)]->EraseRow(r);
    BlockChanged(b);
}

size_t TLiteRowStore::MemoryUsed() const
{
    size_t n = sizeof(*this) + FStarts.capacity() * sizeof(int) + FBlocks.capacity() * sizeof(void *);
    for (const auto &b : FBlocks)
        n += b->MemoryUsed();
    return n;
}
