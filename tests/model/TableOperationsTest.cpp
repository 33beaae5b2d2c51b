/*
 * Runs the model's drop, empty and rename operations on real database files and checks each file
 * afterwards, mostly with the sqlite3 shell. The helpers hand-build table, index and trigger
 * objects instead of reading them from the file, so each test decides which objects the model
 * knows, including ones the file lacks. Later tests check that an object and its handles survive a
 * failed drop, that renames reach the file, and that a designer given through the hooks can add a
 * table or rebuild one.
 */
#include "HostileNames.h"
#include "ModelFixture.h"
#include "model/KvSqliteTable.h"
#include "model/KvTableRebuild.h"
#include "base/Exception.h"

namespace {
// PutIsView and PutTableName run before db takes the object: on an object not yet in a database
// PutTableName only stores the name, as RenamingATable shows.
TKvSqliteTable *AddTable(TKvSqliteDataBase &db, const std::string &name, bool view = false)
{
    auto table = std::make_unique<TKvSqliteTable>(&db);
    table->PutIsView(view);
    table->PutTableName(name);
    return db.AddTable(std::move(table));
}

TKvSqliteIndex *AddIndex(TKvSqliteTable &table, const std::string &name)
{
    auto index = std::make_unique<TKvSqliteIndex>(&table);
    index->PutIndexName(name);
    return table.Indexes.Add(name, std::move(index));
}

TKvSqliteTrigger *AddTrigger(TKvSqliteTable &table, const std::string &name)
{
    auto trigger = std::make_unique<TKvSqliteTrigger>(&table);
    trigger->PutTriggerName(name);
    return table.Triggers.Add(name, std::move(trigger));
}

// Every object of the file as "type|name|rows" lines (rows of tables only), in a fixed order.
std::string Inventory(const std::string &file)
{
    // Ordered by type and name and followed by each hostile table's row count, so two files
    // compare as one string.
    std::string sql = "select type, name from sqlite_master order by type, name;";
    for (const std::string &n : hostile::TableNames())
        sql += "select count(*) from " + hostile::ShellName(n) + ";";
    return testsupport::Sqlite3Shell(file, sql);
}
} // namespace

// Each operation on each hostile object touches exactly that object: the file afterwards equals a copy
// on which the sqlite3 shell did the same thing to the same name.
TEST_F(ModelTest, HostileNamesAreTouchedExactly)
{
    const std::string script = hostile::Script();
    for (const std::string &name : hostile::TableNames()) {
        const std::string q = hostile::ShellName(name);
        struct Op {
            const char *what;
            std::function<bool(TKvSqliteDataBase &)> model;
            std::string shell;
        } ops[] = {
            {"empty", [&](TKvSqliteDataBase &db) { return AddTable(db, name)->EmptyTable(); }, "delete from " + q},
            {"drop table", [&](TKvSqliteDataBase &db) { return AddTable(db, name)->Delete(); }, "drop table " + q},
            {"drop view", [&](TKvSqliteDataBase &db) { return AddTable(db, name + "_v", true)->Delete(); },
             "drop view " + hostile::ShellName(name + "_v")},
            {"drop index", [&](TKvSqliteDataBase &db) { return AddIndex(*AddTable(db, name), name + "_i")->Delete(); },
             "drop index " + hostile::ShellName(name + "_i")},
            {"drop trigger",
             [&](TKvSqliteDataBase &db) { return AddTrigger(*AddTable(db, name), name + "_g")->Delete(); },
             "drop trigger " + hostile::ShellName(name + "_g")},
            {"rename",
             [&](TKvSqliteDataBase &db) {
                 AddTable(db, name)->PutTableName(name + "]' 新");
                 return true;
             },
             "alter table " + q + " rename to " + hostile::ShellName(name + "]' 新")},
        };
        for (const Op &op : ops) {
            SCOPED_TRACE(name + ": " + op.what);
            // &op - ops is the operation's place in ops, giving each operation its own pair of
            // files.
            const std::string mine = MakeDb("mine-" + std::to_string(&op - ops) + ".db", script);
            // The shell's copy runs the same script plus the same change, spelled with the shell's
            // quoting of the name.
            const std::string theirs = MakeDb("theirs-" + std::to_string(&op - ops) + ".db", script + op.shell + ";");
            TKvSqliteDataBase *db = Pool.RegisterDb(mine, "", "");
            EXPECT_TRUE(op.model(*db));
            // The message is built only when the check fails, so front() is read only when there
            // is an error.
            EXPECT_TRUE(Hooks.Errors.empty()) << Hooks.Errors.front();
            ASSERT_TRUE(Pool.UnRegisterDb(db));
            EXPECT_EQ(Inventory(mine), Inventory(theirs));
            std::filesystem::remove(mine);
            std::filesystem::remove(theirs);
        }
    }
}

