// The main window's commands on whole databases: register, create, open, close, unregister, refresh,
// properties, compact, backup and restore.
#include "ui/main/KvFormMain.h"

#include "ui/CommandGuard.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/dialogs/FrmRegisterDb.h"
#include "ui/editors/KvReleasedReads.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/look/KvIcons.h"
#include "ui/KvModal.h"
#include "ui/KvUiDataModule.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Converts with QString::toStdString, which gives UTF-8, for the model's calls that take
// std::string.
std::string S(const QString &s) { return s.toStdString(); }

// Other commands wait while a backup or restore of the database pumps messages.
bool RefusedWhileBusy(const TKvSqliteDataBase *db)
{
    // A null database counts as not busy, so callers can pass CurrentDb() without checking it
    // first. A busy one shows the busy message and answers true, and the caller then returns
    // without acting.
    if (!db || !db->Busy())
        return false;
    ShowInfo(QString::fromUtf8(KvDbMsg::Busy));
    return true;
}

// The window does not close under a running backup or restore.
class TBusyCloseFilter : public QObject {
public:
    // Parented to the window, so it is freed with it; ConnectDbCommands installs it on that same
    // window.
    TBusyCloseFilter(TKvFormMain *form) : QObject(form), FForm(form) {}

protected:
    // Only a Close event sent to the main window itself is examined; every other event passes
    // through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FForm || event->type() != QEvent::Close)
            return false;
        TKvSqliteConPool &pool = FForm->Pool();
        // Index -1 stands for the memory database, then each registered one follows: with
        // DbCount() of 2 the loop visits MemoryDb(), Dbs(0), Dbs(1). The first busy database
        // ignores the close and consumes the event, so the window stays open.
        for (int i = -1; i < pool.DbCount(); ++i) {
            const TKvSqliteDataBase *db = i < 0 ? pool.MemoryDb() : pool.Dbs(i);
            if (db && db->Busy()) {
                event->ignore();
                ShowInfo(QString::fromUtf8(KvDbMsg::Busy));
                return true;
            }
        }
        return false;
    }

private:
    TKvFormMain *FForm;
};

// Leading and trailing blanks are trimmed: " 4096 " gives 4096, while "4k" or an empty text throws
// an Exception quoting the text as typed.
int WholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception("“" + text.toStdString() + "”不是有效的整数");
    return n;
}

// The progress window of one backup or restore; freed on every way out.
class TProgressScope {
public:
    // Publishes the window through the shared ProgressForm pointer, which is where
    // BackupRestoreProgress finds the gauge to move.
    TProgressScope(TKvFormMain *owner, const QString &text)
    {
        FForm = new TFrmProgress(owner);
        ProgressForm = FForm;
        FForm->bsSkinGauge1->setValue(0);
        FForm->bsSkinStdLabel1->setText(text);
        FForm->show();
    }
    // The QPointer turns null if the window was deleted elsewhere, and deleting null then does
    // nothing.
    ~TProgressScope() { delete FForm.data(); }
    // Fills the gauge only while the window still exists.
    void Done()
    {
        if (FForm)
            FForm->bsSkinGauge1->setValue(100);
    }

private:
    QPointer<TFrmProgress> FForm;
};

} // namespace

