#pragma once
// Turns transaction calls into the engine's BEGIN, COMMIT, ROLLBACK and savepoint statements.
#include <string>
#include <vector>

class TLiteConnection;

enum TBaseIsolationLevel {
    ilReadCommitted = 0,
    ilReadUnCommitted = 1,
    ilRepeatableRead = 2,
    ilIsolated = 3,
    ilSnapshot = 4,
    ilCustom = 5,
};

class TLiteTransaction {
public:
    TLiteTransaction() = default;
    explicit TLiteTransaction(TLiteConnection *connection) { Connections.push_back(connection); }

    std::vector<TLiteConnection *> Connections; // every statement goes to the first
    TBaseIsolationLevel IsolationLevel = ilReadCommitted;

    bool Active() const { return FActive; }
    // True when this object opened the transaction on the engine and so also ends it there.
    bool Native() const { return FNative; }
    // A connection sharing another's handle takes over its active flag without owning the transaction.
    void InheritActive(bool active)
    {
        FActive = active;
        FNative = false;
    }

    void StartTransaction();
    void Commit();
    void Rollback();
    [[noreturn]] void CommitRetaining();
    [[noreturn]] void RollbackRetaining();
    void Savepoint(const std::string &name);
    void ReleaseSavepoint(const std::string &name);
    void RollbackToSavepoint(const std::string &name);

private:
    void RequireActive() const;
    void Exec(const std::string &sql);
    void End(const char *statement);

    bool FActive = false;
    bool FNative = true;
};
