#pragma once
// Keys change only through the key-change call, never through SQL text. The engine changes a key while it
// prepares a key pragma (behind EXPLAIN too), before anything could read the statement's words, so the
// decision is the engine's authorizer's: it sees every pragma a statement really names, whatever precedes
// it. `key` and `hexkey` go with `rekey` and `hexrekey`: every handle is keyed through the key call at
// connect, so on an open handle they could only swap its key under whatever it has open. On the
// connections of registered databases the pragmas that decide how the next key is applied are refused as
// well: changed by SQL, they would make the program's own key change write a file its registered password
// no longer opens.
//
// The authorizer is never asked about expressions stored with a table (CHECK, DEFAULT, generated columns,
// expression and partial indexes): a file's own schema could call the cipher-configuration function
// unasked. So every handle gets that SQL function replaced by one that refuses.
#include <memory>
#include <set>
#include <string>

struct sqlite3;

// What a handle's authorizer decides with.
struct TLiteKeyGuard {
    bool KeySettings = false;
    // The pragmas the engine's core knows, in lower case; the others with a value set a key or cipher.
    std::shared_ptr<const std::set<std::string, std::less<>>> CorePragmas;
};

// Installs the guard on a newly opened handle, before its first statement; keySettings also refuses the key
// settings. False when the library has no authorizer (the statement texts are checked instead then). The
// handle keeps the guard as its client data where the library has that, and frees it when it closes;
// otherwise kept receives it, and the caller keeps it for as long as the handle is open.
bool GuardKeyChanges(sqlite3 *handle, bool keySettings, std::unique_ptr<TLiteKeyGuard> &kept);
// Replaces the handle's SQL function sqlite3mc_config (one, two and three arguments) with one that refuses.
// Before the handle's first statement. False when it could not, on a library that has the function.
bool ShutOutCipherConfig(sqlite3 *handle);
// engineText as the user reads it: the guard's refusal in the user's words, anything else unchanged.
std::string KeyGuardErrorText(sqlite3 *handle, const std::string &engineText);
