/*
 * Copies one open database into another with the engine's online backup, looking its three entry
 * points up at run time instead of in the bound table.
 */
#include "sqlite/LiteBackup.h"

#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"

struct sqlite3_backup;

void CopyEngineDatabase(sqlite3 *source, sqlite3 *dest)
{
    const auto init =
        EngineEntryPoint<sqlite3_backup *(*)(sqlite3 *, const char *, sqlite3 *, const char *)>("sqlite3_backup_init");
    const auto step = EngineEntryPoint<int (*)(sqlite3_backup *, int)>("sqlite3_backup_step");
    const auto finish = EngineEntryPoint<int (*)(sqlite3_backup *)>("sqlite3_backup_finish");
    if (!init || !step || !finish || !source || !dest)
        throw Exception(LiteMsg::NotLinked);
    sqlite3_backup *copy = init(dest, "main", source, "main");
    if (!copy) {
        const auto errcode = EngineEntryPoint<int (*)(sqlite3 *)>("sqlite3_errcode");
        throw ESQLiteError(errcode ? errcode(dest) : 1, GetEngineErrorText(dest));
    }
    // -1 asks for every remaining page in this one step; finish runs whatever the step returned,
    // which releases the backup, and the step's code is raised in preference to finish's.
    const int rc = step(copy, -1);
    const int finished = finish(copy);
    if (rc != SQLITE_DONE_CODE || finished != SQLITE_OK_CODE)
        throw ESQLiteError(rc != SQLITE_DONE_CODE ? rc : finished, GetEngineErrorText(dest));
}
