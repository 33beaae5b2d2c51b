// The designer's rebuild of a table, read back with the sqlite3 shell: no row, index, trigger or child
// row may be lost, and a failure anywhere leaves the file as it was.
#include "ModelFixture.h"
#include "model/KvCreateTableSql.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvTableRebuild.h"
#include "base/Exception.h"

#include <functional>

namespace {
// Row 7 is inserted and deleted again, so sqlite_sequence holds 7 while the largest id is 3; the
// expected "p|7" shows that a rebuild keeps the sequence. The rest gives each kind of dependant:
// two indexes (one descending), a trigger on qty, a child with a cascading foreign key, and a
// view.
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
    // Owned by the row; Plan hands out raw pointers to it.
    std::unique_ptr<TKvFieldInfo> Def;
    // Empty for a new column, which has nothing to copy and takes its default.
    std::string Source;
};

std::unique_ptr<TKvFieldInfo> Column(const std::string &name, const std::string &type, const std::string &def = {})
{
    auto c = std::make_unique<TKvFieldInfo>();
    c->PutFieldName(name);
    c->PutDataType(type);
    // An empty def means no default; any other text is stored as typed.
    if (!def.empty())
        c->PutDefaultValue(TVariant(def));
    return c;
}

class RebuildTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Each test starts on its own freshly made file from Schema.
        Open();
    }
    void Open()
    {
        File = MakeDb("r.db", Schema);
        Db = Pool.RegisterDb(File, "r", "");
        ASSERT_NE(Db, nullptr);
        Db->RefreshTables();
        // Foreign keys are turned on so ForeignKeysOn can show that a rebuild, even a failed one,
        // leaves them on.
        ASSERT_TRUE(Db->ExecSql("PRAGMA foreign_keys=ON"));
    }
    TKvSqliteTable &Table(const std::string &name)
    {
        TKvSqliteTable *t = Db->Tables.Find(name);
        EXPECT_NE(t, nullptr);
        // Fields are read again from the file, so a table rebuilt by an earlier case is seen as it
        // is now.
        t->RefreshTableInfo();
        return *t;
    }
    // The designer's rows as loaded, each carrying its own column.
    std::vector<TRow> Loaded(TKvSqliteTable &t)
    {
        std::vector<TRow> rows;
        for (auto &copy : t.MakeWorkingCopies()) {
            // The name is read before the move, since the move empties copy.
            const std::string source = copy->FieldName();
            rows.push_back({std::move(copy), source});
        }
        return rows;
    }
    // Plan keeps pointers into rows, so rows must outlive the plan and the rebuild; their order is
    // the new column order.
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
        // Read through the model's own connection, because foreign_keys is a setting of each
        // connection, not of the file.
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
        file, "select * from " + q +
                  ";"
                  "select name, type, \"notnull\", dflt_value, pk from pragma_table_xinfo('" +
                  table +
                  "');"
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
        {"retype a column", [](std::vector<TRow> &r) { r[2].Def->PutDataType("text"); }, "p",
         "1|a|1|x\n2|b|2|y\n3|c|3|\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|TEXT|0|5|0\nnote|TEXT|0||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"add a column with a default",
         [](std::vector<TRow> &r) {
             // A new column has no source, so every existing row gets its default z.
             r.push_back({Column("extra", "text", "z"), ""});
         },
         "p",
         "1|a|1|x|z\n2|b|2|y|z\n3|c|3||z\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|INTEGER|0|5|0\nnote|TEXT|0||0\nextra|TEXT|0|z|0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"delete a column: its index goes, the rest comes back", [](std::vector<TRow> &r) { r.erase(r.begin() + 3); },
         "p",
         "1|a|1\n2|b|2\n3|c|3\n"
         "id|INTEGER|0||1\nname|TEXT|1||0\nqty|INTEGER|0|5|0\n"
         "index|p_name|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"move a column", [](std::vector<TRow> &r) { std::swap(r[1], r[3]); }, "p",
         "1|x|1|a\n2|y|2|b\n3||3|c\n"
         "id|INTEGER|0||1\nnote|TEXT|0||0\nqty|INTEGER|0|5|0\nname|TEXT|1||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"swap two names: each keeps its own data",
         [](std::vector<TRow> &r) {
             // Sources stay the loaded names, so each column keeps its own data: the second
             // column, now note, still holds a, b, c and stays NOT NULL.
             r[1].Def->PutFieldName("note");
             r[3].Def->PutFieldName("name");
         },
         "p",
         "1|a|1|x\n2|b|2|y\n3|c|3|\n"
         "id|INTEGER|0||1\nnote|TEXT|1||0\nqty|INTEGER|0|5|0\nname|TEXT|0||0\n"
         "index|p_name|p\nindex|p_note|p\ntrigger|p_trg|p\n1|c1\n2|c2\np|7\nok\n"},
        {"delete a column and give its name to another",
         [](std::vector<TRow> &r) {
             // After note is erased, r[1] is still name; it takes the free name note and keeps its
             // data and NOT NULL.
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
        // Every case ends by unregistering and removing the file, so the cases after the first
        // make it anew.
        if (!Db)
            Open();
        TKvSqliteTable &t = Table("p");
        std::vector<TRow> rows = Loaded(t);
        c.edit(rows);
        TKvTableRebuild rebuild(t, c.newName, Plan(rows));
        ASSERT_NO_THROW(rebuild.Execute());
        EXPECT_EQ(Everything(File, c.newName), c.expected);
        EXPECT_EQ(t.TableName(), c.newName);
        // The rebuild keeps the same object and only changes its name and fields.
        EXPECT_EQ(Db->Tables.Find(c.newName), &t);
        EXPECT_EQ(t.FieldCount(), static_cast<int>(rows.size()));
        // The count is the three objects on p, or two when deleting note took p_note along.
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
    // Read once: every case must leave the file exactly so, which is also why the cases need no
    // fresh file.
    const std::string before = Everything(File, "p");
    struct Case {
        const char *what;
        std::function<void(std::vector<TRow> &)> edit;
        std::string name;
    } cases[] = {
        {"a CREATE the engine refuses, after the DROP",
         [](std::vector<TRow> &r) {
             // Column names ignore letter case in the engine, so ID beside id makes the CREATE
             // fail after the old table was dropped, and everything must be rolled back.
             r.push_back({Column("ID", "int"), ""});
         },
         "p"},
        {"a new NOT NULL column without a default",
         [](std::vector<TRow> &r) {
             // Existing rows have no value for a NOT NULL column that has no default.
             r.push_back({Column("must", "text"), ""});
             r.back().Def->PutNotNull(true);
         },
         "p"},
        {"deleting the key the child table refers to", [](std::vector<TRow> &r) { r.erase(r.begin()); }, "p"},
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
        // Afterwards no transaction stays open, foreign keys are on again and no temporary object
        // is left behind.
        EXPECT_FALSE(Db->LiveConnection().InTransaction());
        EXPECT_TRUE(ForeignKeysOn());
        EXPECT_EQ(Shell("select count(*) from sqlite_temp_master;"), "0\n");
    }
}

TEST_F(RebuildTest, LossesAreListedBeforehand)
{
    TKvSqliteTable &t = Table("p");
    std::vector<TRow> rows = Loaded(t);
    // An unchanged plan loses nothing.
    EXPECT_TRUE(TKvTableRebuild(t, "p", Plan(rows)).Losses().empty());
    rows.erase(rows.begin() + 1); // name: its index and the view
    EXPECT_EQ(TKvTableRebuild(t, "p", Plan(rows)).Losses(),
              (std::vector<std::string>{std::string("索引 p_name") + KvRebuildMsg::IndexLost,
                                        std::string("视图 pv") + KvRebuildMsg::ViewBroken}));
    rows.erase(rows.begin() + 1); // qty: the trigger too
    // Removing qty as well adds the trigger on qty to the index and the view: 3 losses.
    EXPECT_EQ(TKvTableRebuild(t, "p", Plan(rows)).Losses().size(), 3u);

    // Column clauses are lost; table constraints stay unless they name a deleted column, which takes
    // them along; a deleted column's own clauses go with it unmentioned.
    ASSERT_TRUE(Db->ExecSql("create table c(a integer check (a > 0), b text collate nocase, d references p(id),"
                            " unique(a, b), check (d > 0), foreign key(a) references p(id))"));
    Db->RefreshTables();
    TKvSqliteTable &checked = Table("c");
    std::vector<TRow> columns = Loaded(checked);
    // Each column clause is listed with its whole column text, while unique, check and foreign key
    // written as table constraints are not listed.
    EXPECT_EQ(TKvTableRebuild(checked, "c", Plan(columns)).Losses(),
              (std::vector<std::string>{std::string(KvRebuildMsg::Clause) + "a integer check (a > 0)",
                                        std::string(KvRebuildMsg::Clause) + "b text collate nocase",
                                        std::string(KvRebuildMsg::Clause) + "d references p(id)"}));
    // Erasing d: its own references clause goes unmentioned, check (d > 0) is listed because it
    // names d, and unique(a, b) and foreign key(a) stay.
    columns.erase(columns.begin() + 2);
    EXPECT_EQ(TKvTableRebuild(checked, "c", Plan(columns)).Losses(),
              (std::vector<std::string>{std::string(KvRebuildMsg::Clause) + "a integer check (a > 0)",
                                        std::string(KvRebuildMsg::Clause) + "b text collate nocase",
                                        KvRebuildMsg::Constraint + std::string("check (d > 0)") +
                                            KvRebuildMsg::ConstraintDropped}));
}

// Lists the column clauses and table options that a rebuild cannot write back: CHECK, REFERENCES,
// generated columns, COLLATE, ON CONFLICT on a column, WITHOUT ROWID and STRICT. Keys, UNIQUE, NOT
// NULL, defaults, sized types and the table-level constraints here give nothing.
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
        {"create table t(a, b, foreign key(b) references p(id))", {}},
        {"create table t(a, b as (a*2) stored)", {"b as (a*2) stored"}},
        {"create table t(a, b generated always as (a) virtual)", {"b generated always as (a) virtual"}},
        {"create table t(a text collate nocase)", {"a text collate nocase"}},
        {"create table t(a primary key, b) without rowid", {"without rowid"}},
        {"create table t(a int, b text) strict;", {"strict"}},
        {"create table t(a, b, constraint k primary key(a))", {}},
        {"create table t(a, b, primary key(a desc), unique(b, a) on conflict ignore, check (a > b))", {}},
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
    // The column O'Brien is renamed say "hi"] and the column say "hi" is renamed O'Brien, so data
    // must follow sources, not names.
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
    // The new column's default text holds a quote, a ); and a statement; it must stay one string
    // value, which the check of p's 3 rows at the end confirms.
    rows.push_back({Column("new", "text", "a'); drop table p; --"), ""});
    TKvTableRebuild(t, "say \"hi\"", Plan(rows)).Execute();
    // Each row keeps its values with the new column's default as plain text, the default 'it''s'
    // follows its column, and the index O'Brien] now covers the column say "hi"].
    EXPECT_EQ(Shell("select * from \"say \"\"hi\"\"\"; select name, dflt_value from pragma_table_xinfo('say \"hi\"');"
                    "select name from sqlite_master where type = 'index' and tbl_name = 'say \"hi\"';"
                    "select name from pragma_index_info('O''Brien]'); select count(*) from p;"),
              "x|1|a'); drop table p; --\ny|2|a'); drop table p; --\n"
              "say \"hi\"]|\nO'Brien|'it''s'\nnew|'a''); drop table p; --'\nO'Brien]\nsay \"hi\"]\n3\n");
    EXPECT_EQ(t.TableName(), hostile[2]);
}

