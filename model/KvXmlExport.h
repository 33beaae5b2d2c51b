#pragma once
// The XML export: every user table's rows into one XML file in GBK, streamed through TXmlOut (nothing
// of the document is kept in memory). Any thread.
//
//   <?xml version="1.0" encoding="gbk"?>
//   <DbName>
//     <Table><Record Column="value" .../>...</Table> ...
//   </DbName>
//
// Names are made valid XML names (TKvXmlNames). Values: nothing for Null (an empty attribute), "Binary"
// for a blob value, else the value's text; a character GBK cannot hold is written as a character
// reference, and one that XML 1.0 cannot hold at all (control characters, bytes that are not UTF-8)
// as U+FFFD.
#include "model/KvExportSource.h"

#include <functional>
#include <string>

// Writes the export to path. progress gets the percentage after each user table: (index + 1) * 100 /
// number of tables, system tables counted. False when cancelled (the file is then incomplete). Raises
// Exception when the file cannot be written, EAbort after an engine error shown by the connection.
bool KvWriteXmlExport(TKvExportSource &source, const std::string &path, const TKvExportEvents &events,
                      const std::function<void(int)> &progress);
// The same into the open, empty file fd (kept open); label names the file in messages.
bool KvWriteXmlExport(TKvExportSource &source, int fd, const std::string &label, const TKvExportEvents &events,
                      const std::function<void(int)> &progress);

// The export into file: written under a temporary name beside it and renamed over it only when complete,
// so a cancel, an error or a kill leaves the old file (or none). False when cancelled. A file that
// cannot be written raises with file's own name and the reason ("磁盘空间已满" for a full disk).
bool KvExportXmlFile(TKvExportSource &source, const std::string &file, const TKvExportEvents &events,
                     const std::function<void(int)> &progress);
