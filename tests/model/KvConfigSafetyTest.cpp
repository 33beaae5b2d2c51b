// Config.cfg is never written in a form that cannot be read back, never lost to a second bad start,
// and a name or path it cannot hold is refused where it enters.
#include "ConfigFakes.h"
#include "ModelFixture.h"
#include "TestSupport.h"

#include "model/AtomicFile.h"
#include "model/KvConfig.h"

#include "model/KvSideFile.h"
#include "model/KvTempFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using configtest::TConfigHooks;
using configtest::TFakePool;
using configtest::XmllintAccepts;
using configtest::Xpath;
using testsupport::MessageOf;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string &path)
{
    std::string bytes, error;
    ReadWholeFile(path, bytes, error);
    return bytes;
}

void Write(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// count databases of equal size; paths of some 170 characters make fewer entries to build for a large
// file and stay well below what the XML reader takes late in a file.
std::vector<TKvRegisteredDb> Databases(size_t count)
{
    const std::string folder = "/data/" + std::string(150, 'f') + "/";
    std::vector<TKvRegisteredDb> dbs(count);
    char name[32];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "db%07zu", i);
        dbs[i] = {folder + name + ".db", name, false};
    }
    return dbs;
}

// The file in UTF-8, through iconv: a reader we did not write.
std::string AsUtf8(const std::string &path, const std::string &encoding)
{
    return RunCommand("iconv -f " + encoding + " -t UTF-8 " + ShellQuote(path));
}

// A folder that may not be written, while the files in it may: 0555 for a user; root may write anywhere,
// so for root the folder is made immutable, which its files are not. Undone when it goes.
class TUnwritableFolder {
public:
    explicit TUnwritableFolder(std::string folder) : FFolder(std::move(folder))
    {
        int status = -1;
        if (FRoot)
            RunCommand("chattr +i " + ShellQuote(FFolder) + " 2>&1", &status);
        else
            status = ::chmod(FFolder.c_str(), 0555);
        FMade = status == 0;
    }
    ~TUnwritableFolder()
    {
        if (FMade && FRoot)
            RunCommand("chattr -i " + ShellQuote(FFolder) + " 2>&1");
        else if (FMade)
            ::chmod(FFolder.c_str(), 0755);
    }
    TUnwritableFolder(const TUnwritableFolder &) = delete;
    TUnwritableFolder &operator=(const TUnwritableFolder &) = delete;
    bool Made() const { return FMade && ::access(FFolder.c_str(), W_OK) != 0; }

private:
    std::string FFolder;
    bool FRoot = ::geteuid() == 0;
    bool FMade = false;
};

