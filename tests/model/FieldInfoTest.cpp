#include "model/KvCreateTableParser.h"
#include "model/KvFieldInfo.h"

#include <gtest/gtest.h>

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

TEST(KvFieldInfo, NameWritesIgnoreBlankAndCaseOnlyChanges)
{
    TKvFieldInfo f;
    f.PutFieldName("Name");
    f.PutFieldName("  ");
    f.PutFieldName("NAME");
    EXPECT_EQ(f.FieldName(), "Name");
    f.PutFieldName(" Title ");
    EXPECT_EQ(f.FieldName(), " Title ");
}
