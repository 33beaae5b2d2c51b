#pragma once
// File-name rules of the file dialog: filters ("name|masks|name|masks"), extensions and completion.
// Extensions are looked for in the name part only; a name ending in "." has the bare point as its
// extension, so nothing is appended to it.
#include <QString>
#include <QStringList>
#include <vector>

struct TKvFileFilter {
    QString Name;
    QString Masks; // "*.txt;*.log"
};

// The pairs of a filter text; a trailing name without masks gets empty masks.
std::vector<TKvFileFilter> KvParseFilter(const QString &filter);
// The masks of a mask list for listing a folder; "*.*" means every file, also those without a point.
QStringList KvListMasks(const QString &masks);
// The extension of a file name, point included; empty when the name part has no point.
QString KvFileExt(const QString &fileName);
inline bool KvHasExt(const QString &fileName) { return !KvFileExt(fileName).isEmpty(); }
// Empty when any mask holds ".*"; otherwise the extension of the first mask.
QString KvFilterExt(const QString &masks);
// fileName unchanged when it has an extension, else with ext appended.
QString KvCompleteName(const QString &fileName, const QString &ext);
// The name with its extension exchanged for ext (appended when it has none).
QString KvChangeExt(const QString &fileName, const QString &ext);
