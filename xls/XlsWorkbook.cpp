/*
 * Streams a BIFF8 workbook without holding cells in memory. WriteText appends LABELSST records for
 * the open sheet to FCells and puts the texts into the shared string table. EndSheet wraps those
 * cells in a head (BOF, column widths, dimensions, row heights) and a tail (WINDOW2, merges, EOF),
 * appends everything to FSheetsSpool, and notes the sheet's offset there. Save closes the last
 * sheet and finishes the SST. It then builds the globals, patches their BOUNDSHEET offsets once
 * the SST size is known, and copies globals, SST, EXTSST and EOF, and sheets into the OLE stream.
 * Cells must arrive row by row, left to right. Styles are 1-based indexes into FFonts, and 0 is
 * the default.
 */
#include "xls/XlsWorkbook.h"

#include "xls/BiffRecord.h"
#include "xls/XlsError.h"
#include "xls/XlsOleFile.h"
#include "xls/XlsText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 220 twips is 11 points.
constexpr int DefaultFontTwips = 220;
// Globals writes 15 style XFs first, so XF 15 is the plain cell XF and style s uses XF 15 + s.
constexpr unsigned DefaultCellXf = 15;
// Globals writes four standard fonts (indexes 0 to 3), so the first custom font is index 5.
constexpr unsigned FirstCustomFont = 5; // font index 4 does not exist in BIFF
// A count plus 8 bytes per range: 1026 ranges make 8210 bytes of data.
constexpr size_t MaxMergesPerRecord = 1026;

// (220 * 27 + 21) / 22 = 270, which is 220 * 27 / 22 rounded up.
int RowHeightFor(int fontTwips) { return (fontTwips * 27 + 21) / 22; }

// kind is 0x0005 for the globals and 0x0010 for each worksheet, as the callers pass it.
std::string Bof(unsigned kind)
{
    std::string d;
    biff::U16(d, 0x0600); // BIFF8
    biff::U16(d, kind);
    biff::U16(d, 0x0DBB);
    biff::U16(d, 0x07CC);
    biff::U32(d, 0);
    biff::U32(d, 0x00000006);
    std::string out;
    biff::Record(out, biff::idBof, d);
    return out;
}

std::string U16Record(uint16_t id, unsigned value)
{
    std::string d, out;
    biff::U16(d, value);
    biff::Record(out, id, d);
    return out;
}

std::string Font(const TXlsFont &f)
{
    std::string d;
    biff::U16(d, static_cast<unsigned>(f.HeightTwips));
    biff::U16(d, f.Bold ? 1 : 0); // old readers look at this bit, newer ones at the weight
    biff::U16(d, static_cast<unsigned>(f.ColorIndex));
    biff::U16(d, f.Bold ? 700 : 400);
    biff::U16(d, 0);
    biff::U8(d, 0); // no underline
    biff::U8(d, 0); // family
    biff::U8(d, 0x86); // GB 2312 character set
    biff::U8(d, 0);
    d += biff::ShortString(XlsUtf16(f.Name));
    std::string out;
    biff::Record(out, biff::idFont, d);
    return out;
}

std::string Xf(unsigned font, bool style)
{
    std::string d;
    biff::U16(d, font);
    biff::U16(d, 0); // General number format
    biff::U16(d, style ? 0xFFF5 : 0x0001); // style XF with no parent / locked cell of style 0
    biff::U8(d, 0x20); // bottom aligned
    biff::U8(d, 0);
    biff::U8(d, 0);
    biff::U8(d, style ? 0x00 : 0xF8);
    biff::U32(d, 0);
    biff::U32(d, 0);
    biff::U16(d, 0x20C0); // automatic pattern colours
    std::string out;
    biff::Record(out, biff::idXf, d);
    return out;
}

} // namespace

TXlsWorkbook::TXlsWorkbook() = default;
TXlsWorkbook::~TXlsWorkbook() = default;

// The returned style number equals the font count, so the first custom font is style 1.
int TXlsWorkbook::AddStyle(const TXlsFont &font)
{
    FFonts.push_back(font);
    return static_cast<int>(FFonts.size());
}

int TXlsWorkbook::FontHeight(int style) const
{
    // Style 0, or any number without a font, gives the default height.
    return style > 0 && style <= static_cast<int>(FFonts.size()) ? FFonts[style - 1].HeightTwips : DefaultFontTwips;
}

