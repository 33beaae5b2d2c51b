/*
 * Tests how the model reads a database's schema: the table and view lists, each table's columns,
 * indexes and triggers, and when cached lists are read again. Each test makes a file with the
 * sqlite3 shell through the fixture, registers or creates it in the pool, and compares the model's
 * lists with what the script made. Index and trigger counts can lag behind the database until
 * RefreshIndexInfo or RefreshTriggers runs. Two tests change the file with a second shell run to
 * check that the model picks the change up. One test traces statements to count schema-version
 * reads.
 */
#include "HostileNames.h"
#include "ModelFixture.h"
#include "StatementTrace.h"

namespace {
// Keeps list order, so each comparison also checks the order in which tables are listed.
std::vector<std::string> Names(const TKvOwnedList<TKvSqliteTable> &list)
{
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i)
        r.push_back(list.Items(i)->TableName());
    return r;
}
} // namespace

TEST_F(ModelTest, AnEmptyDatabaseHasTheTwoSchemaTables)
{
    TKvSqliteDataBase *db = Pool.CreateDb(Dir.File("new.db"), "new", "");
    db->RefreshTables();
    // A new file lists only the two schema tables, and RefreshViews returns false because there is
    // no view.
    EXPECT_EQ(Names(db->Tables), (std::vector<std::string>{"sqlite_master", "sqlite_temp_master"}));
    EXPECT_FALSE(db->RefreshViews());
    TKvSqliteTable *master = db->GetTables(0);
    EXPECT_TRUE(master->IsSystemTable());
    // The DDL is fixed text joined with CRLF, not read from the engine.
    EXPECT_EQ(
        master->DDLSql(),
        "CREATE TABLE sqlite_master (\r\ntype Text,\r\nname Text,\r\ntbl_name Text,\r\nrootpage integer,\r\nsql Text\r\n);");
    master->RefreshTableInfo();
    // The second call must not add more fields, so a repeated read replaces the first one.
    master->RefreshTableInfo();
    ASSERT_EQ(master->FieldCount(), 5);
    EXPECT_EQ(master->FieldItems(3)->FieldName(), "rootpage");
    // The DDL declares rootpage as "integer", yet the field reports "int".
    EXPECT_EQ(master->FieldItems(3)->DataType(), "int");
    EXPECT_EQ(db->GetViews(0), nullptr);
    // An index past the end of the list gives nullptr; here index 2 is one past the two schema
    // tables.
    EXPECT_EQ(db->GetTables(2), nullptr);

    ASSERT_TRUE(db->Close());
    db->RefreshTables(); // a closed database reads nothing
    EXPECT_EQ(db->TableCount(), 0);
}

TEST_F(ModelTest, HostileNamesAreReadCompletely)
{
    // The "analyze" adds sqlite_stat1, which the expected list puts after all hostile names.
    TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("h.db", hostile::Script() + "analyze;"), "h", "");
    db->RefreshTables();
    std::vector<std::string> expected = {"sqlite_master", "sqlite_temp_master"};
    for (const std::string &n : hostile::TableNames())
        expected.push_back(n);
    expected.push_back("sqlite_stat1");
    EXPECT_EQ(Names(db->Tables), expected);
    ASSERT_TRUE(db->RefreshViews());
    // One view per hostile name, matched by position k below.
    ASSERT_EQ(db->ViewCount(), static_cast<int>(hostile::TableNames().size()));

    for (size_t k = 0; k < hostile::TableNames().size(); ++k) {
        const std::string &n = hostile::TableNames()[k];
        SCOPED_TRACE(n);
        TKvSqliteTable *t = db->Tables.Find(n);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->IsSystemTable());
        EXPECT_EQ(t->IndexCount(), 1);
        EXPECT_EQ(t->TriggerCount(), 1);
        EXPECT_EQ(t->FieldCount(), 0); // columns come on request
        t->RefreshTableInfo();
        ASSERT_EQ(t->FieldCount(), 2);
        EXPECT_EQ(t->FieldItems(0)->FieldName(), "id");
        EXPECT_TRUE(t->FieldItems(0)->IsPrimaryKey());
        EXPECT_EQ(t->FieldItems(1)->FieldName(), n + " c");
        EXPECT_EQ(t->FindField(n + " c"), t->FieldItems(1));
        EXPECT_EQ(t->FieldItems(1)->DataType(), "text");

        t->RefreshIndexInfo();
        ASSERT_EQ(t->Indexes.Count(), 1);
        EXPECT_EQ(t->IndexItems(0)->IndexName(), n + "_i");
        // Page 1 holds the schema table, so a real index has a root page above 1.
        EXPECT_GT(t->IndexItems(0)->RootPage(), 1);
        t->RefreshTriggers();
        ASSERT_EQ(t->Triggers.Count(), 1);
        EXPECT_EQ(t->TriggerItems(0)->TriggerName(), n + "_g");
        EXPECT_EQ(t->TriggerItems(0)->sql().substr(0, 14), "CREATE TRIGGER");

        TKvSqliteTable *v = db->GetViews(static_cast<int>(k));
        EXPECT_EQ(v->TableName(), n + "_v");
        EXPECT_TRUE(v->IsView());
        v->RefreshTableInfo(); // a view's columns come from the engine only
        EXPECT_EQ(v->FieldCount(), 0);
        v->RefreshViewInfo();
        ASSERT_EQ(v->FieldCount(), 2);
        EXPECT_EQ(v->FieldItems(1)->FieldName(), n + " c");
        // A view's columns carry no declared type here.
        EXPECT_EQ(v->FieldItems(1)->DataType(), "");
    }
    TKvSqliteTable *stat = db->Tables.Find("sqlite_stat1");
    EXPECT_TRUE(stat->IsSystemTable());
    EXPECT_EQ(stat->IndexCount(), 0);
    // Reading every hostile name must not report anything through the hooks.
    EXPECT_TRUE(Hooks.Errors.empty());

    // Nothing stays active on the connection after reading.
    EXPECT_TRUE(db->VaccumDb());
}

