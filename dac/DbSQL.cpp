#include "dac/DbSQL.h"

TDbSQL::TDbSQL(TDbConnection *connection)
{
    FCommand.Component = this;
    SQL.OnChange = [this] { SqlChanged(); };
    SetConnection(connection);
}

TDbSQL::~TDbSQL()
{
    FCommand.Unprepare();
    if (FConnection)
        FConnection->UnregisterClient(this);
}

void TDbSQL::SetConnection(TDbConnection *connection)
{
    if (connection == FConnection)
        return;
    FCommand.Unprepare();
    FCommand.SetConnection(nullptr);
    if (FConnection)
        FConnection->UnregisterClient(this);
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this);
}

void TDbSQL::SqlChanged()
{
    FCommand.SetParamCheck(false);
    FCommand.SetSQL(SQL.Text());
    if (ParamCheck)
        Params.RebuildFrom(FCommand.SQL());
}

TLiteConnection &TDbSQL::OpenProvider()
{
    if (!FConnection)
        throw Exception(LiteMsg::NoConnection);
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
