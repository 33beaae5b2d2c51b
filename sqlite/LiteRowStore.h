#pragma once
// Fetched rows, kept compactly: blocks of rows, each row a run of 8-byte cells with one kind byte per
// cell; text and bytes live in the block's heap as a 32-bit length followed by the bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Storage classes as the engine numbers them.
enum TLiteCellKind : uint8_t { ckInteger = 1, ckFloat = 2, ckText = 3, ckBlob = 4, ckNull = 5 };

// A view of one stored value; Bytes stays valid until its block changes.
struct TLiteCell {
    TLiteCellKind Kind = ckNull;
    int64_t Int = 0;
    double Float = 0;
    std::string_view Bytes;
    bool IsNull() const { return Kind == ckNull; }
};

// One value owned outside a block: an edit buffer's cell.
struct TLiteCellValue {
    TLiteCellKind Kind = ckNull;
    int64_t Int = 0;
    double Float = 0;
    std::string Bytes;
    TLiteCell View() const { return TLiteCell{Kind, Int, Float, Bytes}; }
    static TLiteCellValue From(const TLiteCell &c) { return TLiteCellValue{c.Kind, c.Int, c.Float, std::string(c.Bytes)}; }
};

class TLiteRowBlock {
public:
    TLiteRowBlock(int fieldCount, int capacity);

    int Count() const { return FCount; }
    int FieldCount() const { return FFields; }
    // Forgets every row, keeping the memory for the next fill.
    void Clear();
    // Appends an empty row (every cell NULL) and returns its index.
    int AddRow();
    void InsertRow(int at);
    void EraseRow(int at);
    void DropLast();
    void ShrinkToFit();
    void ReserveHeap(size_t bytes) { FHeap.Reserve(bytes); }
    size_t HeapUsed() const { return FHeap.Size; }

    void SetNull(int row, int field) { Put(row, field, ckNull, 0); }
    void SetInt(int row, int field, int64_t v) { Put(row, field, ckInteger, static_cast<uint64_t>(v)); }
    void SetFloat(int row, int field, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Put(row, field, ckFloat, bits);
    }
    void SetBytes(int row, int field, TLiteCellKind kind, const void *data, size_t size);
    void Set(int row, int field, const TLiteCell &cell);

    // Inline: every field read of a data set comes here.
    TLiteCell Get(int row, int field) const
    {
        const size_t s = Slot(row, field);
        TLiteCell c;
        c.Kind = static_cast<TLiteCellKind>(FKinds[s]);
        switch (c.Kind) {
        case ckInteger:
            c.Int = static_cast<int64_t>(FCells[s]);
            break;
        case ckFloat:
            std::memcpy(&c.Float, &FCells[s], sizeof c.Float);
            break;
        case ckText:
        case ckBlob: {
            uint32_t len;
            const char *p = FHeap.Data.get() + FCells[s];
            std::memcpy(&len, p, sizeof len);
            c.Bytes = std::string_view(p + sizeof len, len);
            break;
        }
        default:
            break;
        }
        return c;
    }
    TLiteCellKind Kind(int row, int field) const { return static_cast<TLiteCellKind>(FKinds[Slot(row, field)]); }
    size_t MemoryUsed() const;

private:
    size_t Slot(int row, int field) const { return static_cast<size_t>(row) * FFields + field; }
    void Put(int row, int field, TLiteCellKind kind, uint64_t bits)
    {
        const size_t s = Slot(row, field);
        FCells[s] = bits;
        FKinds[s] = kind;
    }
    int FFields;
    int FCount = 0;
    std::vector<uint64_t> FCells;
    std::vector<uint8_t> FKinds;
    // Text and bytes: grown without filling, since every byte is written once.
    struct THeap {
        std::unique_ptr<char[]> Data;
        size_t Size = 0;
        size_t Capacity = 0;
        void Reserve(size_t bytes);
        // Room for bytes more at the end; returns where they go.
        char *Grow(size_t bytes);
        void ShrinkToFit();
    } FHeap;
};

// The rows of one result: blocks in fetch order, addressed by record index.
class TLiteRowStore {
public:
    void Reset(int fieldCount);
    int FieldCount() const { return FFields; }
    int RowCount() const { return FRows; }
    int BlockCount() const { return static_cast<int>(FBlocks.size()); }
    TLiteRowBlock &Block(int i) { return *FBlocks[static_cast<size_t>(i)]; }

    // A new block at the end; taken back with DropLastBlock when its fill fails.
    TLiteRowBlock &AddBlock(int capacity);
    void DropLastBlock();
    // Recounts rows after a change of the blocks from index from on.
    void BlockChanged(int from = 0);

    TLiteCell Get(int row, int field) const;
    void Set(int row, int field, const TLiteCell &cell);
    void InsertRow(int at);
    void DeleteRow(int at);
    size_t MemoryUsed() const;
    // The block holding record index row, and the row inside it.
    std::pair<int, int> Locate(int row) const;
    const TLiteRowBlock &Block(int i) const { return *FBlocks[static_cast<size_t>(i)]; }

private:
    int FFields = 0;
    int FRows = 0;
    std::vector<std::unique_ptr<TLiteRowBlock>> FBlocks;
    std::vector<int> FStarts; // record index of each block's first row
};
