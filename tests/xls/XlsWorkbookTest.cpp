// The workbook writer, checked by reading every file back with python3-xlrd.
#include "XlsReadBack.h"
#include "xls/XlsError.h"
#include "xls/XlsWorkbook.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::ReadXls;
using testsupport::TXlrdBook;

namespace {

// Each test gets its own temporary folder. SaveAndRead saves the book there and parses it back; a
// failed save or read is recorded as a test failure but does not stop the test.
class XlsWorkbookTest : public ::testing::Test {
protected:
    // Always writes the same file name in Dir, so a second call within one test replaces the first
    // file.
    TXlrdBook SaveAndRead(TXlsWorkbook &book)
    {
        const std::string file = Dir.File("book.xls");
        EXPECT_TRUE(book.Save(file));
        TXlrdBook read = ReadXls(file);
        EXPECT_TRUE(read.Ok) << read.Error;
        return read;
    }
    testsupport::TempDir Dir;
};

// Joins n copies of s; when n is 0 or less the result is empty.
std::string Repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

} // namespace

TEST_F(XlsWorkbookTest, SheetsCellsMergedRangeAndFontReadBack)
{
    TXlsWorkbook book;
    // The read-back shows what the style fields mean: font name, height, bold and colour index.
    // AddStyle returns the index that WriteText takes as its style.
    const int title = book.AddStyle({"宋体", 400, true, 10});
    EXPECT_EQ(book.AddSheet("first"), "first");
    // Read back as (0,1,0,3), because xlrd gives merged ranges as half-open (first row, row past
    // last, first column, column past last). So Merge(0,0,0,2) covers row 0, columns 0 to 2, all
    // ends included.
    book.Merge(0, 0, 0, 2);
    book.WriteText(0, 0, "first", title);
    book.WriteText(1, 0, "字段名称");
    book.WriteText(1, 1, "类型");
    book.WriteText(1, 2, "备注说明");
    EXPECT_EQ(book.AddSheet("second"), "second");
    book.WriteText(3, 5, "alone");
    EXPECT_EQ(book.SheetCount(), 2);

    const TXlrdBook read = SaveAndRead(book);
    ASSERT_EQ(read.SheetNames(), (std::vector<std::string>{"first", "second"}));
    const auto &s0 = read.Sheets[0];
    EXPECT_EQ(s0.Row(1), (std::vector<std::string>{"字段名称", "类型", "备注说明"}));
    EXPECT_EQ(s0.Cell(0, 0), "first");
    EXPECT_EQ(s0.Merged, (std::vector<std::tuple<int, int, int, int>>{{0, 1, 0, 3}}));
    const auto &f = s0.Fonts.at({0, 0});
    EXPECT_EQ(f.Name, "宋体");
    EXPECT_EQ(f.Height, 400);
    EXPECT_TRUE(f.Bold);
    EXPECT_EQ(f.Colour, 10);
    EXPECT_FALSE(s0.Fonts.at({1, 0}).Bold);
    EXPECT_EQ(read.Sheets[1].Cell(3, 5), "alone");
    // Only the one written cell comes back, which shows that cells never written are not stored.
    EXPECT_EQ(read.Sheets[1].Cells.size(), 1u);
}

TEST_F(XlsWorkbookTest, AutoSizeWidensColumnsWithTextAndRowsWithTheFont)
{
    TXlsWorkbook book;
    const int big = book.AddStyle({"宋体", 400, true, 10});
    book.AddSheet("s");
    // The last argument asks WriteText to size the row and column for this text.
    book.WriteText(0, 0, "big", big, true);
    book.WriteText(1, 0, "ab", 0, true);
    book.WriteText(1, 1, "abcdefghijklmnop", 0, true);
    book.WriteText(1, 2, "中文中文中文中文", 0, true); // 8 wide characters: as wide as 16 narrow ones
    book.WriteText(2, 3, "abcd", 0, true);
    book.WriteText(3, 3, "abcdefgh", 0, true);
    book.WriteText(4, 3, "ab", 0, true); // a shorter text later does not shrink the column
    book.WriteText(5, 4, "not sized");

    const TXlrdBook read = SaveAndRead(book);
    const auto &s = read.Sheets.at(0);
    // Column 0 only ever got "ab", while column 1 got 16 narrow characters, so column 1 must be
    // wider.
    EXPECT_GT(s.Widths.at(1), s.Widths.at(0));
    EXPECT_EQ(s.Widths.at(2), s.Widths.at(1));
    // Column 3 follows its longest text, "abcdefgh" with 8 characters, not the last text it got.
    // So its width is above what 4 characters plus one would give at 256 units per character.
    EXPECT_GT(s.Widths.at(3), (4 + 1) * 256);
    // Column 4 was written without auto size, so no width is recorded for it.
    EXPECT_EQ(s.Widths.count(4), 0u);
    ASSERT_TRUE(s.Heights.count(0));
    // Row 0 holds an auto-sized cell in a height-400 font, so the row is made taller than that
    // font height.
    EXPECT_GT(s.Heights.at(0), 400);
    EXPECT_EQ(s.Heights.count(1), 0u); // default font, default height
}

