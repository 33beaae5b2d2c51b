// The model's classes for scripts. Every accessor either reads or stores a member, or calls the model's
// own accessor, so a script changes the model exactly as the program does.
#include "model/DModule.h"
#include "model/KvScriptDac.h"
#include "model/KvScriptMembers.h"
#include "model/KvScriptObjects.h"
#include "model/KvScriptReg.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvTextBetween.h"

using namespace kvscript;
using orv::script::HostCall;

namespace {

// These class names serve both to register each script class and to wrap returned model pointers,
// so a wrapped object gets the matching script type.
constexpr const char *CFieldInfo = "TKvFieldInfo";
constexpr const char *CTable = "TKvSqliteTable";
constexpr const char *CIndex = "TKvSqliteIndex";
constexpr const char *CTrigger = "TKvSqliteTrigger";
constexpr const char *CDataBase = "TKvSqliteDataBase";

// Scripts get the thread class's constructor only; its work body is empty, so no thread is started.
struct TBackRestoreThread {};

// The destructor entry shared by the field, table and database classes does nothing but call
// CheckScriptOwned on the call.
HostRoutine Destroy()
{
    return [](HostCall &c) { CheckScriptOwned(c); };
}

// Raises an EAccessViolation naming the argument when a script passes nil where the model needs a
// reference.
template <class T> T &Required(HostCall &c, T *object, const char *what)
{
    if (!object)
        c.raise(std::string(what) + " is nil", "EAccessViolation");
    return *object;
}

// Each property pairs a model getter with its Put setter. DataTypeStr, CheckStr, IsModified and
// Owner have no setter, so scripts can only read them.
std::vector<TMember> FieldInfoMembers()
{
    using F = TKvFieldInfo;
    return {
        Method("constructor Create(ATb: TKvSqliteTable);",
               [](HostCall &c) { Attach(c, new F(Arg<TKvSqliteTable>(c, 0))); }),
        Method("destructor Destroy;override;", Destroy()),
        Prop("Owner", CTable, [](HostCall &c) { c.result() = Wrap(c, CTable, Self<F>(c)->Owner()); }),
        Prop(
            "FieldName", "string", [](HostCall &c) { c.returnStr(Self<F>(c)->FieldName()); },
            [](HostCall &c) { Self<F>(c)->PutFieldName(c.argStr(0)); }),
        Prop(
            "DataType", "String", [](HostCall &c) { c.returnStr(Self<F>(c)->DataType()); },
            [](HostCall &c) { Self<F>(c)->PutDataType(c.argStr(0)); }),
        Prop("DataTypeStr", "string", [](HostCall &c) { c.returnStr(Self<F>(c)->DataTypeStr()); }),
        Prop(
            "NotNull", "Boolean", [](HostCall &c) { c.returnBool(Self<F>(c)->NotNull()); },
            [](HostCall &c) { Self<F>(c)->PutNotNull(c.argBool(0)); }),
        Prop(
            "DefaultValue", "Variant", [](HostCall &c) { c.result() = FromVariant(Self<F>(c)->DefaultValue()); },
            [](HostCall &c) { Self<F>(c)->PutDefaultValue(ToVariant(c.arg(0))); }),
        Prop(
            "IsPrimaryKey", "Boolean", [](HostCall &c) { c.returnBool(Self<F>(c)->IsPrimaryKey()); },
            [](HostCall &c) { Self<F>(c)->PutIsPrimaryKey(c.argBool(0)); }),
        Prop(
            "IsAutoAdd", "Boolean", [](HostCall &c) { c.returnBool(Self<F>(c)->IsAutoAdd()); },
            [](HostCall &c) { Self<F>(c)->PutIsAutoAdd(c.argBool(0)); }),
        Prop(
            "isUnique", "Boolean", [](HostCall &c) { c.returnBool(Self<F>(c)->isUnique()); },
            [](HostCall &c) { Self<F>(c)->PutisUnique(c.argBool(0)); }),
        Prop("CheckStr", "string", [](HostCall &c) { c.returnStr(Self<F>(c)->CheckStr()); }),
        Prop("IsModified", "Boolean", [](HostCall &c) { c.returnBool(Self<F>(c)->IsModified()); }),
        Method("procedure Assigned(Source: TKvFieldInfo);",
               [](HostCall &c) { Self<F>(c)->Assigned(Required(c, Arg<F>(c, 0), "Source")); }),
    };
}

// Indexed properties forward the script's integer straight to the model's Items accessor. Refresh
// methods call the table's schema readers.
std::vector<TMember> TableMembers()
{
    using T = TKvSqliteTable;
    return {
        Method("constructor Create(ADb: TKvSqliteDataBase);",
               [](HostCall &c) { Attach(c, new T(Arg<TKvSqliteDataBase>(c, 0))); }),
        Method("destructor Destroy;override;", Destroy()),
        Method("procedure RefreshTableInfo;", [](HostCall &c) { Self<T>(c)->RefreshTableInfo(); }),
        Method("procedure RefreshViewInfo;", [](HostCall &c) { Self<T>(c)->RefreshViewInfo(); }),
        Method("procedure RefreshIndexInfo;", [](HostCall &c) { Self<T>(c)->RefreshIndexInfo(); }),
        Method("procedure RefreshTriggers;", [](HostCall &c) { Self<T>(c)->RefreshTriggers(); }),
        Prop("Owner", CDataBase, [](HostCall &c) { c.result() = Wrap(c, CDataBase, Self<T>(c)->Owner()); }),
        Prop(
            "DDLSql", "string", [](HostCall &c) { c.returnStr(Self<T>(c)->DDLSql()); },
            [](HostCall &c) { Self<T>(c)->PutDDLSql(c.argStr(0)); }),
        Prop("IsSystemTable", "Boolean", [](HostCall &c) { c.returnBool(Self<T>(c)->IsSystemTable()); }),
        Prop("IsView", "Boolean", [](HostCall &c) { c.returnBool(Self<T>(c)->IsView()); }),
        Prop(
            "TableName", "string", [](HostCall &c) { c.returnStr(Self<T>(c)->TableName()); },
            [](HostCall &c) { Self<T>(c)->PutTableName(c.argStr(0)); }),
        Prop("FieldCount", "integer", [](HostCall &c) { c.returnInt(Self<T>(c)->FieldCount()); }),
        IndexedProp("FieldItems", CFieldInfo, "Integer",
                    [](HostCall &c) { c.result() = Wrap(c, CFieldInfo, Self<T>(c)->FieldItems(int(c.argInt(0)))); }),
        Prop("IndexCount", "Integer", [](HostCall &c) { c.returnInt(Self<T>(c)->IndexCount()); }),
        IndexedProp("IndexItems", CIndex, "integer",
                    [](HostCall &c) { c.result() = Wrap(c, CIndex, Self<T>(c)->IndexItems(int(c.argInt(0)))); }),
        Prop("TriggerCount", "integer", [](HostCall &c) { c.returnInt(Self<T>(c)->TriggerCount()); }),
        IndexedProp("TriggerItems", CTrigger, "Integer",
                    [](HostCall &c) { c.result() = Wrap(c, CTrigger, Self<T>(c)->TriggerItems(int(c.argInt(0)))); }),
        Method("function EmptyTable: Boolean;", [](HostCall &c) { c.returnBool(Self<T>(c)->EmptyTable()); }),
        Method("function Delete: Boolean;", [](HostCall &c) { c.returnBool(Self<T>(c)->Delete()); }),
        Method("function VacuumTable: Boolean;", [](HostCall &c) { c.returnBool(Self<T>(c)->VacuumTable()); }),
        Method("function ModifyTable(Out isRecreate: Boolean): TKvsqliteTable;",
               [](HostCall &c) {
                   // The model fills its out parameter first, and the value is then copied into
                   // the script's var argument 0. ModifyTable returns the same table with
                   // isRecreate false, so a script always gets back the object it called on.
                   bool isRecreate = false;
                   T *survivor = Self<T>(c)->ModifyTable(isRecreate);
                   c.arg(0).setBool(isRecreate);
                   c.result() = Wrap(c, CTable, survivor);
               }),
        Method("function FindField(FieldName: string): TKvFieldInfo;",
               [](HostCall &c) { c.result() = Wrap(c, CFieldInfo, Self<T>(c)->FindField(c.argStr(0))); }),
    };
}

// RootPage is read-only to scripts, though the model has a setter. No destructor entry is
// registered for this class, the trigger class or the thread class.
std::vector<TMember> IndexMembers()
{
    using I = TKvSqliteIndex;
    return {
        Method("constructor Create(ATb: TKvSqliteTable);",
               [](HostCall &c) { Attach(c, new I(Arg<TKvSqliteTable>(c, 0))); }),
        Prop(
            "IndexName", "string", [](HostCall &c) { c.returnStr(Self<I>(c)->IndexName()); },
            [](HostCall &c) { Self<I>(c)->PutIndexName(c.argStr(0)); }),
        Prop("RootPage", "Integer", [](HostCall &c) { c.returnInt(Self<I>(c)->RootPage()); }),
        Prop("OwnerTable", CTable, [](HostCall &c) { c.result() = Wrap(c, CTable, Self<I>(c)->OwnerTable()); }),
        Method("function Delete: Boolean;", [](HostCall &c) { c.returnBool(Self<I>(c)->Delete()); }),
    };
}

std::vector<TMember> TriggerMembers()
{
    using G = TKvSqliteTrigger;
    return {
        Method("constructor Create(ATb: TKvSqliteTable);",
               [](HostCall &c) { Attach(c, new G(Arg<TKvSqliteTable>(c, 0))); }),
        Prop(
            "TriggerName", "string", [](HostCall &c) { c.returnStr(Self<G>(c)->TriggerName()); },
            [](HostCall &c) { Self<G>(c)->PutTriggerName(c.argStr(0)); }),
        Prop(
            "sql", "string", [](HostCall &c) { c.returnStr(Self<G>(c)->sql()); },
            [](HostCall &c) { Self<G>(c)->Putsql(c.argStr(0)); }),
        Method("function Delete: Boolean;", [](HostCall &c) { c.returnBool(Self<G>(c)->Delete()); }),
    };
}

// Create attaches an empty placeholder through a shared_ptr and ignores AOwner.
std::vector<TMember> ThreadMembers()
{
    return {
        Method("constructor Create(AOwner: TComponent); virtual;",
               [](HostCall &c) { c.attach(std::make_shared<TBackRestoreThread>()); }),
    };
}

std::vector<TMember> DataBaseMembers()
{
    using D = TKvSqliteDataBase;
    return {
        Method("procedure ClearTables;", [](HostCall &c) { Self<D>(c)->ClearTables(); }),
        Method("procedure ClearViews;", [](HostCall &c) { Self<D>(c)->ClearViews(); }),
        Method("constructor Create(ACon: TDbConnection);",
               [](HostCall &c) {
                   // The pool comes from DModule. Without it, Create raises instead of building a
                   // database that has no pool. The connection is taken from argument 0 through
                   // ConnectionOf.
                   if (!DModule)
                       c.raise("There is no connection pool for a new database object");
                   Attach(c, new D(&DModule->Pool(), ConnectionOf(c, c.arg(0))));
               }),
        Method("destructor Destroy;override;", Destroy()),
        Method("procedure RefreshTables;", [](HostCall &c) { Self<D>(c)->RefreshTables(); }),
        Method("function RefreshViews: Boolean;", [](HostCall &c) { c.returnBool(Self<D>(c)->RefreshViews()); }),
        Prop(
            "IsMainDb", "Boolean", [](HostCall &c) { c.returnBool(Self<D>(c)->IsMainDb()); },
            [](HostCall &c) { Self<D>(c)->PutIsMainDb(c.argBool(0)); }),
        Prop(
            "DbName", "string", [](HostCall &c) { c.returnStr(Self<D>(c)->DbName()); },
            [](HostCall &c) { Self<D>(c)->PutDbName(c.argStr(0)); }),
        Prop(
            "DbFilePath", "string", [](HostCall &c) { c.returnStr(Self<D>(c)->DbFilePath()); },
            [](HostCall &c) { Self<D>(c)->PutDbFilePath(c.argStr(0)); }),
        Prop("TableCount", "Integer", [](HostCall &c) { c.returnInt(Self<D>(c)->TableCount()); }),
        Prop("ViewCount", "Integer", [](HostCall &c) { c.returnInt(Self<D>(c)->ViewCount()); }),
        Prop("Connection", "TDbConnection",
             [](HostCall &c) { c.result() = WrapConnection(c, Self<D>(c)->Connection()); }),
        IndexedProp("Views", CTable, "integer",
                    [](HostCall &c) { c.result() = Wrap(c, CTable, Self<D>(c)->GetViews(int(c.argInt(0)))); }),
        IndexedProp("Tables", CTable, "Integer",
                    [](HostCall &c) { c.result() = Wrap(c, CTable, Self<D>(c)->GetTables(int(c.argInt(0)))); }),
        Prop("IsMemory", "Boolean", [](HostCall &c) { c.returnBool(Self<D>(c)->IsMemory()); }),
        Method("function CreateTable: TKvSqliteTable;",
               [](HostCall &c) { c.result() = Wrap(c, CTable, Self<D>(c)->CreateTable()); }),
        Method("function UnRegister: Boolean;", [](HostCall &c) { c.returnBool(Self<D>(c)->UnRegister()); }),
        Method("function Close: Boolean;", [](HostCall &c) { c.returnBool(Self<D>(c)->Close()); }),
        Method("function Open(const APwd: string=''): Boolean;",
               [](HostCall &c) { c.returnBool(Self<D>(c)->Open(c.argStr(0))); }),
        Prop("Active", "Boolean", [](HostCall &c) { c.returnBool(Self<D>(c)->Active()); }),
        Method("function VaccumDb: Boolean;", [](HostCall &c) { c.returnBool(Self<D>(c)->VaccumDb()); }),
        Method("procedure Delete(table: TKvSqliteTable);",
               [](HostCall &c) { Self<D>(c)->Delete(&Required(c, Arg<TKvSqliteTable>(c, 0), "table")); }),
        Method("procedure AddTable(table: TKvSqliteTable);",
               [](HostCall &c) {
                   D *db = Self<D>(c);
                   // Checked before Adopt, so nil is reported as an access violation rather than
                   // as a table that already belongs to a database.
                   Required(c, Arg<TKvSqliteTable>(c, 0), "table");
                   // Only a table the script made can be handed over; the model then owns it.
                   TKvSqliteTable *table = Adopt<TKvSqliteTable>(c.arg(0));
                   if (!table)
                       c.raise("The table already belongs to a database");
                   db->AddTable(std::unique_ptr<TKvSqliteTable>(table));
               }),
        Method("procedure ReSetPwd(APwd: string);", [](HostCall &c) { Self<D>(c)->ReSetPwd(c.argStr(0)); }),
        Method("function indexofTable(tb: TKvSqliteTable): integer;",
               [](HostCall &c) { c.returnInt(Self<D>(c)->indexofTable(Arg<TKvSqliteTable>(c, 0))); }),
        Method("procedure BackupDb(BackFile: string;const OverOldFile: Boolean = true);",
               [](HostCall &c) { Self<D>(c)->BackupDb(c.argStr(0), c.argBool(1)); }),
        Method("function RestoreDb(BackFile: string): Boolean;",
               [](HostCall &c) { c.returnBool(Self<D>(c)->RestoreDb(c.argStr(0))); }),
        Method("procedure CreateDbDocument(DocFileName: string);",
               [](HostCall &c) { Self<D>(c)->CreateDbDocument(c.argStr(0)); }),
        Prop(
            "AutoVacuumDb", "Boolean", [](HostCall &c) { c.returnBool(Self<D>(c)->GetAutoVacuumDb()); },
            [](HostCall &c) { Self<D>(c)->PutAutoVacuumDb(c.argBool(0)); }),
        Prop(
            "case_sensitive_like", "Boolean", [](HostCall &c) { c.returnBool(Self<D>(c)->Getcase_sensitive_like()); },
            [](HostCall &c) { Self<D>(c)->Putcase_sensitive_like(c.argBool(0)); }),
        Prop(
            "PageSize", "Integer", [](HostCall &c) { c.returnInt(Self<D>(c)->GetPageSize()); },
            [](HostCall &c) { Self<D>(c)->PutPageSize(int(c.argInt(0))); }),
        Prop(
            "BufferPageCount", "Integer", [](HostCall &c) { c.returnInt(Self<D>(c)->GetBufferPageCount()); },
            [](HostCall &c) { Self<D>(c)->PutBufferPageCount(int(c.argInt(0))); }),
        Prop(
            "synchronousMod", "TKvsynchronousModule", [](HostCall &c) { c.returnInt(Self<D>(c)->GetsynchronousMod()); },
            [](HostCall &c) { Self<D>(c)->PutsynchronousMod(TKvsynchronousModule(c.argInt(0))); }),
        Prop(
            "TmpTbSaveMod", "TKvTmpSaveModule", [](HostCall &c) { c.returnInt(Self<D>(c)->GetTmpTbSaveMod()); },
            [](HostCall &c) { Self<D>(c)->PutTmpTbSaveMod(TKvTmpSaveModule(c.argInt(0))); }),
        Prop(
            "TmpSavePath", "string", [](HostCall &c) { c.returnStr(Self<D>(c)->GetTmpSavePath()); },
            [](HostCall &c) { Self<D>(c)->PutTmpSavePath(c.argStr(0)); }),
        Prop(
            "EncodeType", "TKvDbEncodeType", [](HostCall &c) { c.returnInt(Self<D>(c)->GetEncodeType()); },
            [](HostCall &c) { Self<D>(c)->PutEncodeType(TKvDbEncodeType(c.argInt(0))); }),
    };
}

} // namespace

