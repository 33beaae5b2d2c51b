#pragma once
// Statements that must not run while another statement of their connection is open. The engine refuses
// VACUUM, DROP TABLE and DROP INDEX then. A key change it does run, rewriting every page, and leaves a file
// that opens under neither the old key nor the new one: so a key change runs only on a connection with no
// statement open, whoever holds it. The engine changes the key while it prepares the pragma, so the
// question is asked before the statement is prepared.
#include <string_view>

struct sqlite3;

// The statement is PRAGMA [schema.]rekey or hexrekey, by its leading words (comments, blanks and empty
// statements before it skipped).
bool IsKeyChangeStatement(std::string_view sql);
// VACUUM, DROP TABLE, DROP INDEX or a key change, by its leading words.
bool NeedsNoOpenStatement(std::string_view sql);
// A statement of the handle has been stepped and is neither reset nor finished. False when
// the library cannot tell.
bool HasOpenStatement(sqlite3 *handle);
// Raises LiteMsg::KeyChangeWhileReading when sql, about to be prepared on handle, changes the key while a
// statement of the handle is open; nothing reaches the engine then.
void RefuseKeyChangeWhileReading(sqlite3 *handle, std::string_view sql);
