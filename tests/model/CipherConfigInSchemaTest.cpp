// A database's own schema may call the engine's cipher-configuration function, planted there by another
// program: a CHECK, a column DEFAULT, a generated column, an expression or partial index. The engine's
// authorizer is never asked about those, so the function itself refuses on every connection of the
// program: writing to (or reading) such a table is refused with the key message, the rest of the
// database stays usable, and a password set afterwards is the one another program opens the file with.
#include "BackupFixture.h"
#include "ModelFixture.h"
#include "dac/DbQuery.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteError.h"

#include <algorithm>
#include <string>

namespace {

using backuptest::KeyedAnswer;

const char *const ChangesTheCipher = "sqlite3mc_config('default:cipher','rc4')";

struct TPlanted {
    const char *name;
    std::string schema; // creates table h
    bool readRefused; // a plain read of h calls the function
};

std::string WithCall(const char *pattern)
{
    std::string s(pattern);
    for (size_t at; (at = s.find('@')) != std::string::npos;)
        s.replace(at, 1, ChangesTheCipher);
    return s;
}

const TPlanted Planted[] = {
    {"check", WithCall("create table h(a, b check (@ > 0))"), false},
    {"default", WithCall("create table h(a, b default (@))"), false},
    {"stored generated", WithCall("create table h(a, b as (@) stored)"), false},
    {"virtual generated", WithCall("create table h(a, b as (@) virtual)"), true},
    {"expression index", WithCall("create table h(a); create index hi on h(@)"), false},
    {"partial index", WithCall("create table h(a); create index hi on h(a) where @ > 0"), false},
};

// Plants schema with rows by another program, through the project's engine, whose function really runs.
void Plant(const std::string &file, const std::string &schema)
{
    backuptest::Python(R"(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
db = ctypes.c_void_p()
assert lib.sqlite3_open(sys.argv[2].encode(), ctypes.byref(db)) == 0
sql = (sys.argv[3] + ';' +
       'create table t(a integer primary key, b text);'
       'with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000)'
       ' insert into t select i, hex(randomblob(40)) from n;'
       'insert into h(a) values (1), (2), (3);')
assert lib.sqlite3_exec(db, sql.encode(), None, None, None) == 0
assert lib.sqlite3_close(db) == 0
)",
                       {testsupport::ProjectEngine(), file, schema});
}

// Integrity and the rows of t and h, read by another program with key on a fresh default connection.
std::string Whole(const std::string &file, const std::string &key)
{
    return backuptest::IntegrityAnd(file, key, "(select count(*) from t) || ' ' || (select count(a) from h)");
}

class CipherConfigInSchemaTest : public ModelTest {};

TEST_F(CipherConfigInSchemaTest, APlantedCallIsRefusedAndThePasswordSetOpensTheFile)
{
    for (const TPlanted &planted : Planted)
        for (const bool written : {true, false}) {
            SCOPED_TRACE(std::string(planted.name) + (written ? ", written to" : ", never written"));
            std::string name = planted.name;
            std::replace(name.begin(), name.end(), ' ', '-');
            name += written ? "-w" : "-n";
            const std::string file = Dir.File(name + ".db");
            Plant(file, planted.schema);
            TKvSqliteDataBase *db = Pool.RegisterDb(file, name, "");
            ASSERT_NE(db, nullptr);
            if (written) {
                Hooks.Errors.clear();
                MessageOf([&] { db->ExecSql("insert into h(a) values (4)"); });
                EXPECT_EQ(Hooks.Errors, std::vector<std::string>{LiteMsg::KeyChangeBySql});
                // An update calls the function only where the engine recomputes what names it.
                Hooks.Errors.clear();
                MessageOf([&] { db->ExecSql("update h set a = a + 10"); });
                for (const std::string &error : Hooks.Errors)
                    EXPECT_EQ(error, LiteMsg::KeyChangeBySql);
                Hooks.Errors.clear();
                TDbQuery read(&db->LiveConnection());
                read.SQL.SetText("select * from h");
                MessageOf([&] {
                    read.Open();
                    read.Last();
                });
                EXPECT_EQ(Hooks.Errors, planted.readRefused ? std::vector<std::string>{LiteMsg::KeyChangeBySql}
                                                            : std::vector<std::string>{});
                read.Close();
                Hooks.Errors.clear();
            }
            // The rest of the database is usable, and VACUUM copies the planted table as it is.
            ASSERT_TRUE(db->ExecSql("insert into t(b) values ('more')"));
            EXPECT_TRUE(db->VaccumDb());
            db->ReSetPwd("secret");
            EXPECT_TRUE(Hooks.Errors.empty()) << Hooks.Errors.front();
            EXPECT_EQ(Whole(file, "secret"), "ok 10001 3\n");
            // The program's own next open, under the password it set.
            ASSERT_TRUE(db->Close());
            ASSERT_TRUE(db->Open("secret"));
            TDbQuery count(&db->LiveConnection());
            count.SQL.SetText("select count(*) from t");
            count.Open();
            EXPECT_EQ(count.Fields(0).AsInteger(), 10001);
            count.Close();
            ASSERT_TRUE(db->Close());
        }
}

