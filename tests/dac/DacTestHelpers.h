#pragma once
// Helpers for the data-access tests: a connection on the project's engine, and error texts.
#include "TestSupport.h"
#include "dac/DbConnection.h"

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
