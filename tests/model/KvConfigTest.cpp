/*
 * Tests for TKvConfig, which loads a configuration file and saves it back. Each test writes a
 * configuration file by hand or lets a first run create one, builds a TKvConfig over it with a
 * fake pool, and checks two things: the settings it reads, and the exact bytes, XPath values and
 * xmllint verdict of the file it saves. Most tests end a scope or call RunOnce before reading the
 * file back. The fixture gives each test a fresh temporary folder with a Config.cfg path inside
 * it, a hooks object whose Errors, Messages, Confirm and Shown the tests read and set, and a fake
 * pool that lists registered databases.
 */
#include "ConfigFakes.h"
#include "TestSupport.h"

#include "model/AtomicFile.h"
#include "model/KvConfig.h"
#include "base/ProgramFolder.h"
#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>

using configtest::TConfigHooks;
using configtest::TFakePool;
using configtest::XmllintAccepts;
using configtest::Xpath;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// XML declaration expected at the top of a GBK file. Its length also lets the setters test skip
// straight to the root start tag.
const std::string Decl = "<?xml version=\"1.0\" encoding=\"gbk\"?>";
// 窗口实例 and a few Chinese names in GBK, as the file must hold them.
const std::string GbkWindowInstances = "\xB4\xB0\xBF\xDA\xCA\xB5\xC0\xFD";
const std::string GbkDemo = "\xD1\xDD\xCA\xBE"; // 演示
const std::string GbkCustomerDb = "\xBF\xCD\xBB\xA7\xBF\xE2"; // 客户库

// Ends every line with CR LF, including the last one. For example, {"a", "b"} gives "a\r\nb\r\n",
// which matches the line endings the saver is expected to write.
std::string Crlf(std::initializer_list<std::string> lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\r\n";
    return s;
}

// Reads the file unconverted. A failed read is recorded as a test failure naming the path and the
// error, and the test goes on with the returned string.
std::string ReadBytes(const std::string &path)
{
    std::string bytes, error;
    EXPECT_TRUE(ReadWholeFile(path, bytes, error)) << path << ": " << error;
    return bytes;
}

