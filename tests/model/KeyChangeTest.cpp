// A key change with a statement of the connection open would leave a file that opens under neither key:
// the program's key change refuses then, before the engine is called, and the file stays as it was. Once
// the reader's statement is finished, the key changes and every row is there under the new key. SQL text
// never changes a key, whatever precedes the pragma and whether it runs or is only checked; a key change
// the engine refuses leaves a connection that writes the file whole.
#include "BackupFixture.h"
#include "KeyPragmaForms.h"
#include "ScriptFixture.h"
#include "dac/DbConnection.h"
#include "dac/DbQuery.h"
#include "dac/DbTable.h"
#include "model/KvQuote.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteCall.h"
#include "sqlite/LiteConnection.h"
#include "sqlite/LiteError.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using backuptest::KeyedAnswer;

// Ten thousand rows: far more than one block of the readers below.
const char *const TenThousandRows = "create table t(a integer primary key, b text);"
                                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000)"
                                    " insert into t select i, 'row ' || i from n;";

class KeyChangeTest : public ModelTest {
protected:
    // The file opens without a key and holds every row, whole.
    void ExpectPlainAndWhole(const std::string &file)
    {
        EXPECT_EQ(Shell(file, "pragma integrity_check; select count(*) from t;"), "ok\n10000\n");
    }
};

TEST_F(KeyChangeTest, TheProgramsKeyChangeRefusesWhileADataSetIsPartlyRead)
{
    const std::string file = MakeDb("k.db", TenThousandRows);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "k", "");
    TDbConnection &connection = db->LiveConnection();
    TDbTable table(&connection);
    table.TableName = "t";
    table.SetFetchRows(500);
    table.Open();
    ASSERT_FALSE(table.RecordSet().Fetched());

    const std::string refused = LiteMsg::KeyChangeWhileReading;
    struct Way {
        const char *name;
        std::function<std::string()> change; // what the caller is told
    } ways[] = {
        {"ReSetPwd", [&] { return MessageOf([&] { db->ReSetPwd("secret"); }); }},
        {"ResetPassWord",
         [&] {
             std::string reason;
             EXPECT_FALSE(connection.ResetPassWord("secret", &reason));
             return reason;
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const std::string told = way.change();
        EXPECT_NE(told.find(refused), std::string::npos) << told;
        EXPECT_FALSE(db->HasPwd());
        ExpectPlainAndWhole(file);
    }
    // The reader was left alone: it goes on to the end.
    table.Last();
    EXPECT_EQ(table.RecordCount(), 10000);
}

TEST_F(KeyChangeTest, AFinishedStatementLetsTheKeyChangeKeepEveryRow)
{
    const std::string file = MakeDb("k.db", TenThousandRows);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "k", "");
    TDbTable table(&db->LiveConnection());
    table.TableName = "t";
    table.SetFetchRows(500);
    table.Open();
    table.FinishStatement();
    // The rows read stay, and count as all there is until the table is opened again.
    EXPECT_TRUE(table.RecordSet().Fetched());
    EXPECT_EQ(table.RecordCount(), 500);
    EXPECT_EQ(table.Fields(1).AsString(), "row 1");

    db->ReSetPwd("secret");
    EXPECT_TRUE(Hooks.Errors.empty());
    EXPECT_EQ(KeyedAnswer(file, "secret", "pragma integrity_check;"), "ok\n");
    EXPECT_EQ(KeyedAnswer(file, "secret", "select count(*) from t;"), "10000\n");
    EXPECT_NE(Shell(file, "select count(*) from t;").find("not a database"), std::string::npos);
    table.Close();
    table.Open();
    table.Last();
    EXPECT_EQ(table.RecordCount(), 10000);
}

