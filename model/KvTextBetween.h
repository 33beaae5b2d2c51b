#pragma once
// Cutting a piece of text out from between two markers (also offered to scripts).
#include <string>

// The text between the first beginnStr and the next endStr after it; markers found ignoring ASCII case.
std::string stringbetween(const std::string &input, const std::string &beginnStr, const std::string &endStr);
// The text after the first beginstr up to the next character equal to endstr's first character (case
// counts); empty when either marker is absent, or when no such character follows.
std::string GetSubStringBetween(const std::string &aString, const std::string &beginstr, const std::string &endstr);