// Binary mode keeps CR LF and GBK bytes unchanged. The temporary stream is flushed and closed at
// the end of the statement.
void WriteBytes(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The fifteen built-in data type elements, indented four spaces, in the order and with the lengths
// that KvDataTypeListTest checks.
std::string BuiltInTypeLines()
{
    return Crlf({
        "    <Blob MaxLen=\"0\" MinLen=\"0\" DefaultLen=\"0\" HasJD=\"False\"/>",
        "    <BigInt MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"False\"/>",
        "    <Char MaxLen=\"255\" MinLen=\"1\" DefaultLen=\"50\" HasJD=\"False\"/>",
        "    <DateTime MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"False\"/>",
        "    <Decimal MaxLen=\"30\" MinLen=\"5\" DefaultLen=\"5\" HasJD=\"True\"/>",
        "    <Double MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"False\"/>",
        "    <Float MaxLen=\"4\" MinLen=\"4\" DefaultLen=\"4\" HasJD=\"False\"/>",
        "    <Graphic MaxLen=\"127\" MinLen=\"1\" DefaultLen=\"50\" HasJD=\"False\"/>",
        "    <Integer MaxLen=\"4\" MinLen=\"4\" DefaultLen=\"4\" HasJD=\"False\"/>",
        "    <Real MaxLen=\"4\" MinLen=\"4\" DefaultLen=\"4\" HasJD=\"False\"/>",
        "    <Varchar MaxLen=\"4000\" MinLen=\"1\" DefaultLen=\"50\" HasJD=\"False\"/>",
        "    <VarGraphic MaxLen=\"2000\" MinLen=\"1\" DefaultLen=\"50\" HasJD=\"False\"/>",
        "    <SmallInt MaxLen=\"4\" MinLen=\"4\" DefaultLen=\"4\" HasJD=\"False\"/>",
        "    <Text MaxLen=\"0\" MinLen=\"0\" DefaultLen=\"0\" HasJD=\"False\"/>",
        "    <TimeStamp MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"False\"/>",
    });
}

// A run as the program makes it: the configuration is created, the main window empties the
// registered databases after reading them, and the configuration is saved when freed.
void RunOnce(const std::string &file, TFakePool &pool, const std::function<void(TKvConfig &)> &during = {})
{
    // The callback runs after ClearRegisteredDbs while config is still alive, so anything it
    // changes is part of the save at destruction.
    TKvConfig config(file, &pool);
    config.ClearRegisteredDbs();
    if (during)
        during(config);
}

// Members initialize in declaration order, so Dir exists before File is built from it.
class KvConfigTest : public ::testing::Test {
protected:
    TempDir Dir;
    std::string File = Dir.File("Config.cfg");
    TConfigHooks Hooks;
    TFakePool Pool;
};

TEST_F(KvConfigTest, FirstRunWritesTheDefaultsAndTheRegisteredDatabaseAsGbkWithCrLf)
{
    // The program folder is spliced unconverted into bytes that are otherwise GBK, which only
    // matches when every byte is below 0x80, where GBK and UTF-8 agree.
    const std::string folder = ProgramFolder();
    for (char c : folder)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the expected bytes assume an ASCII build folder";
    // Fields are file, name and password flag, as the DbFile, DbName and HasPwd attributes
    // expected below show.
    Pool.Dbs = {{"/srv/演示.db", "演示", false}};
    RunOnce(File, Pool);

    // Expected first save: six root attributes in a fixed order, DllPath naming the engine in the
    // program folder, all built-in types, two default search folders joined by a semicolon, and
    // the pool's one database, with Chinese text as GBK bytes.
    const std::string expected =
        Crlf({Decl,
              "<SysConfig SaveAllRegDbInfo=\"True\" ShowTableValuesLimit=\"True\" ShowMemoryDb=\"False\" "
              "ShowSysTable=\"True\" ShowSkinHint=\"True\" DllPath=\"" +
                  folder + "libsqlite3.so\">",
              "  <DataTypeNodes>"}) +
        BuiltInTypeLines() +
        Crlf({"  </DataTypeNodes>",
              "  <SearchDirs>" + folder + "ScriptInfos;" + folder + "ScriptInfos/" + GbkWindowInstances +
                  "</SearchDirs>",
              "  <RegisterDb>",
              "    <Database DbFile=\"/srv/" + GbkDemo + ".db\" DbName=\"" + GbkDemo + "\" HasPwd=\"False\"/>",
              "  </RegisterDb>", "</SysConfig>"});
    EXPECT_EQ(ReadBytes(File), expected);
    EXPECT_TRUE(XmllintAccepts(File));
    // XPath reads through the declared encoding, so the same text comes back as UTF-8 and compares
    // with plain literals.
    EXPECT_EQ(Xpath(File, "string(/SysConfig/RegisterDb/Database/@DbName)"), "演示");
    EXPECT_EQ(Xpath(File, "string(/SysConfig/SearchDirs)"), folder + "ScriptInfos;" + folder + "ScriptInfos/窗口实例");
    EXPECT_TRUE(Hooks.Errors.empty());
}

TEST_F(KvConfigTest, BooleansReadByTheirFirstLetterWithNamesInAnyCase)
{
    struct Case {
        const char *text;
        bool expected;
    } cases[] = {{"yes", true},    {"Y", true},  {"true", true}, {"no", false}, {"N", false},
                 {"FALSE", false}, {"1", false}, {"", false},    {"x", false}};
    for (const Case &c : cases) {
        // Root and attribute names are deliberately in other letter cases, so the reader must
        // match names ignoring case.
        WriteBytes(File, Crlf({Decl, std::string("<sysconfig showmemorydb=\"") + c.text + "\" SHOWSYSTABLE=\"" +
                                         c.text + "\"/>"}));
        TKvConfig config(File, &Pool);
        // ShowMemoryDb defaults to false, so only texts starting with y, Y or t give true, and
        // "1", the empty text and "x" stay false.
        EXPECT_EQ(config.ShowMemoryDb(), c.expected) << c.text;
        // Any text that is not a yes or a no keeps the default, which is true for ShowSysTable.
        const bool sysExpected = c.text[0] == 'n' || c.text[0] == 'N' || c.text[0] == 'F' ? false : true;
        EXPECT_EQ(config.ShowSysTable(), sysExpected) << c.text;
    }
}

TEST_F(KvConfigTest, MissingShowSkinHintIsAddedAndMissingShowSysTableIsNot)
{
    // The root lacks ShowSkinHint, ShowSysTable and the other display flags, and the only data
    // type is Money.
    WriteBytes(File, Crlf({Decl, "<SysConfig SaveAllRegDbInfo=\"True\" DllPath=\"/opt/e.so\">", "  <DataTypeNodes>",
                           "    <Money MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"False\"/>",
                           "  </DataTypeNodes>", "  <SearchDirs>/s</SearchDirs>", "  <RegisterDb/>", "</SysConfig>"}));
    {
        TKvConfig config(File, &Pool);
        // Both absent flags read as true.
        EXPECT_TRUE(config.ShowSkinHint());
        EXPECT_TRUE(config.ShowSysTable());
        EXPECT_EQ(config.DllPath(), "/opt/e.so");
        config.ClearRegisteredDbs();
    }
    // After the save, ShowSkinHint has been appended after the existing attributes, while
    // ShowSysTable and the other absent flags were not written. Money alone replaces the
    // built-ins, and the empty RegisterDb stays empty.
    EXPECT_EQ(ReadBytes(File),
              Crlf({Decl, "<SysConfig SaveAllRegDbInfo=\"True\" DllPath=\"/opt/e.so\" ShowSkinHint=\"True\">",
                    "  <DataTypeNodes>", "    <Money MaxLen=\"8\" MinLen=\"8\" DefaultLen=\"8\" HasJD=\"False\"/>",
                    "  </DataTypeNodes>", "  <SearchDirs>/s</SearchDirs>", "  <RegisterDb/>", "</SysConfig>"}));
    EXPECT_TRUE(XmllintAccepts(File));
}

TEST_F(KvConfigTest, SearchDirsAreTrimmedAndLoseOneTrailingSemicolon)
{
    // Trimming comes before dropping one semicolon: "  /a;/b;;  " trims to "/a;/b;;" and loses one
    // to give "/a;/b;". A lowercase element name still matches. A missing element gives the
    // default folders, while an empty one stays empty.
    struct Case {
        const char *element;
        std::string expected;
    } cases[] = {
        {"<SearchDirs>/a;/b;</SearchDirs>", "/a;/b"},
        {"<SearchDirs>/a;/b</SearchDirs>", "/a;/b"},
        {"<SearchDirs>  /a;/b;;  </SearchDirs>", "/a;/b;"},
        {"<SearchDirs></SearchDirs>", ""},
        {"<searchdirs>/c</searchdirs>", "/c"},
        {"", ProgramFolder() + "ScriptInfos;" + ProgramFolder() + "ScriptInfos/窗口实例"},
    };
    for (const Case &c : cases) {
        WriteBytes(File, Crlf({Decl, std::string("<SysConfig>") + c.element + "</SysConfig>"}));
        TKvConfig config(File, &Pool);
        EXPECT_EQ(config.SearchDirs(), c.expected) << c.element;
    }
}

TEST_F(KvConfigTest, EmptyDllPathUsesTheProgramFolderEngineAndIsWrittenBack)
{
    WriteBytes(File, Crlf({Decl, "<SysConfig DllPath=\"\"/>"}));
    {
        // The inner scope ends config before the file is read, so the replaced DllPath is already
        // saved.
        TKvConfig config(File, &Pool);
        config.UseDefaultDllPathIfEmpty();
        EXPECT_EQ(config.DllPath(), ProgramFolder() + "libsqlite3.so");
    }
    EXPECT_EQ(Xpath(File, "string(/SysConfig/@DllPath)"), ProgramFolder() + "libsqlite3.so");
}

TEST_F(KvConfigTest, SaveAllRegDbInfoOffWritesNoRegisterDb)
{
    // The file holds a RegisterDb and the pool has a database, yet with SaveAllRegDbInfo false the
    // save writes no RegisterDb, so the next load finds none.
    WriteBytes(File, Crlf({Decl, "<SysConfig SaveAllRegDbInfo=\"False\">",
                           "  <RegisterDb><Database DbFile=\"/x.db\" DbName=\"x\" HasPwd=\"False\"/></RegisterDb>",
                           "</SysConfig>"}));
    Pool.Dbs = {{"/y.db", "y", false}};
    RunOnce(File, Pool);
    EXPECT_EQ(Xpath(File, "count(//RegisterDb)"), "0");

    TKvConfig next(File, &Pool);
    EXPECT_TRUE(next.RegisteredDbs().empty());
}

TEST_F(KvConfigTest, ChineseNamesAndPathsSurviveASaveAndALoad)
{
    // The first entry has a Chinese path and name plus a password. The second path holds each
    // character that XML must escape in an attribute.
    Pool.Dbs = {{"/数据/客户.db", "客户库", true}, {"/data/b&<\"'.db", "b", false}};
    RunOnce(File, Pool);
    const std::string bytes = ReadBytes(File);
    EXPECT_NE(bytes.find("DbName=\"" + GbkCustomerDb + "\""), std::string::npos);
    EXPECT_EQ(bytes.find("客户库"), std::string::npos) << "the names must be GBK, not UTF-8";
    EXPECT_TRUE(XmllintAccepts(File));

    // Loading decodes GBK and undoes the escapes, giving back the pool's strings in the same
    // order.
    TKvConfig next(File, &Pool);
    const std::vector<TKvRegisteredDb> dbs = next.RegisteredDbs();
    ASSERT_EQ(dbs.size(), 2u);
    EXPECT_EQ(dbs[0].DbFile, "/数据/客户.db");
    EXPECT_EQ(dbs[0].DbName, "客户库");
    EXPECT_TRUE(dbs[0].HasPwd);
    EXPECT_EQ(dbs[1].DbFile, "/data/b&<\"'.db");
}

TEST_F(KvConfigTest, CharactersGbkCannotHoldAreWrittenAsReferences)
{
    // The name and path hold characters the test expects GBK to lack. The file must still parse,
    // and XPath must return the original UTF-8 text.
    Pool.Dbs = {{"/d/\xF0\x9D\x84\x9E.db", "€\xF0\x9D\x84\x9E", false}};
    RunOnce(File, Pool);
    EXPECT_TRUE(XmllintAccepts(File));
    EXPECT_EQ(Xpath(File, "string(//Database/@DbName)"), "€\xF0\x9D\x84\x9E");
}

TEST_F(KvConfigTest, AFileInAnotherEncodingKeepsIt)
{
    // A UTF-8 file with LF endings, no whitespace between elements, and a data type that gives
    // only MaxLen.
    WriteBytes(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SysConfig DllPath=\"/e.so\"><SearchDirs>/脚本"
                     "</SearchDirs><DataTypeNodes><金额 MaxLen=\"19\"/></DataTypeNodes></SysConfig>\n");
    {
        TKvConfig config(File, &Pool);
        EXPECT_EQ(config.Encoding(), "UTF-8");
        config.ClearRegisteredDbs();
    }
    // The UTF-8 declaration and text are kept, lines become CR LF with two-space indents, and
    // element order is kept. Missing lengths are written as 0 and HasJD as False, ShowSkinHint is
    // added, and an empty RegisterDb is appended.
    EXPECT_EQ(ReadBytes(File),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<SysConfig DllPath=\"/e.so\" ShowSkinHint=\"True\">",
                    "  <SearchDirs>/脚本</SearchDirs>", "  <DataTypeNodes>",
                    "    <金额 MaxLen=\"19\" MinLen=\"0\" DefaultLen=\"0\" HasJD=\"False\"/>", "  </DataTypeNodes>",
                    "  <RegisterDb/>", "</SysConfig>"}));
}

