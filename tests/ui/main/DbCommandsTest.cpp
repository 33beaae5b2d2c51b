// The database commands of the main window and its tree's context menu.
#include "MainWindowFixture.h"
#include "StatementTrace.h"
#include "UiTestSupport.h"
#include "XlsReadBack.h"
#include "model/ConfigFakes.h"
#include "model/AtomicFile.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/dialogs/FrmRegisterDb.h"
#include "ui/CommandGuard.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/look/KvSkinData.h"
#include "ui/look/KvIcons.h"
#include "ui/KvModal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace uitest;
using Names = std::vector<std::string>;
using configtest::Xpath;
using testsupport::Sqlite3Shell;

namespace {

// Object names of the tree's 32 context-menu items. The sets in the context-menu test are indices
// into this array: 0 is MenuRegDb, 4 MenuUnRegDb, 5 MenuOpenDb and 12 MenuExport.
const char *const PopupNames[32] = {"MenuRegDb",
                                    "MenuCreateDb",
                                    "MenuRefreshDb",
                                    "N9",
                                    "MenuUnRegDb",
                                    "MenuOpenDb",
                                    "MenuCloseDb",
                                    "N29",
                                    "MenuDbInfo",
                                    "MenuCompressDb",
                                    "MenuBackDb",
                                    "MenuRestoreDb",
                                    "MenuExport",
                                    "MenuRefreshTable",
                                    "MenuCreateTable",
                                    "MenuEditTable",
                                    "MenuClearTable",
                                    "MenuDelTable",
                                    "MenuReNameTable",
                                    "MenuRefreshView",
                                    "MenuDelView",
                                    "MenuCreateView",
                                    "MenuRefreshTrigger",
                                    "MenuDelTrigger",
                                    "MenuCreateTrigger",
                                    "N28",
                                    "N10",
                                    "N27",
                                    "N30",
                                    "N5",
                                    "N6",
                                    "N7"};

// The file dialog of a command: the given full path typed and accepted.
int TypeFile(QDialog &d, const QString &file)
{
    // A dialog of the wrong type fails the test and is rejected rather than cast to null;
    // otherwise the file dialog's own result after open is returned, which is what the command
    // sees.
    auto *f = qobject_cast<TKvDialogFrm *>(&d);
    EXPECT_NE(f, nullptr);
    if (!f)
        return QDialog::Rejected;
    f->SetTypedName(file);
    f->OpenButtonClick();
    return f->result();
}

QString Q(const std::string &s) { return QString::fromStdString(s); }

// A window with an open database (the sample schema) and a closed one.
class CommandsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so Dbs exists before both files are made and both
    // paths are set before F registers them as "open" and "closed"; moving F above them in the
    // class would break this. The open database is then opened through its menu command, and the
    // closed one is left closed.
    CommandsTest()
        : Open(TMainWindowFixture::MakeDb(Dbs, "open.db", SampleSchema)),
          Closed(TMainWindowFixture::MakeDb(Dbs, "closed.db", "create table c(a);")),
          F({{"open", Open}, {"closed", Closed}}, "ShowSysTable=\"True\" ShowMemoryDb=\"False\"")
    {
        // The root's children follow the order given to F: open first, closed second.
        OpenNode = static_cast<TKvTreeNode *>(F.Form->RootNode()->child(0));
        ClosedNode = static_cast<TKvTreeNode *>(F.Form->RootNode()->child(1));
        Tree()->setCurrentItem(OpenNode);
        F.Form->MenuOpenDbClick();
    }
    QTreeWidget *Tree() const { return F.Form->bsSkinTreeView1; }
    // Walks down from the open database one level per caption; an empty list gives OpenNode
    // itself.
    TKvTreeNode *Path(std::initializer_list<const char *> captions) const
    {
        TKvTreeNode *n = OpenNode;
        for (const char *c : captions) {
            Tree()->setCurrentItem(n); // fills table children lazily
            n = Child(n, c);
        }
        return n;
    }

    // The order of these members matters; see the constructor.
    testsupport::TempDir Dbs;
    std::string Open, Closed;
    TMainWindowFixture F;
    TKvTreeNode *OpenNode, *ClosedNode;
};

