#pragma once
// The CREATE TABLE statement the table designer builds from its rows, and the form of a typed default
// value in it.
#include <string>
#include <vector>

class TKvFieldInfo;
class TKvSqliteDataBase;

// "Create Table Main.[name](" with one line per column, a table-level key list for the key columns
// without AUTOINCREMENT, and ");". Lines end in CR LF.
std::string KvCreateTableSql(const TKvSqliteDataBase &db, const std::string &name,
                             const std::vector<const TKvFieldInfo *> &columns);

// A default value as it goes after DEFAULT: a number, a single string literal, a bare word (which the
// engine reads as itself: NULL, CURRENT_TIMESTAMP, or else as a text) or one parenthesised expression
// stands as typed; anything else is quoted as a text, so that no default can reshape the statement.
// Empty for an empty value (no DEFAULT).
std::string KvDefaultSql(const std::string &typed);
