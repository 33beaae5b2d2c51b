// The data-access components for scripts. Scripts make their own queries, tables and statements on the
// database's connection (or on a connection they make), read fields and set parameters.
#include "model/KvScriptDac.h"

#include "dac/DbConnection.h"
#include "dac/DbMetaData.h"
#include "dac/DbQuery.h"
#include "dac/DbSQL.h"
#include "dac/DbTable.h"
#include "model/DModule.h"
#include "model/KvScriptMembers.h"
#include "model/KvScriptObjects.h"
#include "model/KvScriptReg.h"
#include "script/Currency.h"
#include "base/TextUtil.h"

using orv::script::ComponentHost;
using orv::script::currencyFromReal;
using orv::script::HostCall;
using orv::script::ObjectData;
using orv::script::objOf;
using orv::script::Value;

namespace kvscript {

// Defined here, where TDbConnection is a complete type, because destroying the unique_ptr Owned
// needs the full class and the header only declares it.
TConnectionHost::~TConnectionHost() = default;

void SetOwner(HostCall &c, ComponentHost &h)
{
    // arg(0) is the constructor's AOwner. A nil owner, or an object with no host, leaves h.owner
    // as it was.
    if (ObjectData *o = objOf(c.arg(0)); o && o->hasHost)
        h.owner = o->host;
}

// An owned connection wins. Otherwise Program must be set and its alive token unexpired, else the
// script gets EAccessViolation rather than a dereference of a connection that has been freed.
TDbConnection &TConnectionHost::Get(HostCall &c) const
{
    if (Owned)
        return *Owned;
    if (!Program || ProgramAlive.expired())
        c.raise("The connection behind this reference no longer exists", "EAccessViolation");
    return *Program;
}

namespace {

// Gives a script value a host object that only it owns (a handle on something else, or a component).
Value WrapOwnedHost(HostCall &c, const char *className, std::shared_ptr<ComponentHost> host)
{
    // The object stores the host in hostOwned, so the host's shared_ptr lives as long as the
    // script object. When objOf finds no object, the value is returned as wrapComponent made it.
    Value v = c.wrapComponent(className, host);
    if (ObjectData *o = objOf(v))
        o->hostOwned = std::move(host);
    return v;
}

// The component a method is called on, checked to be of the kind the method needs.
template <class H> H &HostOf(HostCall &c) { return *c.host<H>(); }

// dynamic_cast picks out the concrete data set, so a TDbQuery-only member called on a TDbTable
// host raises EInvalidCast instead of misusing the object.
template <class D> D &DataSetAs(HostCall &c)
{
    auto *d = dynamic_cast<D *>(HostOf<TDataSetHost>(c).DataSet.get());
    if (!d)
        c.raise("Invalid class typecast", "EInvalidCast");
    return *d;
}

// Each shortcut takes the host of the current call. Conn also checks, through Get, that a program
// connection still exists; Query and Table check the data set's kind through DataSetAs; DataSet
// and Statement dereference directly.
TDbConnection &Conn(HostCall &c) { return HostOf<TConnectionHost>(c).Get(c); }
TDbDataSet &DataSet(HostCall &c) { return *HostOf<TDataSetHost>(c).DataSet; }
TDbQuery &Query(HostCall &c) { return DataSetAs<TDbQuery>(c); }
TDbTable &Table(HostCall &c) { return DataSetAs<TDbTable>(c); }
TDbSQL &Statement(HostCall &c) { return *HostOf<TSQLHost>(c).Statement; }

// The lines of a component's SQL, held as long as the component.
struct TSqlLinesHost : ComponentHost {
    // Expires when the component that holds Lines is freed. Lines is only a raw pointer into that
    // component, so Alive is checked before every use.
    std::weak_ptr<void> Alive;
    TDbStrings *Lines = nullptr;
};

// Each member call checks Alive again, so a lines object kept after its query or statement is
// freed raises instead of touching the freed list.
TDbStrings &Lines(HostCall &c)
{
    auto &h = HostOf<TSqlLinesHost>(c);
    if (h.Alive.expired())
        c.raise("The component of these SQL lines no longer exists", "EAccessViolation");
    return *h.Lines;
}

// A new host is made on every read of an SQL or Restrictions property. alive is the owning
// component's own host, from SelfAlive.
Value WrapLines(HostCall &c, std::weak_ptr<void> alive, TDbStrings &lines)
{
    auto h = std::make_shared<TSqlLinesHost>();
    h->Alive = std::move(alive);
    h->Lines = &lines;
    return WrapOwnedHost(c, "TDbSQLStrings", h);
}

// A field found again by position and name each time, so that a field held across a reopen reads the
// field of that name, and one of a freed data set raises.
struct TFieldHost : ComponentHost {
    // Held weakly, so a field value never keeps its data set alive. Index is only a cached
    // position, trusted only while the name at that slot still matches.
    std::weak_ptr<TDbDataSet> DataSet;
    int Index = 0;
    std::string Name;
};

// Tracing an example: field ID is wrapped at index 2, and a reopen moves it to 0. Slot 2 now has
// another name, so FieldByName finds ID, and Index becomes 0 for the next call.
TField &FieldOf(HostCall &c)
{
    auto &h = HostOf<TFieldHost>(c);
    std::shared_ptr<TDbDataSet> ds = h.DataSet.lock();
    if (!ds)
        c.raise("The data set of this field no longer exists", "EAccessViolation");
    // The bound test comes first because the reopened set may have fewer fields than when the
    // field was wrapped.
    if (h.Index < ds->FieldCount() && ds->Fields(h.Index).FieldName() == h.Name)
        return ds->Fields(h.Index);
    TField &f = ds->FieldByName(h.Name);
    h.Index = f.Index();
    return f;
}

Value WrapField(HostCall &c, const std::shared_ptr<TDbDataSet> &ds, TField &f)
{
    auto h = std::make_shared<TFieldHost>();
    h->DataSet = ds;
    h->Index = f.Index();
    h->Name = f.FieldName();
    return WrapOwnedHost(c, "TField", h);
}

// A parameter found by name each time: the list is rebuilt when the SQL changes.
struct TParamHost : ComponentHost {
    // Alive is the owning component's host; Params is a raw pointer into that component and is
    // used only after Alive is checked.
    std::weak_ptr<void> Alive;
    TDbParams *Params = nullptr;
    std::string Name;
};

TDbParam &ParamOf(HostCall &c)
{
    auto &h = HostOf<TParamHost>(c);
    // A parameter kept after its query or statement is freed raises here before Params is
    // dereferenced.
    if (h.Alive.expired())
        c.raise("The component of this parameter no longer exists", "EAccessViolation");
    return h.Params->ParamByName(h.Name);
}

// ParamByName runs once at wrap time. The name kept is p.Name, the list's own spelling, rather
// than the script's argument, so later lookups use the stored form.
Value WrapParam(HostCall &c, std::weak_ptr<void> alive, TDbParams &params, const std::string &name)
{
    TDbParam &p = params.ParamByName(name);
    auto h = std::make_shared<TParamHost>();
    h->Alive = std::move(alive);
    h->Params = &params;
    h->Name = p.Name;
    return WrapOwnedHost(c, "TParam", h);
}

// The calling component's host as a type-erased weak token. It expires when that query, statement
// or metadata component's host goes, which guards the lines and parameters taken from it.
std::weak_ptr<void> SelfAlive(HostCall &c) { return c.host<ComponentHost>(); }

// A metadata data set with its restriction lines, which scripts fill like SQL lines.
struct TMetaDataHost : TDataSetHost {
    // Owned by the host, not by TDbMetaData. Scripts fill these lines, and the OnChange hook
    // copies them into the data set.
    TDbStrings RestrictionLines;
};

// connection may be nullptr, as in the script constructor. The hook captures raw pointers to the
// lines and to the metadata; h owns both, the lines directly and the metadata through DataSet.
std::shared_ptr<TMetaDataHost> NewMetaDataHost(TDbConnection *connection)
{
    auto h = std::make_shared<TMetaDataHost>();
    auto meta = std::make_shared<TDbMetaData>(connection);
    // Every change copies the whole list into Restrictions, so scripts only edit lines and
    // Restrictions always mirrors them.
    h->RestrictionLines.OnChange = [lines = &h->RestrictionLines, m = meta.get()] { m->Restrictions = lines->Lines(); };
    h->DataSet = meta;
    return h;
}

TDbMetaData &Meta(HostCall &c) { return DataSetAs<TDbMetaData>(c); }

// Fills a script's TStrings through its own Text property, one item per line.
void SetStringsText(HostCall &c, const Value &list, const std::vector<std::string> &items)
{
    // The list's own Text setter is called through a new HostCall, so the list is filled the way a
    // script assignment to Text would fill it.
    ObjectData *o = objOf(list);
    if (!o)
        c.raise("Access violation: the object reference is nil", "EAccessViolation");
    const orv::script::PropertyInfo *p = o->cls->findProp("text");
    // Only the first write routine of Text is used. A missing property, a read-only one, or a
    // setter that is not a host routine raises EInvalidOperation.
    orv::script::Routine *set = p && !p->write.empty() ? p->write.front() : nullptr;
    if (!set || !set->isHost())
        c.raise("The list has no Text to fill", "EInvalidOperation");
    std::string text;
    // Each item ends with a newline: items "a" and "b" give "a\nb\n".
    for (const std::string &item : items)
        text += item + "\n";
    Value self = list, arg = Value::ofStr(text), result;
    HostCall call(c.runtime(), *set, &self, &arg, 1, result);
    set->host(call);
}

// A connection made by a script follows the program's recipe (engine library, error box), so that its
// errors show and end the statement like the program's own.
std::unique_ptr<TDbConnection> NewScriptConnection()
{
    auto conn = std::make_unique<TDbConnection>();
    // When DModule is null, the pool setup is skipped and only ProviderName is set, to SQLite.
    if (DModule)
        DModule->Pool().SetUpConnection(*conn, {}, {});
    else
        conn->ProviderName = "SQLite";
    return conn;
}

// ConnectionOf gives nullptr for a nil argument, and that nullptr is passed on to SetConnection.
void SetConnectionOf(HostCall &c, TDbDataSet &ds) { ds.SetConnection(ConnectionOf(c, c.arg(0))); }

std::vector<TMember> ConnectionMembers()
{
    // Open and Close do the same as Connect and Disconnect. Every member goes through Conn, so
    // using a program connection after it is freed raises.
    return {
        Method("constructor Create(AOwner: TComponent); override;",
               [](HostCall &c) {
                   auto h = std::make_shared<TConnectionHost>();
                   SetOwner(c, *h);
                   // A connection made by a script is owned by its host, which is what lets
                   // Destroy below accept it.
                   h->Owned = NewScriptConnection();
                   c.attach(std::shared_ptr<ComponentHost>(h));
               }),
        Method("destructor Destroy; override;",
               [](HostCall &c) {
                   // Destroy only checks ownership. A program connection raises EInvalidPointer;
                   // an owned one is released when its host is destroyed.
                   if (!HostOf<TConnectionHost>(c).Owned)
                       c.raise("The program owns this connection: a script cannot free it", "EInvalidPointer");
               }),
        Prop(
            "Database", "string", [](HostCall &c) { c.returnStr(Conn(c).Database()); },
            [](HostCall &c) { Conn(c).SetDatabase(c.argStr(0)); }),
        Prop(
            "Connected", "Boolean", [](HostCall &c) { c.returnBool(Conn(c).Connected()); },
            [](HostCall &c) { Conn(c).SetConnected(c.argBool(0)); }),
        Method("procedure Connect;", [](HostCall &c) { Conn(c).Connect(); }),
        Method("procedure Disconnect;", [](HostCall &c) { Conn(c).Disconnect(); }),
        Method("procedure Open;", [](HostCall &c) { Conn(c).Connect(); }),
        Method("procedure Close;", [](HostCall &c) { Conn(c).Disconnect(); }),
        Method("procedure StartTransaction;", [](HostCall &c) { Conn(c).StartTransaction(); }),
        Method("procedure Commit;", [](HostCall &c) { Conn(c).Commit(); }),
        Method("procedure Rollback;", [](HostCall &c) { Conn(c).Rollback(); }),
        Prop("InTransaction", "Boolean", [](HostCall &c) { c.returnBool(Conn(c).InTransaction()); }),
        Method("procedure Savepoint(const Name: string);", [](HostCall &c) { Conn(c).Savepoint(c.argStr(0)); }),
        Method("procedure ReleaseSavepoint(const Name: string);",
               [](HostCall &c) { Conn(c).ReleaseSavepoint(c.argStr(0)); }),
        Method("procedure RollbackToSavepoint(const Name: string);",
               [](HostCall &c) { Conn(c).RollbackToSavepoint(c.argStr(0)); }),
        Method("function ExecSqlCommand(Sql: string): Boolean;",
               [](HostCall &c) { c.returnBool(Conn(c).ExecSqlCommand(c.argStr(0))); }),
        // msg keeps what it held when the statement is accepted.
        Method("function ParserSql(sql: string;var msg: string): Boolean;",
               [](HostCall &c) {
                   // The var argument is copied in, passed to ParserSql by reference, then written
                   // back to the script variable, so msg carries a value both in and out.
                   std::string msg = c.argStr(1);
                   const bool ok = Conn(c).ParserSql(c.argStr(0), msg);
                   c.arg(1).setStr(msg);
                   c.returnBool(ok);
               }),
        Method("function ResetPassWord(NewPwd: string): Boolean;",
               [](HostCall &c) { c.returnBool(Conn(c).ResetPassWord(c.argStr(0))); }),
        Method("procedure UpdateEncodeType;", [](HostCall &c) { Conn(c).UpdateEncodeType(); }),
        Method("function ServerVersion: string;", [](HostCall &c) { c.returnStr(Conn(c).ServerVersion()); }),
        Method("function ClientVersion: string;", [](HostCall &c) { c.returnStr(Conn(c).ClientVersion()); }),
        Method("function CreateMetaData: TDbMetaData;",
               [](HostCall &c) { c.result() = WrapOwnedHost(c, "TDbMetaData", NewMetaDataHost(&Conn(c))); }),
    };
}

std::vector<TMember> SqlLinesMembers()
{
    return {
        Method("function Add(const S: string): Integer;",
               [](HostCall &c) {
                   // The new line's index is Count − 1 after adding, so a list of two lines
                   // returns 2. Append is the same with no result.
                   Lines(c).Add(c.argStr(0));
                   c.returnInt(Lines(c).Count() - 1);
               }),
        Method("procedure Append(const S: string);", [](HostCall &c) { Lines(c).Add(c.argStr(0)); }),
        Method("procedure Clear;", [](HostCall &c) { Lines(c).Clear(); }),
        Prop("Count", "Integer", [](HostCall &c) { c.returnInt(Lines(c).Count()); }),
        Prop(
            "Text", "string", [](HostCall &c) { c.returnStr(Lines(c).Text()); },
            [](HostCall &c) { Lines(c).SetText(c.argStr(0)); }),
    };
}

void CheckLineIndex(HostCall &c, int64_t i)
{
    // Valid indexes are 0 to Count − 1. With three lines, index 3 raises EStringListError "List
    // index out of bounds (3)".
    if (i < 0 || i >= Lines(c).Count())
        c.raise("List index out of bounds (" + std::to_string(i) + ")", "EStringListError");
}

std::vector<TMember> DataSetMembers()
{
    // TDbQuery, TDbTable and TDbMetaData name TDataSet as parent and share these members, which
    // act on whatever DataSet the host holds with no kind check.
    return {
        Method("procedure Open;", [](HostCall &c) { DataSet(c).Open(); }),
        Method("procedure Close;", [](HostCall &c) { DataSet(c).Close(); }),
        Prop(
            "Active", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).Active()); },
            [](HostCall &c) { DataSet(c).SetActive(c.argBool(0)); }),
        Prop("State", "TDataSetState", [](HostCall &c) { c.returnInt(DataSet(c).State()); }),
        Prop(
            "Connection", "TDbConnection", [](HostCall &c) { c.result() = WrapConnection(c, DataSet(c).Connection()); },
            [](HostCall &c) { SetConnectionOf(c, DataSet(c)); }),
        Prop("Eof", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).Eof()); }),
        Prop("Bof", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).Bof()); }),
        Method("procedure Next;", [](HostCall &c) { DataSet(c).Next(); }),
        Method("procedure Prior;", [](HostCall &c) { DataSet(c).Prior(); }),
        Method("procedure First;", [](HostCall &c) { DataSet(c).First(); }),
        Method("procedure Last;", [](HostCall &c) { DataSet(c).Last(); }),
        Method("procedure MoveBy(Distance: Integer);", [](HostCall &c) { DataSet(c).MoveBy(int(c.argInt(0))); }),
        Prop("RecordCount", "Integer", [](HostCall &c) { c.returnInt(DataSet(c).RecordCount()); }),
        Prop(
            "RecNo", "Integer", [](HostCall &c) { c.returnInt(DataSet(c).RecNo()); },
            [](HostCall &c) { DataSet(c).SetRecNo(int(c.argInt(0))); }),
        Method("function IsEmpty: Boolean;", [](HostCall &c) { c.returnBool(DataSet(c).IsEmpty()); }),
        Prop("FieldCount", "Integer", [](HostCall &c) { c.returnInt(DataSet(c).FieldCount()); }),
        IndexedProp("Fields", "TField", "Integer",
                    [](HostCall &c) {
                        auto &h = HostOf<TDataSetHost>(c);
                        const int64_t i = c.argInt(0);
                        // The index is checked as a 64-bit value before it is narrowed with
                        // int(i), so a negative or too-large index raises EListError.
                        if (i < 0 || i >= h.DataSet->FieldCount())
                            c.raise("List index out of bounds (" + std::to_string(i) + ")", "EListError");
                        // The data set's shared pointer is passed so the field host can keep a
                        // weak link to it.
                        c.result() = WrapField(c, h.DataSet, h.DataSet->Fields(int(i)));
                    }),
        Method("function FieldByName(const FieldName: string): TField;",
               [](HostCall &c) {
                   auto &h = HostOf<TDataSetHost>(c);
                   // There is no nil fallback here, unlike FindField; an unknown name is left to
                   // the data set's FieldByName.
                   c.result() = WrapField(c, h.DataSet, h.DataSet->FieldByName(c.argStr(0)));
               }),
        Method("function FindField(const FieldName: string): TField;",
               [](HostCall &c) {
                   auto &h = HostOf<TDataSetHost>(c);
                   // A missing field gives a nil TField, made the same way WrapConnection makes a
                   // nil connection.
                   if (TField *f = h.DataSet->FindField(c.argStr(0)))
                       c.result() = WrapField(c, h.DataSet, *f);
                   else
                       c.result() = c.wrap("TField", {});
               }),
        Method("procedure Insert;", [](HostCall &c) { DataSet(c).Insert(); }),
        Method("procedure Append;", [](HostCall &c) { DataSet(c).Append(); }),
        Method("procedure Edit;", [](HostCall &c) { DataSet(c).Edit(); }),
        Method("procedure Post;", [](HostCall &c) { DataSet(c).Post(); }),
        Method("procedure Cancel;", [](HostCall &c) { DataSet(c).Cancel(); }),
        Method("procedure Delete;", [](HostCall &c) { DataSet(c).Delete(); }),
        Method("function CanModify: Boolean;", [](HostCall &c) { c.returnBool(DataSet(c).CanModify()); }),
        Prop(
            "FetchRows", "Integer", [](HostCall &c) { c.returnInt(DataSet(c).FetchRows()); },
            [](HostCall &c) { DataSet(c).SetFetchRows(int(c.argInt(0))); }),
        Prop(
            "UniDirectional", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).UniDirectional()); },
            [](HostCall &c) { DataSet(c).SetUniDirectional(c.argBool(0)); }),
        Prop(
            "FetchAll", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).FetchAll()); },
            [](HostCall &c) { DataSet(c).SetFetchAll(c.argBool(0)); }),
        Prop(
            "ReadOnly", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).ReadOnly); },
            [](HostCall &c) { DataSet(c).ReadOnly = c.argBool(0); }),
        Prop(
            "QueryRecCount", "Boolean", [](HostCall &c) { c.returnBool(DataSet(c).Options.QueryRecCount); },
            [](HostCall &c) { DataSet(c).Options.QueryRecCount = c.argBool(0); }),
    };
}