// For each kind of node, a right-click at its centre must make it current and show exactly the
// expected items, with the expected ones enabled; kinds with no menu report the popup as handled.
TEST_F(CommandsTest, ContextMenuShowsAndEnablesByNodeKind)
{
    F.Form->resize(900, 700);
    F.Form->show();
    struct Case {
        const char *what;
        std::function<QTreeWidgetItem *()> node;
        std::set<int> shown, enabled;
    };
    std::set<int> dbItems, openEnabled;
    // dbItems are indices 2 to 12, MenuRefreshDb through MenuExport. An open database enables all
    // but 4 and 5 (MenuUnRegDb and MenuOpenDb), and a closed one enables only those two.
    for (int i = 2; i <= 12; ++i)
        dbItems.insert(i);
    for (int i = 0; i < 32; ++i)
        if (i != 4 && i != 5)
            openEnabled.insert(i);
    // Cases run in this order on one window, so the second root case checks that the states set
    // for the closed database do not leak into the root's menu.
    const Case cases[] = {
        {"root", [&] { return F.Form->RootNode(); }, {0, 1}, {0, 1}},
        {"open database", [&] { return OpenNode; }, dbItems, openEnabled},
        {"closed database", [&] { return ClosedNode; }, dbItems, {4, 5}},
        {"root after a closed database", [&] { return F.Form->RootNode(); }, {0, 1}, {0, 1}},
        {"view folder", [&] { return Path({"视图"}); }, {19, 21}, {19, 21}},
        {"user-table folder", [&] { return Path({"用户表"}); }, {14}, {14}},
        {"user table",
         [&] {
             return Path({"用户表", "Person"});
         },
         {13, 15, 16, 17, 18, 28, 29},
         {13, 15, 16, 17, 18, 28, 29}},
        {"index folder",
         [&] {
             return Path({"用户表", "Person", "索引"});
         },
         {25, 27},
         {25, 27}},
        {"trigger folder",
         [&] {
             return Path({"用户表", "Person", "触发器"});
         },
         {22, 24},
         {22, 24}},
        {"index",
         [&] {
             return Path({"用户表", "Person", "索引", "PersonName"});
         },
         {26},
         {26}},
        {"trigger",
         [&] {
             return Path({"用户表", "Person", "触发器", "PersonLog"});
         },
         {23, 31},
         {23, 31}},
        {"system table",
         [&] {
             return Path({"系统表", "sqlite_master"});
         },
         {28},
         {28}},
        {"view",
         [&] {
             return Path({"视图", "Adults"});
         },
         {20, 28, 30},
         {20, 28, 30}},
        {"system-table folder: no menu", [&] { return Path({"系统表"}); }, {}, {}},
        {"column folder: no menu",
         [&] {
             return Path({"用户表", "Person", "字段"});
         },
         {},
         {}},
        {"column: no menu",
         [&] {
             return Path({"用户表", "Person", "字段", "Id integer"});
         },
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Nodes are fetched when their case runs, after the earlier cases, since Path changes the
        // selection as it walks.
        QTreeWidgetItem *node = c.node();
        ASSERT_NE(node, nullptr);
        // Parents are expanded and the node scrolled into view so that visualItemRect gives a
        // point on the node.
        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        Tree()->scrollToItem(node);
        bool handled = false;
        // handled comes back true exactly when no menu is shown.
        F.Form->bsSkinTreeView1ContextPopup(Tree()->visualItemRect(node).center(), handled);
        EXPECT_EQ(Tree()->currentItem(), node);
        EXPECT_EQ(handled, c.shown.empty());
        if (handled)
            continue;
        // Enabled states are checked only for the items that are shown.
        for (int i = 0; i < 32; ++i) {
            QAction *a = F.Form->Item(PopupNames[i]);
            EXPECT_EQ(a->isVisible(), c.shown.count(i) == 1) << PopupNames[i];
            if (c.shown.count(i)) {
                EXPECT_EQ(a->isEnabled(), c.enabled.count(i) == 1) << PopupNames[i];
            }
        }
    }
    bool handled = false;
    // A point three pixels above the bottom of the viewport, below the last visible item, so no
    // node is hit.
    F.Form->bsSkinTreeView1ContextPopup(QPoint(5, Tree()->viewport()->height() - 3), handled);
    EXPECT_TRUE(handled) << "empty space";
    // Every item but the separators and the export submenu runs a command (seen by cutting it off).
    for (const char *name : PopupNames) {
        if (std::string_view(name) != "N9" && std::string_view(name) != "N29" &&
            std::string_view(name) != "MenuExport") {
            // disconnect with a null receiver and method removes every connection of the signal
            // and returns true only if one existed, so each item must have been connected; this
            // runs last because it leaves the items dead.
            EXPECT_TRUE(QObject::disconnect(F.Form->Item(name), &QAction::triggered, nullptr, nullptr)) << name;
        }
    }
}

// The commands that need an open current database follow the tree's selection: a table inside the
// open database counts as open, while the closed database and the root do not.
TEST_F(CommandsTest, CommandStatesFollowTheCurrentDatabase)
{
    const char *const openOnly[] = {"TbtnUnRegDb",        "NUnRegDb", "MenuCloseDb", "TbtnCloseDb",
                                    "bsSkinSpeedButton7", "N25",      "N35"};
    // The root comes right after the closed database, whose states it keeps.
    for (auto [node, open] : {std::pair{static_cast<QTreeWidgetItem *>(Path({"用户表", "Log"})), true},
                              std::pair{static_cast<QTreeWidgetItem *>(ClosedNode), false},
                              std::pair{static_cast<QTreeWidgetItem *>(F.Form->RootNode()), false}}) {
        SCOPED_TRACE(node->text(0).toStdString());
        Tree()->setCurrentItem(node);
        for (const char *name : openOnly)
            EXPECT_EQ(F.Form->Item(name)->isEnabled(), open) << name;
        // The root keeps the states of the database before it.
        EXPECT_EQ(F.Form->Item("MenuOpenDb")->isEnabled(), !open);
    }
    // The export item of the context menu runs the two exports of the tools menu.
    QMenu *exports = F.Form->Item("MenuExport")->menu();
    ASSERT_NE(exports, nullptr);
    ASSERT_EQ(exports->actions().size(), 2);
    int excel = 0;
    // excel1 is the tools-menu item; counting its triggers shows that the first submenu action
    // fires it exactly once.
    QObject::connect(F.Form->Item("excel1"), &QAction::triggered, [&] { ++excel; });
    {
        // The export's own file dialog is cancelled.
        TKvModalRunnerScope runner([](QDialog &) { return int(QDialog::Rejected); });
        // The first export runs, and its file dialog is cancelled by the runner around it.
        exports->actions()[0]->trigger();
    }
    EXPECT_EQ(excel, 1);
    EXPECT_EQ(exports->actions()[1]->text(), "导出到xml");
}

TEST_F(CommandsTest, CreateAppliesTheSettingsInOrderBeforeTheNodeIsFilled)
{
    const std::string file = Dbs.File("新建数据库.db");
    testsupport::StatementTrace trace;
    QString title;
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *dialog = qobject_cast<TFrmRegisterDb *>(&d);
        title = dialog->windowTitle();
        EXPECT_TRUE(dialog->CreateMode);
        dialog->EdtDbFile->setText(Q(file));
        dialog->EdtDbName->setText("新库");
        dialog->bsSkinButton3Click();
        dialog->ChkAutoCompressDb->setChecked(true);
        dialog->CmbPageSize->setCurrentText("4096");
        dialog->EdtBufferPageCount->setText("8000");
        dialog->CmbSynMode->setCurrentIndex(2);
        dialog->CmbTmpMod->setCurrentIndex(2);
        dialog->CmbEncode->setCurrentIndex(0);
        dialog->bsSkinButton1Click();
        return dialog->result();
    });
    F.Form->TbtnCreateDbClick();
    EXPECT_EQ(title, "新建数据库");

    std::vector<std::string> pragmas;
    bool filledBeforeLast = false;
    for (const std::string &s : trace.Statements()) {
        if (s.rfind("PRAGMA ", 0) == 0 && s.find(" = ") != std::string::npos)
            pragmas.push_back(s);
        if (s.find("sqlite_master") != std::string::npos && pragmas.size() < 8)
            filledBeforeLast = true;
    }
    EXPECT_EQ(pragmas, (Names{"PRAGMA auto_vacuum = 1", "PRAGMA case_sensitive_like = 1", "PRAGMA page_size = 4096",
                              "PRAGMA default_cache_size = 8000", "PRAGMA synchronous = 2", "PRAGMA temp_store = 2",
                              "PRAGMA temp_store_directory = '';", "PRAGMA encoding = 'UTF-8';"}));
    EXPECT_FALSE(filledBeforeLast);

    // The new database is the third root child, after the fixture's two, and also the last combo
    // box entry.
    auto *node = static_cast<TKvTreeNode *>(F.Form->RootNode()->child(2));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Caption(), "新库");
    EXPECT_EQ(Captions(node), (Names{"系统表", "用户表", "视图"}));
    EXPECT_EQ(F.Form->bsSkinComboBoxEx1->itemText(F.Form->bsSkinComboBoxEx1->count() - 1), "新库");
    TKvSqliteDataBase *db = node->Data<TKvSqliteDataBase>();
    // A table is created so the file gets written before the sqlite3 shell reads the settings back
    // from it.
    ASSERT_TRUE(db->ExecSql("create table t(a)"));
    EXPECT_EQ(Sqlite3Shell(file, "PRAGMA page_size; PRAGMA auto_vacuum; PRAGMA default_cache_size;"),
              "4096\n1\n8000\n");
}

