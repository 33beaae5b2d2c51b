#pragma once
// The one way the system puts a name or a text value into a statement it builds. A name read from a
// database file or typed by the user is outside input: it must never reshape the statement.
#include <string>
#include <string_view>

// [name]; a name containing ']' (which brackets cannot carry) goes in double quotes, each '"' doubled.
std::string KvQuoteName(std::string_view name);
// 'value' with each '\'' doubled.
std::string KvQuoteText(std::string_view value);
// A name written as [name] without its brackets; any other name as it is (a name may itself contain
// '[' or ']', so only a fully enclosed one is unwrapped).
std::string KvUnbracket(std::string_view name);
