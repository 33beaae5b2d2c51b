#pragma once
// What the program offers its scripts, registered once per process before the data module exists: the
// utility routines and type aliases, the data-access components, and the model's classes.
#include "script/Registry.h"

#include <cstdint>
#include <memory>

// The script class id of TKvSqliteDataBase, set when the model classes are registered.
extern int32_t SqliteDataBaseTypeId;

// The registrations every script run of the process shares; made on the first call.
std::shared_ptr<const orv::script::Registry> KvScriptRegistry();

// The interface's part (the form classes), run last; set before the first KvScriptRegistry call.
void SetKvScriptInterfaceRegistration(void (*fn)(orv::script::Registry &));

// The parts, in the order KvScriptRegistry runs them.
void RegisterDacScriptClasses(orv::script::Registry &r);
void RegisterTypeAliases(orv::script::Registry &r);
void RegisterScriptRoutines(orv::script::Registry &r);
void RegisterDbScriptClasses(orv::script::Registry &r);
// The model's enumerations, classes and the two text routines; stores the database class's id.
void RegisterSqliteOperateUnit(orv::script::Registry &r, int32_t *TypeIdPlace);