// The engine changes the key while it prepares a key pragma, behind EXPLAIN too; on an open connection
// `PRAGMA key` swaps the key at once, and the next write with a read open leaves a file no key opens. No
// way of running or checking SQL text changes a key, on a registered database's connection with a reader
// partly read or with nothing open, keyed or not, nor on an attached file through the in-memory database:
// the user is told where keys change, a write follows while the reader is still open, and the file opens
// under its registered key with every row.
TEST_F(KeyChangeTest, SqlTextNeverChangesAKey)
{
    const std::string refused = LiteMsg::KeyChangeBySql;

    // What the user is told of sql, each way SQL text reaches the engine.
    struct Way {
        const char *name;
        std::function<std::string(TDbConnection &, const std::string &)> told;
    } ways[] = {
        {"ExecSqlCommand",
         [&](TDbConnection &c, const std::string &sql) {
             Hooks.Errors.clear();
             const std::string raised = MessageOf([&] { c.ExecSqlCommand(sql); });
             return Hooks.Errors.empty() ? raised : Hooks.Errors.front();
         }},
        {"query",
         [&](TDbConnection &c, const std::string &sql) {
             Hooks.Errors.clear();
             TDbQuery query(&c);
             query.SQL.SetText(sql);
             const std::string raised = MessageOf([&] { query.ExecSQL(); });
             return Hooks.Errors.empty() ? raised : Hooks.Errors.front();
         }},
        {"batch",
         [&](TDbConnection &c, const std::string &sql) {
             std::string message;
             EXPECT_FALSE(TLiteBatch::RunQuietly(*c.Provider(), "select 1; " + sql + "; select 2;", message));
             return message;
         }},
        {"check",
         [&](TDbConnection &c, const std::string &sql) {
             std::string message;
             EXPECT_FALSE(c.ParserSql(sql, message));
             return message;
         }},
        {"batch check",
         [&](TDbConnection &c, const std::string &sql) {
             TLiteBatch batch("select 1; " + sql + "; select 2;");
             batch.CheckOnly = true;
             std::string refusals;
             for (TLiteBatch::TStep step; (step = batch.Next(*c.Provider())) != TLiteBatch::bsEnd;)
                 if (step == TLiteBatch::bsRefused)
                     refusals += batch.ErrorMessage();
             return refusals;
         }},
    };
    // integrity and rows of a file, read with key by another program
    for (const std::string key : {"", "old"}) {
        SCOPED_TRACE(key.empty() ? "unkeyed" : "keyed");
        const std::string file = MakeDb("k" + key + ".db", TenThousandRows);
        TKvSqliteDataBase *db = Pool.RegisterDb(file, "k" + key, "");
        if (!key.empty())
            db->ReSetPwd(key);
        const std::string attached = MakeDb("m" + key + ".db", TenThousandRows);
        TDbConnection &memory = *Pool.MemoryConnection();
        ASSERT_TRUE(Pool.MemoryDb()->ExecSql("ATTACH " + KvQuoteText(attached) + " AS m"));
        int rows = 10000;
        for (const bool reading : {true, false}) {
            TDbTable table(&db->LiveConnection());
            table.TableName = "t";
            table.SetFetchRows(500);
            if (reading) {
                table.Open();
                ASSERT_FALSE(table.RecordSet().Fetched());
            }
            for (const Way &way : ways) {
                SCOPED_TRACE(std::string(reading ? "reading, " : "nothing open, ") + way.name);
                for (const char *sql : KeyPragmaForms) {
                    SCOPED_TRACE(sql);
                    EXPECT_EQ(way.told(db->LiveConnection(), sql), refused);
                    // A write while the reader is still open: it would put page 1 under a swapped key.
                    ASSERT_TRUE(db->ExecSql("insert into t(b) values ('written')"));
                    ++rows;
                    EXPECT_EQ(db->HasPwd(), !key.empty());
                    if (!reading) {
                        SCOPED_TRACE("attached on the in-memory database");
                        for (const char *onAttached : {"explain pragma m.rekey='z'", "pragma m.key='z'"})
                            EXPECT_EQ(way.told(memory, onAttached), refused);
                    }
                }
                // Read by another program after each way's writes: a swapped key shows from then on.
                EXPECT_EQ(backuptest::IntegrityAnd(file, key), "ok " + std::to_string(rows) + "\n");
            }
            if (reading) {
                table.Last();
                EXPECT_GE(table.RecordCount(), 10000);
            }
        }
        ASSERT_TRUE(Pool.MemoryDb()->ExecSql("insert into m.t(b) values ('written')"));
        ASSERT_TRUE(Pool.MemoryDb()->ExecSql("DETACH m"));
        EXPECT_EQ(backuptest::IntegrityAnd(attached, ""), "ok 10001\n");
    }
}

