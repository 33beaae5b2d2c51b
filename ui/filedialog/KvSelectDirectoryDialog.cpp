/*
 * Runs the folder browser modally, starting at Directory (or the home folder when it is empty) or
 * its nearest showable parent, and on acceptance stores the window's result name in Directory.
 */
#include "ui/filedialog/KvSelectDirectoryDialog.h"

#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/KvModal.h"

#include <QApplication>
#include <QDir>

bool TKvSelectDirectoryDialog::Execute()
{
    QWidget *owner = qobject_cast<QWidget *>(parent());
    TKvDialogFrm window(owner ? owner : QApplication::activeWindow());
    window.SetFolderMode();
    window.setWindowTitle(Title);
    const QString start = TKvFileListView::NearestFolder(Directory.isEmpty() ? QDir::homePath() : Directory);
    // NearestFolder gives "" when no ancestor can be shown, so the home folder is the fallback.
    window.FileListView->SetFolder(start.isEmpty() ? QDir::homePath() : start);
    window.AddFolderToHistory();
    if (KvExecModal(window) != QDialog::Accepted)
        return false;
    Directory = window.ResultName;
    return true;
}
