#pragma once
// The program's own pictures, drawn in code: the tree images, the toolbar pictures and the program icon.
#include <QIcon>
#include <QString>

// Tree images by index: 0 root, 1 open database, 2 folder, 3 primary-key column, 4 column, 5 table,
// 6 index, 7 view, 8 trigger, 9 closed database.
enum TKvTreeImage {
    ImgRoot,
    ImgDbOpen,
    ImgFolder,
    ImgKeyColumn,
    ImgColumn,
    ImgTable,
    ImgIndex,
    ImgView,
    ImgTrigger,
    ImgDbClosed,
    TreeImageCount
};
QIcon TreeImage(int index);

// Toolbar pictures (24 x 24) by name: "regdb", "unregdb", "createdb", "closedb", "newsql", "script",
// "opensql", "savesql", "dbinfo", "analyse", "run", "stop", "search", "cut", "copy", "paste", "undo",
// "redo", "panel".
QIcon ToolImage(const QString &name);

QIcon AppIcon();

// Pictures of the file dialog by name: "folder", "file", "database", and the places "home", "desktop",
// "documents", "computer", "volumes".
QIcon FileDialogImage(const QString &name);