template <class D> HostRoutine DataSetConstructor()
{
    // One constructor per concrete type D. The host is a plain TDataSetHost, and D's real type is
    // what DataSetAs later tests.
    return [](HostCall &c) {
        auto h = std::make_shared<TDataSetHost>();
        // The owner is set before attach, so the attached host already carries it.
        SetOwner(c, *h);
        h->DataSet = std::make_shared<D>();
        c.attach(std::shared_ptr<ComponentHost>(h));
    };
}

std::vector<TMember> QueryMembers()
{
    // SQL and ParamByName wrap parts of the query with the query's own host as alive token, so
    // these wrappers raise once the query is freed.
    return {
        Method("constructor Create(AOwner: TComponent); override;", DataSetConstructor<TDbQuery>()),
        Prop("SQL", "TDbSQLStrings", [](HostCall &c) { c.result() = WrapLines(c, SelfAlive(c), Query(c).SQL); }),
        Method("function ParamByName(const Value: string): TParam;",
               [](HostCall &c) { c.result() = WrapParam(c, SelfAlive(c), Query(c).Params, c.argStr(0)); }),
        Prop("ParamCount", "Integer", [](HostCall &c) { c.returnInt(Query(c).Params.Count()); }),
        Method("procedure Prepare;", [](HostCall &c) { Query(c).Prepare(); }),
        Method("procedure UnPrepare;", [](HostCall &c) { Query(c).Unprepare(); }),
        Method("procedure Execute;", [](HostCall &c) { Query(c).Execute(); }),
        Method("procedure ExecSQL;", [](HostCall &c) { Query(c).ExecSQL(); }),
        Prop("RowsAffected", "Integer", [](HostCall &c) { c.returnInt(Query(c).RowsAffected()); }),
    };
}

