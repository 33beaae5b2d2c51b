#pragma once
// Helpers for the data-access tests: a connection on the project's engine, and error texts.
#include "TestSupport.h"
#include "dac/DbConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

inline void SetUpConnection(TDbConnection &c, const std::string &database, const std::string &password = {})
{
    c.ProviderName = "SQLite";
    c.SetDatabase(database);
    c.SetPassword(password);
    c.SpecificOptions = {"ClientLibrary=" + testsupport::ProjectEngine(), "USEUnicode=True"};
}

using testsupport::MessageOf;

// A connected file database, with a statement runner and an independent reader of the file.
class DacFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpConnection(Conn, File);
        Conn.Connect();
    }
    void Exec(const std::string &sql) { ASSERT_TRUE(Conn.ExecSqlCommand(sql)) << sql; }
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
    testsupport::TempDir Dir;
    std::string File = Dir.File("t.db");
    TDbConnection Conn;
};