TEST_F(XlsWorkbookTest, TextsOfAnyKindAndLengthReadBackExactly)
{
    const std::vector<std::string> texts = {
        "",
        " ",
        "plain ascii",
        "Latin-1: café, Zürich, ÿ",
        "中文 and mixed ひらがな 한국어",
        "outside the BMP: 𠀀𝄞😀",
        "line\nbreak\ttab",
        Repeat("abcdefghij", 2000), // one-byte units over several CONTINUE records
        Repeat("中文字符", 3000), // two-byte units over several CONTINUE records
        Repeat("x", 8209) + Repeat("中", 10), // a text that changes record right after its header
        Repeat("😀", 5000), // surrogate pairs across record ends
    };
    TXlsWorkbook book;
    book.AddSheet("t");
    // Text i goes to row i, column 0.
    for (size_t i = 0; i < texts.size(); ++i)
        book.WriteText(static_cast<int>(i), 0, texts[i]);
    const TXlrdBook read = SaveAndRead(book);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(read.Sheets.at(0).Cell(static_cast<int>(i), 0), texts[i]) << "row " << i;
}

TEST_F(XlsWorkbookTest, ManyTextsAndRepeatsShareTheTableAndReadBack)
{
    // Enough texts for the string table to cross many records and for its index to thin out.
    TXlsWorkbook book;
    book.AddSheet("many");
    // The sampled rows are the first, the last, the two either side of 1024, and one just past
    // 4096. Column 1 repeats two texts 3000 times each.
    const int rows = 6000;
    for (int r = 0; r < rows; ++r) {
        book.WriteText(r, 0, "value " + std::to_string(r) + " 值");
        book.WriteText(r, 1, r % 2 ? "odd" : "even");
    }
    const TXlrdBook read = SaveAndRead(book);
    const auto &s = read.Sheets.at(0);
    ASSERT_EQ(s.RowCount(), rows);
    for (int r : {0, 1, 1023, 1024, 4097, rows - 1}) {
        EXPECT_EQ(s.Cell(r, 0), "value " + std::to_string(r) + " 值");
        EXPECT_EQ(s.Cell(r, 1), r % 2 ? "odd" : "even");
    }
}

TEST_F(XlsWorkbookTest, TextsLongerThanACellHoldsAreCutWithoutSplittingACharacter)
{
    TXlsWorkbook book;
    book.AddSheet("long");
    // A text of 40000 characters comes back cut to 32767.
    book.WriteText(0, 0, Repeat("a", 40000));
    // The emoji is a surrogate pair, so it needs two units. 32766 + 2 = 32768 is over 32767, so
    // the whole emoji and everything after it are dropped instead of keeping half a pair.
    book.WriteText(1, 0, Repeat("a", 32766) + "😀tail");
    const TXlrdBook read = SaveAndRead(book);
    EXPECT_EQ(read.Sheets.at(0).Cell(0, 0), Repeat("a", 32767));
    EXPECT_EQ(read.Sheets.at(0).Cell(1, 0), Repeat("a", 32766));
}

