/*
 * Runs xml_dump.py under Debian's python on an export file and rebuilds root, tables, records and
 * attributes from its output lines. Each line is a kind word and up to two hex-encoded fields.
 * Nesting comes only from order: a record joins the last table read and an attribute the last
 * record. XmllintErrors asks xmllint separately whether the file is well-formed.
 */
#pragma once
// An XML export as python's XML parser reads it, and xmllint's verdict on it.
#include "TestSupport.h"
#include "XlsReadBack.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct TXmlRecord {
    std::string Tag;
    std::vector<std::pair<std::string, std::string>> Attributes; // in file order
};

struct TXmlTable {
    std::string Tag;
    std::vector<TXmlRecord> Records;
};

struct TXmlExport {
    bool Ok = false;
    std::string Error;
    std::string Root;
    std::vector<TXmlTable> Tables;
    std::vector<std::string> TableTags() const
    {
        std::vector<std::string> r;
        for (const TXmlTable &t : Tables)
            r.push_back(t.Tag);
        return r;
    }
};

inline TXmlExport ReadXmlExport(const std::string &file)
{
    TXmlExport x;
    int status = -1;
    const std::string out =
        RunCommand(DebianPython() + " " + ShellQuote(std::string(ORV_SOURCE_DIR) + "/tests/support/xml_dump.py") + " " +
                       ShellQuote(file) + " 2>&1",
                   &status);
    // A non-zero status leaves Ok false, with the script's output in Error.
    if (status != 0) {
        x.Error = out;
        return x;
    }
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        // Fields a line lacks stay empty.
        std::string kind, a, b;
        in >> kind >> a >> b;
        if (kind == "root")
            x.Root = FromHex(a);
        else if (kind == "table")
            x.Tables.push_back({FromHex(a), {}});
        else if (kind == "record")
            x.Tables.back().Records.push_back({FromHex(a), {}});
        else if (kind == "attr")
            x.Tables.back().Records.back().Attributes.emplace_back(FromHex(a), FromHex(b));
    }
    x.Ok = true;
    return x;
}

// xmllint's messages for the file; empty when it is well-formed.
inline std::string XmllintErrors(const std::string &file)
{
    int status = -1;
    const std::string out = RunCommand("xmllint --noout " + ShellQuote(file) + " 2>&1", &status);
    // A failing run is prefixed with its exit status, so the result is not empty even when xmllint
    // printed nothing.
    return status == 0 ? out : "status " + std::to_string(status) + ": " + out;
}

} // namespace testsupport