std::vector<TMember> TableMembers()
{
    return {
        Method("constructor Create(AOwner: TComponent); override;", DataSetConstructor<TDbTable>()),
        Prop(
            "TableName", "string", [](HostCall &c) { c.returnStr(Table(c).TableName); },
            [](HostCall &c) {
                TDbTable &t = Table(c);
                // Setting TableName closes the table first, so the script must open it again to
                // read the new table.
                t.Close();
                t.TableName = c.argStr(0);
            }),
    };
}

std::vector<TMember> MetaDataMembers()
{
    return {
        Method("constructor Create(AOwner: TComponent); override;",
               [](HostCall &c) {
                   // The metadata starts with no connection; the script sets one through the
                   // Connection property that TDataSet provides.
                   auto h = NewMetaDataHost(nullptr);
                   SetOwner(c, *h);
                   c.attach(std::shared_ptr<ComponentHost>(h));
               }),
        Prop(
            "MetaDataKind", "string", [](HostCall &c) { c.returnStr(Meta(c).MetaDataKind); },
            [](HostCall &c) {
                TDbMetaData &m = Meta(c);
                // As with TableName, changing the kind closes the data set before the new kind is
                // stored.
                m.Close();
                m.MetaDataKind = c.argStr(0);
            }),
        Prop("Restrictions", "TDbSQLStrings",
             [](HostCall &c) { c.result() = WrapLines(c, SelfAlive(c), HostOf<TMetaDataHost>(c).RestrictionLines); }),
        Method("procedure GetMetaDataKinds(List: TStrings);",
               [](HostCall &c) { SetStringsText(c, c.arg(0), TDbMetaData::GetMetaDataKinds()); }),
        Method("procedure GetRestrictions(List: TStrings; const MetaDataKind: string);",
               [](HostCall &c) { SetStringsText(c, c.arg(0), TDbMetaData::GetRestrictions(c.argStr(1))); }),
    };
}

