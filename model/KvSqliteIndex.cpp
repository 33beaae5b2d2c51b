/*
 * Drops an index through its owning table's database; only after a successful DROP does the table
 * remove the object from its list.
 */
#include "model/KvSqliteIndex.h"

#include "model/KvSqliteDataBase.h"
#include "model/KvSqliteTable.h"

bool TKvSqliteIndex::Delete()
{
    TKvSqliteDataBase *owner = FOwnerTable ? FOwnerTable->Owner() : nullptr;
    if (!owner || !owner->Active())
        return false;
    TKvSqliteDataBase &db = *owner;
    if (!db.ExecSql("DROP INDEX " + db.QualifiedName(FIndexName)))
        return false;
    FOwnerTable->FreeIndex(this);
    return true;
}
