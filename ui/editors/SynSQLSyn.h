#pragma once
// The SQL highlighter of every SQL editor: it knows exactly the program's three word lists (keywords,
// functions, table names) and none of the lexer's own dialect lists.
#include <Qsci/qscilexersql.h>
#include <QByteArray>

class TSynSQLSyn : public QsciLexerSQL {
    Q_OBJECT
public:
    // Token kinds whose words the highlighter recognises.
    enum { FunctionKind = 4, KeywordKind = 6, TableNameKind = 14 };

    explicit TSynSQLSyn(QObject *parent = nullptr);

    // The comma-separated words of a token kind; empty for every kind but the three above.
    static QString TokenKindWords(int kind);

    const char *keywords(int set) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;

private:
    QByteArray FKeywords, FFunctions, FTableNames;
};