// Cancelling, or accepting a dialog whose buffer count is not a number, must leave no file and no
// new node.
TEST_F(CommandsTest, CreateCancelledOrMistypedMakesNothing)
{
    const std::string file = Dbs.File("never.db");
    // The runner returns its answer without pressing OK, so the dialog's own checks are bypassed
    // and the command meets "lots" itself; only the accepted run raises the message box.
    for (bool typo : {false, true}) {
        TModalScript script;
        if (typo)
            script.AcceptBox();
        TKvModalRunnerScope runner([&](QDialog &d) {
            auto *dialog = qobject_cast<TFrmRegisterDb *>(&d);
            dialog->EdtDbFile->setText(Q(file));
            dialog->EdtDbName->setText("never");
            dialog->EdtBufferPageCount->setText("lots");
            return typo ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        RunCommand([&] { F.Form->TbtnCreateDbClick(); });
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(F.Form->RootNode()->childCount(), 2);
        if (typo) {
            ASSERT_EQ(script.Boxes.size(), 1u);
            EXPECT_EQ(script.Boxes[0].Text, "“lots”不是有效的整数");
        }
    }
    // Creating over a registered file is refused with the pool's message.
    TModalScript script;
    // A third try names the already registered open.db; the refusal text comes from the pool.
    script.AcceptBox();
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *dialog = qobject_cast<TFrmRegisterDb *>(&d);
        dialog->EdtDbFile->setText(Q(Open));
        dialog->EdtDbName->setText("again");
        return int(QDialog::Accepted);
    });
    F.Form->TbtnCreateDbClick();
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_TRUE(script.Boxes[0].Text.contains("已经被注册")) << script.Boxes[0].Text.toStdString();
    // The Person table still answers with no rows, so the existing file was left as it was.
    EXPECT_EQ(Sqlite3Shell(Open, "select count(*) from Person;"), "0\n");
}

