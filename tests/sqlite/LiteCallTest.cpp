/*
 * Tests for loading, reusing, switching and freeing the engine's shared library, which is chosen
 * by a global name and reached through the `Lite` table of entry points that raise while unbound.
 * Each test starts with no active connection and the library freed, and frees it again afterwards,
 * so no test inherits another's library.
 */
#include "LiteTestHelpers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using testsupport::MessageOf;

namespace {

class LiteCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Freeing and switching depend on no connection left open by an earlier test.
        ASSERT_EQ(TLiteConnection::ActiveConnectionCount(), 0);
        FreeEngineLibrary();
    }
    void TearDown() override { FreeEngineLibrary(); }
};

TEST_F(LiteCallTest, EmptyNameLoadsTheEngineBesideTheProgram)
{
    // An empty name resolves to "libsqlite3.so" in the program's folder.
    SetEngineLibraryName("");
    LoadEngineLibrary();
    EXPECT_EQ(EngineLibraryName(), "libsqlite3.so");
    ASSERT_TRUE(IsEngineLibraryLoaded());
    // The program folder's engine has keys; Debian's would not.
    EXPECT_NE(::dlsym(EngineLibraryHandle(), "sqlite3_key"), nullptr);
    EXPECT_NE(::dlsym(EngineLibraryHandle(), "sqlite3_rekey"), nullptr);
    Dl_info info{};
    // dladdr on a bound entry point finds the file it came from, which must be the project's
    // engine.
    ASSERT_NE(::dladdr(reinterpret_cast<void *>(Lite.libversion), &info), 0);
    EXPECT_EQ(std::string(info.dli_fname), testsupport::ProjectEngine());
}

TEST_F(LiteCallTest, SecondLoadKeepsTheHandle)
{
    SetEngineLibraryName(testsupport::ProjectEngine());
    LoadEngineLibrary();
    void *first = EngineLibraryHandle();
    // A second load keeps the library already loaded and returns the same handle.
    LoadEngineLibrary();
    EXPECT_EQ(EngineLibraryHandle(), first);
}

TEST_F(LiteCallTest, MissingFileThenCorrectedName)
{
    SetEngineLibraryName("/no/such/folder/libsqlite3.so");
    try {
        LoadEngineLibrary();
        FAIL() << "load of a missing file succeeded";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Cannot load client DLL: /no/such/folder/libsqlite3.so");
    }
    // A failed load leaves nothing loaded, and a corrected name then loads normally.
    EXPECT_FALSE(IsEngineLibraryLoaded());
    SetEngineLibraryName(testsupport::ProjectEngine());
    EXPECT_NO_THROW(LoadEngineLibrary());
    EXPECT_TRUE(IsEngineLibraryLoaded());
}

TEST_F(LiteCallTest, UnboundEntryPointsRaiseNotLinked)
{
    EXPECT_FALSE(IsEngineLibraryLoaded());
    try {
        // SetUp freed the library, so this call reaches the raising stub.
        Lite.libversion();
        FAIL() << "an unbound entry point returned";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "SQLite function is not linked");
    }
}

TEST_F(LiteCallTest, LibraryStaysWhileAHandleIsOpen)
{
    auto c = MakeConnection(":memory:", testsupport::ProjectEngine());
    c->Connect();
    // With a connection open, the free is held back: the library stays and the connection still
    // answers.
    FreeEngineLibrary();
    EXPECT_TRUE(IsEngineLibraryLoaded());
    EXPECT_EQ(RawValue(*c, "select 1+1"), "2");
    c->Disconnect();
}

// The library's name always names the library in use; a free leaves only the raising stubs.
TEST_F(LiteCallTest, SwitchingTheLibraryWaitsForEveryHandle)
{
    auto c = MakeConnection(":memory:", testsupport::ProjectEngine());
    c->Connect();
    // While a handle is open, the name cannot change: the call returns false and keeps the old
    // name.
    EXPECT_FALSE(SetEngineLibraryName(testsupport::SystemEngine()));
    EXPECT_EQ(EngineLibraryName(), testsupport::ProjectEngine());
    auto other = MakeConnection(":memory:", testsupport::SystemEngine());
    EXPECT_EQ(MessageOf([&] { other->Connect(); }), "Connection ClientLibrary differs from already active connections");
    c->Disconnect();
    // No handle left: the switch frees the old library first.
    EXPECT_NO_THROW(other->Connect());
    EXPECT_EQ(EngineLibraryName(), testsupport::SystemEngine());
    other->Disconnect();
    // With no connection left, the free takes effect and entry points go back to raising.
    FreeEngineLibrary();
    EXPECT_FALSE(IsEngineLibraryLoaded());
    EXPECT_EQ(MessageOf([] { Lite.libversion(); }), "SQLite function is not linked");
}

} // namespace
