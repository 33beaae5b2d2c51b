// A key change with a statement of the connection open would leave a file that opens under neither key:
// every way of changing the key refuses then, before the engine is called, and the file stays as it was.
// Once the reader's statement is finished, the key changes and every row is there under the new key.
#include "BackupFixture.h"
#include "ScriptFixture.h"
#include "dac/DbConnection.h"
#include "dac/DbQuery.h"
#include "dac/DbTable.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteConnection.h"
#include "sqlite/LiteError.h"

#include <functional>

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

TEST_F(KeyChangeTest, EveryWayOfChangingTheKeyRefusesWhileADataSetIsPartlyRead)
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
        {"pragma by ExecSqlCommand",
         [&] { return MessageOf([&] { connection.ExecSqlCommand("PRAGMA rekey='secret'"); }); }},
        {"pragma by a query",
         [&] {
             TDbQuery query(&connection);
             query.SQL.SetText("/* new key */ pragma main.\"rekey\" = 'secret';");
             return MessageOf([&] { query.ExecSQL(); });
         }},
        {"hex pragma by a batch",
         [&] {
             std::string message;
             EXPECT_FALSE(TLiteBatch::RunQuietly(*connection.Provider(), "select 1; PRAGMA hexrekey='0102';", message));
             return message;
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

// Checking a statement runs nothing: the engine changes the key while it prepares the pragma, so a check
// leaves a key change unprepared and says so.
TEST_F(KeyChangeTest, CheckingAKeyChangeLeavesTheKey)
{
    const std::string file = MakeDb("k.db", TenThousandRows);
    TKvSqliteDataBase *db = Pool.RegisterDb(file, "k", "");
    TLiteConnection &provider = *db->LiveConnection().Provider();
    std::string message;
    EXPECT_FALSE(provider.ParserSql("PRAGMA rekey = 'secret'", message));
    EXPECT_EQ(message, LiteMsg::KeyChangeNotChecked);
    TLiteBatch batch("select 1; ; pragma rekey='secret'; select 2;");
    batch.CheckOnly = true;
    std::vector<std::string> steps;
    for (TLiteBatch::TStep step; (step = batch.Next(provider)) != TLiteBatch::bsEnd;)
        steps.push_back(std::string(batch.Statement()) +
                        (step == TLiteBatch::bsPrepared ? "" : ": " + batch.ErrorMessage()));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "select 1", " pragma rekey='secret'" + std::string(": ") + LiteMsg::KeyChangeNotChecked,
                         " select 2"}));
    ExpectPlainAndWhole(file);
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
  q.Last;
  print(q.RecordCount);
  p.Free;
  q.Free;
end.)");
    const std::string refused = LiteMsg::KeyChangeWhileReading;
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], std::string("修改数据库密码失败\r\n") + refused);
    EXPECT_EQ(out[1], "False");
    EXPECT_EQ(out[2], refused);
    EXPECT_EQ(out[3], "10000");
    EXPECT_EQ(Shell(DbFile, "pragma integrity_check; select count(*) from t;"), "ok\n10000\n");
}

} // namespace
