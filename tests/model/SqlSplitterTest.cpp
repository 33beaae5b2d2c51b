#include "model/KvSqlSplitter.h"

#include <gtest/gtest.h>

namespace {

using Stmts = std::vector<std::string>;

TEST(SqlSplitter, StatementsOfATextOrASelection)
{
    struct {
        const char *name;
        std::string text;
        Stmts statements;
    } const cases[] = {
        {"no semicolon", "select 1", {"select 1"}},
        {"two on a line", "select 1; select 2;", {"select 1", " select 2"}},
        {"one per line (LF)", "select 1;\nselect 2", {"select 1", "select 2"}},
        {"one per line (CR LF)", "select 1;\r\nselect 2;\r\n", {"select 1", "select 2"}},
        {"three lines joined by CR LF", "select a,\nb\nfrom t;", {"select a,\r\nb\r\nfrom t"}},
        {"CR LF kept", "select a,\r\nb;", {"select a,\r\nb"}},
        {"ends with an empty line", "select 1\n", {"select 1"}},
        {"blanks between semicolons", "select 1; ;  ;\n;select 2", {"select 1", "select 2"}},
        {"only blanks", " \n\t", {}},
        {"semicolon in a string", "insert into t values('a;b');select 2", {"insert into t values('a;b')", "select 2"}},
        {"doubled quote in a string", "select 'it''s;';select 2", {"select 'it''s;'", "select 2"}},
        {"double-quoted name", "select \"a;b\" from t;x", {"select \"a;b\" from t", "x"}},
        {"doubled double quote", "select \"a\"\";\" from t", {"select \"a\"\";\" from t"}},
        {"bracketed name", "select [a;b] from t;x", {"select [a;b] from t", "x"}},
        {"bracket holds a quote", "select [a'b] from t; select 'c'", {"select [a'b] from t", " select 'c'"}},
        {"backquoted name", "select `a;b` from t;x", {"select `a;b` from t", "x"}},
        {"comment marks in a string", "select '--', '/*';select 2", {"select '--', '/*'", "select 2"}},
        {"line comment holds a semicolon", "select 1 -- a;b\n, 2;", {"select 1 -- a;b\r\n, 2"}},
        {"line comment at a line start", "-- head\nselect 1;", {"-- head\r\nselect 1"}},
        {"last line ends in a comment", "select 1; select 2 -- done", {"select 1", " select 2 -- done"}},
        {"comment after the last semicolon", "select 1; -- done\n/* end */", {"select 1"}},
        {"block comment holds a semicolon", "select /* a;b */ 1;", {"select /* a;b */ 1"}},
        {"block comment over lines", "select 1 /* a;\nb; */ + 2;x", {"select 1 /* a;\r\nb; */ + 2", "x"}},
        {"block comments do not nest", "select /* a /* b */ 1; c */", {"select /* a /* b */ 1", " c */"}},
        {"unclosed block comment keeps what is before", "select 1; select 2 /* x;\ny;", {"select 1", " select 2 /* x;\r\ny;"}},
        {"unclosed string runs to the end", "select 'a;b", {"select 'a;b"}},
        {"trigger body", "CREATE TRIGGER g AFTER INSERT ON t BEGIN INSERT INTO l VALUES(1); DELETE FROM l; END; select 1",
         {"CREATE TRIGGER g AFTER INSERT ON t BEGIN INSERT INTO l VALUES(1); DELETE FROM l; END", " select 1"}},
        {"temporary trigger with CASE",
         "create temp trigger g before update on t begin\n select case when 1 then 2 end; select 3;\nend;\nselect 4;",
         {"create temp trigger g before update on t begin\r\n select case when 1 then 2 end; select 3;\r\nend",
          "select 4"}},
        {"a word BEGIN outside a trigger", "BEGIN; select 1; COMMIT;", {"BEGIN", " select 1", " COMMIT"}},
        {"a table named trigger", "create table trigger_log(x); select 1", {"create table trigger_log(x)", " select 1"}},
        {"Chinese text", "select '中;文' as 列;select 2", {"select '中;文' as 列", "select 2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KvSplitSqlStatements(c.text), c.statements) << c.name;
}

} // namespace