std::vector<TMember> StatementMembers()
{
    return {
        Method("constructor Create(AOwner: TComponent); override;",
               [](HostCall &c) {
                   // TSQLHost is not a TDataSetHost, and TDbSQL is registered under TComponent, so
                   // a statement has no data set members.
                   auto h = std::make_shared<TSQLHost>();
                   SetOwner(c, *h);
                   h->Statement = std::make_shared<TDbSQL>();
                   c.attach(std::shared_ptr<ComponentHost>(h));
               }),
        Prop(
            "Connection", "TDbConnection",
            [](HostCall &c) { c.result() = WrapConnection(c, Statement(c).Connection()); },
            [](HostCall &c) { Statement(c).SetConnection(ConnectionOf(c, c.arg(0))); }),
        Prop("SQL", "TDbSQLStrings", [](HostCall &c) { c.result() = WrapLines(c, SelfAlive(c), Statement(c).SQL); }),
        Method("function ParamByName(const Value: string): TParam;",
               [](HostCall &c) { c.result() = WrapParam(c, SelfAlive(c), Statement(c).Params, c.argStr(0)); }),
        Prop("ParamCount", "Integer", [](HostCall &c) { c.returnInt(Statement(c).Params.Count()); }),
        Method("procedure Prepare;", [](HostCall &c) { Statement(c).Prepare(); }),
        Method("procedure Execute;", [](HostCall &c) { Statement(c).Execute(); }),
        Method("procedure ExecSQL;", [](HostCall &c) { Statement(c).ExecSQL(); }),
        Prop("RowsAffected", "Integer", [](HostCall &c) { c.returnInt(Statement(c).RowsAffected()); }),
    };
}

