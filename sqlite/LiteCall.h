#pragma once
// The engine library: loaded at run time by path, never linked. One process-wide table of entry points
// that the rest of the access layer calls through `Lite`.
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

using TSqliteDestructor = void (*)(void *);

// The engine's destructor markers for bind calls.
inline const TSqliteDestructor SQLITE_COPY_MARKER = reinterpret_cast<TSqliteDestructor>(-1);
inline const TSqliteDestructor SQLITE_INPLACE_MARKER = nullptr;

inline constexpr int SQLITE_OK_CODE = 0;
inline constexpr int SQLITE_ROW_CODE = 100;
inline constexpr int SQLITE_DONE_CODE = 101;
inline constexpr int SQLITE_INTERRUPT_CODE = 9;

// The 36 entry points, in the order a load binds them.
struct TLiteEntryPoints {
    int (*open)(const char *, sqlite3 **);
    int (*open16)(const void *, sqlite3 **);
    int (*open_v2)(const char *, sqlite3 **, int, const char *);
    int (*close)(sqlite3 *);
    const char *(*errmsg)(sqlite3 *);
    int64_t (*last_insert_rowid)(sqlite3 *);
    int (*changes)(sqlite3 *);
    int (*prepare_v2)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
    int (*step)(sqlite3_stmt *);
    int (*reset)(sqlite3_stmt *);
    int (*finalize)(sqlite3_stmt *);
    int (*column_count)(sqlite3_stmt *);
    int (*column_type)(sqlite3_stmt *, int);
    const char *(*column_name)(sqlite3_stmt *, int);
    const char *(*column_origin_name)(sqlite3_stmt *, int);
    const char *(*column_table_name)(sqlite3_stmt *, int);
    const char *(*column_database_name)(sqlite3_stmt *, int);
    const char *(*column_decltype)(sqlite3_stmt *, int);
    const void *(*column_blob)(sqlite3_stmt *, int);
    int (*column_bytes)(sqlite3_stmt *, int);
    double (*column_double)(sqlite3_stmt *, int);
    int (*column_int)(sqlite3_stmt *, int);
    int64_t (*column_int64)(sqlite3_stmt *, int);
    const unsigned char *(*column_text)(sqlite3_stmt *, int);
    int (*bind_parameter_count)(sqlite3_stmt *);
    int (*bind_blob)(sqlite3_stmt *, int, const void *, int, TSqliteDestructor);
    int (*bind_double)(sqlite3_stmt *, int, double);
    int (*bind_int)(sqlite3_stmt *, int, int);
    int (*bind_int64)(sqlite3_stmt *, int, int64_t);
    int (*bind_null)(sqlite3_stmt *, int);
    int (*bind_text)(sqlite3_stmt *, int, const char *, int, TSqliteDestructor);
    const char *(*libversion)();
    int (*libversion_number)();
    int (*busy_timeout)(sqlite3 *, int);
    int (*key)(sqlite3 *, const void *, int);
    int (*rekey)(sqlite3 *, const void *, int);
};

inline constexpr int LiteEntryPointCount = 36;

// The table every caller uses. Unbound entries raise "SQLite function is not linked".
extern TLiteEntryPoints Lite;

struct sqlite3_value;
// The value readers of a result column: one locked call per value (column_value) instead of one per
// question asked of it. Optional: all null unless the loaded library exports every one of them, and
// readers fall back to the column entry points then.
struct TLiteValueEntryPoints {
    sqlite3_value *(*column_value)(sqlite3_stmt *, int) = nullptr;
    int (*value_type)(sqlite3_value *) = nullptr;
    int64_t (*value_int64)(sqlite3_value *) = nullptr;
    double (*value_double)(sqlite3_value *) = nullptr;
    const unsigned char *(*value_text)(sqlite3_value *) = nullptr;
    const void *(*value_blob)(sqlite3_value *) = nullptr;
    int (*value_bytes)(sqlite3_value *) = nullptr;
    bool Bound() const { return column_value != nullptr; }
};
extern TLiteValueEntryPoints LiteValue;

// Loads the library named by EngineLibraryName unless one is loaded, and binds the table.
// An empty name becomes "libsqlite3.so"; a relative name is read in the program folder.
void LoadEngineLibrary();
// Frees the loaded library, if any. Refused (does nothing) while connections hold engine handles.
void FreeEngineLibrary();
bool IsEngineLibraryLoaded();
// Counts the loads of a library: what was learnt of a library holds while this stays the same.
uint64_t EngineLibraryGeneration();
// The engine's last error text for a database handle, as it comes; a refusal of the key guard in the user's
// words.
std::string GetEngineErrorText(sqlite3 *handle);

std::string EngineLibraryName();
// Frees a loaded library of another name first; false (nothing changes) while it serves an open handle.
bool SetEngineLibraryName(const std::string &name);
void *EngineLibraryHandle();
// An entry point the table does not bind, looked up in the loaded library; null when there is no library
// or it lacks the entry. The library is never freed while a handle is open, so the entry stays valid
// while a handle is used with it.
void *EngineEntryPoint(const char *name);
template <typename F> F EngineEntryPoint(const char *name) { return reinterpret_cast<F>(EngineEntryPoint(name)); }

// Makes the statements running on the handle stop at their next step with SQLITE_INTERRUPT; callable from
// any thread. Does nothing when the library has no such entry.
void InterruptEngine(sqlite3 *handle);

// Handles currently open in the process; the library is never freed while this is above zero.
void NoteEngineHandleOpened();
void NoteEngineHandleClosed();
int OpenEngineHandleCount();