TEST(CreateTableSql, DesignerStatements)
{
    // No connection is given: the statement is built from the columns alone. For the main database
    // the name is Main and plain names go in brackets.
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
    // With two key columns, neither gets PRIMARY KEY on its line; a table PRIMARY KEY clause lists
    // both.
    EXPECT_EQ(KvCreateTableSql(db, "t", {a.get(), b.get()}),
              "Create Table Main.[t](\r\n[a] Integer,\r\n[b] Text\r\n,PRIMARY KEY([a],[b])\r\n);");
    db.PutIsMainDb(false);
    db.PutDbName("d]");
    auto u = Column("x]", "int");
    u->PutisUnique(true);
    // Names holding ] go in double quotes, so "d]" and "x]" are quoted that way while "t t" still
    // takes brackets.
    EXPECT_EQ(KvCreateTableSql(db, "t t", {u.get()}), "Create Table \"d]\".[t t](\r\n\"x]\" int UNIQUE\r\n);");
}

// A typed default stays as written when it is one literal, a word or a whole parenthesised
// expression. Anything else goes in single quotes with inner quotes doubled, so O'Brien becomes
// 'O''Brien'. " 5" is quoted for its leading blank, and "(1 -- )" because the comment would hide
// the closing parenthesis.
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

TEST_F(RebuildTest, WhatTheUserDidNotChangeComesBackAsItWas)
{
    // Every kind of default; keys and UNIQUE over several columns in their own order; a table CHECK and
    // FOREIGN KEY. Moving one column rebuilds the table; every definition must read back as before.
    ASSERT_TRUE(Db->ExecSql(
        "create table k(a text default (datetime('now')), b int default -3, c default 'x''y', d default CURRENT_TIMESTAMP,"
        " e default (1+2), f default X'00ff', g default abc, h real default +1.5, i default NULL,"
        " primary key(c, a), unique(e, b), check (b < 100), foreign key(b) references p(id))"));
    // b is 1 in both rows: an id p has, which the foreign key needs, and a duplicate that
    // unique(e, b) allows since e differs.
    ASSERT_TRUE(Db->ExecSql("insert into k(a, b, c, e) values('a1', 1, 'c1', 5), ('a2', 1, 'c2', 6)"));
    Db->RefreshTables();
    const std::string read = "select * from pragma_table_xinfo('k'); select * from pragma_index_list('k');"
                             "select * from pragma_index_xinfo('sqlite_autoindex_k_1');"
                             "select * from pragma_index_xinfo('sqlite_autoindex_k_2');"
                             "select * from pragma_foreign_key_list('k'); select * from k order by a;";
    const std::string before = Shell(read);
    TKvSqliteTable &t = Table("k");
    std::vector<TRow> rows = Loaded(t);
    std::swap(rows[0], rows[1]);
    // Nothing is lost: the key, unique, check and foreign key are table constraints and every
    // default is expressible.
    EXPECT_TRUE(TKvTableRebuild(t, "k", Plan(rows)).Losses().empty());
    TKvTableRebuild(t, "k", Plan(rows)).Execute();
    // Back in the first order: everything as before.
    std::vector<TRow> again = Loaded(Table("k"));
    // again is loaded from the file, whose column order is now b, a; swapping back restores a, b.
    std::swap(again[0], again[1]);
    TKvTableRebuild(t, "k", Plan(again)).Execute();
    EXPECT_EQ(Shell(read), before);
    // New rows get the defaults' values, not their texts; a single value of e or b alone is no conflict.
    EXPECT_EQ(
        Shell("insert into k(c, a, b, e) values('c3', 'a3', 1, 7); insert into k(c) values('c4');"
              "select typeof(a), a = datetime(a), b, c, d = datetime(d), e, hex(f), g, h, i from k where c = 'c4';"
              "pragma integrity_check;"),
        "text|1|-3|c4|1|3|00FF|abc|1.5|\nok\n");
}

