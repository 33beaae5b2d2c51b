/*
 * Fills an Excel workbook from an export source, builds the completion message, and saves the
 * file. KvFillExcelWorkbook reads each non-system table through a query, writing a header row and
 * then data rows. Each sheet holds up to MaxRows rows, and further rows go to part sheets. Columns
 * are capped at MaxCols, and split and cut tables are recorded for KvExcelDoneMessage.
 * Cancellation is checked before each table and each row. KvSaveExcelFile writes through
 * TKvReplacingFile and commits only after a successful save.
 */
#include "model/KvExcelExport.h"

#include "model/KvReplacingFile.h"
#include "xls/XlsError.h"
#include "xls/XlsWorkbook.h"

namespace {

std::string JoinNames(const std::vector<std::string> &names)
{
    std::string r;
    for (const std::string &n : names)
        r += (r.empty() ? "" : "、") + n;
    return r;
}

} // namespace

TKvExcelExportResult KvFillExcelWorkbook(TKvExportSource &source, TXlsWorkbook &book, const TKvExportEvents &events)
{
    TKvExcelExportResult result;
    const auto &tables = source.Tables();
    for (size_t t = 0; t < tables.size(); ++t) {
        if (tables[t].System) {
            // Skipped tables still pump events.
            KvExportPump(events);
            continue;
        }
        const std::string &name = tables[t].Name;
        std::unique_ptr<TDbQuery> query = source.OpenTable(name);
        const int columns = std::min(query->FieldCount(), TXlsWorkbook::MaxCols);
        // Tables wider than MaxCols are noted; their extra columns are not written.
        if (query->FieldCount() > columns)
            result.CutTables.push_back(name);
        int part = 1;
        int row = 0;
        // The first sheet takes the table's name, and later ones come from AddPartSheet. row is
        // reset to 1, under the headings.
        auto header = [&] {
            if (part == 1)
                book.AddSheet(name);
            else
                book.AddPartSheet(name, part);
            for (int c = 0; c < columns; ++c)
                book.WriteText(0, c, query->Fields(c).FieldName(), 0, true);
            row = 1;
        };
        // Checked before the table's first sheet is added.
        if (KvExportCancelled(events)) {
            result.Cancelled = true;
            return result;
        }
        header();
        KvExportPump(events);
        for (; !query->Eof(); query->Next()) {
            if (KvExportCancelled(events)) {
                result.Cancelled = true;
                return result;
            }
            // Rows 1 to MaxRows - 1 hold data, so a full sheet takes MaxRows - 1 rows. A table is
            // recorded only at its first split.
            if (row == TXlsWorkbook::MaxRows) {
                if (part == 1)
                    result.SplitTables.push_back(name);
                ++part;
                header();
            }
            for (int c = 0; c < columns; ++c)
                if (auto text = KvExportText(query->Fields(c), "BLOB"))
                    book.WriteText(row, c, *text, 0, true);
            ++row;
            KvExportPump(events);
        }
        if (events.TableDone)
            events.TableDone(static_cast<int>(t));
        KvExportPump(events);
    }
    return result;
}

std::string KvExcelDoneMessage(const TKvExcelExportResult &result)
{
    std::string msg = KvExportMsg::ExcelDone;
    if (!result.SplitTables.empty())
        msg += "\n每个工作表最多65536行，以下表的数据分在多个工作表中：" + JoinNames(result.SplitTables);
    if (!result.CutTables.empty())
        msg += "\n每个工作表最多256列，以下表只导出了前256列：" + JoinNames(result.CutTables);
    return msg;
}

bool KvSaveExcelFile(TXlsWorkbook &book, const std::string &file, mode_t mode, const std::function<bool(int)> &progress)
{
    TKvReplacingFile out(file);
    try {
        // A false return from Save ends the save without Commit.
        if (!book.Save(out.Fd(), file, progress))
            return false;
    } catch (const EXlsError &e) {
        // With an errno the text is built from it; otherwise the workbook's message is appended.
        throw Exception(e.Errno() ? KvWriteFailureText(file, e.Errno())
                                  : KvWriteFailureText(file, 0) + ": " + e.what());
    }
    out.Commit(mode);
    return true;
}
