#pragma once
// The fonts the program names: "Courier New" in code editors, falling back to an installed fixed-pitch
// font where it is missing.
#include <QFont>

// Code editors take sizes in points: 10 points is the editors' 13 pixels, 8 points the gutter's 11.
QFont KvCodeFont(int pointSize = 10);