// Every handler is wrapped in Guarded. Several component names share one handler, so the toolbar
// button, the tree menu item and the main menu item of a command all run the same code.
void TKvFormMain::ConnectDbCommands()
{
    auto on = [this](const char *name, void (TKvFormMain::*handler)()) {
        connect(Item(name), &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    };
    for (const char *name : {"TbtnRegDb", "N24", "MenuRegDb"})
        on(name, &TKvFormMain::TbtnRegDbClick);
    for (const char *name : {"TbtnCreateDb", "NCreateDb", "MenuCreateDb"})
        on(name, &TKvFormMain::TbtnCreateDbClick);
    on("MenuOpenDb", &TKvFormMain::MenuOpenDbClick);
    on("MenuCloseDb", &TKvFormMain::MenuCloseDbClick);
    on("TbtnUnRegDb", &TKvFormMain::TbtnUnRegDbClick);
    on("NUnRegDb", &TKvFormMain::TbtnUnRegDbClick);
    on("MenuUnRegDb", &TKvFormMain::MenuUnRegDbClick);
    on("MenuRefreshDb", &TKvFormMain::MenuRefreshDbClick);
    on("bsSkinSpeedButton7", &TKvFormMain::bsSkinSpeedButton7Click);
    on("MenuDbInfo", &TKvFormMain::bsSkinSpeedButton7Click);
    on("MenuCompressDb", &TKvFormMain::MenuCompressDbClick);
    on("MenuBackDb", &TKvFormMain::MenuBackDbClick);
    on("MenuRestoreDb", &TKvFormMain::MenuRestoreDbClick);
    on("N35", &TKvFormMain::N35Click);
    // The table, view, trigger and index items of the tree's context menu.
    const std::pair<const char *, void (TKvFormMain::*)()> objectItems[] = {
        {"MenuRefreshTable", &TKvFormMain::MenuRefreshTableClick},
        {"MenuCreateTable", &TKvFormMain::MenuCreateTableClick},
        {"MenuEditTable", &TKvFormMain::MenuEditTableClick},
        {"MenuClearTable", &TKvFormMain::MenuClearTableClick},
        {"MenuDelTable", &TKvFormMain::MenuDelTableClick},
        {"MenuReNameTable", &TKvFormMain::MenuReNameTableClick},
        {"MenuRefreshView", &TKvFormMain::MenuRefreshViewClick},
        {"MenuDelView", &TKvFormMain::MenuDelViewClick},
        {"MenuCreateView", &TKvFormMain::MenuCreateViewClick},
        {"MenuRefreshTrigger", &TKvFormMain::MenuRefreshTriggerClick},
        {"MenuDelTrigger", &TKvFormMain::MenuDelTriggerClick},
        {"MenuCreateTrigger", &TKvFormMain::MenuCreateTriggerClick},
        {"N28", &TKvFormMain::N28Click},
        {"N10", &TKvFormMain::N10Click},
        {"N27", &TKvFormMain::N27Click},
        {"N30", &TKvFormMain::N30Click},
        {"N5", &TKvFormMain::N5Click},
        {"N6", &TKvFormMain::N6Click},
        {"N7", &TKvFormMain::N7Click},
    };
    for (const auto &[name, handler] : objectItems)
        on(name, handler);
    // Besides the command wiring, this is where the window gets its guard against closing during a
    // backup or restore.
    installEventFilter(new TBusyCloseFilter(this));
}

TKvSqliteDataBase *TKvFormMain::SelectedDb() const
{
    // The cast relies on every item in bsSkinTreeView1 being a TKvTreeNode. With no current item
    // the answer is nullptr.
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem());
    return node ? node->Data<TKvSqliteDataBase>() : nullptr;
}

void TKvFormMain::bsSkinTreeView1DblClick()
{
    // Decided from the node itself: the context menu may have left the open item hidden or disabled.
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem());
    if (!node)
        return;
    // A closed database node opens instead of toggling. Any other node, an open database included,
    // only expands or collapses.
    if (TKvSqliteDataBase *db = node->Data<TKvSqliteDataBase>(); db && !db->Active()) {
        MenuOpenDbClick();
        return;
    }
    node->setExpanded(!node->isExpanded());
}

void TKvFormMain::TbtnRegDbClick()
{
    TFrmRegisterDb dialog;
    dialog.bsSkinButton3->hide();
    // The password is passed on as typed; RegisterDatabase does the rest.
    if (KvExecModal(dialog) == QDialog::Accepted)
        RegisterDatabase(S(dialog.GetDbFile()), S(dialog.GetDbName()), S(dialog.GetDbPassword()));
}

