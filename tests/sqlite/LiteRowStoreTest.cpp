// The row store: packed blocks give back every value as it was read (kinds, NULLs, texts and blobs of
// every size, across 64-row words and blocks, in every way a column is packed), edits of packed rows keep
// the other rows, memory of a store that was reset serves the next one, and a fetched result matches the
// engine cell for cell.
#include "LiteTestHelpers.h"
#include "sqlite/LiteRecordSet.h"
#include "sqlite/LiteRowStore.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One value as the test wrote it.
using TValue = TLiteCellValue;

// Writes the test value into the block through its view.
void Put(TLiteRowBlock &block, int row, int field, const TValue &v) { block.Set(row, field, v.View()); }

void ExpectCell(const TLiteCell &c, const TValue &v, size_t row, int field)
{
    const auto where = [&] { return "row " + std::to_string(row) + " field " + std::to_string(field); };
    // ASSERT on the kind, so that a cell of the wrong kind never has its payload compared.
    ASSERT_EQ(c.Kind, v.Kind) << where();
    switch (v.Kind) {
    case ckInteger:
        EXPECT_EQ(c.Int, v.Int) << where();
        break;
    case ckFloat:
        // NaN never compares equal, so only its NaN-ness is checked.
        if (std::isnan(v.Float)) {
            EXPECT_TRUE(std::isnan(c.Float)) << where();
        } else {
            // Checked separately because -0.0 == 0.0 would hide a lost sign.
            EXPECT_EQ(std::signbit(c.Float), std::signbit(v.Float)) << where();
            EXPECT_EQ(c.Float, v.Float) << where();
        }
        break;
    case ckText:
    case ckBlob:
        // Compared as std::string so that embedded zero bytes count.
        EXPECT_EQ(std::string(c.Bytes), v.Bytes) << where();
        break;
    default:
        break;
    }
}

// Values of every kind; a column's kinds change from row to row, as the engine allows.
TValue ValueAt(int row, int field)
{
    // Since 7 and 9 share no factor, each column cycles through all nine kinds every nine rows;
    // for example row 2, field 1 gives 17 % 9 = 8, an empty blob.
    const int pick = (row * 7 + field * 3) % 9;
    switch (pick) {
    case 0:
        return {ckNull, 0, 0, {}};
    case 1:
        // The extreme integers alternate with parity, so a column's integer range spans all 64
        // bits.
        return {ckInteger, row % 2 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max(), 0, {}};
    case 2:
        return {ckInteger, -row, 0, {}};
    case 3:
        return {ckFloat, 0, row % 2 ? -0.0 : 0.1 + row, {}};
    case 4:
        return {ckFloat, 0, std::numeric_limits<double>::quiet_NaN(), {}};
    case 5:
        return {ckText, 0, 0, ""};
    case 6:
        return {ckText, 0, 0, "名字 " + std::string(static_cast<size_t>(row % 300), 'x')};
    case 7:
        // Starts with a zero byte and goes up to 4999 trailing 0xff bytes, so lengths vary widely.
        return {ckBlob, 0, 0, std::string("\0\1\2", 3) + std::string(static_cast<size_t>(row * 97 % 5000), '\xff')};
    default:
        return {ckBlob, 0, 0, ""};
    }
}

// firstRow keeps numbering values across calls, so the rows of successive blocks differ; the block
// is reset first, so one buffer can be reused.
std::vector<std::vector<TValue>> FillBlock(TLiteRowBlock &block, int rows, int fields, int firstRow)
{
    std::vector<std::vector<TValue>> expected;
    block.Reset(fields);
    for (int r = 0; r < rows; ++r) {
        block.AddRow();
        expected.emplace_back();
        for (int f = 0; f < fields; ++f) {
            expected.back().push_back(ValueAt(firstRow + r, f));
            Put(block, r, f, expected.back().back());
        }
    }
    return expected;
}

} // namespace

