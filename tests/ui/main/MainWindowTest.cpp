/*
 * Drives the main window through its start, its object tree, its database commands and its look,
 * and checks what each shows. Each test builds a TMainWindowFixture from registered databases,
 * given as caption and file, and configuration flags, then calls the form's handlers directly or
 * clicks through the tree drivers. TOpened registers one database, opens it and fills its node, so
 * tree tests start from open folders. Modal boxes are answered by a TModalScript created before
 * the call that shows them. Files are changed by the sqlite3 shell to show what the window reads
 * again and what it keeps.
 */
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "model/ConfigFakes.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvIcons.h"
#include "ui/KvUiDataModule.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using configtest::Xpath;
using namespace uitest;
using Names = std::vector<std::string>;

namespace {

// Cache keys match only when the node holds the very icon TreeImage hands out or a copy of it; an
// icon built anew from the same picture would not match.
bool HasImage(const QTreeWidgetItem *node, int image)
{
    return node->icon(0).cacheKey() == TreeImage(image).cacheKey();
}

TEST(MainWindowStart, NodesOfTheMemoryAndTheRegisteredDatabases)
{
    testsupport::TempDir dbs;
    const std::string a = TMainWindowFixture::MakeDb(dbs, "a.db", "CREATE TABLE t(x);");
    const std::string b = TMainWindowFixture::MakeDb(dbs, "b.db", "CREATE TABLE t(x);");
    // Each row gives the configuration flags and the captions the root must show; "bee" stays
    // ahead of "ant" because the registration order is kept, not sorted.
    struct {
        const char *flags;
        Names nodes;
    } const cases[] = {
        {"ShowMemoryDb=\"True\" SaveAllRegDbInfo=\"True\"", {"Memory", "bee", "ant"}},
        {"ShowMemoryDb=\"False\" SaveAllRegDbInfo=\"True\"", {"bee", "ant"}},
        {"ShowMemoryDb=\"False\" SaveAllRegDbInfo=\"False\"", {}},
    };
    for (const auto &c : cases) {
        TMainWindowFixture f({{"bee", b}, {"ant", a}}, c.flags);
        TKvTreeNode *root = f.Form->RootNode();
        EXPECT_EQ(root->text(0), "数据库对象列表");
        EXPECT_EQ(Captions(root), c.nodes) << c.flags;
        // The configuration's list is emptied either way, so the save writes the pool.
        EXPECT_TRUE(f.Module->Config().RegisteredDbs().empty());
        // The combo box holds one entry per node and selects the last; with no nodes it has no
        // entries and its index is -1.
        EXPECT_EQ(f.Form->bsSkinComboBoxEx1->count(), static_cast<int>(c.nodes.size()));
        EXPECT_EQ(f.Form->bsSkinComboBoxEx1->currentIndex(), static_cast<int>(c.nodes.size()) - 1);
        // Memory must come first, already open with its three folders; every registered database
        // starts closed, with an expand mark but no children loaded.
        for (int i = 0; i < root->childCount(); ++i) {
            auto *node = static_cast<TKvTreeNode *>(root->child(i));
            if (node->text(0) == "Memory") {
                EXPECT_EQ(i, 0);
                EXPECT_TRUE(HasImage(node, ImgDbOpen));
                EXPECT_EQ(Captions(node), (Names{"系统表", "用户表", "视图"}));
            } else {
                EXPECT_TRUE(HasImage(node, ImgDbClosed));
                EXPECT_TRUE(node->HasChildrenMark());
                EXPECT_EQ(node->childCount(), 0);
            }
        }
    }
}

// Database paths that Config.cfg holds relative to the program folder are written back as they were read,
// so that the folder can move together with its databases.
TEST(MainWindowStart, RelativeDatabasePathsAreWrittenBackAsTheyWereRead)
{
    // One path below the program folder, one absolute, and one that climbs above the folder, each
    // of which must come back unchanged.
    const Names files = {"data/rel.db", "/srv/data/abs.db", "../up.db"};
    TMainWindowFixture f({{"rel", files[0]}, {"abs", files[1]}, {"up", files[2]}});
    // Config.cfg is read only after the form and then the module are destroyed, the point at which
    // the saved configuration is expected on disk.
    f.Form.reset();
    f.Module.reset();
    Names saved;
    // XPath positions count from 1, so i runs from 1 to the number of files.
    for (size_t i = 1; i <= files.size(); ++i)
        saved.push_back(Xpath(f.Dir.File("Config.cfg"), "string(//Database[" + std::to_string(i) + "]/@DbFile)"));
    EXPECT_EQ(saved, files);
}

// Config.cfg and the engine library are read from the program folder only: when it cannot be found, the
// program says so and stops instead of taking them from the folder it was started in.
TEST(MainWindowStart, WithoutTheProgramFolderTheProgramStops)
{
    testsupport::TempDir dir;
    // The link "exe" names a program path inside the temporary folder; "missing" is neither a link
    // nor a file, the case in which the folder cannot be found.
    std::filesystem::create_symlink(dir.File("bin/Orvandel"), dir.File("exe"));
    const struct {
        std::string link;
        bool found;
    } cases[] = {{dir.File("exe"), true}, {dir.File("missing"), false}};
    for (const auto &c : cases) {
        TModalScript script;
        // Only the failing case shows a box, and it must be accepted for the call to return.
        if (!c.found)
            script.AcceptBox();
        EXPECT_EQ(KvProgramFolderFound(c.link), c.found) << c.link;
        ASSERT_EQ(script.Boxes.size(), c.found ? 0u : 1u) << c.link;
        if (!c.found) {
            const QString text = script.Boxes[0].Text;
            EXPECT_TRUE(text.startsWith(QString::fromStdString("无法确定程序所在的文件夹（“" + c.link + "”：")))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith("），程序无法启动：配置文件和SQLite动态库只从该文件夹读取。"))
                << text.toStdString();
        }
    }
}

