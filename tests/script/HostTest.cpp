// The host interface: registration texts of the program, host classes, weak handles, stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ScriptTestUtil.h"
#include "script/Rtl.h"

using namespace orv::script;
using namespace orv::script::test;

namespace {

// Handler that does nothing; it serves wherever a test only checks that declaration texts register
// and compile, so the call itself never matters.
void noop(HostCall&) {}

// One property for registerMembers; name and type are pasted into the generated texts exactly as
// given.
struct Prop {
  const char* name;
  const char* type;
  bool writable;
  // When set, the property is registered as indexed and read-only, and writable is not consulted.
  const char* index = nullptr;  // index type of an indexed property
};

// Registers one class's members in the program's order: a property stands for its getter, its
// setter when writable, and the property itself, spelled by the accessor naming rule.
void registerMembers(ScriptEngine& e, size_t cls, const std::string& c, const std::vector<std::pair<std::string, Prop>>& members) {
  // An entry with a non-empty declaration is a plain method; an empty one takes the property path
  // below. Accessors are always registered before the property line that names them. Example:
  // p("FieldName", "string", true) on TKvFieldInfo yields "function
  // TKvFieldInfo_GetFieldName:string;", then "procedure TKvFieldInfo_PutFieldName(const Value:
  // string);", then "property FieldName:string read TKvFieldInfo_GetFieldName write
  // TKvFieldInfo_PutFieldName;".
  for (auto& [decl, p] : members) {
    if (!decl.empty()) {
      e.registerMethod(cls, decl, noop);
      continue;
    }
    std::string P = p.name, T = p.type;
    // Indexed form: FieldItems with index "Integer" on TKvSqliteTable becomes "property
    // FieldItems[index: Integer]:TKvFieldInfo read TKvSqliteTable_GetFieldItems;", with the getter
    // taking that index.
    if (p.index) {
      e.registerMethod(cls, "function " + c + "_Get" + P + "(index: " + p.index + "):" + T + ";", noop);
      e.registerProperty(cls, "property " + P + "[index: " + p.index + "]:" + T + " read " + c + "_Get" + P + ";");
      continue;
    }
    e.registerMethod(cls, "function " + c + "_Get" + P + ":" + T + ";", noop);
    // The same writable flag decides the write clause below, so a read-only property never names a
    // setter that was not registered.
    if (p.writable) e.registerMethod(cls, "procedure " + c + "_Put" + P + "(const Value: " + T + ");", noop);
    e.registerProperty(
        cls, "property " + P + ":" + T + " read " + c + "_Get" + P + (p.writable ? " write " + c + "_Put" + P : std::string()) + ";");
  }
}

// m builds a method entry with an empty Prop; p leaves the declaration empty so registerMembers
// takes the property path, and idx defaults to null for a plain property.
std::pair<std::string, Prop> m(const char* decl) { return {decl, Prop{}}; }
std::pair<std::string, Prop> p(const char* n, const char* t, bool w, const char* idx = nullptr) { return {"", Prop{n, t, w, idx}}; }

// Everything the program registers for its scripts, with the declaration texts as it writes them.
void registerProgramApi(ScriptEngine& e) {
  // Each text is "Name:Target". A target may be unit-qualified or may name an alias defined
  // earlier in this list, as LCID:DWORD and DWORD_PTR:ULONG_PTR do.
  const char* aliases[] = {"WCHAR:WideChar",
                           "PWChar:PWideChar",
                           "LPSTR:PAnsiChar",
                           "LPCSTR:PAnsiChar",
                           "LPCTSTR:PAnsiChar",
                           "LPTSTR:PAnsiChar",
                           "LPWSTR:PWideChar",
                           "LPCWSTR:PWideChar",
                           "DWORD:Types.DWORD",
                           "BOOL:LongBool",
                           "PByte:Types.PByte",
                           "LPDWORD:PDWORD",
                           "UCHAR:Byte",
                           "SHORT:Smallint",
                           "UINT:LongWord",
                           "ULONG:Cardinal",
                           "PLongint:System.PLongint",
                           "PInteger:System.PInteger",
                           "PLongWord:System.PLongWord",
                           "PSmallInt:System.PSmallInt",
                           "PDouble:System.PDouble",
                           "PShortInt:System.PShortInt",
                           "LCID:DWORD",
                           "LANGID:Word",
                           "THandle:System.THandle",
                           "INT_PTR:Integer",
                           "LONG_PTR:Integer",
                           "UINT_PTR:Cardinal",
                           "ULONG_PTR:Cardinal",
                           "DWORD_PTR:ULONG_PTR"};
  for (const char* a : aliases) e.registerAlias(a);
  // These include defaulted parameters (PosEx's Offset, the Token of SubStrWithTokenOfIndex) and
  // set-typed ones (TMsgDlgButtons), which the compile test below calls.
  const char* routines[] = {"procedure ShowMessage(const Msg: string);",
                            "function Ask(const Caption,Msg: string): Boolean;",
                            "function MessageBox(const Caption,Msg: string;DlgType: TMsgDlgType;Buttons: TMsgDlgButtons): Integer;",
                            "procedure ProcessMessage;",
                            "function Str(st: variant): string;",
                            "function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;",
                            "function StrToHex(Const str: string): string;",
                            "function SubStrWithTokenOfIndex(const Src: String;const Index: Integer;Token:String = ','): String;",
                            "procedure synSleep(const Seconds: DWORD);"};
  for (const char* r : routines) e.registerRoutine(r, noop);
  // Ordinals follow list position: DT_Blob is 0 and DT_Varchar is 10, which is why the test script
  // compares DT_Varchar with TKvDataType(10).
  e.registerEnum("TKvDataType", {"DT_Blob", "DT_BigInt", "DT_Binary", "DT_Char", "DT_DateTime", "DT_Double", "DT_Decimal", "DT_Float",
                                 "DT_Int", "DT_Money", "DT_Varchar", "DT_SmallInt", "DT_Text", "DT_TimeStamp"});
  // TKvFieldInfo's Owner property names TKvSqliteTable, which is registered only further down. The
  // no-throw assertion in the test therefore shows that registration accepts class names not yet
  // known.
  size_t fi = e.registerClass("TKvFieldInfo");
  registerMembers(e, fi, "TKvFieldInfo",
                  {m("constructor Create(ATb: TKvSqliteTable);"), m("destructor Destroy;override;"), p("Owner", "TKvSqliteTable", false),
                   p("FieldName", "string", true), p("DataType", "String", true), p("DataTypeStr", "string", false),
                   p("NotNull", "Boolean", true), p("DefaultValue", "Variant", true), p("IsPrimaryKey", "Boolean", true),
                   p("IsAutoAdd", "Boolean", true), p("isUnique", "Boolean", true), p("CheckStr", "string", false),
                   p("IsModified", "Boolean", false), m("procedure Assigned(Source: TKvFieldInfo);")});
  size_t tb = e.registerClass("TKvSqliteTable");
  // The mixed spellings ("integer" and "Integer", "TKvsqliteTable") are kept exactly as the
  // program writes them.
  registerMembers(e, tb, "TKvSqliteTable",
                  {m("constructor Create(ADb: TKvSqliteDataBase);"),
                   m("destructor Destroy;override;"),
                   m("procedure RefreshTableInfo;"),
                   m("procedure RefreshViewInfo;"),
                   m("procedure RefreshIndexInfo;"),
                   m("procedure RefreshTriggers;"),
                   p("Owner", "TKvSqliteDataBase", false),
                   p("DDLSql", "string", true),
                   p("IsSystemTable", "Boolean", false),
                   p("IsView", "Boolean", false),
                   p("TableName", "string", true),
                   p("FieldCount", "integer", false),
                   p("FieldItems", "TKvFieldInfo", false, "Integer"),
                   p("IndexCount", "Integer", false),
                   p("IndexItems", "TKvSqliteIndex", false, "integer"),
                   p("TriggerCount", "integer", false),
                   p("TriggerItems", "TKvSqliteTrigger", false, "Integer"),
                   m("function EmptyTable: Boolean;"),
                   m("function Delete: Boolean;"),
                   m("function VacuumTable: Boolean;"),
                   m("function ModifyTable(Out isRecreate: Boolean): TKvsqliteTable;"),
                   m("function FindField(FieldName: string): TKvFieldInfo;")});
  size_t ix = e.registerClass("TKvSqliteIndex");
  registerMembers(e, ix, "TKvSqliteIndex",
                  {m("constructor Create(ATb: TKvSqliteTable);"), p("IndexName", "string", true), p("RootPage", "Integer", false),
                   p("OwnerTable", "TKvSqliteTable", false), m("function Delete: Boolean;")});
  size_t tr = e.registerClass("TKvSqliteTrigger");
  registerMembers(e, tr, "TKvSqliteTrigger",
                  {m("constructor Create(ATb: TKvSqliteTable);"), p("TriggerName", "string", true), p("sql", "string", true),
                   m("function Delete: Boolean;")});
  size_t th = e.registerClass("TBackRestoreThread");
  registerMembers(e, th, "TBackRestoreThread", {m("constructor Create(AOwner: TComponent); virtual;")});
  e.registerEnum("TKvsynchronousModule", {"Syn_Off", "Syn_Normal", "Syn_Full"});
  e.registerEnum("TKvDbEncodeType", {"KvDb_Utf8", "KvDb_Utf16", "KvDb_Utf16le", "KvDb_Utf16be"});
  e.registerEnum("TKvTmpSaveModule", {"Save_DEFAULT", "Save_FILE", "Save_Memory"});
  // Tables and Views are indexed; the script relies on Tables[0], on Open called without its
  // defaulted password, and on the enum-typed synchronousMod property.
  size_t db = e.registerClass("TKvSqliteDataBase");
  registerMembers(e, db, "TKvSqliteDataBase",
                  {m("procedure ClearTables;"),
                   m("procedure ClearViews;"),
                   m("constructor Create(ACon: TDbConnection);"),
                   m("destructor Destroy;override;"),
                   m("procedure RefreshTables;"),
                   m("function RefreshViews: Boolean;"),
                   p("IsMainDb", "Boolean", true),
                   p("DbName", "string", true),
                   p("DbFilePath", "string", true),
                   p("TableCount", "Integer", false),
                   p("ViewCount", "Integer", false),
                   p("Connection", "TDbConnection", false),
                   p("Views", "TKvSqliteTable", false, "integer"),
                   p("Tables", "TKvSqliteTable", false, "Integer"),
                   p("IsMemory", "Boolean", false),
                   m("function CreateTable: TKvSqliteTable;"),
                   m("function UnRegister: Boolean;"),
                   m("function Close: Boolean;"),
                   m("function Open(const APwd: string=''): Boolean;"),
                   p("Active", "Boolean", false),
                   m("function VaccumDb: Boolean;"),
                   m("procedure Delete(table: TKvSqliteTable);"),
                   m("procedure AddTable(table: TKvSqliteTable);"),
                   m("procedure ReSetPwd(APwd: string);"),
                   m("function indexofTable(tb: TKvSqliteTable): integer;"),
                   m("procedure BackupDb(BackFile: string;const OverOldFile: Boolean = true);"),
                   m("function RestoreDb(BackFile: string): Boolean;"),
                   m("procedure CreateDbDocument(DocFileName: string);"),
                   p("AutoVacuumDb", "Boolean", true),
                   p("case_sensitive_like", "Boolean", true),
                   p("PageSize", "Integer", true),
                   p("BufferPageCount", "Integer", true),
                   p("synchronousMod", "TKvsynchronousModule", true),
                   p("TmpTbSaveMod", "TKvTmpSaveModule", true),
                   p("TmpSavePath", "string", true),
                   p("EncodeType", "TKvDbEncodeType", true)});
  e.registerRoutine("function GetSubStringBetween(aString, beginstr, endstr: string): string;", noop);
  e.registerRoutine("function stringbetween(input: string; beginnStr, endStr: String): string;", noop);
  // The data-access pack registers its connection class before the model (a stand-in here).
  e.registerClass("TDbConnection", "TComponent");
}

// The script only compiles and never runs. It reaches an alias of an alias (DWORD_PTR), an enum
// cast, an indexed property, defaulted and set-typed arguments, and a writable enum property.
TEST(Registration, ProgramDeclarationTextsAreAcceptedAndResolve) {
  ScriptEngine e;
  e.addModule("KvPascal");
  ASSERT_NO_THROW(registerProgramApi(e));
  e.addCode("KvPascal", R"(
var db: TKvSqliteDataBase; t: TKvSqliteTable; d: DWORD_PTR; h: LCID;
begin
  d := 5; h := d;
  if DT_Varchar = TKvDataType(10) then d := Ord(DT_Varchar);
  if db <> nil then begin
    t := db.Tables[0];
    db.BackupDb('x');
    db.Open;
    db.synchronousMod := Syn_Full;
    if MessageBox('c', 'm', mtWarning, [mbYes, mbNo]) = 6 then synSleep(0);
  end;
end.)");
  // errorText(0) is read only when errors exist, so a failing compile with no messages still
  // reports cleanly.
  EXPECT_TRUE(e.compile()) << (e.errorCount() ? e.errorText(0) : "");
}

// A program routine writing an Integer into a smaller variable leaves what fits its size, as an
// assignment would.
TEST(Registration, VarIntegersKeepTheirSize) {
  auto program = std::make_shared<Registry>();
  // Writing whole Integers through var arguments narrower than declared: 300 into a Byte keeps 300
  // mod 256 = 44, and 70000 into a Word keeps 70000 − 65536 = 4464, hence "44 4464".
  program->addRoutine("", "procedure Put(var X: Integer; var Y: Int64);", [](HostCall& c) {
    c.arg(0).setInt(300);
    c.arg(1).setInt(70000);
  });
  ScriptEngine e(program);
  Outcome o = runScript("var b: Byte; w: Word; begin Put(b, w); print(IntToStr(b) + ' ' + IntToStr(w)); end.", &e);
  EXPECT_EQ(o.out, "44 4464");
}

// The library's routine texts are parsed by the compiles that use them: each one parses, under the
// name it was registered by.
TEST(Registration, LibraryRoutineTextsParse) {
  // Only Routine items are checked; each text must parse on its own, and the parsed name must
  // equal the name the item was registered under.
  for (const RegItem& it : rtlRegistry().items) {
    if (it.k != RegItem::Routine) continue;
    std::unique_ptr<AstRoutine> a;
    ASSERT_NO_THROW(a = parseDeclHeader(it.text)) << it.text;
    EXPECT_EQ(a->name, it.name) << it.text;
  }
}

TEST(Registration, BrokenDeclarationTextThrows) {
  ScriptEngine e;
  // Both texts fail at registration, before any compile: the routine lacks its closing
  // parenthesis, and the alias has an empty target.
  EXPECT_THROW(e.registerRoutine("function F(a: Integer: Integer;", noop), std::invalid_argument);
  EXPECT_THROW(e.registerAlias("X:"), std::invalid_argument);
}

// A small host class shaped like the model's: constructor, read-only and read-write properties,
// an indexed property, methods with defaults and out parameters.
struct Table {
  // "t1" is the first line ScriptsUseHostClass expects to print.
  std::string name = "t1";
  std::vector<std::string> fields{"id", "name"};
};

// Each test gets a fresh engine with TTable registered. The fixture owns the only strong reference
// to table, while the script's CurTable sees it through a weak handle.
struct HostFixture : ::testing::Test {
  ScriptEngine e;
  std::vector<std::string> out;
  std::shared_ptr<Table> table = std::make_shared<Table>();

