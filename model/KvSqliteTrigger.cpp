/*
 * Drops the trigger through the owning table's open database, then has the table free this object;
 * false when anything fails.
 */
#include "model/KvSqliteTrigger.h"

#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"

bool TKvSqliteTrigger::Delete()
{
    TKvSqliteDataBase *owner = FOwnerTable ? FOwnerTable->Owner() : nullptr;
    if (!owner || !owner->Active())
        return false;
    TKvSqliteDataBase &db = *owner;
    if (!db.ExecSql("DROP TRIGGER " + db.QualifiedName(FTriggerName)))
        return false;
    FOwnerTable->FreeTrigger(this);
    return true;
}