TEST(LiteRowStore, PackedBlocksGiveBackEveryValue)
{
    // Appended blocks of sizes around the 64-row words of the non-NULL masks, one reused read buffer as a
    // fetch has; rows are packed 64 at a time or more, so they gather into pieces of 89, 64, 65, 130 and
    // 200 rows.
    TLiteRowStore store;
    store.Reset(5);
    // At least 64 rows go into each packed piece: 1+25+63 gather into 89, and each of the later
    // appends is already 64 or more.
    store.SetPackedRows(64);
    TLiteRowBlock buffer(0, 0);
    std::vector<std::vector<TValue>> expected;
    for (int rows : {1, 25, 63, 64, 65, 130, 200}) {
        // Passing the rows gathered so far as firstRow continues the numbering across blocks.
        auto block = FillBlock(buffer, rows, 5, static_cast<int>(expected.size()));
        store.AppendBlock(buffer);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    // Only after Seal is every block expected to be packed.
    store.Seal();
    ASSERT_EQ(store.RowCount(), static_cast<int>(expected.size()));
    ASSERT_EQ(store.BlockCount(), 5);
    for (int b = 0; b < store.BlockCount(); ++b)
        EXPECT_TRUE(store.Block(b).Packed()) << b;
    for (size_t r = 0; r < expected.size(); ++r)
        for (int f = 0; f < 5; ++f) {
            // Each cell is read both through Get and through Locate's (block, row in block) pair,
            // so both ways of addressing a row are checked.
            ExpectCell(store.Get(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)], r, f);
            EXPECT_EQ(
                store.Block(store.Locate(static_cast<int>(r)).first).Kind(store.Locate(static_cast<int>(r)).second, f),
                expected[r][static_cast<size_t>(f)].Kind);
        }
}

TEST(LiteRowStore, EveryWayOfPackingAColumnGivesBackItsValues)
{
    constexpr int64_t Min = std::numeric_limits<int64_t>::min(), Max = std::numeric_limits<int64_t>::max();
    struct Case {
        const char *Name;
        TValue (*At)(int row);
    };
    const Case cases[] = {
        {"step sequence",
         [](int r) {
             return TValue{ckInteger, 1000 + 3 * int64_t(r), 0, {}};
         }},
        {"falling sequence",
         [](int r) {
             return TValue{ckInteger, -5 * int64_t(r), 0, {}};
         }},
        {"sequence through the largest integer",
         [](int r) {
             // Computed unsigned to avoid signed overflow: rows 0 to 2 reach the largest value and
             // row 3 wraps to the smallest.
             return TValue{ckInteger, static_cast<int64_t>(uint64_t(Max) - 2 + uint64_t(r)), 0, {}};
         }},
        {"one value",
         [](int) {
             return TValue{ckInteger, -7, 0, {}};
         }},
        {"one-byte spread",
         [](int r) {
             // | binds after % and *, so this is 1<<20 plus a spread under 256.
             return TValue{ckInteger, 1 << 20 | r * 37 % 256, 0, {}};
         }},
        {"two-byte spread",
         [](int r) {
             return TValue{ckInteger, -40000 + r * 7919 % 65536, 0, {}};
         }},
        {"four-byte spread",
         [](int r) {
             // Multiples of 1<<29 up to 6<<29, a spread that needs 32 bits.
             return TValue{ckInteger, int64_t(r % 7) << 29, 0, {}};
         }},
        {"eight-byte spread",
         [](int r) {
             return TValue{ckInteger, r % 3 == 0 ? Min : r % 3 == 1 ? Max : r, 0, {}};
         }},
        {"reals",
         [](int r) {
             return TValue{ckFloat,
                           0,
                           r % 4 == 0   ? -0.0
                           : r % 4 == 1 ? std::numeric_limits<double>::quiet_NaN()
                                        : r * 0.25,
                           {}};
         }},
        {"texts of one length",
         [](int r) {
             // All values have the same byte length, since the number always has nine digits.
             return TValue{ckText, 0, 0, "名称 " + std::to_string(100000000 + r)};
         }},
        {"empty texts",
         [](int) {
             return TValue{ckText, 0, 0, ""};
         }},
        {"short texts",
         [](int r) {
             return TValue{ckText, 0, 0, std::string(static_cast<size_t>(r % 2), 'a')};
         }},
        {"texts under 64 KiB",
         [](int r) {
             return TValue{ckText, 0, 0, std::string(static_cast<size_t>(r % 40), 'b')};
         }},
        {"texts past 64 KiB",
         [](int r) {
             // Each text is under 700 bytes, but 300 of them add up to more than 64 KiB.
             return TValue{ckText, 0, 0, std::string(static_cast<size_t>(r * 13 % 700), 'c')};
         }},
        {"bytes",
         [](int r) {
             return TValue{ckBlob, 0, 0, std::string(static_cast<size_t>(r % 5), '\0')};
         }},
        {"several kinds", [](int r) { return ValueAt(r, 1); }},
        {"NULL only", [](int) { return TValue{}; }},
        {"integers and a text",
         [](int r) {
             // A single text at row 150 in a column of integers.
             return r == 150 ? TValue{ckText, 0, 0, "x"} : TValue{ckInteger, r, 0, {}};
         }},
    };
    for (const Case &c : cases)
        for (const int nullEvery : {0, 3, 64}) {
            SCOPED_TRACE(std::string(c.Name) + ", NULL every " + std::to_string(nullEvery));
            // Two columns: the case, and the case with NULLs; 300 rows span five mask words.
            std::vector<std::vector<TValue>> expected;
            TLiteRowBlock buffer(2, 0);
            for (int r = 0; r < 300; ++r) {
                // The nullEvery && test avoids taking a remainder by zero.
                const bool null = nullEvery && r % nullEvery == 0;
                expected.push_back({c.At(r), null ? TValue{} : c.At(r)});
                buffer.AddRow();
                Put(buffer, r, 0, expected.back()[0]);
                Put(buffer, r, 1, expected.back()[1]);
            }
            TLiteRowStore store;
            store.Reset(2);
            // One block of 300 rows is already past the packing size, so after Seal it is one
            // packed block.
            store.AppendBlock(buffer);
            store.Seal();
            ASSERT_EQ(store.BlockCount(), 1);
            ASSERT_TRUE(store.Block(0).Packed());
            for (size_t r = 0; r < expected.size(); ++r)
                for (int f = 0; f < 2; ++f) {
                    ExpectCell(store.Get(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)], r, f);
                    ASSERT_EQ(store.Block(0).Kind(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)].Kind);
                }
        }
}