  void SetUp() override {
    e.addModule("KvPascal");
    addPrint(e, out);
    size_t cls = e.registerClass("TTable");
    // Creates a new Table and attaches it to the object being constructed; later calls on that
    // object find it through c.host<Table>().
    e.registerMethod(cls, "constructor Create(const AName: string);", [](HostCall& c) {
      auto t = std::make_shared<Table>();
      t->name = c.argStr(0);
      c.attach(t);
    });
    e.registerMethod(cls, "function TTable_GetTableName:string;", [](HostCall& c) { c.returnStr(c.host<Table>()->name); });
    e.registerMethod(cls, "procedure TTable_PutTableName(const Value: string);", [](HostCall& c) { c.host<Table>()->name = c.argStr(0); });
    e.registerProperty(cls, "property TableName:string read TTable_GetTableName write TTable_PutTableName;");
    e.registerMethod(cls, "function TTable_GetFieldCount:integer;",
                     [](HostCall& c) { c.returnInt(int64_t(c.host<Table>()->fields.size())); });
    e.registerProperty(cls, "property FieldCount:integer read TTable_GetFieldCount;");
    e.registerMethod(cls, "function TTable_GetFields(index: Integer):string;", [](HostCall& c) {
      auto t = c.host<Table>();
      int64_t i = c.argInt(0);
      // An out-of-range index returns an empty string instead of raising.
      c.returnStr(i >= 0 && size_t(i) < t->fields.size() ? t->fields[size_t(i)] : std::string());
    });
    e.registerProperty(cls, "property Fields[index: Integer]:string read TTable_GetFields;");
    e.registerMethod(cls, "function Rename(const NewName: string; const Upper: Boolean = false): Boolean;", [](HostCall& c) {
      std::string n = c.argStr(0);
      // Upper defaults to false, so argBool(1) is read whether or not the script passes it;
      // Rename('items', True) stores "ITEMS".
      if (c.argBool(1))
        for (auto& ch : n) ch = char(std::toupper((unsigned char)ch));
      c.host<Table>()->name = n;
      c.returnBool(true);
    });
    // The out parameter is written through arg(0), and self is returned so the script can chain
    // .TableName on the result.
    e.registerMethod(cls, "function Modify(Out isRecreate: Boolean): TTable;", [](HostCall& c) {
      c.arg(0).setBool(true);
      c.result() = c.self();
    });
    // The getter wraps the weak handle on each read, so CurTable never keeps the table alive; once
    // the fixture drops it, scripts see a freed object.
    std::weak_ptr<Table> w = table;
    e.registerVariable(
        "CurTable", "TTable", [this, w] { return e.wrap("TTable", w); }, nullptr);
  }

