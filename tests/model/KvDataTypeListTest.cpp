/*
 * Tests for TKvDataTypeList on its own, and for how TKvConfig reads and rewrites the DataTypeNodes
 * element. The list tests check built-in order and lengths, case-insensitive lookup, renaming,
 * deletion, and the NameError check against the name encoding. The fixture writes a minimal
 * configuration file, lets a TKvConfig without a pool load it and save it at scope end, and reads
 * DataTypeNodes back through xmllint.
 */
#include "ConfigFakes.h"
#include "TestSupport.h"

#include "model/KvConfig.h"
#include "model/KvDataTypeList.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <fstream>

using configtest::TConfigHooks;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

TEST(KvDataTypeListTest, BuiltInTypesInOrderWithTheirLengths)
{
    TKvDataTypeList list;
    list.AddBuiltInTypes();
    // In every row, fixed is expected exactly where MinLen equals MaxLen, including Blob and Text
    // at 0 and 0.
    struct Row {
        const char *name;
        int maxLen, minLen, defaultLen;
        bool hasJD, fixed;
    } rows[] = {
        {"Blob", 0, 0, 0, false, true},         {"BigInt", 8, 8, 8, false, true},
        {"Char", 255, 1, 50, false, false},     {"DateTime", 8, 8, 8, false, true},
        {"Decimal", 30, 5, 5, true, false},     {"Double", 8, 8, 8, false, true},
        {"Float", 4, 4, 4, false, true},        {"Graphic", 127, 1, 50, false, false},
        {"Integer", 4, 4, 4, false, true},      {"Real", 4, 4, 4, false, true},
        {"Varchar", 4000, 1, 50, false, false}, {"VarGraphic", 2000, 1, 50, false, false},
        {"SmallInt", 4, 4, 4, false, true},     {"Text", 0, 0, 0, false, true},
        {"TimeStamp", 8, 8, 8, false, true},
    };
    ASSERT_EQ(list.DataTypeCount(), 15);
    for (int i = 0; i < 15; ++i) {
        const TKvDataTypeInfo *t = list.DataTypeItems(i);
        EXPECT_EQ(t->Name, rows[i].name);
        EXPECT_EQ(t->MaxLen, rows[i].maxLen) << t->Name;
        EXPECT_EQ(t->MinLen, rows[i].minLen) << t->Name;
        EXPECT_EQ(t->DefaultLen, rows[i].defaultLen) << t->Name;
        EXPECT_EQ(t->HasJD, rows[i].hasJD) << t->Name;
        EXPECT_EQ(t->IsFixedLength(), rows[i].fixed) << t->Name;
    }
}

TEST(KvDataTypeListTest, NamesAreUniqueIgnoringCaseAndKeepTheirPlace)
{
    TKvDataTypeList list;
    list.AddBuiltInTypes();
    // Lookup ignores case, so "varchar" finds Varchar at index 10.
    EXPECT_EQ(list.IndexOfDataType("varchar"), 10);
    // A name differing from an existing one only in case is refused with nullptr and leaves the
    // count at 15.
    EXPECT_EQ(list.AddDataType("blob"), nullptr);
    EXPECT_EQ(list.DataTypeCount(), 15);
    // Indexes outside 0 to 14 give nullptr.
    EXPECT_EQ(list.DataTypeItems(-1), nullptr);
    EXPECT_EQ(list.DataTypeItems(15), nullptr);

    TKvDataTypeInfo *money = list.AddDataType("Money");
    ASSERT_NE(money, nullptr);
    // A new type starts with zero lengths and HasJD false.
    EXPECT_EQ(money->MaxLen, 0);
    EXPECT_FALSE(money->HasJD);
    list.RenameDataType(15, "金额");
    EXPECT_EQ(list.IndexOfDataType("Money"), -1);
    EXPECT_EQ(list.IndexOfDataType("金额"), 15);
    // Renaming keeps the same object at the same index, and the old name no longer resolves.
    EXPECT_EQ(list.DataTypeItems(15), money);

    // Deleting an unknown name leaves the list unchanged.
    list.DeleteDataType("Nothing");
    EXPECT_EQ(list.DataTypeCount(), 16);
    list.DeleteDataType("金额");
    EXPECT_EQ(list.DataTypeCount(), 15);
}

