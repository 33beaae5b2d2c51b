// The documentation workbook, read back with python3-xlrd.
#include "HostileNames.h"
#include "ModelFixture.h"
#include "XlsReadBack.h"

#include <filesystem>
#include <fstream>

using testsupport::ReadXls;
using testsupport::TXlrdBook;

namespace {

// Document builds a file from the given SQL, registers it as "d" and refreshes the table list so
// the writer sees every table. It then writes Target and reads it back with xlrd. A failed read is
// only reported, and the book is still returned.
class DbDocumentTest : public ModelTest {
protected:
    TXlrdBook Document(const std::string &sql)
    {
        TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("d.db", sql), "d", "");
        db->RefreshTables();
        db->CreateDbDocument(Target);
        TXlrdBook read = ReadXls(Target);
        EXPECT_TRUE(read.Ok) << read.Error;
        return read;
    }
    // Only the target itself is in the folder: no temporary file stays behind.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> r;
        for (const auto &e : std::filesystem::directory_iterator(Folder))
            r.push_back(e.path().filename().string());
        return r;
    }
    // Members start after the base class, so Dir is ready. Folder must be declared before Target,
    // which is built from it.
    std::string Folder = Dir.File("out");
    std::string Target = Folder + "/doc.xls";
    void SetUp() override
    {
        ModelTest::SetUp();
        // The output folder is empty at first, so FolderEntries shows exactly what the writer
        // left.
        std::filesystem::create_directory(Folder);
    }
};

} // namespace

TEST_F(DbDocumentTest, OneSheetPerUserTableWithTheLayout)
{
    const TXlrdBook read =
        Document("create table goods(id integer primary key, name varchar(20), price DECIMAL(10,2) NOT NULL);"
                 "create table 客户(编号 integer, a_much_longer_column_name text);"
                 "create table empty_one(x);"
                 "create view v as select * from goods;");
    // The view gets no sheet, and the sheets follow the order in which the tables were created
    // here.
    ASSERT_EQ(read.SheetNames(), (std::vector<std::string>{"goods", "客户", "empty_one"}));
    const auto &goods = read.Sheets[0];
    EXPECT_EQ(goods.Row(0), (std::vector<std::string>{"goods", "", ""}));
    EXPECT_EQ(goods.Row(1), (std::vector<std::string>{"字段名称", "类型", "备注说明"}));
    // The type is lowercased (DECIMAL(10,2) becomes decimal(10,2)) and NOT NULL is dropped. The
    // remark cell holds one space.
    EXPECT_EQ(goods.Row(2), (std::vector<std::string>{"id", "integer", " "}));
    EXPECT_EQ(goods.Row(3), (std::vector<std::string>{"name", "varchar(20)", " "}));
    EXPECT_EQ(goods.Row(4), (std::vector<std::string>{"price", "decimal(10,2)", " "}));
    EXPECT_EQ(goods.RowCount(), 5);
    // xlrd gives merged ranges as (first row, row end, first column, column end) with exclusive
    // ends, so the title covers row 0, columns 0 to 2.
    EXPECT_EQ(goods.Merged, (std::vector<std::tuple<int, int, int, int>>{{0, 1, 0, 3}}));
    const auto &font = goods.Fonts.at({0, 0});
    EXPECT_EQ(font.Name, "宋体");
    // Font height is in twentieths of a point, so 400 is 20 points.
    EXPECT_EQ(font.Height, 400);
    EXPECT_TRUE(font.Bold);
    EXPECT_EQ(font.Colour, 10);
    EXPECT_FALSE(goods.Fonts.at({1, 0}).Bold);
    EXPECT_GT(goods.Heights.at(0), 400);

    const auto &customers = read.Sheets[1];
    EXPECT_EQ(customers.Cell(0, 0), "客户");
    EXPECT_EQ(customers.Row(2), (std::vector<std::string>{"编号", "integer", " "}));
    EXPECT_EQ(customers.Cell(3, 0), "a_much_longer_column_name");
    // columns grow with their longest text
    EXPECT_GT(customers.Widths.at(0), goods.Widths.at(0));
    // Widths are in 1/256 of a character. "decimal(10,2)" is 13 characters, so the type column
    // must be wider than 3328.
    EXPECT_GT(goods.Widths.at(1), (std::string("decimal(10,2)").size()) * 256);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"doc.xls"});
}

