// Scripts against a real database: the model's operations, the data-access components, the utility
// routines and the run itself, each checked with the sqlite3 shell where it changes the file.
#include "ScriptFixture.h"
#include "model/KvScriptText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;

// After RefreshTables the model lists two entries ahead of these tables which the listing test
// skips as system tables. That puts orders at Tables[2] and people at Tables[3], which several
// tests rely on. Orders gets two rows, the index and the trigger for the index and trigger cases,
// and a view for the view list.
const char *Schema = "create table orders(id integer primary key, item text not null, qty int);"
                     "create index ix_item on orders(item);"
                     "create trigger tr_qty after insert on orders begin select 1; end;"
                     "insert into orders(item, qty) values ('pen', 3), ('ink', 5);"
                     "create table people(name text unique, born datetime);"
                     "create view v_orders as select item from orders;";

// Each case wraps its body in "var t: TKvSqliteTable; begin ... end." and compares the printed
// lines. "d1" is the name UseDb gives by default. FieldItems is zero-based, so item 1 is the item
// column, whose type text carries its NOT NULL. Out-of-range indexes on either side give nil
// instead of raising.
TEST_F(ScriptTest, ModelPropertiesReadAndWrite)
{
    UseDb(Schema);
    struct Case {
        const char *name;
        const char *body;
        Lines out;
    } cases[] = {
        {"DbName is read, written through the model, read again",
         "print(CurSqlDb.DbName); CurSqlDb.DbName := 'renamed'; print(CurSqlDb.DbName);",
         {"d1", "renamed"}},
        {"FieldItems out of range is nil",
         "CurSqlDb.RefreshTables; t := CurSqlDb.Tables[2]; t.RefreshTableInfo;"
         "print(t.FieldItems[99] = nil); print(t.FieldItems[-1] = nil);"
         "print(t.FieldItems[1].FieldName + ' ' + t.FieldItems[1].DataTypeStr);",
         {"True", "True", "item text NOT NULL"}},
        {"enumeration values are constants",
         "print(Ord(DT_Varchar)); print(Ord(Syn_Full)); print(Ord(KvDb_Utf16be));",
         {"10", "2", "3"}},
        {"indexes and triggers of a table",
         "CurSqlDb.RefreshTables; t := CurSqlDb.Tables[2]; t.RefreshIndexInfo;"
         "t.RefreshTriggers; print(t.IndexItems[0].IndexName);"
         "print(t.TriggerItems[0].TriggerName); print(t.IndexItems[0].OwnerTable.TableName);",
         {"ix_item", "tr_qty", "orders"}},
        {"the global text routines",
         "print(stringbetween('[a b]', '[', ']')); print(GetSubStringBetween('x(1)y', '(', ')'));",
         {"a b", "1"}},
    };
    // SCOPED_TRACE tags every failing expectation with the case's name, because all cases share
    // one EXPECT_EQ.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exec(std::string("var t: TKvSqliteTable; begin ") + c.body + " end."), c.out);
    }
}

// Setting DDLSql only changes the object's stored text, while setting TableName renames the table
// in the file. The shell shows "purchases" in place of "orders", with its original "item text not
// null" definition, not the assigned 'create table x(y)'.
TEST_F(ScriptTest, DDLSqlIsOnlyStoredAndTableNameRenamesInTheFile)
{
    UseDb(Schema);
    EXPECT_EQ(
        Exec("var t: TKvSqliteTable; begin CurSqlDb.RefreshTables; t := CurSqlDb.Tables[2];"
             "t.DDLSql := 'create table x(y)'; print(t.DDLSql); t.TableName := 'purchases'; print(t.TableName); end."),
        (Lines{"create table x(y)", "purchases"}));
    const std::string names = Shell(DbFile, "select name from sqlite_master where type='table' order by name;");
    // Names are sorted. The absence of "orders" shows the table was renamed, not copied.
    EXPECT_EQ(names, "people\npurchases\n");
    EXPECT_NE(Shell(DbFile, "select sql from sqlite_master where name='purchases';").find("item text not null"),
              std::string::npos);
}

TEST_F(ScriptTest, OpenWithoutArgumentAndClose)
{
    TKvSqliteDataBase *db = UseDb(Schema);
    // Open is called without its password argument, so it uses the declared default ''. Both Close
    // and Open report True.
    EXPECT_EQ(
        Exec("begin print(CurSqlDb.Close); print(CurSqlDb.Active); print(CurSqlDb.Open); print(CurSqlDb.Active); end."),
        (Lines{"True", "False", "True", "True"}));
    // The C++ side confirms the database object the script reopened is the same one the pool
    // holds, and it is active.
    EXPECT_TRUE(db->Active());
}