struct TOpened {
    TMainWindowFixture Fixture;
    TKvTreeNode *DbNode;
    TKvSqliteDataBase *Db;
    // The fixture registers one database, "people"; the constructor opens it and fills its node
    // before any test looks at the tree.
    TOpened(const std::string &file, const char *flags) : Fixture({{"people", file}}, flags)
    {
        DbNode = static_cast<TKvTreeNode *>(Fixture.Form->RootNode()->child(0));
        Db = DbNode->Data<TKvSqliteDataBase>();
        Db->Open();
        Fixture.Form->FillDatabaseNode(DbNode);
    }
    // Follows captions from the database node down; a caption missing anywhere along the path
    // gives null, which tests use to show that a folder does not exist yet.
    TKvTreeNode *Node(std::initializer_list<QString> path)
    {
        QTreeWidgetItem *n = DbNode;
        for (const QString &c : path)
            n = Child(n, c);
        return static_cast<TKvTreeNode *>(n);
    }
    // Making a node current is what makes the form load its children.
    void Select(TKvTreeNode *node) { Fixture.Form->bsSkinTreeView1->setCurrentItem(node); }
};

TEST(ObjectTree, FoldersOfAnOpenDatabaseFollowShowSysTable)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    struct {
        const char *flags;
        Names folders;
    } const cases[] = {
        {"ShowSysTable=\"True\"", {"系统表", "用户表", "视图"}},
        {"ShowSysTable=\"False\"", {"用户表", "视图"}},
    };
    for (const auto &c : cases) {
        TOpened o(file, c.flags);
        EXPECT_TRUE(HasImage(o.DbNode, ImgDbOpen));
        EXPECT_EQ(Captions(o.DbNode), c.folders) << c.flags;
        EXPECT_EQ(Captions(o.Node({"用户表"})), (Names{"Person", "Log"}));
        EXPECT_EQ(Captions(o.Node({"视图"})), (Names{"Adults"}));
        // The system folder exists only under ShowSysTable="True"; otherwise the lookup gives null
        // and the check is skipped.
        if (TKvTreeNode *sys = o.Node({"系统表"})) {
            EXPECT_EQ(Captions(sys), (Names{"sqlite_master", "sqlite_temp_master"}));
        }
        EXPECT_EQ(o.Fixture.Form->ViewFolderNode(), o.Node({"视图"}));
    }
}