std::vector<TMember> FieldMembers()
{
    // AsInteger writes through SetAsLargeInt. AsCurrency reads and writes as a double, converted
    // with currencyFromReal on the way out.
    return {
        Prop("FieldName", "string", [](HostCall &c) { c.returnStr(FieldOf(c).FieldName()); }),
        Prop("DataType", "TFieldType", [](HostCall &c) { c.returnInt(FieldOf(c).DataType()); }),
        Prop("Size", "Integer", [](HostCall &c) { c.returnInt(FieldOf(c).Size()); }),
        Prop("Index", "Integer", [](HostCall &c) { c.returnInt(FieldOf(c).Index()); }),
        Prop("IsNull", "Boolean", [](HostCall &c) { c.returnBool(FieldOf(c).IsNull()); }),
        Prop(
            "AsString", "string", [](HostCall &c) { c.returnStr(FieldOf(c).AsString()); },
            [](HostCall &c) { FieldOf(c).SetAsString(c.argStr(0)); }),
        Prop(
            "AsInteger", "Integer", [](HostCall &c) { c.returnInt(FieldOf(c).AsInteger()); },
            [](HostCall &c) { FieldOf(c).SetAsLargeInt(c.argInt(0)); }),
        Prop(
            "AsLargeInt", "Int64", [](HostCall &c) { c.returnInt(FieldOf(c).AsLargeInt()); },
            [](HostCall &c) { FieldOf(c).SetAsLargeInt(c.argInt(0)); }),
        Prop(
            "AsFloat", "Double", [](HostCall &c) { c.returnReal(FieldOf(c).AsFloat()); },
            [](HostCall &c) { FieldOf(c).SetAsFloat(c.argReal(0)); }),
        Prop(
            "AsCurrency", "Currency",
            [](HostCall &c) { c.result() = Value::ofCur(currencyFromReal(FieldOf(c).AsFloat())); },
            [](HostCall &c) { FieldOf(c).SetAsFloat(c.argReal(0)); }),
        Prop(
            "AsBoolean", "Boolean", [](HostCall &c) { c.returnBool(FieldOf(c).AsBoolean()); },
            [](HostCall &c) { FieldOf(c).SetAsBoolean(c.argBool(0)); }),
        Prop(
            "AsDateTime", "TDateTime", [](HostCall &c) { c.result() = Value::ofDate(FieldOf(c).AsDateTime().Value); },
            [](HostCall &c) { FieldOf(c).SetAsDateTime(TDateTime{c.argReal(0)}); }),
        Prop(
            "Value", "Variant", [](HostCall &c) { c.result() = FromVariant(FieldOf(c).Value()); },
            [](HostCall &c) { FieldOf(c).SetValue(ToVariant(c.arg(0))); }),
        Prop(
            "AsVariant", "Variant", [](HostCall &c) { c.result() = FromVariant(FieldOf(c).Value()); },
            [](HostCall &c) { FieldOf(c).SetValue(ToVariant(c.arg(0))); }),
        Method("procedure Clear;", [](HostCall &c) { FieldOf(c).Clear(); }),
    };
}

