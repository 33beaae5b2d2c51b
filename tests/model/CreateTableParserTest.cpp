#include "model/KvCreateTableParser.h"

#include <gtest/gtest.h>

namespace {
// One expected column: name|type|type with constraint words|flags (N not null, P primary key,
// U unique, A autoincrement).
struct Col {
    std::string name, type, typeStr, flags;
};

std::string Flags(const TKvFieldInfo &f)
{
    std::string r;
    if (f.NotNull())
        r += 'N';
    if (f.IsPrimaryKey())
        r += 'P';
    if (f.isUnique())
        r += 'U';
    if (f.IsAutoAdd())
        r += 'A';
    return r;
}
} // namespace

TEST(KvCreateTableParser, ColumnsOfDdl)
{
    struct Case {
        const char *ddl;
        std::vector<Col> columns;
    } cases[] = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)",
         {{"id", "integer", "integer PRIMARY KEY AUTOINCREMENT", "PA"}}},
        {"CREATE TABLE t (price DECIMAL(10,2) UNIQUE NOT NULL)",
         {{"price", "decimal(10,2)", "decimal(10,2) UNIQUE NOT NULL", "NU"}}},
        {"CREATE TABLE t(a, b)", {{"a", "", "", ""}, {"b", "", "", ""}}},
        {"CREATE TABLE t(a PRIMARY KEY)", {{"a", "", " PRIMARY KEY", "P"}}},
        {"CREATE TABLE t(a INT, b INT, PRIMARY KEY (a, b))", {{"a", "int", "", "P"}, {"b", "int", "", "P"}}},
        // the word KEY is not a column, and a later UNIQUE clause is read too
        {"CREATE TABLE t(key INT, a INT, b INT, PRIMARY KEY(a), UNIQUE(b))",
         {{"key", "int", "", ""}, {"a", "int", "", "P"}, {"b", "int", "", "U"}}},
        // bracketed, double-quoted and back-quoted names, blanks, ']' and Chinese inside them
        {"CREATE TABLE [my table] ([first name] TEXT, \"x\"\"y\" INT, `a]b` REAL, 名称 VARCHAR(20) NOT NULL)",
         {{"first name", "text", "", ""},
          {"x\"y", "int", "", ""},
          {"a]b", "real", "", ""},
          {"名称", "varchar(20)", "varchar(20) NOT NULL", "N"}}},
        // a name spelled like a keyword: as written, quoted or bare
        {"CREATE TABLE t(\"order\" TEXT, left INT, [select] INT)",
         {{"order", "text", "", ""}, {"left", "int", "", ""}, {"select", "int", "", ""}}},
        // CHECK and CONSTRAINT: a column's parenthesised parts are no part of its type; table constraints
        // are no columns, and a named one still marks its columns
        {"CREATE TABLE t(a INT CHECK (a > 0), b TEXT DEFAULT ('x,y') NOT NULL, c INT, "
         "CONSTRAINT pk PRIMARY KEY (a, c), CHECK (b <> ''), FOREIGN KEY (c) REFERENCES p(id))",
         {{"a", "int", "", "P"}, {"b", "text", "text NOT NULL", "N"}, {"c", "int", "", "P"}}},
        // nested parentheses keep a comma inside them
        {"CREATE TABLE t(a INT DEFAULT (max(1, 2)), b INT)", {{"a", "int", "", ""}, {"b", "int", "", ""}}},
        // strings and comments are never constraint words or columns
        {"CREATE TABLE t(a TEXT DEFAULT 'not' -- not a column\n, /* b */ b INT NOT NULL) WITHOUT ROWID",
         {{"a", "text", "", ""}, {"b", "int", "int NOT NULL", "N"}}},
        {"CREATE TABLE t(a INT UNIQUE, b INT, UNIQUE (b) ON CONFLICT REPLACE)",
         {{"a", "int", "int UNIQUE", "U"}, {"b", "int", "", "U"}}},
        {"CREATE TABLE \"t(1)\" (a INT)", {{"a", "int", "", ""}}},
        // a quoted name or a string that is a parenthesis or a comma is no list punctuation
        {"CREATE TABLE t(\",\" INT, \")\" TEXT, [(] REAL, PRIMARY KEY (\")\", \",\"))",
         {{",", "int", "", "P"}, {")", "text", "", "P"}, {"(", "real", "", ""}}},
        {"CREATE TABLE t(a TEXT DEFAULT '(', b INT NOT NULL)",
         {{"a", "text", "", ""}, {"b", "int", "int NOT NULL", "N"}}},
        {"CREATE TABLE t(a TEXT DEFAULT ')', b INT)", {{"a", "text", "", ""}, {"b", "int", "", ""}}},
        {"CREATE TABLE t(a TEXT DEFAULT ',', b INT)", {{"a", "text", "", ""}, {"b", "int", "", ""}}},
        {"CREATE TABLE t(b TEXT, c INT, CHECK (b <> '('), UNIQUE (c))", {{"b", "text", "", ""}, {"c", "int", "", "U"}}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ddl);
        const auto columns = KvParseCreateTable(c.ddl, nullptr);
        ASSERT_EQ(columns.size(), c.columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i]->FieldName(), c.columns[i].name);
            EXPECT_EQ(columns[i]->DataType(), c.columns[i].type);
            EXPECT_EQ(columns[i]->DataTypeStr(), c.columns[i].typeStr);
            EXPECT_EQ(Flags(*columns[i]), c.columns[i].flags);
            EXPECT_TRUE(columns[i]->DefaultValue().IsEmpty());
        }
    }
}