TKvSqliteDataBase *TKvFormMain::CreateDatabase(const std::string &file, const std::string &name,
                                               const std::string &password)
{
    // Both an EAbort and an Exception answer nullptr, but only the Exception is shown here. Any
    // other exception type goes on to the caller.
    try {
        return FPool.CreateDb(file, name, password);
    } catch (const EAbort &) {
        return nullptr; // the engine's message has been shown, or the user kept the existing file
    } catch (const Exception &e) {
        ShowError(e.Message());
        return nullptr;
    }
}

void TKvFormMain::TbtnCreateDbClick()
{
    TFrmRegisterDb dialog;
    dialog.CreateMode = true;
    dialog.setWindowTitle("新建数据库");
    if (KvExecModal(dialog) != QDialog::Accepted)
        return;
    // Checked before anything is created, so that a typing error leaves no half-set-up database.
    const int pageSize = WholeNumber(dialog.CmbPageSize->currentText());
    const int cacheSize = WholeNumber(dialog.EdtBufferPageCount->text());
    TKvSqliteDataBase *db = CreateDatabase(S(dialog.GetDbFile()), S(dialog.GetDbName()), S(dialog.GetDbPassword()));
    // A failed creation has already been reported by CreateDatabase, or was abandoned by the user.
    if (!db)
        return;
    // A setting the engine refuses still leaves the new database in the tree, where it can be removed.
    try {
        db->PutAutoVacuumDb(dialog.ChkAutoCompressDb->isChecked());
        db->Putcase_sensitive_like(dialog.ChkLikeCase->isChecked());
        db->PutPageSize(pageSize);
        db->PutBufferPageCount(cacheSize);
        db->PutsynchronousMod(static_cast<TKvsynchronousModule>(dialog.CmbSynMode->currentIndex()));
        db->PutTmpTbSaveMod(static_cast<TKvTmpSaveModule>(dialog.CmbTmpMod->currentIndex()));
        db->PutTmpSavePath(S(dialog.EdtTmpPath->text()));
        db->PutEncodeType(static_cast<TKvDbEncodeType>(dialog.CmbEncode->currentIndex()));
    } catch (...) {
        // The node is added before the rethrow, so the caller still reports the refused setting.
        AddDatabaseNode(db);
        throw;
    }
    AddDatabaseNode(db);
}

void TKvFormMain::MenuOpenDbClick()
{
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem());
    TKvSqliteDataBase *db = node ? node->Data<TKvSqliteDataBase>() : nullptr;
    if (!db || db->Active() || RefusedWhileBusy(db))
        return;
    bool opened = false;
    // A database without a password opens directly. One with a password first asks for it;
    // cancelling that prompt returns before UpdateCommandStates.
    if (!db->HasPwd()) {
        opened = db->Open();
        if (!opened)
            ShowError(QStringLiteral("无法打开数据库"));
    } else {
        QString password;
        if (!InputPassword(password))
            return;
        opened = db->Open(password.toStdString());
        if (!opened)
            ShowError(QStringLiteral("输入密码错误"));
    }
    if (opened) {
        // Old children are removed before FillDatabaseNode, so reopening never doubles the tree.
        node->DeleteChildren();
        FillDatabaseNode(node);
        node->setExpanded(true);
    }
    // Runs on failure too, so the command states match whatever state the database ended in.
    UpdateCommandStates();
}

void TKvFormMain::MenuCloseDbClick()
{
    TKvSqliteDataBase *db = CurrentDb();
    TKvTreeNode *node = CurrentDbNode();
    // The cheap busy check comes first. StopRunsOn may ask the user and wait, and a refusal there
    // leaves the database open.
    if (!db || RefusedWhileBusy(db) || !StopRunsOn(db))
        return;
    // When Close answers false, the tree is left exactly as it was.
    if (db->Close())
        ShowDatabaseClosed(db, node);
    UpdateCommandStates();
}