  // A failed ASSERT here returns only from this helper, so callers should expect their checks to
  // run anyway. The result is kept in last for message checks.
  void compileAndRun(const std::string& code, RunResult::Status want = RunResult::Ok) {
    e.addCode("KvPascal", code);
    ASSERT_TRUE(e.compile()) << (e.errorCount() ? e.errorText(0) : "");
    RunResult r = e.run();
    last = r;
    EXPECT_EQ(r.status, want) << r.message;
  }
  RunResult last;
};

TEST_F(HostFixture, ScriptsUseHostClass) {
  compileAndRun(R"(
var t: TTable; re: Boolean; i: Integer;
begin
  print(CurTable.TableName);
  CurTable.TableName := 'orders';
  for i := 0 to CurTable.FieldCount - 1 do print(CurTable.Fields[i]);
  CurTable.Rename('items', True);
  print(CurTable.Modify(re).TableName);
  print(re);
  t := TTable.Create('own');
  print(t.TableName);
  t.Free;
end.)");
  // Rename went through CurTable, so the fixture's own table holds the new name.
  EXPECT_EQ(table->name, "ITEMS");
  std::vector<std::string> want{"t1", "id", "name", "ITEMS", "True", "own"};
  EXPECT_EQ(out, want);
}

TEST_F(HostFixture, FreedHostObjectRaisesScriptError) {
  // Drops the fixture's only strong reference, so the weak handle behind t expires.
  e.registerRoutine("procedure DropTable;", [this](HostCall&) { table.reset(); });
  compileAndRun(R"(
var t: TTable;
begin
  t := CurTable;
  DropTable;
  try
    print(t.TableName);
  except
    on E: EAccessViolation do print('gone');
  end;
  print(t.TableName);
end.)",
                RunResult::Failed);
  EXPECT_EQ(out, std::vector<std::string>{"gone"});
  EXPECT_NE(last.message.find("KvPascal(11:3)"), std::string::npos) << last.message;
}

