/*
 * Pins the three comma-separated word lists: each list's exact length and word count, no empty
 * word or word with a blank, and no word twice even in another letter case. It also checks that a
 * few words sit in the list they belong to.
 */
#include "model/SqlWords.h"
#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// getline splits at each comma, so "a,,b" gives an empty middle word, which the checks below
// reject.
std::vector<std::string> Words(const std::string &list)
{
    std::vector<std::string> words;
    std::stringstream in(list);
    for (std::string w; std::getline(in, w, ',');)
        words.push_back(w);
    return words;
}

TEST(SqlWordsTest, ListsHoldExactlyTheirWords)
{
    struct Case {
        const char *list;
        size_t words, chars;
    } cases[] = {{SqlKeyWords, 304, 2254}, {SqlFunctionWords, 33, 269}, {SqlTableNameWords, 4, 61}};
    for (const Case &c : cases) {
        const std::string list = c.list;
        EXPECT_EQ(list.size(), c.chars);
        const std::vector<std::string> words = Words(list);
        EXPECT_EQ(words.size(), c.words);
        std::set<std::string> folded;
        for (const std::string &w : words) {
            EXPECT_FALSE(w.empty());
            EXPECT_EQ(w.find(' '), std::string::npos) << w;
            folded.insert(LowerCaseAscii(w));
        }
        // Words are lowered before they go into the set, so "Select" and "SELECT" count once and
        // show up here.
        EXPECT_EQ(folded.size(), words.size()) << "a word occurs twice";
    }
}

TEST(SqlWordsTest, WordsFallIntoTheirKinds)
{
    const std::vector<std::string> keys = Words(SqlKeyWords), functions = Words(SqlFunctionWords),
                                   tables = Words(SqlTableNameWords);
    auto in = [](const std::vector<std::string> &list, const std::string &w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    for (const char *w : {"select", "from", "where", "in", "varchar", "end-exec"})
        EXPECT_TRUE(in(keys, w)) << w;
    // The list's last five words are fixed in order and letter case.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 5, keys.end()),
              (std::vector<std::string>{"Values", "PRAGMA", "VACUUM", "EXPLAIN", "COPY"}));
    EXPECT_TRUE(in(functions, "count"));
    EXPECT_TRUE(in(tables, "sqlite_master"));
    EXPECT_FALSE(in(keys, "integer") || in(functions, "integer") || in(tables, "integer"));
}

} // namespace
