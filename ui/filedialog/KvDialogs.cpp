/*
 * Runs the file dialog for the component: Execute builds a TKvDialogFrm on the stack, copies the
 * component's properties into it and starts it in the folder StartFolder picks. After the window
 * closes, Execute copies the filter index, size and view style back whatever the result. Only when
 * the window was accepted does it also take the file name and the selected files. FDialog points
 * at the window only while Execute runs, so SetFileName reaches the open window then and only
 * stores the name otherwise.
 */
#include "ui/filedialog/KvDialogs.h"

#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/KvModal.h"
#include "ui/look/KvSkinData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScopeGuard>

TKvSkinOpenDialog::TKvSkinOpenDialog(QObject *owner) : QObject(owner) {}

TKvSkinOpenDialog::~TKvSkinOpenDialog() = default;

// The save dialog differs only in the title and SaveMode it starts with; both can still be changed
// before Execute.
TKvSkinSaveDialog::TKvSkinSaveDialog(QObject *owner) : TKvSkinOpenDialog(owner)
{
    SetTitle("Save file");
    SaveMode = true;
}

void TKvSkinOpenDialog::SetFileName(const QString &fileName)
{
    FFileName = fileName;
    if (FDialog)
        FDialog->SetTypedName(fileName);
}

QString TKvSkinOpenDialog::StartFolder() const
{
    const QString program = QCoreApplication::applicationDirPath();
    // A proposed name with a folder decides the start folder and InitialDir is ignored. For
    // "/data/old/x.bak" with /data/old gone and /data present, the start is /data.
    if (FFileName.contains('/')) {
        // A folder that has gone since the name was proposed: its nearest existing parent.
        const QString dir = TKvFileListView::NearestFolder(QFileInfo(FFileName).absolutePath());
        return dir.isEmpty() ? program : dir;
    }
    // InitialDir counts only when it is an existing, readable folder; a relative one is made
    // absolute against the current working folder.
    if (!InitialDir.isEmpty() && TKvFileListView::FolderError(InitialDir).isEmpty())
        return QDir(InitialDir).absolutePath();
    return program;
}

bool TKvSkinOpenDialog::Execute()
{
    if (OnShow)
        OnShow(this);
    QWidget *owner = qobject_cast<QWidget *>(parent());
    // The window lives on the stack and dies when Execute returns, so FDialog must be cleared
    // before then.
    TKvDialogFrm window(owner ? owner : QApplication::activeWindow());
    FDialog = &window;
    // The guard is declared after the window and so runs before it is destroyed, on both returns;
    // Dialog() still gives the window while OnClose runs.
    const auto finish = qScopeGuard([this] {
        if (OnClose)
            OnClose(this);
        FDialog = nullptr;
    });
    window.SetSaveMode(SaveMode);
    window.AskOverwrite = OverwritePromt;
    window.OnFolderChange = OnFolderChange;
    window.CheckFileExists = CheckFileExists;
    window.DefaultExt = DefaultExt;
    window.setWindowTitle(FTitle);
    if (DialogMinWidth > 0 || DialogMinHeight > 0)
        window.setMinimumSize(std::max(DialogMinWidth, 0), std::max(DialogMinHeight, 0));
    if (AlphaBlend)
        window.setWindowOpacity(AlphaBlendValue / 255.0);
    window.SetViewStyle(ViewStyle);
    window.FileListView->SetMultiSelection(MultiSelection);
    window.FileListView->SetShowHidden(ShowHiddenFiles);
    window.SetFilter(Filter, FilterIndex - 1);
    window.ApplySkinData(SkinData);
    window.resize(DialogWidth > 0 ? DialogWidth : 560, DialogHeight > 0 ? DialogHeight : 400);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.FileListView->SetFolder(StartFolder());
    window.SetTypedName(QFileInfo(FFileName).fileName());
    window.AddFolderToHistory();

    const int result = KvExecModal(window);

    // Written back even when the user cancelled, so the next Execute reopens with the same filter,
    // size and view style.
    FilterIndex = window.FilterIndex() + 1;
    DialogWidth = window.width();
    DialogHeight = window.height();
    ViewStyle = window.ViewStyle();
    if (result != QDialog::Accepted)
        return false;

    QString name = window.ResultName;
    // The chosen filter's extension is tried first; DefaultExt is added only when the name still
    // has no extension after that.
    if (SaveMode)
        name = KvCompleteName(name, KvFilterExt(window.FilterMasks()));
    Files = window.FileListView->SelectedFiles();
    if (SaveMode && !KvHasExt(name) && !DefaultExt.isEmpty())
        name += "." + DefaultExt;
    FFileName = name;
    return true;
}
