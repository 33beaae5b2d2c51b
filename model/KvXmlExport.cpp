/*
 * Streams an export source's user tables into a file through TXmlOut: one element for the
 * database, one per table, and one Record per row with an attribute per column. The path overload
 * opens and truncates the file and leaves the writing to the descriptor overload. KvExportXmlFile
 * writes into a TKvReplacingFile that it commits only after a complete run.
 */
#include "model/KvXmlExport.h"

#include "model/KvReplacingFile.h"
#include "model/KvXmlNames.h"
#include "model/KvXmlOut.h"
#include "base/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <vector>

bool KvWriteXmlExport(TKvExportSource &source, const std::string &path, const TKvExportEvents &events,
                      const std::function<void(int)> &progress)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EKvFileWrite(path, errno);
    bool complete = false;
    try {
        // The descriptor is closed before rethrowing, so an error never leaks it; a failing close
        // after the run still raises.
        complete = KvWriteXmlExport(source, fd, path, events, progress);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EKvFileWrite(path, errno);
    return complete;
}

bool KvWriteXmlExport(TKvExportSource &source, int fd, const std::string &label, const TKvExportEvents &events,
                      const std::function<void(int)> &progress)
{
    TXmlOut out(fd, label);
    out.Start(TKvXmlNames::Valid(source.DbName()));
    // Table names stay unique among the database element's children, and a fresh TKvXmlNames per
    // table keeps column names unique only within that table.
    TKvXmlNames tableNames;
    const auto &tables = source.Tables();
    for (size_t t = 0; t < tables.size(); ++t) {
        if (tables[t].System)
            continue;
        if (KvExportCancelled(events))
            return false;
        std::unique_ptr<TDbQuery> query = source.OpenTable(tables[t].Name);
        out.Start(tableNames.Take(tables[t].Name));
        TKvXmlNames columnNames;
        std::vector<std::string> attributes;
        // Attribute names are worked out once per table and reused for every row, indexed by
        // column number.
        for (int c = 0; c < query->FieldCount(); ++c)
            attributes.push_back(columnNames.Take(query->Fields(c).FieldName()));
        for (; !query->Eof(); query->Next()) {
            if (KvExportCancelled(events))
                return false;
            out.Start("Record");
            for (int c = 0; c < query->FieldCount(); ++c)
                out.Attribute(attributes[c], KvExportText(query->Fields(c), "Binary").value_or(std::string_view()));
            out.End();
        }
        out.End();
        if (progress)
            progress(static_cast<int>((t + 1) * 100 / tables.size()));
    }
    out.End();
    out.Finish();
    return true;
}

bool KvExportXmlFile(TKvExportSource &source, const std::string &file, const TKvExportEvents &events,
                     const std::function<void(int)> &progress)
{
    TKvReplacingFile out(file);
    try {
        if (!KvWriteXmlExport(source, out.Fd(), file, events, progress))
            return false;
    } catch (const EKvFileWrite &e) {
        throw Exception(KvWriteFailureText(file, e.Errno()));
    }
    out.Commit(source.OutputMode());
    return true;
}
