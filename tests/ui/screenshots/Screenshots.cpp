// Writes PNGs for a person to look at: the main window in each skin with a database expanded, the
// about box, the text prompt, the dialogs in two skins and Chinese context menus. Usage:
// ui_screenshots <folder> [--grown-dialogs]; the option takes only the screens with the grown database
// dialogs. Under X with a window manager (the ui_screenshots_run target) each window is taken from the
// screen with its frame; elsewhere windows draw themselves without one.
#include "ui/editors/FrameSqlEditor.h"
#include <Qsci/qsciscintilla.h>
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "ui/dialogs/FrmRegisterDb.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/KvModal.h"
#include "ui/KvUiHooks.h"
#include "ui/dialogs/FormPwd.h"
#include "ui/dialogs/FrmAbout.h"
#include "ui/KvApplication.h"
#include "ui/KvUiDataModule.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

// The dialogs' pictures (ScreenshotsDialogs.cpp).
void ShootDialogs(const std::function<void(QWidget &, const QString &)> &grab);
void InstallScriptForms();
void ShootScriptForm(const std::function<void(QWidget &, const QString &)> &grab);
// The table designer, the column dialog and the editor tabs (ScreenshotsDesigner.cpp).
void ShootDesigner(TKvFormMain &form, TKvTreeNode *db, const std::function<void(QWidget &, const QString &)> &grab);
// The editor tabs' pictures (ScreenshotsEditors.cpp).
void ShootEditors(TKvFormMain &form, TKvTreeNode *dbNode, const std::function<void(QWidget &, const QString &)> &grab);
void ShootCodeEditors(TKvFormMain &form, TKvTreeNode *dbNode,
                      const std::function<void(QWidget &, const QString &)> &grab);
// The questions and refusals raised by the real commands (ScreenshotsQuestions.cpp).
void ShootQuestions(TKvFormMain &form, TKvTreeNode *db, const std::string &file,
                    const std::function<void(QWidget &, const QString &)> &grabScreen);

namespace {

bool OnScreen() { return QGuiApplication::platformName() == "xcb"; }

// The screen's area after everything pending has been drawn and has reached the X server.
QImage GrabDrawn(QScreen *screen, const QRect &area)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The screen's area once it has stopped changing: the window manager draws a frame, and a menu its
// items, some time after the window is placed.
QPixmap SettledGrab(QScreen *screen, const QRect &area)
{
    QImage last = GrabDrawn(screen, area);
    (void)QTest::qWaitFor(
        [&] {
            const QImage now = GrabDrawn(screen, area);
            const bool settled = now == last;
            last = now;
            return settled;
        },
        3000);
    return QPixmap::fromImage(last);
}

// The window as the screen shows it, frame included, once the window manager has framed it.
QPixmap Shot(QWidget &w)
{
    QWidget *window = w.window();
    if (!OnScreen())
        return w.grab();
    window->raise();
    window->activateWindow();
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        (void)QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }, 3000);
    return SettledGrab(window->screen(), window->frameGeometry());
}

// The whole screen once the window is framed, to show where a box stands over the main window.
QPixmap ShotScreen(QWidget &w)
{
    if (!OnScreen())
        return Shot(w);
    Shot(w);
    return SettledGrab(w.screen(), w.screen()->geometry());
}

// A window with a popup menu open over it, as the screen shows both.
QPixmap ShotWithMenu(QWidget &w, QMenu &menu, QPoint at)
{
    menu.popup(at);
    (void)QTest::qWaitFor([&menu] { return menu.isVisible(); }, 3000);
    if (!OnScreen()) {
        QPixmap shot = w.grab();
        QPainter painter(&shot);
        painter.drawPixmap(w.mapFromGlobal(menu.pos()), menu.grab());
        return shot;
    }
    return SettledGrab(w.screen(), w.window()->frameGeometry().united(menu.geometry()));
}