TEST_F(ScriptTest, DocumentationWorkbookIsWritten)
{
    UseDb(Schema);
    const std::string xls = Dir.File("doc.xls");
    EXPECT_EQ(Exec("begin CurSqlDb.CreateDbDocument('" + xls + "'); print('done'); end."), Lines{"done"});
    // the workbook's own content is the workbook's tests' business: here, that the model wrote it
    std::ifstream in(xls, std::ios::binary);
    // Zero-initialised so a missing or short file compares unequal instead of reading
    // uninitialised bytes.
    char magic[4] = {};
    in.read(magic, 4);
    // Only the file's four-byte signature is checked, which is enough to show the model wrote a
    // workbook file at that path.
    EXPECT_EQ(std::string(magic, 4), std::string("\xD0\xCF\x11\xE0", 4));
}

// BackupDb with one argument takes the default OverOldFile = true. Calling it twice on the same
// name leaves a single .bak file and no renamed copy.
TEST_F(ScriptTest, BackupWithOneArgumentOverwritesTheOldFile)
{
    UseDb(Schema);
    const std::string bak = Dir.File("b.bak");
    EXPECT_EQ(Exec("begin CurSqlDb.BackupDb('" + bak + "'); CurSqlDb.BackupDb('" + bak + "'); print('done'); end."),
              Lines{"done"});
    int files = 0;
    // Counts only .bak files, so the workbook or database files in the folder do not affect the
    // count.
    for (const auto &e : std::filesystem::directory_iterator(Dir.Path()))
        files += e.path().extension() == ".bak" ? 1 : 0;
    EXPECT_EQ(files, 1);
    // read back by zlib itself: the marker, then the database file
    const std::string head = testsupport::RunCommand(
        "python3 -c \"import zlib,sys; d=zlib.decompress(open(sys.argv[1],'rb').read()); print(d[:40])\" " +
        testsupport::ShellQuote(bak));
    // The decompressed data begins with a marker text directly followed by the SQLite file header,
    // so the first 40 bytes contain both. This check needs python3 on the path.
    EXPECT_NE(head.find("VelqorSqliteDbBackUpFileSQLite format 3"), std::string::npos) << head;
}

TEST_F(ScriptTest, PragmaPropertiesThroughTheModel)
{
    UseDb(Schema);
    // The shell's answer ends in a newline, which the substr below drops before comparing with the
    // script's print.
    const std::string pageSize = Shell(DbFile, "pragma page_size;");
    EXPECT_EQ(
        Exec("begin print(CurSqlDb.PageSize); CurSqlDb.synchronousMod := Syn_Off; print(Ord(CurSqlDb.synchronousMod));"
             "CurSqlDb.case_sensitive_like := True; print(CurSqlDb.case_sensitive_like);"
             "print(Ord(CurSqlDb.EncodeType)); end."),
        (Lines{pageSize.substr(0, pageSize.size() - 1), "0", "True", "0"}));
}

// Deleting people through p drops it from the file. Later use of p raises a script exception with
// the quoted message, while t, another table of the same database, keeps working.
TEST_F(ScriptTest, ScriptHoldingADroppedTableGetsAScriptError)
{
    UseDb(Schema);
    const Lines out = Exec(R"(
var t, p: TKvSqliteTable;
begin
  CurSqlDb.RefreshTables;
  t := CurSqlDb.Tables[2];
  p := CurSqlDb.Tables[3];
  print(p.Delete);
  try
    print(p.TableName);
  except
    on E: Exception do print('gone: ' + E.Message);
  end;
  print(t.TableName);
end.)");
    EXPECT_EQ(out, (Lines{"True", "gone: The program object behind this reference no longer exists", "orders"}));
    EXPECT_EQ(Shell(DbFile, "select count(*) from sqlite_master where name='people';"), "0\n");
}

TEST_F(ScriptTest, ProgramObjectsCannotBeFreedByScripts)
{
    TKvSqliteDataBase *db = UseDb(Schema);
    // The Free attempt is the only line of output, so the run ends there. The pool still finds the
    // same database object under "d1".
    const Lines out = Exec("begin CurSqlDb.Free; end.");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].find("a script cannot free it"), std::string::npos) << out[0];
    EXPECT_EQ(Pool.FindDb("d1"), db);
}

TEST_F(ScriptTest, ScriptMadeTableIsAdoptedByTheDatabase)
{
    TKvSqliteDataBase *db = UseDb(Schema);
    // The table list is still empty here because nothing has called RefreshTables, so the adopted
    // table becomes index 0.
    EXPECT_EQ(Exec("var t: TKvSqliteTable; begin t := TKvSqliteTable.Create(CurSqlDb); t.DDLSql := 'x';"
                   "CurSqlDb.AddTable(t); print(CurSqlDb.indexofTable(t)); end."),
              (Lines{"0"}));
    // The adopted table is visible from C++ with the DDL text the script stored.
    ASSERT_EQ(db->TableCount(), 1);
    EXPECT_EQ(db->GetTables(0)->DDLSql(), "x");
}

