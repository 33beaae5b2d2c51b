#pragma once
// A pool on the project's engine in a temporary folder, with hooks that record what the model shows.
#include "TestSupport.h"
#include "model/KvHooks.h"
#include "model/KvSqliteConPool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class TRecordingHooks : public TKvNullHooks {
public:
    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    bool OverwriteAnswer = false;

    void ShowError(const std::string &msg) override { Errors.push_back(msg); }
    bool ConfirmOverwriteFile(const std::string &fileName) override
    {
        Questions.push_back(fileName);
        return OverwriteAnswer;
    }
};

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string FileBytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetKvHooks(&Hooks);
        Pool.SetClientLibrary(testsupport::ProjectEngine());
    }
    void TearDown() override { SetKvHooks(nullptr); }

    // A database file made by the sqlite3 shell.
    std::string MakeDb(const std::string &name, const std::string &sql = "create table t(a);")
    {
        const std::string file = Dir.File(name);
        int status = -1;
        const std::string out = testsupport::Sqlite3Shell(file, sql, &status);
        EXPECT_EQ(status, 0) << out;
        return file;
    }
    std::string Shell(const std::string &file, const std::string &sql) { return testsupport::Sqlite3Shell(file, sql); }

    testsupport::TempDir Dir;
    TRecordingHooks Hooks;
    TKvSqliteConPool Pool;
};

using testsupport::MessageOf;
