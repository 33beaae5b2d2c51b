#include "ui/look/KvFonts.h"

#include <Qsci/qscilexer.h>

QFont KvCodeFont(int pointSize)
{
    QFont font("Courier New", pointSize);
    // Where "Courier New" is missing, font matching picks an installed fixed-pitch font.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

void KvWriteCodeOnWhite(QsciLexer &lexer)
{
    lexer.setDefaultPaper(QColor(0xFF, 0xFF, 0xFF));
    lexer.setDefaultColor(QColor(0x00, 0x00, 0x00));
}