// A password with temporary files is refused while the dialog stays open, and nothing is made; once the
// pair is mended, every setting reaches the new database, its encoding included.
TEST_F(CommandsTest, CreateRefusesAnEncryptedDatabaseWithTemporaryFiles)
{
    // All in one run of the dialog: OK with a password and temporary files raises the refusal and
    // keeps the dialog open with no file written; switching to memory and pressing OK again
    // creates the database with the password and UTF-16le encoding.
    const std::string file = Dbs.File("密.db");
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *dialog = qobject_cast<TFrmRegisterDb *>(&d);
        dialog->EdtDbFile->setText(Q(file));
        dialog->EdtDbName->setText("密");
        dialog->bsSkinPasswordEdit1->setText("pw");
        dialog->bsSkinButton3Click();
        dialog->CmbEncode->setCurrentIndex(KvDb_Utf16le);
        dialog->CmbTmpMod->setCurrentIndex(Save_FILE);
        // The script is made inside the runner so that it catches the box raised by this OK.
        TModalScript refusal;
        refusal.AcceptBox();
        dialog->bsSkinButton1Click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(refusal.Boxes.size(), 1u);
        if (!refusal.Boxes.empty()) {
            EXPECT_EQ(refusal.Boxes[0].Text, QString::fromUtf8(KvDbMsg::KeyedTempStore));
        }
        EXPECT_FALSE(std::filesystem::exists(file));
        dialog->CmbTmpMod->setCurrentIndex(Save_Memory);
        dialog->bsSkinButton1Click();
        return dialog->result();
    });
    F.Form->TbtnCreateDbClick();
    auto *node = static_cast<TKvTreeNode *>(F.Form->RootNode()->child(2));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Caption(), "密");
    TKvSqliteDataBase *db = node->Data<TKvSqliteDataBase>();
    EXPECT_EQ(db->GetEncodeType(), KvDb_Utf16le);
    EXPECT_EQ(db->GetTmpTbSaveMod(), Save_Memory);
    EXPECT_EQ(db->Password(), "pw");
}

// Registering an existing file: the dialog is not in create mode and hides its grow button; the
// new node is the third child, becomes current, and lists the file's table r.
TEST_F(CommandsTest, RegisterFromTheDialog)
{
    const std::string file = TMainWindowFixture::MakeDb(Dbs, "reg.db", "create table r(a);");
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *dialog = qobject_cast<TFrmRegisterDb *>(&d);
        EXPECT_FALSE(dialog->CreateMode);
        EXPECT_FALSE(dialog->bsSkinButton3->isVisibleTo(dialog));
        dialog->EdtDbFile->setText(Q(file));
        dialog->EdtDbName->setText("reg");
        dialog->bsSkinButton1Click();
        return dialog->result();
    });
    F.Form->TbtnRegDbClick();
    auto *node = static_cast<TKvTreeNode *>(F.Form->RootNode()->child(2));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Caption(), "reg");
    EXPECT_EQ(Tree()->currentItem(), node);
    EXPECT_EQ(Captions(Child(node, "用户表")), Names{"r"});
}

// A path typed relative to the folder the program was started in is kept as the absolute path of the file
// it opened: the next start reads relative paths in the program folder, where it would name another file.
TEST_F(CommandsTest, ARelativeTypedPathIsKeptAsTheFileItOpened)
{
    // Register types a file that exists, and create types a new one; both names are typed relative
    // to Dbs, which is the working folder inside the block below.
    TMainWindowFixture::MakeDb(Dbs, "typed.db", "create table t(a);");
    const struct {
        const char *command, *file, *name;
    } cases[] = {{"TbtnRegDb", "typed.db", "typed"}, {"TbtnCreateDb", "created.db", "created"}};
    {
        const testsupport::TWorkingFolder started(Dbs.Path());
        for (const auto &c : cases) {
            TModalScript script;
            // The handler types the relative path and the name key by key and clicks OK; a
            // Pending() of zero shows that it ran.
            script.On<TFrmRegisterDb>([&](TFrmRegisterDb *dialog) {
                QTest::keyClicks(dialog->EdtDbFile, c.file);
                QTest::keyClicks(dialog->EdtDbName, c.name);
                dialog->bsSkinButton1->click();
            });
            F.Form->Item(c.command)->trigger();
            EXPECT_EQ(script.Pending(), 0u) << c.command;
        }
    }
    // Both are released, form first, and only then is Config.cfg read, so the check sees what they
    // left on disk.
    F.Form.reset();
    F.Module.reset();
    // Each entry's DbFile must be the absolute path inside Dbs, not the typed name.
    for (const auto &c : cases)
        EXPECT_EQ(Xpath(F.Dir.File("Config.cfg"), "string(//Database[@DbName='" + std::string(c.name) + "']/@DbFile)"),
                  Dbs.File(c.file));
}