TEST_F(ModelTest, DroppingFreesTheObjectOnlyAfterSuccess)
{
    TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("a.db", "create table t(a); create index i on t(a);"
                                                           "create view v as select * from t;"),
                                            "a", "");
    // ghost exists only in the model, never in the file, so every change of it must fail.
    TKvSqliteTable *t = AddTable(*db, "t");
    TKvSqliteTable *v = AddTable(*db, "v", true);
    TKvSqliteTable *ghost = AddTable(*db, "ghost");
    TKvSqliteIndex *i = AddIndex(*t, "i");
    t->PutIndexCount(1);
    // Each handle reads false once its object is freed, which tells a freed object from a kept
    // one.
    const TKvHandle<TKvSqliteTable> tHandle(t), vHandle(v), ghostHandle(ghost);
    const TKvHandle<TKvSqliteIndex> iHandle(i);

    EXPECT_THROW(ghost->Delete(), EAbort);
    EXPECT_EQ(Hooks.Errors, std::vector<std::string>{"no such table: ghost"});
    EXPECT_TRUE(ghostHandle);
    // The failed drop keeps ghost in the model: TableCount is still 2, t and ghost, with v counted
    // among the views.
    EXPECT_EQ(db->TableCount(), 2);

    EXPECT_TRUE(i->Delete());
    EXPECT_FALSE(iHandle);
    EXPECT_EQ(t->Indexes.Count(), 0);
    EXPECT_EQ(t->IndexCount(), 1); // until the index list is read again

    ASSERT_EQ(db->ViewCount(), 1);
    EXPECT_TRUE(v->Delete());
    EXPECT_FALSE(vHandle);
    EXPECT_EQ(db->ViewCount(), 0);

    // Dropping t leaves ghost first in the list, and the file holds no object at all afterwards.
    db->Delete(t);
    EXPECT_FALSE(tHandle);
    EXPECT_EQ(db->indexofTable(ghost), 0);
    EXPECT_EQ(Shell(db->DbFilePath(), "select count(*) from sqlite_master;"), "0\n");

    // With the database closed, Delete and EmptyTable answer false instead of throwing, and ghost
    // stays.
    ASSERT_TRUE(db->Close());
    EXPECT_FALSE(ghost->Delete());
    EXPECT_FALSE(ghost->EmptyTable());
    EXPECT_TRUE(ghostHandle);
}