TEST_F(DbDocumentTest, OnlySystemTablesGiveTheOneEmptySheetOfANewWorkbook)
{
    // With only system tables left, the writer adds no sheets, and the workbook keeps its default
    // empty Sheet1.
    const TXlrdBook read = Document("create table t(a); drop table t;");
    ASSERT_EQ(read.SheetNames(), (std::vector<std::string>{"Sheet1"}));
    EXPECT_TRUE(read.Sheets[0].Cells.empty());
}

TEST_F(DbDocumentTest, ManyColumnsAndNamesNoSheetAccepts)
{
    // The name holds characters a sheet name can't take, and the 300 columns give 302 rows: the
    // title, the header and one row per column.
    std::string wide = "create table \"a/b:c*d?[e]\"(";
    for (int i = 0; i < 300; ++i)
        wide += (i ? ", c" : "c") + std::to_string(i) + " int";
    wide += ");";
    const std::string longA = "a_table_name_far_longer_than_a_sheet_name_one";
    const std::string longB = "a_table_name_far_longer_than_a_sheet_name_two";
    const TXlrdBook read = Document(wide + "create table " + longA + "(x); create table " + longB + "(y);");
    // The characters / : * ? [ ] become underscores, and long names are cut to 31 characters. Both
    // long names share their first 31 characters, so the second becomes 27 characters plus " (2)",
    // again 31.
    ASSERT_EQ(read.SheetNames(),
              (std::vector<std::string>{"a_b_c_d__e_", longA.substr(0, 31), longA.substr(0, 27) + " (2)"}));
    const auto &s = read.Sheets[0];
    EXPECT_EQ(s.Cell(0, 0), "a/b:c*d?[e]"); // the title keeps the real name
    EXPECT_EQ(s.RowCount(), 302);
    EXPECT_EQ(s.Cell(301, 0), "c299");
    EXPECT_EQ(read.Sheets[2].Cell(0, 0), longB);
}

TEST_F(DbDocumentTest, HostileNamesDocumentEveryTable)
{
    const TXlrdBook read = Document(hostile::Script());
    ASSERT_EQ(read.Sheets.size(), hostile::TableNames().size());
    for (size_t i = 0; i < hostile::TableNames().size(); ++i) {
        const std::string &n = hostile::TableNames()[i];
        EXPECT_EQ(read.Sheets[i].Cell(0, 0), n);
        // Row 3 describes each table's second column, whose hostile name must come through
        // unchanged.
        EXPECT_EQ(read.Sheets[i].Row(3), (std::vector<std::string>{n + " c", "text", " "}));
    }
}

TEST_F(DbDocumentTest, AnExistingFileIsReplacedAndAFailedWriteLeavesTheTargetAsItWas)
{
    {
        // The inner scope closes the stream so "old" is on disk before the document replaces it.
        std::ofstream(Target) << "old";
    }
    Document("create table t(a);");
    EXPECT_EQ(ReadXls(Target).SheetNames(), std::vector<std::string>{"t"});

    // A target that cannot be replaced: a folder of that name.
    const std::string blocked = Folder + "/blocked.xls";
    // A folder cannot be replaced by a file, so the write must throw and leave the folder, its
    // content and no temporary file behind.
    std::filesystem::create_directory(blocked);
    std::ofstream(blocked + "/inside") << "kept";
    TKvSqliteDataBase *db = Pool.Dbs(0);
    EXPECT_NE(MessageOf([&] { db->CreateDbDocument(blocked); }), "<no exception>");
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_TRUE(std::filesystem::exists(blocked + "/inside"));
    auto entries = FolderEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"blocked.xls", "doc.xls"}));

    // A missing parent folder makes the write fail, and the writer must not create the folder.
    EXPECT_NE(MessageOf([&] { db->CreateDbDocument(Dir.File("missing/doc.xls")); }), "<no exception>");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("missing")));
}
