#pragma once
// The search folders' one-line form: entries separated by a delimiter, as the settings keep them.
// Splitting skips blanks and control characters around entries and ends an unquoted entry at a blank;
// a quoted entry runs to its closing quote ("" inside is one quote); a delimiter at the very end adds an
// empty entry. Joining quotes an entry holding a blank, control character, quote or the delimiter.
#include <QStringList>

QStringList KvSplitDelimited(const QString &text, QChar delimiter = ';');
QString KvJoinDelimited(const QStringList &items, QChar delimiter = ';');