// A small disk of type ("tmpfs", or "ext2", whose driver cannot reserve room, so that the C library
// reserves it by writing) mounted on folder while the object lives. Mounted() is false where this
// process may not mount one.
class TSmallDisk {
public:
    TSmallDisk(std::string folder, const std::string &type) : FFolder(std::move(folder))
    {
        fs::create_directory(FFolder);
        const std::string image = FFolder + ".img";
        int status = -1;
        if (type == "ext2")
            RunCommand("truncate -s 2M " + ShellQuote(image) + " && mke2fs -q -m 0 -t ext2 " + ShellQuote(image) +
                           " 2>&1 && mount -o loop " + ShellQuote(image) + " " + ShellQuote(FFolder) + " 2>&1",
                       &status);
        else
            RunCommand("mount -t tmpfs -o size=1m tmpfs " + ShellQuote(FFolder) + " 2>&1", &status);
        FMounted = status == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            RunCommand("umount " + ShellQuote(FFolder) + " 2>&1");
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;
    bool Mounted() const { return FMounted; }
    // Fills the disk to its last block; false when it would not fill.
    bool Fill() const
    {
        const int fd = ::open((FFolder + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string chunk(4096, 'x');
        while (fd >= 0 && KvWriteAll(fd, chunk.data(), chunk.size())) {}
        const bool full = fd >= 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string FFolder;
    bool FMounted = false;
};

class KvConfigSafetyTest : public ::testing::Test {
protected:
    // A run: read, register nothing new, save with the pool's databases.
    void RunOnce(const std::string &file)
    {
        TKvConfig config(file, &Pool);
        Seen = config.RegisteredDbs();
        config.ClearRegisteredDbs();
    }
    // A run with dbs in a child process whose files may not grow past limit bytes, as the program runs
    // (SIGXFSZ ignored); what the child showed as errors, one a line.
    std::string RunInChild(const std::string &file, const std::vector<TKvRegisteredDb> &dbs, rlim_t limit)
    {
        int out[2];
        if (::pipe(out) != 0)
            return "no pipe";
        const pid_t child = ::fork();
        if (child < 0)
            return "no fork";
        if (child == 0) {
            ::close(out[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = limit;
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                ::_exit(1);
            Hooks.Errors.clear();
            Pool.Dbs = dbs;
            RunOnce(file);
            std::string said;
            for (const std::string &e : Hooks.Errors)
                said += e + "\n";
            ::_exit(KvWriteAll(out[1], said.data(), said.size()) ? 0 : 1);
        }
        ::close(out[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                said.append(buffer, static_cast<size_t>(n));
            else if (errno != EINTR)
                break;
        ::close(out[0]);
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
        return said;
    }
    TempDir Dir;
    std::string File = Dir.File("Config.cfg");
    TConfigHooks Hooks;
    TFakePool Pool;
    std::vector<TKvRegisteredDb> Seen;
};

// Files in encodings other than GBK: CR LF is written in the file's own code units.
TEST_F(KvConfigSafetyTest, EveryDeclaredEncodingReadsBackWithCrLf)
{
    for (const char *encoding : {"UTF-16", "UTF-16LE", "UTF-16BE", "UTF-8", "GBK"}) {
        SCOPED_TRACE(encoding);
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                 "\"?>\n<SysConfig ShowSysTable=\"False\"><SearchDirs>/脚本</SearchDirs></SysConfig>\n";
        Write(Dir.File("utf8.xml"), text);
        RunCommand("iconv -f UTF-8 -t " + std::string(encoding) + " " + ShellQuote(Dir.File("utf8.xml")) + " > " +
                   ShellQuote(File));
        Pool.Dbs = {{"/数据/a.db", "客户", false}};
        RunOnce(File);
        RunOnce(File); // saved once more from what the first save wrote
        EXPECT_TRUE(Hooks.Errors.empty()) << (Hooks.Errors.empty() ? "" : Hooks.Errors[0]);
        EXPECT_TRUE(XmllintAccepts(File));
        const std::string utf8 = AsUtf8(File, encoding);
        EXPECT_NE(utf8.find("<SearchDirs>/脚本</SearchDirs>\r\n"), std::string::npos) << utf8;
        EXPECT_NE(utf8.find("DbName=\"客户\""), std::string::npos) << utf8;
        // Every line ends in CR LF, and no CR stands alone.
        size_t crs = 0, crlfs = 0;
        for (size_t i = 0; i < utf8.size(); ++i) {
            crs += utf8[i] == '\r';
            crlfs += utf8.compare(i, 2, "\r\n") == 0;
        }
        EXPECT_EQ(crs, crlfs);
        EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '\n'), static_cast<long>(crlfs));
        TKvConfig again(File, &Pool);
        EXPECT_FALSE(again.ShowSysTable());
        EXPECT_EQ(again.SearchDirs(), "/脚本");
        EXPECT_EQ(again.RegisteredDbs().at(0).DbName, "客户");
        fs::remove(File);
    }
}

// A name the file could not hold reaches the save anyway (from a pool that did not check): the bytes
// are read back first, and the old file stays.
TEST_F(KvConfigSafetyTest, BytesThatDoNotReadBackKeepTheOldFile)
{
    Pool.Dbs = {{"/a.db", "a", false}};
    RunOnce(File);
    const std::string old = Read(File);
    Pool.Dbs = {{"/b.db", std::string("b\x01", 2), false}};
    RunOnce(File);
    ASSERT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_EQ(Hooks.Errors[0], "配置文件“" + File + "”保存失败（写出的内容无法按原样读回），原有文件保持不变。");
    EXPECT_EQ(Read(File), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

// The next start reads at most MaxFileSize bytes: a save of exactly that many is written and read back
// whole, and one of a byte more keeps the previous file and says why.
TEST_F(KvConfigSafetyTest, ASaveTheNextStartCouldNotReadKeepsThePreviousFile)
{
    // Databases of equal size, so that the file grows by the same bytes with each.
    // A run from file that ends with count databases and the search folders dirs; the size of the file after.
    const auto run = [&](const std::string &file, size_t count, const std::string &dirs,
                         const std::function<void(TKvConfig &)> &atStart = {}) {
        Pool.Dbs = Databases(count);
        {
            TKvConfig config(file, &Pool);
            if (atStart)
                atStart(config);
            config.ClearRegisteredDbs();
            TKvSettings s = config.Settings();
            s.SearchDirs = dirs;
            config.ApplySettings(s);
        }
        return static_cast<size_t>(fs::file_size(file));
    };
    // The size of a save from this start, by the number of databases and the length of the search folders.
    run(File, 1, "x");
    TempDir scratch;
    fs::copy_file(File, scratch.File("one"));
    fs::copy_file(File, scratch.File("two"));
    const size_t one = run(scratch.File("one"), 1, "x");
    const size_t each = run(scratch.File("two"), 2, "x") - one;
    const size_t limit = TKvConfig::MaxFileSize;
    const size_t count = (limit - one) / each;
    const std::string dirs(limit - one - (count - 1) * each + 1, 'x');
    ASSERT_TRUE(Hooks.Errors.empty()) << Hooks.Errors[0];

    ASSERT_EQ(run(File, count, dirs), limit) << (Hooks.Errors.empty() ? "" : Hooks.Errors[0]);
    ASSERT_TRUE(Hooks.Errors.empty()) << Hooks.Errors[0];
    EXPECT_EQ(Xpath(File, "count(/SysConfig/RegisterDb/Database)"), std::to_string(count));
    const std::string saved = Read(File);

    // The next start reads it whole; its settings grow by a byte.
    const auto readWhole = [&](TKvConfig &next) {
        EXPECT_TRUE(Hooks.Errors.empty()) << Hooks.Errors[0];
        const std::vector<TKvRegisteredDb> dbs = next.RegisteredDbs();
        ASSERT_EQ(dbs.size(), count);
        EXPECT_EQ(dbs.back().DbFile, Pool.Dbs.back().DbFile);
        EXPECT_EQ(next.SearchDirs(), dirs);
    };
    EXPECT_EQ(run(File, count, dirs + "x", readWhole), limit);
    ASSERT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_EQ(Hooks.Errors[0], "配置文件“" + File + "”保存失败（内容共 " + std::to_string(limit + 1) +
                                   " 字节，超过启动时读取的上限 " + std::to_string(limit) +
                                   " 字节），原有文件保持不变。");
    EXPECT_TRUE(Read(File) == saved) << "the previous file is kept as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(KvConfigSafetyTest, SettingsTheFileCannotHoldAreRefusedBeforeAnythingChanges)
{
    TKvConfig config(File, &Pool);
    for (const std::string &bad :
         {std::string("/lib\x01.so"), std::string("/lib\xC3.so"), std::string("/\xED\xA0\x80")}) {
        TKvSettings s = config.Settings();
        s.ShowMemoryDb = !s.ShowMemoryDb;
        s.DllPath = bad;
        EXPECT_EQ(MessageOf([&] { config.ApplySettings(s); }), KvConfigMsg::UnsafeSetting);
        s.DllPath = config.DllPath();
        s.SearchDirs = bad;
        EXPECT_EQ(MessageOf([&] { config.ApplySettings(s); }), KvConfigMsg::UnsafeSetting);
    }
    EXPECT_FALSE(config.ShowMemoryDb());
    EXPECT_FALSE(Pool.ClientLibrary);
    EXPECT_TRUE(IsXmlSafeText("tab\tand\r\nline ends, 中文, \xF0\x9F\x98\x80"));
}

TEST_F(KvConfigSafetyTest, ASymbolicLinkIsWrittenThrough)
{
    fs::create_directory(Dir.File("real"));
    Pool.Dbs = {{"/a.db", "a", false}};
    RunOnce(Dir.File("real/Config.cfg"));
    fs::create_symlink("real/Config.cfg", File);
    Pool.Dbs = {{"/b.db", "b", false}};
    RunOnce(File);
    EXPECT_TRUE(fs::is_symlink(File));
    EXPECT_NE(Read(Dir.File("real/Config.cfg")).find("DbName=\"b\""), std::string::npos);
}

// Each unreadable start keeps its own copy; none replaces an earlier one.
TEST_F(KvConfigSafetyTest, TwoBadStartsKeepBothFiles)
{
    Write(File, "first <broken");
    RunOnce(File);
    Write(File, "second <broken");
    RunOnce(File);
    EXPECT_EQ(Read(File + ".bad"), "first <broken");
    EXPECT_EQ(Read(File + ".bad.1"), "second <broken");
    EXPECT_EQ(Hooks.Errors.size(), 2u);
    EXPECT_NE(Hooks.Errors[1].find(File + ".bad.1"), std::string::npos) << Hooks.Errors[1];
}

TEST_F(KvConfigSafetyTest, ADuplicateNameIsRegisteredUnderADerivedNameAndToldOnce)
{
    Write(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SysConfig><RegisterDb>"
                "<Database DbFile=\"/1.db\" DbName=\"A\"/><Database DbFile=\"/2.db\" DbName=\"a\"/>"
                "<Database DbFile=\"/3.db\" DbName=\"a(2)\"/></RegisterDb></SysConfig>");
    TKvConfig config(File, &Pool);
    const auto dbs = config.RegisteredDbs();
    ASSERT_EQ(dbs.size(), 3u);
    EXPECT_EQ(dbs[0].DbName, "A");
    EXPECT_EQ(dbs[1].DbName, "a(2)");
    EXPECT_EQ(dbs[2].DbName, "a(2)(2)");
    config.RegisteredDbs();
    ASSERT_EQ(Hooks.Infos.size(), 1u);
    EXPECT_NE(Hooks.Infos[0].find("“a”→“a(2)”（/2.db）"), std::string::npos) << Hooks.Infos[0];
}

// A leftover of an earlier run that nobody holds goes; files of the user that only look like one, even
// with this process's number in them, stay.
TEST_F(KvConfigSafetyTest, TemporaryFilesOfAnEarlierRunAreRemovedAtStart)
{
    std::string leftover;
    const int fd = KvCreateTempFile(File, leftover);
    ASSERT_GE(fd, 0);
    ::close(fd); // as a run that ended
    const std::string mine = File + ".tmp-" + std::to_string(::getpid()) + "-0";
    Write(File + ".tmp-1-0", "the user's");
    Write(mine, "the user's");
    Write(Dir.File("other.tmp-1-0"), "not ours");
    RunOnce(File);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(File + ".tmp-1-0"));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(Dir.File("other.tmp-1-0")));
}

// Root may write anywhere: the folder is made read-only by a read-only bind mount of itself, and the
// file stays writable through a bind mount of a writable file over it.
TEST_F(KvConfigSafetyTest, WritableFileInAReadOnlyFolderKeepsTheSettings)
{
    TempDir rw;
    Pool.Dbs = {{"/a.db", "a", false}};
    RunOnce(rw.File("Config.cfg"));
    Write(File, "");
    int status = -1;
    RunCommand("mount --bind -o ro " + ShellQuote(Dir.Path()) + " " + ShellQuote(Dir.Path()) +
                   " 2>&1 && mount --bind " + ShellQuote(rw.File("Config.cfg")) + " " + ShellQuote(File) + " 2>&1",
               &status);
    if (status != 0) {
        RunCommand("umount " + ShellQuote(Dir.Path()) + " 2>/dev/null");
        GTEST_SKIP() << "cannot mount here";
    }
    Pool.Dbs = {{"/b.db", "b", false}};
    RunOnce(File);
    RunCommand("umount " + ShellQuote(File) + "; umount " + ShellQuote(Dir.Path()));
    EXPECT_TRUE(Hooks.Errors.empty()) << (Hooks.Errors.empty() ? "" : Hooks.Errors[0]);
    EXPECT_NE(Read(rw.File("Config.cfg")).find("DbName=\"b\""), std::string::npos);
    EXPECT_TRUE(XmllintAccepts(rw.File("Config.cfg")));
}

// Config.cfg that may be written in a folder that may not is written in place, only once room for all of
// the new file is reserved. Without that room (a file-size limit just above the old size, a full disk)
// it keeps every byte and the message gives the real reason; with room it holds exactly the new bytes,
// fewer or more than the old ones.
TEST_F(KvConfigSafetyTest, AFileWrittenInPlaceIsWholeOrUntouched)
{
    const struct {
        const char *name;
        size_t oldDbs, newDbs;
        const char *disk; // a full small disk of this type; none: the temporary folder
        bool sizeLimit; // files may not grow past a byte more than the old file
        const char *reason; // why the save failed; none when it is written
    } cases[] = {
        {"more bytes", 20, 2000, nullptr, false, nullptr},
        {"fewer bytes", 2000, 20, nullptr, false, nullptr},
        {"past a file-size limit", 200, 2000, nullptr, true, KvFileMsg::TooLarge},
        {"onto a full disk", 200, 2000, "tmpfs", false, KvFileMsg::DiskFull},
        {"onto a full disk that reserves by writing", 200, 2000, "ext2", false, KvFileMsg::DiskFull},
    };
    std::string skipped;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::optional<TSmallDisk> disk;
        const std::string folder = c.disk ? dir.File("disk") : dir.Path();
        if (c.disk && !disk.emplace(folder, c.disk).Mounted()) {
            skipped += std::string("no ") + c.disk + " can be mounted here. ";
            continue;
        }
        const std::string file = folder + "/Config.cfg";
        Pool.Dbs = Databases(c.oldDbs);
        RunOnce(file);
        const std::string old = Read(file);
        // What the same save writes where a temporary file can be made.
        TempDir elsewhere;
        fs::copy_file(file, elsewhere.File("Config.cfg"));
        Pool.Dbs = Databases(c.newDbs);
        RunOnce(elsewhere.File("Config.cfg"));
        const std::string saved = Read(elsewhere.File("Config.cfg"));
        ASSERT_TRUE(Hooks.Errors.empty()) << Hooks.Errors[0];
        ASSERT_NE(saved.size(), old.size());
        if (disk) {
            ASSERT_TRUE(disk->Fill());
        }
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        TUnwritableFolder unwritable(folder);
        if (!unwritable.Made())
            GTEST_SKIP() << "no folder can be made unwritable here, with its files writable";
        const std::string said = RunInChild(file, Databases(c.newDbs), c.sizeLimit ? old.size() + 1 : RLIM_INFINITY);
        if (c.reason) {
            EXPECT_EQ(said, "配置文件“" + file + "”保存失败（" + c.reason + "），原有文件保持不变。\n");
            EXPECT_TRUE(Read(file) == old) << "the old file is kept byte for byte";
        } else {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(Read(file) == saved) << "the file holds exactly the new bytes";
        }
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, not replaced";
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Registering refuses what the file could not keep, before anything else.
TEST_F(ModelTest, RegisteringRefusesNamesAndPathsConfigCfgCannotHold)
{
    const std::string file = MakeDb("ok.db");
    EXPECT_EQ(MessageOf([&] { Pool.RegisterDb(file, std::string("a\x1F", 2), ""); }), KvConfigMsg::UnsafeRegistration);
    EXPECT_EQ(MessageOf([&] { Pool.RegisterDb(Dir.File("bad\xFF.db"), "b", ""); }), KvConfigMsg::UnsafeRegistration);
    EXPECT_EQ(MessageOf([&] { Pool.CreateDb(Dir.File("new\x02.db"), "c", ""); }), KvConfigMsg::UnsafeRegistration);
    EXPECT_FALSE(fs::exists(Dir.File("new\x02.db")));
    EXPECT_EQ(Pool.DbCount(), 0);
}

} // namespace
