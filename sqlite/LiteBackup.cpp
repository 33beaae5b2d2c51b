#include "sqlite/LiteBackup.h"

#include "sqlite/LiteCall.h"
#include "sqlite/LiteError.h"

#include <dlfcn.h>

struct sqlite3_backup;

void CopyEngineDatabase(sqlite3 *source, sqlite3 *dest)
{
    void *library = EngineLibraryHandle();
    const auto init = reinterpret_cast<sqlite3_backup *(*)(sqlite3 *, const char *, sqlite3 *, const char *)>(
        library ? ::dlsym(library, "sqlite3_backup_init") : nullptr);
    const auto step = reinterpret_cast<int (*)(sqlite3_backup *, int)>(library ? ::dlsym(library, "sqlite3_backup_step") : nullptr);
    const auto finish = reinterpret_cast<int (*)(sqlite3_backup *)>(library ? ::dlsym(library, "sqlite3_backup_finish") : nullptr);
    if (!init || !step || !finish || !source || !dest)
        throw Exception(LiteMsg::NotLinked);
    sqlite3_backup *copy = init(dest, "main", source, "main");
    if (!copy)
        throw Exception(GetEngineErrorText(dest));
    const int rc = step(copy, -1);
    const int finished = finish(copy);
    if (rc != SQLITE_DONE_CODE || finished != SQLITE_OK_CODE)
        throw Exception(GetEngineErrorText(dest));
}
