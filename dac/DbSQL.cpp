/*
 * Runs a statement that has no result set on a registered connection. Each change to the SQL lines
 * is passed to the command at once. Execute connects when needed, binds the component's parameters
 * into the command and runs it. The connection calls back when closing, which drops the prepared
 * statement, and when destroyed, which also forgets the connection.
 */
#include "dac/DbSQL.h"

#include <mutex>

TDbSQL::TDbSQL(TDbConnection *connection)
    : IDbConnectionClient(
          [](IDbConnectionClient &s, TDbConnection &c) { static_cast<TDbSQL &>(s).ConnectionClosing(c); },
          [](IDbConnectionClient &s, TDbConnection &c) { static_cast<TDbSQL &>(s).ConnectionDestroying(c); })
{
    FCommand.Component = this;
    SQL.OnChange = [this] { SqlChanged(); };
    SetConnection(connection);
}

TDbSQL::~TDbSQL()
{
    // First, so that a disconnect on another thread never tells a component being destroyed.
    if (FConnection)
        FConnection->UnregisterClient(this);
    FCommand.Unprepare();
}

void TDbSQL::SetConnection(TDbConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection)
        FConnection->UnregisterClient(this);
    // Unprepared before the switch, since the prepared statement was made on the old connection's
    // provider.
    FCommand.Unprepare();
    FCommand.SetConnection(nullptr);
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this);
}

void TDbSQL::SqlChanged()
{
    // The command's own parameter check stays off. When ParamCheck is set, the component's list is
    // rebuilt from the command's SQL instead.
    FCommand.SetParamCheck(false);
    FCommand.SetSQL(SQL.Text());
    if (ParamCheck)
        Params.RebuildFrom(FCommand.SQL());
}

TLiteConnection &TDbSQL::OpenProvider()
{
    if (!FConnection)
        throw Exception(LiteMsg::NoConnection);
    // A disconnect on another thread reads the command's connection under this lock.
    std::lock_guard guard(FConnection->Lock());
    if (!FConnection->Connected())
        FConnection->Connect();
    FCommand.SetConnection(FConnection->Provider());
    return *FConnection->Provider();
}

void TDbSQL::Prepare()
{
    OpenProvider();
    FCommand.Prepare();
}

void TDbSQL::Unprepare() { FCommand.Unprepare(); }

void TDbSQL::Execute()
{
    OpenProvider();
    Params.CopyTo(FCommand.Params());
    FCommand.Execute();
}

void TDbSQL::ConnectionClosing(TDbConnection &) { FCommand.Unprepare(); }

void TDbSQL::ConnectionDestroying(TDbConnection &)
{
    FCommand.Unprepare();
    FCommand.SetConnection(nullptr);
    FConnection = nullptr;
}
