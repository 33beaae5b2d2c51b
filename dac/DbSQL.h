#pragma once
// A statement component: runs one SQL text with parameters on a connection, without a result set.
#include "dac/DbConnection.h"
#include "dac/DbParams.h"
#include "dac/DbStrings.h"
#include "sqlite/LiteCommand.h"

class TDbSQL : public IDbConnectionClient {
public:
    explicit TDbSQL(TDbConnection *connection = nullptr);
    ~TDbSQL();
    TDbSQL(const TDbSQL &) = delete;
    TDbSQL &operator=(const TDbSQL &) = delete;

    TDbConnection *Connection() const { return FConnection; }
    void SetConnection(TDbConnection *connection);

    TDbStrings SQL;
    TDbParams Params;
    bool ParamCheck = true;

    TDbParam &ParamByName(const std::string &name) { return Params.ParamByName(name); }
    // Connects the connection when it is closed, as the components always did.
    void Prepare();
    void Unprepare();
    bool Prepared() const { return FCommand.IsPrepared(); }
    void Execute();
    void ExecSQL() { Execute(); }
    int64_t RowsAffected() const { return FCommand.RowsAffected(); }

    void ConnectionClosing(TDbConnection &connection);
    void ConnectionDestroying(TDbConnection &connection);

private:
    void SqlChanged();
    TLiteConnection &OpenProvider();

    TDbConnection *FConnection = nullptr;
    TLiteCommand FCommand;
};