void TKvFormMain::ShowDatabaseClosed(TKvSqliteDataBase *db, TKvTreeNode *node)
{
    if (node) {
        // Selection moves to the database node first, so no deleted child stays current.
        bsSkinTreeView1->setCurrentItem(node);
        // Collapse, drop the children, show the closed icon and keep the expand mark, so that a
        // later open can refill the node.
        node->setExpanded(false);
        node->DeleteChildren();
        node->setIcon(0, TreeImage(ImgDbClosed));
        node->SetHasChildrenMark(true);
    }
    // The model's table and view lists are cleared even when no node was given.
    db->ClearTables();
    db->ClearViews();
}

void TKvFormMain::UnregisterCurrentDb()
{
    TKvSqliteDataBase *db = CurrentDb();
    TKvTreeNode *node = CurrentDbNode();
    if (!db || RefusedWhileBusy(db))
        return;
    // The memory database is refused before StopRunsOn, so no running SQL is stopped for nothing.
    if (db == FPool.MemoryDb()) {
        ShowInfo(QString::fromUtf8(KvDbMsg::MemoryNoUnregister));
        return;
    }
    if (!StopRunsOn(db))
        return;
    // Emitted before UnRegister; nothing re-emits or undoes it if UnRegister then answers false.
    emit DatabaseUnregistering(db);
    if (!db->UnRegister())
        return;
    // The object is gone: its node, its combo entry and the current database let go of it.
    delete node;
    // The walk runs backwards so that removing an entry does not shift the ones still to be
    // checked. With 3 entries where entry 1's handle tests false, it checks 2, removes 1, then
    // checks 0.
    for (int i = bsSkinComboBoxEx1->count() - 1; i >= 0; --i)
        if (!bsSkinComboBoxEx1->itemData(i).value<TKvHandle<TKvSqliteDataBase>>())
            bsSkinComboBoxEx1->removeItem(i);
    ShowEditorDbInCombo();
    // Both handles are cleared, then bsSkinTreeView1Change on the still-current item sets the
    // current database again from the tree.
    FCurrentDb = nullptr;
    FCurrentDbNode = nullptr;
    if (auto *current = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem()))
        bsSkinTreeView1Change(current);
    UpdateCommandStates();
}

void TKvFormMain::RefreshDatabaseNode(TKvTreeNode *node)
{
    TKvSqliteDataBase *db = node ? node->Data<TKvSqliteDataBase>() : nullptr;
    if (!db || !db->Active())
        return;
    // Only the open/closed state of the first two children is carried over. Anything deeper comes
    // back collapsed.
    node->setExpanded(false);
    const bool firstOpen = node->childCount() > 0 && node->child(0)->isExpanded();
    const bool secondOpen = node->childCount() > 1 && node->child(1)->isExpanded();
    // A selected node below this one is about to go: the selection moves up first.
    for (QTreeWidgetItem *n = bsSkinTreeView1->currentItem(); n; n = n->parent())
        if (n->parent() == node) {
            bsSkinTreeView1->setCurrentItem(node);
            break;
        }
    node->DeleteChildren();
    // The model's lists are emptied so that FillDatabaseNode reads them fresh rather than reusing
    // cached ones.
    db->ClearTables();
    db->ClearViews();
    // Reads the table and view lists again.
    FillDatabaseNode(node);
    node->setExpanded(true);
    if (node->childCount() > 0)
        node->child(0)->setExpanded(firstOpen);
    if (node->childCount() > 1)
        node->child(1)->setExpanded(secondOpen);
}

void TKvFormMain::MenuRefreshDbClick()
{
    // With no current database, RefusedWhileBusy answers false and RefreshDatabaseNode returns on
    // the null node.
    if (!RefusedWhileBusy(CurrentDb()))
        RefreshDatabaseNode(CurrentDbNode());
}

