#pragma once
// The program's own file dialogs: every file the user opens or saves is chosen here. Set Title, Filter,
// SkinData and perhaps FileName, call Execute, read FileName when it returns true.
//
//   TKvSkinSaveDialog dlg;
//   dlg.SetTitle("备份数据库");
//   dlg.Filter = "数据库备份文件|*.bak";
//   dlg.SkinData = &UiDataModule().bsSkinData1;
//   if (dlg.Execute()) use(dlg.FileName());
//
// Tests drive the window without a nested loop through TKvModalRunnerScope (ui/KvModal.h).
#include "ui/look/KvSkinData.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class TKvDialogFrm;

class TKvSkinOpenDialog : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TKvSkinOpenDialog(QObject *owner = nullptr);
    ~TKvSkinOpenDialog() override;

    // True exactly when the user accepted a file; FileName is then its full path.
    bool Execute();

    QString Title() const { return FTitle; }
    void SetTitle(const QString &title) { FTitle = title; }
    // In: the proposed file (its folder is the start folder). Out: the accepted file.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &fileName);

    bool ShowHiddenFiles = false;
    // Save mode: ask before accepting the name of an existing file.
    bool OverwritePromt = false;
    // Without the point; for names that end up without an extension in save mode.
    QString DefaultExt;
    // Client size (0 or less: 560 x 400); Execute writes back the size the user left.
    int DialogWidth = 0, DialogHeight = 0;
    int DialogMinWidth = 0, DialogMinHeight = 0;
    // Open mode: only names of existing files are accepted.
    bool CheckFileExists = true;
    bool MultiSelection = false;
    bool AlphaBlend = false;
    int AlphaBlendValue = 225;
    bool AlphaBlendAnimation = false;
    bool CtrlAlphaBlend = false;
    int CtrlAlphaBlendValue = 225;
    bool CtrlAlphaBlendAnimation = false;
    QString LVHeaderSkinDataName = "resizebutton";
    QPointer<TKvSkinData> SkinData;
    // Used when FileName has no folder; a folder that does not exist means the program's folder.
    QString InitialDir;
    // "name|masks|name|masks", masks separated by ";".
    QString Filter = "All files|*.*";
    // Counted from 1; Execute writes back the user's last choice.
    int FilterIndex = 1;
    // After every folder change and selection change (sender: the window).
    TNotifyEvent OnFolderChange;
    // At the start of Execute (sender: this component).
    TNotifyEvent OnShow;
    // When the window has closed, whatever the result.
    TNotifyEvent OnClose;

    bool SaveMode = false;
    // 0 large icons, 1 small icons, 2 list, 3 details; carried from one Execute to the next.
    int ViewStyle = 2;
    // After an accepted Execute: the full paths of the selected files, in list order.
    QStringList Files;
    // The window while Execute runs, else nullptr.
    TKvDialogFrm *Dialog() const { return FDialog; }

    // The folder the window starts in for the current properties.
    QString StartFolder() const;

private:
    QString FTitle = "Open file";
    QString FFileName;
    TKvDialogFrm *FDialog = nullptr;
};

class TKvSkinSaveDialog : public TKvSkinOpenDialog {
    Q_OBJECT
public:
    explicit TKvSkinSaveDialog(QObject *owner = nullptr);
};