TEST_F(KvConfigTest, OnlyTheRootsDirectChildrenAreItsElements)
{
    // A data type named SearchDirs, and a RegisterDb deeper down, must not be taken for the real ones.
    WriteBytes(File, Crlf({Decl, "<SysConfig>", "  <DataTypeNodes>",
                           "    <SearchDirs MaxLen=\"9\" MinLen=\"1\" DefaultLen=\"5\" HasJD=\"False\"/>",
                           "    <RegisterDb MaxLen=\"1\" MinLen=\"1\" DefaultLen=\"1\" HasJD=\"False\"/>",
                           "  </DataTypeNodes>", "  <SearchDirs>/real</SearchDirs>", "</SysConfig>"}));
    {
        TKvConfig config(File, &Pool);
        EXPECT_EQ(config.SearchDirs(), "/real");
        // Both decoys count as data types, and the first keeps its MaxLen of 9.
        ASSERT_EQ(config.DataTypes().DataTypeCount(), 2);
        EXPECT_EQ(config.DataTypes().DataTypeItems(0)->Name, "SearchDirs");
        EXPECT_EQ(config.DataTypes().DataTypeItems(0)->MaxLen, 9);
        config.ClearRegisteredDbs();
    }
    EXPECT_EQ(Xpath(File, "string(/SysConfig/SearchDirs)"), "/real");
    EXPECT_EQ(Xpath(File, "count(/SysConfig/DataTypeNodes/*)"), "2");
    // Only one RegisterDb directly under the root, so the nested decoy was not counted as the real
    // one.
    EXPECT_EQ(Xpath(File, "count(/SysConfig/RegisterDb)"), "1");
}

