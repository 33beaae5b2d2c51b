#pragma once
// The window of the program's own file dialog: a folder browser with a places bar, back history,
// parent and new-folder buttons, four view styles, a file-name box and a filter box. Made, set up and
// read only by TKvSkinOpenDialog::Execute.
#include "ui/filedialog/KvFileMask.h"
#include "ui/look/KvSkinData.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TKvFileListView;

class TKvDialogFrm : public QDialog {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TKvDialogFrm(QWidget *parent = nullptr);

    // The folder of each place button, by its tag: 0 home, 1 desktop, 2 documents, 3 the file-system
    // root, 4 the mounted volumes.
    static QString PlaceFolder(int tag);

    bool SaveMode = false;
    bool AskOverwrite = false;
    bool CheckFileExists = true;
    QString DefaultExt; // without the point
    TNotifyEvent OnFolderChange;
    QString ResultName;
    // The back history, oldest first; the last entry is the folder shown.
    QStringList History;
    bool GoingBack = false;
    bool PlaceClicked = false;
    int NewFolderCount = 0;

    // Choosing a folder: only folders are listed and the accepted name is a folder.
    bool FolderMode = false;

    // Set-up by Execute.
    void SetSaveMode(bool on);
    void SetFolderMode();
    void SetFilter(const QString &filter, int index);
    int FilterIndex() const;
    void ApplySkinData(TKvSkinData *skinData);
    TKvSkinData *SkinData() const { return FSkinData; }
    // Shows a folder; a folder that is missing or unreadable is reported and nothing changes.
    bool OpenFolder(const QString &path);
    void SetViewStyle(int style);
    int ViewStyle() const;
    void AddFolderToHistory();

    // The folder shown, with a "/" at the end.
    QString CurrentFolder() const;
    // The full path of the selected item when it is a file, else "".
    QString SelectedFile() const;
    QString TypedName() const;
    void SetTypedName(const QString &name);
    QString FilterMasks() const;
    QString FilterExtension() const;
    QString DefaultExtension() const;

    // Handlers.
    void FileListViewPathChange();
    void localBtnClick(int tag);
    void BackToolButtonClick();
    void UpToolButtonClick();
    void NewFolderToolButtonClick();
    void FileListViewChange();
    void FileListViewDblClick();
    void FileListViewKeyPress();
    void FileNameEditKeyPress();
    void FilterComboBoxChange();
    void OpenButtonClick();

    // Controls by their names.
    QComboBox *ShellBox;
    QToolButton *BackToolButton, *UpToolButton, *NewFolderToolButton, *StyleToolButton;
    QAction *IconMenuItem, *SmallIconMenuItem, *ListMenuItem, *ReportMenuItem;
    QToolButton *localBtn, *DesktopBtn, *MyDocBtn, *ComputerBtn, *btnPlace4;
    TKvFileListView *FileListView;
    QComboBox *FileNameEdit;
    QComboBox *FilterComboBox;
    QPushButton *OpenButton, *CancelButton;
    QLabel *NameLabel, *TypeLabel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *PlaceButton(int tag) const;
    // Asks before an existing file is overwritten; true on OK.
    bool ConfirmOverwrite();
    void FillShellBox();
    void Accept(const QString &name);
    void AcceptFolder();

    std::vector<TKvFileFilter> FFilters;
    QPointer<TKvSkinData> FSkinData;
    bool FFillingShellBox = false;
};
