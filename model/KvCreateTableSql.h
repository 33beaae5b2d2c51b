#pragma once
// The CREATE TABLE statement the table designer builds from its rows, and the form of a default value and
// the check of a type text in it.
#include <string>
#include <vector>

class TKvFieldInfo;
class TKvSqliteDataBase;

// One column as the statement writes it.
struct TKvColumnSql {
    const TKvFieldInfo *Definition = nullptr; // name, type and NOT NULL
    std::string Default; // the text after DEFAULT; empty for none
    bool Unique = false; // a UNIQUE of its own
    bool AutoIncrement = false; // " PRIMARY KEY AUTOINCREMENT"
    bool Key = false; // in the table-level key list
};

// "Create Table Main.[name](" with one line per column, a table-level key list for the key columns, the
// table constraints as given, and ");". Lines end in CR LF. Raises when a column's type is not a type
// name (KvIsTypeName).
std::string KvCreateTableText(const TKvSqliteDataBase &db, const std::string &name,
                              const std::vector<TKvColumnSql> &columns,
                              const std::vector<std::string> &constraints = {});
// Columns written as typed: their own flags, their typed defaults, the key list for the key columns
// without AUTOINCREMENT.
std::vector<TKvColumnSql> KvColumnsAsTyped(const std::vector<const TKvFieldInfo *> &columns);
// The designer's statement for columns as typed.
std::string KvCreateTableSql(const TKvSqliteDataBase &db, const std::string &name,
                             const std::vector<const TKvFieldInfo *> &columns);

// A default value typed by the user as it goes after DEFAULT: one complete number, string or blob literal,
// one name or bare word (the engine reads it as itself: NULL, CURRENT_TIMESTAMP, TRUE, or else as a text),
// a signed number or one balanced parenthesised expression stands as typed; anything else is quoted as a
// text, so that no default can reshape the statement. A keyword other than NULL and CURRENT_* is a text
// too. Empty for an empty value (no DEFAULT).
std::string KvDefaultSql(const std::string &typed);
// A default as the engine stores it (PRAGMA table_xinfo's dflt_value, the expression without its
// parentheses) written back: a literal, a bare word, a signed number or CURRENT_* as stored, anything else
// in parentheses.
std::string KvStoredDefaultSql(const std::string &stored);

// A type text the engine reads as a type name and nothing more: words (bare or quoted), optionally
// followed by "(n)" or "(n, m)" with signed numbers. The empty text (no type) is one too.
bool KvIsTypeName(const std::string &type);

// The reason the engine would refuse the AUTOINCREMENT of these columns (only a table's sole key column of
// type INTEGER can have it); empty when there is none. otherKey: the table has a key besides the columns'.
std::string KvAutoIncrementProblem(const std::vector<TKvColumnSql> &columns, bool otherKey);

namespace KvCreateTableMsg {
inline constexpr const char *BadType = "数据类型无效：";
inline constexpr const char *AutoIncrement = "自动递增只能用于表中唯一的主键字段，且字段类型须为 INTEGER：";
} // namespace KvCreateTableMsg
