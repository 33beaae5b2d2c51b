#pragma once
// How the program's dialogs and message boxes stand on the screen: a dialog frame with a title and a
// close button (no minimise or maximise), centred on the window they belong to.
class QWidget;

// Call before the dialog is shown.
void KvPrepareDialogFrame(QWidget &dialog);
