// Screenshots of the file dialogs, the settings and data-type dialogs, the message boxes and the progress
// window, in two skins, for a person to look at.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "model/KvConfig.h"
#include "ui/dialogs/FormDataTypeDef.h"
#include "ui/dialogs/FormSysConfig.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/dialogs/FrmSearchPath.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/KvModal.h"
#include "ui/KvUiDataModule.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

void ShootDialogs(const std::function<void(QWidget &, const QString &)> &grab)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.Path());
    // Three folders and six 1500-byte files give the file dialogs' listing both folders and sized
    // files to show.
    for (const char *folder : {"备份", "脚本", "导出结果"})
        QDir().mkpath(root + "/" + folder);
    for (const char *file :
         {"客户资料.db", "订单明细.db", "销售报表.xls", "查询语句.sql", "数据库备份.bak", "readme.txt"}) {
        QFile f(root + "/" + file);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1500, 'x'));
    }
    // The configuration file lives in the temporary folder, so the settings dialogs read and show
    // only this run's values.
    TKvConfig config(dir.File("Config.cfg"), nullptr);
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int skin : {1, 3}) {
        skins.SetSkinIndex(skin);
        const QString suffix = "-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4);
        // While this scope lasts, each modal run calls this lambda instead of waiting for a user.
        // It shows the dialog and, for a file dialog, waits for the listing and selects 订单明细.db.
        // It then grabs the dialog as dialog-save or dialog-open by SaveMode and returns Rejected,
        // so Execute sees a cancel.
        TKvModalRunnerScope runner([&](QDialog &d) {
            d.show();
            if (auto *f = qobject_cast<TKvDialogFrm *>(&d)) {
                f->FileListView->WaitForListing();
                f->FileListView->SelectName("订单明细.db");
                grab(d, (f->SaveMode ? "dialog-save" : "dialog-open") + suffix);
            }
            return int(QDialog::Rejected);
        });
        TKvSkinOpenDialog open;
        open.SetTitle("注册数据库");
        open.Filter = "SQLite数据库|*.db;*.db3;*.sqlite|所有文件|*.*";
        open.InitialDir = root;
        open.ViewStyle = 3;
        open.DialogWidth = 640;
        open.DialogHeight = 420;
        // Execute goes through the runner above, which takes the open dialog's picture.
        open.Execute();
        TKvSkinSaveDialog save;
        save.SetTitle("备份数据库");
        save.Filter = "数据库备份文件|*.bak";
        // The file name is preset here, while the runner selects 订单明细.db in the list.
        save.SetFileName(root + "/客户资料.bak");
        save.Execute();

        TFormSysConfig settings(config);
        settings.SetValues(config.Settings());
        settings.show();
        grab(settings, "settings" + suffix);
        TFrmSearchPath paths;
        // An entry is added after the configured paths, and row 1 is made current so a highlighted
        // row shows.
        paths.SetPathText(QString::fromStdString(config.SearchDirs()) + ";/opt/脚本库");
        paths.LbDirPaths->setCurrentRow(1);
        paths.show();
        grab(paths, "search-folders" + suffix);
        TFormDataTypeDef types(config.DataTypes(), "gbk");
        types.Fill();
        // The eleventh type is made current, so the picture shows a selected row below the top.
        types.LvDataTypes->setCurrentItem(types.LvDataTypes->topLevelItem(10));
        types.show();
        grab(types, "data-types" + suffix);
        // One box per script: taking a picture runs the event loop, where a second step would find the
        // same box again.
        {
            uitest::TModalScript info;
            info.On<QMessageBox>([&](QMessageBox *box) {
                grab(*box, "message-info" + suffix);
                // The first button closes the box, which lets ShowInfo return and the script end
                // with its scope.
                box->buttons().front()->click();
            });
            ShowInfo(QString("数据库“商店”已备份到“/home/用户/商店.bak”"));
        }
        {
            // A box whose text is shorter than its title bar's needs.
            uitest::TModalScript info;
            info.On<QMessageBox>([&](QMessageBox *box) {
                grab(*box, "message-info-short" + suffix);
                box->buttons().front()->click();
            });
            ShowInfo(QString("备份完成"));
        }
        // The gauge is set to 62 and the button shown, so the picture is of a run part done.
        TFrmProgress progress;
        progress.bsSkinStdLabel1->setText("正在导出表“订单明细”...");
        progress.bsSkinGauge1->setValue(62);
        progress.bsSkinButton1->show();
        progress.show();
        grab(progress, "progress" + suffix);
    }
    // After the loop the skin goes back to index 1 for the pictures that follow.
    skins.SetSkinIndex(1);
}
