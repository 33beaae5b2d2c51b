#pragma once
// Fetched rows, kept compactly. A block is read into a row buffer (each row a run of 8-byte cells with
// one kind byte per cell, text and bytes in the buffer's heap as a 32-bit length and the bytes), then
// packed into one piece of the store's pool: NULLs take no cell and texts sit side by side. A packed
// block that is edited goes back to a row buffer of its own.
#include <bit>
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

// Rows being read or edited: row-major cells, one allocation each for cells, kinds and texts.
class TLiteRowBlock {
public:
    TLiteRowBlock(int fieldCount, int capacity);

    int Count() const { return FCount; }
    int FieldCount() const { return FFields; }
    // Forgets every row, keeping the memory for the next fill.
    void Clear();
    // Clear, for rows of fieldCount fields.
    void Reset(int fieldCount)
    {
        Clear();
        FFields = fieldCount;
    }
    // Appends an empty row (every cell NULL) and returns its index.
    int AddRow();
    void InsertRow(int at);
    void EraseRow(int at);
    void DropLast();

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
    } FHeap;
};

// Memory for packed blocks: pieces carved one after another from chunks that grow with the result. A
// store's chunks of the standard size go back to a shared free list when it is reset, and the next
// result takes them from there, so a fetch after a fetch touches no new pages.
class TLiteBlockPool {
public:
    TLiteBlockPool() = default;
    TLiteBlockPool(TLiteBlockPool &&other) noexcept;
    TLiteBlockPool &operator=(TLiteBlockPool &&other) noexcept;
    ~TLiteBlockPool() { Release(); }

    // bytes more, 8-byte aligned, valid until Release.
    char *Allocate(size_t bytes);
    void Release();
    // Bytes of the chunks taken.
    size_t Held() const;

    // Chunks of this size are kept for reuse, up to KeptBytes in all.
    static constexpr size_t ChunkSize = size_t(1) << 20;
    static constexpr size_t KeptBytes = size_t(64) << 20;

private:
    struct TChunk {
        char *Data;
        size_t Size;
    };
    std::vector<TChunk> FChunks;
    size_t FUsed = 0; // of the last chunk
};

// One block of a store: packed in the pool, or a row buffer of its own (a forward-only reader's block,
// and a block once edited).
class TLiteStoredBlock {
public:
    explicit TLiteStoredBlock(std::unique_ptr<TLiteRowBlock> rows) : FRows(std::move(rows)) {}
    // Packs rows into pool; false (nothing taken) when their texts pass the 4 GiB a packed block holds.
    static bool Pack(const TLiteRowBlock &rows, TLiteBlockPool &pool, TLiteStoredBlock &into);
    TLiteStoredBlock() = default;

    int Count() const { return FRows ? FRows->Count() : FCount; }
    bool Packed() const { return FPacked != nullptr; }
    TLiteCell Get(int row, int field) const { return FPacked ? PackedGet(row, field) : FRows->Get(row, field); }
    TLiteCellKind Kind(int row, int field) const
    {
        return FPacked ? static_cast<TLiteCellKind>(Kinds()[Index(row, field)]) : FRows->Kind(row, field);
    }
    // The rows as a buffer that can change; a packed block is unpacked first.
    TLiteRowBlock &Rows();
    size_t MemoryUsed() const { return sizeof(*this) + (FRows ? FRows->MemoryUsed() : 0); }

private:
    // Packed layout, by column: non-NULL masks and the first cell of each 64 rows, the cells of non-NULL
    // values (a text's cell: its offset and length in the text area), the kinds, then the texts.
    size_t Words() const { return (static_cast<size_t>(FCount) + 63) / 64; }
    const uint64_t *Masks() const { return reinterpret_cast<const uint64_t *>(FPacked); }
    const uint64_t *Cells() const { return Masks() + static_cast<size_t>(FFields) * Words(); }
    const uint32_t *Firsts() const { return reinterpret_cast<const uint32_t *>(Cells() + FCells); }
    const uint8_t *Kinds() const
    {
        return reinterpret_cast<const uint8_t *>(Firsts() + static_cast<size_t>(FFields) * Words());
    }
    const char *Texts() const { return reinterpret_cast<const char *>(Kinds() + static_cast<size_t>(FFields) * FCount); }
    size_t Index(int row, int field) const { return static_cast<size_t>(field) * FCount + row; }
    TLiteCell PackedGet(int row, int field) const
    {
        TLiteCell c;
        c.Kind = static_cast<TLiteCellKind>(Kinds()[Index(row, field)]);
        if (c.Kind == ckNull)
            return c;
        const size_t w = static_cast<size_t>(field) * Words() + (static_cast<unsigned>(row) >> 6);
        const uint64_t below = Masks()[w] & ((uint64_t(1) << (row & 63)) - 1);
        const uint64_t cell = Cells()[Firsts()[w] + static_cast<unsigned>(std::popcount(below))];
        switch (c.Kind) {
        case ckInteger:
            c.Int = static_cast<int64_t>(cell);
            break;
        case ckFloat:
            std::memcpy(&c.Float, &cell, sizeof c.Float);
            break;
        default:
            c.Bytes = std::string_view(Texts() + static_cast<uint32_t>(cell), static_cast<size_t>(cell >> 32));
            break;
        }
        return c;
    }

    const char *FPacked = nullptr;
    int FFields = 0;
    int FCount = 0;
    uint32_t FCells = 0;
    std::unique_ptr<TLiteRowBlock> FRows;
};

// The rows of one result: blocks in fetch order, addressed by record index.
class TLiteRowStore {
public:
    void Reset(int fieldCount);
    int FieldCount() const { return FFields; }
    int RowCount() const { return FRows; }
    int BlockCount() const { return static_cast<int>(FBlocks.size()); }
    TLiteStoredBlock &Block(int i) { return FBlocks[static_cast<size_t>(i)]; }

    // A new row buffer at the end; taken back with DropLastBlock when its fill fails.
    TLiteRowBlock &AddBlock(int capacity);
    // A copy of rows at the end, packed; rows stays as it was (a reader's reused buffer).
    void AppendBlock(const TLiteRowBlock &rows);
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
    const TLiteStoredBlock &Block(int i) const { return FBlocks[static_cast<size_t>(i)]; }

private:
    int FFields = 0;
    int FRows = 0;
    std::vector<TLiteStoredBlock> FBlocks;
    TLiteBlockPool FPool;
    std::vector<int> FStarts; // record index of each block's first row
};