// The previous sheet is written out before the name and per-sheet state are reset. The name
// actually taken is returned.
std::string TXlsWorkbook::AddSheet(std::string_view wantedName)
{
    EndSheet();
    BeginSheet(FNames.Take(XlsUtf16(wantedName)));
    return XlsUtf8(FName);
}

std::string TXlsWorkbook::AddPartSheet(std::string_view wantedName, int part)
{
    EndSheet();
    BeginSheet(FNames.TakePart(XlsUtf16(wantedName), part));
    return XlsUtf8(FName);
}

void TXlsWorkbook::BeginSheet(std::u16string name)
{
    FOpen = true;
    FName = std::move(name);
    FFirstRow = FLastRow = FFirstCol = FLastCol = FLastCellCol = -1;
    // A width of zero means the column gets no COLINFO record.
    FWidths.assign(MaxCols, 0);
    FRowHeights.clear();
    FMerged.clear();
    FCells.Clear();
}

void TXlsWorkbook::WriteText(int row, int col, std::string_view utf8, int style, bool autoSize)
{
    if (!FOpen)
        throw EXlsError("no sheet to write to");
    if (row < 0 || row >= MaxRows || col < 0 || col >= MaxCols)
        throw EXlsError("cell outside the sheet");
    // FLastRow and FLastCellCol start at -1, so any first cell passes. A cell in the same row must
    // lie to the right of the last one.
    if (row < FLastRow || (row == FLastRow && col <= FLastCellCol))
        throw EXlsError("cells must be written row by row, left to right");
    if (style < 0 || style > static_cast<int>(FFonts.size()))
        throw EXlsError("unknown cell style");
    XlsUtf16Into(FText, utf8);
    const uint32_t index = FStrings.Add(FText);
    const unsigned xf = DefaultCellXf + static_cast<unsigned>(style);
    // The record has a 4-byte header (id and data length 10), then row, column and XF as 16-bit
    // values and the string index as 32 bits, all little-endian.
    const char record[14] = {static_cast<char>(biff::idLabelSst & 0xFF),
                             static_cast<char>(biff::idLabelSst >> 8),
                             10,
                             0,
                             static_cast<char>(row & 0xFF),
                             static_cast<char>(row >> 8),
                             static_cast<char>(col & 0xFF),
                             static_cast<char>(col >> 8),
                             static_cast<char>(xf & 0xFF),
                             static_cast<char>(xf >> 8),
                             static_cast<char>(index & 0xFF),
                             static_cast<char>((index >> 8) & 0xFF),
                             static_cast<char>((index >> 16) & 0xFF),
                             static_cast<char>(index >> 24)};
    FCells.Write(record, sizeof record);

    if (FFirstRow < 0)
        FFirstRow = row;
    FLastRow = row;
    FLastCellCol = col;
    FFirstCol = FFirstCol < 0 ? col : std::min(FFirstCol, col);
    FLastCol = std::max(FLastCol, col);
    const int font = FontHeight(style);
    // Rows only get an explicit height for a non-default font, and the tallest font in the row
    // wins.
    if (font != DefaultFontTwips)
        FRowHeights[row] = std::max(FRowHeights[row], RowHeightFor(font));
    if (autoSize) {
        // width in 1/256 of the default font's character cell, with one character of margin
        const long units = (static_cast<long>(XlsDisplayWidth(FText)) * font / DefaultFontTwips + 1) * 256;
        FWidths[col] = static_cast<uint16_t>(std::clamp<long>(std::max<long>(units, FWidths[col]), 0, 255 * 256));
    }
}

void TXlsWorkbook::Merge(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (!FOpen)
        throw EXlsError("no sheet to merge in");
    if (firstRow < 0 || firstCol < 0 || lastRow < firstRow || lastCol < firstCol || lastRow >= MaxRows ||
        lastCol >= MaxCols)
        throw EXlsError("invalid merged range");
    // Ranges are kept only until EndSheet writes them into the tail.
    FMerged.push_back({firstRow, firstCol, lastRow, lastCol});
}