TEST(LiteRowStore, SequencesAndTextsOfOneLengthTakeNoCells)
{
    // The rows of a table scan: the row id, a key counting up, a code of fixed length and a real.
    TLiteRowStore store;
    store.Reset(4);
    TLiteRowBlock buffer(4, 0);
    constexpr int rows = 200000;
    for (int r = 0; r < rows; ++r) {
        buffer.AddRow();
        // r % 25 is the row within the buffer, which is reset after every 25 rows.
        buffer.SetInt(r % 25, 0, r + 1);
        const std::string code = "名称 " + std::to_string(100000000 + r);
        buffer.SetBytes(r % 25, 1, ckText, code.data(), code.size());
        buffer.SetFloat(r % 25, 2, r * 0.25);
        buffer.SetInt(r % 25, 3, r + 1);
        // 200000 is a multiple of 25, so no rows are left in the buffer at the end.
        if (r % 25 == 24) {
            store.AppendBlock(buffer);
            buffer.Reset(4);
        }
    }
    store.Seal();
    ASSERT_EQ(store.RowCount(), rows);
    // 16 bytes of text and 8 of the real per row, and the pool's room to grow (cells of 8 bytes for the
    // integers would take 16 more).
    EXPECT_LT(static_cast<double>(store.MemoryUsed()) / rows, 32.0);
    // The last row is checked, which lies at the end of the sequences that take no cells.
    EXPECT_EQ(store.Get(rows - 1, 0).Int, rows);
    EXPECT_EQ(store.Get(rows - 1, 1).Bytes, "名称 " + std::to_string(100000000 + rows - 1));
    EXPECT_EQ(store.Get(rows - 1, 3).Int, rows);
}