// The two dialogs that grow, opened by their commands over a main window in the lower half of the screen
// (so that each opens low), move up as far as needed to keep their frame, 确定 and 取消 included, inside
// the work area of their screen. ctest runs this case once more on a 1366x768 screen under a window manager
// (ui_grown_dialogs_1366x768), where the frames are real.
TEST_F(CommandsTest, GrownDialogsStayOnTheirScreen)
{
    TKvFormMain &form = *F.Form;
    const QRect work = form.screen()->availableGeometry();
    form.setWindowState(Qt::WindowNoState);
    // The window fills the lower half of the work area, so a dialog over it opens low.
    form.setGeometry(work.left(), work.top() + work.height() / 2, work.width(), work.height() / 2);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Under a window manager a window is only where it stays once it has its frame. The frame is asked of
    // the window system's window each time: a widget keeps what it learnt of its frame until it moves, and
    // the manager may frame it without moving it.
    const bool framedByManager = QGuiApplication::platformName() == "xcb";
    const auto frameOf = [](const QWidget &w) { return w.windowHandle()->frameGeometry(); };
    // Off xcb this is always true; on xcb it turns true once the frame differs from the window's
    // geometry, that is once the manager has added its decorations.
    const auto framed = [framedByManager, frameOf](const QWidget &w) {
        return !framedByManager || frameOf(w) != w.windowHandle()->geometry();
    };
    ASSERT_TRUE(WaitUntil([&] { return framed(form); }, 10000));
    // A top-level window is judged by its frame, and a child widget by its own rectangle mapped to
    // global coordinates.
    const auto inside = [&](const QWidget &w) {
        const QRect area = w.screen()->availableGeometry();
        const QRect frame = w.window() == &w ? frameOf(w) : QRect(w.mapToGlobal(QPoint()), w.size());
        return area.contains(frame);
    };
    // Text for failure messages: the frame's rows against the work area's rows.
    const auto where = [frameOf](const QWidget &w) {
        const QRect f = frameOf(w), area = w.screen()->availableGeometry();
        return QString("frame %1..%2 in a work area %3..%4")
            .arg(f.top())
            .arg(f.bottom())
            .arg(area.top())
            .arg(area.bottom())
            .toStdString();
    };
    const struct {
        QString Title;
        std::function<void()> Run;
    } commands[] = {
        {"新建数据库", [&] { form.TbtnCreateDbClick(); }},
        {"数据库属性", [&] { form.bsSkinSpeedButton7Click(); }},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.Title.toStdString());
        bool ran = false;
        TKvModalRunnerScope runner([&](QDialog &d) {
            ran = true;
            EXPECT_EQ(d.windowTitle(), c.Title);
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            EXPECT_TRUE(WaitUntil([&] { return framed(d); }, 10000));
            // Where a window manager first puts it is its own choice, and it may still move it: the dialog is
            // put low, its frame on the bottom of the work area, and stands there before it grows.
            const QRect area = d.screen()->availableGeometry();
            // For a top-level window move places the frame's top-left, so the top is area.bottom()
            // + 1 minus the frame height: with a work area ending at row 767 and a frame 300 high,
            // the frame takes rows 468 to 767, which the next line waits for.
            d.move(frameOf(d).left(), area.bottom() + 1 - frameOf(d).height());
            EXPECT_TRUE(WaitUntil([&] { return frameOf(d).bottom() == area.bottom(); }, 10000)) << where(d);
            // Height and frame top before growing, to compare against once grown and once shrunk.
            const int shortHeight = d.height(), shortTop = frameOf(d).top();
            // bsSkinButton3 grows both dialogs, and clicking it again shrinks them.
            auto *grow = d.findChild<QPushButton *>("bsSkinButton3");
            grow->click();
            EXPECT_GT(d.height(), shortHeight);
            // Grown where it stood, the dialog would reach past the bottom of the work area.
            EXPECT_GT(shortTop + frameOf(d).height(), d.screen()->availableGeometry().bottom() + 1);
            EXPECT_TRUE(WaitUntil([&] { return inside(d); }, 10000)) << where(d);
            // bsSkinButton1 and bsSkinButton2 are 确定 and 取消; each must be shown and lie in the
            // work area.
            for (const char *name : {"bsSkinButton1", "bsSkinButton2"}) {
                auto *button = d.findChild<QPushButton *>(name);
                EXPECT_TRUE(button->isVisible()) << name;
                EXPECT_TRUE(inside(*button)) << name;
            }
            // Shrunk again it need not move back down, but it stays on the screen.
            grow->click();
            EXPECT_EQ(d.height(), shortHeight);
            EXPECT_TRUE(WaitUntil([&] { return inside(d); }, 10000)) << where(d);
            // Rejected, so the command changes nothing and the next command starts from the same
            // window.
            return int(QDialog::Rejected);
        });
        c.Run();
        EXPECT_TRUE(ran);
    }
}