// inherited Create reaches the host constructor, which attaches a Table, while Extra lives in the
// script part; the output is 'derived' + '4'.
TEST_F(HostFixture, ScriptClassDerivesFromHostClass) {
  compileAndRun(R"(
type
  TMyTable = class(TTable)
    Extra: Integer;
    constructor Create(const AName: string; AExtra: Integer);
  end;
constructor TMyTable.Create(const AName: string; AExtra: Integer);
begin
  inherited Create(AName);
  Extra := AExtra;
end;
var t: TMyTable;
begin
  t := TMyTable.Create('derived', 4);
  print(t.TableName + IntToStr(t.Extra));
  t.Free;
end.)");
  EXPECT_EQ(out, std::vector<std::string>{"derived4"});
}

// The stop is not caught by the inner except ('caught' never prints), but the finally block still
// runs, and the status is Stopped.
TEST(Stopping, EndlessLoopStopsAndRunsFinally) {
  ScriptEngine e;
  std::vector<std::string> out;
  std::atomic<bool> entered{false};
  e.addModule("KvPascal");
  addPrint(e, out);
  e.registerRoutine("procedure Entered;", [&](HostCall&) { entered = true; });
  e.addCode("KvPascal", R"(
begin
  try
    try
      Entered;
      while True do ;
    except
      print('caught');
    end;
  finally
    print('finally');
  end;
end.)");
  ASSERT_TRUE(e.compile()) << e.errorText(0);
  std::thread stopper([&] {
    // Entered: the loop comes next, and the stop is seen there however soon it is asked for.
    while (!entered) std::this_thread::yield();
    e.stopFlag().request();
  });
  RunResult r = e.run();
  stopper.join();
  EXPECT_EQ(r.status, RunResult::Stopped);
  EXPECT_EQ(out, std::vector<std::string>{"finally"});
}