std::vector<TMember> ParamMembers()
{
    // AsInteger reads AsLargeInt, and AsDateTime reads through the parameter's Value.
    return {
        Prop("Name", "string", [](HostCall &c) { c.returnStr(ParamOf(c).Name); }),
        Prop("IsNull", "Boolean", [](HostCall &c) { c.returnBool(ParamOf(c).IsNull()); }),
        Prop(
            "AsString", "string", [](HostCall &c) { c.returnStr(ParamOf(c).AsString()); },
            [](HostCall &c) { ParamOf(c).SetAsString(c.argStr(0)); }),
        Prop(
            "AsInteger", "Integer", [](HostCall &c) { c.returnInt(ParamOf(c).AsLargeInt()); },
            [](HostCall &c) { ParamOf(c).SetAsLargeInt(c.argInt(0)); }),
        Prop(
            "AsLargeInt", "Int64", [](HostCall &c) { c.returnInt(ParamOf(c).AsLargeInt()); },
            [](HostCall &c) { ParamOf(c).SetAsLargeInt(c.argInt(0)); }),
        Prop(
            "AsFloat", "Double", [](HostCall &c) { c.returnReal(ParamOf(c).AsFloat()); },
            [](HostCall &c) { ParamOf(c).SetAsFloat(c.argReal(0)); }),
        Prop(
            "AsCurrency", "Currency",
            [](HostCall &c) { c.result() = Value::ofCur(currencyFromReal(ParamOf(c).AsFloat())); },
            [](HostCall &c) { ParamOf(c).SetAsFloat(c.argReal(0)); }),
        Prop(
            "AsBoolean", "Boolean", [](HostCall &c) { c.returnBool(ParamOf(c).AsBoolean()); },
            [](HostCall &c) { ParamOf(c).SetAsBoolean(c.argBool(0)); }),
        Prop(
            "AsDateTime", "TDateTime",
            [](HostCall &c) { c.result() = Value::ofDate(ParamOf(c).Value.AsDateTime().Value); },
            [](HostCall &c) { ParamOf(c).SetAsDateTime(TDateTime{c.argReal(0)}); }),
        Prop(
            "Value", "Variant", [](HostCall &c) { c.result() = FromVariant(ParamOf(c).Value); },
            [](HostCall &c) {
                TDbParam &p = ParamOf(c);
                // After a Variant is assigned, the parameter's DataType is reset to fdtUnknown.
                // The typed setters above leave DataType to the TDbParam setters they call.
                p.Value = ToVariant(c.arg(0));
                p.DataType = fdtUnknown;
            }),
        Method("procedure Clear;", [](HostCall &c) { ParamOf(c).Clear(); }),
    };
}