// On the connections of registered databases, SQL text may not change how the next key is applied: a
// cipher set by SQL would make the program's own key change write a file its password no longer opens.
// Asked without a value, the settings still answer. A connection made without that guard may still set a
// cipher pragma, but no connection runs the cipher-configuration function.
TEST_F(KeyChangeTest, KeySettingsBySqlAreRefusedOnRegisteredDatabases)
{
    const char *const settings[] = {"PRAGMA cipher='rc4'", "PRAGMA kdf_iter=1", "PRAGMA legacy=1",
                                    "select sqlite3mc_config('cipher','aes128cbc')",
                                    "select SQLITE3MC_CONFIG('cipher','aes128cbc')"};
    const std::string file = MakeDb("k.db", TenThousandRows);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "k", "");
    for (TDbConnection *c : {&db->LiveConnection(), Pool.MemoryConnection()})
        for (const char *sql : settings) {
            SCOPED_TRACE(std::string(c == Pool.MemoryConnection() ? "memory: " : "file: ") + sql);
            std::string message;
            EXPECT_FALSE(TLiteBatch::RunQuietly(*c->Provider(), sql, message));
            EXPECT_EQ(message, LiteMsg::KeyChangeBySql);
            // A pragma refuses when it is prepared, the function when it is called.
            EXPECT_EQ(c->ParserSql(sql, message), std::string_view(sql).find("PRAGMA") != 0) << message;
        }
    TDbQuery asked(&db->LiveConnection());
    asked.SQL.SetText("PRAGMA cipher");
    asked.Open();
    EXPECT_FALSE(asked.Eof());
    EXPECT_FALSE(asked.Fields(0).AsString().empty());
    asked.Close();

    db->ReSetPwd("secret");
    EXPECT_TRUE(Hooks.Errors.empty());
    // A fresh connection of another program, with the engine's default cipher, opens it.
    EXPECT_EQ(KeyedAnswer(file, "secret", "pragma integrity_check;"), "ok\n");
    EXPECT_EQ(KeyedAnswer(file, "secret", "select count(*) from t;"), "10000\n");

    TDbConnection own;
    own.ProviderName = "SQLite";
    own.SpecificOptions = {"ClientLibrary=" + testsupport::ProjectEngine()};
    own.SetDatabase(Dir.File("own.db"));
    own.Connect();
    std::string message;
    EXPECT_TRUE(TLiteBatch::RunQuietly(*own.Provider(), "PRAGMA cipher='rc4'; PRAGMA cipher;", message)) << message;
    for (const char *sql : {"select sqlite3mc_config('cipher')", "explain pragma rekey='x'", "pragma key='x'"}) {
        EXPECT_FALSE(TLiteBatch::RunQuietly(*own.Provider(), sql, message)) << sql;
        EXPECT_EQ(message, LiteMsg::KeyChangeBySql) << sql;
    }
}

// Puts the database in WAL mode, in which the engine refuses every key change.
void SetWalMode(TKvSqliteDataBase &db)
{
    TDbQuery wal(&db.LiveConnection());
    wal.SQL.SetText("PRAGMA journal_mode=WAL");
    wal.Open();
    ASSERT_EQ(wal.Fields(0).AsString(), "wal");
}

// Statements the model runs one at a time.
const char *const TableT = "create table t(a integer primary key, b text)";
const char *const TwentyThousandRows = "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"
                                       " insert into t select i, 'row ' || i || hex(randomblob(20)) from n";
const char *const ThreeThousandMore = "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)"
                                      " insert into t(b) select 'more ' || i from n;";

// A key removal the engine refuses, because another connection holds a read past the busy timeout, can
// leave the engine's connection half changed: writes through it would leave a file no key opens. The
// connection opens again under the old key, so the rows written afterwards land and the file stays whole;
// the user learns that another connection uses the database.
TEST_F(KeyChangeTest, ARefusedKeyRemovalLeavesAConnectionThatWritesTheFileWhole)
{
    for (const std::string holder : {"program", "python"}) {
        SCOPED_TRACE(holder);
        const std::string file = Dir.File(holder + ".db");
        TKvSqliteDataBase *db = Pool.CreateDb(file, holder, "old");
        ASSERT_TRUE(db->ExecSql(TableT));
        ASSERT_TRUE(db->ExecSql(TwentyThousandRows));
        std::unique_ptr<TDbConnection> other;
        std::optional<backuptest::TChild> child;
        if (holder == "program") {
            other = Pool.NewConnection(file, "old");
            other->Connect();
            other->StartTransaction();
            TDbQuery read(other.get());
            read.SQL.SetText("select count(*) from t");
            read.Open();
            ASSERT_EQ(read.Fields(0).AsInteger(), 20000);
        } else {
            child = backuptest::StartKeyedHolder(file, "old", "read");
        }
        EXPECT_EQ(MessageOf([&] { db->ReSetPwd(""); }),
                  std::string(KvDbMsg::PasswordNotChanged) + "\r\n" + LiteMsg::KeyChangeBusy);
        EXPECT_TRUE(Hooks.Errors.empty());
        EXPECT_TRUE(db->Active());
        EXPECT_TRUE(db->HasPwd());
        if (other)
            other->Rollback();
        else
            EXPECT_TRUE(backuptest::Reap(*child));
        ASSERT_TRUE(db->ExecSql(ThreeThousandMore));
        EXPECT_EQ(KeyedAnswer(file, "old", "pragma integrity_check;"), "ok\n");
        EXPECT_EQ(KeyedAnswer(file, "old", "select count(*) from t;"), "23000\n");
    }
}

