// The Excel and XML exports' reading and writing, files read back by python3-xlrd, xmllint and python's
// XML parser, values compared with the sqlite3 shell's.
#include "HostileNames.h"
#include "ModelFixture.h"
#include "XlsReadBack.h"
#include "XmlReadBack.h"
#include "model/KvExcelExport.h"
#include "model/KvXmlExport.h"
#include "model/KvXmlNames.h"
#include "model/KvReplacingFile.h"
#include "xls/XlsWorkbook.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

using namespace testsupport;

namespace {

// Fixture whose helpers make a database from SQL, export it, and hand back the file as an outside
// reader parsed it. File and XmlFile keep the last paths written, so a test can ask the sqlite3
// shell about the same database or compare the export's raw bytes afterwards.
class ExportTest : public ModelTest {
protected:
    // Writes name.db from sql, registers it in the pool with an empty password, and reads its
    // table list. The exports walk the table list as last read, which is why it is refreshed here.
    TKvSqliteDataBase *Db(const std::string &sql, const std::string &name = "test")
    {
        File = MakeDb(name + ".db", sql);
        TKvSqliteDataBase *db = Pool.RegisterDb(File, name, "");
        db->RefreshTables();
        return db;
    }
    // Fills a fresh workbook from the database and copies the fill's result out when asked. It
    // then saves the book as out.xls and parses it back with xlrd. A failed save or parse fails
    // the test, but the parsed book is returned all the same.
    TXlrdBook Excel(TKvSqliteDataBase *db, TKvExcelExportResult *result = nullptr, TKvExportEvents events = {})
    {
        TKvExportSource source(*db);
        TXlsWorkbook book;
        const TKvExcelExportResult r = KvFillExcelWorkbook(source, book, events);
        if (result)
            *result = r;
        const std::string out = Dir.File("out.xls");
        EXPECT_TRUE(book.Save(out));
        TXlrdBook read = ReadXls(out);
        EXPECT_TRUE(read.Ok) << read.Error;
        return read;
    }
    // Writes out.xml, requires xmllint to report no error, then parses the file back. When
    // percents is given, every progress value the export reports is appended to it in order.
    TXmlExport Xml(TKvSqliteDataBase *db, std::vector<int> *percents = nullptr)
    {
        TKvExportSource source(*db);
        XmlFile = Dir.File("out.xml");
        EXPECT_TRUE(KvWriteXmlExport(source, XmlFile, {}, [&](int p) {
            if (percents)
                percents->push_back(p);
        }));
        EXPECT_EQ(XmllintErrors(XmlFile), "");
        TXmlExport read = ReadXmlExport(XmlFile);
        EXPECT_TRUE(read.Ok) << read.Error;
        return read;
    }
    // Paths of the last database made and the last XML export written, read later by ShellValues,
    // FileBytes and the byte comparisons.
    std::string File, XmlFile;
};

// One table with every kind of value a column can hold, and what the sqlite3 shell says each is.
const char *const ValuesSql =
    "create table v(t TEXT, b BIGINT, d DATE, u, r REAL, x BLOB, n INTEGER);"
    "insert into v values('text one', 9007199254740993, '2024-02-29', 42, 0.1, x'00ff', null);"
    "insert into v values('中文 & <tag> \"q\" ''s''', -5, 45000, 'untyped text', 1e-300, 'not a blob', 7);"
    "insert into v values('line\nbreak\ttab', 0, null, 2.5, 123456789.123, null, -1);"
    "insert into v values(null, null, 'x', x'01', -2.25, x'', 0);";

// One cell as the shell printed it: Type is SQLite's storage class from typeof() (text, integer,
// real, blob or null), and Text is the value printed after it.
struct ShellValue {
    std::string Type, Text;
};

// Per row, per column: the storage class and the value (text as bytes, reals with 17 digits).
std::vector<std::vector<ShellValue>> ShellValues(const std::string &file)
{
    // Builds one select term per column, for t: typeof(t)||':'||case typeof(t) when 'real' then
    // printf('%!.17g',t) when 'text' then hex(t) else coalesce(t,'') end. Texts go out in hex so a
    // newline or '|' inside a value cannot split the shell's line or cell. Reals get 17
    // significant digits so they parse back to the same double. Null becomes empty text, so its
    // cell reads "null:".
    std::string cols;
    for (const char *c : {"t", "b", "d", "u", "r", "x", "n"})
        cols += std::string(cols.empty() ? "" : ",") + "typeof(" + c + ")||':'||case typeof(" + c +
                ") when 'real' then printf('%!.17g'," + c + ") when 'text' then hex(" + c + ") else coalesce(" + c +
                ",'') end";
    std::vector<std::vector<ShellValue>> rows;
    // The shell prints one line per row, its cells joined by '|'.
    std::istringstream lines(Sqlite3Shell(file, "select " + cols + " from v;"));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<ShellValue> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '|')) {
            // A type never holds a colon, so the first one ends it: "real:-2.25" gives Type "real"
            // and Text "-2.25".
            const size_t colon = cell.find(':');
            ShellValue v{cell.substr(0, colon), cell.substr(colon + 1)};
            // Undoes the hex, so Text holds the stored bytes.
            if (v.Type == "text")
                v.Text = FromHex(v.Text);
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// The exported text agrees with the shell's value: the same text, the same integer, the same double,
// the placeholder for a blob, nothing (or empty) for Null.
void ExpectSameValue(const ShellValue &shell, const std::string &exported, const std::string &blob,
                     const std::string &where)
{
    // Reals are parsed on both sides, so "0.1" and "0.10000000000000001" agree. Integers must
    // match as text, so 9007199254740993 cannot pass as the 9007199254740992 a double would give.
    // A blob only needs the placeholder the caller names, since the two exports show different
    // ones.
    SCOPED_TRACE(where);
    if (shell.Type == "real")
        EXPECT_EQ(std::stod(exported), std::stod(shell.Text)) << exported;
    else if (shell.Type == "blob")
        EXPECT_EQ(exported, blob);
    else if (shell.Type == "null")
        EXPECT_EQ(exported, "");
    else
        EXPECT_EQ(exported, shell.Text);
}

// A file of tests/model/data.
std::string DataFile(const std::string &name)
{
    // Rooted at ORV_SOURCE_DIR, so the stored files are found in the source tree whatever the
    // working directory.
    return FileBytes(std::string(ORV_SOURCE_DIR) + "/tests/model/data/" + name);
}

// The Record lines of one table in an export: between its start and end tag.
std::string RecordLines(const std::string &xml, const std::string &table)
{
    // Tags are matched with their two-space indent and newline, the way a table's element sits
    // directly under the root. A table that is absent gives an empty text.
    const std::string start = "  <" + table + ">\n", end = "  </" + table + ">\n";
    const size_t from = xml.find(start);
    if (from == std::string::npos)
        return {};
    // The result starts right after the start tag and stops just before the first end tag after
    // it.
    return xml.substr(from + start.size(), xml.find(end, from) - from - start.size());
}

} // namespace

