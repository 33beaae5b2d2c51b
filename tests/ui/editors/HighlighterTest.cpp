/*
 * Checks the SQL and Pascal lexers held by the UI data module as an editor uses them. It covers
 * which style each kind of word gets, the colour and boldness of each style, the comma-separated
 * word lists the SQL lexer returns per token kind, and the colours of Pascal script tokens. Styles
 * are read back by giving a QsciScintilla editor the lexer and the text, having it style the whole
 * text, and asking for the style at a word's position.
 */
#include "ui/KvUiDataModule.h"

#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// The style the editor gives the first character of word inside text.
int StyleOf(QsciScintilla &editor, const QString &text, const QString &word)
{
    editor.setText(text);
    // Styles from position 0 to the end (-1), so every position has its style before it is read,
    // without the editor ever being painted.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const QByteArray utf8 = text.toUtf8();
    // The offset is in bytes of the UTF-8 text, as the editor counts in UTF-8 mode.
    // QByteArray::indexOf is case-sensitive and takes the first match, so "select" finds offset 0
    // while "SELECT" finds the upper-case copy near the end.
    const long pos = utf8.indexOf(word.toUtf8());
    return static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
}

struct SqlCase {
    const char *word;
    int style;
};

// Upper-case SELECT and COUNT must get the same styles as their lower-case forms. "integer" stays
// an Identifier while "varchar" is a Keyword, so the lists are checked word by word and not by
// kind of word.
TEST(SqlHighlighter, KnowsExactlyTheProgramsThreeWordLists)
{
    TSynSQLSyn &lexer = UiDataModule().SynSQLSyn1;
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.setLexer(&lexer);
    const QString text = "select count(id) from sqlite_master where name in (x) pragma Values integer varchar "
                         "end-exec SELECT COUNT";
    const SqlCase cases[] = {
        {"select", TSynSQLSyn::Keyword},     {"from", TSynSQLSyn::Keyword},
        {"where", TSynSQLSyn::Keyword},      {"in (", TSynSQLSyn::Keyword},
        {"count", TSynSQLSyn::KeywordSet5},  {"sqlite_master", TSynSQLSyn::KeywordSet6},
        {"integer", TSynSQLSyn::Identifier}, {"varchar", TSynSQLSyn::Keyword},
        {"pragma", TSynSQLSyn::Keyword},     {"Values", TSynSQLSyn::Keyword},
        {"SELECT", TSynSQLSyn::Keyword},     {"COUNT", TSynSQLSyn::KeywordSet5},
        {"id)", TSynSQLSyn::Identifier},
    };
    for (const SqlCase &c : cases)
        EXPECT_EQ(StyleOf(editor, text, c.word), c.style) << c.word;
}

TEST(SqlHighlighter, ColoursAndFontsOfTheWordKinds)
{
    // Each style's colour is compared as a QColor built from its hex text, and boldness is read
    // from the lexer's font for that style.
    const TSynSQLSyn &lexer = UiDataModule().SynSQLSyn1;
    struct {
        int style;
        QColor colour;
        bool bold;
    } const cases[] = {
        {TSynSQLSyn::Keyword, QColor("#0000FF"), false},     {TSynSQLSyn::KeywordSet5, QColor("#FF00FF"), false},
        {TSynSQLSyn::KeywordSet6, QColor("#000000"), true},  {TSynSQLSyn::Comment, QColor("#4F9D9D"), false},
        {TSynSQLSyn::CommentLine, QColor("#4F9D9D"), false}, {TSynSQLSyn::SingleQuotedString, QColor("#FF0080"), false},
        {TSynSQLSyn::Operator, QColor("#800040"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(lexer.color(c.style), c.colour) << c.style;
        EXPECT_EQ(lexer.font(c.style).bold(), c.bold) << c.style;
    }
}

TEST(SqlHighlighter, TokenKindWordsAnswersOnlyThreeKinds)
{
    // Kinds 6 and 4 return lists whose comma-split sizes must be exactly 304 and 33. Kind 14
    // returns the four sqlite_ table names, and every other kind tried returns an empty string.
    EXPECT_EQ(TSynSQLSyn::TokenKindWords(6).split(',').size(), 304);
    EXPECT_EQ(TSynSQLSyn::TokenKindWords(4).split(',').size(), 33);
    EXPECT_EQ(TSynSQLSyn::TokenKindWords(14), "sqlite_master,sqlite_temp_master,sqlite_sequence,sqlite_stat1");
    for (int kind : {0, 1, 5, 7, 13, 15, 17})
        EXPECT_TRUE(TSynSQLSyn::TokenKindWords(kind).isEmpty()) << kind;
}

TEST(PascalHighlighter, ColoursOfScriptText)
{
    QsciScintilla editor;
    editor.setUtf8(true);
    TSynPasSyn &lexer = UiDataModule().SynPasSyn1;
    editor.setLexer(&lexer);
    // The text holds a keyword, a line comment, a string, a decimal and a $ hex number, and the :=
    // operator; both numbers must share one colour.
    const QString text = "begin // note\n  x := 'abc' + 12 + $1F;\nend.";
    struct {
        const char *word;
        QColor colour;
    } const cases[] = {
        {"begin", QColor("#004080")}, {"// note", QColor("#008040")}, {"'abc'", QColor("#FF3399")},
        {"12", QColor("#0080C0")},    {"$1F", QColor("#0080C0")},     {":=", QColor("#6A0035")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lexer.color(StyleOf(editor, text, c.word)), c.colour) << c.word;
}

} // namespace
