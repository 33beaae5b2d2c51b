#pragma once
// Keys change only through the key-change call, never through SQL text. The engine changes a key while it
// prepares a rekey pragma (behind EXPLAIN too), before anything could read the statement's words, so the
// decision is the engine's authorizer's: it sees every pragma and function a statement really names,
// whatever precedes it. On the connections of registered databases the settings that decide how the next
// key is applied (the cipher pragmas, the cipher-configuration function) are refused as well: changed by
// SQL, they would make the program's own key change write a file its registered password no longer opens.
#include <string>

struct sqlite3;

// Installs the guard on a newly opened handle; keySettings also refuses the key settings. False when the
// library has no authorizer (the statement texts are checked instead then).
bool GuardKeyChanges(sqlite3 *handle, bool keySettings);
// Drops what the guard keeps for a handle the engine has closed.
void ForgetKeyGuard(sqlite3 *handle);
// The handle's key changes are refused by its authorizer.
bool KeyChangesGuarded(sqlite3 *handle);
// engineText as the user reads it: the guard's refusal in the user's words, anything else unchanged.
std::string KeyGuardErrorText(sqlite3 *handle, const std::string &engineText);