TEST_F(ModelTest, DroppedIndexStaysCountedUntilReadAgain)
{
    TKvSqliteDataBase *db =
        Pool.RegisterDb(MakeDb("a.db", "create table t(a unique, b); create index i on t(b);"), "a", "");
    db->RefreshTables();
    TKvSqliteTable *t = db->Tables.Find("t");
    EXPECT_EQ(t->IndexCount(), 2); // the engine's own index for UNIQUE counts too
    t->RefreshIndexInfo();
    ASSERT_NE(t->Indexes.Find("i"), nullptr);
    // Delete removes the index from the file, but the count stays at 2 until the list is read
    // again.
    EXPECT_TRUE(t->Indexes.Find("i")->Delete());
    EXPECT_EQ(t->IndexCount(), 2);
    t->RefreshIndexInfo();
    EXPECT_EQ(t->IndexCount(), 1);
    // Only the engine's UNIQUE index is left.
    EXPECT_EQ(t->IndexItems(0)->IndexName(), "sqlite_autoindex_t_1");
}

// The trigger names "TAB" while the table is "Tab", so matching by table must ignore ASCII letter
// case; "表Ab" against "表aB" checks this next to non-ASCII letters.
TEST_F(ModelTest, TriggersNamingTheirTableInAnotherCaseAreListed)
{
    // The engine stores a trigger's table name as the CREATE TRIGGER text spells it.
    TKvSqliteDataBase *db = Pool.RegisterDb(
        MakeDb("c.db", "create table Tab(a); create index i on TAB(a);"
                       "create trigger g after insert on TAB begin select 1; end;"
                       "create table 表Ab(a); create trigger g2 after insert on 表aB begin select 1; end;"),
        "c", "");
    db->RefreshTables();
    TKvSqliteTable *t = db->Tables.Find("Tab");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IndexCount(), 1);
    EXPECT_EQ(t->TriggerCount(), 1);
    t->RefreshTriggers();
    ASSERT_EQ(t->Triggers.Count(), 1);
    EXPECT_EQ(t->TriggerItems(0)->TriggerName(), "g");

    TKvSqliteTable *c = db->Tables.Find("表Ab");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->TriggerCount(), 1);
    c->RefreshTriggers();
    EXPECT_EQ(c->Triggers.Count(), 1);
}

// The index and trigger lists are read once per schema version: a change made by another program is
// seen at the next read, without a refresh of the table list.
TEST_F(ModelTest, SchemaChangedByAnotherProgramIsReadAgain)
{
    const std::string file = MakeDb("e.db", "create table t(a, b); create index i on t(a);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "e", "");
    db->RefreshTables();
    TKvSqliteTable *t = db->Tables.Find("t");
    t->RefreshIndexInfo();
    t->RefreshTriggers();
    EXPECT_EQ(t->IndexCount(), 1);
    EXPECT_EQ(t->TriggerCount(), 0);
    int status = -1;
    // A second program changes the schema version; the model has to notice this without a new
    // RefreshTables.
    testsupport::Sqlite3Shell(file, "create index j on t(b); create trigger g after insert on t begin select 1; end;",
                              &status);
    ASSERT_EQ(status, 0);
    t->RefreshIndexInfo();
    t->RefreshTriggers();
    EXPECT_EQ(t->IndexCount(), 2);
    EXPECT_EQ(t->TriggerCount(), 1);
}

// A refresh of many tables reads the schema version once; after it, a single table's read checks it
// again and so sees a change made in between.
TEST_F(ModelTest, ARefreshOfManyTablesReadsTheSchemaVersionOnce)
{
    const std::string file =
        MakeDb("f.db", "create table a(x); create index ai on a(x); create table b(x);"
                       "create table c(x); create trigger cg after insert on c begin select 1; end;");
    // Records every statement run, so that reads of the schema version can be counted.
    testsupport::StatementTrace trace;
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "f", "");
    const auto versionReads = [&] { return trace.StartingWith("PRAGMA main.schema_version").size(); };
    // Taken after registration, so reads made by RegisterDb are not counted.
    const size_t before = versionReads();
    {
        TKvSchemaRefresh refresh(*db);
        db->RefreshTables();
        for (const char *name : {"a", "b", "c"}) {
            db->Tables.Find(name)->RefreshIndexInfo();
            db->Tables.Find(name)->RefreshTriggers();
        }
    }
    EXPECT_EQ(versionReads() - before, 1u);
    EXPECT_EQ(db->Tables.Find("a")->IndexCount(), 1);
    EXPECT_EQ(db->Tables.Find("c")->TriggerCount(), 1);
    int status = -1;
    testsupport::Sqlite3Shell(file, "create index bi on b(x);", &status);
    ASSERT_EQ(status, 0);
    // Outside the scope, a single-table read checks the version again, which counts as the second
    // read and finds index bi.
    db->Tables.Find("b")->RefreshIndexInfo();
    EXPECT_EQ(db->Tables.Find("b")->IndexCount(), 1);
    EXPECT_EQ(versionReads() - before, 2u);
}