TEST_F(KvConfigTest, AnUnparsableFileIsKeptAsBadAndTheDefaultsAreUsed)
{
    // The unclosed elements make the file unparsable.
    const std::string broken = Crlf({Decl, "<SysConfig ShowMemoryDb=\"True\"><RegisterDb>"});
    WriteBytes(File, broken);
    {
        TKvConfig config(File, &Pool);
        // ShowMemoryDb is False despite the file, the built-in types are loaded, and exactly one
        // error names the copy with the .bad suffix.
        EXPECT_FALSE(config.ShowMemoryDb());
        EXPECT_EQ(config.DataTypes().DataTypeCount(), TKvDataTypeList::BuiltInCount);
        ASSERT_EQ(Hooks.Errors.size(), 1u);
        EXPECT_NE(Hooks.Errors[0].find(File + ".bad"), std::string::npos) << Hooks.Errors[0];
        config.ClearRegisteredDbs();
    }
    // The .bad copy holds the original bytes, and the save has written a fresh, valid default file
    // in its place.
    EXPECT_EQ(ReadBytes(File + ".bad"), broken);
    EXPECT_TRUE(XmllintAccepts(File));
    EXPECT_EQ(Xpath(File, "string(/SysConfig/@ShowMemoryDb)"), "False");
}

