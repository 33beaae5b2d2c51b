// The model's reading of CREATE TABLE texts against the engine's own: every text of the corpus is created
// in a database, and the parser's columns are compared with PRAGMA table_xinfo and the unique indexes.
#include "../dac/DacTestHelpers.h"
#include "dac/DbQuery.h"
#include "model/KvCreateTableParser.h"
#include "base/TextUtil.h"
#include "HeapWork.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Every table of the corpus is named t (a few use another name to show quoting of the table itself).
const char *const kCorpus[] = {
    // plain types and sizes
    "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, price DECIMAL(10,2) UNIQUE NOT NULL)",
    "CREATE TABLE t(a INT, b TEXT, c REAL, d BLOB, e NUMERIC)",
    "CREATE TABLE t(a, b, c)",
    "CREATE TABLE t(a VARCHAR(255) DEFAULT 'x', b NVARCHAR ( 20 ), c DOUBLE PRECISION, d FLOAT(8, -2))",
    "CREATE TABLE t(a UNSIGNED BIG INT, b VARYING CHARACTER(255), c NATIVE CHARACTER(70), d LONG TEXT NOT NULL)",
    "CREATE TABLE t(a Character Varying(10) COLLATE NOCASE, b INT8 DEFAULT +5, c TINYINT DEFAULT -1)",
    "CREATE TABLE t(a TEXT KEY, b INT)",
    "CREATE TABLE t(a 'quoted type', b INT)",
    // column constraints in every order, with names
    "CREATE TABLE t(a INTEGER CONSTRAINT pk PRIMARY KEY DESC ON CONFLICT REPLACE, b TEXT CONSTRAINT nn NOT NULL)",
    "CREATE TABLE t(a INT NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT FAIL, b INT NULL)",
    "CREATE TABLE t(a PRIMARY KEY, b NOT NULL, c DEFAULT 3, d UNIQUE)",
    "CREATE TABLE t(a INT CHECK (a > 0 AND a < 10), b TEXT CHECK(length(b) IN (1, 2, 3)) NOT NULL)",
    "CREATE TABLE t(a TEXT DEFAULT 'a,b', b TEXT DEFAULT ('(' || ',' || ')'), c INT DEFAULT (max(1, 2)))",
    "CREATE TABLE t(a TEXT DEFAULT 'not null', b TEXT DEFAULT \"primary\", c INT DEFAULT 0 NOT NULL)",
    "CREATE TABLE t(a DATETIME DEFAULT CURRENT_TIMESTAMP, b DATE DEFAULT (date('now')), c TIME)",
    "CREATE TABLE t(a INT DEFAULT NULL, b BOOLEAN DEFAULT TRUE NOT NULL, c INT DEFAULT 0x1F)",
    "CREATE TABLE t(a TEXT COLLATE BINARY UNIQUE, b TEXT COLLATE RTRIM NOT NULL)",
    // foreign keys
    "CREATE TABLE t(id INTEGER PRIMARY KEY, p INT REFERENCES parent(id) ON DELETE CASCADE, q INT NOT NULL)",
    "CREATE TABLE t(id INT, p INT REFERENCES parent ON UPDATE SET NULL ON DELETE SET DEFAULT, q TEXT)",
    "CREATE TABLE t(p INT REFERENCES parent(id) NOT DEFERRABLE INITIALLY IMMEDIATE, q INT)",
    "CREATE TABLE t(p INT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED NOT NULL, q INT)",
    "CREATE TABLE t(p INT CONSTRAINT fk REFERENCES parent(id) MATCH FULL, q INT, "
    "FOREIGN KEY (q) REFERENCES parent(id) ON DELETE NO ACTION NOT DEFERRABLE)",
    "CREATE TABLE t(a INT, b INT, FOREIGN KEY (a, b) REFERENCES parent(x, y) ON DELETE RESTRICT)",
    // table constraints, with and without commas between them
    "CREATE TABLE t(a INT, b INT, PRIMARY KEY (a, b))",
    "CREATE TABLE t(a INT, b INT, c INT, UNIQUE (a) CHECK (b > 0))",
    "CREATE TABLE t(a INT, b INT, CONSTRAINT \"unique\" CHECK (b > 0), CONSTRAINT u UNIQUE (a))",
    "CREATE TABLE t(a INT, b INT, c INT, PRIMARY KEY (a), UNIQUE (b), UNIQUE (c, a))",
    "CREATE TABLE t(a INT, b INT, PRIMARY KEY (a DESC, b COLLATE NOCASE ASC) ON CONFLICT ABORT)",
    "CREATE TABLE t(key INT, a INT, PRIMARY KEY (a))",
    "CREATE TABLE t(\"id\" INTEGER, name TEXT, PRIMARY KEY(\"id\" AUTOINCREMENT))",
    "CREATE TABLE t(a INT, b INT, CHECK (a <> b), CHECK (a > 0 OR (b > 0 AND a IS NULL)))",
    "CREATE TABLE t(a INT, b INT CONSTRAINT c1 CHECK (b > 0) CONSTRAINT c2 UNIQUE, UNIQUE (a, b))",
    // quoting styles and hostile names
    "CREATE TABLE [my table] ([first name] TEXT, \"x\"\"y\" INT, `a]b` REAL, 名称 VARCHAR(20) NOT NULL)",
    "CREATE TABLE t(\"order\" TEXT, [select] INT, `from` REAL, \"group by\" BLOB)",
    "CREATE TABLE t(\",\" INT, \")\" TEXT, [(] REAL, PRIMARY KEY (\")\", \",\"))",
    "CREATE TABLE \"t]--\" (\"c]--\" TEXT, \"O'Brien\" INT, \"say \"\"hi\"\"\" TEXT)",
    "CREATE TABLE t(客户编号 INTEGER PRIMARY KEY, 客户名称 文本 NOT NULL, 金额 DECIMAL(12,2) DEFAULT 0)",
    "CREATE TABLE t(left INT, full TEXT, lock REAL, \"primary\" INT, [unique] INT, `not` INT)",
    "CREATE TABLE t('a' INT, 'b c' TEXT)",
    // comments anywhere
    "CREATE TABLE t( -- the key\n id INTEGER PRIMARY KEY, /* a, b */ name TEXT /* NOT NULL */, -- c,\n x INT)",
    "CREATE TABLE t(a /* first */ INT /* size */ NOT /* between */ NULL, b TEXT -- ends here\n)",
    "CREATE TABLE t(a TEXT DEFAULT '--' NOT NULL, b TEXT DEFAULT '/*', c INT)",
    // generated columns
    "CREATE TABLE t(a INT, b INT, c INT GENERATED ALWAYS AS (a + b) STORED, d TEXT AS (upper(a)) VIRTUAL)",
    "CREATE TABLE t(a INT, c GENERATED ALWAYS AS (a * 2), d INT NOT NULL AS (a + 1))",
    // table options
    "CREATE TABLE t(k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID",
    "CREATE TABLE t(a TEXT, b INT, v TEXT, PRIMARY KEY (a, b)) WITHOUT ROWID",
    "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT NOT NULL, c ANY) STRICT",
    "CREATE TABLE t(k INT PRIMARY KEY, v TEXT) STRICT, WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS main.t(a INT, b INT)",
    "CREATE TEMP TABLE t(a INT PRIMARY KEY, b TEXT UNIQUE)",
    // real-world shapes
    "CREATE TABLE t (\n  id integer NOT NULL PRIMARY KEY AUTOINCREMENT,\n  email varchar(254) NOT NULL UNIQUE,\n"
    "  created_at datetime NOT NULL,\n  is_active bool NOT NULL\n)",
    "CREATE TABLE \"t\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"user_id\" integer NOT NULL "
    "REFERENCES \"auth_user\" (\"id\") DEFERRABLE INITIALLY DEFERRED, \"content_type_id\" integer NULL)",
    "CREATE TABLE `t` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `name` VARCHAR(255) NOT NULL DEFAULT '', "
    "`meta` JSON DEFAULT '{}', `updated` TIMESTAMP)",
    "CREATE TABLE t ([ID] Integer PRIMARY KEY AUTOINCREMENT, [Name] Varchar(50) NOT NULL, [Memo] Text)",
    "CREATE TABLE t(Id INTEGER NOT NULL CONSTRAINT PK_t PRIMARY KEY AUTOINCREMENT, Title TEXT NULL, "
    "BlogId INTEGER NOT NULL, CONSTRAINT FK_t_Blogs FOREIGN KEY (BlogId) REFERENCES Blogs (Id) ON DELETE CASCADE)",
    "CREATE TABLE t(uuid CHAR(36) PRIMARY KEY NOT NULL CHECK (length(uuid) = 36), n MEDIUMINT UNSIGNED)",
    "CREATE TABLE t(a INT, b TEXT, UNIQUE (b COLLATE NOCASE), CHECK (a BETWEEN 1 AND 5))",
    "CREATE TABLE t(x REAL NOT NULL DEFAULT 0.0, y REAL NOT NULL DEFAULT -1.5e3, z BIG INT)",
};

