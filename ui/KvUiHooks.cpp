/*
 * Implements the model's hook interface with the interface's own means. Boxes go to the shared
 * helpers or the skinned message component, and message pumping goes to the Qt event loop. The
 * table designer runs modally through KvExecModal, and the settings dialog through its own
 * Execute. Notices for the main window are passed on only when KvFormMain gives a window, and are
 * dropped when it gives null.
 */
#include "ui/KvUiHooks.h"

#include "ui/dialogs/FormSysConfig.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/editors/KvReleasedReads.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/main/KvFormMain.h"
#include "ui/KvModal.h"
#include "ui/look/KvSkinMessage.h"
#include "ui/KvUiDataModule.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void TKvUiHooks::ShowError(const std::string &msg) { ::ShowError(msg); }

void TKvUiHooks::ShowInfo(const std::string &msg) { ::ShowInfo(msg); }

// processEvents handles the events already pending and returns without waiting for more.
void TKvUiHooks::ProcessMessages() { QCoreApplication::processEvents(); }

bool TKvUiHooks::DesignNewTable(TKvSqliteDataBase &db)
{
    TFrmCreateTable designer(KvFormMain());
    designer.SetCreateMode(&db);
    // True only when the designer was accepted.
    return KvExecModal(designer) == QDialog::Accepted;
}

bool TKvUiHooks::DesignExistingTable(TKvSqliteTable &table)
{
    // A rebuild drops the table, which the engine refuses while a statement of the connection is open.
    QTabWidget *pages = KvFormMain() ? KvFormMain()->bsSkinPageControl1 : nullptr;
    // If the open reads on this database cannot be released, the designer never opens and the
    // result is false.
    TKvReleasedReads reads(pages, table.Owner());
    if (!reads.Released())
        return false;
    // The name is taken before the designer runs, because a rename in the designer changes it.
    const std::string before = table.TableName();
    TFrmCreateTable designer(KvFormMain());
    designer.LoadTable(&table);
    const bool accepted = KvExecModal(designer) == QDialog::Accepted;
    // A renamed table's tab follows it before the held tabs read again, which would find the old name gone.
    if (pages)
        KvRenameDataTab(pages, table.Owner(), before, table.TableName());
    return accepted;
}

bool TKvUiHooks::ShowSettingsDialog(TKvConfig &config) { return TFormSysConfig::Execute(config); }

void TKvUiHooks::SearchDirsChanged()
{
    if (TKvFormMain *form = KvFormMain())
        form->WMSearchDirsChanged();
}

void TKvUiHooks::SkinHintChanged(bool on)
{
    if (TKvFormMain *form = KvFormMain())
        form->WMSkinHintChanged(on ? 1 : 0);
}

int TKvUiHooks::ScriptMessageBox(const std::string &caption, const std::string &msg, int dlgType, unsigned buttons)
{
    return UiDataModule().SkinMessageDlg.MessageDlg(QString::fromStdString(caption), QString::fromStdString(msg),
                                                    dlgType, buttons);
}

bool TKvUiHooks::ConfirmOverwriteFile(const std::string &fileName)
{
    return TKvSkinMessage::AskOkCancel(KvFormMain(), QMessageBox::Question, "确认",
                                       "文件“" + QString::fromStdString(fileName) +
                                           "”已经存在，新建数据库将清空其中的全部内容。是否继续？",
                                       "ConfirmOverwriteFile");
}
