#pragma once
// The index and trigger rows of one database's schema table, read in one pass and kept while the
// schema version stays the same, so that reading every table of a wide schema does not scan the schema
// table once per table.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TKvSchemaRow {
    std::string Name;
    std::string Sql;
    int64_t RootPage = 0;
};

struct TKvSchemaCache {
    bool Valid = false;
    int64_t Version = 0;
    // By the owning table's name in ASCII lower case (a trigger's tbl_name is spelled as its CREATE text
    // wrote it), each list in schema-table order.
    std::map<std::string, std::vector<TKvSchemaRow>> Indexes;
    std::map<std::string, std::vector<TKvSchemaRow>> Triggers;
};