struct TEngineColumn {
    std::string Name, Type;
    bool NotNull = false, Key = false, Unique = false;
};

// Each test runs on a fresh in-memory connection.
class CreateTableCorpusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpConnection(Conn, ":memory:");
        Conn.Connect();
        // These tables give the foreign keys of the corpus real targets. CreatedTable leaves them
        // out by name.
        Exec("CREATE TABLE parent(id INTEGER PRIMARY KEY, x INT, y INT, UNIQUE (x, y))");
        Exec("CREATE TABLE Blogs(Id INTEGER PRIMARY KEY)");
        Exec("CREATE TABLE auth_user(id INTEGER PRIMARY KEY)");
    }
    // A failing statement fails the test and names the text.
    void Exec(const std::string &sql) { ASSERT_TRUE(Conn.ExecSqlCommand(sql)) << sql; }

    std::vector<std::vector<std::string>> Rows(const std::string &sql)
    {
        TDbQuery q(&Conn);
        q.SQL.SetText(sql);
        q.Open();
        std::vector<std::vector<std::string>> rows;
        for (; !q.Eof(); q.Next()) {
            rows.emplace_back();
            for (int i = 0; i < q.FieldCount(); ++i)
                rows.back().push_back(q.Fields(i).AsString());
        }
        return rows;
    }

    // The only table besides the fixtures: its name and stored text.
    std::pair<std::string, std::string> CreatedTable(const std::string &schema)
    {
        // The query leaves out the fixture tables, the engine's own "sqlite_" tables (such as the
        // sequence table that AUTOINCREMENT adds) and "t_" tables such as the shadow tables of the
        // fts5 table below. The '!' escape is needed because '_' is a LIKE wildcard.
        const auto rows = Rows("SELECT name, sql FROM " + schema +
                               ".sqlite_master WHERE type = 'table' AND name NOT IN ('parent', 'Blogs', 'auth_user') "
                               "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND name NOT LIKE 't!_%' ESCAPE '!'");
        // Anything other than exactly one match gives an empty pair, which the caller's check on
        // the name turns into a failure.
        return rows.size() == 1 ? std::make_pair(rows[0][0], rows[0][1]) : std::make_pair(std::string(), std::string());
    }

    // The table name is passed quoted as a text literal, because names such as "t]--" or "my
    // table" appear in the corpus.
    std::vector<TEngineColumn> EngineColumns(const std::string &schema, const std::string &table)
    {
        std::vector<TEngineColumn> columns;
        // In table_xinfo, field 1 is the name, 2 the declared type, 3 the not-null flag and 5 the
        // column's place in the primary key, with 0 for none. For PRIMARY KEY (a, b) that gives 1
        // and 2, so both columns count as key columns. Unlike table_info, table_xinfo also lists
        // generated columns.
        for (const auto &row : Rows("PRAGMA " + schema + ".table_xinfo(" + QuoteSqlText(table) + ")"))
            columns.push_back({row[1], row[2], row[3] == "1", row[5] != "0", false});
        // A column is unique when a UNIQUE clause (an index of origin 'u') names it.
        for (const auto &index : Rows("PRAGMA " + schema + ".index_list(" + QuoteSqlText(table) + ")")) {
            // Field 3 of index_list is the origin of the index. Only 'u' counts, so the index
            // behind a primary key, with origin 'pk', never makes its columns unique.
            if (index[3] != "u")
                continue;
            // Field 2 of index_info is the column name. Every column of a UNIQUE clause is marked,
            // so UNIQUE (c, a) marks both c and a.
            for (const auto &part : Rows("PRAGMA " + schema + ".index_info(" + QuoteSqlText(index[1]) + ")"))
                for (auto &c : columns)
                    if (c.Name == part[2])
                        c.Unique = true;
        }
        // Columns come in table_xinfo order, which is the order the parser is checked against.
        return columns;
    }

    TDbConnection Conn;
};