// Views get no sheet. zz and aa are exported in the order they were made, not by name, each with
// its column names in row 0. So zz's three rows make four rows in all, and aa, with no rows, has
// only its header.
TEST_F(ExportTest, ExcelOneSheetPerUserTableInTableOrder)
{
    TKvSqliteDataBase *db = Db("create table zz(id integer, name varchar(20));"
                               "insert into zz values(1,'a'),(2,'b'),(3,'c');"
                               "create table aa(x); create view w as select * from zz;");
    const TXlrdBook read = Excel(db);
    ASSERT_EQ(read.SheetNames(), (std::vector<std::string>{"zz", "aa"}));
    const auto &zz = read.Sheets[0];
    EXPECT_EQ(zz.Row(0), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(zz.Row(1), (std::vector<std::string>{"1", "a"}));
    EXPECT_EQ(zz.Row(3), (std::vector<std::string>{"3", "c"}));
    EXPECT_EQ(zz.RowCount(), 4);
    EXPECT_EQ(read.Sheets[1].Row(0), std::vector<std::string>{"x"});
    EXPECT_EQ(read.Sheets[1].RowCount(), 1);
    EXPECT_GT(zz.Widths.at(0), 0);
}

// The create and drop leave only system tables. The export adds no sheet of its own, so the saved
// book holds just the empty Sheet1 a new workbook starts with.
TEST_F(ExportTest, ExcelWithOnlySystemTablesHoldsTheEmptySheetOfANewWorkbook)
{
    const TXlrdBook read = Excel(Db("create table t(a); drop table t;"));
    ASSERT_EQ(read.SheetNames(), std::vector<std::string>{"Sheet1"});
    EXPECT_TRUE(read.Sheets[0].Cells.empty());
}

// Every value of ValuesSql is checked against the shell: row r of the table is sheet row r + 1,
// below the header, and a blob reads as "BLOB".
TEST_F(ExportTest, ExcelValuesAreTheirTextsAndBlobsOnlyAreBlob)
{
    TKvSqliteDataBase *db = Db(ValuesSql);
    const TXlrdBook read = Excel(db);
    const auto shell = ShellValues(File);
    ASSERT_EQ(shell.size(), 4u);
    const auto &sheet = read.Sheets.at(0);
    EXPECT_EQ(sheet.Row(0), (std::vector<std::string>{"t", "b", "d", "u", "r", "x", "n"}));
    for (size_t r = 0; r < shell.size(); ++r)
        for (size_t c = 0; c < shell[r].size(); ++c) {
            // Cells is keyed by (row, column) and holds only the cells that were written.
            const bool written = sheet.Cells.count({static_cast<int>(r + 1), static_cast<int>(c)}) > 0;
            EXPECT_EQ(written, shell[r][c].Type != "null") << r << "," << c; // Null: no cell
            ExpectSameValue(shell[r][c], sheet.Cell(static_cast<int>(r + 1), static_cast<int>(c)), "BLOB",
                            "row " + std::to_string(r) + " col " + std::to_string(c));
        }
}

// 70000 rows outgrow one sheet's 65536. The first sheet holds the header and rows 1 to 65535. "big
// (2)" repeats the header and holds rows 65536 to 70000, 4465 rows plus the header. The next table
// starts its own sheet after them.
TEST_F(ExportTest, ExcelTableLongerThanASheetContinuesOnAnotherAndIsNamedInTheMessage)
{
    TKvSqliteDataBase *db = Db("create table big(n integer, s text);"
                               "with recursive c(i) as (select 1 union all select i+1 from c where i < 70000)"
                               " insert into big select i, 'row ' || i from c;"
                               "create table after(a); insert into after values('next');");
    TKvExcelExportResult result;
    const TXlrdBook read = Excel(db, &result);
    ASSERT_EQ(read.SheetNames(), (std::vector<std::string>{"big", "big (2)", "after"}));
    EXPECT_EQ(read.Sheets[0].RowCount(), 65536);
    EXPECT_EQ(read.Sheets[0].Row(65535), (std::vector<std::string>{"65535", "row 65535"}));
    EXPECT_EQ(read.Sheets[1].Row(0), (std::vector<std::string>{"n", "s"}));
    EXPECT_EQ(read.Sheets[1].Row(1), (std::vector<std::string>{"65536", "row 65536"}));
    EXPECT_EQ(read.Sheets[1].RowCount(), 70000 - 65535 + 1);
    EXPECT_EQ(read.Sheets[2].Cell(1, 0), "next");
    // The result lists each table split this way. The done message appends their names to its
    // 65536-row note, and an empty result gives the short message alone.
    EXPECT_EQ(result.SplitTables, std::vector<std::string>{"big"});
    EXPECT_EQ(KvExcelDoneMessage(result), "导出完成\n每个工作表最多65536行，以下表的数据分在多个工作表中：big");
    EXPECT_EQ(KvExcelDoneMessage({}), "导出完成");
}

// Cancelled answers false twice and true from its third call on. The fill therefore stops before
// any table is reported done, and its result says it was cancelled.
TEST_F(ExportTest, ExcelCancelStopsTheFirstPhase)
{
    TKvSqliteDataBase *db = Db("create table a(x); insert into a values(1),(2),(3); create table b(y);");
    int asked = 0;
    std::vector<int> done;
    TKvExportEvents events;
    events.Cancelled = [&] { return ++asked > 2; };
    events.TableDone = [&](int t) { done.push_back(t); };
    TKvExportSource source(*db);
    TXlsWorkbook book;
    EXPECT_TRUE(KvFillExcelWorkbook(source, book, events).Cancelled);
    EXPECT_TRUE(done.empty());
}

// Every hostile name survives as a sheet and as an XML table, in the order the tables were made.
// The column "<name> c" heads each sheet's second column, and each XML record's second attribute
// holds its value.
TEST_F(ExportTest, HostileNamesExportToBothFiles)
{
    TKvSqliteDataBase *db = Db(hostile::Script());
    const TXlrdBook book = Excel(db);
    ASSERT_EQ(book.Sheets.size(), hostile::TableNames().size());
    const TXmlExport xml = Xml(db);
    ASSERT_EQ(xml.Tables.size(), hostile::TableNames().size());
    for (size_t i = 0; i < hostile::TableNames().size(); ++i) {
        const std::string &n = hostile::TableNames()[i];
        EXPECT_EQ(book.Sheets[i].Row(0), (std::vector<std::string>{"id", n + " c"}));
        EXPECT_EQ(book.Sheets[i].Row(1), (std::vector<std::string>{"1", "x"}));
        ASSERT_EQ(xml.Tables[i].Records.size(), 1u) << n;
        EXPECT_EQ(xml.Tables[i].Records[0].Attributes.at(1).second, "x");
    }
}

// The first 39 bytes are the declaration naming GBK, its newline and the start of the root tag.
// The root tag is the database's name, and each table gets a tag of its own. Each row is a Record
// element with one attribute per column in column order, and Null is an empty attribute.
TEST_F(ExportTest, XmlOfTheExampleDatabase)
{
    TKvSqliteDataBase *db = Db("create table t1(id INTEGER, name VARCHAR(20)); insert into t1 values(1,'a'),(2,null);");
    std::vector<int> percents;
    const TXmlExport x = Xml(db, &percents);
    EXPECT_EQ(FileBytes(XmlFile).substr(0, 39), "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<t");
    EXPECT_EQ(x.Root, "test");
    ASSERT_EQ(x.TableTags(), std::vector<std::string>{"t1"});
    const auto &records = x.Tables[0].Records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Tag, "Record");
    EXPECT_EQ(records[0].Attributes, (std::vector<std::pair<std::string, std::string>>{{"id", "1"}, {"name", "a"}}));
    EXPECT_EQ(records[1].Attributes, (std::vector<std::pair<std::string, std::string>>{{"id", "2"}, {"name", ""}}));
    // With the two schema tables counted as well, t1 brings the count to 3 of 3, so 100 is the
    // only percent reported.
    EXPECT_EQ(percents, std::vector<int>{100});
}