TEST(KvDataTypeListTest, NamesConfigCfgCannotHoldAreRefusedWithAReason)
{
    // The cases refuse empty names, names with spaces, a leading digit, a colon, a '<' or a
    // leading space. A Korean name is refused under gbk but accepted under UTF-8, and a byte that
    // is invalid UTF-8 is refused.
    struct Case {
        const char *name;
        const char *encoding;
        bool accepted;
    } cases[] = {
        {"Money", "gbk", true},    {"金额", "gbk", true},  {"_x-1.2", "gbk", true}, {"", "gbk", false},
        {"my type", "gbk", false}, {"1st", "gbk", false},  {"a:b", "gbk", false},   {"a<b", "gbk", false},
        {" Money", "gbk", false},  {"한글", "gbk", false}, {"한글", "UTF-8", true}, {"\xFF", "UTF-8", false},
    };
    for (const Case &c : cases) {
        TKvDataTypeList list;
        list.SetNameEncoding(c.encoding);
        // NameError returns empty for an acceptable name, and otherwise the same message
        // AddDataType throws.
        const std::string error = TKvDataTypeList::NameError(c.name, c.encoding);
        EXPECT_EQ(error.empty(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_NE(list.AddDataType(c.name), nullptr) << c.name;
            continue;
        }
        EXPECT_NE(error.find("类型名称"), std::string::npos) << error;
        try {
            list.AddDataType(c.name);
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), error);
        }
        // A refused add leaves the list empty.
        EXPECT_EQ(list.DataTypeCount(), 0);

        list.AddDataType("Keep");
        // Renaming to a refused name throws too, and keeps the old name.
        EXPECT_THROW(list.RenameDataType(0, c.name), Exception) << c.name;
        EXPECT_EQ(list.DataTypeItems(0)->Name, "Keep");
    }
}

// The DataTypeNodes element as read from a file and written back.
class DataTypeNodesTest : public ::testing::Test {
protected:
    // Wraps the given DataTypeNodes text in a GBK root with empty RegisterDb and SearchDirs, so
    // only the types differ between tests.
    void Write(const std::string &nodes)
    {
        std::ofstream(File, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<SysConfig>" << nodes
                                              << "<RegisterDb/><SearchDirs/></SysConfig>\r\n";
    }
    // An XML parser turns CR LF into LF, so the expected text uses plain newlines.
    std::string Saved() { return RunCommand("xmllint --xpath '/SysConfig/DataTypeNodes' " + ShellQuote(File)); }
    TempDir Dir;
    std::string File = Dir.File("Config.cfg");
    TConfigHooks Hooks;
};

TEST_F(DataTypeNodesTest, EmptyElementGivesTheBuiltInTypes)
{
    // Only whitespace inside, which counts as no types, so the 15 built-ins are loaded and written
    // out.
    Write("<DataTypeNodes>\r\n  </DataTypeNodes>");
    {
        TKvConfig config(File, nullptr);
        EXPECT_EQ(config.DataTypes().DataTypeCount(), 15);
    }
    EXPECT_EQ(configtest::Xpath(File, "count(/SysConfig/DataTypeNodes/*)"), "15");
}

TEST_F(DataTypeNodesTest, TheFilesListIsTheWholeListAndTheFirstOfADuplicateWins)
{
    // Money is not built in, yet the file's list replaces the built-ins entirely. Text's
    // unparsable MaxLen and MinLen read as 0, the padded DefaultLen reads as 7, and TEXT
    // duplicates Text ignoring case, so it is dropped.
    Write("<DataTypeNodes><Money MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"yes\"/>"
          "<Text MaxLen=\"abc\" MinLen=\"12x\" DefaultLen=\" 7 \"/><TEXT MaxLen=\"3\"/></DataTypeNodes>");
    {
        TKvConfig config(File, nullptr);
        TKvDataTypeList &types = config.DataTypes();
        ASSERT_EQ(types.DataTypeCount(), 2);
        EXPECT_EQ(types.DataTypeItems(0)->Name, "Money");
        EXPECT_TRUE(types.DataTypeItems(0)->IsFixedLength());
        EXPECT_TRUE(types.DataTypeItems(0)->HasJD);
        const TKvDataTypeInfo *text = types.DataTypeItems(1);
        EXPECT_EQ(text->Name, "Text");
        EXPECT_EQ(text->MaxLen, 0);
        EXPECT_EQ(text->MinLen, 0);
        EXPECT_EQ(text->DefaultLen, 7);
        EXPECT_FALSE(text->HasJD);
    }
    // The save writes the kept types with all four attributes, and HasJD "yes" becomes True.
    EXPECT_EQ(Saved(), "<DataTypeNodes>\n"
                       "    <Money MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"True\"/>\n"
                       "    <Text MaxLen=\"0\" MinLen=\"0\" DefaultLen=\"7\" HasJD=\"False\"/>\n"
                       "  </DataTypeNodes>\n");
}

} // namespace