void TKvFormMain::bsSkinSpeedButton7Click()
{
    TKvSqliteDataBase *db = CurrentDb();
    if (!db || !db->Active() || RefusedWhileBusy(db))
        return;
    TFormDbProperty dialog(this);
    dialog.EdtDbFile->setText(QString::fromStdString(db->DbFilePath()));
    dialog.EdtDbName->setText(QString::fromStdString(db->DbName()));
    dialog.ChkAutoCompressDb->setChecked(db->GetAutoVacuumDb());
    dialog.bsSkinEdit2->setText(QString::number(db->GetPageSize()));
    dialog.EdtBufferPageCount->setText(QString::number(db->GetBufferPageCount()));
    dialog.CmbSynMode->setCurrentIndex(db->GetsynchronousMod());
    dialog.CmbTmpMod->setCurrentIndex(db->GetTmpTbSaveMod());
    dialog.EdtTmpPath->setText(QString::fromStdString(db->GetTmpSavePath()));
    dialog.CmbEncode->setCurrentIndex(db->GetEncodeType());
    dialog.CurrentPassword = QString::fromStdString(db->Password());
    // With a password set, the old-password field gets a placeholder instead of the real text; the
    // real one travels in CurrentPassword.
    dialog.EdtPwdOld->setText(db->HasPwd() ? TFormDbProperty::PasswordPlaceholder : "");
    if (KvExecModal(dialog) != QDialog::Accepted)
        return;
    // Of the values the dialog shows, only the synchronous mode, the password and the temporary
    // storage mode and path are written back. The mode is written before the password step, so it
    // stays applied even if that step returns early.
    db->PutsynchronousMod(static_cast<TKvsynchronousModule>(dialog.CmbSynMode->currentIndex()));
    // The key first: whether temporary storage may be a file depends on it.
    if (dialog.ChangePassword) {
        // A key change the engine refuses opens the connection again: the tabs wait for it.
        TKvReleasedReads reads(bsSkinPageControl1, db, true);
        // The reads are held only inside this block and are given back once ReSetPwd has finished.
        if (!reads.Released())
            return;
        try {
            db->ReSetPwd(S(dialog.EdtPwdNew->text()));
        } catch (...) {
            // It could not open again: the database is closed, and the message says so.
            if (!db->Active()) {
                ShowDatabaseClosed(db, CurrentDbNode());
                UpdateCommandStates();
            }
            // The tree has been updated first; the rethrow lets the caller show the engine's
            // message.
            throw;
        }
    }
    db->PutTmpTbSaveMod(static_cast<TKvTmpSaveModule>(dialog.CmbTmpMod->currentIndex()));
    // The path is written only for file storage. Any other mode keeps the database's previous
    // path.
    if (dialog.CmbTmpMod->currentIndex() == Save_FILE)
        db->PutTmpSavePath(S(dialog.EdtTmpPath->text()));
}

void TKvFormMain::MenuCompressDbClick()
{
    TKvSqliteDataBase *db = CurrentDb();
    if (!db || RefusedWhileBusy(db) || !StopRunsOn(db))
        return;
    // The data tabs give up their reads for the whole VACUUM and get them back when the function
    // returns.
    TKvReleasedReads reads(bsSkinPageControl1, db);
    if (!reads.Released())
        return;
    if (db->VaccumDb()) {
        // The VACUUM renumbers the rows of every table without an INTEGER PRIMARY KEY.
        KvReloadDataTabs(bsSkinPageControl1, db);
        ShowInfo(QStringLiteral("压缩数据库成功"));
    } else {
        ShowError(QStringLiteral("压缩数据库失败"));
    }
}

// Turns a 0..1 fraction into a gauge percentage: 0.5 gives 50, 0.999 truncates to 99, and 1.02 is
// capped at 100.
void TKvFormMain::BackupRestoreProgress(TKvSqliteDataBase *, float progress)
{
    if (ProgressForm)
        ProgressForm->bsSkinGauge1->setValue(std::min(100, static_cast<int>(progress * 100)));
}