// Types compare as the engine's affinity sees them: letter case and blanks aside.
std::string TypeKey(const std::string &type)
{
    // For example, "NVARCHAR ( 20 )" gives "nvarchar(20)" and "DOUBLE PRECISION" gives
    // "doubleprecision", so a parser that lowercases and closes up blanks still matches.
    std::string key;
    for (char c : LowerCaseAscii(type))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            key += c;
    return key;
}

TEST_F(CreateTableCorpusTest, ColumnsAsTheEngineReadsThem)
{
    for (const char *ddl : kCorpus) {
        SCOPED_TRACE(ddl);
        // A TEMP table is stored in the temp schema, so its rows are read and its table dropped
        // there.
        const bool temp = std::string_view(ddl).find("TEMP TABLE") != std::string_view::npos;
        const std::string schema = temp ? "temp" : "main";
        Exec(ddl);
        // The parser reads the text as the engine stored it in sqlite_master, not the corpus
        // string itself.
        const auto [table, stored] = CreatedTable(schema);
        ASSERT_FALSE(table.empty());
        const auto engine = EngineColumns(schema, table);
        const auto parsed = KvParseCreateTable(stored, nullptr);
        // The parser must find as many columns as the engine, and they are compared place by
        // place, so an extra or missing column fails here.
        ASSERT_EQ(parsed.size(), engine.size());
        for (size_t i = 0; i < engine.size(); ++i) {
            SCOPED_TRACE(engine[i].Name);
            EXPECT_EQ(parsed[i]->FieldName(), engine[i].Name);
            EXPECT_EQ(TypeKey(parsed[i]->DataType()), TypeKey(engine[i].Type));
            EXPECT_EQ(parsed[i]->NotNull(), engine[i].NotNull);
            EXPECT_EQ(parsed[i]->IsPrimaryKey(), engine[i].Key);
            EXPECT_EQ(parsed[i]->isUnique(), engine[i].Unique);
        }
        // Dropping the table keeps it the only one for the next text. The name is quoted as a
        // name, because some are hostile, such as "t]--".
        Exec("DROP TABLE " + schema + "." + QuoteSqlName(table));
    }
}