void TXlsWorkbook::EndSheet()
{
    if (!FOpen)
        return;
    FOpen = false;
    std::string head = Bof(0x0010);
    head += U16Record(biff::idWsBool, 0x04C1);
    {
        std::string d;
        biff::U16(d, 0);
        biff::U16(d, static_cast<unsigned>(RowHeightFor(DefaultFontTwips)));
        biff::Record(head, biff::idDefaultRowHeight, d);
    }
    head += U16Record(biff::idDefColWidth, 8);
    // Each column with a width gets its own COLINFO record, covering just that column.
    for (int c = 0; c < MaxCols; ++c) {
        if (!FWidths[c])
            continue;
        std::string d;
        biff::U16(d, static_cast<unsigned>(c));
        biff::U16(d, static_cast<unsigned>(c));
        biff::U16(d, FWidths[c]);
        biff::U16(d, DefaultCellXf);
        biff::U16(d, 0x0002); // width set, not the default
        biff::U16(d, 0);
        biff::Record(head, biff::idColInfo, d);
    }
    {
        // Last row and column are written one past the end, and an empty sheet writes all zeros.
        const bool empty = FFirstRow < 0;
        std::string d;
        biff::U32(d, empty ? 0 : static_cast<uint32_t>(FFirstRow));
        biff::U32(d, empty ? 0 : static_cast<uint32_t>(FLastRow + 1));
        biff::U16(d, empty ? 0 : static_cast<unsigned>(FFirstCol));
        biff::U16(d, empty ? 0 : static_cast<unsigned>(FLastCol + 1));
        biff::U16(d, 0);
        biff::Record(head, biff::idDimensions, d);
    }
    for (const auto &[row, height] : FRowHeights) {
        std::string d;
        biff::U16(d, static_cast<unsigned>(row));
        biff::U16(d, FFirstCol < 0 ? 0 : static_cast<unsigned>(FFirstCol));
        biff::U16(d, FLastCol < 0 ? 0 : static_cast<unsigned>(FLastCol + 1));
        biff::U16(d, static_cast<unsigned>(height));
        biff::U16(d, 0);
        biff::U16(d, 0);
        biff::U16(d, 0x0140); // height set by hand, not from the font
        biff::U16(d, DefaultCellXf);
        biff::Record(head, biff::idRow, d);
    }
    // The offset points into FSheetsSpool; Save adds sheetsStart to turn it into a stream
    // position.
    FSheets.push_back({FName, FSheetsSpool.Size()});
    FSheetsSpool.Write(head);
    FCells.CopyTo([this](const char *p, size_t n) {
        FSheetsSpool.Write(p, n);
        return true;
    });

    std::string tail;
    {
        std::string d;
        // FSheets already holds this sheet, so a size of 1 means this is the first sheet.
        biff::U16(d, FSheets.size() == 1 ? 0x06B6 : 0x00B6); // the first sheet is selected and shown
        biff::U16(d, 0);
        biff::U16(d, 0);
        biff::U32(d, 0x40);
        biff::U16(d, 0);
        biff::U16(d, 0);
        biff::U32(d, 0);
        biff::Record(tail, biff::idWindow2, d);
    }
    // 2100 ranges make records of 1026, 1026 and 48.
    for (size_t i = 0; i < FMerged.size(); i += MaxMergesPerRecord) {
        const size_t n = std::min(MaxMergesPerRecord, FMerged.size() - i);
        std::string d;
        biff::U16(d, static_cast<unsigned>(n));
        for (size_t k = i; k < i + n; ++k) {
            biff::U16(d, static_cast<unsigned>(FMerged[k].FirstRow));
            biff::U16(d, static_cast<unsigned>(FMerged[k].LastRow));
            biff::U16(d, static_cast<unsigned>(FMerged[k].FirstCol));
            biff::U16(d, static_cast<unsigned>(FMerged[k].LastCol));
        }
        biff::Record(tail, biff::idMergedCells, d);
    }
    biff::Record(tail, biff::idEof, {});
    FSheetsSpool.Write(tail);
    // The cell spool is emptied so the next sheet starts with no cells.
    FCells.Clear();
}

