/*
 * Splits and joins one-line delimited lists so that a join splits back to the same entries. Both
 * rely on IsBlank, which counts every code unit up to and including the space as blank, so control
 * characters count too.
 */
#include "ui/dialogs/KvDelimitedText.h"

namespace {
bool IsBlank(QChar c) { return c.unicode() <= ' '; }
} // namespace

QStringList KvSplitDelimited(const QString &text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == '"') {
            for (++i; i < n; ++i) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlank(text[i]) && text[i] != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n && text[i] == delimiter) {
            // Only a delimiter that is the text's last character adds the empty entry: "a;" gives
            // "a" and "", while "a; " ends after "a".
            if (i + 1 == n)
                items << QString();
            do
                ++i;
            while (i < n && IsBlank(text[i]));
        }
    }
    return items;
}

QString KvJoinDelimited(const QStringList &items, QChar delimiter)
{
    // A lone empty entry joined plainly would give the empty text, which splits to no entries at
    // all; the quoted pair splits back to one empty entry.
    if (items.size() == 1 && items[0].isEmpty())
        return "\"\"";
    QStringList parts;
    for (const QString &item : items) {
        const bool quote = std::any_of(item.begin(), item.end(),
                                       [delimiter](QChar c) { return IsBlank(c) || c == '"' || c == delimiter; });
        parts << (quote ? "\"" + QString(item).replace("\"", "\"\"") + "\"" : item);
    }
    return parts.join(delimiter);
}