// In WAL mode the engine refuses every key change; another program reading meanwhile, the connection
// opens again all the same (also where the program names the file by a symbolic or a hard link: the link
// still names the file it had open), and the rows written afterwards land in a file the old key opens whole.
TEST_F(KeyChangeTest, AKeyChangeRefusedInWalModeLeavesAConnectionThatWritesTheFileWhole)
{
    for (const std::string via : {"file", "symbolic link", "hard link"}) {
        SCOPED_TRACE(via);
        const std::string name = "wal" + std::to_string(via.size());
        const std::string file = Dir.File(name + ".db");
        TKvSqliteDataBase *made = Pool.CreateDb(file, name + "-made", "old");
        SetWalMode(*made);
        ASSERT_TRUE(made->ExecSql(TableT));
        ASSERT_TRUE(made->ExecSql(TwentyThousandRows));
        ASSERT_TRUE(made->UnRegister());
        std::string path = file;
        if (via != "file") {
            path = Dir.File(name + "-link.db");
            if (via == "symbolic link")
                std::filesystem::create_symlink(file, path);
            else
                std::filesystem::create_hard_link(file, path);
        }
        TKvSqliteDataBase *db = Pool.RegisterDb(path, name, "old");
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(db->Active() || db->Open("old"));
        backuptest::TChild other = backuptest::StartKeyedHolder(file, "old", "read");
        const std::string told = MessageOf([&] { db->ReSetPwd(""); });
        EXPECT_EQ(told.rfind(std::string(KvDbMsg::PasswordNotChanged) + "\r\n", 0), 0u) << told;
        EXPECT_TRUE(db->Active());
        EXPECT_TRUE(db->HasPwd());
        ASSERT_TRUE(db->ExecSql(ThreeThousandMore));
        EXPECT_TRUE(backuptest::Reap(other));
        // Read under the name the program uses: in WAL mode each name of a hard link has a log of its own.
        EXPECT_EQ(KeyedAnswer(path, "old", "pragma journal_mode;"), "wal\n");
        EXPECT_EQ(backuptest::IntegrityAnd(path, "old"), "ok 23000\n");
    }
}

// When the connection cannot open again after the refusal (another program holds the whole file), the
// database is closed and the user is told; it opens afterwards under its old key with every row.
TEST_F(KeyChangeTest, AConnectionThatCannotOpenAgainClosesItsDatabase)
{
    const std::string file = Dir.File("k.db");
    TKvSqliteDataBase *db = Pool.CreateDb(file, "k", "old");
    ASSERT_TRUE(db->ExecSql(TableT));
    ASSERT_TRUE(db->ExecSql(TwentyThousandRows));
    backuptest::TChild child = backuptest::StartKeyedHolder(file, "old", "exclusive");
    const std::string told = MessageOf([&] { db->ReSetPwd(""); });
    EXPECT_EQ(told.rfind(std::string(KvDbMsg::PasswordNotChanged) + "\r\n" + LiteMsg::KeyChangeBusy + "\r\n" +
                             LiteMsg::ReopenFailed,
                         0),
              0u)
        << told;
    EXPECT_NE(told.find(KvDbMsg::ClosedAfterKeyChange), std::string::npos) << told;
    EXPECT_TRUE(Hooks.Errors.empty());
    EXPECT_FALSE(db->Active());
    EXPECT_TRUE(backuptest::Reap(child));
    ASSERT_TRUE(db->Open("old"));
    ASSERT_TRUE(db->ExecSql(ThreeThousandMore));
    EXPECT_EQ(KeyedAnswer(file, "old", "pragma integrity_check;"), "ok\n");
    EXPECT_EQ(KeyedAnswer(file, "old", "select count(*) from t;"), "23000\n");
}