// Statements, views and triggers that call the function are refused the same way.
TEST_F(CipherConfigInSchemaTest, ViewsAndTriggersCallingItAreRefused)
{
    const std::string file = MakeDb("v.db", "create table t(a); insert into t values (1);");
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "v", "");
    ASSERT_TRUE(db->ExecSql(WithCall("create view v as select @ as c")));
    ASSERT_TRUE(db->ExecSql(WithCall("create trigger g after insert on t begin select @; end")));
    for (const char *sql : {"select * from v", "insert into t values (2)", "select sqlite3mc_config('cipher')",
                            "select SQLITE3MC_CONFIG('default:cipher', 'rc4', 1)"}) {
        SCOPED_TRACE(sql);
        Hooks.Errors.clear();
        TDbQuery q(&db->LiveConnection());
        q.SQL.SetText(sql);
        MessageOf([&] { q.Open(); });
        EXPECT_EQ(Hooks.Errors, std::vector<std::string>{LiteMsg::KeyChangeBySql});
    }
    Hooks.Errors.clear();
    db->ReSetPwd("secret");
    EXPECT_TRUE(Hooks.Errors.empty());
    EXPECT_EQ(KeyedAnswer(file, "secret", "select count(*) from t"), "1\n");
}

// A plain backup holding a planted table, restored onto a keyed database: refused, or restored whole under
// the registered key.
TEST_F(CipherConfigInSchemaTest, APlantedBackupRestoredOntoAKeyedDatabase)
{
    for (const TPlanted &planted : Planted) {
        SCOPED_TRACE(planted.name);
        const std::string source = Dir.File("source.db");
        std::filesystem::remove(source);
        Plant(source, planted.schema);
        const std::string back = Dir.File("planted.bak");
        backuptest::PythonBackup("VelqorSqliteDbBackUpFile", source, back);

        const std::string file = Dir.File("keyed.db");
        std::filesystem::remove(file);
        TKvSqliteDataBase *db = Pool.CreateDb(file, "keyed", "secret");
        ASSERT_TRUE(db->ExecSql("create table t(a integer primary key, b text)"));
        ASSERT_TRUE(db->ExecSql("insert into t(b) values ('mine')"));
        Hooks.Errors.clear();
        if (db->RestoreDb(back)) {
            EXPECT_EQ(Whole(file, "secret"), "ok 10000 3\n");
        } else {
            EXPECT_FALSE(Hooks.Errors.empty());
            EXPECT_EQ(KeyedAnswer(file, "secret", "select count(*) from t"), "1\n");
        }
        EXPECT_EQ(KeyedAnswer(file, "secret", "pragma integrity_check"), "ok\n");
        ASSERT_TRUE(db->UnRegister());
    }
}

} // namespace
