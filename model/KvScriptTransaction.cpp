// The transaction component for scripts: its calls drive the transaction of its default connection,
// at the isolation level it holds, with the engine's own texts for calls it cannot make.
#include "dac/DbConnection.h"
#include "model/KvScriptDac.h"
#include "model/KvScriptMembers.h"
#include "sqlite/LiteError.h"

using orv::script::ComponentHost;
using orv::script::HostCall;
using orv::script::Value;

namespace kvscript {

namespace {

struct TTransactionHost : ComponentHost {
    Value Connection; // the script's connection value: a program connection is held weakly through it
    TBaseIsolationLevel IsolationLevel = ilReadCommitted;
};

TTransactionHost &Host(HostCall &c) { return *c.host<TTransactionHost>(); }

// The connection the calls go to; a transaction without one is refused with the engine's text.
TDbConnection &Target(HostCall &c, const char *withoutOne)
{
    TDbConnection *conn = ConnectionOf(c, Host(c).Connection);
    if (!conn)
        c.raise(withoutOne);
    return *conn;
}

TDbConnection &ActiveTarget(HostCall &c) { return Target(c, LiteMsg::InactiveTransaction); }

std::vector<TMember> TransactionMembers()
{
    return {
        Method("constructor Create(AOwner: TComponent); override;",
               [](HostCall &c) {
                   auto h = std::make_shared<TTransactionHost>();
                   SetOwner(c, *h);
                   c.attach(std::shared_ptr<ComponentHost>(h));
               }),
        Prop(
            "DefaultConnection", "TDbConnection", [](HostCall &c) { c.result() = Host(c).Connection; },
            [](HostCall &c) { Host(c).Connection = c.arg(0); }),
        Prop(
            "IsolationLevel", "TBaseIsolationLevel", [](HostCall &c) { c.returnInt(Host(c).IsolationLevel); },
            [](HostCall &c) { Host(c).IsolationLevel = static_cast<TBaseIsolationLevel>(c.argInt(0)); }),
        Prop("Active", "Boolean",
             [](HostCall &c) {
                 TDbConnection *conn = ConnectionOf(c, Host(c).Connection);
                 c.returnBool(conn && conn->InTransaction());
             }),
        Method("procedure StartTransaction;",
               [](HostCall &c) { Target(c, LiteMsg::NoTransConnections).StartTransaction(Host(c).IsolationLevel); }),
        Method("procedure Commit;", [](HostCall &c) { ActiveTarget(c).Commit(); }),
        Method("procedure Rollback;", [](HostCall &c) { ActiveTarget(c).Rollback(); }),
        Method("procedure CommitRetaining;", [](HostCall &c) { c.raise(LiteMsg::NotSupported); }),
        Method("procedure RollbackRetaining;", [](HostCall &c) { c.raise(LiteMsg::NotSupported); }),
        Method("procedure Savepoint(const Name: string);", [](HostCall &c) { ActiveTarget(c).Savepoint(c.argStr(0)); }),
        Method("procedure ReleaseSavepoint(const Name: string);",
               [](HostCall &c) { ActiveTarget(c).ReleaseSavepoint(c.argStr(0)); }),
        Method("procedure RollbackToSavepoint(const Name: string);",
               [](HostCall &c) { ActiveTarget(c).RollbackToSavepoint(c.argStr(0)); }),
    };
}

} // namespace

void RegisterTransactionScriptClass(orv::script::Registry &r)
{
    r.addEnum("DbAccess", "TBaseIsolationLevel",
              {"ilReadCommitted", "ilReadUnCommitted", "ilRepeatableRead", "ilIsolated", "ilSnapshot", "ilCustom"});
    RegisterMembers(r, r.addClass("DbAccess", "TDbTransaction", "TComponent"), "TDbTransaction", TransactionMembers());
}

} // namespace kvscript