// A keyed database with page size 2048 and one row is added as the third node. Its properties
// dialog must show its settings and refuse temporary files while keyed, then write synchronous
// FULL, memory storage and the new password.
TEST_F(CommandsTest, PropertiesFilledFromTheDatabaseAndWrittenBack)
{
    const std::string file = Dbs.File("keyed.db");
    TKvSqliteDataBase *db = F.Form->CreateDatabase(file, "keyed", "old");
    ASSERT_NE(db, nullptr);
    db->PutPageSize(2048);
    ASSERT_TRUE(db->ExecSql("create table k(a)"));
    ASSERT_TRUE(db->ExecSql("insert into k values (5)"));
    F.Form->AddDatabaseNode(db);
    Tree()->setCurrentItem(F.Form->RootNode()->child(2));
    const std::string tmp = Dbs.Path();

    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *p = qobject_cast<TFormDbProperty *>(&d);
        EXPECT_EQ(p->EdtDbName->text(), "keyed");
        EXPECT_EQ(p->EdtDbFile->text(), Q(file));
        EXPECT_EQ(p->bsSkinEdit2->text(), "2048");
        EXPECT_EQ(p->EdtBufferPageCount->text(), "-2000"); // the engine's default: 2000 KiB
        EXPECT_EQ(p->CmbSynMode->currentIndex(), 1);
        EXPECT_EQ(p->CmbTmpMod->currentIndex(), 2); // a keyed connection keeps temporary storage in memory
        EXPECT_EQ(p->CmbEncode->currentText(), "UTF-8");
        EXPECT_FALSE(p->ChkAutoCompressDb->isChecked());
        EXPECT_EQ(p->EdtPwdOld->text(), "VelqorVelqorVelqor");
        EXPECT_FALSE(p->EdtDbName->isEnabled());
        // Synchronous index 2 is read back below as Syn_Full.
        p->CmbSynMode->setCurrentIndex(2);
        p->CmbTmpMod->setCurrentIndex(1);
        EXPECT_TRUE(p->EdtTmpPath->isEnabled());
        p->EdtTmpPath->setText(Q(tmp));
        // The security part is opened and the key given at creation typed as the old password,
        // with the new one entered twice.
        p->bsSkinButton3Click();
        p->EdtPwdOld->setText("old");
        p->EdtNewPwd->setText("new");
        p->EdtPwdNew->setText("new");
        // Temporary files of an encrypted database would hold its pages decrypted: refused, saying why.
        TModalScript refusal;
        refusal.AcceptBox();
        p->bsSkinButton1Click();
        EXPECT_EQ(p->result(), QDialog::Rejected);
        EXPECT_EQ(refusal.Boxes.size(), 1u);
        if (!refusal.Boxes.empty()) {
            EXPECT_EQ(refusal.Boxes[0].Text, QString::fromUtf8(KvDbMsg::KeyedTempStore));
        }
        // Switching to memory storage lets the second OK through.
        p->CmbTmpMod->setCurrentIndex(2);
        p->bsSkinButton1Click();
        return p->result();
    });
    F.Form->bsSkinSpeedButton7Click();
    EXPECT_EQ(db->GetsynchronousMod(), Syn_Full);
    EXPECT_EQ(db->GetTmpTbSaveMod(), Save_Memory);
    // The model itself refuses file storage for the keyed database with the same message, and
    // reads Save_DEFAULT back as Save_Memory.
    EXPECT_EQ(testsupport::MessageOf([&] { db->PutTmpTbSaveMod(Save_FILE); }), KvDbMsg::KeyedTempStore);
    db->PutTmpTbSaveMod(Save_DEFAULT);
    EXPECT_EQ(db->GetTmpTbSaveMod(), Save_Memory);
    EXPECT_EQ(db->Password(), "new");
    // Reopened: the shell cannot read it, the engine with the new key can, with the old one cannot.
    ASSERT_TRUE(db->Close());
    // Closed, the file is not readable by the plain sqlite3 shell.
    EXPECT_NE(Sqlite3Shell(file, "select count(*) from k;").find("not a database"), std::string::npos);
    // PutHasPwd(true) is set before each attempt, so both opens are tried as keyed: the old key
    // fails, the new one opens the file and can write.
    db->PutHasPwd(true);
    EXPECT_FALSE(db->Open("old"));
    db->PutHasPwd(true);
    EXPECT_TRUE(db->Open("new"));
    EXPECT_TRUE(db->ExecSql("insert into k values (6)"));
}

