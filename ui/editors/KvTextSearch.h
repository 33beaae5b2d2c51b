#pragma once
// Find and replace in an editor's text. Positions count characters from 0. Without match case the
// letters a-z and A-Z compare without regard to case, every other character exactly.
#include <QString>

struct TKvSearchOptions {
    bool Down = true;
    bool MatchCase = false;
};

// Forward: the first match at or after from. Backward: the match nearest to from that ends at or before
// it. -1 when there is none.
int KvFindText(const QString &text, const QString &what, int from, const TKvSearchOptions &options);

// Replaces every match present in text once, searched in the options' direction; text a replacement
// inserts is never searched again. Returns the number of replacements.
int KvReplaceAll(QString &text, const QString &what, const QString &with, const TKvSearchOptions &options);
