/*
 * Splits filter texts into name and mask pairs, turns a mask list into the masks for listing a
 * folder, and finds, appends or exchanges a file name's extension; KvFilterExt, KvCompleteName and
 * KvChangeExt all build on KvFileExt.
 */
#include "ui/filedialog/KvFileMask.h"

std::vector<TKvFileFilter> KvParseFilter(const QString &filter)
{
    std::vector<TKvFileFilter> result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split('|');
    // The step of 2 keeps names at even indexes: "Text|*.txt|All" gives ("Text", "*.txt") and
    // ("All", "").
    for (qsizetype i = 0; i < parts.size(); i += 2)
        result.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : QString()});
    return result;
}

QStringList KvListMasks(const QString &masks)
{
    QStringList result;
    for (const QString &m : masks.split(';', Qt::SkipEmptyParts)) {
        const QString mask = m.trimmed();
        // A catch-all mask anywhere ends the scan with just "*", dropping masks already gathered:
        // "*.txt;*.*" gives {"*"}.
        if (mask == "*.*" || mask == "*")
            return {"*"};
        if (!mask.isEmpty())
            result << mask;
    }
    if (result.isEmpty())
        result << "*";
    return result;
}

QString KvFileExt(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf('/');
    const qsizetype dot = fileName.lastIndexOf('.');
    // Comparing with the last slash keeps a point in a folder name from counting: "a.d/file" gives
    // "" because the dot (1) lies before the slash (3).
    return dot > slash ? fileName.mid(dot) : QString();
}

QString KvFilterExt(const QString &masks)
{
    if (masks.contains(".*"))
        return {};
    return KvFileExt(masks.section(';', 0, 0));
}

QString KvCompleteName(const QString &fileName, const QString &ext)
{
    return KvHasExt(fileName) ? fileName : fileName + ext;
}

QString KvChangeExt(const QString &fileName, const QString &ext)
{
    const QString old = KvFileExt(fileName);
    return fileName.left(fileName.size() - old.size()) + ext;
}