// What the settings dialog does when the user confirms: the values, the messages to the main window
// and what reaches the pool. Each case starts from a new configuration's values.
TEST_F(KvConfigTest, ConfirmedSettingsApplyInOrderAndTellTheMainWindow)
{
    // Expectations: a change of letter case alone counts as unchanged. A new SearchDirs is trimmed
    // but, unlike on load, keeps its trailing semicolon. SearchDirsChanged comes before
    // SkinHintChanged. A DllPath change sends no message but reaches the pool, even when empty.
    struct Case {
        const char *name;
        std::function<void(TKvSettings &)> edit;
        std::vector<std::string> messages;
        std::string searchDirs; // "=" means unchanged
        // nullopt means the pool's client library must stay unset, and a string means it must be
        // set to exactly that.
        std::optional<std::string> clientLibrary;
    } cases[] = {
        {"nothing changed", [](TKvSettings &) {}, {}, "=", std::nullopt},
        {"case only", [](TKvSettings &s) { s.SearchDirs = UpperCaseAscii(s.SearchDirs); }, {}, "=", std::nullopt},
        {"trailing semicolon kept",
         [](TKvSettings &s) { s.SearchDirs = " /a;/b; "; },
         {"SearchDirsChanged"},
         "/a;/b;",
         std::nullopt},
        {"emptied", [](TKvSettings &s) { s.SearchDirs = ""; }, {"SearchDirsChanged"}, "", std::nullopt},
        {"hints off", [](TKvSettings &s) { s.ShowSkinHint = false; }, {"SkinHintChanged(0)"}, "=", std::nullopt},
        {"both",
         [](TKvSettings &s) {
             s.SearchDirs = "/x";
             s.ShowSkinHint = false;
         },
         {"SearchDirsChanged", "SkinHintChanged(0)"},
         "/x",
         std::nullopt},
        {"engine emptied", [](TKvSettings &s) { s.DllPath = ""; }, {}, "=", std::string()},
        {"engine typed", [](TKvSettings &s) { s.DllPath = "/opt/其他.so"; }, {}, "=", std::string("/opt/其他.so")},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file makes each case start from first-run defaults, and the resets clear
        // what the previous case recorded.
        std::filesystem::remove(File);
        Hooks.Messages.clear();
        Pool.ClientLibrary.reset();
        TKvConfig config(File, &Pool);
        const TKvSettings before = config.Settings();
        TKvSettings typed = before;
        c.edit(typed);
        Hooks.Confirm = typed;
        // The hooks answer the dialog with Confirm, and Shown records the values it was given,
        // which must be those from before editing.
        EXPECT_TRUE(config.ShowSettingsDialog());
        EXPECT_EQ(Hooks.Shown->SearchDirs, before.SearchDirs);
        EXPECT_EQ(Hooks.Messages, c.messages);
        EXPECT_EQ(config.SearchDirs(), c.searchDirs == "=" ? before.SearchDirs : c.searchDirs);
        EXPECT_EQ(config.ShowSkinHint(), typed.ShowSkinHint);
        EXPECT_EQ(Pool.ClientLibrary, c.clientLibrary);
        // DllPath keeps what was typed, even when empty, because the default is only substituted
        // on load.
        EXPECT_EQ(config.DllPath(), typed.DllPath);
    }
}

