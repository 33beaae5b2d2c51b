#pragma once
// Helpers for access-layer tests: connections on a chosen engine and a raw one-value reader.
#include "TestSupport.h"
#include "sqlite/LiteCall.h"
#include "sqlite/LiteConnection.h"

#include <memory>
#include <string>

inline std::unique_ptr<TLiteConnection> MakeConnection(const std::string &database, const std::string &library,
                                                       const std::string &password = {})
{
    auto c = std::make_unique<TLiteConnection>();
    c->Database = database;
    c->ClientLibrary = library;
    c->Password = password;
    return c;
}

// First column of the first row of sql, read straight from the engine ("<null>" for NULL, "<none>" for no row).
inline std::string RawValue(TLiteConnection &c, const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (Lite.prepare_v2(c.SQLiteHandle(), sql.c_str(), -1, &stmt, nullptr) != 0)
        return "<error: " + GetEngineErrorText(c.SQLiteHandle()) + ">";
    std::string out = "<none>";
    if (Lite.step(stmt) == SQLITE_ROW_CODE) {
        const unsigned char *t = Lite.column_text(stmt, 0);
        out = t ? std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(Lite.column_bytes(stmt, 0)))
                : "<null>";
    }
    Lite.finalize(stmt);
    return out;
}
