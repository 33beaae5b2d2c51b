#pragma once
// Fetched rows, kept compactly. Rows are read into a row buffer (each row a run of 8-byte cells with one
// kind byte per cell, text and bytes in the buffer's heap as a 32-bit length and the bytes); once a few
// thousand rows have gathered, or the result has been read to its end, they are packed by column into
// one piece of the store's pool, where NULLs take no cell, integers only the bytes their spread needs and
// texts sit side by side. Editing a packed row gives its neighbourhood a row buffer of its own.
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
    static TLiteCellValue From(const TLiteCell &c)
    {
        return TLiteCellValue{c.Kind, c.Int, c.Float, std::string(c.Bytes)};
    }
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
    // Bytes the cells and the heap hold now.
    size_t ValueBytes() const { return FCells.size() * sizeof(uint64_t) + FHeap.Size; }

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
    friend class TLiteStoredBlock;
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
    static constexpr size_t ChunkSize = size_t(2) << 20;
    static constexpr size_t KeptBytes = size_t(64) << 20;

private:
    struct TChunk {
        char *Data;
        size_t Size;
    };
    std::vector<TChunk> FChunks;
    size_t FUsed = 0; // of the last chunk
};

// How one column of a packed piece is stored; the offsets count from the start of the piece.
struct TLitePackedColumn {
    uint32_t Masks = 0; // a non-NULL mask per 64 rows; 0 when no value is NULL
    uint32_t Firsts = 0; // with masks: the index of the first non-NULL value of each 64 rows
    uint32_t Kinds = 0; // a kind byte per row; 0 when every non-NULL value is of Kind
    uint32_t Cells = 0;
    uint32_t Texts = 0;
    uint8_t Kind = 0; // the kind of every non-NULL value (ckNull when all are NULL); 0 for several kinds
    uint8_t Width = 0; // bytes per cell
    int64_t Base = 0;
    int64_t Step = 0;
};

// One block of a store: rows of a packed piece in the pool, or a row buffer of its own (rows being
// fetched, a forward-only reader's block, rows once edited).
class TLiteStoredBlock {
public:
    explicit TLiteStoredBlock(std::unique_ptr<TLiteRowBlock> rows) : FRows(std::move(rows)) {}
    // Packs rows into pool; false (nothing taken) when they pass the 4 GiB a packed piece holds.
    static bool Pack(const TLiteRowBlock &rows, TLiteBlockPool &pool, TLiteStoredBlock &into);
    TLiteStoredBlock() = default;

