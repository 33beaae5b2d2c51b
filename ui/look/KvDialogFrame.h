#pragma once
// How the program's dialogs and message boxes stand on the screen: a dialog frame with a title and a
// close button (no minimise or maximise), centred on the window they belong to.
#include <Qt>

class QString;

class QMessageBox;
class QWidget;

// The frame a window manager is asked for: a dialog with a title and a close button, customised so that
// no minimise or maximise button is added. A dialog of fixed size is not resizable either.
Qt::WindowFlags KvDialogFlags();

// Call before the dialog is shown.
void KvPrepareDialogFrame(QWidget &dialog);

// A shown dialog that has grown moves up (or left) as far as needed to keep its frame inside the work
// area of its screen, and no further. Call after changing its size; a hidden one is placed when shown.
void KvKeepOnScreen(QWidget &dialog);

// A message box at least as wide as its title needs beside the frame's icon and buttons (never under 220
// pixels): a window manager shortens a title without room, "消息" to "···". A message box fixes its size
// from its layout's least size when shown, so the room is the least width of its button row.
void KvMakeRoomForTitle(QMessageBox &box);
// The width KvMakeRoomForTitle gives a box titled title.
int KvTitleRoom(const QString &title);