// A WAL database whose file another program deleted, or renamed away, while it was open: the engine
// refuses the key change, and the connection is not opened again on the path, where it would make a new
// empty database. The database is closed and the user is told; a renamed file keeps every row.
TEST_F(KeyChangeTest, ARefusedKeyChangeNeverPutsAnEmptyFileWhereTheDatabaseWas)
{
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed away" : "deleted");
        const std::string file = Dir.File(renamed ? "renamed.db" : "deleted.db");
        TKvSqliteDataBase *db = Pool.CreateDb(file, renamed ? "renamed" : "deleted", "old");
        SetWalMode(*db);
        ASSERT_TRUE(db->ExecSql(TableT));
        ASSERT_TRUE(db->ExecSql(TwentyThousandRows));
        const std::string moved = file + ".moved";
        if (renamed)
            std::filesystem::rename(file, moved);
        else
            std::filesystem::remove(file);
        const std::string told = MessageOf([&] { db->ReSetPwd("new"); });
        EXPECT_EQ(told.rfind(std::string(KvDbMsg::PasswordNotChanged) + "\r\n", 0), 0u) << told;
        EXPECT_NE(told.find(std::string(LiteMsg::ReopenFailed) + LiteMsg::FileNoLongerThere), std::string::npos)
            << told;
        EXPECT_NE(told.find(KvDbMsg::ClosedAfterKeyChange), std::string::npos) << told;
        EXPECT_TRUE(Hooks.Errors.empty());
        EXPECT_FALSE(db->Active());
        EXPECT_FALSE(std::filesystem::exists(file));
        // Nothing was lost: moved back, with the log the engine leaves beside a moved file, it is whole.
        if (renamed) {
            std::filesystem::rename(moved, file);
            EXPECT_EQ(backuptest::IntegrityAnd(file, "old"), "ok 20000\n");
        }
    }
}

// Makes file read-only for the tests' user (as root, whom modes do not stop, immutable); false when it
// cannot.
bool MakeReadOnly(const std::string &file, bool readOnly)
{
    if (::geteuid() != 0)
        return ::chmod(file.c_str(), readOnly ? 0444 : 0644) == 0;
    int status = -1;
    testsupport::RunCommand(
        std::string("chattr ") + (readOnly ? "+i " : "-i ") + testsupport::ShellQuote(file) + " 2>&1", &status);
    return status == 0;
}

// A key change refused on a read-only file says so in the user's words, and the database stays open as
// it was.
TEST_F(KeyChangeTest, AKeyChangeOnAReadOnlyFileSaysWhy)
{
    const std::string file = MakeDb("ro.db", TenThousandRows);
    if (!MakeReadOnly(file, true))
        GTEST_SKIP() << "the file cannot be made read-only here";
    struct Writable {
        std::string File;
        ~Writable() { MakeReadOnly(File, false); }
    } writable{file};
    const std::string before = backuptest::Bytes(file);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "ro", "");
    EXPECT_EQ(MessageOf([&] { db->ReSetPwd("secret"); }),
              std::string(KvDbMsg::PasswordNotChanged) + "\r\n" + LiteMsg::KeyChangeReadOnly);
    EXPECT_TRUE(db->Active());
    EXPECT_FALSE(db->HasPwd());
    TDbQuery count(&db->LiveConnection());
    count.SQL.SetText("select count(*) from t");
    count.Open();
    EXPECT_EQ(count.Fields(0).AsInteger(), 10000);
    count.Close();
    EXPECT_EQ(backuptest::Bytes(file), before);
}

