/*
 * Plain character-by-character search for find and replace. KvFindText steps through the start
 * positions in one direction and tests each one with MatchesAt. KvReplaceAll collects every hit
 * through KvFindText before it changes any text.
 */
#include "ui/editors/KvTextSearch.h"

#include <algorithm>
#include <vector>

namespace {

// Adding 32 maps 'A' (65) to 'a' (97); accented and other non-ASCII letters are left as they are.
QChar FoldAscii(QChar c) { return c >= 'A' && c <= 'Z' ? QChar(c.unicode() + 32) : c; }

bool MatchesAt(const QString &text, const QString &what, int at, bool matchCase)
{
    for (int i = 0; i < what.size(); ++i) {
        const QChar a = text[at + i], b = what[i];
        if (matchCase ? a != b : FoldAscii(a) != FoldAscii(b))
            return false;
    }
    return true;
}

} // namespace

int KvFindText(const QString &text, const QString &what, int from, const TKvSearchOptions &options)
{
    const int n = static_cast<int>(text.size()), m = static_cast<int>(what.size());
    // An empty pattern never matches, which also keeps KvReplaceAll from looping forever.
    if (m == 0 || m > n)
        return -1;
    if (options.Down) {
        for (int at = std::max(from, 0); at + m <= n; ++at)
            if (MatchesAt(text, what, at, options.MatchCase))
                return at;
        return -1;
    }
    // Starts where a match would end at from: with from 10 and a 3-character pattern, the first
    // try is at 7.
    for (int at = std::min(from, n) - m; at >= 0; --at)
        if (MatchesAt(text, what, at, options.MatchCase))
            return at;
    return -1;
}

int KvReplaceAll(QString &text, const QString &what, const QString &with, const TKvSearchOptions &options)
{
    // All hits are found before anything is replaced, so replacement text is never searched.
    std::vector<int> hits;
    int at = options.Down ? 0 : static_cast<int>(text.size());
    while ((at = KvFindText(text, what, at, options)) >= 0) {
        hits.push_back(at);
        // Forward resumes after the hit; backward passes the hit's start as the new end limit;
        // either way matches never overlap. Backward hits come out in descending order, hence the
        // sort below.
        at = options.Down ? at + static_cast<int>(what.size()) : at;
    }
    // Replaced from the end backwards so that earlier positions stay valid.
    std::sort(hits.begin(), hits.end());
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        text.replace(*it, what.size(), with);
    return static_cast<int>(hits.size());
}
