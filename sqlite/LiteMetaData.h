#pragma once
// Schema facts of one database: tables, columns, indexes and their columns, read from the schema table
// and from the CREATE TABLE and CREATE INDEX texts stored there.
#include "sqlite/LiteRecordSet.h"

#include <cstdint>
#include <string>
#include <vector>

class TLiteConnection;

struct TColumnInfo {
    std::string Name; // unquoted
    std::string DataType; // the type words as written, joined by single blanks
    uint8_t IsAutoInc = 0;
    std::string DefaultValue; // the token after DEFAULT, as written
};
using TIndexInfo = std::vector<int32_t>; // 0-based positions into Columns

struct TTableMembers {
    std::vector<TColumnInfo> Columns;
    std::vector<TIndexInfo> Indexes;
};

// A CREATE TABLE text into its columns and keys.
void ParseCreateTable(const std::string &sql, TTableMembers &members);
// A CREATE INDEX text into one key over members.Columns; false when it has no column list.
bool ParseIndexColumns(const std::string &sql, TTableMembers &members);

class TLiteMetaData {
public:
    explicit TLiteMetaData(TLiteConnection *connection);

    // Answers kind ("Tables", "Columns", ...; blanks and letter case ignored) for restrictions
    // ("NAME=value" lines). Raises "Unsupported metadata kind" for others.
    void GetMetaData(const std::string &kind, const std::vector<std::string> &restrictions,
                     std::vector<TLiteFieldDesc> &fields, TLiteRowStore &rows);

    static std::vector<std::string> MetaDataKinds();
    static std::vector<std::string> RestrictionsOf(const std::string &kind);

private:
    TLiteConnection *FConnection;
};