// Unbounded recursion ends as a script exception of class EStackOverflow with status Failed, not
// as a crash of the host.
TEST(Stopping, RunawayRecursionIsAScriptError) {
  Outcome o = runScript(R"(
function Down(n: Integer): Integer;
begin
  Result := Down(n + 1) + 1;
end;
begin
  Down(0);
end.)");
  ASSERT_TRUE(o.compiled);
  EXPECT_EQ(o.run.status, RunResult::Failed);
  EXPECT_EQ(o.run.exceptionClass, "EStackOverflow");
}

// A program object keeps the handler a script gives it and calls it back while the script runs,
// as a form does with its controls' events; var parameters come back to the program.
TEST(Callbacks, ProgramCallsTheScriptsMethodPointer) {
  struct Button {
    // Holds the script's method pointer exactly as the setter received it.
    Value onKey;
  };
  ScriptEngine e;
  std::vector<std::string> out;
  e.addModule("KvPascal");
  addPrint(e, out);
  // This alias uses the "Name = type" form with a full method-pointer type, unlike the
  // "Name:Target" pairs above.
  e.registerAlias("TKeyEvent = procedure(Sender: TObject; var Key: Char) of object");
  size_t cls = e.registerClass("TKeyButton");
  e.registerMethod(cls, "constructor Create;", [](HostCall& c) { c.attach(std::make_shared<Button>()); });
  e.registerMethod(cls, "function GetOnKey: TKeyEvent;", [](HostCall& c) { c.result() = c.host<Button>()->onKey; });
  e.registerMethod(cls, "procedure SetOnKey(const Value: TKeyEvent);", [](HostCall& c) { c.host<Button>()->onKey = c.arg(0); });
  e.registerProperty(cls, "property OnKey: TKeyEvent read GetOnKey write SetOnKey;");
  // Sender is self and Key goes in as its integer code. callProc receives the args vector, and the
  // handler's var write comes back in args[1]. Press('a') prints "key a" and returns 'b';
  // Press('x') returns 'x'; Count ends at 2.
  e.registerMethod(cls, "function Press(Key: Char): Char;", [&e](HostCall& c) {
    std::vector<Value> args{c.self(), Value::ofInt(c.argInt(0))};
    e.callProc(c.host<Button>()->onKey, args);
    c.returnInt(args[1].i);
    // The result type is set after returnInt.
    c.result().t = VT::Int;
  });
  e.addCode("KvPascal", R"(
type
  TForm = class
    Count: Integer;
    procedure KeyPress(Sender: TObject; var Key: Char);
  end;
procedure TForm.KeyPress(Sender: TObject; var Key: Char);
begin
  Inc(Count);
  print('key ' + Key);
  if Key = 'a' then Key := 'b';
end;
var f: TForm; b: TKeyButton;
begin
  f := TForm.Create;
  b := TKeyButton.Create;
  b.OnKey := f.KeyPress;
  print(b.Press('a'));
  print(b.Press('x'));
  print(f.Count);
  b.OnKey := nil;
  try
    b.Press('y');
  except
    on E: EAccessViolation do print('no handler');
  end;
end.)");
  ASSERT_TRUE(e.compile()) << e.errorText(0);
  RunResult r = e.run();
  EXPECT_EQ(r.status, RunResult::Ok) << r.message;
  EXPECT_EQ(out, (std::vector<std::string>{"key a", "b", "key x", "x", "2", "no handler"}));
  std::vector<Value> none;
  // Calling an empty method pointer from the host throws logic_error; inside a script, the nil
  // handler surfaced as EAccessViolation instead.
  EXPECT_THROW(e.callProc(Value{}, none), std::logic_error);
}