// Lists every user table with its columns and row count through CurSqlDb and a query.
TEST_F(ScriptTest, ListsTablesColumnsAndRowCounts)
{
    UseDb(Schema);
    // Skips system entries and counts each table's rows with a query on the database's own
    // connection, quoting the name in brackets. The shell builds the same strings independently,
    // for example "orders:id,item,qty," plus 2 rows.
    const Lines out = Exec(R"(
var i, j: Integer; t: TKvSqliteTable; q: TDbQuery; cols: string;
begin
  CurSqlDb.RefreshTables;
  q := TDbQuery.Create(nil);
  try
    q.Connection := CurSqlDb.Connection;
    for i := 0 to CurSqlDb.TableCount - 1 do begin
      t := CurSqlDb.Tables[i];
      if t.IsSystemTable then Continue;
      t.RefreshTableInfo;
      cols := '';
      for j := 0 to t.FieldCount - 1 do cols := cols + t.FieldItems[j].FieldName + ',';
      q.SQL.Text := 'select count(*) as n from [' + t.TableName + ']';
      q.Open;
      print(t.TableName + ':' + cols + q.FieldByName('n').AsString);
      q.Close;
    end;
  finally
    q.Free;
  end;
end.)");
    const std::string shell = Shell(DbFile, "select 'orders:id,item,qty,' || (select count(*) from orders);"
                                            "select 'people:name,born,' || (select count(*) from people);");
    EXPECT_EQ(out, (Lines{"orders:id,item,qty,2", "people:name,born,0"}));
    EXPECT_EQ(shell, "orders:id,item,qty,2\npeople:name,born,0\n");
}

TEST_F(ScriptTest, InsertsAThousandRowsInATransaction)
{
    UseDb(Schema);
    // A thousand parameterised inserts in one transaction. Row i gets name 'p' plus i and born
    // 1900 + i, so the first row is p1 with born 1901.
    const Lines out = Exec(R"(
var s: TDbSQL; i: Integer;
begin
  s := TDbSQL.Create(nil);
  s.Connection := CurSqlDb.Connection;
  s.SQL.Add('insert into people(name, born) values (:name, :born)');
  CurSqlDb.Connection.StartTransaction;
  for i := 1 to 1000 do begin
    s.ParamByName('name').AsString := 'p' + IntToStr(i);
    s.ParamByName('born').AsInteger := 1900 + i;
    s.Execute;
  end;
  CurSqlDb.Connection.Commit;
  print(CurSqlDb.Connection.InTransaction);
  s.Free;
end.)");
    // InTransaction reads False after Commit.
    EXPECT_EQ(out, (Lines{"False"}));
    // The last column counts rows whose name matches their born value. 1000 shows that every row's
    // two parameters were paired from the same loop pass.
    EXPECT_EQ(Shell(DbFile, "select count(*), min(born), max(born), sum(name = 'p' || (born - 1900)) from people;"),
              "1000|1901|2900|1000\n");
}

TEST_F(ScriptTest, QueryFieldsParamsAndEditing)
{
    UseDb(Schema);
    // With :least = 1 both rows qualify, so total is 3 + 5 = 8 and RecordCount is 2. First then
    // Edit changes pen's qty to 30. Append fills only Fields[1], the item column, so the new row's
    // qty stays null. After Free, the field reference f raises instead of reading freed data.
    EXPECT_EQ(Exec(R"(
var q: TDbQuery; f: TField; total: Integer;
begin
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'select id, item, qty from orders where qty >= :least order by id';
  q.ParamByName('least').AsInteger := 1;
  q.Open;
  f := q.FieldByName('qty');
  total := 0;
  while not q.Eof do begin
    total := total + f.AsInteger;
    q.Next;
  end;
  print(total);
  print(q.RecordCount);
  q.First;
  q.Edit;
  q.FieldByName('qty').AsInteger := 30;
  q.Post;
  q.Append;
  q.Fields[1].AsString := 'cap';
  q.Post;
  q.Close;
  print(q.Active);
  q.Free;
  try
    print(f.AsInteger);
  except
    on E: Exception do print(E.Message);
  end;
end.)"),
              (Lines{"8", "2", "False", "The data set of this field no longer exists"}));
    // The empty value after "cap|" is the null qty of the appended row.
    EXPECT_EQ(Shell(DbFile, "select item, qty from orders order by id;"), "pen|30\nink|5\ncap|\n");
}

