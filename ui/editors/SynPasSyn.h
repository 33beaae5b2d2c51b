#pragma once
// The Pascal highlighter of script editors and of the welcome page's sample memo.
#include <Qsci/qscilexerpascal.h>

class TSynPasSyn : public QsciLexerPascal {
    Q_OBJECT
public:
    explicit TSynPasSyn(QObject *parent = nullptr);

    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
};