// ADO and OLE DB do not exist on this platform: the components compile, and making one is an error.
constexpr const char *NoAdo =
    " cannot be used: there is no ADO/OLE DB on this platform; use TDbConnection and TDbQuery";

HostRoutine AdoRefused(const std::string &cls)
{
    // cls is captured by value. For TADOQuery the message reads "TADOQuery cannot be used: ...",
    // raised as EOleError.
    return [cls](HostCall &c) { c.raise(cls + NoAdo, "EOleError"); };
}

void RegisterAdo(Registry &r)
{
    const std::string u = "ADODB";
    // Connection-like classes derive from TComponent, and data-set-like ones derive from TDataSet.
    // Every member registered for them, accessors included, raises.
    for (const char *cls : {"TADOConnection", "TADOCommand"}) {
        const size_t id = r.addClass(u, cls, "TComponent");
        RegisterMembers(r, id, cls,
                        {Method("constructor Create(AOwner: TComponent); override;", AdoRefused(cls)),
                         Prop("ConnectionString", "WideString", AdoRefused(cls), AdoRefused(cls)),
                         Prop("LoginPrompt", "Boolean", AdoRefused(cls), AdoRefused(cls)),
                         Prop("Connected", "Boolean", AdoRefused(cls), AdoRefused(cls))});
    }
    for (const char *cls : {"TADODataSet", "TADOQuery", "TADOTable", "TADOStoredProc"}) {
        const size_t id = r.addClass(u, cls, "TDataSet");
        RegisterMembers(r, id, cls,
                        {Method("constructor Create(AOwner: TComponent); override;", AdoRefused(cls)),
                         Prop("ConnectionString", "WideString", AdoRefused(cls), AdoRefused(cls)),
                         Prop("Connection", "TADOConnection", AdoRefused(cls), AdoRefused(cls)),
                         Prop("SQL", "TDbSQLStrings", AdoRefused(cls)),
                         Prop("TableName", "WideString", AdoRefused(cls), AdoRefused(cls))});
    }
}

} // namespace