TEST_F(KvConfigTest, SettersWriteTheDocumentAndCancelChangesNothing)
{
    {
        TKvConfig config(File, &Pool);
        // With no confirmation the dialog counts as cancelled, and ShowSettingsDialog returns
        // false.
        Hooks.Confirm.reset();
        EXPECT_FALSE(config.ShowSettingsDialog());
        config.SetShowMemoryDb(true);
        config.SetShowSysTable(false);
        config.SetSaveAllRegDbInfo(false);
        config.SetShowTableValuesLimit(false);
        config.SetShowSkinHint(true); // unchanged: no message
        config.SetDllPath("");
        config.ClearRegisteredDbs();
    }
    // The setters send no messages, yet SetDllPath("") still hands the empty path to the pool.
    EXPECT_TRUE(Hooks.Messages.empty());
    EXPECT_EQ(Pool.ClientLibrary, std::string());
    // Skips the declaration and its CR LF, then cuts at the first '>'. The setters must have kept
    // the attribute order of a first save while changing the values.
    const std::string root = ReadBytes(File).substr(Decl.size() + 2, 150);
    EXPECT_EQ(root.substr(0, root.find('>') + 1),
              "<SysConfig SaveAllRegDbInfo=\"False\" ShowTableValuesLimit=\"False\" ShowMemoryDb=\"True\" "
              "ShowSysTable=\"False\" ShowSkinHint=\"True\" DllPath=\"\">");

    TKvConfig next(File, &Pool);
    EXPECT_EQ(next.DllPath(), ProgramFolder() + "libsqlite3.so") << "an empty engine path reads as the default";
}