TEST(ObjectTree, ChildrenOfTablesViewsAndSystemTables)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    TOpened o(file, "ShowSysTable=\"True\"");
    // Each row gives the path of a node, its folders, its column captions as "name type" and the
    // icon of each column; view columns carry no type, so their captions end with a space.
    struct {
        std::initializer_list<QString> path;
        Names children;
        Names fields;
        std::vector<int> images;
    } const cases[] = {
        {{"用户表", "Person"},
         {"字段", "索引", "触发器"},
         {"Id integer", "Name text", "Age int"},
         {ImgKeyColumn, ImgColumn, ImgColumn}},
        {{"用户表", "Log"}, {"字段", "索引", "触发器"}, {"Msg text", "Code int"}, {ImgColumn, ImgKeyColumn}},
        {{"视图", "Adults"}, {"字段"}, {"Name ", "Age "}, {ImgColumn, ImgColumn}},
        {{"系统表", "sqlite_master"}, {"字段"}, {}, {}},
    };
    for (const auto &c : cases) {
        TKvTreeNode *node = o.Node(c.path);
        ASSERT_NE(node, nullptr);
        // Tables and views both carry TKvSqliteTable data; IsView decides which icon is expected.
        EXPECT_TRUE(HasImage(node, node->Data<TKvSqliteTable>()->IsView() ? ImgView : ImgTable));
        EXPECT_TRUE(node->HasChildrenMark());
        o.Select(node);
        // The trace names the object, the second caption of the path.
        EXPECT_EQ(Captions(node), c.children) << c.path.begin()[1].toStdString();
        TKvTreeNode *fields = static_cast<TKvTreeNode *>(Child(node, "字段"));
        if (!c.fields.empty()) {
            EXPECT_EQ(Captions(fields), c.fields);
            for (size_t i = 0; i < c.images.size(); ++i)
                EXPECT_TRUE(HasImage(fields->child(static_cast<int>(i)), c.images[i])) << i;
        }
    }
    // The expand marks of the index and trigger folders come from the counts.
    EXPECT_TRUE(o.Node({"用户表", "Person", "索引"})->HasChildrenMark());
    // Person has a trigger and Log has none, so only Person's trigger folder is marked.
    EXPECT_TRUE(o.Node({"用户表", "Person", "触发器"})->HasChildrenMark());
    EXPECT_FALSE(o.Node({"用户表", "Log", "触发器"})->HasChildrenMark());
}

TEST(ObjectTree, UnfoldingATableFillsItsIndexAndTriggerFoldersFromOneLookAtTheSchema)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    TOpened o(file, "");
    TKvTreeNode *person = o.Node({"用户表", "Person"});
    // Expansion alone, without a selection, has to fill the table's folders.
    person->setExpanded(true);
    // The folders hold their objects before they are opened.
    TKvTreeNode *indexes = o.Node({"用户表", "Person", "索引"});
    TKvTreeNode *triggers = o.Node({"用户表", "Person", "触发器"});
    EXPECT_EQ(Captions(indexes), (Names{"PersonName"}));
    EXPECT_EQ(Captions(triggers), (Names{"PersonLog"}));
    EXPECT_NE(static_cast<TKvTreeNode *>(indexes->child(0))->Data<TKvSqliteIndex>(), nullptr);
    // Refreshing the table reads its lists again: a change behind the program's back shows.
    testsupport::Sqlite3Shell(file, "CREATE INDEX PersonAge ON Person(Age);");
    o.Select(person);
    o.Fixture.Form->MenuRefreshTableClick();
    EXPECT_EQ(Captions(o.Node({"用户表", "Person", "索引"})), (Names{"PersonName", "PersonAge"}));
}

