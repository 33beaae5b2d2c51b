/*
 * Ties a data set to its SQL lines: each edit closes it, drops the prepared statement and rebuilds
 * the parameters, and each open first copies the parameter values into the command.
 */
#include "dac/DbQuery.h"

TDbQuery::TDbQuery(TDbConnection *connection) : TDbDataSet(connection)
{
    SQL.OnChange = [this] { SqlChanged(); };
}

void TDbQuery::SqlChanged()
{
    Close();
    TLiteCommand &cmd = RecordSet().Command();
    cmd.SetParamCheck(false);
    RecordSet().Unprepare();
    cmd.SetSQL(SQL.Text());
    if (ParamCheck)
        Params.RebuildFrom(cmd.SQL());
}

void TDbQuery::Prepare()
{
    OpenProvider();
    RecordSet().Prepare();
}

void TDbQuery::Unprepare()
{
    Close();
    RecordSet().Unprepare();
}

bool TDbQuery::Prepared() const { return RecordSet().Prepared(); }

void TDbQuery::Execute()
{
    Close();
    Open();
}

int64_t TDbQuery::RowsAffected() const { return RecordSet().Command().RowsAffected(); }

void TDbQuery::OpenCursor(TLiteConnection &)
{
    // Copied on every open, so values set after Prepare still reach the statement.
    Params.CopyTo(RecordSet().Command().Params());
    RecordSet().Open();
}