// A Currency keeps its four decimals where it crosses into parameters, fields, variants and the
// model's properties, and reads back as the same amount.
TEST_F(ScriptTest, CurrencyKeepsFourDecimalsThroughTheDatabaseAndTheModel)
{
    UseDb("create table prices(id integer primary key, amount real); insert into prices(amount) values (1.5);");
    // 10 / 3 as Currency is 3.3333. It must read back equal through a parameter, a field and a
    // Variant. Posting c * 3 stores 9.9999 in the real column, and setting a field's DefaultValue
    // and reading it back keeps the four decimals.
    EXPECT_EQ(Exec(R"(
var q: TDbQuery; c, back: Currency; v: Variant; t: TKvSqliteTable; i: Integer;
begin
  c := 10; c := c / 3;
  q := TDbQuery.Create(nil);
  q.Connection := CurSqlDb.Connection;
  q.SQL.Text := 'update prices set amount = :amount where id = 1';
  q.ParamByName('amount').AsCurrency := c;
  q.ExecSQL;
  q.SQL.Text := 'select id, amount from prices';
  q.Open;
  back := q.FieldByName('amount').AsCurrency;
  print(CurrToStr(back)); print(back = c);
  v := q.FieldByName('amount').Value;
  back := v; print(back = c);
  q.Edit;
  q.FieldByName('amount').Value := c * 3;
  q.Post;
  q.Free;
  CurSqlDb.RefreshTables;
  for i := 0 to CurSqlDb.TableCount - 1 do
    if CurSqlDb.Tables[i].TableName = 'prices' then t := CurSqlDb.Tables[i];
  t.RefreshTableInfo;
  t.FieldItems[1].DefaultValue := c;
  back := t.FieldItems[1].DefaultValue;
  print(CurrToStr(back));
end.)"),
              (Lines{"3.3333", "True", "True", "3.3333"}));
    EXPECT_EQ(Shell(DbFile, "select amount from prices;"), "9.9999\n");
}

TEST_F(ScriptTest, TableComponentAndEngineErrors)
{
    UseDb(Schema);
    // A TDbTable on orders sees its 3 columns, and Last lands on 'ink', the second row inserted.
    // The insert into a missing table surfaces in the script as EAbort.
    const Lines out = Exec(R"(
var t: TDbTable;
begin
  t := TDbTable.Create(nil);
  t.Connection := CurSqlDb.Connection;
  t.TableName := 'orders';
  t.Open;
  print(t.FieldCount);
  t.Last;
  print(t.FieldByName('item').AsString);
  t.Free;
  try
    CurSqlDb.Connection.ExecSqlCommand('insert into nowhere values (1)');
  except
    on E: EAbort do print('aborted');
  end;
end.)");
    EXPECT_EQ(out, (Lines{"3", "ink", "aborted"}));
    // The engine's own error text goes once to the error display, in addition to the abort the
    // script caught.
    ASSERT_EQ(Boxes.Errors.size(), 1u);
    EXPECT_NE(Boxes.Errors[0].find("no such table: nowhere"), std::string::npos);
}

TEST_F(ScriptTest, AdoComponentsGiveAClearError)
{
    UseDb(Schema);
    // Constructing a TADOQuery already fails, so the only line of output is the error and the SQL
    // assignment never runs.
    const Lines out = Exec("var q: TADOQuery; begin q := TADOQuery.Create(nil); q.SQL.Text := 'x'; end.");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].find("TADOQuery cannot be used: there is no ADO/OLE DB on this platform"), std::string::npos)
        << out[0];
}

TEST_F(ScriptTest, ConnectionOfAClosedDatabaseIsNilAndAClosedConnectionRaises)
{
    UseDb(Schema);
    // After Close, the database hands out nil for its connection. The reference taken earlier
    // raises on use instead of reaching a closed connection.
    const Lines out = Exec(R"(
var c: TDbConnection;
begin
  c := CurSqlDb.Connection;
  CurSqlDb.Close;
  print(CurSqlDb.Connection = nil);
  print(c.Connected);
end.)");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "True");
    EXPECT_NE(out[1].find("The connection behind this reference no longer exists"), std::string::npos) << out[1];
}

// ---------- utility routines ----------