TEST(ObjectTree, ColumnsAreReadOnceEmptyFoldersOnEveryVisit)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    TOpened o(file, "");
    TKvTreeNode *log = o.Node({"用户表", "Log"});
    o.Select(log);
    TKvTreeNode *triggers = o.Node({"用户表", "Log", "触发器"});
    o.Select(triggers);
    // Log has no trigger, so its folder stays empty on the first visit.
    EXPECT_EQ(triggers->childCount(), 0);
    TKvTreeNode *indexes = o.Node({"用户表", "Person", "索引"});
    ASSERT_EQ(indexes, nullptr); // Person's children do not exist until it is visited

    // Changed behind the program's back.
    testsupport::Sqlite3Shell(file, "ALTER TABLE Log ADD COLUMN Extra TEXT;"
                                    "CREATE TRIGGER LogLater AFTER DELETE ON Log BEGIN SELECT 1; END;");
    // Leaving Log and coming back is the second visit.
    o.Select(o.DbNode);
    o.Select(log);
    // Columns were read on the first visit, so the column added by the shell does not appear.
    EXPECT_EQ(Captions(Child(log, "字段")), (Names{"Msg text", "Code int"}));
    o.Select(triggers);
    // The trigger folder, empty before, is read again on this visit and shows the new trigger.
    EXPECT_EQ(Captions(triggers), (Names{"LogLater"}));
    EXPECT_TRUE(HasImage(triggers->child(0), ImgTrigger));
    EXPECT_NE(static_cast<TKvTreeNode *>(triggers->child(0))->Data<TKvSqliteTrigger>(), nullptr);
}

TEST(ObjectTree, CurrentDatabaseFollowsSelectionAndExpansion)
{
    testsupport::TempDir dbs;
    const std::string a = TMainWindowFixture::MakeDb(dbs, "a.db", SampleSchema);
    const std::string b = TMainWindowFixture::MakeDb(dbs, "b.db", SampleSchema);
    TMainWindowFixture f({{"ant", a}, {"bee", b}}, "");
    TKvFormMain &form = *f.Form;
    // No database is current until a node below one is selected or expanded.
    EXPECT_EQ(form.CurrentDb(), nullptr);
    auto *ant = static_cast<TKvTreeNode *>(form.RootNode()->child(0));
    auto *bee = static_cast<TKvTreeNode *>(form.RootNode()->child(1));
    ant->Data<TKvSqliteDataBase>()->Open();
    form.FillDatabaseNode(ant);
    auto *person = Child(Child(ant, "用户表"), "Person");
    form.bsSkinTreeView1->setCurrentItem(person);
    EXPECT_EQ(form.CurrentDb(), ant->Data<TKvSqliteDataBase>());
    EXPECT_EQ(form.CurrentDbNode(), ant);
    form.bsSkinTreeView1->setCurrentItem(form.RootNode());
    // Selecting the root leaves the last current database in place.
    EXPECT_EQ(form.CurrentDb(), ant->Data<TKvSqliteDataBase>());
    // Expanding another database's node makes it current while the selection stays.
    bee->setExpanded(true);
    EXPECT_EQ(form.CurrentDb(), bee->Data<TKvSqliteDataBase>());
    EXPECT_EQ(form.bsSkinTreeView1->currentItem(), form.RootNode());
    // A closed database loads nothing by being expanded.
    EXPECT_EQ(bee->childCount(), 0);
}

TEST(ObjectTree, NodesNeverReachFreedObjects)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    TOpened o(file, "");
    TKvTreeNode *person = o.Node({"用户表", "Person"});
    o.Select(person);
    // Unregistering frees the database; the checks below require every node that pointed to it or
    // to its tables to hold null afterwards.
    ASSERT_TRUE(o.Fixture.Module->Pool().UnRegisterDb(o.Db));
    EXPECT_EQ(o.DbNode->Data<TKvSqliteDataBase>(), nullptr);
    EXPECT_EQ(person->Data<TKvSqliteTable>(), nullptr);
    EXPECT_EQ(o.Fixture.Form->CurrentDb(), nullptr);
    // Visiting what is left is harmless.
    o.Select(o.Node({"用户表", "Person", "索引"}));
    o.Select(o.Node({"用户表", "Log"}));
    // Log was never visited, and without its database a visit loads nothing.
    EXPECT_EQ(o.Node({"用户表", "Log"})->childCount(), 0);
}