    int Count() const { return FRows ? FRows->Count() : FCount; }
    bool Packed() const { return FPacked != nullptr; }
    TLiteCell Get(int row, int field) const
    {
        return FPacked ? PackedGet(static_cast<uint32_t>(FFirst + row), field) : FRows->Get(row, field);
    }
    TLiteCellKind Kind(int row, int field) const
    {
        return FPacked ? PackedKind(static_cast<uint32_t>(FFirst + row), field) : FRows->Kind(row, field);
    }
    // The rows as a buffer that can change; a packed block is unpacked first.
    TLiteRowBlock &Rows();
    size_t MemoryUsed() const { return sizeof(*this) + (FRows ? FRows->MemoryUsed() : 0); }
    // Rows [from, from + count) of a packed block, on the same piece.
    TLiteStoredBlock Part(int from, int count) const;

private:
    // The i-th non-NULL value of a column (i counted from the piece's first row) is read by its kind:
    // - integers of one kind: Base + Step * i + the cell of Width bytes (0, 1, 2, 4 or 8), as unsigned
    //   64-bit arithmetic;
    // - reals of one kind: 8-byte cells;
    // - texts or bytes of one kind: with Width 0 each is Step bytes long, else the cells are Width-byte
    //   offsets into the texts, value i running from offset i to offset i + 1;
    // - several kinds: the row's kind byte, 8-byte cells (a text's cell: its offset and its length).
    const TLitePackedColumn &Column(int field) const
    {
        return reinterpret_cast<const TLitePackedColumn *>(FPacked)[field];
    }
    // The index of the piece row's value among the column's non-NULL values; -1 for NULL.
    int64_t ValueIndex(const TLitePackedColumn &c, uint32_t row) const
    {
        if (!c.Masks)
            return row;
        const uint64_t word = reinterpret_cast<const uint64_t *>(FPacked + c.Masks)[row >> 6];
        if (!(word >> (row & 63) & 1))
            return -1;
        const uint32_t first = reinterpret_cast<const uint32_t *>(FPacked + c.Firsts)[row >> 6];
        return first + std::popcount(word & ((uint64_t(1) << (row & 63)) - 1));
    }
    static uint64_t Cell(const char *cells, unsigned width, size_t i)
    {
        switch (width) {
        case 1:
            return static_cast<uint8_t>(cells[i]);
        case 2: {
            uint16_t v;
            std::memcpy(&v, cells + i * 2, sizeof v);
            return v;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, cells + i * 4, sizeof v);
            return v;
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, cells + i * 8, sizeof v);
            return v;
        }
        default:
            return 0;
        }
    }
    TLiteCellKind PackedKind(uint32_t row, int field) const
    {
        const TLitePackedColumn &c = Column(field);
        if (c.Kinds)
            return static_cast<TLiteCellKind>(FPacked[c.Kinds + row]);
        return ValueIndex(c, row) < 0 ? ckNull : static_cast<TLiteCellKind>(c.Kind);
    }
    TLiteCell PackedGet(uint32_t row, int field) const
    {
        const TLitePackedColumn &c = Column(field);
        TLiteCell cell;
        const int64_t at = ValueIndex(c, row);
        if (at < 0)
            return cell;
        const auto i = static_cast<size_t>(at);
        const char *cells = FPacked + c.Cells;
        cell.Kind = static_cast<TLiteCellKind>(c.Kinds ? static_cast<uint8_t>(FPacked[c.Kinds + row]) : c.Kind);
        if (c.Kinds) {
            const uint64_t bits = Cell(cells, 8, i);
            if (cell.Kind == ckInteger)
                cell.Int = static_cast<int64_t>(bits);
            else if (cell.Kind == ckFloat)
                std::memcpy(&cell.Float, &bits, sizeof cell.Float);
            else
                cell.Bytes =
                    std::string_view(FPacked + c.Texts + static_cast<uint32_t>(bits), static_cast<size_t>(bits >> 32));
            return cell;
        }
        switch (cell.Kind) {
        case ckInteger:
            cell.Int = static_cast<int64_t>(static_cast<uint64_t>(c.Base) + static_cast<uint64_t>(c.Step) * i +
                                            Cell(cells, c.Width, i));
            break;
        case ckFloat:
            std::memcpy(&cell.Float, cells + i * 8, sizeof cell.Float);
            break;
        default: {
            // Texts and bytes.
            const size_t from = c.Width ? Cell(cells, c.Width, i) : i * static_cast<size_t>(c.Step);
            const size_t to = c.Width ? Cell(cells, c.Width, i + 1) : from + static_cast<size_t>(c.Step);
            cell.Bytes = std::string_view(FPacked + c.Texts + from, to - from);
            break;
        }
        }
        return cell;
    }

    const char *FPacked = nullptr;
    int FFields = 0;
    int FFirst = 0; // the piece's row that is this block's first
    int FCount = 0;
    std::unique_ptr<TLiteRowBlock> FRows;
    friend class TLiteRowStore;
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
    // A copy of rows at the end; rows stays as it was (a reader's reused buffer).
    void AppendBlock(const TLiteRowBlock &rows);
    void DropLastBlock();
    // Recounts rows after a change of the blocks from index from on.
    void BlockChanged(int from = 0);

    // Fetching: rows are added to AppendTarget, then Appended gives them to the store (DropAppended
    // takes them back after a failure), and Seal packs what is left once the result has been read.
    // Rows are packed PackedRows at a time, or sooner when their values pass PackedBytes.
    TLiteRowBlock &AppendTarget();
    void Appended();
    // Drops the rows of the append target from its row index from on.
    void DropAppended(int from);
    void Seal();
    void SetPackedRows(int rows) { FPackedRows = rows < 1 ? 1 : rows; }
    static constexpr int PackedRows = 4096;
    static constexpr size_t PackedBytes = size_t(256) << 10;

    TLiteCell Get(int row, int field) const;
    void Set(int row, int field, const TLiteCell &cell);
    void InsertRow(int at);
    void DeleteRow(int at);
    size_t MemoryUsed() const;
    // The block holding record index row, and the row inside it.
    std::pair<int, int> Locate(int row) const;
    const TLiteStoredBlock &Block(int i) const { return FBlocks[static_cast<size_t>(i)]; }

private:
    // The block and row of record index row in a row buffer, the packed rows around it unpacked.
    std::pair<int, int> Editable(int row);
    bool LastTakesRows();
    void PackLast();
    void GiveBackSpare();

    int FFields = 0;
    int FRows = 0;
    int FPackedRows = PackedRows;
    std::vector<TLiteStoredBlock> FBlocks;
    TLiteBlockPool FPool;
    std::vector<int> FStarts; // record index of each block's first row
    std::unique_ptr<TLiteRowBlock> FSpare; // a packed buffer kept for the next rows
};
