/*
 * Checks the column model on its own, with no database. It covers the constraint text kept by a
 * column parsed from CREATE TABLE, and which edits IsModified counts against a shadow copy. It
 * also covers how names are written and compared through brackets, blanks and letter case, and how
 * a table finds a field by name.
 */
#include "model/KvCreateTableParser.h"
#include "model/KvFieldInfo.h"
#include "model/KvSqliteTable.h"

#include <gtest/gtest.h>

// CheckStr gives the column's constraint words in upper case without its type, and a CHECK clause
// leaves no trace, so "not null check(a>0)" reads "NOT NULL".
TEST(KvFieldInfo, CheckStr)
{
    struct Case {
        const char *ddl, *check;
    } cases[] = {
        {"create table t(a varchar(20) NOT NULL UNIQUE)", "NOT NULL UNIQUE"},
        {"create table t(a int)", ""},
        {"create table t(a PRIMARY KEY)", "PRIMARY KEY"},
        {"create table t(a int not null check(a>0))", "NOT NULL"},
        {"create table t(a not null)", "NOT NULL"},
    };
    for (const Case &c : cases) {
        const auto columns = KvParseCreateTable(c.ddl, nullptr);
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0]->CheckStr(), c.check) << c.ddl;
    }
}

TEST(KvFieldInfo, IsModifiedAgainstItsShadow)
{
    TKvFieldInfo base;
    base.PutFieldName("Name");
    base.PutDataType("varchar(20)");
    struct Case {
        const char *what;
        std::function<void(TKvFieldInfo &)> change;
        bool modified;
    } cases[] = {
        {"nothing", [](TKvFieldInfo &) {}, false},
        {"brackets and case of the name", [](TKvFieldInfo &f) { f.PutFieldName("[NAME]"); }, false},
        {"case of the type", [](TKvFieldInfo &f) { f.PutDataType("VARCHAR(20)"); }, false},
        {"primary key", [](TKvFieldInfo &f) { f.PutIsPrimaryKey(true); }, false},
        {"type words", [](TKvFieldInfo &f) { f.PutDataTypeStr("varchar(20) NOT NULL"); }, false},
        {"name", [](TKvFieldInfo &f) { f.PutFieldName("Title"); }, true},
        {"type", [](TKvFieldInfo &f) { f.PutDataType("text"); }, true},
        {"not null", [](TKvFieldInfo &f) { f.PutNotNull(true); }, true},
        {"unique", [](TKvFieldInfo &f) { f.PutisUnique(true); }, true},
        {"autoincrement", [](TKvFieldInfo &f) { f.PutIsAutoAdd(true); }, true},
        {"default", [](TKvFieldInfo &f) { f.PutDefaultValue(TVariant(std::string("x"))); }, true},
    };
    // Each case copies base into a fresh field and its shadow, then changes the field alone. Outer
    // brackets, letter case, words trailing the type and the primary-key flag do not count. A new
    // name, type, NOT NULL, UNIQUE, autoincrement or default does.
    for (const Case &c : cases) {
        TKvFieldInfo f;
        f.Assigned(base);
        EXPECT_FALSE(f.IsModified()); // no shadow yet
        auto shadow = std::make_unique<TKvFieldInfo>();
        shadow->Assigned(base);
        f.PutShadow(std::move(shadow));
        c.change(f);
        EXPECT_EQ(f.IsModified(), c.modified) << c.what;
    }
}

TEST(KvFieldInfo, NameWritesIgnoreBlankNamesButNotLetterCase)
{
    TKvFieldInfo f;
    f.PutFieldName("Name");
    // A name of blanks only is ignored; any other name is kept as given, surrounding blanks
    // included.
    f.PutFieldName("  ");
    EXPECT_EQ(f.FieldName(), "Name");
    f.PutFieldName("NAME"); // a change of letter case is a rename
    EXPECT_EQ(f.FieldName(), "NAME");
    f.PutFieldName(" Title ");
    EXPECT_EQ(f.FieldName(), " Title ");
}

TEST(KvFieldInfo, NamesWithBracketsInsideThemAreCompared)
{
    struct Case {
        const char *a, *b;
        bool modified;
    } cases[] = {{"[a[b]", "a[b", false}, {"a[b", "c[d", true}, {"x]y", "x]z", true}, {" [Id] ", "ID", false}};
    for (const Case &c : cases) {
        TKvFieldInfo f;
        f.PutFieldName(c.a);
        auto shadow = std::make_unique<TKvFieldInfo>();
        shadow->PutFieldName(c.b);
        f.PutShadow(std::move(shadow));
        EXPECT_EQ(f.IsModified(), c.modified) << c.a << " / " << c.b;
    }
}

TEST(KvSqliteTable, FindFieldIgnoresBracketsAndCase)
{
    TKvSqliteTable table(nullptr);
    for (const char *name : {"Name", "a[b]", "x]y"}) {
        auto f = std::make_unique<TKvFieldInfo>(&table);
        f->PutFieldName(name);
        table.Fields.Add(name, std::move(f));
    }
    struct Case {
        const char *query;
        int found;
    } cases[] = {{"[Name]", 0}, {"NAME", 0}, {"a[b]", 1}, {"[a[b]]", 1}, {"x]y", 2}, {"[x]", -1}, {"", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(table.FindField(c.query), table.FieldItems(c.found)) << c.query;
}