TEST(ObjectTree, RegisteringShowsTheFilledNodeOrTheError)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    TMainWindowFixture f({}, "ShowMemoryDb=\"False\"");
    TModalScript script;
    script.AcceptBox();
    // A missing file fails with one box captioned "错误" and adds no node.
    f.Form->RegisterDatabase(dbs.File("missing.db"), "gone", "");
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Caption, "错误");
    EXPECT_EQ(f.Form->RootNode()->childCount(), 0);

    // A good file adds a node that becomes selected and current, with its tables already listed.
    f.Form->RegisterDatabase(file, "people", "");
    ASSERT_EQ(Captions(f.Form->RootNode()), (Names{"people"}));
    auto *node = static_cast<TKvTreeNode *>(f.Form->RootNode()->child(0));
    EXPECT_EQ(f.Form->bsSkinTreeView1->currentItem(), node);
    EXPECT_EQ(f.Form->CurrentDb(), node->Data<TKvSqliteDataBase>());
    EXPECT_EQ(Captions(Child(node, "用户表")), (Names{"Person", "Log"}));
}

TEST(MainWindow, ClockTextBeforeTheFirstTick)
{
    // Month, day, hour, minute and second are padded to two digits, as 3 becomes "03" and 7
    // becomes "07".
    EXPECT_EQ(TKvFormMain::ClockText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
              "当前时间：2024年03月05日 07:08:09");
    TMainWindowFixture f({}, "");
    // The clock panel already holds text in the same format when the window has just been built,
    // before any tick.
    EXPECT_TRUE(QRegularExpression("^当前时间：\\d{4}年\\d\\d月\\d\\d日 \\d\\d:\\d\\d:\\d\\d$")
                    .match(f.Form->StatusPanels[3]->text())
                    .hasMatch())
        << f.Form->StatusPanels[3]->text().toStdString();
    EXPECT_EQ(f.Form->StatusPanels[0]->text(), "Sqlite数据库管理工具");
}

TEST(MainWindow, FourSkinChangesReturnToTheStartSkin)
{
    TMainWindowFixture f({}, "");
    f.Form->show();
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    EXPECT_EQ(skins.CurrentSkin().CompressedFileName, "Charm.skn");
    QStringList seen;
    // The style sheet is recorded before each of four changes, so the list holds the start sheet
    // and the sheets of the first three changes.
    for (int i = 0; i < 4; ++i) {
        seen << qApp->styleSheet();
        f.Form->N31Click();
    }
    // After four changes the skin index is 1 again and the sheet equals the first one recorded, so
    // four changes make a full cycle.
    EXPECT_EQ(skins.SkinIndex(), 1);
    EXPECT_TRUE(qApp->styleSheet() == seen.front());
    // Four distinct sheets: each skin of the cycle looks different.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 4);
}

TEST(MainWindow, SkinnedHintsSwitchedOnAndOff)
{
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    const QString skinnedTip = skins.Color("tip");
    struct {
        const char *flags;
        std::vector<int> messages;
        // Message 1 turns hints on, creating the hint if needed; message 0 keeps an existing hint
        // active but unbinds its skin data, and creates nothing when there is no hint.
        bool exists, active, bound;
    } const cases[] = {
        {"ShowSkinHint=\"False\"", {}, false, false, false}, {"ShowSkinHint=\"False\"", {0}, false, false, false},
        {"ShowSkinHint=\"False\"", {1}, true, true, true},   {"ShowSkinHint=\"True\"", {}, true, true, true},
        {"ShowSkinHint=\"True\"", {0}, true, true, false},   {"ShowSkinHint=\"True\"", {0, 1}, true, true, true},
    };
    for (const auto &c : cases) {
        TMainWindowFixture f({}, c.flags);
        f.Form->show();
        for (int m : c.messages)
            f.Form->WMSkinHintChanged(m);
        TKvSkinHint *hint = f.Form->SkinHint;
        ASSERT_EQ(hint != nullptr, c.exists) << c.flags;
        if (hint) {
            EXPECT_EQ(hint->Active(), c.active);
            EXPECT_EQ(hint->SkinData() != nullptr, c.bound);
        }
        // A bound hint adds a QToolTip rule with the skin's "tip" colour to the application's
        // style sheet; an unbound one leaves it out.
        EXPECT_EQ(qApp->styleSheet().contains("QToolTip {\n    background: " + skinnedTip), c.bound) << c.flags;
    }
}

