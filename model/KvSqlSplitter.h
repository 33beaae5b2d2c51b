#pragma once
// Splits an editor's text into the statements of a run. A ';' ends a statement only outside quotes
// ('…', "…", […], `…`), comments (-- and /* */, which do not nest, as in the engine) and the BEGIN … END
// body of a CREATE TRIGGER. Comments stay in the statement text (the engine reads them as blanks), so a
// last line ending in a comment still runs. Fragments holding only blanks and comments are no statement.
// Line ends inside a statement become CR LF; the line breaks that follow a ';' are not part of the next
// statement.
#include <string>
#include <vector>

std::vector<std::string> KvSplitSqlStatements(const std::string &text);
