#pragma once
// Reading a stored view or trigger text back into its editor's parts, by tokens: names, strings and
// comments never count as keywords, so a view named last_orders or a body holding "end" reads whole.
#include <string>
#include <vector>

// The SELECT text of a CREATE VIEW: everything after the AS that follows the view's name (and its column
// list), trimmed. The whole text when there is no such AS.
std::string KvViewSelectText(const std::string &createViewSql);

struct TKvTriggerParts {
    int Timing = 0; // 0 none (or INSTEAD OF), 1 BEFORE, 2 AFTER
    int Event = 0; // 0 INSERT, 1 DELETE, 2 UPDATE, 3 UPDATE OF columns
    std::vector<std::string> Columns; // the UPDATE OF columns, unquoted
    std::string Body; // between BEGIN and the final END, trimmed
};

TKvTriggerParts KvReadTrigger(const std::string &createTriggerSql);
