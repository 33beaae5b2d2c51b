/*
 * Runs a drop and a create under one fixed savepoint name. It rolls back to it on failure or
 * exception, and releases it in every case.
 */
#include "model/KvRedefine.h"

#include "model/KvSqliteDataBase.h"

namespace {
const char *const Savepoint = "orv_redefine";
}

bool KvRedefineObject(TKvSqliteDataBase &db, const std::string &dropSql, const std::string &createSql)
{
    const std::string name = Savepoint;
    db.ExecSql("SAVEPOINT " + name);
    bool done = false;
    try {
        done = db.ExecSql(dropSql) && db.ExecSql(createSql);
    } catch (...) {
        db.ExecSql("ROLLBACK TO " + name);
        db.ExecSql("RELEASE " + name);
        throw;
    }
    if (!done)
        db.ExecSql("ROLLBACK TO " + name);
    // Reached on both outcomes; after ROLLBACK TO, the release ends the savepoint with nothing
    // kept.
    db.ExecSql("RELEASE " + name);
    return done;
}
