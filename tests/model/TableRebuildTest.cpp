// The designer's rebuild of a table, read back with the sqlite3 shell: no row, index, trigger or child
// row may be lost, and a failure anywhere leaves the file as it was.
#include "ModelFixture.h"
#include "model/KvCreateTableSql.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvTableRebuild.h"
#include "sqlite/LiteError.h"

#include <functional>

namespace {
const char *const Schema =
    "create table p(id integer primary key autoincrement, name text not null, qty integer default 5, note text);"
    "insert into p values(1,'a',1,'x'),(2,'b',2,'y'),(7,'c',3,null);"
    "delete from p where id = 7; insert into p values(3,'c',3,null);"
    "create index p_name on p(name);"
    "create index p_note on p(note desc);"
    "create table log(id, qty);"
    "create trigger p_trg after update of qty on p begin insert into log values(new.id, new.qty); end;"
    "create table child(pid integer references p(id) on delete cascade, v);"
    "insert into child values(1,'c1'),(2,'c2');"
    "create view pv as select id, name from p;";

// A row of the designer: the column as it is to be, and the loaded column it came from.
struct TRow {
    std::unique_ptr<TKvFieldInfo> Def;
    std::string Source;
};

std::unique_ptr<TKvFieldInfo> Column(const std::string &name, const std::string &type, const std::string &def = {})
{
    auto c = std::make_unique<TKvFieldInfo>();
    c->PutFieldName(name);
    c->PutDataType(type);
    if (!def.empty())
        c->PutDefaultValue(TVariant(def));
    return c;
}

class RebuildTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        Open();
    }
    void Open()
    {
        File = MakeDb("r.db", Schema);
        Db = Pool.RegisterDb(File, "r", "");
        ASSERT_NE(Db, nullptr);
        Db->RefreshTables();
        ASSERT_TRUE(Db->ExecSql("PRAGMA foreign_keys=ON"));
    }
    TKvSqliteTable &Table(const std::string &name)
    {
        TKvSqliteTable *t = Db->Tables.Find(name);
        EXPECT_NE(t, nullptr);
        t->RefreshTableInfo();
        return *t;
    }
    // The designer's rows as loaded, each carrying its own column.
    std::vector<TRow> Loaded(TKvSqliteTable &t)
    {
        std::vector<TRow> rows;
        for (auto &copy : t.MakeWorkingCopies()) {
            const std::string source = copy->FieldName();
            rows.push_back({std::move(copy), source});
        }
        return rows;
    }
    static std::vector<TKvColumnPlan> Plan(const std::vector<TRow> &rows)
    {
        std::vector<TKvColumnPlan> plan;
        for (const TRow &r : rows)
            plan.push_back({r.Def.get(), r.Source});
        return plan;
    }
    std::string Shell(const std::string &sql) { return ModelTest::Shell(File, sql); }
    bool ForeignKeysOn()
    {
        TDbQuery q(&Db->LiveConnection());
        q.SQL.Add("PRAGMA foreign_keys");
        q.Open();
        return q.Fields(0).AsString() == "1";
    }

    std::string File;
    TKvSqliteDataBase *Db = nullptr;
};

// Everything of the file a rebuild must keep or change, as the shell reads it.
std::string Everything(const std::string &file, const std::string &table)
{
    const std::string q = "\"" + table + "\"";
    return testsupport::Sqlite3Shell(
        file, "select * from " + q + ";"
              "select name, type, \"notnull\", dflt_value, pk from pragma_table_xinfo('" + table + "');"
              "select type, name, tbl_name from sqlite_master where type in ('index','trigger') order by name;"
              "select * from child; select * from sqlite_sequence;"
              "pragma integrity_check; pragma foreign_key_check;");
}
} // namespace

