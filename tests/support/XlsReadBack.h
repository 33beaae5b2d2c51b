/*
 * Runs xls_dump.py under Debian's python on a workbook and rebuilds its sheets from the script's
 * output, one record per line. Each line starts with a kind word. A sheet line appends a sheet;
 * every other line carries a sheet index followed by integers and hex-encoded texts, so no field
 * contains spaces and >> can split them. Any exit status other than zero leaves Ok false, with the
 * script's output, standard error included, in Error.
 */
#pragma once
// An .xls file as python3-xlrd reads it: an independent reader for the workbooks the program writes.
#include "TestSupport.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

struct TXlrdFont {
    std::string Name;
    int Height = 0;
    bool Bold = false;
    int Colour = 0;
};

struct TXlrdSheet {
    std::string Name;
    std::map<std::pair<int, int>, std::string> Cells; // (row, col) -> text
    std::map<std::pair<int, int>, TXlrdFont> Fonts;
    std::vector<std::tuple<int, int, int, int>> Merged; // r1, r2, c1, c2 (ends exclusive)
    std::map<int, int> Widths;
    std::map<int, int> Heights;

    std::string Cell(int row, int col) const
    {
        auto it = Cells.find({row, col});
        return it == Cells.end() ? std::string() : it->second;
    }
    // Cells is ordered by row first, so its last key holds the highest row: cells at (0,0) and
    // (4,2) give 5, empty rows between included.
    int RowCount() const { return Cells.empty() ? 0 : Cells.rbegin()->first.first + 1; }
    // The texts of one row, from column 0 to the last written column of the sheet.
    std::vector<std::string> Row(int row) const
    {
        // Every row is padded to the widest column of the whole sheet: with cells at (0,0) and
        // (1,3), Row(0) has four texts, the last three empty.
        int last = -1;
        for (const auto &[rc, text] : Cells)
            last = std::max(last, rc.second);
        std::vector<std::string> r;
        for (int c = 0; c <= last; ++c)
            r.push_back(Cell(row, c));
        return r;
    }
};

struct TXlrdBook {
    bool Ok = false;
    std::string Error;
    std::vector<TXlrdSheet> Sheets;
    std::vector<std::string> SheetNames() const
    {
        std::vector<std::string> r;
        for (const TXlrdSheet &s : Sheets)
            r.push_back(s.Name);
        return r;
    }
};

// Two hex digits make one byte, so 4142 gives AB; a trailing odd digit is dropped, and a non-hex
// pair makes std::stoi throw.
inline std::string FromHex(const std::string &hex)
{
    std::string r;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        r += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return r;
}

// Debian's python, which python3-xlrd installs into, whatever python3 the PATH finds first.
inline std::string DebianPython()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline TXlrdBook ReadXls(const std::string &file)
{
    TXlrdBook book;
    // Stays -1 when the command could not be started.
    int status = -1;
    const std::string out =
        RunCommand(DebianPython() + " " + ShellQuote(std::string(ORV_SOURCE_DIR) + "/tests/support/xls_dump.py") + " " +
                       ShellQuote(file) + " 2>&1",
                   &status);
    if (status != 0) {
        book.Error = out;
        return book;
    }
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "sheet") {
            std::string name;
            in >> name;
            book.Sheets.push_back({});
            book.Sheets.back().Name = FromHex(name);
            continue;
        }
        int s = 0;
        in >> s;
        // at throws std::out_of_range for an index that no earlier sheet line created. Kinds not
        // handled below are still checked this way, then ignored.
        TXlrdSheet &sh = book.Sheets.at(static_cast<size_t>(s));
        if (kind == "cell") {
            int r, c;
            std::string text;
            in >> r >> c >> text;
            sh.Cells[{r, c}] = FromHex(text);
        } else if (kind == "font") {
            int r, c, bold;
            TXlrdFont f;
            std::string name;
            in >> r >> c >> name >> f.Height >> bold >> f.Colour;
            f.Name = FromHex(name);
            f.Bold = bold != 0;
            sh.Fonts[{r, c}] = f;
        } else if (kind == "merged") {
            int r1, r2, c1, c2;
            in >> r1 >> r2 >> c1 >> c2;
            sh.Merged.emplace_back(r1, r2, c1, c2);
        } else if (kind == "width") {
            int c, w;
            in >> c >> w;
            sh.Widths[c] = w;
        } else if (kind == "height") {
            int r, hgt;
            in >> r >> hgt;
            sh.Heights[r] = hgt;
        }
    }
    book.Ok = true;
    return book;
}

} // namespace testsupport
