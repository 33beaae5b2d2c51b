#pragma once
// The Excel export's first phase: the rows of every user table into a workbook, one sheet per table.
#include "model/KvExportSource.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class TXlsWorkbook;

struct TKvExcelExportResult {
    bool Cancelled = false;
    // Tables with more rows than a sheet holds: continued on "<name> (2)", ...
    std::vector<std::string> SplitTables;
    // Tables with more columns than a sheet holds: the columns beyond are left out.
    std::vector<std::string> CutTables;
};

// Row 0 holds the column names; then one row per record, each value as its text ("BLOB" for a blob,
// no cell for Null); every cell is auto-sized.
TKvExcelExportResult KvFillExcelWorkbook(TKvExportSource &source, TXlsWorkbook &book, const TKvExportEvents &events);

// Saves the workbook into file under a temporary name beside it, renamed over it only when complete.
// progress(percent) answers false to cancel; false when cancelled. A file that cannot be written raises
// Exception with file's own name and the reason ("磁盘空间已满" for a full disk). The file gets mode
// (see KvContentFileMode).
bool KvSaveExcelFile(TXlsWorkbook &book, const std::string &file, mode_t mode,
                     const std::function<bool(int)> &progress);

// Texts of the export.
namespace KvExportMsg {
inline constexpr const char *NotOpen = "数据库未打开";
inline constexpr const char *NoData = "数据库中没有任何数据！无任何数据导出";
inline constexpr const char *Exporting = "正在导出数据，稍后。。。";
inline constexpr const char *WritingFile = "正在写入文件，请稍后";
inline constexpr const char *Cancelled = "操作已取消";
inline constexpr const char *ExcelDone = "导出完成";
inline constexpr const char *XmlDone = "操作完成";
} // namespace KvExportMsg

// The final message of an Excel export, with a line for each limit of the .xls format that was met.
std::string KvExcelDoneMessage(const TKvExcelExportResult &result);
