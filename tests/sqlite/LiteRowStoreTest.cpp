// The row store: packed blocks give back every value as it was read (kinds, NULLs, texts and blobs of
// every size, across 64-row words and blocks), edits of packed blocks keep the other rows, memory of a
// store that was reset serves the next one, and a fetched result matches the engine cell for cell.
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

void Put(TLiteRowBlock &block, int row, int field, const TValue &v) { block.Set(row, field, v.View()); }

void ExpectCell(const TLiteCell &c, const TValue &v, size_t row, int field)
{
    const auto where = [&] { return "row " + std::to_string(row) + " field " + std::to_string(field); };
    ASSERT_EQ(c.Kind, v.Kind) << where();
    switch (v.Kind) {
    case ckInteger:
        EXPECT_EQ(c.Int, v.Int) << where();
        break;
    case ckFloat:
        if (std::isnan(v.Float)) {
            EXPECT_TRUE(std::isnan(c.Float)) << where();
        } else {
            EXPECT_EQ(std::signbit(c.Float), std::signbit(v.Float)) << where();
            EXPECT_EQ(c.Float, v.Float) << where();
        }
        break;
    case ckText:
    case ckBlob:
        EXPECT_EQ(std::string(c.Bytes), v.Bytes) << where();
        break;
    default:
        break;
    }
}

// Values of every kind; a column's kinds change from row to row, as the engine allows.
TValue ValueAt(int row, int field)
{
    const int pick = (row * 7 + field * 3) % 9;
    switch (pick) {
    case 0:
        return {ckNull, 0, 0, {}};
    case 1:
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
        return {ckBlob, 0, 0, std::string("\0\1\2", 3) + std::string(static_cast<size_t>(row * 97 % 5000), '\xff')};
    default:
        return {ckBlob, 0, 0, ""};
    }
}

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
    // Block sizes around the 64-row words of the non-NULL masks, one reused read buffer as a fetch has.
    TLiteRowStore store;
    store.Reset(5);
    TLiteRowBlock buffer(0, 0);
    std::vector<std::vector<TValue>> expected;
    for (int rows : {1, 25, 63, 64, 65, 130, 200}) {
        auto block = FillBlock(buffer, rows, 5, static_cast<int>(expected.size()));
        store.AppendBlock(buffer);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    ASSERT_EQ(store.RowCount(), static_cast<int>(expected.size()));
    ASSERT_EQ(store.BlockCount(), 7);
    for (int b = 0; b < store.BlockCount(); ++b)
        EXPECT_TRUE(store.Block(b).Packed()) << b;
    for (size_t r = 0; r < expected.size(); ++r)
        for (int f = 0; f < 5; ++f) {
            ExpectCell(store.Get(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)], r, f);
            EXPECT_EQ(store.Block(store.Locate(static_cast<int>(r)).first).Kind(store.Locate(static_cast<int>(r)).second, f),
                      expected[r][static_cast<size_t>(f)].Kind);
        }
}

TEST(LiteRowStore, AllNullAndTextOnlyBlocks)
{
    TLiteRowStore store;
    store.Reset(2);
    TLiteRowBlock buffer(2, 0);
    buffer.Reset(2);
    for (int r = 0; r < 70; ++r)
        buffer.AddRow(); // every cell NULL
    store.AppendBlock(buffer);
    buffer.Reset(2);
    const std::string big(1 << 20, 'b');
    for (int r = 0; r < 3; ++r) {
        buffer.AddRow();
        buffer.SetBytes(r, 0, ckText, big.data(), big.size() - static_cast<size_t>(r));
        buffer.SetBytes(r, 1, ckBlob, "", 0);
    }
    store.AppendBlock(buffer);
    for (int r = 0; r < 70; ++r)
        EXPECT_TRUE(store.Get(r, 0).IsNull() && store.Get(r, 1).IsNull()) << r;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(store.Get(70 + r, 0).Bytes, std::string_view(big).substr(0, big.size() - static_cast<size_t>(r)));
        EXPECT_EQ(store.Get(70 + r, 1).Kind, ckBlob);
        EXPECT_TRUE(store.Get(70 + r, 1).Bytes.empty());
    }
}

