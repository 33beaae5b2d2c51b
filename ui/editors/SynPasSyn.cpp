/*
 * Pascal lexer with the program's fixed colours for comments, keywords, numbers, strings and
 * operators; every other style keeps the base lexer's colour. Every style uses the code font, made
 * bold exactly where the base lexer's own font for that style is bold.
 */
#include "ui/editors/SynPasSyn.h"

#include "ui/look/KvFonts.h"

TSynPasSyn::TSynPasSyn(QObject *parent) : QsciLexerPascal(parent)
{
    setObjectName("SynPasSyn1");
    KvWriteCodeOnWhite(*this);
}

QColor TSynPasSyn::defaultColor(int style) const
{
    switch (style) {
    case Comment:
    case CommentParenthesis:
    case CommentLine:
        return QColor(0x00, 0x80, 0x40);
    case Keyword:
        return QColor(0x00, 0x40, 0x80);
    case Number:
    case HexNumber:
        return QColor(0x00, 0x80, 0xC0);
    case SingleQuotedString:
    case UnclosedString:
    case Character:
        return QColor(0xFF, 0x33, 0x99);
    case Operator:
        return QColor(0x6A, 0x00, 0x35);
    default:
        return QsciLexerPascal::defaultColor(style);
    }
}

QFont TSynPasSyn::defaultFont(int style) const
{
    QFont f = KvCodeFont();
    f.setBold(QsciLexerPascal::defaultFont(style).bold());
    return f;
}