TEST(MainWindow, MenusToolbarsAndPages)
{
    TMainWindowFixture f({}, "");
    TKvFormMain &form = *f.Form;
    EXPECT_EQ(form.windowTitle(), "Orvandel");
    struct {
        const char *name, *caption;
        bool enabled, visible;
    } const items[] = {
        {"N24", "注册数据库", true, true},
        {"NUnRegDb", "注销", true, true},
        {"NCreateDb", "新建数据库", true, true},
        {"N11", "退出", true, true},
        {"NChangeQueryDb", "更改查询数据库", false, true},
        {"NUnDo", "撤销", false, true},
        {"NPaste", "粘贴", false, true},
        {"N14", "语法分析", false, true},
        {"N16", "取消查询", false, true},
        {"N18", "网格显示", true, false},
        {"N37", "脚本支持", true, true},
        {"N25", "导出", true, true},
        {"N32", "导出到其他数据库", true, false},
        {"N33", "数据导入", true, false},
        {"N35", "生成数据库文档", true, true},
        {"N31", "设置皮肤样式", true, true},
        {"N23", "帮助", true, true},
        {"TbtnCloseDb", "关闭数据库", true, true},
        {"TbtnCreateSqlEdt", "新建Sql编辑", true, true},
        {"bsSkinSpeedButton7", "数据库属性", true, true},
        {"TbtnAnaslySql", "分析Sql语句", true, true},
    };
    for (const auto &c : items) {
        QAction *a = form.Item(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString(c.caption)) << c.name;
        // A hidden action always reads as disabled.
        if (c.visible) {
            EXPECT_EQ(a->isEnabled(), c.enabled) << c.name;
        }
        EXPECT_EQ(a->isVisible(), c.visible) << c.name;
    }
    // The second toolbar is hidden from the start.
    EXPECT_TRUE(form.bsSkinToolBar2->isHidden());
    EXPECT_EQ(form.bsSkinPageControl1->tabText(0), "摘要说明");
}

TEST(MainWindow, BlogPageLoadsOnce)
{
    TMainWindowFixture f({}, "");
    TKvFormMain &form = *f.Form;
    EXPECT_FALSE(form.WebPageShown);
    // Page 1 of the notebook is shown without loading anything into the browser.
    form.bsSkinLinkLabel1Click(1);
    EXPECT_EQ(form.bsSkinNotebook1->currentIndex(), 1);
    EXPECT_TRUE(form.WebBrowser->toPlainText().isEmpty());
    // Link 2 loads the page and marks it shown.
    form.bsSkinLinkLabel1Click(2);
    EXPECT_TRUE(form.WebPageShown);
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains("Orvandel"));
    // The browser text is replaced so that a second load would be visible: after links 0 and 2 it
    // must still read "seen".
    form.WebBrowser->setPlainText("seen");
    form.bsSkinLinkLabel1Click(0);
    form.bsSkinLinkLabel1Click(2);
    EXPECT_EQ(form.WebBrowser->toPlainText(), "seen");
}

} // namespace

