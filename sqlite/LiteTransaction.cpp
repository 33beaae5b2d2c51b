/*
 * Turns transaction calls into statements run on the first connection in Connections through its
 * ExecInternal. StartTransaction requires that connection to exist and be connected, then sends
 * BEGIN DEFERRED or BEGIN IMMEDIATE by isolation level. Commit and Rollback share End, and the
 * savepoint calls require an active transaction.
 */
#include "sqlite/LiteTransaction.h"

#include "sqlite/LiteConnection.h"

void TLiteTransaction::Exec(const std::string &sql) { Connections.front()->ExecInternal(sql); }

void TLiteTransaction::RequireActive() const
{
    if (!FActive)
        throw Exception(LiteMsg::InactiveTransaction);
}

void TLiteTransaction::StartTransaction()
{
    if (Connections.empty() || !Connections.front())
        throw Exception(LiteMsg::NoTransConnections);
    if (!Connections.front()->Connected())
        throw Exception(LiteMsg::TransConnectionInactive);
    const char *mode = nullptr;
    switch (IsolationLevel) {
    case ilReadCommitted:
    case ilReadUnCommitted:
    case ilRepeatableRead:
        mode = "DEFERRED";
        break;
    case ilIsolated:
    case ilSnapshot:
        mode = "IMMEDIATE";
        break;
    // ilCustom, or any value outside the enum, raises before BEGIN is sent, so the flags keep
    // their old values.
    default:
        throw Exception(LiteMsg::UnsupportedIsolation);
    }
    Exec(std::string("BEGIN ") + mode);
    // The flags are set only after Exec returns, so a failing BEGIN leaves the object inactive.
    FActive = true;
    FNative = true;
}

void TLiteTransaction::End(const char *statement)
{
    RequireActive();
    // A failing statement raises here, before the flag is cleared: the transaction stays active.
    if (FNative)
        Exec(statement);
    FActive = false;
}

void TLiteTransaction::Commit() { End("COMMIT"); }
void TLiteTransaction::Rollback() { End("ROLLBACK"); }
void TLiteTransaction::CommitRetaining() { throw Exception(LiteMsg::NotSupported); }
void TLiteTransaction::RollbackRetaining() { throw Exception(LiteMsg::NotSupported); }

void TLiteTransaction::Savepoint(const std::string &name)
{
    RequireActive();
    // The name is appended exactly as given.
    Exec("SAVEPOINT " + name);
}

void TLiteTransaction::ReleaseSavepoint(const std::string &name)
{
    RequireActive();
    Exec("RELEASE SAVEPOINT " + name);
}

void TLiteTransaction::RollbackToSavepoint(const std::string &name)
{
    RequireActive();
    Exec("ROLLBACK TO SAVEPOINT " + name);
}
