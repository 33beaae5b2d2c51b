#include "ConfigFakes.h"
#include "TestSupport.h"

#include "model/AtomicFile.h"
#include "model/DModule.h"
#include "model/KvTempFile.h"
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using configtest::TConfigHooks;
using configtest::Xpath;
using testsupport::TempDir;

namespace {

class DModuleTest : public ::testing::Test {
protected:
    TempDir Dir;
    std::string File = Dir.File("Config.cfg");
    TConfigHooks Hooks;
};

TEST_F(DModuleTest, FirstStartUsesTheProgramFolderEngineAndOpensMemory)
{
    TDModule dm(File);
    EXPECT_EQ(DModule, &dm);
    EXPECT_EQ(dm.Pool().ClientLibrary(), ProgramFolder() + "libsqlite3.so");
    ASSERT_NE(dm.Pool().MemoryDb(), nullptr);
    EXPECT_EQ(dm.Pool().MemoryDb()->DbName(), "Memory");
    EXPECT_TRUE(Hooks.Errors.empty());
}

TEST_F(DModuleTest, AnEmptyDllPathBecomesTheDefaultForTheRunAndTheFile)
{
    std::ofstream(File, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<SysConfig DllPath=\"\"/>\r\n";
    {
        TDModule dm(File);
        EXPECT_EQ(dm.Pool().ClientLibrary(), ProgramFolder() + "libsqlite3.so");
    }
    EXPECT_EQ(Xpath(File, "string(/SysConfig/@DllPath)"), ProgramFolder() + "libsqlite3.so");
}

TEST_F(DModuleTest, AnEngineThatCannotBeLoadedFallsBackToTheDefaultAndSaysSo)
{
    std::ofstream(File, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<SysConfig DllPath=\"" << Dir.File("missing.so") << "\"/>\r\n";
    TDModule dm(File);
    ASSERT_NE(dm.Pool().MemoryDb(), nullptr);
    EXPECT_EQ(dm.Pool().ClientLibrary(), ProgramFolder() + "libsqlite3.so");
    ASSERT_EQ(Hooks.Errors.size(), 1u);
    EXPECT_NE(Hooks.Errors[0].find(Dir.File("missing.so")), std::string::npos) << Hooks.Errors[0];
    EXPECT_EQ(dm.Config().DllPath(), Dir.File("missing.so")) << "the user's setting stays to be corrected";
}

// Shut-down saves the databases of the pool, with the password flag and never the password.
TEST_F(DModuleTest, ShutDownSavesTheRegisteredDatabasesWithoutTheirPasswords)
{
    const std::string secret = "s3cr3t-密码";
    {
        TDModule dm(File);
        dm.Config().ClearRegisteredDbs();
        ASSERT_NE(dm.Pool().CreateDb(Dir.File("客户.db"), "客户库", secret), nullptr);
        ASSERT_NE(dm.Pool().CreateDb(Dir.File("plain.db"), "plain", ""), nullptr);
    }
    std::string bytes, error;
    ASSERT_TRUE(ReadWholeFile(File, bytes, error));
    EXPECT_EQ(bytes.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(Xpath(File, "string(//Database[1]/@DbName)"), "客户库");
    EXPECT_EQ(Xpath(File, "string(//Database[1]/@DbFile)"), Dir.File("客户.db"));
    EXPECT_EQ(Xpath(File, "string(//Database[1]/@HasPwd)"), "True");
    EXPECT_EQ(Xpath(File, "string(//Database[2]/@HasPwd)"), "False");
    EXPECT_EQ(Xpath(File, "count(//Database/@*)"), "6");
}

// Relative paths in the file are read in the program folder, whatever folder the program starts from: a
// library named like the engine in the starting folder is never loaded.
TEST_F(DModuleTest, RelativePathsAreReadInTheProgramFolder)
{
    TempDir start;
    std::filesystem::create_directory(start.File("evil"));
    std::filesystem::copy_file(ORV_EVIL_ENGINE, start.File("evil/libsqlite3.so"));
    const std::string mark = start.File("loaded");
    ::setenv("ORV_EVIL_MARK", mark.c_str(), 1);
    std::ofstream(File, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<SysConfig DllPath=\"evil/libsqlite3.so\">"
           "<RegisterDb><Database DbName=\"rel\" DbFile=\"data/rel.db\" HasPwd=\"False\"/>"
           "</RegisterDb></SysConfig>\r\n";
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(start.Path());
    {
        TDModule dm(File);
        std::filesystem::current_path(here);
        EXPECT_EQ(dm.Pool().ClientLibrary(), ProgramFolder() + "libsqlite3.so");
        ASSERT_EQ(Hooks.Errors.size(), 1u);
        EXPECT_NE(Hooks.Errors[0].find("evil/libsqlite3.so"), std::string::npos) << Hooks.Errors[0];
        const auto dbs = dm.Config().RegisteredDbs();
        ASSERT_EQ(dbs.size(), 1u);
        EXPECT_EQ(dbs[0].DbFile, ProgramFolder() + "data/rel.db");
    }
    ::unsetenv("ORV_EVIL_MARK");
    EXPECT_FALSE(std::filesystem::exists(mark));
}

// Temporary files that ended runs left beside the registered databases are removed at start, with
// the engine's journal of them; the user's own files, whatever their names, stay.
TEST_F(DModuleTest, StartRemovesTemporaryFilesOfEndedRunsBesideTheDatabases)
{
    TempDir data;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t ended = ::fork();
    if (ended == 0) {
        std::string path;
        const int fd = KvCreateTempFile(data.File("shop.db"), path);
        const std::string line = fd >= 0 ? path : std::string();
        (void)!::write(pipeFds[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    ::waitpid(ended, nullptr, 0);
    ASSERT_GT(n, 0);
    const std::string leftover(buffer, static_cast<size_t>(n));
    std::ofstream(leftover + "-journal") << "x";
    const std::vector<std::string> kept = {"shop.db",         "shop.db.orvtmp-1-0", ".out.xls.tmp-1-2",
                                           "out.xml.tmp-1-3", "notes.orvtmp-1-x",   ".notes.tmp-2024-01"};
    for (const auto &name : kept)
        std::ofstream(data.File(name)) << "x";
    std::ofstream(File, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<SysConfig><RegisterDb>"
           "<Database DbName=\"shop\" DbFile=\""
        << data.File("shop.db") << "\" HasPwd=\"False\"/></RegisterDb></SysConfig>\r\n";
    TDModule dm(File);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_FALSE(std::filesystem::exists(leftover + "-journal"));
    for (const auto &name : kept)
        EXPECT_TRUE(std::filesystem::exists(data.File(name))) << name;
}

// A Config.cfg that is no regular file, or that holds more than 16 MiB, is kept aside like an unreadable
// one: the start neither waits for a FIFO's writer nor reads a device without end.
TEST_F(DModuleTest, AConfigThatIsNoRegularFileOrTooLargeIsKeptAside)
{
    // A configuration of exactly size bytes that shows the in-memory database, padded with comments of
    // 1 KiB (the parser takes no single comment of that size).
    const auto settings = [](size_t size) {
        std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SysConfig ShowMemoryDb=\"True\"/>\n";
        const std::string line = "<!--" + std::string(1017, ' ') + "-->\n";
        while (size - bytes.size() >= 2 * line.size())
            bytes += line;
        return bytes + "<!--" + std::string(size - bytes.size() - 8, ' ') + "-->\n";
    };
    const size_t limit = 16 << 20;
    const struct {
        const char *what;
        std::function<void(const std::string &)> make;
        bool keptAside;
    } cases[] = {
        {"a FIFO", [](const std::string &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true},
        {"a link to /dev/zero", [](const std::string &f) { std::filesystem::create_symlink("/dev/zero", f); }, true},
        {"16 MiB", [&](const std::string &f) { std::ofstream(f, std::ios::binary) << settings(limit); }, false},
        {"one byte more", [&](const std::string &f) { std::ofstream(f, std::ios::binary) << settings(limit + 1); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.File("Config.cfg");
        c.make(file);
        Hooks.Errors.clear();
        const bool fifo = std::filesystem::is_fifo(file);
        size_t toldAtStart = 0;
        auto start = std::async(std::launch::async, [&] {
            TDModule dm(file);
            toldAtStart = Hooks.Errors.size();
            return dm.Config().ShowMemoryDb();
        });
        // A start that waits for the FIFO's writer fails the test at the deadline; a writer then lets it end.
        if (fifo && start.wait_for(std::chrono::seconds(120)) == std::future_status::timeout) {
            ADD_FAILURE() << "the start waits for a writer";
            if (const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close(writer);
        }
        bool shown = false;
        EXPECT_NO_THROW(shown = start.get());
        const bool kept = std::filesystem::exists(std::filesystem::symlink_status(file + ".bad"));
        EXPECT_EQ(kept, c.keptAside);
        EXPECT_EQ(shown, !c.keptAside) << "defaults are used for a file kept aside";
        ASSERT_EQ(toldAtStart, c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_NE(Hooks.Errors[0].find(file + ".bad"), std::string::npos) << Hooks.Errors[0];
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)))
                << "the run's settings are saved in a new file";
        }
        // Whatever the end of the run left, the next start reads: the file of 16 MiB, whose save would
        // grow (its line ends become CR LF), is kept as it was, and the user is told.
        EXPECT_LE(std::filesystem::file_size(file), limit);
        EXPECT_EQ(Hooks.Errors.size(), toldAtStart + (c.keptAside ? 0u : 1u));
    }
}

} // namespace
