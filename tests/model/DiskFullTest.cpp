// Writing onto a full disk (a small tmpfs): the message names the user's file and says the disk is
// full, the target keeps its old content and no temporary file is left. Skipped where this process
// may not mount a file system.
#include "BackupFixture.h"
#include "model/KvBackupFile.h"
#include "model/KvExcelExport.h"
#include "model/KvSideFile.h"
#include "model/KvXmlExport.h"
#include "xls/XlsWorkbook.h"

#include <filesystem>
#include <sys/mount.h>

using namespace backuptest;

namespace {

class DiskFullTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        Small = Dir.File("small");
        std::filesystem::create_directory(Small);
        if (::mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here";
        Mounted = true;
        // Rows that take far more than the small disk in every export.
        File = MakeDb("big.db", "create table t(id integer primary key, s text);"
                                "with recursive n(x) as (select 1 union all select x + 1 from n where x < 20000)"
                                " insert into t select x, printf('a row of text that takes room %08d', x) from n;");
        Db = Pool.RegisterDb(File, "big", "");
        Db->RefreshTables();
    }
    void TearDown() override
    {
        if (Mounted)
            ::umount2(Small.c_str(), MNT_DETACH);
        ModelTest::TearDown();
    }
    std::string Target(const char *name)
    {
        const std::string target = Small + "/" + name;
        WriteBytes(target, "old");
        return target;
    }
    void ExpectUntouched(const std::string &target)
    {
        EXPECT_EQ(Bytes(target), "old");
        EXPECT_EQ(TempFiles(Small), 0);
    }

    std::string Small, File;
    bool Mounted = false;
    TKvSqliteDataBase *Db = nullptr;
};

} // namespace

TEST_F(DiskFullTest, ExportsNameTheUsersFileAndSayTheDiskIsFull)
{
    // The disk runs out at different moments of each writer: within a row, at a flush, at the close.
    for (const char *size : {"256k", "40k", "1200k"}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(::umount2(Small.c_str(), MNT_DETACH), 0);
        ASSERT_EQ(::mount("tmpfs", Small.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()), 0);
        const std::string xml = Target("out.xml");
        EXPECT_EQ(MessageOf([&] {
                      TKvExportSource source(*Db);
                      KvExportXmlFile(source, xml, {}, {});
                  }),
                  "无法写入文件 " + xml + ": 磁盘空间已满");
        ExpectUntouched(xml);

        const std::string xls = Target("out.xls");
        EXPECT_EQ(MessageOf([&] {
                      TKvExportSource source(*Db);
                      TXlsWorkbook book;
                      KvFillExcelWorkbook(source, book, {});
                      KvSaveExcelFile(book, xls, 0644, {});
                  }),
                  "无法写入文件 " + xls + ": 磁盘空间已满");
        ExpectUntouched(xls);
    }
}

TEST_F(DiskFullTest, BackupAndRestoreStopBeforeTheDiskRunsOut)
{
    const std::string back = Target("big.bak");
    EXPECT_EQ(MessageOf([&] { Db->BackupDb(back); }),
              std::string(KvFileMsg::CannotWrite) + "“" + back + "”：" + KvFileMsg::DiskFull);
    ExpectUntouched(back);

    // A restore onto the small disk stops at its free space, before the disk is full.
    Db->BackupDb(Dir.File("big.bak"));
    const std::string small = Small + "/small.db";
    WriteBytes(small, "");
    auto db = std::make_unique<TKvSqliteDataBase>(&Pool, nullptr);
    db->PutDbFilePath(small);
    EXPECT_EQ(MessageOf([&] { db->RestoreDb(Dir.File("big.bak")); }), KvBackupMsg::TooLarge);
    EXPECT_EQ(Bytes(small), "");
    EXPECT_EQ(TempFiles(Small), 0);
}
