#pragma once
// The fonts the program names: "Courier New" in code editors, falling back to an installed fixed-pitch
// font where it is missing; and the paper code is written on.
#include <QFont>

class QsciLexer;

// Code editors take sizes in points: 10 points is the editors' 13 pixels, 8 points the gutter's 11.
QFont KvCodeFont(int pointSize = 10);

// Code is written on white, plain text in black, in every skin: a highlighter otherwise takes both from
// the application palette of the moment it is made, which the dark skin makes dark paper and light text.
void KvWriteCodeOnWhite(QsciLexer &lexer);
