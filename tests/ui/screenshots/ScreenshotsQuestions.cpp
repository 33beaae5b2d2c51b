// Pictures of the questions and refusals as the program raises them, each from its real command and
// answered with the safe button, in two skins: the screen is taken whole, so where the box stands shows.
#include "FileDialogDriver.h"
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "model/KvDbEnums.h"
#include "model/KvConfig.h"
#include "ui/dialogs/FormSysConfig.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "dac/DbQuery.h"
#include "ui/CommandGuard.h"
#include "ui/KvModal.h"
#include "ui/KvUiDataModule.h"

#include <Qsci/qsciscintilla.h>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <vector>

void ShootQuestions(TKvFormMain &form, TKvTreeNode *db, const std::string &file,
                    const std::function<void(QWidget &, const QString &)> &grabScreen)
{
    TKvSqliteDataBase *shop = db->Data<TKvSqliteDataBase>();
    shop->ExecSql("CREATE TABLE 订单明细(订单号 INTEGER REFERENCES Orders(Id), 数量 INT)");
    // A view whose first row comes only after ten million rows are sorted: its data opens with 停止 offered.
    shop->ExecSql("CREATE VIEW 慢视图 AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < "
                  "10000000) SELECT i FROM c ORDER BY i DESC");
    while (form.bsSkinPageControl1->count() > 1)
        delete form.bsSkinPageControl1->widget(1);
    db->DeleteChildren();
    form.FillDatabaseNode(db);
    testsupport::TempDir dir;
    const std::string backup = dir.File("商店.bak");
    std::filesystem::copy_file(file, backup);
    using TPath = std::vector<const char *>;
    // The node at the caption path under the database.
    const auto node = [&](const TPath &path) {
        TKvTreeNode *n = uitest::NodeAt(db, path);
        if (!n)
            qWarning("screenshots: no node %s", qPrintable(QStringList(path.begin(), path.end()).join('/')));
        return n;
    };
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int skin : {1, 3}) {
        skins.SetSkinIndex(skin);
        const QString suffix = "-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4);
        // One box per script, answered with the button captioned so once its picture is taken.
        const auto shoot = [&](const QString &name, const QString &answer, const std::function<void()> &command) {
            uitest::TModalScript script;
            script.On<QMessageBox>([&](QMessageBox *box) {
                grabScreen(*box, name + suffix);
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == answer)
                        b->click();
            });
            command();
            if (script.Pending())
                qWarning("screenshots: %s raised no box", qPrintable(name));
        };
        const auto onNode = [&](const TPath &path, void (TKvFormMain::*command)()) {
            return [&, path, command] {
                if (TKvTreeNode *n = node(path)) {
                    form.bsSkinTreeView1->setCurrentItem(n);
                    (form.*command)();
                }
            };
        };
        shoot("message-confirm", "否", onNode({"用户表", "Orders"}, &TKvFormMain::MenuDelTableClick));
        shoot("question-clear-table", "否", onNode({"用户表", "Orders"}, &TKvFormMain::MenuClearTableClick));
        shoot("question-drop-view", "否", onNode({"视图", "大客户"}, &TKvFormMain::MenuDelViewClick));
        shoot("question-drop-trigger", "否",
              onNode({"用户表", "Orders", "触发器", "OrdersCheck"}, &TKvFormMain::MenuDelTriggerClick));
        shoot("question-drop-index", "否",
              onNode({"用户表", "Orders", "索引", "OrdersCustomer"}, &TKvFormMain::N10Click));
        {
            TKvModalRunnerScope runner(uitest::TypeFile(backup));
            shoot("question-restore", "否", onNode({}, &TKvFormMain::MenuRestoreDbClick));
        }

        // A changed SQL text: closing its tab, opening a file into it, quitting.
        form.bsSkinTreeView1->setCurrentItem(db);
        TFrameSqlEditor *editor = form.NewEditorTab(false);
        editor->CodeEdit->setText("UPDATE Orders SET Total = Total * 0.9 WHERE CustomerId = 2;");
        QTabWidget *pages = form.bsSkinPageControl1;
        shoot("question-unsaved-close", "取消", [&] {
            QTabBar *bar = pages->tabBar();
            QWidget *close = bar->tabButton(pages->indexOf(editor), QTabBar::RightSide);
            if (!close)
                close = bar->tabButton(pages->indexOf(editor), QTabBar::LeftSide);
            if (auto *button = qobject_cast<QAbstractButton *>(close))
                button->click();
        });
        shoot("question-unsaved-open", "取消", [&] { form.Item("sql1")->trigger(); });
        shoot("question-unsaved-quit", "取消", [&] { form.Item("N11")->trigger(); });
        delete editor;

        // Refusals: the in-memory database, a settings path with a control character, a designer change
        // that a foreign key stands in the way of, a keyed database's temporary store in a file.
        form.bsSkinTreeView1->setCurrentItem(form.RootNode()->child(0));
        shoot("refusal-memory-unregister", "确定", [&] { form.Item("TbtnUnRegDb")->trigger(); });
        TKvConfig config(dir.File("Config.cfg"), nullptr);
        TFormSysConfig settings(config);
        settings.SetValues(config.Settings());
        settings.show();
        settings.EdtSearchPath->setText(QString::fromUtf8("/opt/脚本库\x01"));
        shoot("refusal-settings", "确定", [&] { settings.bsSkinButton1->click(); });
        settings.hide();
        if (TKvSqliteTable *orders = shop->Tables.Find("Orders")) {
            orders->RefreshTableInfo();
            TFrmCreateTable designer;
            designer.LoadTable(orders);
            designer.show();
            designer.bsSkinListView1->setCurrentItem(designer.bsSkinListView1->topLevelItem(0));
            designer.bsSkinButton6Click();
            shoot("refusal-designer", "确定", [&] { designer.bsSkinButton1->click(); });
        }
        TFormDbProperty props;
        props.EdtDbName->setText("商店");
        props.EdtDbFile->setText(QString::fromStdString(file));
        props.CurrentPassword = "pw";
        props.show();
        props.CmbTmpMod->setCurrentIndex(Save_FILE);
        shoot("refusal-properties-temp-store", "确定", [&] { props.bsSkinButton1->click(); });
        props.hide();

        // A key change while a query of the database is partly read (as a script's would be).
        {
            TDbQuery query(&shop->LiveConnection());
            query.SQL.SetText("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
                              "SELECT i FROM c");
            query.Open();
            shoot("refusal-key-change-while-reading", "确定", [&] { RunCommand([&] { shop->ReSetPwd("pw"); }); });
        }
        // A key typed as SQL: the run's log says where passwords change.
        {
            form.bsSkinTreeView1->setCurrentItem(db);
            TFrameSqlEditor *sql = form.NewEditorTab(false);
            sql->CodeEdit->setText("PRAGMA key='pw';");
            sql->StartRun();
            uitest::WaitUntil([sql] { return !sql->Running(); });
            sql->bsSkinPageControl1->setCurrentIndex(1);
            // The refusal and what followed it, at the log's end.
            sql->CodeEditInfo->ensureLineVisible(sql->CodeEditInfo->lines() - 1);
            grabScreen(form, "sql-log-key-change-refused" + suffix);
            delete sql;
        }

        // Opening a slow view's data: the box that offers 停止, taken while it shows, then stopped.
        if (TKvTreeNode *view = node({"视图", "慢视图"})) {
            form.bsSkinTreeView1->setCurrentItem(view);
            uitest::TWhen stop([] { return uitest::VisibleProgressBox("ViewDataProgress") != nullptr; },
                               [&] {
                                   QProgressDialog *box = uitest::VisibleProgressBox("ViewDataProgress");
                                   grabScreen(*box, "view-data-progress" + suffix);
                                   box->cancel();
                               });
            form.N30Click();
            if (!stop.Done())
                qWarning("screenshots: the view's data opened without its box");
        }
        while (form.bsSkinPageControl1->count() > 1)
            delete form.bsSkinPageControl1->widget(1);
    }
    skins.SetSkinIndex(1);
}
