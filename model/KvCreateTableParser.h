#pragma once
// The model's reading of a stored CREATE TABLE text: name, type word, constraint words and flags of each
// column, by simple rules the tree, the designer, the documentation and scripts all see.
#include "model/KvFieldInfo.h"

#include <memory>
#include <string_view>
#include <vector>

class TKvSqliteTable;

// The columns of ddl, in order, each owned by owner (which may be null).
std::vector<std::unique_ptr<TKvFieldInfo>> KvParseCreateTable(std::string_view ddl, TKvSqliteTable *owner);