TEST(ScriptText, SubStrWithTokenOfIndex)
{
    // Index is one-based. 0, negatives and indexes past the last piece give "". Empty pieces
    // count, so "a,,b" has "" at 2 and "b" at 3. The token matches regardless of case, so "and"
    // also splits at "AND". An empty token gives "". Matches do not overlap: in "aXXXb" the first
    // "XX" is taken, leaving "Xb" as piece 2.
    struct Case {
        const char *src;
        int64_t index;
        const char *token;
        const char *want;
    } cases[] = {
        {"a,b,c", 2, ",", "b"},     {"a,b,c", 3, ",", "c"}, {"a,b,c", 4, ",", ""},        {"a,b,c", 0, ",", ""},
        {"a,b,c", -1, ",", ""},     {"a,,b", 2, ",", ""},   {"a,,b", 3, ",", "b"},        {",a", 1, ",", ""},
        {",a", 2, ",", "a"},        {"a,", 2, ",", ""},     {"xANDyandz", 2, "and", "y"}, {"xANDyandz", 3, "and", "z"},
        {"whole", 1, ",", "whole"}, {"", 1, ",", ""},       {"a,b", 1, "", ""},           {"aXXXb", 2, "XX", "Xb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SubStrWithTokenOfIndex(c.src, c.index, c.token), c.want) << c.src << " " << c.index << " " << c.token;
}

TEST(ScriptText, StrToHexAndPosEx)
{
    // Each byte becomes two upper-case hex digits, so "abc" gives 61 62 63.
    EXPECT_EQ(StrToHex("abc"), "616263");
    EXPECT_EQ(StrToHex(""), "");
    EXPECT_EQ(StrToHex("中"), "E4B8AD"); // three UTF-8 bytes
    EXPECT_EQ(StrToHex("\x0f\xff"), "0FFF");
    // PosEx is one-based from Offset. In "abcb", searching from 3 finds the b at 4, and from 1
    // finds the b at 2. An offset of 0 or past the end, an empty substring, an empty string, or a
    // substring running past the end all give 0.
    struct Case {
        const char *sub, *s;
        int64_t offset, want;
    } cases[] = {{"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"b", "abcb", 0, 0},  {"b", "abcb", 1, 2},
                 {"", "abc", 1, 0},   {"a", "", 1, 0},     {"cbx", "abcb", 3, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(PosEx(c.sub, c.s, c.offset), c.want) << c.sub << " in " << c.s << " from " << c.offset;
}

TEST_F(ScriptTest, UtilityRoutinesThroughScripts)
{
    // The calls lean on the defaults: the token ',' and the offset 1. Str turns Null into '' and
    // prints 2.5 without trailing zeros.
    EXPECT_EQ(Exec("begin print(SubStrWithTokenOfIndex('a;b', 2, ';')); print(SubStrWithTokenOfIndex('a,b', 2));"
                   "print(PosEx('b', 'abcb')); print(StrToHex('ab')); print(Str(Null) = ''); print(Str(2.5)); end."),
              (Lines{"b", "b", "2", "6162", "True", "2.5"}));
    // the library's Val and the utility Str side by side
    EXPECT_EQ(Exec("var i, c: Integer; begin Val('$1F', i, c); print(Str(i) + Str(c)); end."), (Lines{"310"}));
}

TEST_F(ScriptTest, MessageBoxesGiveModalResults)
{
    struct Case {
        int answer;
        const char *body;
        const char *out;
        const char *box;
    } cases[] = {
        {6, "print(Ask('c', 'm'));", "True", "c|m|3|3"},
        {7, "print(Ask('c', 'm'));", "False", "c|m|3|3"}, // No
        {2, "print(Ask('c', 'm'));", "False", "c|m|3|3"}, // Escape
        {0, "print(Ask('c', 'm'));", "False", "c|m|3|3"}, // the window's close button
        {4, "print(MessageBox('t', 'x', mtWarning, [mbAbort, mbRetry, mbIgnore]));", "4", "t|x|0|112"},
        {1, "ShowMessage('hello'); print('shown');", "shown", "|hello|2|4"},
    };
    for (const Case &c : cases) {
        // Cleared per case so each comparison sees only this case's box.
        Boxes.Boxes.clear();
        Boxes.Answer = c.answer;
        EXPECT_EQ(Exec(std::string("begin ") + c.body + " end."), Lines{c.out}) << c.body;
        EXPECT_EQ(Boxes.Boxes, Lines{c.box}) << c.body;
    }
}

// synSleep(1) lasts at least its second: a floor, which a busy machine can only exceed.
TEST_F(ScriptTest, SynSleepZeroReturnsAndOneSecondPumps)
{
    // A zero-second sleep returns at once and the script goes on.
    EXPECT_EQ(Exec("begin synSleep(0); print('ok'); end."), Lines{"ok"});
    Boxes.Pumps = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exec("begin synSleep(1); print('ok'); end."), Lines{"ok"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Even a one-second wait pumps the window at least once.
    EXPECT_GE(Boxes.Pumps, 1);
}

// The wait pumps the window again and again, and a stop asked for from a pump ends it right after that
// pump: the sleep is far longer than the test, so only the twentieth pump's stop ends it.
TEST_F(ScriptTest, SynSleepPumpsUntilAStopEndsIt)
{
    Boxes.Pumps = 0;
    // The pump callback asks for the stop on the twentieth pump. Since the count is still 20
    // afterwards, no further pump happens once the stop is asked for.
    Boxes.OnPump = [this] {
        if (Boxes.Pumps == 20)
            Run.Stop();
    };
    // The run fails, and 'late' never prints because the sleep is cut short.
    EXPECT_FALSE(Run.RunScript("begin synSleep(120); print('late'); end."));
    // Cleared so this lambda, which captures the test, is not called by later pumps.
    Boxes.OnPump = nullptr;
    EXPECT_EQ(Messages, Lines{KvScriptMsg::Stopped});
    EXPECT_EQ(Boxes.Pumps, 20);
}

// ---------- the run ----------

TEST_F(ScriptTest, PrintThenSuccessAndNullIsAnEmptyItem)
{
    EXPECT_TRUE(Run.RunScript("begin print(5); print(Null); end."));
    // print(Null) prints an empty line, and the success message follows the script's own output.
    EXPECT_EQ(Messages, (Lines{"5", "", "执行成功！"}));
}

TEST_F(ScriptTest, CompileErrorsAreListedAlone)
{
    // The stale entry must be gone afterwards, so a run replaces earlier messages rather than
    // appending to them.
    Messages = {"old"};
    EXPECT_FALSE(Run.RunScript("var a: Integer;\nbegin\n  a := 'x';\n  b := 1;\nend."));
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_NE(Messages[0].find("KvPascal(3:"), std::string::npos) << Messages[0];
    EXPECT_NE(Messages[1].find("KvPascal(4:"), std::string::npos) << Messages[1];
}

TEST_F(ScriptTest, ErrorEscapingTheScriptKeepsOutputAndGoesToTheErrorDisplay)
{
    // An exception leaving the script keeps the output printed before it, adds no success message,
    // and sends its text to the error display.
    EXPECT_FALSE(Run.RunScript("begin print(1); raise Exception.Create('boom'); end."));
    EXPECT_EQ(Messages, Lines{"1"});
    ASSERT_EQ(RunErrors.size(), 1u);
    EXPECT_NE(RunErrors[0].find("boom"), std::string::npos);
}

TEST_F(ScriptTest, CurSqlDbIsTheEditorsDatabaseAndAssigningItChangesTheEditor)
{
    TKvSqliteDataBase *d1 = UseDb(Schema, "d1");
    MakeDb("d2.db");
    TKvSqliteDataBase *d2 = Pool.RegisterDb(Dir.File("d2.db"), "d2", "");
    // CurSqlDb is whatever QueryDb holds, here the pool's memory database, named "Memory".
    Run.QueryDb = Pool.MemoryDb();
    EXPECT_EQ(Exec("begin print(CurSqlDb.DbName); print(CurSqlDb.IsMemory); end."), (Lines{"Memory", "True"}));
    (void)d1;
    // the script has no way to other databases but through objects it is given; a table's owner is one
    Run.QueryDb = d2;
    // Setting CurSqlDb to nil and back inside a script leaves the editor's database as it was.
    EXPECT_EQ(
        Exec(
            "var db: TKvSqliteDataBase; begin db := CurSqlDb; CurSqlDb := nil; print(CurSqlDb = nil); CurSqlDb := db; end."),
        (Lines{"True"}));
    EXPECT_EQ(Run.QueryDb.Get(), d2);
    // A script that leaves CurSqlDb nil clears the editor's database.
    EXPECT_EQ(Exec("begin CurSqlDb := nil; end."), Lines{});
    EXPECT_EQ(Run.QueryDb.Get(), nullptr);
}

TEST_F(ScriptTest, StoppedInAnEndlessLoopRunsFinally)
{
    int idles = 0;
    // OnIdle runs repeatedly during the endless loop, and the third call asks for the stop.
    Run.OnIdle = [&] {
        if (++idles == 3)
            Run.Stop();
    };
    EXPECT_FALSE(Run.RunScript("begin try print('in'); while True do ; finally print('finally'); end; end."));
    // The stop unwinds through the script's finally block before the stop message is added.
    EXPECT_EQ(Messages, (Lines{"in", "finally", KvScriptMsg::Stopped}));
    // Not running any more, so a new run can start, as the next line checks.
    EXPECT_FALSE(Run.Running());
    // the next run starts afresh
    EXPECT_TRUE(Run.RunScript("begin print('again'); end."));
}

// Folders for the lookups, under the fixture's temporary folder; the current folder is restored.
class ScriptFilesTest : public ScriptTest {
protected:
    // Runs the base setup first so Dir exists, then makes the search folders and moves the current
    // folder into "cwd". Files planted there show the current folder is not searched.
    void SetUp() override
    {
        ScriptTest::SetUp();
        FSaved = std::filesystem::current_path();
        for (const char *d : {"s1", "s2", "s3", "cwd"})
            std::filesystem::create_directories(Dir.File(d));
        std::filesystem::current_path(Dir.File("cwd"));
    }
    void TearDown() override
    {
        // Restored before the base teardown runs, so the process leaves the fixture's folder
        // whatever that teardown does with it.
        std::filesystem::current_path(FSaved);
        ScriptTest::TearDown();
    }
    void Write(const std::string &path, const std::string &text)
    {
        // The path is relative to Dir. Binary mode keeps the text's bytes unchanged, and the
        // temporary stream flushes and closes at the end of the statement.
        std::ofstream(Dir.File(path), std::ios::binary) << text;
    }

private:
    std::filesystem::path FSaved;
};

TEST_F(ScriptFilesTest, IncludeFromTheLastSearchFolderHoldingIt)
{
    Write("s1/inc.inc", "print('first');");
    Write("s3/inc.inc", "print('third');");
    // s1 and s3 both hold inc.inc and the later folder, s3, wins. The trailing ';' adds no folder.
    Run.SetSearchPath(Dir.File("s1") + ";" + Dir.File("s2") + ";" + Dir.File("s3") + ";");
    EXPECT_EQ(Exec("begin {$I inc.inc} end."), Lines{"third"});
    // Leading and trailing ';' leave only s1, which is used.
    Run.SetSearchPath(";" + Dir.File("s1") + ";");
    EXPECT_EQ(Exec("begin {$I inc.inc} end."), Lines{"first"});
}

TEST_F(ScriptFilesTest, IncludesFromTheSearchFoldersThenTheScriptsFolderNeverTheCurrentFolder)
{
    Write("cwd/inc.inc", "print('planted');");
    Run.SetSearchPath(Dir.File("s1"));
    // Not found despite the planted cwd copy, and the error names the file.
    Lines out = Exec("begin {$I inc.inc} end.");
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out[0].find("Include file not found: 'inc.inc'"), std::string::npos) << out[0];
    Write("s3/inc.inc", "print('script folder');");
    Run.SetScriptFolder(Dir.File("s3"));
    // The script's folder is used when no search folder holds the file.
    EXPECT_EQ(Exec("begin {$I inc.inc} end."), Lines{"script folder"});
    Write("s1/inc.inc", "print('s1');");
    // Once s1 holds it, the search folder wins over the script's folder.
    EXPECT_EQ(Exec("begin {$I inc.inc} end."), Lines{"s1"});
    // a relative search folder counts from the program's folder, not from the current one
    std::filesystem::create_directories(Dir.File("cwd/s1"));
    Write("cwd/s1/inc.inc", "print('planted');");
    Run.SetScriptFolder("");
    Run.ProgramFolder = Dir.Path();
    Run.SetSearchPath("s1");
    // With the script folder cleared and ProgramFolder set to Dir, the relative "s1" resolves to
    // Dir/s1, not the planted cwd/s1.
    EXPECT_EQ(Exec("begin {$I inc.inc} end."), Lines{"s1"});
}

TEST_F(ScriptFilesTest, KvWindowsFromTheProgramFolderThenTheSearchFoldersNeverTheCurrentFolder)
{
    // The unit's Where returns the folder it was written to, once "%s" is replaced below.
    const std::string unit = "unit KvWindows; interface function Where: string; implementation "
                             "function Where: string; begin Result := '%s'; end; end.";
    std::filesystem::create_directories(Dir.File("prog"));
    for (const char *where : {"cwd", "prog", "s2"})
        Write(std::string(where) + "/KvWindows.Zfs", std::string(unit).replace(unit.find("%s"), 2, where));
    Write("cwd/Lib.pas", "unit Lib; interface const L = 'cwd'; implementation end.");
    Write("s1/Lib.pas", "unit Lib; interface const L = 's1'; implementation end.");
    Write("s2/Lib.pas", "unit Lib; interface const L = 's2'; implementation end.");
    Run.ProgramFolder = Dir.File("prog");
    Run.SetSearchPath(Dir.File("s1") + ";" + Dir.File("s2"));
    const std::string script = "uses KvWindows, Lib; begin print(Where); print(L); end.";
    // KvWindows comes from the program folder ahead of the search folders. Lib comes from s1 even
    // though s2 and cwd also hold it.
    EXPECT_EQ(Exec(script), (Lines{"prog", "s1"}));
    // UnitSource holds the source of the KvWindows that was loaded, which is the program folder's
    // copy.
    EXPECT_NE(Run.UnitSource.find("'prog'"), std::string::npos);
    std::filesystem::remove(Dir.File("prog/KvWindows.Zfs"));
    // Without the program folder's copy, KvWindows is taken from the search folder s2.
    EXPECT_EQ(Exec(script), (Lines{"s2", "s1"}));
    Run.SetSearchPath(Dir.File("s1"));
    // With s1 alone, only cwd still holds KvWindows, and the unit is not found.
    const Lines out = Exec(script);
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out[0].find("Unit not found: 'KvWindows'"), std::string::npos) << out[0];
}

// A form loader standing in for the forms of scripts: classes whose name starts with TForm are forms.
class TFakeFormLoader : public IKvScriptFormLoader {
public:
    Lines Loaded;
    bool IsForm(const orv::script::Value &v) override
    {
        const orv::script::ObjectData *o = orv::script::objOf(v);
        // A prefix test: rfind at position 0 matches only at the start. A value without an object
        // or class is not a form.
        return o && o->cls && o->cls->name.rfind("TForm", 0) == 0;
    }
    void LoadFormFile(orv::script::ScriptEngine &, const orv::script::Value &v, const std::string &file) override
    {
        Loaded.push_back(orv::script::objOf(v)->cls->name + "<" + file);
    }
};

TEST_F(ScriptFilesTest, NewFormsGetTheFormFilesOfDirectiveUnitsInOrder)
{
    // the pairs of the current folder are planted: the search folder's are used
    for (const std::string dir : {"s1/", "cwd/"})
        for (const std::string u : {"UnitA", "UnitB"}) {
            // u.back() is the unit's last letter, so UnitA declares TFormA and UnitB declares
            // TFormB. Each unit carries a {$R *.dfm} directive.
            Write(dir + u + ".pas", "unit " + u + "; interface type TForm" + u.back() +
                                        " = class(TObject) end; implementation {$R *.dfm} end.");
            Write(dir + u + ".dfm", "object Form: TForm end");
        }
    Run.SetSearchPath(Dir.File("s1"));
    TFakeFormLoader loader;
    // Installed only for this run and removed right after, because the loader is a local object.
    SetKvScriptFormLoader(&loader);
    const Lines out = Exec("uses UnitA, UnitB; var a, b, c: TObject; begin a := TFormA.Create; b := TFormB.Create;"
                           "c := TFormA.Create; print('made'); end.");
    SetKvScriptFormLoader(nullptr);
    EXPECT_EQ(out, Lines{"made"});
    // The .dfm files come from the search folder s1, not the planted cwd. c, a second TFormA, adds
    // no third entry.
    EXPECT_EQ(loader.Loaded,
              (Lines{"TFormA<" + Dir.File("s1") + "/UnitA.dfm", "TFormB<" + Dir.File("s1") + "/UnitB.dfm"}));
}

} // namespace

namespace {

// The two help samples against stand-in form units (the forms themselves come with the forms of
// scripts): the first shows a table of the current database, the second stops at its ADO connection.
TEST_F(ScriptFilesTest, HelpSamplesWithStandInFormUnits)
{
    UseDb("create table AreaInfo(code text, name text); insert into AreaInfo values ('010', '北京');");
    // TForm1 creates its TDbTable in its constructor with the form as owner. ShowModal prints the
    // current row's name, so the sample's output is the AreaInfo row.
    Write("cwd/Unit1.pas", R"(unit Unit1;
interface
uses Classes, DbAccess;
type
  TForm1 = class(TComponent)
  public
    UniTable1: TDbTable;
    constructor Create(AOwner: TComponent); override;
    function ShowModal: Integer;
  end;
implementation
constructor TForm1.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  UniTable1 := TDbTable.Create(Self);
end;
function TForm1.ShowModal: Integer;
begin
  print(UniTable1.FieldByName('name').AsString);
  Result := 1;
end;
end.)");
    Write("cwd/Unit2.pas", R"(unit Unit2;
interface
uses Classes;
type
  TForm2 = class(TComponent)
  public
    function ShowModal: Integer;
  end;
implementation
function TForm2.ShowModal: Integer;
begin
  Result := 1;
end;
end.)");
    // The units sit in cwd but are found only because cwd is named as a search folder. The current
    // folder itself is never searched.
    Run.SetSearchPath(Dir.File("cwd"));
    EXPECT_EQ(Exec(R"(//窗口实例一个简单注释
uses Unit1;
var KvFormMain: TForm1;
begin
  KvFormMain := TForm1.Create(nil);
  KvFormMain.UniTable1.Connection := CurSqlDb.Connection;
  KvFormMain.UniTable1.TableName := 'AreaInfo';
  KvFormMain.UniTable1.Open;
  KvFormMain.ShowModal;
  KvFormMain.Free;
end.)"),
              Lines{"北京"});
    // Form2 is created first. Creating the ADO connection then fails, so neither ShowMessage nor
    // ShowModal runs.
    const Lines out = Exec(R"(uses Unit2, DB, ADODB, Dialogs;
var
  Qry: TADOQuery;
  Con: TADOConnection;
  Form2: TForm2;
begin
  Form2 := TForm2.Create(nil);
  try
    Con := TADOConnection.Create(Form2);
    Con.LoginPrompt := False;
    Con.ConnectionString := 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=demo.mdb';
    Qry := TADOQuery.Create(Form2);
    Qry.Connection := Con;
    Qry.SQL.Text := 'select * from AreaInfo';
    Qry.Open;
    if Qry.Active then ShowMessage('Active') else ShowMessage('Close');
    Form2.ShowModal;
  finally
    Form2.Free;
  end;
end.)");
    // The ADO error is the only line of output.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].find("TADOConnection cannot be used: there is no ADO/OLE DB on this platform"), std::string::npos)
        << out[0];
}

} // namespace