TEST_F(KvConfigTest, ASavedFileKeepsItsPermissions)
{
    RunOnce(File, Pool);
    // Owner read and write only, a mode the second save must keep on the rewritten file.
    std::filesystem::permissions(File, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    RunOnce(File, Pool);
    EXPECT_EQ(std::filesystem::status(File).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A save that cannot be written is reported and leaves the old file whole, with no temporary file.
class KvConfigSaveFailureTest : public KvConfigTest {
protected:
    // A first save with database a gives the old file. The pool then switches to b, so a
    // successful save would change the contents.
    void SetUp() override
    {
        Pool.Dbs = {{"/a.db", "a", false}};
        RunOnce(File, Pool);
        Old = ReadBytes(File);
        Pool.Dbs = {{"/b.db", "b", false}};
    }
    // Exactly one error containing the expected failure text, old bytes unchanged, and the config
    // file as the only regular file in the folder.
    void ExpectReportedAndOldFileWhole()
    {
        ASSERT_EQ(Hooks.Errors.size(), 1u);
        EXPECT_NE(Hooks.Errors[0].find("保存失败"), std::string::npos) << Hooks.Errors[0];
        EXPECT_EQ(ReadBytes(File), Old);
        size_t files = 0;
        for (const auto &e : std::filesystem::directory_iterator(Dir.Path()))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u) << "a temporary file was left behind";
    }
    std::string Old;
};

// Root may write anywhere, so the folder is made read-only by a read-only bind mount of itself.
TEST_F(KvConfigSaveFailureTest, ReadOnlyFolder)
{
    int status = -1;
    // The 2>&1 keeps mount's messages in the captured output. A nonzero status skips the test
    // instead of failing it.
    RunCommand("mount --bind -o ro " + ShellQuote(Dir.Path()) + " " + ShellQuote(Dir.Path()) + " 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "cannot mount a read-only bind here";
    RunOnce(File, Pool);
    // Unmounted before the checks, so an ASSERT returning early cannot leave the folder read-only
    // for cleanup.
    RunCommand("umount " + ShellQuote(Dir.Path()));
    ExpectReportedAndOldFileWhole();
}

// A full disk, made with a file size limit that holds for root as well.
TEST_F(KvConfigSaveFailureTest, DiskFull)
{
    // Writing past the size limit raises SIGXFSZ, which would end the process. With the signal
    // ignored, the write fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 100 bytes is less than the saved file, so writing the new file fails partway. Only the soft
    // limit is lowered, so the old limits can be restored.
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    RunOnce(File, Pool);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ExpectReportedAndOldFileWhole();
}

TEST_F(KvConfigTest, AFolderThatIsAFileIsReported)
{
    // A regular file named sub stands where a folder is needed, so the save cannot create
    // sub/Config.cfg. It must report one error and leave sub untouched.
    WriteBytes(Dir.File("sub"), "x");
    RunOnce(Dir.File("sub/Config.cfg"), Pool);
    ASSERT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_NE(Hooks.Errors[0].find("保存失败"), std::string::npos);
    EXPECT_EQ(ReadBytes(Dir.File("sub")), "x");
}

} // namespace