namespace {

TEST(DatabaseCommands, DoubleClickOpensAndCloseFoldsTheNode)
{
    testsupport::TempDir dbs;
    const std::string file = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    TMainWindowFixture f({{"people", file}}, "ShowSysTable=\"False\"");
    auto *node = static_cast<TKvTreeNode *>(f.Form->RootNode()->child(0));
    TKvSqliteDataBase *db = node->Data<TKvSqliteDataBase>();
    f.Form->bsSkinTreeView1->setCurrentItem(node);

    // The first double-click on a closed database opens it, expands its node and fills it;
    // ShowSysTable is off, so only two folders appear.
    f.Form->bsSkinTreeView1DblClick();
    EXPECT_TRUE(db->Active());
    EXPECT_TRUE(HasImage(node, ImgDbOpen));
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(Captions(node), (Names{"用户表", "视图"}));
    EXPECT_EQ(Captions(Child(node, "用户表")), (Names{"Person", "Log"}));

    // A second double-click on an open database folds it, keeping its children.
    f.Form->bsSkinTreeView1DblClick();
    EXPECT_FALSE(node->isExpanded());
    EXPECT_EQ(Captions(node), (Names{"用户表", "视图"}));
    f.Form->bsSkinTreeView1DblClick();
    EXPECT_TRUE(node->isExpanded());

    // Close from a column deep below: the selection returns to the database node, the children go.
    TKvTreeNode *person = Child(Child(node, "用户表"), "Person");
    f.Form->bsSkinTreeView1->setCurrentItem(person);
    ASSERT_EQ(f.Form->CurrentDb(), db);
    f.Form->MenuCloseDbClick();
    EXPECT_FALSE(db->Active());
    EXPECT_EQ(node->childCount(), 0);
    // Closing drops the children and the table list but keeps the expand mark, so the node can be
    // opened again.
    EXPECT_TRUE(node->HasChildrenMark());
    EXPECT_TRUE(HasImage(node, ImgDbClosed));
    EXPECT_EQ(db->TableCount(), 0);
    // The selection moves from Person up to the database node, since its children are gone.
    EXPECT_EQ(f.Form->bsSkinTreeView1->currentItem(), node);

    // And it opens again.
    f.Form->bsSkinTreeView1DblClick();
    EXPECT_EQ(Captions(Child(node, "用户表")), (Names{"Person", "Log"}));
}

} // namespace

namespace {
// The main window opens maximised, and at its minimum size the four status texts stand side by side,
// each whole.
TEST(MainWindow, OpensMaximisedAndStatusTextsFitAtTheMinimumSize)
{
    TMainWindowFixture f({});
    TKvFormMain &form = *f.Form;
    // The window starts maximised; it is then set to a normal state, shown and shrunk to its
    // minimum size.
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    form.setWindowState(Qt::WindowNoState);
    form.show();
    form.resize(form.minimumSizeHint());
    // The status bar lays its panels out once the new size has come through; what is checked below is
    // what the wait waits for.
    const auto fit = [&] {
        for (int i = 0; i < 4; ++i) {
            const QLabel *label = form.StatusPanels[i];
            if (label->width() < label->fontMetrics().horizontalAdvance(label->text()) ||
                (i > 0 && form.StatusPanels[i - 1]->geometry().right() > label->geometry().left()))
                return false;
        }
        return true;
    };
    // The result of the wait is not asserted; the checks below report which panel is too narrow or
    // overlaps the one before it.
    WaitUntil(fit);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QLabel *label = form.StatusPanels[i];
        // A panel is whole when its width is at least the horizontal advance of its text in its
        // own font.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        if (i > 0) {
            EXPECT_LE(form.StatusPanels[i - 1]->geometry().right(), label->geometry().left());
        }
    }
}

