#pragma once
// Redefining a view or trigger: the old definition is dropped and the new text created as one unit, so a
// CREATE the engine refuses leaves the old object as it was.
#include <string>

class TKvSqliteDataBase;

// Runs drop and create inside one savepoint (which nests in a transaction already open). A statement
// that fails rolls both back; the engine's error then propagates. False when a statement reported
// failure without raising (also rolled back).
bool KvRedefineObject(TKvSqliteDataBase &db, const std::string &dropSql, const std::string &createSql);