TEST(LiteRowStore, AllNullAndTextOnlyBlocks)
{
    TLiteRowStore store;
    store.Reset(2);
    TLiteRowBlock buffer(2, 0);
    buffer.Reset(2);
    // 70 NULL rows cross the first 64-row mask word; this store is never sealed, so unpacked
    // blocks are read here.
    for (int r = 0; r < 70; ++r)
        buffer.AddRow(); // every cell NULL
    store.AppendBlock(buffer);
    buffer.Reset(2);
    const std::string big(1 << 20, 'b');
    for (int r = 0; r < 3; ++r) {
        buffer.AddRow();
        // Texts of 1 MiB, 1 MiB - 1 and 1 MiB - 2 bytes.
        buffer.SetBytes(r, 0, ckText, big.data(), big.size() - static_cast<size_t>(r));
        buffer.SetBytes(r, 1, ckBlob, "", 0);
    }
    store.AppendBlock(buffer);
    for (int r = 0; r < 70; ++r)
        EXPECT_TRUE(store.Get(r, 0).IsNull() && store.Get(r, 1).IsNull()) << r;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(store.Get(70 + r, 0).Bytes, std::string_view(big).substr(0, big.size() - static_cast<size_t>(r)));
        EXPECT_EQ(store.Get(70 + r, 1).Kind, ckBlob);
        // An empty blob keeps its kind; it does not turn into NULL.
        EXPECT_TRUE(store.Get(70 + r, 1).Bytes.empty());
    }
}

