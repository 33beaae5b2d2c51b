// The access layer's own operations as scripts reach them: statement checks, savepoints and the
// transaction component, metadata data sets and the record-count query; and host casts that refuse an
// object of another kind instead of misreading it.
#include "ScriptFixture.h"
#include "model/KvScriptReg.h"
#include "script/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// The insert gives rows pen, ink and cap in that order, with qty 3, 5 and 1; later checks read
// items back in this order through group_concat.
const char *Schema = "create table orders(id integer primary key, item text not null, qty int);"
                     "insert into orders(item, qty) values ('pen', 3), ('ink', 5), ('cap', 1);";

// The check collects the declaration text of every member registered under TDbConnection. Each
// expected declaration must match one of them exactly, so any change in spacing, case or parameter
// names fails it.
TEST(ScriptDacApi, ConnectionOperationsAreRegisteredWithTheirDeclarationTexts)
{
    std::vector<std::string> texts;
    for (const orv::script::RegItem &it : KvScriptRegistry()->items)
        if (it.name == "TDbConnection")
            for (const orv::script::RegMember &m : it.members)
                texts.push_back(m.text);
    for (const char *decl : {"function ParserSql(sql: string;var msg: string): Boolean;",
                             "function ResetPassWord(NewPwd: string): Boolean;",
                             "function ExecSqlCommand(Sql: string): Boolean;", "procedure UpdateEncodeType;"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), decl), texts.end()) << decl;
}

// After a parse that succeeds, m still holds 'kept'. After a failing parse, m holds the engine's
// own message and the call returns False.
TEST_F(ScriptTest, ParserSqlKeepsMsgOnSuccessAndTakesTheEnginesWordsOnFailure)
{
    UseDb(Schema);
    EXPECT_EQ(Exec(R"(
var m: string;
begin
  m := 'kept';
  print(CurSqlDb.Connection.ParserSql('select * from orders', m));
  print(m);
  print(CurSqlDb.Connection.ParserSql('select * from nowhere', m));
  print(m);
end.)"),
              (Lines{"True", "kept", "False", "no such table: nowhere"}));
    // Neither outcome raises a message box. The result is reported only through the return value
    // and the var parameter.
    EXPECT_TRUE(Boxes.Errors.empty());
}

TEST_F(ScriptTest, SavepointsAndTheTransactionComponent)
{
    UseDb(Schema);
    // Attempt catches each exception, so a refusal prints one line and the script goes on. Commit
    // and StartTransaction are refused before DefaultConnection is set. Row b is undone by the
    // rollback to sp1 and row c by the rollback to sp2, and CommitRetaining is refused. Row a
    // survives to t.Commit. Once the transaction is inactive, Savepoint is refused, and so is a
    // start with ilCustom.
    EXPECT_EQ(Exec(R"(
var t: TDbTransaction; c: TDbConnection;
procedure Attempt(const What: string);
begin
  try
    if What = 'commit' then t.Commit
    else if What = 'retain' then t.CommitRetaining
    else if What = 'savepoint' then t.Savepoint('x')
    else if What = 'start' then t.StartTransaction;
  except
    on E: Exception do print(What + ': ' + E.Message);
  end;
end;
begin
  c := CurSqlDb.Connection;
  t := TDbTransaction.Create(nil);
  Attempt('commit');
  Attempt('start');
  t.DefaultConnection := c;
  print(t.Active);
  t.StartTransaction;
  print(t.Active and c.InTransaction);
  c.ExecSqlCommand('insert into orders(item) values (''a'')');
  t.Savepoint('sp1');
  c.ExecSqlCommand('insert into orders(item) values (''b'')');
  t.RollbackToSavepoint('sp1');
  t.ReleaseSavepoint('sp1');
  c.Savepoint('sp2');
  c.ExecSqlCommand('insert into orders(item) values (''c'')');
  c.RollbackToSavepoint('sp2');
  c.ReleaseSavepoint('sp2');
  Attempt('retain');
  t.Commit;
  print(t.Active);
  Attempt('savepoint');
  t.IsolationLevel := ilCustom;
  Attempt('start');
  t.Free;
end.)"),
              (Lines{"commit: Can't perform operation on inactive transaction",
                     "start: There are no connections in the transaction", "False", "True",
                     "retain: Operation is not supported by the database", "False",
                     "savepoint: Can't perform operation on inactive transaction",
                     "start: Unsupported transaction isolation level"}));
    // The shell reads the file after the script has ended, so only committed rows count: the three
    // seeded rows plus a.
    EXPECT_EQ(Shell(DbFile, "select group_concat(item, ',') from orders;"), "pen,ink,cap,a\n");
}

