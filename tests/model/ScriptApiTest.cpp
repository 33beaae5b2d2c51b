// The script API of the model: every declaration text as registered, and what scripts do with it.
#include "ScriptFixture.h"
#include "model/KvScriptReg.h"
#include "script/Rtl.h"

#include <gtest/gtest.h>

using orv::script::RegItem;

namespace {

// The registration of the model's classes, one line per registration call in order: "enum Name",
// "class Name", or "Class: declaration text" for a member, "routine: text" for a global routine.
const std::vector<std::string> ExpectedModelApi = {
    "enum TKvDataType",
    "class TKvFieldInfo",
    "TKvFieldInfo: constructor Create(ATb: TKvSqliteTable);",
    "TKvFieldInfo: destructor Destroy;override;",
    "TKvFieldInfo: function TKvFieldInfo_GetOwner:TKvSqliteTable;",
    "TKvFieldInfo: property Owner:TKvSqliteTable read TKvFieldInfo_GetOwner;",
    "TKvFieldInfo: function TKvFieldInfo_GetFieldName:string;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutFieldName(const Value: string);",
    "TKvFieldInfo: property FieldName:string read TKvFieldInfo_GetFieldName write TKvFieldInfo_PutFieldName;",
    "TKvFieldInfo: function TKvFieldInfo_GetDataType:String;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutDataType(const Value: String);",
    "TKvFieldInfo: property DataType:String read TKvFieldInfo_GetDataType write TKvFieldInfo_PutDataType;",
    "TKvFieldInfo: function TKvFieldInfo_GetDataTypeStr:string;",
    "TKvFieldInfo: property DataTypeStr:string read TKvFieldInfo_GetDataTypeStr;",
    "TKvFieldInfo: function TKvFieldInfo_GetNotNull:Boolean;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutNotNull(const Value: Boolean);",
    "TKvFieldInfo: property NotNull:Boolean read TKvFieldInfo_GetNotNull write TKvFieldInfo_PutNotNull;",
    "TKvFieldInfo: function TKvFieldInfo_GetDefaultValue:Variant;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutDefaultValue(const Value: Variant);",
    "TKvFieldInfo: property DefaultValue:Variant read TKvFieldInfo_GetDefaultValue write TKvFieldInfo_PutDefaultValue;",
    "TKvFieldInfo: function TKvFieldInfo_GetIsPrimaryKey:Boolean;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutIsPrimaryKey(const Value: Boolean);",
    "TKvFieldInfo: property IsPrimaryKey:Boolean read TKvFieldInfo_GetIsPrimaryKey write TKvFieldInfo_PutIsPrimaryKey;",
    "TKvFieldInfo: function TKvFieldInfo_GetIsAutoAdd:Boolean;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutIsAutoAdd(const Value: Boolean);",
    "TKvFieldInfo: property IsAutoAdd:Boolean read TKvFieldInfo_GetIsAutoAdd write TKvFieldInfo_PutIsAutoAdd;",
    "TKvFieldInfo: function TKvFieldInfo_GetisUnique:Boolean;",
    "TKvFieldInfo: procedure TKvFieldInfo_PutisUnique(const Value: Boolean);",
    "TKvFieldInfo: property isUnique:Boolean read TKvFieldInfo_GetisUnique write TKvFieldInfo_PutisUnique;",
    "TKvFieldInfo: function TKvFieldInfo_GetCheckStr:string;",
    "TKvFieldInfo: property CheckStr:string read TKvFieldInfo_GetCheckStr;",
    "TKvFieldInfo: function TKvFieldInfo_GetIsModified:Boolean;",
    "TKvFieldInfo: property IsModified:Boolean read TKvFieldInfo_GetIsModified;",
    "TKvFieldInfo: procedure Assigned(Source: TKvFieldInfo);",
    "class TKvSqliteTable",
    "TKvSqliteTable: constructor Create(ADb: TKvSqliteDataBase);",
    "TKvSqliteTable: destructor Destroy;override;",
    "TKvSqliteTable: procedure RefreshTableInfo;",
    "TKvSqliteTable: procedure RefreshViewInfo;",
    "TKvSqliteTable: procedure RefreshIndexInfo;",
    "TKvSqliteTable: procedure RefreshTriggers;",
    "TKvSqliteTable: function TKvSqliteTable_GetOwner:TKvSqliteDataBase;",
    "TKvSqliteTable: property Owner:TKvSqliteDataBase read TKvSqliteTable_GetOwner;",
    "TKvSqliteTable: function TKvSqliteTable_GetDDLSql:string;",
    "TKvSqliteTable: procedure TKvSqliteTable_PutDDLSql(const Value: string);",
    "TKvSqliteTable: property DDLSql:string read TKvSqliteTable_GetDDLSql write TKvSqliteTable_PutDDLSql;",
    "TKvSqliteTable: function TKvSqliteTable_GetIsSystemTable:Boolean;",
    "TKvSqliteTable: property IsSystemTable:Boolean read TKvSqliteTable_GetIsSystemTable;",
    "TKvSqliteTable: function TKvSqliteTable_GetIsView:Boolean;",
    "TKvSqliteTable: property IsView:Boolean read TKvSqliteTable_GetIsView;",
    "TKvSqliteTable: function TKvSqliteTable_GetTableName:string;",
    "TKvSqliteTable: procedure TKvSqliteTable_PutTableName(const Value: string);",
    "TKvSqliteTable: property TableName:string read TKvSqliteTable_GetTableName write TKvSqliteTable_PutTableName;",
    "TKvSqliteTable: function TKvSqliteTable_GetFieldCount:integer;",
    "TKvSqliteTable: property FieldCount:integer read TKvSqliteTable_GetFieldCount;",
    "TKvSqliteTable: function TKvSqliteTable_GetFieldItems(index: Integer):TKvFieldInfo;",
    "TKvSqliteTable: property FieldItems[index: Integer]:TKvFieldInfo read TKvSqliteTable_GetFieldItems;",
    "TKvSqliteTable: function TKvSqliteTable_GetIndexCount:Integer;",
    "TKvSqliteTable: property IndexCount:Integer read TKvSqliteTable_GetIndexCount;",
    "TKvSqliteTable: function TKvSqliteTable_GetIndexItems(index: integer):TKvSqliteIndex;",
    "TKvSqliteTable: property IndexItems[index: integer]:TKvSqliteIndex read TKvSqliteTable_GetIndexItems;",
    "TKvSqliteTable: function TKvSqliteTable_GetTriggerCount:integer;",
    "TKvSqliteTable: property TriggerCount:integer read TKvSqliteTable_GetTriggerCount;",
    "TKvSqliteTable: function TKvSqliteTable_GetTriggerItems(index: Integer):TKvSqliteTrigger;",
    "TKvSqliteTable: property TriggerItems[index: Integer]:TKvSqliteTrigger read TKvSqliteTable_GetTriggerItems;",
    "TKvSqliteTable: function EmptyTable: Boolean;",
    "TKvSqliteTable: function Delete: Boolean;",
    "TKvSqliteTable: function VacuumTable: Boolean;",
    "TKvSqliteTable: function ModifyTable(Out isRecreate: Boolean): TKvsqliteTable;",
    "TKvSqliteTable: function FindField(FieldName: string): TKvFieldInfo;",
    "class TKvSqliteIndex",
    "TKvSqliteIndex: constructor Create(ATb: TKvSqliteTable);",
    "TKvSqliteIndex: function TKvSqliteIndex_GetIndexName:string;",
    "TKvSqliteIndex: procedure TKvSqliteIndex_PutIndexName(const Value: string);",
    "TKvSqliteIndex: property IndexName:string read TKvSqliteIndex_GetIndexName write TKvSqliteIndex_PutIndexName;",
    "TKvSqliteIndex: function TKvSqliteIndex_GetRootPage:Integer;",
    "TKvSqliteIndex: property RootPage:Integer read TKvSqliteIndex_GetRootPage;",
    "TKvSqliteIndex: function TKvSqliteIndex_GetOwnerTable:TKvSqliteTable;",
    "TKvSqliteIndex: property OwnerTable:TKvSqliteTable read TKvSqliteIndex_GetOwnerTable;",
    "TKvSqliteIndex: function Delete: Boolean;",
    "class TKvSqliteTrigger",
    "TKvSqliteTrigger: constructor Create(ATb: TKvSqliteTable);",
    "TKvSqliteTrigger: function TKvSqliteTrigger_GetTriggerName:string;",
    "TKvSqliteTrigger: procedure TKvSqliteTrigger_PutTriggerName(const Value: string);",
    "TKvSqliteTrigger: property TriggerName:string read TKvSqliteTrigger_GetTriggerName write TKvSqliteTrigger_PutTriggerName;",
    "TKvSqliteTrigger: function TKvSqliteTrigger_Getsql:string;",
    "TKvSqliteTrigger: procedure TKvSqliteTrigger_Putsql(const Value: string);",
    "TKvSqliteTrigger: property sql:string read TKvSqliteTrigger_Getsql write TKvSqliteTrigger_Putsql;",
    "TKvSqliteTrigger: function Delete: Boolean;",
    "class TBackRestoreThread",
    "TBackRestoreThread: constructor Create(AOwner: TComponent); virtual;",
    "enum TKvsynchronousModule",
    "enum TKvDbEncodeType",
    "enum TKvTmpSaveModule",
    "class TKvSqliteDataBase",
    "TKvSqliteDataBase: procedure ClearTables;",
    "TKvSqliteDataBase: procedure ClearViews;",
    "TKvSqliteDataBase: constructor Create(ACon: TDbConnection);",
    "TKvSqliteDataBase: destructor Destroy;override;",
    "TKvSqliteDataBase: procedure RefreshTables;",
    "TKvSqliteDataBase: function RefreshViews: Boolean;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetIsMainDb:Boolean;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutIsMainDb(const Value: Boolean);",
    "TKvSqliteDataBase: property IsMainDb:Boolean read TKvSqliteDataBase_GetIsMainDb write TKvSqliteDataBase_PutIsMainDb;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetDbName:string;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutDbName(const Value: string);",
    "TKvSqliteDataBase: property DbName:string read TKvSqliteDataBase_GetDbName write TKvSqliteDataBase_PutDbName;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetDbFilePath:string;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutDbFilePath(const Value: string);",
    "TKvSqliteDataBase: property DbFilePath:string read TKvSqliteDataBase_GetDbFilePath write TKvSqliteDataBase_PutDbFilePath;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetTableCount:Integer;",
    "TKvSqliteDataBase: property TableCount:Integer read TKvSqliteDataBase_GetTableCount;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetViewCount:Integer;",
    "TKvSqliteDataBase: property ViewCount:Integer read TKvSqliteDataBase_GetViewCount;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetConnection:TDbConnection;",
    "TKvSqliteDataBase: property Connection:TDbConnection read TKvSqliteDataBase_GetConnection;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetViews(index: integer):TKvSqliteTable;",
    "TKvSqliteDataBase: property Views[index: integer]:TKvSqliteTable read TKvSqliteDataBase_GetViews;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetTables(index: Integer):TKvSqliteTable;",
    "TKvSqliteDataBase: property Tables[index: Integer]:TKvSqliteTable read TKvSqliteDataBase_GetTables;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetIsMemory:Boolean;",
    "TKvSqliteDataBase: property IsMemory:Boolean read TKvSqliteDataBase_GetIsMemory;",
    "TKvSqliteDataBase: function CreateTable: TKvSqliteTable;",
    "TKvSqliteDataBase: function UnRegister: Boolean;",
    "TKvSqliteDataBase: function Close: Boolean;",
    "TKvSqliteDataBase: function Open(const APwd: string=''): Boolean;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetActive:Boolean;",
    "TKvSqliteDataBase: property Active:Boolean read TKvSqliteDataBase_GetActive;",
    "TKvSqliteDataBase: function VaccumDb: Boolean;",
    "TKvSqliteDataBase: procedure Delete(table: TKvSqliteTable);",
    "TKvSqliteDataBase: procedure AddTable(table: TKvSqliteTable);",
    "TKvSqliteDataBase: procedure ReSetPwd(APwd: string);",
    "TKvSqliteDataBase: function indexofTable(tb: TKvSqliteTable): integer;",
    "TKvSqliteDataBase: procedure BackupDb(BackFile: string;const OverOldFile: Boolean = true);",
    "TKvSqliteDataBase: function RestoreDb(BackFile: string): Boolean;",
    "TKvSqliteDataBase: procedure CreateDbDocument(DocFileName: string);",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetAutoVacuumDb:Boolean;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutAutoVacuumDb(const Value: Boolean);",
    "TKvSqliteDataBase: property AutoVacuumDb:Boolean read TKvSqliteDataBase_GetAutoVacuumDb write TKvSqliteDataBase_PutAutoVacuumDb;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_Getcase_sensitive_like:Boolean;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_Putcase_sensitive_like(const Value: Boolean);",
    "TKvSqliteDataBase: property case_sensitive_like:Boolean read TKvSqliteDataBase_Getcase_sensitive_like write TKvSqliteDataBase_Putcase_sensitive_like;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetPageSize:Integer;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutPageSize(const Value: Integer);",
    "TKvSqliteDataBase: property PageSize:Integer read TKvSqliteDataBase_GetPageSize write TKvSqliteDataBase_PutPageSize;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetBufferPageCount:Integer;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutBufferPageCount(const Value: Integer);",
    "TKvSqliteDataBase: property BufferPageCount:Integer read TKvSqliteDataBase_GetBufferPageCount write TKvSqliteDataBase_PutBufferPageCount;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetsynchronousMod:TKvsynchronousModule;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutsynchronousMod(const Value: TKvsynchronousModule);",
    "TKvSqliteDataBase: property synchronousMod:TKvsynchronousModule read TKvSqliteDataBase_GetsynchronousMod write TKvSqliteDataBase_PutsynchronousMod;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetTmpTbSaveMod:TKvTmpSaveModule;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutTmpTbSaveMod(const Value: TKvTmpSaveModule);",
    "TKvSqliteDataBase: property TmpTbSaveMod:TKvTmpSaveModule read TKvSqliteDataBase_GetTmpTbSaveMod write TKvSqliteDataBase_PutTmpTbSaveMod;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetTmpSavePath:string;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutTmpSavePath(const Value: string);",
    "TKvSqliteDataBase: property TmpSavePath:string read TKvSqliteDataBase_GetTmpSavePath write TKvSqliteDataBase_PutTmpSavePath;",
    "TKvSqliteDataBase: function TKvSqliteDataBase_GetEncodeType:TKvDbEncodeType;",
    "TKvSqliteDataBase: procedure TKvSqliteDataBase_PutEncodeType(const Value: TKvDbEncodeType);",
    "TKvSqliteDataBase: property EncodeType:TKvDbEncodeType read TKvSqliteDataBase_GetEncodeType write TKvSqliteDataBase_PutEncodeType;",
    "routine: function GetSubStringBetween(aString, beginstr, endstr: string): string;",
    "routine: function stringbetween(input: string; beginnStr, endStr: String): string;",
};

// Flattens a registry into the same one-line-per-item shape as ExpectedModelApi, so one EXPECT_EQ
// compares a whole registration and a failure shows the first differing line. Items are read in
// registry order. A class yields its own line and then one line per member in member order, so
// reordering members also changes the result.
std::vector<std::string> Describe(const orv::script::Registry &r)
{
    std::vector<std::string> out;
    for (const RegItem &it : r.items) {
        switch (it.k) {
        // An enum contributes only its name. Its values are not part of this comparison.
        case RegItem::Enum:
            out.push_back("enum " + it.name);
            break;
        // The class line comes before its members. Every member line is prefixed with the class
        // name, so two classes declaring the same text still give distinct lines.
        case RegItem::Class:
            out.push_back("class " + it.name);
            for (const auto &m : it.members)
                out.push_back(it.name + ": " + m.text);
            break;
        case RegItem::Routine:
            out.push_back("routine: " + it.text);
            break;
        // Any other kind prints as "other: " plus its text. ExpectedModelApi holds no such line,
        // so a registration of any other kind fails the comparison and shows up in the diff.
        default:
            out.push_back("other: " + it.text);
        }
    }
    return out;
}

// Builds the model's registration on a fresh registry and expects exactly the declaration table,
// with the same count, order and text. It also expects the out-parameter to name the database
// class's item.
TEST(ScriptApi, ModelRegistrationIsTheDeclarationTableInOrder)
{
    orv::script::Registry r;
    // Starts at -1 so that a call which never writes the id fails the ASSERT below.
    int32_t id = -1;
    RegisterSqliteOperateUnit(r, &id);
    EXPECT_EQ(Describe(r), ExpectedModelApi);
    // Asserted before indexing, because size_t(-1) would index far past the end of items.
    ASSERT_GE(id, 0);
    // The id is an index into r.items, and it must land on the TKvSqliteDataBase class line rather
    // than on one of its members.
    EXPECT_EQ(r.items[size_t(id)].name, "TKvSqliteDataBase");
}

// Registers the aliases and then the routines into one registry, and compares only each item's
// text: "Name:Target" for an alias, the declaration for a routine. Kinds and names are not
// compared here, but order and count are.
TEST(ScriptApi, LibraryRoutinesAndAliasesInOrder)
{
    orv::script::Registry r;
    // Aliases go in first, and the expected list expects them first. Swapping these two calls
    // fails the test.
    RegisterTypeAliases(r);
    RegisterScriptRoutines(r);
    std::vector<std::string> texts;
    for (const RegItem &it : r.items)
        texts.push_back(it.text);
    // Thirty alias texts followed by the nine routine declarations. Some alias targets name other
    // aliases in the same list, for example DWORD_PTR targets ULONG_PTR and LCID targets DWORD.
    const std::vector<std::string> expected = {
        "WCHAR:WideChar",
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
        "DWORD_PTR:ULONG_PTR",
        "procedure ShowMessage(const Msg: string);",
        "function Ask(const Caption,Msg: string): Boolean;",
        "function MessageBox(const Caption,Msg: string;DlgType: TMsgDlgType;Buttons: TMsgDlgButtons): Integer;",
        "procedure ProcessMessage;",
        "function Str(st: variant): string;",
        "function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;",
        "function StrToHex(Const str: string): string;",
        "function SubStrWithTokenOfIndex(const Src: String;const Index: Integer;Token:String = ','): String;",
        "procedure synSleep(const Seconds: DWORD);"};
    EXPECT_EQ(texts, expected);
}

// The run-time library neither shadows nor overloads the nine utility routines: of their names it
// declares only PosEx, with the very same text.
TEST(ScriptApi, LibraryLeavesTheUtilityRoutinesAlone)
{
    // Holds the utility routines alone, without the aliases, so only routine names are matched
    // against the run-time library.
    orv::script::Registry utility;
    RegisterScriptRoutines(utility);
    // Compares every library item with every utility item. If no names match at all, no
    // expectation runs and the test passes.
    for (const RegItem &lib : orv::script::rtlRegistry().items)
        for (const RegItem &own : utility.items) {
            // Names are compared case-insensitively, as Pascal identifiers are, so a library
            // "posex" or "SHOWMESSAGE" would count as a clash.
            if (orv::script::asciiLower(lib.name) != orv::script::asciiLower(own.name))
                continue;
            // Any clash except PosEx fails here. The message names the library unit and its
            // declaration so the clash can be found.
            EXPECT_EQ(lib.name, "PosEx") << lib.unit << ": " << lib.text;
            // For PosEx the two declarations must match character for character, default parameter
            // included.
            EXPECT_EQ(lib.text, own.text);
        }
}

// KvScriptRegistry hands out the same registry object on every call, and building it sets
// SqliteDataBaseTypeId. The id is read only after the first call.
TEST(ScriptApi, ProcessRegistryIsMadeOnceWithTheDatabaseTypeId)
{
    auto a = KvScriptRegistry();
    // Equal pointers from two calls show the registry is built once and shared, not rebuilt per
    // caller.
    EXPECT_EQ(a.get(), KvScriptRegistry().get());
    ASSERT_GE(SqliteDataBaseTypeId, 0);
    // The global id indexes the shared registry's items and must land on the database class.
    EXPECT_EQ(a->items[size_t(SqliteDataBaseTypeId)].name, "TKvSqliteDataBase");
}

// The two editor templates, unchanged.
const char *ScriptTemplate =
    "uses\n"
    "  SysUtils,Classes,StrUtils,WideStrings,Graphics,Controls,StdCtrls,Dialogs,Variants,DB,ADODB,GridsEh,\n"
    "Forms,DBGridEh,DbAccess,DbComps,MemDataSet;\n"
    "begin\n"
    "\n"
    "end.";
// Kept byte for byte, with its non-ASCII line comments, because the test checks that this exact
// text compiles.
const char *UnitTemplate = "Unit //单元名称\n"
                           "  uses //要引用的单元库\n"
                           "\n"
                           "//要声明的函数过程,如:\n"
                           "function max(x,y: integer): integer;\n"
                           "\n"
                           "implementation\n"
                           "\n"
                           "//函数的实现过程，如：\n"
                           "function max(x,y: integer): integer;\n"
                           "begin\n"
                           "  if x > y then result := x\n"
                           "  else result := y;\n"
                           "end;\n"
                           "//函数的实现过程，如：\n"
                           "end. //单元结束";

// Compiles each template on a freshly reset engine, then actually runs only the script template.
TEST_F(ScriptTest, BothTemplatesCompileUnchanged)
{
    for (const char *text : {ScriptTemplate, UnitTemplate}) {
        // The reset comes first so the previous template's module and code do not linger into this
        // compile.
        Run.Engine().reset();
        Run.Engine().addModule("KvPascal");
        Run.Engine().addCode("KvPascal", text);
        Run.RegisterScriptHost();
        // The errorCount guard keeps errorText(0) from being asked for when a failed compile
        // reported no errors.
        EXPECT_TRUE(Run.Compile()) << text << "\n" << (Run.Engine().errorCount() ? Run.Engine().errorText(0) : "");
    }
    // The template's empty begin..end block prints nothing, so the only message left is the
    // success message RunScript appends.
    EXPECT_TRUE(Run.RunScript(ScriptTemplate));
    EXPECT_EQ(Messages, std::vector<std::string>{"执行成功！"});
}

} // namespace