TEST_F(ExportTest, XmlValuesAgreeWithTheShellAndCharactersOutsideGbkBecomeReferences)
{
    // The odd rows hold characters GBK lacks beside one it has, the control character U+0001, a
    // text holding the byte 0xff (which is not UTF-8), and one holding the UTF-8 form of U+FFFE.
    TKvSqliteDataBase *db = Db(std::string(ValuesSql) + "create table odd(s text);"
                                                        "insert into odd values('emoji 😀 and € and 中'),"
                                                        "('ctl' || char(1) || 'x'), (cast(x'41ff42' as text)),"
                                                        "(cast(x'43efbfbe44' as text));");
    const TXmlExport x = Xml(db);
    const auto shell = ShellValues(File);
    ASSERT_EQ(x.TableTags(), (std::vector<std::string>{"v", "odd"}));
    const auto &records = x.Tables[0].Records;
    ASSERT_EQ(records.size(), shell.size());
    // Every value of ValuesSql agrees with the shell, a blob showing as "Binary".
    for (size_t r = 0; r < shell.size(); ++r)
        for (size_t c = 0; c < shell[r].size(); ++c)
            ExpectSameValue(shell[r][c], records[r].Attributes.at(c).second, "Binary",
                            "row " + std::to_string(r) + " col " + std::to_string(c));

    const auto &odd = x.Tables[1].Records;
    EXPECT_EQ(odd.at(0).Attributes.at(0).second, "emoji 😀 and € and 中");
    EXPECT_EQ(odd.at(1).Attributes.at(0).second, "ctl\xEF\xBF\xBDx"); // no XML 1.0 file can hold U+0001
    // The lone 0xff comes back as one U+FFFD between A and B.
    EXPECT_EQ(odd.at(2).Attributes.at(0).second, "A\xEF\xBF\xBD"
                                                 "B");
    EXPECT_EQ(odd.at(3).Attributes.at(0).second, "C\xEF\xBF\xBD"
                                                 "D"); // U+FFFE: one replacement
    // In the raw file, characters outside GBK are numeric references: 128512 for the emoji and
    // 8364 for the euro sign.
    const std::string bytes = FileBytes(XmlFile);
    EXPECT_NE(bytes.find("&#128512;"), std::string::npos);
    EXPECT_NE(bytes.find("&#8364;"), std::string::npos); // strict GBK readers refuse the byte 0x80
    EXPECT_NE(bytes.find("\xD6\xD0"), std::string::npos); // 中 in GBK, not a reference
}

