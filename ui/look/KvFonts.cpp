#include "ui/look/KvFonts.h"

QFont KvCodeFont(int pointSize)
{
    QFont font("Courier New", pointSize);
    // Where "Courier New" is missing, font matching picks an installed fixed-pitch font.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
