#pragma once
// How the program's dialogs and message boxes stand on the screen: a dialog frame with a title and a
// close button (no minimise or maximise), centred on the window they belong to.
#include <Qt>

class QWidget;

// The frame a window manager is asked for: a dialog with a title and a close button, customised so that
// no minimise or maximise button is added. A dialog of fixed size is not resizable either.
Qt::WindowFlags KvDialogFlags();

// Call before the dialog is shown.
void KvPrepareDialogFrame(QWidget &dialog);