TEST_F(XlsWorkbookTest, SheetNamesAreMadeValidAndUnique)
{
    struct Case {
        std::string Wanted, Given;
    } cases[] = {
        {"plain", "plain"},
        {"PLAIN", "PLAIN (2)"},
        {"", "Sheet"},
        {"a[b]:c*d?e/f\\g", "a_b__c_d_e_f_g"},
        {"'quoted'", "_quoted_"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0 (2)"},
        {"表一表二表三表四表五表六表七表八表九表十表十一表十二表十三表十四",
         "表一表二表三表四表五表六表七表八表九表十表十一表十二表十三表十"},
        {"x]y", "x_y"},
        {"x[y", "x_y (2)"},
        // Letter case beyond ASCII counts as spreadsheet programs count it.
        {"Ärger", "Ärger"},
        {"ärger", "ärger (2)"},
        {"ÄRGER", "ÄRGER (3)"},
        {"Σίσυφος", "Σίσυφος"},
        {"ΣΊΣΥΦΟΣ", "ΣΊΣΥΦΟΣ (2)"},
        {"straße", "straße"},
        {"STRASSE", "STRASSE (2)"},
    };
    TXlsWorkbook book;
    for (const Case &c : cases)
        EXPECT_EQ(book.AddSheet(c.Wanted), c.Given) << c.Wanted;
    // "plain (2)" is already taken case-insensitively by "PLAIN (2)", so part 2 of "plain" moves
    // on to "(3)". For "t", "t (2)" is free.
    EXPECT_EQ(book.AddPartSheet("plain", 2), "plain (3)");
    EXPECT_EQ(book.AddPartSheet("t", 2), "t (2)");

    const TXlrdBook read = SaveAndRead(book);
    // The two part sheets come after the cases, so the loop compares only the case sheets by name.
    ASSERT_EQ(read.Sheets.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read.Sheets[i].Name, cases[i].Given);
}

TEST_F(XlsWorkbookTest, AWorkbookWithoutSheetsHoldsOneEmptySheet)
{
    TXlsWorkbook book;
    const TXlrdBook read = SaveAndRead(book);
    // A workbook saved with no sheet added gets one empty sheet named Sheet1.
    ASSERT_EQ(read.SheetNames(), (std::vector<std::string>{"Sheet1"}));
    EXPECT_TRUE(read.Sheets[0].Cells.empty());
}

TEST_F(XlsWorkbookTest, TheLastRowAndColumnOfASheetAreWritable)
{
    TXlsWorkbook book;
    book.AddSheet("edge");
    book.WriteText(0, 255, "last column");
    book.WriteText(65535, 0, "last row");
    // Rows run from 0 to 65535 and columns from 0 to 255; one past either end raises EXlsError.
    EXPECT_THROW(book.WriteText(65536, 0, "beyond"), EXlsError);
    EXPECT_THROW(book.WriteText(65535, 256, "beyond"), EXlsError);
    const TXlrdBook read = SaveAndRead(book);
    EXPECT_EQ(read.Sheets.at(0).Cell(0, 255), "last column");
    EXPECT_EQ(read.Sheets.at(0).Cell(65535, 0), "last row");
}

TEST_F(XlsWorkbookTest, MisuseRaises)
{
    TXlsWorkbook book;
    EXPECT_THROW(book.WriteText(0, 0, "no sheet"), EXlsError);
    book.AddSheet("s");
    book.WriteText(1, 1, "b");
    EXPECT_THROW(book.WriteText(1, 1, "same cell"), EXlsError);
    // Once (1,1) is written, cells to its left in that row and cells in earlier rows are refused.
    // Cells must come in row order, then column order within a row.
    EXPECT_THROW(book.WriteText(1, 0, "left of the last"), EXlsError);
    EXPECT_THROW(book.WriteText(0, 5, "row above"), EXlsError);
    // 7 is not an index AddStyle ever returned in this book.
    EXPECT_THROW(book.WriteText(2, 0, "style", 7), EXlsError);
    EXPECT_THROW(book.Merge(2, 2, 1, 3), EXlsError);
}

TEST_F(XlsWorkbookTest, ProgressRisesToAHundredAndCanAbortTheWrite)
{
    auto fill = [](TXlsWorkbook &book) {
        book.AddSheet("s");
        // 20000 rows make Save report progress more than once, which the abort case below needs.
        for (int r = 0; r < 20000; ++r)
            book.WriteText(r, 0, "row " + std::to_string(r));
    };
    {
        TXlsWorkbook book;
        fill(book);
        std::vector<int> seen;
        // The callback gets a percentage; returning true lets the save go on.
        EXPECT_TRUE(book.Save(Dir.File("full.xls"), [&](int p) {
            seen.push_back(p);
            return true;
        }));
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 100);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
    }
    {
        TXlsWorkbook book;
        fill(book);
        int calls = 0;
        // Trace: the first call returns true (calls is 1). The second call has calls at 2, so it
        // returns false; Save stops, calls the callback no more, and returns false.
        EXPECT_FALSE(book.Save(Dir.File("aborted.xls"), [&](int p) { return ++calls < 2 && p < 100; }));
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(XlsWorkbookTest, AFileThatCannotBeCreatedRaises)
{
    TXlsWorkbook book;
    book.AddSheet("s");
    // A folder that does not exist under Dir makes Save throw rather than return false.
    EXPECT_THROW(book.Save(Dir.File("no such folder/book.xls")), EXlsError);
}
