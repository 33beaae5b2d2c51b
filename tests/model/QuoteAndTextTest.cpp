/*
 * Checks name quoting, text quoting and the two substring helpers against tables of cases, each
 * row holding an input and its expected results, with the input added to any failure message. As
 * the cases show, a name is wrapped in brackets unless it contains "]", in which case it gets
 * double quotes with any inner double quote doubled. A text gets single quotes with inner single
 * quotes doubled, and the empty input still gets its quotes.
 */
#include "model/KvQuote.h"
#include "model/KvTextBetween.h"

#include <gtest/gtest.h>

TEST(KvQuote, NamesAndTexts)
{
    struct Case {
        const char *in, *name, *text;
    } cases[] = {
        {"t", "[t]", "'t'"},
        {"a b", "[a b]", "'a b'"},
        {"t]--", "\"t]--\"", "'t]--'"},
        {"x\"]y", "\"x\"\"]y\"", "'x\"]y'"},
        {"it's", "[it's]", "'it''s'"},
        {"[x", "[[x]", "'[x'"},
        {"表 一", "[表 一]", "'表 一'"},
        {"", "[]", "''"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KvQuoteName(c.in), c.name) << c.in;
        EXPECT_EQ(KvQuoteText(c.in), c.text) << c.in;
    }
}

// The flag chooses the helper for each row. The expectations do not follow the names alone:
// GetSubStringBetween on "a(b)c)x" with "(" and ")x" must give "b", matching is case-sensitive
// ("ABC" with "b" gives ""), and a missing begin or end gives "".
TEST(KvTextBetween, Cases)
{
    struct Case {
        bool between;
        const char *input, *begin, *end, *result;
    } cases[] = {
        {true, "[Name]", "[", "]", "Name"}, {true, "abcDEFghi", "C", "G", "DEF"}, {true, "x]y", "[", "]", ""},
        {true, "[abc", "[", "]", ""},       {true, "[a]b]", "[", "]", "a"},       {true, "]a[b]", "[", "]", "b"},
        {true, "[表名]", "[", "]", "表名"}, {true, "abc", "", "c", ""},           {false, "name=[id]", "=[", "]", "id"},
        {false, "a(b)c)x", "(", ")x", "b"}, {false, "ABC", "b", "C", ""},         {false, "x)a(b", "(", ")", ""},
        {false, "a(b", "(", "z", ""},
    };
    for (const Case &c : cases) {
        const std::string got =
            c.between ? stringbetween(c.input, c.begin, c.end) : GetSubStringBetween(c.input, c.begin, c.end);
        EXPECT_EQ(got, c.result) << (c.between ? "stringbetween " : "GetSubStringBetween ") << c.input;
    }
}