TEST(Hooks, CreateObjectAndDirectives) {
  ScriptEngine e;
  std::vector<std::string> directives, created;
  // The directive arrives without braces or '$', tagged with the module being compiled; returning
  // false for "BAD" makes compile fail.
  e.onUnknownDirective = [&](const std::string& d) {
    directives.push_back(d + "@" + e.currentModuleName());
    return d != "BAD";
  };
  // Records the class name of each object the script constructs, here only TFoo.
  e.onCreateObject = [&](const Value& v) { created.push_back(objOf(v)->cls->name); };
  e.addModule("KvPascal");
  e.addCode("KvPascal", "{$R *.dfm}\ntype TFoo = class end;\nvar f: TFoo;\nbegin f := TFoo.Create; f.Free; end.");
  ASSERT_TRUE(e.compile()) << e.errorText(0);
  EXPECT_EQ(e.run().status, RunResult::Ok);
  EXPECT_EQ(directives, std::vector<std::string>{"R *.dfm@KvPascal"});
  EXPECT_EQ(created, std::vector<std::string>{"TFoo"});
  // reset drops the modules, so KvPascal is added again before the second compile.
  e.reset();
  e.addModule("KvPascal");
  e.addCode("KvPascal", "{$BAD}\nbegin end.");
  EXPECT_FALSE(e.compile());
}

}  // namespace