void TKvFormMain::MenuBackDbClick()
{
    TKvSqliteDataBase *db = SelectedDb();
    if (!db || RefusedWhileBusy(db) || !StopRunsOn(db))
        return;
    TKvSkinSaveDialog dialog(this);
    dialog.SetTitle("保存对话框");
    dialog.Filter = "All files|*.*|数据库备份文件|*.bak";
    dialog.SkinData = &UiDataModule().bsSkinData1;
    if (!dialog.Execute() || dialog.FileName().isEmpty())
        return;
    TProgressScope progress(this, "正在备份数据库，请稍后");
    // The callback is cleared on both ways out, so the database never keeps calling into this
    // window once the backup has ended.
    db->OnBackupProgress = [this](TKvSqliteDataBase *sender, float p) { BackupRestoreProgress(sender, p); };
    try {
        db->BackupDb(S(dialog.FileName()), true);
    } catch (...) {
        db->OnBackupProgress = nullptr;
        throw;
    }
    db->OnBackupProgress = nullptr;
    // The progress window stays up at 100 behind the message box. It is freed only when progress
    // goes out of scope at the end of the function.
    progress.Done();
    ShowInfo(QStringLiteral("备份完成"));
}

void TKvFormMain::MenuRestoreDbClick()
{
    TKvSqliteDataBase *db = SelectedDb();
    // The node is taken before any dialog runs and is refreshed once the restore succeeds.
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem());
    if (!db || RefusedWhileBusy(db) || !StopRunsOn(db))
        return;
    TKvSkinOpenDialog dialog(this);
    dialog.SetTitle("打开对话框");
    dialog.Filter = "All files|*.*|数据库备份文件|*.bak";
    dialog.SkinData = &UiDataModule().bsSkinData1;
    if (!dialog.Execute() || dialog.FileName().isEmpty())
        return;
    // Restoring replaces everything the database holds.
    if (!ShowQuestion(QString("确定要用备份文件“%1”还原数据库“%2”吗？数据库现有的内容将被替换，此操作不可撤销。")
                          .arg(dialog.FileName(), QString::fromStdString(db->DbName()))))
        return;
    // The restore closes the connection for a while: the tabs keep their place and read again after it.
    TKvReleasedReads reads(bsSkinPageControl1, db, true);
    if (!reads.Released())
        return;
    bool restored = false;
    {
        // Unlike backup, the progress window lives in an inner block, so it is gone before the
        // tree refresh and the message.
        TProgressScope progress(this, "正在还原数据库，请稍后");
        db->OnRestoreProgress = [this](TKvSqliteDataBase *sender, float p) { BackupRestoreProgress(sender, p); };
        try {
            restored = db->RestoreDb(S(dialog.FileName()));
        } catch (...) {
            db->OnRestoreProgress = nullptr;
            throw;
        }
        db->OnRestoreProgress = nullptr;
    }
    // A failed restore returns without a message of its own here. The reads are given back as the
    // function returns.
    if (!restored)
        return;
    // The restored file may hold other tables than the ones the tree shows and the data tabs read.
    RefreshDatabaseNode(node);
    KvReloadDataTabs(bsSkinPageControl1, db);
    ShowInfo(QStringLiteral("还原完成"));
}

void TKvFormMain::N35Click()
{
    TKvSqliteDataBase *db = CurrentDb();
    if (!db || !db->Active() || RefusedWhileBusy(db))
        return;
    // A cancelled dialog or an empty file name does nothing. Otherwise the chosen name is passed
    // to CreateDbDocument.
    TKvSkinSaveDialog dialog;
    dialog.SetTitle("保存对话框");
    dialog.SkinData = &UiDataModule().bsSkinData1;
    dialog.Filter = "Excel文档(*.xls)|*.xls";
    if (dialog.Execute() && !dialog.FileName().isEmpty())
        db->CreateDbDocument(S(dialog.FileName()));
}