TEST_F(CreateTableCorpusTest, VirtualTableOptionsAreNoColumns)
{
    // The tokenize and prefix options are module arguments, not columns. The UNINDEXED column is
    // still a column, so the engine lists title and body.
    Exec("CREATE VIRTUAL TABLE t USING fts5(title, body UNINDEXED, tokenize = 'porter ascii', prefix = '2 3')");
    const auto parsed = KvParseCreateTable(CreatedTable("main").second, nullptr);
    std::vector<std::string> names;
    for (const auto &c : parsed)
        names.push_back(c->FieldName());
    std::vector<std::string> engine;
    for (const auto &row : Rows("PRAGMA table_info(t)"))
        engine.push_back(row[1]);
    EXPECT_EQ(names, engine);
}

// The flags the engine has no PRAGMA for: AUTOINCREMENT in either place, and the constraint words.
TEST(KvCreateTableParserFlags, AutoIncrementAndConstraintWords)
{
    // DataTypeStr is the lowercased type followed by the column's own constraint words. It is
    // empty when the column has none, even when a table clause makes it a key. A column with no
    // type starts with a blank.
    struct Case {
        const char *ddl;
        const char *auto_; // names of auto-increment columns
        const char *typeStr; // DataTypeStr of the first column
    } cases[] = {
        {"CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, a)", "id", "integer PRIMARY KEY AUTOINCREMENT"},
        {"CREATE TABLE t(\"id\" INTEGER, a, PRIMARY KEY(\"id\" AUTOINCREMENT))", "id", ""},
        {"CREATE TABLE t(a PRIMARY KEY, b)", "", " PRIMARY KEY"},
        {"CREATE TABLE t(a INT NOT DEFERRABLE, b)", "", ""},
        {"CREATE TABLE t(a UNSIGNED BIG INT NOT NULL UNIQUE)", "", "unsigned big int NOT NULL UNIQUE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ddl);
        const auto parsed = KvParseCreateTable(c.ddl, nullptr);
        std::string autoNames;
        for (const auto &column : parsed)
            if (column->IsAutoAdd())
                autoNames += column->FieldName();
        EXPECT_EQ(autoNames, c.auto_);
        ASSERT_FALSE(parsed.empty());
        EXPECT_EQ(parsed[0]->DataTypeStr(), c.typeStr);
    }
}

// Reading is linear in the text: twice the text asks the heap for about twice the blocks and bytes. A
// reading that copied the growing type for every token (as one did: over a minute for 800 KB under the
// sanitizers) asks for about four times the bytes; one that read the text again for every token, four
// times the blocks, since each of the long names below is a block of its own.
TEST(KvCreateTableParserFlags, LongTextsAreReadInLinearTime)
{
    // Every name has the same length, 13 letters and 8 digits: name(7) is "column_value_00000007".
    // Types built from these names therefore have a length that can be computed.
    const auto name = [](size_t i) {
        const std::string digits = std::to_string(i);
        return "column_value_" + std::string(8 - digits.size(), '0') + digits;
    };
    // n names, each after a blank, and the length of the type they make
    const auto words = [&](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += " " + name(i);
        return text;
    };
    // Names joined by single blanks: n names of 21 characters take n * 22 - 1, so 2 names give 43.
    // The blank that words puts before the first name is not part of the type.
    const auto typeSize = [&](size_t n) { return n * (name(0).size() + 1) - 1; };
    struct Case {
        const char *What;
        std::function<std::string(size_t)> Ddl; // for n terms
        std::function<void(const std::vector<std::unique_ptr<TKvFieldInfo>> &, size_t)> Check;
    } cases[] = {
        {"a long CHECK clause",
         [&](size_t n) {
             std::string check = "a > 0";
             for (size_t i = 0; i < n; ++i)
                 check += " AND a <> " + name(i);
             // The CHECK clause grows with n while the column's type stays "int".
             return "CREATE TABLE t(a INT CHECK (" + check + ") NOT NULL, b TEXT)";
         },
         [](const auto &parsed, size_t) {
             ASSERT_EQ(parsed.size(), 2u);
             EXPECT_TRUE(parsed[0]->NotNull());
             EXPECT_EQ(parsed[0]->DataType(), "int");
         }},
        {"a type of many words", [&](size_t n) { return "CREATE TABLE t(a" + words(n) + " NOT NULL, b TEXT)"; },
         [&](const auto &parsed, size_t n) {
             ASSERT_EQ(parsed.size(), 2u);
             EXPECT_TRUE(parsed[0]->NotNull());
             EXPECT_EQ(parsed[0]->DataType().size(), typeSize(n));
         }},
        {"many columns",
         [&](size_t n) {
             std::string columns = name(0) + " INT";
             for (size_t i = 1; i < n; ++i)
                 columns += ", " + name(i) + " INT";
             return "CREATE TABLE t(" + columns + ")";
         },
         [&](const auto &parsed, size_t n) {
             ASSERT_EQ(parsed.size(), n);
             EXPECT_EQ(parsed[n - 1]->FieldName(), name(n - 1));
         }},
        {"a module argument of many words",
         [&](size_t n) { return "CREATE VIRTUAL TABLE t USING m(a" + words(n) + ")"; },
         [&](const auto &parsed, size_t n) {
             ASSERT_EQ(parsed.size(), 1u);
             EXPECT_EQ(parsed[0]->DataType().size(), typeSize(n));
         }},
    };
    // Each case runs with 5000 terms and then 10000, so the work of the second run is compared
    // with the first.
    const size_t n = 5000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        THeapWork work[2];
        for (size_t k = 0; k < 2; ++k) {
            const size_t terms = n << k;
            // The DDL text is built outside the measured call, so its own allocations are not
            // counted.
            const std::string ddl = c.Ddl(terms);
            std::vector<std::unique_ptr<TKvFieldInfo>> parsed;
            work[k] = HeapWork([&] { parsed = KvParseCreateTable(ddl, nullptr); });
            c.Check(parsed, terms);
        }
        // This floor makes sure the measurement sees the parse itself. Without it, a count too
        // small to matter would pass the ratios below.
        ASSERT_GE(work[0].Blocks, n); // a block for each long name at least: the count sees the reading
        const double blocks = double(work[1].Blocks) / double(work[0].Blocks);
        const double bytes = double(work[1].Bytes) / double(work[0].Bytes);
        // Linear reading gives ratios near 2, and work that grows with the square of the length
        // gives ratios near 4. A limit of 2.5 tells the two apart.
        EXPECT_LT(blocks, 2.5) << work[0].Blocks << " blocks, then " << work[1].Blocks;
        EXPECT_LT(bytes, 2.5) << work[0].Bytes << " bytes, then " << work[1].Bytes;
    }
}

} // namespace
