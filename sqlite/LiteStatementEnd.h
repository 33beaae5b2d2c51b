#pragma once
// Where a statement of an SQL text ends, by the engine's rule for a complete statement: at the first ';'
// outside quotes and comments, and for CREATE [TEMP] TRIGGER at the first ';' that follows "; END".
// It is what decides a statement the engine refused to prepare, whose end the engine does not give, and
// the split of a text where no connection is at hand.
#include <cstddef>
#include <string_view>

struct TLiteStatementEnd {
    size_t End = 0; // just after the closing ';', or the end of the text
    bool Semicolon = false; // a ';' closed it
    bool Empty = true; // only blanks and comments before the end
};

TLiteStatementEnd LiteStatementEnd(std::string_view text, size_t from);