// The two dialogs that grow, opened by their commands on the open database over the maximised main
// window and grown, with the whole screen (its size in the names) to show where they stand on it.
void ShootGrownDialogs(TKvFormMain &form, TKvTreeNode *db,
                       const std::function<void(QWidget &, const QString &)> &grabScreen)
{
    form.bsSkinTreeView1->setCurrentItem(db);
    form.showMaximized();
    (void)QTest::qWaitFor([&] { return form.isMaximized(); }, 3000);
    const QSize screen = form.screen()->size();
    const QString size = QString("-%1x%2").arg(screen.width()).arg(screen.height());
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    const int was = skins.SkinIndex();
    // The skin's own name last, as the other screenshots are named; the first skin's keep the plain name.
    for (int skin : {was, was == 1 ? 3 : 1}) {
        skins.SetSkinIndex(skin);
        const QString suffix =
            skin == was ? QString() : "-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4);
        TKvModalRunnerScope runner([&](QDialog &d) {
            d.show();
            (void)QTest::qWaitForWindowExposed(&d);
            Shot(d); // framed before it grows, as a user's click finds it
            d.findChild<QPushButton *>("bsSkinButton3")->click();
            grabScreen(d, (qobject_cast<TFrmRegisterDb *>(&d) ? "create-grown" : "properties-grown") + size + suffix);
            return int(QDialog::Rejected);
        });
        form.TbtnCreateDbClick();
        form.bsSkinSpeedButton7Click();
    }
    skins.SetSkinIndex(was);
    form.showNormal();
}

} // namespace