void RegisterSqliteOperateUnit(orv::script::Registry &r, int32_t *TypeIdPlace)
{
    // Properties pass enum values as plain integers, cast both ways, so each name list here must
    // keep the order of the matching model enum.
    r.addEnum("", "TKvDataType",
              {"DT_Blob", "DT_BigInt", "DT_Binary", "DT_Char", "DT_DateTime", "DT_Double", "DT_Decimal", "DT_Float",
               "DT_Int", "DT_Money", "DT_Varchar", "DT_SmallInt", "DT_Text", "DT_TimeStamp"});
    // Each class is added first, and the id addClass returns is then passed to RegisterMembers, so
    // a class's members are only registered after the class exists.
    RegisterMembers(r, r.addClass("", CFieldInfo, "TObject"), CFieldInfo, FieldInfoMembers());
    RegisterMembers(r, r.addClass("", CTable, "TObject"), CTable, TableMembers());
    RegisterMembers(r, r.addClass("", CIndex, "TObject"), CIndex, IndexMembers());
    RegisterMembers(r, r.addClass("", CTrigger, "TObject"), CTrigger, TriggerMembers());
    RegisterMembers(r, r.addClass("", "TBackRestoreThread", "TObject"), "TBackRestoreThread", ThreadMembers());
    r.addEnum("", "TKvsynchronousModule", {"Syn_Off", "Syn_Normal", "Syn_Full"});
    r.addEnum("", "TKvDbEncodeType", {"KvDb_Utf8", "KvDb_Utf16", "KvDb_Utf16le", "KvDb_Utf16be"});
    r.addEnum("", "TKvTmpSaveModule", {"Save_DEFAULT", "Save_FILE", "Save_Memory"});
    // The database class id is kept so it can be reported through TypeIdPlace and also used to
    // register its members.
    const size_t db = r.addClass("", CDataBase, "TObject");
    *TypeIdPlace = int32_t(db);
    RegisterMembers(r, db, CDataBase, DataBaseMembers());
    // The two text helpers are exposed as global script functions that take three string arguments
    // and return a string.
    r.addRoutine("", "function GetSubStringBetween(aString, beginstr, endstr: string): string;",
                 [](HostCall &c) { c.returnStr(GetSubStringBetween(c.argStr(0), c.argStr(1), c.argStr(2))); });
    r.addRoutine("", "function stringbetween(input: string; beginnStr, endStr: String): string;",
                 [](HostCall &c) { c.returnStr(stringbetween(c.argStr(0), c.argStr(1), c.argStr(2))); });
}
