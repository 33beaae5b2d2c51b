#pragma once
// The engine's online backup, bound at run time like every other entry point.
struct sqlite3;

// Copies every page of source's main database into dest's main database in one step, so the copy is
// what a reader of source saw when it started; dest keeps its own key, and its connection's busy timeout
// applies to the locks the copy takes. Raises ESQLiteError with the engine's result code and words, or
// "SQLite function is not linked" when the library has no online backup.
void CopyEngineDatabase(sqlite3 *source, sqlite3 *dest);
