#pragma once
// An Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) written as it is filled: cells go to a
// temporary spool sheet by sheet, so memory stays flat whatever the number of rows. Every cell is a text
// cell (shared strings). Cells of a sheet are written row by row, left to right.
#include "xls/XlsSharedStrings.h"
#include "xls/XlsSheetNames.h"
#include "xls/XlsSpool.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TXlsFont {
    std::string Name = "宋体";
    int HeightTwips = 220; // 11 pt
    bool Bold = false;
    int ColorIndex = 0x7FFF; // automatic; 8..63 pick from the standard palette (10 is red)
};

class TXlsWorkbook {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxCols = 256;

    TXlsWorkbook();
    ~TXlsWorkbook();
    TXlsWorkbook(const TXlsWorkbook &) = delete;
    TXlsWorkbook &operator=(const TXlsWorkbook &) = delete;

    // A cell style with its own font; style 0 is the default font.
    int AddStyle(const TXlsFont &font);

    // Starts a new sheet (ending the one being filled) and returns the name it got, made valid and
    // unique (see TXlsSheetNames). AddPartSheet names a table's continuation "<name> (part)".
    std::string AddSheet(std::string_view wantedName);
    std::string AddPartSheet(std::string_view wantedName, int part);
    int SheetCount() const { return static_cast<int>(FSheets.size()) + (FOpen ? 1 : 0); }

    // A text cell of the current sheet. Its row grows to the height of the cell's font. With autoSize the
    // column widens to the text (East Asian characters count twice, scaled by the font).
    void WriteText(int row, int col, std::string_view utf8, int style = 0, bool autoSize = false);
    // Merges a range of the current sheet (rows and columns inclusive).
    void Merge(int firstRow, int firstCol, int lastRow, int lastCol);

    // Writes the file. progress gets the percentage written (0..100, 100 once the file is closed) and
    // returns false to abort: Save then returns false and the file holds whatever was written so far.
    // A workbook without sheets gets one empty sheet, "Sheet1". Raises EXlsError when it cannot write.
    bool Save(const std::string &path, const std::function<bool(int)> &progress = {});
    // The same into the open, empty file fd (kept open); label names the file in messages.
    bool Save(int fd, const std::string &label, const std::function<bool(int)> &progress = {});

private:
    struct SheetEntry {
        std::u16string Name;
        uint64_t Offset; // in the sheets spool
    };
    struct Merged {
        int FirstRow, FirstCol, LastRow, LastCol;
    };

    void EndSheet();
    void BeginSheet(std::u16string name);
    std::string Globals(std::vector<size_t> &offsetFields) const;
    int FontHeight(int style) const;

    std::vector<TXlsFont> FFonts; // custom fonts; style k+1 uses font k
    TXlsSheetNames FNames;
    TXlsSharedStrings FStrings;
    TXlsSpool FSheetsSpool;
    TXlsSpool FCells;
    std::vector<SheetEntry> FSheets;

    // The sheet being filled.
    bool FOpen = false;
    std::u16string FName;
    int FFirstRow = -1, FLastRow = -1, FFirstCol = -1, FLastCol = -1, FLastCellCol = -1;
    std::vector<uint16_t> FWidths;
    std::map<int, int> FRowHeights;
    std::vector<Merged> FMerged;
    std::u16string FText; // the cell being written, reused
};
