#pragma once
// The data-access components as scripts see them (units DB and DbAccess; ADODB's names give a clear
// error): connections, queries, tables, statements, fields and parameters. Every script component
// holds one of the host objects below, so that TComponent's own members work on it too.
#include "script/ComponentHost.h"
#include "script/HostCall.h"
#include "script/Registry.h"

#include <memory>

class TDbConnection;
class TDbDataSet;
class TDbSQL;

namespace kvscript {

// A connection the script made (owned), or one the program owns (held weakly).
struct TConnectionHost : orv::script::ComponentHost {
    std::unique_ptr<TDbConnection> Owned;
    TDbConnection *Program = nullptr;
    std::weak_ptr<void> ProgramAlive;
    ~TConnectionHost() override;
    // The connection; raises a script error when the program's connection is gone.
    TDbConnection &Get(orv::script::HostCall &c) const;
};

// A data set (TDbQuery, TDbTable): shared, so that its fields and parameters can hold it weakly.
struct TDataSetHost : orv::script::ComponentHost {
    std::shared_ptr<TDbDataSet> DataSet;
};

struct TSQLHost : orv::script::ComponentHost {
    std::shared_ptr<TDbSQL> Statement;
};

// A constructor's owner (its first argument) as the owner of the component it makes, when the owner has
// a program object.
void SetOwner(orv::script::HostCall &c, orv::script::ComponentHost &h);

// The script value for a connection the program owns (weak: it dies with the connection).
orv::script::Value WrapConnection(orv::script::HostCall &c, TDbConnection *connection);
// The connection behind a script value: nullptr for nil; raises when it is gone.
TDbConnection *ConnectionOf(orv::script::HostCall &c, const orv::script::Value &v);

// TDbTransaction: the transaction component, driving the transaction of its connection.
void RegisterTransactionScriptClass(orv::script::Registry &r);

} // namespace kvscript