// offsetFields receives the position of each BOUNDSHEET's offset field in g, in sheet order.
std::string TXlsWorkbook::Globals(std::vector<size_t> &offsetFields) const
{
    std::string g = Bof(0x0005);
    g += U16Record(biff::idCodePage, 1200);
    {
        std::string d;
        biff::U16(d, 0x0168);
        biff::U16(d, 0x001E);
        biff::U16(d, 0x3A5C);
        biff::U16(d, 0x2328);
        biff::U16(d, 0x0038);
        biff::U16(d, 0); // active sheet
        biff::U16(d, 0); // first visible tab
        biff::U16(d, 1); // selected tabs
        biff::U16(d, 0x0258);
        biff::Record(g, biff::idWindow1, d);
    }
    g += U16Record(biff::idDateMode, 0);
    g += U16Record(biff::idPrecision, 1);
    // Four default fonts fill indexes 0 to 3, ahead of the custom ones.
    const TXlsFont standard;
    for (int i = 0; i < 4; ++i)
        g += Font(standard);
    for (const TXlsFont &f : FFonts)
        g += Font(f);
    // The order here fixes the XF numbers: 0 to 14 are style XFs, 15 is the default cell XF, and
    // 16 onward map one to one onto FFonts.
    for (int i = 0; i < 15; ++i)
        g += Xf(0, true);
    g += Xf(0, false);
    for (size_t k = 0; k < FFonts.size(); ++k)
        g += Xf(FirstCustomFont + static_cast<unsigned>(k), false);
    {
        std::string d;
        biff::U16(d, 0x8000); // built-in style of XF 0: Normal
        biff::U8(d, 0);
        biff::U8(d, 0xFF);
        biff::Record(g, biff::idStyle, d);
    }
    for (const SheetEntry &s : FSheets) {
        std::string d;
        biff::U32(d, 0); // stream offset of the sheet's BOF, filled in by Save
        biff::U8(d, 0); // visible
        biff::U8(d, 0); // worksheet
        d += biff::ShortString(s.Name);
        // The position is taken before the record is appended; adding 4 skips the record header.
        offsetFields.push_back(g.size() + 4);
        biff::Record(g, biff::idBoundSheet, d);
    }
    return g;
}

bool TXlsWorkbook::Save(const std::string &path, const std::function<bool(int)> &progress)
{
    // An existing file is truncated. On any exception the descriptor is closed and the exception
    // propagates.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EXlsError(path + ": " + std::strerror(errno), errno);
    bool saved = false;
    try {
        saved = Save(fd, path, progress);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // An error from close is raised even after the data has been written.
    if (::close(fd) != 0)
        throw EXlsError(path + ": " + std::strerror(errno), errno);
    return saved;
}

bool TXlsWorkbook::Save(int fd, const std::string &label, const std::function<bool(int)> &progress)
{
    // A workbook with no sheets still gets one empty sheet, whose name goes through FNames like
    // any other.
    EndSheet();
    if (FSheets.empty()) {
        BeginSheet(FNames.Take(u"Sheet1"));
        EndSheet();
    }
    FStrings.Finish();

    std::vector<size_t> offsetFields;
    std::string globals = Globals(offsetFields);
    // The SST follows the globals directly, so its stream offset is the size of the globals.
    std::string afterSst = FStrings.ExtSst(static_cast<uint32_t>(globals.size()));
    biff::Record(afterSst, biff::idEof, {});
    const uint64_t sheetsStart = globals.size() + FStrings.Spool().Size() + afterSst.size();
    const uint64_t total = sheetsStart + FSheetsSpool.Size();
    // BOUNDSHEET and EXTSST hold 32-bit offsets.
    if (total > 0xFFFFFFFFull)
        throw EXlsError("workbook larger than 4 GB");
    for (size_t i = 0; i < FSheets.size(); ++i)
        biff::PutU32(globals, offsetFields[i], static_cast<uint32_t>(sheetsStart + FSheets[i].Offset));

    TXlsOleFile ole(fd, label);
    uint64_t written = 0;
    int reported = -1;
    auto sink = [&](const char *p, size_t n) {
        ole.Write(p, n);
        written += n;
        // Progress stays at most 99 while copying; halfway through it reports 49. It changes only
        // when the percent changes.
        const int percent = static_cast<int>(written * 99 / total);
        if (progress && percent != reported) {
            reported = percent;
            return progress(percent);
        }
        return true;
    };
    // The write order has to match the offsets computed above. The copy stops at the first false
    // from progress.
    const bool done = sink(globals.data(), globals.size()) && FStrings.Spool().CopyTo(sink) &&
                      sink(afterSst.data(), afterSst.size()) && FSheetsSpool.CopyTo(sink);
    if (!done) {
        // A stopped save leaves an unfinished file and returns false.
        ole.Abandon();
        return false;
    }
    ole.Close();
    // 100 is reported only after the container has been closed successfully.
    return !progress || progress(100);
}