// Message boxes and dialogs have a dialog frame without minimise and maximise buttons, centred on the
// main window: a notice, a question and the three-button question, also when a long text wraps.
TEST(MainWindow, MessageBoxesAreCentredDialogsWithoutMinimiseOrMaximise)
{
    TMainWindowFixture f({});
    TKvFormMain &form = *f.Form;
    form.setWindowState(Qt::WindowNoState);
    // A fixed geometry gives a known centre for the boxes; the wait below lasts until the window
    // system has applied it.
    form.setGeometry(100, 80, 900, 700);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(WaitUntil([&] { return form.geometry() == QRect(100, 80, 900, 700); }));
    // A long text with a path, meant to wrap, so that a box taller than one line must also be
    // centred.
    const QString wrapped = "确定要用备份文件“/home/用户/备份/商店-2026年12月14日-第三次备份.bak”还原数据库“商店”吗？"
                            "数据库现有的内容将被替换，此操作不可撤销。";
    const struct {
        const char *What;
        std::function<void()> Show;
    } boxes[] = {
        {"notice", [] { ShowInfo(QString("完成")); }},
        {"question", [&] { ShowQuestion(wrapped); }},
        {"three buttons", [&] { UiDataModule().SkinMessageDlg.AskYesNoCancel(wrapped); }},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.What);
        Qt::WindowFlags flags;
        QPoint centre;
        TModalScript script;
        // The handler records the box's flags and centre, then clicks its last button to close it
        // and let Show return.
        script.On<QMessageBox>([&](QMessageBox *box) {
            flags = box->windowFlags();
            centre = box->frameGeometry().center();
            box->buttons().back()->click();
        });
        b.Show();
        // No handler is left waiting, so the box was actually shown and handled.
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_TRUE(flags & Qt::Dialog);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        // The box's frame centre may differ from the main window's frame centre by at most 4
        // pixels, counted as the sum of both offsets.
        EXPECT_LE((centre - form.frameGeometry().center()).manhattanLength(), 4);
    }
}
// The double-click is decided by the node: after a right-click on a node of any other kind (whose menu
// hides "打开数据库"), it still opens a closed database; on a folder or a table it folds and unfolds.
TEST(DatabaseCommands, DoubleClickWorksAfterAnyContextMenu)
{
    testsupport::TempDir dbs;
    const std::string first = TMainWindowFixture::MakeDb(dbs, "p.db", SampleSchema);
    const std::string second = TMainWindowFixture::MakeDb(dbs, "q.db", SampleSchema);
    TMainWindowFixture f({{"people", first}, {"more", second}}, "ShowSysTable=\"False\" ShowMemoryDb=\"False\"");
    f.Form->show();
    f.Form->RootNode()->setExpanded(true);
    auto *open = static_cast<TKvTreeNode *>(f.Form->RootNode()->child(0));
    auto *closed = static_cast<TKvTreeNode *>(f.Form->RootNode()->child(1));
    // The first database is opened so that its folder, table and own node can be right-clicked.
    DoubleClick(*f.Form, open);
    ASSERT_TRUE(open->Data<TKvSqliteDataBase>()->Active());
    TKvTreeNode *tables = Child(open, "用户表");
    tables->setExpanded(true);
    TKvTreeNode *person = Child(tables, "Person");
    // A right-click on each kind of node; a menu that opens is dismissed before the next click.
    for (TKvTreeNode *clicked : {person, tables, f.Form->RootNode(), open}) {
        SCOPED_TRACE(clicked->Caption().toStdString());
        if (RightClick(*f.Form, clicked))
            DismissMenu(*f.Form);
    }
    // After all those menus, the second database, still closed, must open on a double-click.
    DoubleClick(*f.Form, closed);
    EXPECT_TRUE(closed->Data<TKvSqliteDataBase>()->Active());
    EXPECT_TRUE(closed->isExpanded());
    EXPECT_EQ(Captions(Child(closed, "用户表")), (Names{"Person", "Log"}));

    // On a folder and on a table, a double-click flips the expansion and a second one restores it.
    for (TKvTreeNode *node : {tables, person}) {
        SCOPED_TRACE(node->Caption().toStdString());
        const bool before = node->isExpanded();
        DoubleClick(*f.Form, node);
        EXPECT_NE(node->isExpanded(), before);
        DoubleClick(*f.Form, node);
        EXPECT_EQ(node->isExpanded(), before);
    }
    // A table unfolded by a double-click shows its columns, indexes and triggers.
    if (!person->isExpanded())
        DoubleClick(*f.Form, person);
    EXPECT_EQ(Captions(person), (Names{"字段", "索引", "触发器"}));
}

} // namespace
