/*
 * Tests the SQL tokenizer TLiteParser. Tokens turns each token into "kind:text" so that one string
 * comparison checks both the kind and the text. One test runs the same text under three option
 * sets; the other checks that a single quoted or commented token whose closing mark is missing is
 * flagged and spans the rest of the text.
 */
#include "sqlite/LiteParser.h"

#include <gtest/gtest.h>

namespace {

// The tokens of text as "kind:text" joined by blanks.
std::string Tokens(const std::string &text, const TLiteParserOptions &o)
{
    // Indexed by the numeric value of TLiteTokenKind, so this order must follow the enum's order.
    static const char *kinds[] = {"end", "blank", "comment", "ident", "kw", "num", "str", "sym"};
    TLiteParser p(text, o);
    std::string out;
    for (TLiteToken t = p.Next(); t.Kind != TLiteTokenKind::End; t = p.Next())
        out += (out.empty() ? "" : " ") + std::string(kinds[static_cast<int>(t.Kind)]) + ":" + t.Text;
    return out;
}

TEST(LiteParser, OptionsSayHowEachCallerReads)
{
    TLiteParserOptions dialect;
    TLiteParserOptions schema;
    // A short keyword list with no bracket quotes: "primary" becomes an identifier and [b c]
    // splits into symbols, while NOT and FULL stay keywords.
    schema.Keywords = TLiteParserOptions::TKeywordList::Short;
    schema.BracketQuotes = false;
    TLiteParserOptions stripped;
    // Strings come back without their quotes and with the doubled quote collapsed ('x''y' gives
    // x'y); comments come back as tokens.
    stripped.KeepStringQuotes = false;
    stripped.SkipComments = false;
    const std::string text = "a [b c] primary not 'x''y' /* c */ full";
    // Keyword text comes back upper-cased whatever case it was written in.
    EXPECT_EQ(Tokens(text, dialect), "ident:a ident:[b c] kw:PRIMARY kw:NOT str:'x''y' kw:FULL");
    EXPECT_EQ(Tokens(text, schema), "ident:a sym:[ ident:b ident:c sym:] ident:primary kw:NOT str:'x''y' kw:FULL");
    EXPECT_EQ(Tokens(text, stripped), "ident:a ident:[b c] kw:PRIMARY kw:NOT str:x'y comment:/* c */ kw:FULL");
    EXPECT_TRUE(TLiteParser::IsShortListKeyword("lock"));
    EXPECT_FALSE(TLiteParser::IsShortListKeyword("unique"));
}

TEST(LiteParser, UnclosedTokensAreReported)
{
    // Each text is one token; the flag says whether its end is missing (it then swallows what follows).
    struct Case {
        const char *text;
        bool unterminated;
    } cases[] = {
        {"'x'", false},     {"'x", true},   {"'it''s'", false}, {"'it''", true},  {"''", false},      {"'", true},
        {"X'00ff'", false}, {"x'00", true}, {"X'", true},       {"\"a\"", false}, {"\"a", true},      {"\"a\"\"", true},
        {"[a]", false},     {"[a", true},   {"`a`", false},     {"`a", true},     {"/* c */", false}, {"/* c *", true},
        {"-- c\n", false},  {"-- c", true}, {"abc", false},     {"12", false},
    };
    TLiteParserOptions o;
    // Needed so that the comment cases return a comment token instead of nothing.
    o.SkipComments = false;
    for (const Case &c : cases) {
        TLiteParser p(c.text, o);
        const TLiteToken t = p.Next();
        // The token's length must cover the whole text, including an unclosed one.
        EXPECT_EQ(t.Length, std::string(c.text).size()) << c.text;
        EXPECT_EQ(t.Unterminated, c.unterminated) << c.text;
        EXPECT_EQ(p.Next().Kind, TLiteTokenKind::End) << c.text;
    }
}

} // namespace