TEST_F(ScriptTest, MetaDataFromTheConnectionAndMadeByTheScript)
{
    UseDb(Schema);
    // The first metadata object comes from the connection and filters Columns by table. The second
    // is made by the script and is given its connection afterwards. GetRestrictions replaces the
    // list's contents, which is why 'old' is missing from the printed CommaText.
    EXPECT_EQ(Exec(R"(
var m: TDbMetaData; l: TStringList;
begin
  m := CurSqlDb.Connection.CreateMetaData;
  m.MetaDataKind := 'Columns';
  m.Restrictions.Add('TABLE_NAME=orders');
  m.Open;
  while not m.Eof do begin
    print(m.FieldByName('COLUMN_NAME').AsString + ' ' + m.FieldByName('NULLABLE').AsString);
    m.Next;
  end;
  m.Free;
  l := TStringList.Create;
  l.Add('old');
  m := TDbMetaData.Create(nil);
  m.Connection := CurSqlDb.Connection;
  m.GetRestrictions(l, 'Tables');
  print(l.CommaText);
  m.GetMetaDataKinds(l);
  print(l.IndexOf('Columns') >= 0);
  m.MetaDataKind := 'Tables';
  m.Open;
  print(m.FieldByName('TABLE_NAME').AsString);
  m.Free;
  l.Free;
end.)"),
              (Lines{"id 0", "item 1", "qty 1", "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,TABLE_TYPE", "True", "orders"}));
}

TEST_F(ScriptTest, QueryRecCountCountsTheWholeResultWithItsParameters)
{
    // The recursive CTE fills n with 1 to 100.
    UseDb(
        "create table n(x integer);"
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100) insert into n select x from c;");
    // With low = 10, the query matches x from 11 to 100, which is 90 rows. Before QueryRecCount,
    // RecordCount gives 25. Once QueryRecCount is set, it counts the whole result, 90, with the
    // parameter bound and despite the trailing comment. The current row is still the first one,
    // 100, because of the descending order.
    EXPECT_EQ(Exec(R"(
var q: TDbQuery;
begin
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'select x from n where x > :low order by x desc; -- the top';
  q.ParamByName('low').AsInteger := 10;
  q.Open;
  print(q.RecordCount);
  q.QueryRecCount := True;
  print(q.RecordCount);
  print(q.FieldByName('x').AsInteger);
  q.Free;
end.)"),
              (Lines{"25", "90", "100"}));
}

// A parameter read as an integer rounds a real or a numeric text that a 64-bit integer holds and refuses
// any other.
TEST_F(ScriptTest, ParameterAsIntegerRefusesWhatNoIntegerHolds)
{
    UseDb(Schema);
    // '2.5' rounds to 3. 1e30 and -1e30 lie outside the 64-bit range, about ±9.22e18, so both are
    // refused. 9.21e18 lies inside that range and prints in full.
    EXPECT_EQ(Exec(R"(
var q: TDbQuery;
procedure Show;
begin
  try
    print(q.ParamByName('n').AsInteger);
  except
    on E: Exception do print(E.Message);
  end;
end;
begin
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'select * from orders where qty = :n';
  q.ParamByName('n').AsString := '2.5'; Show;
  q.ParamByName('n').AsString := '1e30'; Show;
  q.ParamByName('n').AsFloat := -1e30; Show;
  q.ParamByName('n').AsFloat := 9.21e18; Show;
  q.Free;
end.)"),
              (Lines{"3", "'1e30' is not a valid integer value", "'-1e+30' is not a valid integer value",
                     "9210000000000000000"}));
}

// A component reaching a host routine of another kind is refused, never read as the wrong object.
TEST_F(ScriptTest, HostCastsOfComponentsAreChecked)
{
    UseDb(Schema);
    // The bodies are: a plain TDataSet being opened, a script subclass reaching RecordCount, a
    // TDbTable cast as a TDbQuery, and a bare TComponent given as the connection.
    const char *const bodies[] = {
        "var d: TDataSet; begin d := TDataSet.Create(nil); d.Open; end;",
        "type TMine = class(TDataSet) end; var d: TMine; begin d := TMine.Create(nil); print(d.RecordCount); end;",
        "var d: TDataSet; begin d := TDbTable.Create(nil); print(TDbQuery(d).SQL.Text); end;",
        "var t: TDbTransaction; begin t := TDbTransaction.Create(nil); "
        "t.DefaultConnection := TDbConnection(TComponent.Create(nil)); end;",
    };
    for (const char *body : bodies) {
        std::string text = body;
        // A type declaration has to come before the procedure. For "type TMine = class(TDataSet)
        // end; var d...", the split falls just after the ';' in "; var". A body without a type
        // section splits at 0, so the whole body goes into Go.
        const size_t type = text.rfind("type ", 0) == 0 ? text.find("; var") + 1 : 0;
        // Calling Go inside try turns each refusal into one printed line that holds the
        // exception's class and message.
        const std::string script =
            text.substr(0, type) + "procedure Go; " + text.substr(type) +
            " begin try Go; except on E: Exception do print(E.ClassName + ': ' + E.Message); end; end.";
        // The expected output is exactly one line. That means the script reached its end with no
        // run error, and exactly one cast was refused.
        EXPECT_EQ(Exec(script), Lines{"EInvalidCast: Invalid class typecast"}) << body;
    }
}

} // namespace
