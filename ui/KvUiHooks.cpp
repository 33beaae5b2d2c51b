#include "ui/KvUiHooks.h"

#include "ui/dialogs/FormSysConfig.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/main/KvFormMain.h"
#include "ui/KvModal.h"
#include "ui/look/KvSkinMessage.h"
#include "ui/KvUiDataModule.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void TKvUiHooks::ShowError(const std::string &msg) { ::ShowError(msg); }

void TKvUiHooks::ShowInfo(const std::string &msg) { ::ShowInfo(msg); }

void TKvUiHooks::ProcessMessages() { QCoreApplication::processEvents(); }

bool TKvUiHooks::DesignNewTable(TKvSqliteDataBase &db)
{
    TFrmCreateTable designer(KvFormMain());
    designer.SetCreateMode(&db);
    return KvExecModal(designer) == QDialog::Accepted;
}

bool TKvUiHooks::DesignExistingTable(TKvSqliteTable &table)
{
    TFrmCreateTable designer(KvFormMain());
    designer.LoadTable(&table);
    return KvExecModal(designer) == QDialog::Accepted;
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