// When the half-changed handle cannot even be closed (a statement of its own was left unfinished), the
// connection still counts as closed: the database is shown closed and the user is told.
TEST_F(KeyChangeTest, AHandleThatRefusesToCloseLeavesTheDatabaseClosed)
{
    const std::string file = Dir.File("stuck.db");
    TKvSqliteDataBase *db = Pool.CreateDb(file, "stuck", "old");
    SetWalMode(*db);
    ASSERT_TRUE(db->ExecSql(TableT));
    ASSERT_TRUE(db->ExecSql(TwentyThousandRows));
    sqlite3 *handle = db->LiveConnection().Provider()->SQLiteHandle();
    sqlite3_stmt *unfinished = nullptr;
    ASSERT_EQ(Lite.prepare_v2(handle, "select count(*) from t", -1, &unfinished, nullptr), SQLITE_OK_CODE);
    const std::string told = MessageOf([&] { db->ReSetPwd("new"); });
    EXPECT_EQ(told.rfind(std::string(KvDbMsg::PasswordNotChanged) + "\r\n", 0), 0u) << told;
    EXPECT_NE(told.find(LiteMsg::ReopenFailed), std::string::npos) << told;
    EXPECT_NE(told.find(KvDbMsg::ClosedAfterKeyChange), std::string::npos) << told;
    EXPECT_TRUE(Hooks.Errors.empty());
    EXPECT_FALSE(db->Active());
    // The handle the connection let go of closes once its statement is finished.
    Lite.finalize(unfinished);
    EXPECT_EQ(Lite.close(handle), SQLITE_OK_CODE);
    NoteEngineHandleClosed();
    ASSERT_TRUE(db->Open("old"));
    EXPECT_EQ(backuptest::IntegrityAnd(file, "old"), "ok 20000\n");
}

// The engine refuses every key change of the in-memory database; opening it again would empty it.
TEST_F(KeyChangeTest, TheInMemoryDatabaseKeepsItsTablesAfterARefusedKeyChange)
{
    TKvSqliteDataBase *memory = Pool.MemoryDb();
    ASSERT_TRUE(memory->ExecSql(TableT));
    ASSERT_TRUE(memory->ExecSql(TwentyThousandRows));
    const std::string told = MessageOf([&] { memory->ReSetPwd("secret"); });
    EXPECT_EQ(told.rfind(KvDbMsg::PasswordNotChanged, 0), 0u) << told;
    std::string reason;
    EXPECT_FALSE(Pool.MemoryConnection()->ResetPassWord("secret", &reason));
    EXPECT_TRUE(memory->Active());
    EXPECT_FALSE(memory->HasPwd());
    TDbQuery count(Pool.MemoryConnection());
    count.SQL.SetText("select count(*) from t");
    count.Open();
    EXPECT_EQ(count.Fields(0).AsInteger(), 20000);
}

class ScriptKeyChangeTest : public ScriptTest {};

TEST_F(ScriptKeyChangeTest, AScriptHoldingAPartlyReadQueryIsRefusedClearly)
{
    UseDb(TenThousandRows);
    const std::vector<std::string> out = Exec(R"(
var q, p: TDbQuery;
begin
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'select a from t';
  q.Open;
  try CurSqlDb.ReSetPwd('secret'); except on E: Exception do print(E.Message); end;
  print(CurSqlDb.Connection.ResetPassWord('secret'));
  p := TDbQuery.Create(nil);
  p.Connection := CurSqlDb.Connection;
  p.SQL.Text := 'PRAGMA rekey = ''secret''';
  try p.ExecSQL; except on E: Exception do print(E.Message); end;
  p.SQL.Text := 'explain pragma rekey = ''secret''';
  try p.Open; except on E: Exception do print(E.Message); end;
  p.SQL.Text := 'PRAGMA key = ''secret''';
  try p.ExecSQL; except on E: Exception do print(E.Message); end;
  try CurSqlDb.Connection.ExecSqlCommand('pragma hexkey = ''41'''); except on E: Exception do print(E.Message); end;
  CurSqlDb.Connection.ExecSqlCommand('insert into t(b) values (''written'')');
  q.Last;
  print(q.RecordCount);
  p.Free;
  q.Free;
end.)");
    const std::string refused = LiteMsg::KeyChangeWhileReading;
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], std::string("修改数据库密码失败\r\n") + refused);
    EXPECT_EQ(out[1], "False");
    // The engine's refusal: shown in the error box, then the silent abort.
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(out[i], "Operation aborted");
    EXPECT_EQ(Boxes.Errors, std::vector<std::string>(4, LiteMsg::KeyChangeBySql));
    EXPECT_GE(std::stoi(out[6]), 10000);
    EXPECT_EQ(Shell(DbFile, "pragma integrity_check; select count(*) from t;"), "ok\n10001\n");
}

} // namespace