TEST_F(ExportTest, XmlRealsKeepFullPrecision)
{
    TKvSqliteDataBase *db =
        Db("create table f(r REAL); insert into f values(0.1),(1e-300),(123456789.123),(-2.25),(0.5),(0);");
    const TXmlExport x = Xml(db);
    // Each must parse back to exactly the double stored; printed with six digits, 123456789.123
    // would read back as 123457000.
    const double expected[] = {0.1, 1e-300, 123456789.123, -2.25, 0.5, 0};
    ASSERT_EQ(x.Tables.at(0).Records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(std::stod(x.Tables[0].Records[i].Attributes.at(0).second), expected[i]);
}

// One TKvXmlNames hands out every name, in array order, so each case sees the names taken before
// it. "a b" takes a_b, so the literal a_b gets a_b_2, and "a😀b", whose emoji also becomes _, gets
// a_b_3. A leading digit, '-' or xml is prefixed with _, and the empty name becomes _. ':' and
// control characters become _, while '.', an inner '-', Chinese and Record stay as they are.
TEST_F(ExportTest, XmlNamesAreValidUniqueAndDeterministic)
{
    struct Case {
        std::string Wanted, Given;
    } cases[] = {
        {"plain", "plain"},   {"a b", "a_b"},     {"a_b", "a_b_2"},        {"1st", "_1st"}, {"x:y", "x_y"},
        {"中文", "中文"},     {"", "_"},          {"xmlData", "_xmlData"}, {"-x", "_-x"},   {"a😀b", "a_b_3"},
        {"Record", "Record"}, {"a.b-c", "a.b-c"}, {"a\x01z", "a_z"},
    };
    TKvXmlNames names;
    for (const Case &c : cases)
        EXPECT_EQ(names.Take(c.Wanted), c.Given) << c.Wanted;

    // The database name "my db" becomes the root tag my_db. Table tags follow the same rules: "a
    // b", made first, takes a_b, and the table a_b gets a_b_2. The columns of "a b" still get a_b
    // and a_b_2, so attribute names are made unique apart from table tags.
    TKvSqliteDataBase *db =
        Db("create table \"a b\"(\"a b\", \"1st\", \"x:y\", 中文, a_b); insert into \"a b\" values(1,2,3,4,5);"
           "create table a_b(x); create table \"1 t\"(y);",
           "my db");
    const TXmlExport x = Xml(db);
    EXPECT_EQ(x.Root, "my_db");
    EXPECT_EQ(x.TableTags(), (std::vector<std::string>{"a_b", "a_b_2", "_1_t"}));
    EXPECT_EQ(x.Tables[0].Records.at(0).Attributes, (std::vector<std::pair<std::string, std::string>>{{"a_b", "1"},
                                                                                                      {"_1st", "2"},
                                                                                                      {"x_y", "3"},
                                                                                                      {"中文", "4"},
                                                                                                      {"a_b_2", "5"}}));
}

TEST_F(ExportTest, XmlProgressEmptyTablesAndOnlySystemTables)
{
    std::vector<int> percents;
    // Five tables are counted. After a, b and c the counts 3, 4 and 5 of 5 give 60, 80 and 100.
    // Table a, made without rows, is still a table tag with no records.
    TXmlExport x =
        Xml(Db("create table a(x); create table b(y); insert into b values(1); create table c(z);"), &percents);
    EXPECT_EQ(percents, (std::vector<int>{60, 80, 100})); // the two schema tables count too
    ASSERT_EQ(x.Tables.size(), 3u);
    EXPECT_TRUE(x.Tables[0].Records.empty());

    percents.clear();
    // With only system tables, the root is still written, but no table tag follows and no progress
    // is reported.
    x = Xml(Db("create table t(a); drop table t;", "none"), &percents);
    EXPECT_EQ(x.Root, "none");
    EXPECT_TRUE(x.Tables.empty());
    EXPECT_TRUE(percents.empty());
}

TEST_F(ExportTest, XmlCancelAndEngineErrors)
{
    // The helper reads the table list while gone still exists; it is dropped only later.
    TKvSqliteDataBase *db = Db("create table a(x); insert into a values(1),(2); create table gone(y);");
    {
        TKvExportSource source(*db);
        int asked = 0;
        TKvExportEvents events;
        // True from the third call on, and the export then returns false rather than throwing.
        events.Cancelled = [&] { return ++asked > 2; };
        EXPECT_FALSE(KvWriteXmlExport(source, Dir.File("c.xml"), events, {}));
    }
    // The table list as last read names a table that has gone since: the engine's error is shown by the
    // connection's error box, the export ends in the silent abort.
    ASSERT_TRUE(db->ExecSql("drop table gone"));
    TKvExportSource source(*db);
    EXPECT_THROW(KvWriteXmlExport(source, Dir.File("e.xml"), {}, {}), EAbort);
    ASSERT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_NE(Hooks.Errors[0].find("no such table"), std::string::npos) << Hooks.Errors[0];

    // A file in a directory that does not exist must end in an exception, whatever its kind;
    // MessageOf gives "<no exception>" only when nothing is thrown.
    EXPECT_NE(MessageOf([&] { KvWriteXmlExport(source, Dir.File("missing/x.xml"), {}, {}); }), "<no exception>");
}

// The database is made with a key, and both exports must read its row through their own source
// without the error hook hearing of any failure.
TEST_F(ExportTest, AKeyedDatabaseIsReadThroughAConnectionWithTheSameKey)
{
    TKvSqliteDataBase *db = Pool.CreateDb(Dir.File("keyed.db"), "keyed", "secret");
    ASSERT_TRUE(db->ExecSql("create table k(a)"));
    ASSERT_TRUE(db->ExecSql("insert into k values('hidden')"));
    db->RefreshTables();
    const TXmlExport x = Xml(db);
    ASSERT_EQ(x.TableTags(), std::vector<std::string>{"k"});
    EXPECT_EQ(x.Tables[0].Records.at(0).Attributes.at(0).second, "hidden");
    EXPECT_EQ(Excel(db).Sheets.at(0).Cell(1, 0), "hidden");
    EXPECT_TRUE(Hooks.Errors.empty());
}

// The whole file, byte for byte, against stored exports: escapes, the euro sign, bytes that are not
// UTF-8, characters GBK cannot hold, control characters, every kind of value, names XML cannot take.
TEST_F(ExportTest, XmlBytesAreTheStoredExports)
{
    // Two stored exports. One comes from the fixture SQL under a database name holding Chinese, a
    // blank and a colon. The other comes from a database left with only system tables.
    const struct {
        std::string Sql, DbName, Expected;
    } cases[] = {
        {DataFile("xml_export.sql"), "导出 db:1", "xml_export.xml"},
        {"create table t(a); drop table t;", "none", "xml_export_empty.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        const std::string expected = DataFile(c.Expected);
        // The stored export must be there and hold bytes before anything is compared with it.
        ASSERT_FALSE(expected.empty());
        Xml(Db(c.Sql, c.DbName));
        EXPECT_TRUE(FileBytes(XmlFile) == expected) << "differs from tests/model/data/" << c.Expected;
    }
}

// Far more than one write block of the file: the fixture's rows again and again give its Record lines
// again and again.
TEST_F(ExportTest, XmlOfManyRowsRepeatsTheRecordsOfFewRows)
{
    const int times = 60;
    const std::string expected = DataFile("xml_export.xml"), lines = RecordLines(expected, "values");
    ASSERT_FALSE(lines.empty());
    // The cross join copies the table "values" 60 times into big, ordered by copy and then by
    // rowid. So big's Record lines are the fixture's lines of "values" 60 times over, in order.
    TKvSqliteDataBase *db =
        Db(DataFile("xml_export.sql") +
               "create table big(t TEXT, i INTEGER, r REAL, b BLOB, u);"
               "with recursive n(x) as (select 1 union all select x + 1 from n where x < " +
               std::to_string(times) + ") insert into big select v.* from n, \"values\" v order by n.x, v.rowid;",
           "导出 db:1");
    Xml(db);
    std::string many;
    for (int i = 0; i < times; ++i)
        many += lines;
    const std::string bytes = FileBytes(XmlFile);
    // 2u << 20 is 2097152 bytes; the file must be larger than that.
    ASSERT_GT(bytes.size(), 2u << 20);
    // The last "</" in the stored export opens the root's end tag. big, made last, is expected
    // just before it: the stored file with big's element spliced in there.
    const size_t end = expected.rfind("</");
    EXPECT_TRUE(bytes == expected.substr(0, end) + "  <big>\n" + many + "  </big>\n" + expected.substr(end));
}

TEST_F(ExportTest, XmlWriteFailureKeepsTheSystemsReason)
{
    TKvSqliteDataBase *db = Db(DataFile("xml_export.sql"));
    // Every write to /dev/full fails with ENOSPC. The descriptor form writes to fd and names the
    // path only in its failure text. The caught EKvFileWrite must carry that errno and the text
    // KvWriteFailureText builds for the same path.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TKvExportSource source(*db);
    int err = 0;
    std::string message;
    try {
        KvWriteXmlExport(source, fd, "/home/user/out.xml", {}, {});
    } catch (const EKvFileWrite &e) {
        err = e.Errno();
        message = e.what();
    }
    ::close(fd);
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(message, KvWriteFailureText("/home/user/out.xml", ENOSPC));
}

// Values longer than a write block: as they are, escaped, and converted to GBK with references.
TEST_F(ExportTest, XmlValuesLongerThanAWriteBlock)
{
    // Each case stores Unit repeated Times times as one value and expects Written repeated as
    // often inside the attribute. 400000 × "abc" is 1200000 bytes, and 200000 × "a&<" escapes to
    // 2000000 bytes. 100000 × "中€😀" becomes two GBK bytes and two references, 18 bytes each time,
    // so 1800000 bytes.
    const struct {
        std::string Unit, Written;
        int Times; // more than a block written
    } cases[] = {
        {"abc", "abc", 400000},
        {"a&<", "a&amp;&lt;", 200000},
        {"中€😀", "\xD6\xD0&#8364;&#128512;", 100000},
    };
    // The whole expected file: declaration, root test (the Db helper's default name), table t,
    // then one Record line per case in insert order.
    std::string sql = "create table t(v);", expected = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<test>\n  <t>\n";
    for (const auto &c : cases) {
        // hex(zeroblob(n)) is 2n zeros, and replace turns each "00" into Unit; zeroblob(2) gives
        // "0000" and so Unit twice. The long value is built inside the engine, not written out in
        // the SQL text.
        sql += "insert into t values(replace(hex(zeroblob(" + std::to_string(c.Times) + ")), '00', '" + c.Unit + "'));";
        expected += "    <Record v=\"";
        for (int i = 0; i < c.Times; ++i)
            expected += c.Written;
        expected += "\"/>\n";
    }
    expected += "  </t>\n</test>\n";
    TKvSqliteDataBase *db = Db(sql);
    TKvExportSource source(*db);
    const std::string file = Dir.File("long.xml");
    ASSERT_TRUE(KvWriteXmlExport(source, file, {}, {}));
    EXPECT_EQ(XmllintErrors(file), "");
    EXPECT_TRUE(FileBytes(file) == expected);
}
