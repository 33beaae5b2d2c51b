#pragma once
// Token helpers for reading schema text: keywords come as plain words, blanks and comments are dropped.
#include "sqlite/LiteParser.h"

#include <string>
#include <string_view>
#include <vector>

std::vector<TLiteToken> KvSchemaTokens(const std::string &sql);
// An unquoted name equal to w, ASCII case ignored.
bool KvIsWord(const TLiteToken &tok, std::string_view w);
bool KvIsSymbol(const TLiteToken &tok, std::string_view s);
// The word a table constraint starts with (CONSTRAINT, PRIMARY, UNIQUE, CHECK, FOREIGN).
bool KvStartsTableConstraint(const TLiteToken &tok);
