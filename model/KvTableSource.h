#pragma once
// A stored CREATE TABLE text cut into its parts, as source text: each column definition, each table
// constraint and the table options after the list. The rebuild writes back the parts the designer does not
// express from here.
#include "sqlite/LiteParser.h"

#include <string>
#include <vector>

// One comma-separated item of the column list.
struct TKvSourceItem {
    std::string Text; // as written, from its first token to its last
    std::vector<TLiteToken> Tokens; // blanks and comments left out; offsets into the whole text
    // The column a column definition defines (its first token unquoted); empty for a table constraint.
    std::string ColumnName;
    // Names the column: for a table constraint, among the names before REFERENCES (the columns of its own
    // table); for a column definition, its own name. ASCII case ignored.
    bool Names(const std::string &column) const;
    // Holds the word at its top level (outside parentheses).
    bool HasWord(std::string_view word) const;
};

struct TKvTableSource {
    std::vector<TKvSourceItem> Columns;
    std::vector<TKvSourceItem> Constraints;
    std::string Options; // after the list, without a final ";"; empty when there are none
    // The column definition of that name (ASCII case ignored); null when there is none.
    const TKvSourceItem *Column(const std::string &name) const;
    // A PRIMARY KEY among the table constraints.
    bool HasTableKey() const;
};

TKvTableSource KvReadTableSource(const std::string &createSql);
