#pragma once
// XML names for the XML export's elements and attributes, made from database, table and column names.
// The mapping is deterministic and described in docs/XML_EXPORT.md:
//   1. every character that XML 1.0 does not allow in a name, the colon, and every character that GBK
//      cannot hold becomes '_';
//   2. a name whose first character cannot start a name (a digit, '-', '.', ...), or that begins with
//      "xml" in any letter case, gets a leading '_'; an empty name becomes "_";
//   3. a name already taken among the same element's children or attributes gets "_2", "_3", ...
#include <string>
#include <vector>

class TKvXmlNames {
public:
    // Rules 1 and 2.
    static std::string Valid(const std::string &name);
    // Rules 1 to 3 against the names this object handed out; the result is taken.
    std::string Take(const std::string &name);

private:
    std::vector<std::string> FTaken;
};