TEST_F(RebuildTest, TableConstraintsFollowRenamesAndGoWithADeletedColumn)
{
    // The key lists b before a and the unique lists c before b, an order the rebuild must keep
    // through the rename and the move.
    ASSERT_TRUE(Db->ExecSql("create table k(a int, b text, c int, primary key(b, a), unique(c, b))"));
    ASSERT_TRUE(Db->ExecSql("insert into k values(1, 'x', 7), (2, 'x', 8)"));
    Db->RefreshTables();
    TKvSqliteTable &t = Table("k");
    std::vector<TRow> rows = Loaded(t);
    rows[1].Def->PutFieldName("bb");
    // Renaming b to bb and swapping a and c gives the columns c, bb, a. pk then shows bb first and
    // a second, and the plain insert (9, 'y', 1) fills c, bb, a in that order.
    std::swap(rows[0], rows[2]);
    TKvTableRebuild(t, "k", Plan(rows)).Execute();
    EXPECT_EQ(Shell("select name, pk from pragma_table_xinfo('k');"
                    "select group_concat(name) from pragma_index_info('sqlite_autoindex_k_1');"
                    "select group_concat(name) from pragma_index_info('sqlite_autoindex_k_2');"
                    "insert into k values(9, 'y', 1); select * from k order by c;"),
              "c|0\nbb|1\na|2\nbb,a\nc,bb\n7|x|1\n8|x|2\n9|y|1\n");

    // Deleting c: the UNIQUE that names it is listed and goes; the key stays in its order.
    std::vector<TRow> less = Loaded(Table("k"));
    // c is first after the swap, so this drops it; the unique text already reads "bb", showing the
    // rename reached the constraint.
    less.erase(less.begin());
    TKvTableRebuild drop(t, "k", Plan(less));
    EXPECT_EQ(drop.Losses(), (std::vector<std::string>{KvRebuildMsg::Constraint + std::string("unique(c, \"bb\")") +
                                                       KvRebuildMsg::ConstraintDropped}));
    drop.Execute();
    EXPECT_EQ(Shell("select name, pk from pragma_table_xinfo('k'); select count(*) from pragma_index_list('k');"),
              "bb|1\na|2\n1\n");
}

