#pragma once
// Splitting an SQL text into statements where no connection is at hand: a statement ends where the
// engine's completeness rule ends it (LiteStatementEnd), so ';' inside quotes ('…', "…", […], `…`),
// comments (-- up to a line feed, /* */ not nested) and a CREATE TRIGGER body up to "; END;" do not end
// it. A run asks the engine itself (TLiteBatch); this split agrees with it.
#include <string>
#include <string_view>
#include <vector>

// The statements of a text as the run log shows them (KvSqlStatementText); pieces holding only blanks and
// comments are no statement.
std::vector<std::string> KvSplitSqlStatements(const std::string &text);

// A statement's text as the run log shows it: the line breaks before it (LF, CR LF or a lone CR) and the
// blanks after it dropped, every line end as CR LF. Comments stay: the engine reads them as blanks.
std::string KvSqlStatementText(std::string_view statement);