TEST_F(ModelTest, RenamingATable)
{
    const std::string file = MakeDb("a.db", "create table Shop(a); insert into Shop values(1);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "a", "");
    TKvSqliteTable *t = AddTable(*db, "Shop");
    t->PutTableName("SHOP"); // letter case only: renamed in two steps
    EXPECT_EQ(t->TableName(), "SHOP");
    EXPECT_EQ(db->Tables.Find("SHOP"), t);
    EXPECT_EQ(Shell(file, "select name from sqlite_master; select * from Shop;"), "SHOP\n1\n");
    t->PutTableName("Store");
    EXPECT_EQ(t->TableName(), "Store");
    EXPECT_EQ(db->Tables.Find("Store"), t);
    EXPECT_EQ(Shell(file, "select name from sqlite_master; select * from Store;"), "Store\n1\n");

    EXPECT_THROW(t->PutTableName("sqlite_bad"), EAbort); // the engine refuses: the object keeps its name
    EXPECT_EQ(t->TableName(), "Store");

    auto fresh = std::make_unique<TKvSqliteTable>(db); // a new object only stores its name
    fresh->PutTableName("New");
    EXPECT_EQ(fresh->TableName(), "New");
    EXPECT_EQ(Shell(file, "select count(*) from sqlite_master;"), "1\n");
}

namespace {
// A designer that answers as told: it may add a table, or rebuild the one it modifies.
class TDesignerHooks : public TRecordingHooks {
public:
    bool Confirm = true;
    bool Rebuild = false;
    // Counts the fields that had a shadow when the designer opened the table.
    int ShadowsSeen = 0;
    bool DesignNewTable(TKvSqliteDataBase &db) override
    {
        if (Confirm)
            AddTable(db, "made");
        return Confirm;
    }
    bool DesignExistingTable(TKvSqliteTable &table) override
    {
        // For t(a, b) both fields carry a shadow, so one call adds 2.
        for (int i = 0; i < table.FieldCount(); ++i)
            ShadowsSeen += table.FieldItems(i)->Shadow() != nullptr;
        if (Rebuild) {
            auto copies = table.MakeWorkingCopies();
            copies[1]->PutDataType("int");
            // Column 1 is retyped to int, both copies keep their loaded columns a and b as
            // sources, and the table becomes rebuilt.
            TKvTableRebuild(table, "rebuilt", {{copies[0].get(), "a"}, {copies[1].get(), "b"}}).Execute();
        }
        return Confirm;
    }
};
} // namespace

TEST_F(ModelTest, TableDesignerThroughTheHooks)
{
    TDesignerHooks designer;
    SetKvHooks(&designer);
    TKvSqliteDataBase *db = Pool.RegisterDb(MakeDb("a.db", "create table t(a int not null, b text);"), "a", "");
    db->RefreshTables();
    // CreateTable gives the table the designer added, or nullptr when it declines.
    EXPECT_EQ(db->CreateTable()->TableName(), "made");
    designer.Confirm = false;
    EXPECT_EQ(db->CreateTable(), nullptr);

    TKvSqliteTable *t = db->Tables.Find("t");
    t->RefreshTableInfo();
    bool recreated = true;
    // recreated starts true so the check shows ModifyTable wrote false into it.
    EXPECT_EQ(t->ModifyTable(recreated), t);
    EXPECT_FALSE(recreated);
    EXPECT_EQ(designer.ShadowsSeen, 2);

    const auto copies = t->MakeWorkingCopies();
    ASSERT_EQ(copies.size(), 2u);
    // A working copy has no owner, so editing it leaves the table's field alone; DataTypeStr joins
    // type and NOT NULL.
    EXPECT_EQ(copies[0]->Owner(), nullptr);
    EXPECT_EQ(copies[0]->DataTypeStr(), "int NOT NULL");
    EXPECT_FALSE(copies[0]->IsModified());
    copies[0]->PutNotNull(false);
    EXPECT_TRUE(copies[0]->IsModified());

    designer.Rebuild = true;
    designer.Confirm = true;
    EXPECT_EQ(t->ModifyTable(recreated), t); // a rebuild keeps the object, which the tree node holds
    EXPECT_FALSE(recreated);
    EXPECT_EQ(db->Tables.Find("rebuilt"), t);
    EXPECT_EQ(t->FieldItems(1)->DataType(), "int");
    // Put the fixture's hooks back before designer goes out of scope.
    SetKvHooks(&Hooks);
}