int main(int argc, char **argv)
{
    InstallScriptForms();
    TKvApplication app(argc, argv);
    const QString out = argc > 1 ? QString(argv[1]) : QString("screenshots");
    const bool grownOnly = argc > 2 && QString(argv[2]) == "--grown-dialogs";
    QDir().mkpath(out);
    const auto grab = [&](QWidget &w, const QString &name) {
        (void)QTest::qWaitForWindowExposed(w.window());
        Shot(w).save(out + "/" + name + ".png");
    };
    const auto grabScreen = [&](QWidget &w, const QString &name) {
        (void)QTest::qWaitForWindowExposed(w.window());
        ShotScreen(w).save(out + "/" + name + ".png");
    };

    testsupport::TempDir dbs;
    const std::string file = uitest::TMainWindowFixture::MakeDb(
        dbs, "shop.db",
        "CREATE TABLE 客户(编号 INTEGER PRIMARY KEY, 姓名 TEXT NOT NULL, 电话 VARCHAR(20));"
        "CREATE TABLE Orders(Id INTEGER PRIMARY KEY, CustomerId INT, Total REAL);"
        "CREATE INDEX OrdersCustomer ON Orders(CustomerId);"
        "CREATE TRIGGER OrdersCheck BEFORE INSERT ON Orders BEGIN SELECT 1; END;"
        "CREATE VIEW 大客户 AS SELECT * FROM Orders WHERE Total > 1000;");
    uitest::TMainWindowFixture f({{"商店", file}}, "ShowMemoryDb=\"True\"");
    TKvFormMain &form = *f.Form;
    auto *db = static_cast<TKvTreeNode *>(form.RootNode()->child(1));
    db->Data<TKvSqliteDataBase>()->Open();
    form.FillDatabaseNode(db);
    form.RootNode()->setExpanded(true);
    db->setExpanded(true);
    auto *user = uitest::Child(db, "用户表");
    user->setExpanded(true);
    auto *orders = uitest::Child(user, "Orders");
    form.bsSkinTreeView1->setCurrentItem(orders);
    orders->setExpanded(true);
    uitest::Child(orders, "字段")->setExpanded(true);
    uitest::Child(orders, "索引")->setExpanded(true);
    uitest::Child(db, "视图")->setExpanded(true);
    if (grownOnly) {
        ShootGrownDialogs(form, db, grabScreen);
        return 0;
    }
    form.showNormal();
    form.resize(1100, 760);
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int i = 0; i < skins.SkinCount(); ++i) {
        skins.SetSkinIndex(i);
        grab(form, "main-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4));
    }
    skins.SetSkinIndex(1);
    form.resize(form.minimumSizeHint());
    grab(form, "main-minimum-size");
    form.resize(1100, 760);
    form.bsSkinLinkLabel1Click(2);
    grab(form, "main-Charm-blog");

    // A script tab after a run: every user table with its columns and row count.
    TFrameSqlEditor *scriptTab = form.NewEditorTab(true);
    scriptTab->CodeEdit->setText("var i, j: Integer; t: TKvSqliteTable; q: TDbQuery; s: string;\n"
                                 "begin\n"
                                 "  CurSqlDb.RefreshTables;\n"
                                 "  q := TDbQuery.Create(nil);\n"
                                 "  q.Connection := CurSqlDb.Connection;\n"
                                 "  for i := 0 to CurSqlDb.TableCount - 1 do begin\n"
                                 "    t := CurSqlDb.Tables[i];\n"
                                 "    if t.IsSystemTable then Continue;\n"
                                 "    t.RefreshTableInfo;\n"
                                 "    s := t.TableName + ':';\n"
                                 "    for j := 0 to t.FieldCount - 1 do s := s + ' ' + t.FieldItems[j].FieldName;\n"
                                 "    q.SQL.Text := 'select count(*) from [' + t.TableName + ']';\n"
                                 "    q.Open;\n"
                                 "    print(s + '  (' + q.Fields[0].AsString + ' 行)');\n"
                                 "    q.Close;\n"
                                 "  end;\n"
                                 "  q.Free;\n"
                                 "end.");
    scriptTab->RunScript();
    grab(form, "main-script-run");

    TFrmAbout about;
    about.show();
    grab(about, "about");
    about.hide();
    TFormPwd prompt;
    prompt.SetTextMode("请输入表名", "请输入表名：", "Orders");
    prompt.show();
    grab(prompt, "prompt");
    prompt.hide();
    ShootDialogs(grab);
    ShootScriptForm(grab);
    ShootDesigner(form, db, grab);
    ShootEditors(form, db, grab);
    ShootCodeEditors(form, db, grab);
    ShootQuestions(form, db, file, grabScreen);
    {
        TFrameSqlEditor *sqlTab = form.NewEditorTab(false);
        sqlTab->CodeEdit->setText("SELECT * FROM Orders WHERE Total > 1000;");
        sqlTab->CodeEdit->selectAll();
        std::unique_ptr<QMenu> menu(sqlTab->CodeEdit->createStandardContextMenu());
        ShotWithMenu(form, *menu, sqlTab->CodeEdit->mapToGlobal(QPoint(120, 20)))
            .save(out + "/context-menu-code-editor.png");
        menu->hide();
    }

    // The Excel export of a table too long for one sheet: its progress window while the file is written,
    // and the message at the end.
    const std::string big = uitest::TMainWindowFixture::MakeDb(
        dbs, "big.db",
        "CREATE TABLE 日志(编号 INTEGER, 内容 TEXT);"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 70000)"
        " INSERT INTO 日志 SELECT x, '第 ' || x || ' 条' FROM n;");
    form.RegisterDatabase(big, "日志库", "");
    if (TKvSqliteDataBase *current = form.CurrentDb())
        current->RefreshTables();
    bool progressTaken = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!progressTaken && ProgressForm && ProgressForm->bsSkinStdLabel1->text() == "正在写入文件，请稍后" &&
            ProgressForm->bsSkinGauge1->value() >= 40) {
            ProgressForm->grab().save(out + "/export-progress.png");
            progressTaken = true;
        }
    });
    watch.start(0);
    uitest::TModalScript script;
    script.On<QMessageBox>([&](QMessageBox *box) {
        Shot(*box).save(out + "/export-done.png");
        box->buttons().front()->click();
    });
    form.ExportToExcel(QString::fromStdString(dbs.File("big.xls")));
    about.hide();
    prompt.hide();

    // The database dialogs, short and tall, in three skins (the dark one among them, for its check boxes);
    // the Chinese menus of an edit box and of a code editor.
    TKvSkinData &dialogSkins = UiDataModule().bsSkinData1;
    for (int skin : {1, 2, 3}) {
        dialogSkins.SetSkinIndex(skin);
        const QString suffix = "-" + QString(dialogSkins.CurrentSkin().CompressedFileName).chopped(4);
        TFrmRegisterDb reg;
        reg.bsSkinButton3->hide();
        reg.show();
        grab(reg, "register" + suffix);
        if (skin == 1) {
            reg.EdtDbName->setText("商店");
            reg.EdtDbName->selectAll();
            std::unique_ptr<QMenu> menu(reg.EdtDbName->createStandardContextMenu());
            ShotWithMenu(reg, *menu, reg.EdtDbName->mapToGlobal(QPoint(20, 10)))
                .save(out + "/context-menu-edit-box.png");
            menu->hide();
        }
        reg.hide();
        TFrmRegisterDb create;
        create.CreateMode = true;
        create.setWindowTitle("新建数据库");
        create.show();
        grab(create, "create-short" + suffix);
        create.bsSkinButton3Click();
        grab(create, "create-tall" + suffix);
        create.hide();
        TFormDbProperty props;
        props.EdtDbName->setText("商店");
        props.EdtDbFile->setText(QString::fromStdString(file));
        props.show();
        grab(props, "properties" + suffix);
        props.EdtPwdOld->setText(TFormDbProperty::PasswordPlaceholder);
        props.bsSkinButton3Click();
        props.CmbSynMode->setCurrentIndex(0);
        grab(props, "properties-security" + suffix);
        props.hide();
    }
    dialogSkins.SetSkinIndex(1);
    ShootGrownDialogs(form, db, grabScreen);
    form.resize(1100, 760);

    // The context menu of an open database.
    form.bsSkinTreeView1->setCurrentItem(db);
    bool handled = false;
    form.bsSkinTreeView1ContextPopup(form.bsSkinTreeView1->visualItemRect(db).center(), handled);
    ShotWithMenu(form, *form.bsSkinPopupMenu2,
                 form.bsSkinTreeView1->viewport()->mapToGlobal(form.bsSkinTreeView1->visualItemRect(db).center()))
        .save(out + "/context-menu-database.png");
    form.bsSkinPopupMenu2->hide();
    QTest::qWait(50);

    // A backup in progress: a database of random bytes, so that the gauge moves for a while.
    form.move(0, 0);
    db->Data<TKvSqliteDataBase>()->ExecSql("CREATE TABLE Blobs(b BLOB)");
    db->Data<TKvSqliteDataBase>()->ExecSql(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)"
        " INSERT INTO Blobs SELECT randomblob(8000) FROM n");
    TKvUiHooks hooks; // the backup pumps messages through them
    SetKvHooks(&hooks);
    bool shot = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!shot && ProgressForm && ProgressForm->bsSkinGauge1->value() >= 40) {
            shot = true;
            QPixmap shot = form.grab();
            QPainter painter(&shot);
            painter.drawPixmap(form.mapFromGlobal(ProgressForm->pos()), ProgressForm->grab());
            painter.end();
            shot.save(out + "/backup-in-progress.png");
        }
    });
    timer.start(1);
    uitest::TModalScript backupScript;
    backupScript.AcceptBox();
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *f = qobject_cast<TKvDialogFrm *>(&d);
        f->SetTypedName(QString::fromStdString(dbs.File("shop.bak")));
        f->OpenButtonClick();
        return f->result();
    });
    form.MenuBackDbClick();
    SetKvHooks(nullptr);
    return 0;
}
