/*
 * Table-driven checks of KvFindText and KvReplaceAll over mixed ASCII and Chinese text. Positions
 * count QString units, so "中文" starts at 20 and the last "select" starts at 23.
 */
#include "ui/editors/KvTextSearch.h"

#include <gtest/gtest.h>

namespace {

TEST(TextSearch, FindForwardAndBackwardWithAndWithoutCase)
{
    const QString text = "select 1;\nSELECT 2; 中文 select";
    struct {
        const char *name;
        QString what;
        int from;
        bool down, matchCase;
        int expected;
    } const cases[] = {
        {"first from the start", "select", 0, true, false, 0},
        {"next after the first", "select", 6, true, false, 10},
        {"case folded", "SELECT", 0, true, false, 0},
        {"exact case", "SELECT", 0, true, true, 10},
        {"none left", "select", 27, true, false, -1},
        {"backward from the end", "select", static_cast<int>(text.size()), false, false, 23},
        {"backward ends at or before from", "select", 28, false, false, 10},
        {"backward exact case", "select", 22, false, true, 0},
        {"Chinese exactly", "中文", 0, true, false, 20},
        {"empty find text", "", 0, true, false, -1},
    };
    // A backward hit must end at or before from. From 28, the "select" at 23 would end at 29, so
    // the case-folded hit at 10 is returned instead. An empty search text finds nothing.
    for (const auto &c : cases)
        EXPECT_EQ(KvFindText(text, c.what, c.from, {c.down, c.matchCase}), c.expected) << c.name;
}

TEST(TextSearch, ReplaceAllReplacesWhatWasThereOnce)
{
    struct {
        const char *name;
        QString text, what, with;
        bool down, matchCase;
        QString expected;
        int count;
    } const cases[] = {
        {"a to aa on two letters", "a b a", "a", "aa", true, false, "aa b aa", 2},
        {"exactly one occurrence", "x select y", "select", "insert", true, false, "x insert y", 1},
        {"case folded", "Ab ab AB", "ab", "-", true, false, "- - -", 3},
        {"exact case", "Ab ab AB", "ab", "-", true, true, "Ab - AB", 1},
        {"overlaps forward", "aaa", "aa", "b", true, false, "ba", 1},
        {"overlaps backward", "aaa", "aa", "b", false, false, "ab", 1},
        {"none", "xyz", "q", "r", true, false, "xyz", 0},
    };
    // Replacing resumes after each inserted text, so "a" to "aa" counts 2. Overlaps follow the
    // direction: forward "aaa" takes the pair at 0 giving "ba", backward takes the pair at 1
    // giving "ab".
    for (const auto &c : cases) {
        QString text = c.text;
        EXPECT_EQ(KvReplaceAll(text, c.what, c.with, {c.down, c.matchCase}), c.count) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

} // namespace