// Each obstacle is found before Execute runs anything: Obstacles lists it, Execute throws the
// first one's message, and the dump stays byte for byte the same.
TEST_F(RebuildTest, ObstaclesAreToldBeforeAnythingRuns)
{
    ASSERT_TRUE(Db->ExecSql("create table k(a text, b int, primary key(a, b))"));
    Db->RefreshTables();
    struct Case {
        const char *what, *table;
        std::function<void(std::vector<TRow> &)> edit;
        std::vector<std::string> obstacles;
    } cases[] = {
        {"AUTOINCREMENT on a text column",
         "p",
         [](std::vector<TRow> &r) {
             // name is text, and the engine allows AUTOINCREMENT only on an INTEGER PRIMARY KEY,
             // which is also why retyping id to int is refused.
             r[1].Def->PutIsAutoAdd(true);
             r[1].Def->PutIsPrimaryKey(true);
         },
         {KvCreateTableMsg::AutoIncrement + std::string("name")}},
        {"the key column retyped",
         "p",
         [](std::vector<TRow> &r) { r[0].Def->PutDataType("int"); },
         {KvCreateTableMsg::AutoIncrement + std::string("id")}},
        {"AUTOINCREMENT beside a key of two columns",
         "k",
         [](std::vector<TRow> &r) {
             // k's key already covers a and b, so AUTOINCREMENT on b cannot stand with it even as
             // INTEGER.
             r[1].Def->PutIsAutoAdd(true);
             r[1].Def->PutDataType("INTEGER");
         },
         {KvCreateTableMsg::AutoIncrement + std::string("b")}},
        {"a column the child's foreign key names",
         "p",
         [](std::vector<TRow> &r) { r.erase(r.begin()); },
         {KvRebuildMsg::Table + std::string("child") + KvRebuildMsg::Referenced + "id"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKvSqliteTable &t = Table(c.table);
        std::vector<TRow> rows = Loaded(t);
        c.edit(rows);
        TKvTableRebuild rebuild(t, c.table, Plan(rows));
        EXPECT_EQ(rebuild.Obstacles(), c.obstacles);
        // .dump gives the whole file as text, so any write would show.
        const std::string bytes = Shell(".dump");
        // MessageOf gives the text of what the call threw.
        EXPECT_EQ(MessageOf([&] { rebuild.Execute(); }), c.obstacles.front());
        EXPECT_EQ(Shell(".dump"), bytes);
        EXPECT_TRUE(Hooks.Errors.empty()); // the engine was never asked
    }
}

TEST_F(RebuildTest, ALetterCaseChangeRenames)
{
    TKvSqliteTable &t = Table("p");
    std::vector<TRow> rows = Loaded(t);
    rows[1].Def->PutFieldName("NAME");
    // Both renames change letter case only; the child's foreign key follows to P.
    TKvTableRebuild(t, "P", Plan(rows)).Execute();
    EXPECT_EQ(t.TableName(), "P");
    EXPECT_EQ(Shell("select name from sqlite_master where type = 'table' and name like 'p';"
                    "select group_concat(name) from pragma_table_xinfo('p'); select * from child;"
                    "select \"table\" from pragma_foreign_key_list('child');"),
              "P\nid,NAME,qty,note\n1|c1\n2|c2\nP\n");
}

// KvStoredDefaultSql turns a default as the engine stores it back into statement text. Literals,
// signed numbers, NULL, CURRENT_TIMESTAMP and names stay, while an expression such as 1+2 gets
// parentheses, and so does "(1)", giving "((1))".
TEST(CreateTableSql, StoredDefaultsAndTypeNames)
{
    struct Default {
        const char *stored, *sql;
    } defaults[] = {
        {"", ""},
        {"5", "5"},
        {"-3", "-3"},
        {"+1.5", "+1.5"},
        {"'x''y'", "'x''y'"},
        {"X'00ff'", "X'00ff'"},
        {"NULL", "NULL"},
        {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"abc", "abc"},
        {"\"abc\"", "\"abc\""},
        {"datetime('now')", "(datetime('now'))"},
        {"1+2", "(1+2)"},
        {"'a' || 'b'", "('a' || 'b')"},
        {"- 3", "- 3"},
        {"(1)", "((1))"},
        // Never from the engine; kept from reshaping all the same.
        {"1) , x int", "'1) , x int'"},
        {"'x", "'''x'"},
    };
    for (const Default &d : defaults)
        EXPECT_EQ(KvStoredDefaultSql(d.stored), d.sql) << d.stored;

    // KvIsTypeName accepts words or a quoted name with at most two signed numbers in parentheses.
    // It refuses comments, commas outside parentheses, unbalanced quotes or parentheses,
    // non-numbers in parentheses, and words such as NOT NULL, CHECK and DEFAULT.
    struct Type {
        const char *type;
        bool ok;
    } types[] = {
        {"", true},
        {"INTEGER", true},
        {"varchar(20)", true},
        {"decimal(10, 2)", true},
        {"unsigned big int", true},
        {"num(-1, +2)", true},
        {"\"my type\"", true},
        {"'t'", true},
        {"double precision", true},
        {"int not null", false},
        {"text, x int", false},
        {"int)", false},
        {"varchar(10", false},
        {"varchar(a)", false},
        {"int /* c */", false},
        {"int -- c", false},
        {"\"x", false},
        {"x'", false},
        {"int check (0)", false},
        {"text default 1", false},
        {"varchar(1,2,3)", false},
        {"(5)", false},
    };
    for (const Type &t : types)
        EXPECT_EQ(KvIsTypeName(t.type), t.ok) << t.type;
}

// Hostile designer inputs: each default or type, the statement it gives (or the refusal), and what the
// engine makes of that statement. Two columns v and w: nothing typed for v may reach w or the table.
TEST(CreateTableSql, HostileDesignerInputs)
{
    struct Case {
        const char *type, *def;
        std::string line; // v's line of the statement, or the refusal's message
        std::string stored; // v's type and dflt_value as the engine reads them back
    } cases[] = {
        {"TEXT", "'x", "[v] TEXT DEFAULT '''x'", "TEXT|'''x'"},
        {"TEXT", "x'", "[v] TEXT DEFAULT 'x'''", "TEXT|'x'''"},
        {"TEXT", "\"x", "[v] TEXT DEFAULT '\"x'", "TEXT|'\"x'"},
        {"TEXT", "[x", "[v] TEXT DEFAULT '[x'", "TEXT|'[x'"},
        {"TEXT", "X'00", "[v] TEXT DEFAULT 'X''00'", "TEXT|'X''00'"},
        {"TEXT", "1)", "[v] TEXT DEFAULT '1)'", "TEXT|'1)'"},
        {"TEXT", "(1", "[v] TEXT DEFAULT '(1'", "TEXT|'(1'"},
        {"TEXT", "'x', [injected] text", "[v] TEXT DEFAULT '''x'', [injected] text'", "TEXT|'''x'', [injected] text'"},
        {"TEXT", "(1), check (0", "[v] TEXT DEFAULT '(1), check (0'", "TEXT|'(1), check (0'"},
        {"TEXT", "(1); drop table t", "[v] TEXT DEFAULT '(1); drop table t'", "TEXT|'(1); drop table t'"},
        {"TEXT", "1 /*", "[v] TEXT DEFAULT '1 /*'", "TEXT|'1 /*'"},
        {"TEXT", "(1 -- )", "[v] TEXT DEFAULT '(1 -- )'", "TEXT|'(1 -- )'"},
        {"TEXT", "(1 /* c */ + 2)", "[v] TEXT DEFAULT (1 /* c */ + 2)", "TEXT|1 /* c */ + 2"},
        {"TEXT", "'a' || 'b'", "[v] TEXT DEFAULT '''a'' || ''b'''", "TEXT|'''a'' || ''b'''"},
        {"TEXT", "NOT", "[v] TEXT DEFAULT 'NOT'", "TEXT|'NOT'"},
        {"TEXT", "primary", "[v] TEXT DEFAULT 'primary'", "TEXT|'primary'"},
        {"TEXT", "current_timestamp", "[v] TEXT DEFAULT current_timestamp", "TEXT|current_timestamp"},
        {"TEXT", "- 5", "[v] TEXT DEFAULT - 5", "TEXT|- 5"},
        {"int, injected text", "", "数据类型无效：int, injected text", ""},
        {"int)", "", "数据类型无效：int)", ""},
        {"varchar(10", "", "数据类型无效：varchar(10", ""},
        {"x'", "", "数据类型无效：x'", ""},
        {"int /*", "", "数据类型无效：int /*", ""},
        {"int primary key", "", "数据类型无效：int primary key", ""},
        {"text collate nocase", "", "数据类型无效：text collate nocase", ""},
        {"varchar(1.5)", "", "[v] varchar(1.5)", "varchar(1.5)|"},
        {"\"my type\"", "", "[v] \"my type\"", "my type|"},
        {"decimal(10, -2)", "", "[v] decimal(10, -2)", "decimal(10, -2)|"},
    };
    // The statement needs no connection; the engine sees it only through the shell, one file per
    // case.
    TKvSqliteDataBase db(nullptr, nullptr);
    db.PutIsMainDb(true);
    testsupport::TempDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.def);
        auto v = Column("v", c.type, c.def);
        auto w = Column("w", "int", "7");
        std::string sql;
        // On a refusal sql stays empty and the message is compared with the expected line.
        const std::string refusal = MessageOf([&] { sql = KvCreateTableSql(db, "t", {v.get(), w.get()}); });
        // An empty stored marks a case the designer must refuse before any statement is built.
        if (c.stored.empty()) {
            EXPECT_EQ(refusal, c.line);
            continue;
        }
        ASSERT_EQ(refusal, "<no exception>");
        // w's line is the same in every case, so nothing typed for v reached it.
        EXPECT_EQ(sql, "Create Table Main.[t](\r\n" + c.line + ",\r\n[w] int DEFAULT 7\r\n);");
        // Each statement runs in its own new file; one object in sqlite_master shows no extra
        // statement was run.
        EXPECT_EQ(testsupport::Sqlite3Shell(dir.File(std::to_string(++n) + ".db"),
                                            sql + "select type, dflt_value from pragma_table_xinfo('t');"
                                                  "select count(*) from sqlite_master;"),
                  c.stored + "\nINT|7\n1\n");
    }
}