TEST_F(RebuildTest, EveryEditKeepsEveryRow)
{
    struct Case {
        const char *what;
        std::function<void(std::vector<TRow> &)> edit;
        std::string newName;
        std::string expected; // Everything() after the rebuild
    } cases[] = {
        {"rename a column: its data, index and trigger follow",
         [](std::vector<TRow> &r) { r[1].Def->PutFieldName("title"); }, "p",
         "1|a|1|x\n2|b|2|y\n3|c|3|\n"
         "id|INTEGER|0||1\ntitle|TEXT|1||0\nqty|INTEGER|0|5|0\nnote|TEXT|0||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"retype a column",
         [](std::vector<TRow> &r) { r[2].Def->PutDataType("text"); }, "p",
         "1|a|1|x\n2|b|2|y\n3|c|3|\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|TEXT|0|5|0\nnote|TEXT|0||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"add a column with a default",
         [](std::vector<TRow> &r) { r.push_back({Column("extra", "text", "z"), ""}); }, "p",
         "1|a|1|x|z\n2|b|2|y|z\n3|c|3||z\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|INTEGER|0|5|0\nnote|TEXT|0||0\nextra|TEXT|0|z|0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"delete a column: its index goes, the rest comes back",
         [](std::vector<TRow> &r) { r.erase(r.begin() + 3); }, "p",
         "1|a|1\n2|b|2\n3|c|3\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|INTEGER|0|5|0\n"
         "index|p_name|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"move a column",
         [](std::vector<TRow> &r) { std::swap(r[1], r[3]); }, "p",
         "1|x|1|a\n2|y|2|b\n3||3|c\n"
         "id|INTEGER|0||1\nnote|TEXT|0||0\nqty|INTEGER|0|5|0\nname|TEXT|1||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"swap two names: each keeps its own data",
         [](std::vector<TRow> &r) {
             r[1].Def->PutFieldName("note");
             r[3].Def->PutFieldName("name");
         },
         "p",
         "1|a|1|x\n2|b|2|y\n3|c|3|\n"
         "id|INTEGER|0||1\nnote|TEXT|1||0\nqty|INTEGER|0|5|0\nname|TEXT|0||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"delete a column and give its name to another",
         [](std::vector<TRow> &r) {
             r.erase(r.begin() + 3);
             r[1].Def->PutFieldName("note");
         },
         "p",
         "1|a|1\n2|b|2\n3|c|3\n"
         "id|INTEGER|0||1\nnote|TEXT|1||0\nqty|INTEGER|0|5|0\n"
         "index|p_name|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"rename the table with a column change: the child follows",
         [](std::vector<TRow> &r) { r[2].Def->PutDataType("real"); }, "q",
         "1|a|1.0|x\n2|b|2.0|y\n3|c|3.0|\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|REAL|0|5|0\nnote|TEXT|0||0\n"
         "index|p_name|q\nindex|p_note|q\ntrigger|p_trg|q\n1|c1\n2|c2\nq|7\nok\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!Db)
            Open();
        TKvSqliteTable &t = Table("p");
        std::vector<TRow> rows = Loaded(t);
        c.edit(rows);
        TKvTableRebuild rebuild(t, c.newName, Plan(rows));
        ASSERT_NO_THROW(rebuild.Execute());
        EXPECT_EQ(Everything(File, c.newName), c.expected);
        EXPECT_EQ(t.TableName(), c.newName);
        EXPECT_EQ(Db->Tables.Find(c.newName), &t);
        EXPECT_EQ(t.FieldCount(), static_cast<int>(rows.size()));
        EXPECT_EQ(t.Indexes.Count() + t.Triggers.Count(), c.expected.find("p_note") == std::string::npos ? 2 : 3);
        EXPECT_TRUE(ForeignKeysOn());
        EXPECT_TRUE(Hooks.Errors.empty());
        // The view over the table still reads.
        EXPECT_EQ(Shell("select count(*) from pv;"), "3\n");
        EXPECT_TRUE(Pool.UnRegisterDb(Db));
        Db = nullptr;
        std::filesystem::remove(File);
    }
}

TEST_F(RebuildTest, AFailureLeavesEverythingAsItWas)
{
    const std::string before = Everything(File, "p");
    struct Case {
        const char *what;
        std::function<void(std::vector<TRow> &)> edit;
        std::string name;
    } cases[] = {
        {"a CREATE the engine refuses, after the DROP",
         [](std::vector<TRow> &r) { r.push_back({Column("ID", "int"), ""}); }, "p"},
        {"a new NOT NULL column without a default", [](std::vector<TRow> &r) {
             r.push_back({Column("must", "text"), ""});
             r.back().Def->PutNotNull(true);
         }, "p"},
        {"deleting the key the child table refers to",
         [](std::vector<TRow> &r) { r.erase(r.begin()); }, "p"},
        {"a new name another table has", [](std::vector<TRow> &r) { r[2].Def->PutDataType("text"); }, "log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKvSqliteTable &t = Table("p");
        std::vector<TRow> rows = Loaded(t);
        c.edit(rows);
        const std::string ddl = t.DDLSql();
        TKvTableRebuild rebuild(t, c.name, Plan(rows));
        EXPECT_THROW(rebuild.Execute(), Exception);
        EXPECT_EQ(Everything(File, "p"), before);
        EXPECT_EQ(t.TableName(), "p");
        EXPECT_EQ(t.DDLSql(), ddl);
        EXPECT_FALSE(Db->LiveConnection().InTransaction());
        EXPECT_TRUE(ForeignKeysOn());
        EXPECT_EQ(Shell("select count(*) from sqlite_temp_master;"), "0\n");
    }
}

TEST_F(RebuildTest, LossesAreListedBeforehand)
{
    TKvSqliteTable &t = Table("p");
    std::vector<TRow> rows = Loaded(t);
    EXPECT_TRUE(TKvTableRebuild(t, "p", Plan(rows)).Losses().empty());
    rows.erase(rows.begin() + 1); // name: its index and the view
    EXPECT_EQ(TKvTableRebuild(t, "p", Plan(rows)).Losses(),
              (std::vector<std::string>{std::string("索引 p_name") + KvRebuildMsg::IndexLost,
                                        std::string("视图 pv") + KvRebuildMsg::ViewBroken}));
    rows.erase(rows.begin() + 1); // qty: the trigger too
    EXPECT_EQ(TKvTableRebuild(t, "p", Plan(rows)).Losses().size(), 3u);

    ASSERT_TRUE(Db->ExecSql("create table c(a integer check (a > 0), b text collate nocase, unique(a, b))"));
    Db->RefreshTables();
    TKvSqliteTable &checked = Table("c");
    EXPECT_EQ(TKvTableRebuild(checked, "c", Plan(Loaded(checked))).Losses(),
              (std::vector<std::string>{std::string(KvRebuildMsg::Clause) + "a integer check (a > 0)",
                                        std::string(KvRebuildMsg::Clause) + "b text collate nocase",
                                        std::string(KvRebuildMsg::Clause) + "unique(a, b)"}));
}

TEST(RebuildClauses, InexpressibleClausesAreFound)
{
    struct Case {
        const char *ddl;
        std::vector<std::string> clauses;
    } cases[] = {
        {"create table t(a integer primary key autoincrement, b text not null unique default 'x')", {}},
        {"create table t(a, b, primary key(a, [b]))", {}},
        {"create table t(a, b default (1+2), c varchar(20))", {}},
        {"create table t(a check(a>0), b)", {"a check(a>0)"}},
        {"create table t(a references p(id), b)", {"a references p(id)"}},
        {"create table t(a, b, foreign key(b) references p(id))", {"foreign key(b) references p(id)"}},
        {"create table t(a, b as (a*2) stored)", {"b as (a*2) stored"}},
        {"create table t(a, b generated always as (a) virtual)", {"b generated always as (a) virtual"}},
        {"create table t(a text collate nocase)", {"a text collate nocase"}},
        {"create table t(a primary key, b) without rowid", {"without rowid"}},
        {"create table t(a int, b text) strict;", {"strict"}},
        {"create table t(a, b, constraint k primary key(a))", {"constraint k primary key(a)"}},
        {"create table t(a, b, primary key(a desc))", {"primary key(a desc)"}},
        {"create table t(a unique on conflict replace)", {"a unique on conflict replace"}},
        // Names and strings that spell the words are not clauses.
        {"create table t([check] int, \"references\" text, c default 'collate')", {}},
        {"create table t(a, -- check (a > 0)\n b)", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ddl);
        EXPECT_EQ(KvInexpressibleClauses(c.ddl), c.clauses);
    }
}

TEST_F(RebuildTest, HostileNamesAreRebuiltExactly)
{
    const std::string hostile[] = {"t]--", "O'Brien", "say \"hi\""};
    ASSERT_TRUE(Db->ExecSql("create table \"t]--\"(\"O'Brien\" text, [say \"hi\"] int default 'it''s')"));
    ASSERT_TRUE(Db->ExecSql("insert into \"t]--\" values('x', 1), ('y', 2)"));
    ASSERT_TRUE(Db->ExecSql("create index \"O'Brien]\" on \"t]--\"(\"O'Brien\")"));
    Db->RefreshTables();
    TKvSqliteTable &t = Table(hostile[0]);
    std::vector<TRow> rows = Loaded(t);
    ASSERT_EQ(rows.size(), 2u);
    rows[0].Def->PutFieldName(hostile[2] + "]");
    rows[1].Def->PutFieldName(hostile[1]);
    rows.push_back({Column("new", "text", "a'); drop table p; --"), ""});
    TKvTableRebuild(t, "say \"hi\"", Plan(rows)).Execute();
    EXPECT_EQ(Shell("select * from \"say \"\"hi\"\"\"; select name, dflt_value from pragma_table_xinfo('say \"hi\"');"
                    "select name from sqlite_master where type = 'index' and tbl_name = 'say \"hi\"';"
                    "select name from pragma_index_info('O''Brien]'); select count(*) from p;"),
              "x|1|a'); drop table p; --\ny|2|a'); drop table p; --\n"
              "say \"hi\"]|\nO'Brien|'it''s'\nnew|'a''); drop table p; --'\nO'Brien]\nsay \"hi\"]\n3\n");
    EXPECT_EQ(t.TableName(), hostile[2]);
}

TEST(CreateTableSql, DesignerStatements)
{
    TKvSqliteDataBase db(nullptr, nullptr);
    db.PutIsMainDb(true);
    auto id = Column("id", "Integer");
    id->PutIsPrimaryKey(true);
    id->PutIsAutoAdd(true);
    auto name = Column("name", "Varchar(50)", "abc");
    name->PutNotNull(true);
    EXPECT_EQ(KvCreateTableSql(db, "t", {id.get(), name.get()}),
              "Create Table Main.[t](\r\n[id] Integer PRIMARY KEY AUTOINCREMENT,\r\n"
              "[name] Varchar(50) NOT NULL DEFAULT abc\r\n);");
    auto a = Column("a", "Integer");
    a->PutIsPrimaryKey(true);
    auto b = Column("b", "Text");
    b->PutIsPrimaryKey(true);
    EXPECT_EQ(KvCreateTableSql(db, "t", {a.get(), b.get()}),
              "Create Table Main.[t](\r\n[a] Integer,\r\n[b] Text\r\n,PRIMARY KEY([a],[b])\r\n);");
    db.PutIsMainDb(false);
    db.PutDbName("d]");
    auto u = Column("x]", "int");
    u->PutisUnique(true);
    EXPECT_EQ(KvCreateTableSql(db, "t t", {u.get()}), "Create Table \"d]\".[t t](\r\n\"x]\" int UNIQUE\r\n);");
}

TEST(CreateTableSql, DefaultsStandAloneOrQuoted)
{
    struct Case {
        const char *typed, *sql;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"0", "0"},
        {"-1.5", "-1.5"},
        {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"NULL", "NULL"},
        {"'it''s'", "'it''s'"},
        {"X'00ff'", "X'00ff'"},
        {"(1 + 2)", "(1 + 2)"},
        {"two words", "'two words'"},
        {"O'Brien", "'O''Brien'"},
        {"1, b text", "'1, b text'"},
        {"(1) , (2)", "'(1) , (2)'"},
        {"(1 -- )", "'(1 -- )'"},
        {" 5", "' 5'"},
        {"abc)", "'abc)'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KvDefaultSql(c.typed), c.sql) << c.typed;
}