// Backup writes through the save dialog and reports with one box; the progress window is gone by
// the time the command returns.
TEST_F(CommandsTest, BackupAndRestoreThroughTheWindow)
{
    const std::string back = Dbs.File("open.bak");
    Tree()->setCurrentItem(OpenNode);
    TModalScript script;
    script.AcceptBox();
    QString title;
    {
        TKvModalRunnerScope runner([&](QDialog &d) {
            title = d.windowTitle();
            return TypeFile(d, Q(back));
        });
        F.Form->MenuBackDbClick();
    }
    EXPECT_EQ(title, "保存对话框");
    EXPECT_EQ(ProgressForm, nullptr);
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, "备份完成");
    ASSERT_TRUE(std::filesystem::exists(back));

    // Restore after a change: the tree shows the restored tables again.
    TKvSqliteDataBase *db = OpenNode->Data<TKvSqliteDataBase>();
    // Dropping the view and refreshing empties the view folder, so its return after the restore
    // shows the backup was applied.
    ASSERT_TRUE(db->ExecSql("drop view Adults"));
    F.Form->MenuRefreshDbClick();
    EXPECT_EQ(Captions(Child(OpenNode, "视图")), Names{});
    // The question comes first: "是" restores.
    TModalScript restoreScript;
    // Two acceptances: the confirmation question, then the completion box.
    restoreScript.AcceptBox().AcceptBox();
    {
        TKvModalRunnerScope runner([&](QDialog &d) {
            title = d.windowTitle();
            return TypeFile(d, Q(back));
        });
        F.Form->MenuRestoreDbClick();
    }
    EXPECT_EQ(title, "打开对话框");
    EXPECT_EQ(ProgressForm, nullptr);
    ASSERT_EQ(restoreScript.Boxes.size(), 2u);
    // The question names the backup's full path and the database's name.
    EXPECT_EQ(restoreScript.Boxes[0].Text,
              "确定要用备份文件“" + Q(back) + "”还原数据库“open”吗？数据库现有的内容将被替换，此操作不可撤销。");
    EXPECT_EQ(restoreScript.Boxes[1].Text, "还原完成");
    EXPECT_EQ(Captions(Child(OpenNode, "视图")), Names{"Adults"});

    // Not a backup: the model's message, the progress window gone, the database as it was.
    const std::string text = Dbs.File("text.bak");
    // A text file given as a backup: after the question, the second box starts with "备份文件已损坏", and
    // the view still exists, so the database was not touched.
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(text, "no backup", error));
    TModalScript badScript;
    badScript.AcceptBox().AcceptBox();
    {
        TKvModalRunnerScope runner([&](QDialog &d) { return TypeFile(d, Q(text)); });
        RunCommand([&] { F.Form->MenuRestoreDbClick(); });
    }
    EXPECT_EQ(ProgressForm, nullptr);
    ASSERT_EQ(badScript.Boxes.size(), 2u);
    EXPECT_TRUE(badScript.Boxes[1].Text.startsWith("备份文件已损坏")) << badScript.Boxes[1].Text.toStdString();
    EXPECT_TRUE(db->ExecSql("select * from Adults"));
}

// N35 writes a documentation workbook of the current database through the save dialog; read back,
// it has a sheet for each user table, named Person and Log in the order of the tree.
TEST_F(CommandsTest, DocumentationWorkbookOfTheCurrentDatabase)
{
    const std::string xls = Dbs.File("doc.xls");
    Tree()->setCurrentItem(OpenNode);
    QString title;
    TKvModalRunnerScope runner([&](QDialog &d) {
        title = d.windowTitle();
        return TypeFile(d, Q(xls));
    });
    F.Form->Item("N35")->trigger();
    EXPECT_EQ(title, "保存对话框");
    const testsupport::TXlrdBook book = testsupport::ReadXls(xls);
    EXPECT_EQ(book.Error, "");
    EXPECT_EQ(book.SheetNames(), (Names{"Person", "Log"}));
}