Value WrapConnection(HostCall &c, TDbConnection *connection)
{
    // A null connection gives a nil script value rather than a host.
    if (!connection)
        return c.wrap("TDbConnection", {});
    auto h = std::make_shared<TConnectionHost>();
    // The program connection is held by raw pointer plus its AliveToken, so Get can tell once it
    // is freed; the wrapper never owns it.
    h->Program = connection;
    h->ProgramAlive = connection->AliveToken();
    return WrapOwnedHost(c, "TDbConnection", h);
}

TDbConnection *ConnectionOf(HostCall &c, const Value &v)
{
    // A value that is not an object, such as nil, gives nullptr. Otherwise Get raises if a program
    // connection behind the value is gone.
    if (!objOf(v))
        return nullptr;
    return &HostCall::hostOf<TConnectionHost>(v)->Get(c);
}

} // namespace kvscript

using namespace kvscript;

void RegisterDacScriptClasses(Registry &r)
{
    std::vector<std::string> fieldTypes;
    // The TFieldType names are listed in TFieldType order, from ftUnknown to ftWideMemo, and
    // DataType returns the raw value through returnInt.
    for (int t = ftUnknown; t <= ftWideMemo; ++t)
        fieldTypes.push_back(FieldTypeName(TFieldType(t)));
    r.addEnum("DB", "TFieldType", fieldTypes);
    // State is returned as a raw integer through returnInt and is read against this four-name
    // order.
    r.addEnum("DB", "TDataSetState", {"dsInactive", "dsBrowse", "dsEdit", "dsInsert"});

    // Each parent class is added before the classes that name it as parent: TDataSet comes before
    // the query, table and metadata classes.
    const size_t conn = r.addClass("DbAccess", "TDbConnection", "TComponent");
    RegisterMembers(r, conn, "TDbConnection", ConnectionMembers());
    const size_t lines = r.addClass("DbAccess", "TDbSQLStrings", "TPersistent");
    RegisterMembers(r, lines, "TDbSQLStrings", SqlLinesMembers());
    r.addMethod(lines, "function TDbSQLStrings_GetStrings(Index: Integer): string;", [](HostCall &c) {
        // Strings is the default indexed property, so Lines[i] in a script reads through here and
        // is bounds-checked before indexing.
        CheckLineIndex(c, c.argInt(0));
        c.returnStr(Lines(c)[int(c.argInt(0))]);
    });
    r.addProperty(lines, "property Strings[Index: Integer]:string read TDbSQLStrings_GetStrings; default;");

    const size_t field = r.addClass("DB", "TField", "TComponent");
    RegisterMembers(r, field, "TField", FieldMembers());
    const size_t param = r.addClass("DB", "TParam", "TPersistent");
    RegisterMembers(r, param, "TParam", ParamMembers());
    const size_t ds = r.addClass("DB", "TDataSet", "TComponent");
    RegisterMembers(r, ds, "TDataSet", DataSetMembers());
    RegisterMembers(r, r.addClass("DbAccess", "TDbQuery", "TDataSet"), "TDbQuery", QueryMembers());
    RegisterMembers(r, r.addClass("DbAccess", "TDbTable", "TDataSet"), "TDbTable", TableMembers());
    RegisterMembers(r, r.addClass("DbAccess", "TDbMetaData", "TDataSet"), "TDbMetaData", MetaDataMembers());
    RegisterTransactionScriptClass(r);
    RegisterMembers(r, r.addClass("DbAccess", "TDbSQL", "TComponent"), "TDbSQL", StatementMembers());
    RegisterAdo(r);
}