TEST(LiteRowStore, EditsOfPackedBlocksKeepTheOtherRows)
{
    // 300 rows in one packed piece.
    TLiteRowStore store;
    store.Reset(3);
    TLiteRowBlock buffer(0, 0);
    std::vector<std::vector<TValue>> expected;
    // Twelve blocks of 25 rows, 300 rows in all, which Seal joins into one block.
    for (int b = 0; b < 12; ++b) {
        auto block = FillBlock(buffer, 25, 3, b * 25);
        store.AppendBlock(buffer);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    store.Seal();
    ASSERT_EQ(store.BlockCount(), 1);
    // A cell set to a text that views the block's own memory, a cell set in the piece's last rows, a
    // row inserted and a row deleted.
    const TLiteCell own = store.Get(30, 1);
    store.Set(31, 2, own);
    // The expected value is copied from own before any later edit can change the memory it views.
    expected[31][2] = TValue::From(own);
    store.Set(40, 0, TLiteCell{ckText, 0, 0, "edited"});
    expected[40][0] = {ckText, 0, 0, "edited"};
    store.Set(299, 1, TLiteCell{ckInteger, -3, 0, {}});
    expected[299][1] = {ckInteger, -3, 0, {}};
    // The inserted row is all NULL, matching the three default values added to expected.
    store.InsertRow(50);
    expected.insert(expected.begin() + 50, std::vector<TValue>(3));
    // The indices of the later edits count after this delete and the insert before it.
    store.DeleteRow(10);
    expected.erase(expected.begin() + 10);
    store.InsertRow(200);
    expected.insert(expected.begin() + 200, std::vector<TValue>(3));
    store.Set(200, 0, TLiteCell{ckFloat, 0, 2.5, {}});
    expected[200][0] = {ckFloat, 0, 2.5, {}};
    ASSERT_EQ(store.RowCount(), static_cast<int>(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (int f = 0; f < 3; ++f)
            ExpectCell(store.Get(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)], r, f);
    // Only the 64-row neighbourhoods of the edits were unpacked: rows 0-63, 192-255 and 256-299 of the
    // piece; 128 rows stay packed.
    int packed = 0;
    // Unpacked blocks count zero here; only the rows still packed are summed.
    for (int b = 0; b < store.BlockCount(); ++b)
        packed += store.Block(b).Packed() ? store.Block(b).Count() : 0;
    EXPECT_EQ(packed, 128);
}

TEST(LiteRowStore, FreedChunksServeTheNextStore)
{
    char *first = nullptr;
    {
        TLiteBlockPool pool;
        first = pool.Allocate(TLiteBlockPool::ChunkSize);
        // Non-zero filler, so bytes left over from this chunk would show if the store read them.
        std::memset(first, 1, TLiteBlockPool::ChunkSize);
    }
    TLiteBlockPool next;
    // The chunk given up when the first pool was destroyed is expected to come back to the next
    // pool at the same address.
    EXPECT_EQ(next.Allocate(TLiteBlockPool::ChunkSize), first);
    EXPECT_EQ(next.Held(), TLiteBlockPool::ChunkSize);
    // A store reset and filled again reads back what it was given, not what the chunk held before.
    TLiteRowStore store;
    TLiteRowBlock buffer(0, 0);
    for (int round = 0; round < 2; ++round) {
        store.Reset(4);
        std::vector<std::vector<TValue>> expected;
        for (int b = 0; b < 80; ++b) {
            // round * 7 shifts the values, so the second round differs from the first; each round
            // is 2000 rows in 80 unsealed blocks.
            auto block = FillBlock(buffer, 25, 4, round * 7 + b * 25);
            store.AppendBlock(buffer);
            expected.insert(expected.end(), block.begin(), block.end());
        }
        for (size_t r = 0; r < expected.size(); ++r)
            for (int f = 0; f < 4; ++f)
                ExpectCell(store.Get(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)], r, f);
    }
}

TEST(LiteRowStore, FetchedRowsMatchTheEngine)
{
    auto conn = MakeConnection(":memory:", testsupport::ProjectEngine());
    conn->Connect();
    auto exec = [&](const std::string &sql) {
        TLiteCommand cmd;
        cmd.SetConnection(conn.get());
        cmd.SetSQL(sql);
        cmd.Execute();
    };
    exec("create table t(a, b, c, d)");
    // 333 rows with NULLs at different rows in each column: b holds texts up to 899 bytes, c mixes
    // reals, texts, NULLs and integers, and d mixes random blobs with zero-filled blobs of 0 to 2
    // bytes.
    exec("with recursive n(x) as (select 1 union all select x + 1 from n where x < 333) insert into t select "
         "case when x % 5 then x * 1000003 end, case when x % 3 then printf('%.*c', x * 13 % 900, 'q') end, "
         "case x % 4 when 0 then x / 7.0 when 1 then 'r' || x when 2 then null else x end, "
         "case when x % 2 then randomblob(x * 31 % 2000) else zeroblob(x % 3) end from n");
    TLiteRecordSet rs;
    rs.SetConnection(conn.get());
    // With 25 rows per fetch, 333 rows arrive in 14 blocks.
    rs.FetchRows = 25;
    rs.Command().SetSQL("select * from t");
    rs.Open();
    // Reads the whole result, so that the store packs all of it.
    rs.MoveToEnd();
    ASSERT_EQ(rs.Rows().RowCount(), 333);
    // 14 blocks of up to 25 rows were fetched; the store packs them together, and a result read to its
    // end is packed whole.
    EXPECT_LT(rs.Rows().BlockCount(), 14);
    for (int b = 0; b < rs.Rows().BlockCount(); ++b)
        EXPECT_TRUE(rs.Rows().Block(b).Packed()) << b;
    sqlite3_stmt *stmt = nullptr;
    // A separate raw statement reads the same table through the Lite function table.
    ASSERT_EQ(Lite.prepare_v2(conn->SQLiteHandle(), "select * from t", -1, &stmt, nullptr), 0);
    for (int r = 0; Lite.step(stmt) == SQLITE_ROW_CODE; ++r)
        for (int f = 0; f < 4; ++f) {
            const TLiteCell c = rs.Rows().Get(r, f);
            const int kind = Lite.column_type(stmt, f);
            // Compared as numbers, so ck kind values must equal the engine's column type codes.
            ASSERT_EQ(static_cast<int>(c.Kind), kind) << r << "," << f;
            if (kind == ckInteger)
                EXPECT_EQ(c.Int, Lite.column_int64(stmt, f));
            else if (kind == ckFloat)
                EXPECT_EQ(c.Float, Lite.column_double(stmt, f));
            else if (kind == ckText || kind == ckBlob) {
                const void *p =
                    kind == ckText ? static_cast<const void *>(Lite.column_text(stmt, f)) : Lite.column_blob(stmt, f);
                const auto n = static_cast<size_t>(Lite.column_bytes(stmt, f));
                // A zero-length value can return a null pointer, which is read as empty.
                EXPECT_EQ(std::string(c.Bytes), std::string(static_cast<const char *>(p ? p : ""), n)) << r << "," << f;
            }
        }
    // Finalized before Close and Disconnect, so that no raw statement is still open when the
    // connection closes.
    Lite.finalize(stmt);
    rs.Close();
    conn->Disconnect();
}
