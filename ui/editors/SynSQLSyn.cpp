/*
 * SQL lexer fed only from the program's three comma-separated word lists. The constructor folds
 * each list and caches it as a byte array. keywords() hands out pointers into those members, so
 * the pointers stay valid for the lexer's lifetime. Functions (set 5) show in magenta and table
 * names (set 6) in bold black.
 */
#include "ui/editors/SynSQLSyn.h"

#include "ui/look/KvFonts.h"

#include "model/SqlWords.h"

namespace {

// The lexer folds a word to lower case before looking it up, so the lists are handed over folded.
QByteArray LexerList(int kind) { return TSynSQLSyn::TokenKindWords(kind).toLower().replace(',', ' ').toUtf8(); }

// Lexer word sets: 1 keywords, 5 and 6 the first two user sets.
constexpr int KeywordSet = 1, FunctionSet = 5, TableNameSet = 6;

} // namespace

TSynSQLSyn::TSynSQLSyn(QObject *parent)
    : QsciLexerSQL(parent), FKeywords(LexerList(KeywordKind)), FFunctions(LexerList(FunctionKind)),
      FTableNames(LexerList(TableNameKind))
{
    setObjectName("SynSQLSyn1");
    KvWriteCodeOnWhite(*this);
}

QString TSynSQLSyn::TokenKindWords(int kind)
{
    switch (kind) {
    case FunctionKind:
        return QString::fromUtf8(SqlFunctionWords);
    case KeywordKind:
        return QString::fromUtf8(SqlKeyWords);
    case TableNameKind:
        return QString::fromUtf8(SqlTableNameWords);
    default:
        return QString();
    }
}

// Set 1 replaces the lexer's own keyword list, and every other set gets an empty list. That leaves
// no dialect words highlighted.
const char *TSynSQLSyn::keywords(int set) const
{
    switch (set) {
    case KeywordSet:
        return FKeywords.constData();
    case FunctionSet:
        return FFunctions.constData();
    case TableNameSet:
        return FTableNames.constData();
    default:
        return "";
    }
}

QColor TSynSQLSyn::defaultColor(int style) const
{
    switch (style) {
    case Comment:
    case CommentLine:
    case CommentDoc:
    case CommentLineHash:
    case CommentDocKeyword:
    case CommentDocKeywordError:
    case PlusComment:
        return QColor(0x4F, 0x9D, 0x9D);
    // KeywordSet5 and KeywordSet6 are the styles of words from sets 5 and 6, that is functions and
    // table names.
    case KeywordSet5:
        return QColor(0xFF, 0x00, 0xFF);
    case Keyword:
        return QColor(0x00, 0x00, 0xFF);
    case SingleQuotedString:
    case DoubleQuotedString:
        return QColor(0xFF, 0x00, 0x80);
    case Operator:
        return QColor(0x80, 0x00, 0x40);
    case KeywordSet6:
    case Identifier:
    case Default:
        return QColor(0x00, 0x00, 0x00);
    default:
        return QsciLexerSQL::defaultColor(style);
    }
}

QFont TSynSQLSyn::defaultFont(int style) const
{
    QFont f = KvCodeFont();
    // Only table names are bold; keywords and everything else use the plain code font.
    f.setBold(style == KeywordSet6);
    return f;
}