TEST(LiteRowStore, EditsOfPackedBlocksKeepTheOtherRows)
{
    TLiteRowStore store;
    store.Reset(3);
    TLiteRowBlock buffer(0, 0);
    std::vector<std::vector<TValue>> expected;
    for (int b = 0; b < 3; ++b) {
        auto block = FillBlock(buffer, 25, 3, b * 25);
        store.AppendBlock(buffer);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    // A cell set to a text that views the block's own memory, a row inserted and a row deleted.
    const TLiteCell own = store.Get(30, 1);
    store.Set(31, 2, own);
    expected[31][2] = TValue::From(own);
    store.Set(40, 0, TLiteCell{ckText, 0, 0, "edited"});
    expected[40][0] = {ckText, 0, 0, "edited"};
    store.InsertRow(50);
    expected.insert(expected.begin() + 50, std::vector<TValue>(3));
    store.DeleteRow(10);
    expected.erase(expected.begin() + 10);
    ASSERT_EQ(store.RowCount(), static_cast<int>(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (int f = 0; f < 3; ++f)
            ExpectCell(store.Get(static_cast<int>(r), f), expected[r][static_cast<size_t>(f)], r, f);
    // Each block was edited, so each now holds a row buffer of its own.
    for (int b = 0; b < store.BlockCount(); ++b)
        EXPECT_FALSE(store.Block(b).Packed()) << b;
}

TEST(LiteRowStore, FreedChunksServeTheNextStore)
{
    char *first = nullptr;
    {
        TLiteBlockPool pool;
        first = pool.Allocate(TLiteBlockPool::ChunkSize);
        std::memset(first, 1, TLiteBlockPool::ChunkSize);
    }
    TLiteBlockPool next;
    EXPECT_EQ(next.Allocate(TLiteBlockPool::ChunkSize), first);
    EXPECT_EQ(next.Held(), TLiteBlockPool::ChunkSize);
    // A store reset and filled again reads back what it was given, not what the chunk held before.
    TLiteRowStore store;
    TLiteRowBlock buffer(0, 0);
    for (int round = 0; round < 2; ++round) {
        store.Reset(4);
        std::vector<std::vector<TValue>> expected;
        for (int b = 0; b < 80; ++b) {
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
    exec("with recursive n(x) as (select 1 union all select x + 1 from n where x < 333) insert into t select "
         "case when x % 5 then x * 1000003 end, case when x % 3 then printf('%.*c', x * 13 % 900, 'q') end, "
         "case x % 4 when 0 then x / 7.0 when 1 then 'r' || x when 2 then null else x end, "
         "case when x % 2 then randomblob(x * 31 % 2000) else zeroblob(x % 3) end from n");
    TLiteRecordSet rs;
    rs.SetConnection(conn.get());
    rs.FetchRows = 25;
    rs.Command().SetSQL("select * from t");
    rs.Open();
    rs.MoveToEnd();
    ASSERT_EQ(rs.Rows().RowCount(), 333);
    EXPECT_EQ(rs.Rows().BlockCount(), 14);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(Lite.prepare_v2(conn->SQLiteHandle(), "select * from t", -1, &stmt, nullptr), 0);
    for (int r = 0; Lite.step(stmt) == SQLITE_ROW_CODE; ++r)
        for (int f = 0; f < 4; ++f) {
            const TLiteCell c = rs.Rows().Get(r, f);
            const int kind = Lite.column_type(stmt, f);
            ASSERT_EQ(static_cast<int>(c.Kind), kind) << r << "," << f;
            if (kind == ckInteger)
                EXPECT_EQ(c.Int, Lite.column_int64(stmt, f));
            else if (kind == ckFloat)
                EXPECT_EQ(c.Float, Lite.column_double(stmt, f));
            else if (kind == ckText || kind == ckBlob) {
                const void *p = kind == ckText ? static_cast<const void *>(Lite.column_text(stmt, f)) : Lite.column_blob(stmt, f);
                const auto n = static_cast<size_t>(Lite.column_bytes(stmt, f));
                EXPECT_EQ(std::string(c.Bytes), std::string(static_cast<const char *>(p ? p : ""), n)) << r << "," << f;
            }
        }
    Lite.finalize(stmt);
    rs.Close();
    conn->Disconnect();
}
