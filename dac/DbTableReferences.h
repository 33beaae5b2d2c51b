#pragma once
// How many times a statement names a table as a source (after FROM or JOIN, or after a comma in a FROM
// list), at any depth. A table named twice is read-only in that statement: a result column tells its
// table, not which of the two references it came from.
#include <string>

int CountTableReferences(const std::string &sql, const std::string &table);
