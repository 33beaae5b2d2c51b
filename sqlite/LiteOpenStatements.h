#pragma once
// Statements that must not run while another statement of their connection is open. The engine refuses
// VACUUM, DROP TABLE and DROP INDEX then. A key change it does run, rewriting every page, and leaves a file
// that opens under neither the old key nor the new one: so a key change runs only on a connection with no
// statement open, whoever holds it. A key pragma never runs on a handle with the key guard (see
// LiteKeyGuard.h); on a library without an authorizer its text is checked here, before it is prepared,
// since the engine changes the key while it prepares the pragma.
#include <string_view>

struct sqlite3;
class TLiteConnection;

// The statement is PRAGMA [schema.]key, hexkey, rekey or hexrekey, by its leading words (comments, blanks
// and empty statements before it skipped).
bool IsKeyChangeStatement(std::string_view sql);
// VACUUM, DROP TABLE or DROP INDEX, by its leading words. (A key change by SQL text never runs.)
bool NeedsNoOpenStatement(std::string_view sql);
// A key pragma, by its leading words, about to be prepared on a connection whose handle has no key guard.
bool UnguardedKeyChange(const TLiteConnection &connection, std::string_view sql);
// A statement of the handle has been stepped and is neither reset nor finished. False when
// the library cannot tell.
bool HasOpenStatement(sqlite3 *handle);
// Raises LiteMsg::KeyChangeWhileReading when sql, about to be prepared on an unguarded connection, changes
// the key while a statement of its handle is open; nothing reaches the engine then.
void RefuseKeyChangeWhileReading(const TLiteConnection &connection, std::string_view sql);