// Unregistering while a column folder deep in the open database is selected must still find that
// database, emit DatabaseUnregistering once for it, and remove its node, its pool entry and its
// combo box entry.
TEST_F(CommandsTest, UnregisterWithADeepSelectionLeavesNothingBehind)
{
    TKvSqliteDataBase *db = OpenNode->Data<TKvSqliteDataBase>();
    std::vector<TKvSqliteDataBase *> told;
    QObject::connect(F.Form.get(), &TKvFormMain::DatabaseUnregistering,
                     [&](TKvSqliteDataBase *d) { told.push_back(d); });
    Tree()->setCurrentItem(Path({"用户表", "Person", "字段"}));
    ASSERT_EQ(F.Form->CurrentDb(), db);
    F.Form->Item("TbtnUnRegDb")->trigger();
    EXPECT_EQ(told, std::vector<TKvSqliteDataBase *>{db});
    EXPECT_EQ(F.Form->RootNode()->childCount(), 1);
    EXPECT_EQ(F.Module->Pool().DbCount(), 1);
    EXPECT_EQ(F.Form->bsSkinComboBoxEx1->count(), 1);
    EXPECT_EQ(F.Form->bsSkinComboBoxEx1->itemText(0), "closed");
    EXPECT_NE(F.Form->CurrentDb(), db);
    // The current node is the current database's own (none without a current database).
    TKvSqliteDataBase *current = F.Form->CurrentDb();
    TKvTreeNode *own = nullptr;
    // Finds the root child whose database is the current one; with no current database the loop
    // does not run and own stays null.
    for (int i = 0; current && i < F.Form->RootNode()->childCount(); ++i)
        if (auto *n = static_cast<TKvTreeNode *>(F.Form->RootNode()->child(i)); n->Data<TKvSqliteDataBase>() == current)
            own = n;
    EXPECT_EQ(own == nullptr, current == nullptr);
    EXPECT_EQ(F.Form->CurrentDbNode(), own);
    // The root selected afterwards does not bring the freed database back.
    Tree()->setCurrentItem(F.Form->RootNode());
    EXPECT_NE(F.Form->CurrentDb(), db);
    // The properties button stays disabled with no database behind the root.
    EXPECT_FALSE(F.Form->Item("bsSkinSpeedButton7")->isEnabled());

    // The closed one goes from the context menu.
    Tree()->setCurrentItem(ClosedNode);
    F.Form->Item("MenuUnRegDb")->trigger();
    // Once the closed one goes too, tree, combo box and current database are all empty.
    EXPECT_EQ(F.Form->RootNode()->childCount(), 0);
    EXPECT_EQ(F.Form->bsSkinComboBoxEx1->count(), 0);
    EXPECT_EQ(F.Form->CurrentDb(), nullptr);
}

// Before the refresh 系统表 is collapsed while 用户表 and 视图 are open, with a column folder selected.
// Afterwards 系统表 and 用户表 keep their states, 视图 comes back collapsed, the new table Added is listed
// last and the database node becomes current.
TEST_F(CommandsTest, RefreshKeepsTheFirstTwoFoldersOpen)
{
    Child(OpenNode, "系统表")->setExpanded(false);
    Child(OpenNode, "用户表")->setExpanded(true);
    Child(OpenNode, "视图")->setExpanded(true);
    Tree()->setCurrentItem(Path({"用户表", "Person", "字段"}));
    TKvSqliteDataBase *db = OpenNode->Data<TKvSqliteDataBase>();
    ASSERT_TRUE(db->ExecSql("create table Added(a)"));
    F.Form->MenuRefreshDbClick();
    EXPECT_TRUE(OpenNode->isExpanded());
    EXPECT_FALSE(Child(OpenNode, "系统表")->isExpanded());
    EXPECT_TRUE(Child(OpenNode, "用户表")->isExpanded());
    EXPECT_FALSE(Child(OpenNode, "视图")->isExpanded());
    EXPECT_EQ(Captions(Child(OpenNode, "用户表")), (Names{"Person", "Log", "Added"}));
    EXPECT_EQ(Tree()->currentItem(), OpenNode);
}

// Compacting the open database reports success, while the memory database, added as the third
// node, is refused; both boxes are accepted in that order.
TEST_F(CommandsTest, CompactReportsAndTheMemoryDatabaseIsRefused)
{
    TModalScript script;
    script.AcceptBox().AcceptBox();
    Tree()->setCurrentItem(OpenNode);
    F.Form->Item("MenuCompressDb")->trigger();
    TKvSqliteDataBase *memory = F.Module->Pool().MemoryDb();
    F.Form->AddDatabaseNode(memory);
    Tree()->setCurrentItem(F.Form->RootNode()->child(2));
    F.Form->Item("MenuCompressDb")->trigger();
    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[0].Text, "压缩数据库成功");
    EXPECT_EQ(script.Boxes[1].Text, "内存数据库不可收缩");
}

// Unregistering the memory database is refused with a box, and all three nodes stay.
TEST_F(CommandsTest, UnregisteringTheMemoryDatabaseSaysWhyNot)
{
    TKvSqliteDataBase *memory = F.Module->Pool().MemoryDb();
    F.Form->AddDatabaseNode(memory);
    Tree()->setCurrentItem(F.Form->RootNode()->child(2));
    ASSERT_EQ(F.Form->CurrentDb(), memory);
    TModalScript script;
    script.AcceptBox();
    F.Form->Item("TbtnUnRegDb")->trigger();
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, "内存数据库不能注销");
    EXPECT_EQ(F.Form->RootNode()->childCount(), 3);
}

} // namespace
