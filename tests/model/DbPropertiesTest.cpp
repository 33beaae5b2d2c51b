#include "ModelFixture.h"
#include "StatementTrace.h"
#include "dac/DbConnection.h"
#include "sqlite/LiteConnection.h"

#include <filesystem>

using testsupport::StatementTrace;

TEST_F(ModelTest, ClosedDatabaseAnswersFixedValues)
{
    TKvSqliteDataBase db(&Pool, nullptr);
    db.PutDbFilePath(MakeDb("closed.db", "PRAGMA page_size=8192; create table t(a);"));
    EXPECT_FALSE(db.GetAutoVacuumDb());
    EXPECT_TRUE(db.Getcase_sensitive_like());
    EXPECT_EQ(db.GetPageSize(), 1024);
    EXPECT_EQ(db.GetBufferPageCount(), 2000);
    EXPECT_EQ(db.GetsynchronousMod(), Syn_Normal);
    EXPECT_EQ(db.GetTmpTbSaveMod(), Save_DEFAULT);
    EXPECT_EQ(db.GetTmpSavePath(), "");
    EXPECT_EQ(db.GetEncodeType(), KvDb_Utf8);
    // Writes on a closed database are ignored without a message.
    db.PutPageSize(4096);
    db.PutsynchronousMod(Syn_Full);
    db.PutTmpSavePath("/tmp");
    EXPECT_TRUE(Hooks.Errors.empty());
    EXPECT_FALSE(db.Active());
}

TEST_F(ModelTest, OpenDatabaseReadsItsPragmas)
{
    const std::string file =
        MakeDb("props.db", "PRAGMA page_size=4096; PRAGMA auto_vacuum=1; PRAGMA encoding='UTF-16be';"
                           "PRAGMA default_cache_size=3000; create table t(a);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "props", "");
    EXPECT_TRUE(db->GetAutoVacuumDb());
    EXPECT_EQ(db->GetPageSize(), 4096);
    EXPECT_EQ(db->GetBufferPageCount(), 3000);
    EXPECT_EQ(db->GetsynchronousMod(), Syn_Normal); // every connect sets NORMAL
    EXPECT_EQ(db->GetTmpTbSaveMod(), Save_DEFAULT);
    EXPECT_EQ(db->GetEncodeType(), KvDb_Utf16be);
    // A read leaves no statement open: the database can still be compacted.
    EXPECT_TRUE(db->VaccumDb());
}

TEST_F(ModelTest, EncodingNamesBothWays)
{
    const std::pair<const char *, TKvDbEncodeType> cases[] = {
        {"UTF-8", KvDb_Utf8},
        {"utf-16", KvDb_Utf16},
        {"utf-16LE", KvDb_Utf16le},
        {"UTF-16BE", KvDb_Utf16be},
        {"UTF-16 le", KvDb_Utf8},
        {"latin1", KvDb_Utf8},
        {"", KvDb_Utf8},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(KvEncodeFromName(name), type) << name;
    EXPECT_STREQ(KvEncodeName(KvDb_Utf16le), "UTF-16le");
    EXPECT_STREQ(KvEncodeName(KvDb_Utf16be), "UTF-16be");
}

// The settings the create command applies, on a new database whose lists were never refreshed, and
// their effect read back by the sqlite3 shell.
TEST_F(ModelTest, NewDatabaseTakesSizeAndEncodingWrites)
{
    const std::string file = Dir.File("new.db");
    StatementTrace trace;
    TKvSqliteDataBase *db = Pool.CreateDb(file, "new", "");
    db->PutAutoVacuumDb(true);
    db->PutPageSize(4096);
    db->PutBufferPageCount(8000);
    db->PutEncodeType(KvDb_Utf16le);
    // The write, then the connection reads the encoding again.
    const std::vector<std::string> encoding = trace.StartingWith("PRAGMA encoding");
    ASSERT_GE(encoding.size(), 2u);
    EXPECT_EQ(encoding[encoding.size() - 2], "PRAGMA encoding = 'UTF-16le';");
    EXPECT_EQ(encoding.back(), "PRAGMA encoding;");
    EXPECT_EQ(db->Connection()->Provider()->EncodeType(), encUtf16le);
    ASSERT_TRUE(db->ExecSql("create table t(a)"));
    EXPECT_EQ(Shell(file, "PRAGMA page_size; PRAGMA auto_vacuum; PRAGMA default_cache_size; PRAGMA encoding;"),
              "4096\n1\n8000\nUTF-16le\n");

    // Once the lists hold entries (the two pseudo tables at least), the size writes run nothing.
    db->RefreshTables();
    const size_t before = trace.Statements().size();
    db->PutPageSize(8192);
    db->PutAutoVacuumDb(false);
    db->PutBufferPageCount(100);
    EXPECT_EQ(trace.Statements().size(), before);
    EXPECT_EQ(db->GetPageSize(), 4096);
}

TEST_F(ModelTest, ConnectionSettingsWriteAndReadBack)
{
    StatementTrace trace;
    TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("conn.db"), "conn", "");
    db->PutsynchronousMod(Syn_Full);
    EXPECT_EQ(db->GetsynchronousMod(), Syn_Full);
    db->PutTmpTbSaveMod(Save_Memory);
    EXPECT_EQ(db->GetTmpTbSaveMod(), Save_Memory);
    db->Putcase_sensitive_like(false);
    EXPECT_TRUE(db->Getcase_sensitive_like());

    // A folder with a quote in its name is a value, not statement text.
    const std::string folder = Dir.File("it's tmp");
    std::filesystem::create_directory(folder);
    db->PutTmpSavePath(folder);
    EXPECT_EQ(db->GetTmpSavePath(), folder);
    db->PutTmpSavePath("");
    EXPECT_EQ(trace.StartingWith("PRAGMA temp_store_directory ="),
              (std::vector<std::string>{"PRAGMA temp_store_directory = '" + Dir.File("it''s tmp") + "';",
                                        "PRAGMA temp_store_directory = '';"}));
    EXPECT_EQ(db->GetTmpSavePath(), "");
    EXPECT_TRUE(Hooks.Errors.empty());
}
