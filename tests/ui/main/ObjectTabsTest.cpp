// Tabs belong to one database object, and the SQL editor's database box names the database the editor
// runs on, through registering, switching tabs and databases, and unregistering. Driven through the
// tree's context menu, the toolbars and the box; files read back with the sqlite3 shell.
#include "MainWindowFixture.h"
#include "GridDriver.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/dialogs/FrmRegisterDb.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/KvModal.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/KvUiHooks.h"

#include <Qsci/qsciscintilla.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

std::string Schema(const std::string &who)
{
    return "CREATE TABLE t1(id INTEGER PRIMARY KEY, who TEXT); INSERT INTO t1 VALUES(1, '" + who +
           "');"
           "CREATE VIEW v1 AS SELECT who FROM t1;"
           "CREATE TRIGGER g1 AFTER UPDATE ON t1 BEGIN SELECT 1; END;";
}

// A shown window over the databases A and B, both opened with a double-click and unfolded.
struct TWindow : TShownWindow {
    std::string FileA = TMainWindowFixture::MakeDb(Dir, "a.db", Schema("A"));
    std::string FileB = TMainWindowFixture::MakeDb(Dir, "b.db", Schema("B"));
    TWindow()
    {
        Show({{"A", FileA}, {"B", FileB}}, "ShowMemoryDb=\"False\" ShowSysTable=\"False\"");
        Form().RootNode()->setExpanded(true);
        for (int i = 0; i < 2; ++i)
            DoubleClick(Form(), Db(i));
    }
    QTabWidget *Pages() { return Form().bsSkinPageControl1; }
    QComboBox *Box() { return Form().bsSkinComboBoxEx1; }
    TKvTreeNode *Db(int i) { return static_cast<TKvTreeNode *>(Form().RootNode()->child(i)); }
    TKvTreeNode *Node(int db, std::initializer_list<const char *> path) { return NodeAt(Db(db), path); }
    // A new SQL tab from the toolbar, on the database of the selected node.
    TFrameSqlEditor *NewSqlTab(int db)
    {
        Form().bsSkinTreeView1->setCurrentItem(Db(db));
        Form().Item("TbtnCreateSqlEdt")->trigger();
        auto *e = qobject_cast<TFrameSqlEditor *>(Pages()->currentWidget());
        if (e)
            e->SetTextUnmodified();
        return e;
    }
    // The main file of the editor's connection, as the engine tells it through a run.
    QString RunFile(TFrameSqlEditor *e)
    {
        e->CodeEdit->setText("select file from pragma_database_list where name = 'main';");
        e->SetTextUnmodified();
        Form().Item("TbtnRunSql")->trigger();
        if (!WaitUntil([&] { return !e->Running() && !e->findChildren<TKvDBGrid *>().isEmpty(); }))
            return "(no result)";
        QAbstractItemModel *m = e->findChildren<TKvDBGrid *>().back()->model();
        return m->rowCount() > 0 ? m->index(0, 0).data().toString() : "(no row)";
    }
};

TEST(ObjectTabs, DataViewAndTriggerTabsAreFoundByDatabaseAndObject)
{
    TWindow w;
    ContextCommand(w.Form(), w.Node(0, {"用户表", "t1"}), "N30");
    auto *a = qobject_cast<TKvTableValuesTabSheet *>(w.Pages()->currentWidget());
    ContextCommand(w.Form(), w.Node(1, {"用户表", "t1"}), "N30");
    auto *b = qobject_cast<TKvTableValuesTabSheet *>(w.Pages()->currentWidget());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(w.Pages()->tabText(w.Pages()->indexOf(b)), "t1");
    EXPECT_EQ(b->Grid->model()->index(0, 1).data().toString(), "B");
    // Again on A: A's tab comes back.
    ContextCommand(w.Form(), w.Node(0, {"用户表", "t1"}), "N30");
    EXPECT_EQ(w.Pages()->currentWidget(), a);
    EXPECT_EQ(w.Pages()->count(), 3);

    // An edit in B's tab reaches B only.
    w.Pages()->setCurrentWidget(b);
    QLineEdit *editor = EditCell(b->Grid, 0, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "B2");
    Commit(editor);
    EXPECT_EQ(testsupport::Sqlite3Shell(w.FileA, "select who from t1;"), "A\n");
    EXPECT_EQ(testsupport::Sqlite3Shell(w.FileB, "select who from t1;"), "B2\n");

    // View and trigger editors: one tab per database's object, activated again on the same one.
    const struct {
        const char *Item;
        std::initializer_list<const char *> Path;
    } editors[] = {{"N6", {"视图", "v1"}}, {"N7", {"用户表", "t1", "触发器", "g1"}}};
    for (const auto &c : editors) {
        SCOPED_TRACE(c.Item);
        ContextCommand(w.Form(), w.Node(0, c.Path), c.Item);
        QWidget *onA = w.Pages()->currentWidget();
        ContextCommand(w.Form(), w.Node(1, c.Path), c.Item);
        QWidget *onB = w.Pages()->currentWidget();
        EXPECT_NE(onA, onB);
        EXPECT_EQ(w.Pages()->tabText(w.Pages()->indexOf(onA)), w.Pages()->tabText(w.Pages()->indexOf(onB)));
        ContextCommand(w.Form(), w.Node(0, c.Path), c.Item);
        EXPECT_EQ(w.Pages()->currentWidget(), onA);
        ContextCommand(w.Form(), w.Node(1, c.Path), c.Item);
        EXPECT_EQ(w.Pages()->currentWidget(), onB);
    }
    auto *viewOnB = qobject_cast<TKvViewTabSheet *>(w.Pages()->widget(w.Pages()->count() - 3));
    ASSERT_NE(viewOnB, nullptr);
    EXPECT_EQ(viewOnB->Frame->Database.Get(), w.Db(1)->Data<TKvSqliteDataBase>());
}

// A view or trigger made in a new tab is found again in that tab once saved: its edit command on the
// other database's object of the same name still opens a tab of its own.
TEST(ObjectTabs, ASavedNewViewOrTriggerIsFoundInItsTab)
{
    const struct Case {
        const char *Create, *Edit;
        std::initializer_list<const char *> Folder;
        const char *Name, *Text, *Done;
    } cases[] = {
        {"MenuCreateView", "N6", {"视图"}, "v2", "select id from t1", KvEditorMsg::ViewCreated},
        {"MenuCreateTrigger", "N7", {"用户表", "t1", "触发器"}, "g2", "SELECT 2;", KvEditorMsg::TriggerCreated},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Create);
        TWindow w;
        ContextCommand(w.Form(), w.Node(1, c.Folder), c.Create);
        QWidget *made = w.Pages()->currentWidget();
        ASSERT_NE(made, nullptr);
        auto *name = made->findChild<QLineEdit *>();
        auto *text = made->findChild<QsciScintilla *>();
        ASSERT_TRUE(name && text);
        QTest::keyClicks(name, c.Name);
        text->setText(c.Text);
        {
            TModalScript script;
            script.AcceptBox();
            QPushButton *ok = nullptr;
            for (QPushButton *b : made->findChildren<QPushButton *>())
                if (b->text() == "确定")
                    ok = b;
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
            ASSERT_EQ(script.Boxes.size(), 1u);
            EXPECT_EQ(script.Boxes[0].Text, c.Done);
        }
        ASSERT_EQ(testsupport::Sqlite3Shell(w.FileB, std::string("select count(*) from sqlite_master where name = '") +
                                                         c.Name + "';"),
                  "1\n");
        // The same object made on A by SQL: its own tab.
        ASSERT_EQ(testsupport::Sqlite3Shell(w.FileA, std::string(c.Edit) == "N6"
                                                         ? "create view v2 as select who from t1;"
                                                         : "create trigger g2 after insert on t1 begin select 2; end;"),
                  "");
        const int tabs = w.Pages()->count();
        w.Pages()->setCurrentIndex(0);
        TKvTreeNode *onB = w.Node(1, c.Folder);
        ASSERT_NE(onB, nullptr);
        ContextCommand(w.Form(), Child(onB, c.Name), c.Edit);
        EXPECT_EQ(w.Pages()->currentWidget(), made);
        EXPECT_EQ(w.Pages()->count(), tabs);
        // A's folder read anew from the file.
        TKvTreeNode *folderA = w.Node(0, c.Folder);
        ContextCommand(w.Form(), folderA, std::string(c.Edit) == "N6" ? "MenuRefreshView" : "MenuRefreshTrigger");
        folderA->setExpanded(true);
        TKvTreeNode *onA = Child(folderA, c.Name);
        ASSERT_NE(onA, nullptr);
        ContextCommand(w.Form(), onA, c.Edit);
        EXPECT_NE(w.Pages()->currentWidget(), made);
        EXPECT_EQ(w.Pages()->count(), tabs + 1);
    }
}

TEST(DatabaseBox, NamesTheDatabaseTheEditorRunsOn)
{
    TWindow w;
    TFrameSqlEditor *onA = w.NewSqlTab(0);
    ASSERT_NE(onA, nullptr);
    EXPECT_EQ(w.Box()->currentText(), "A");

    // Registering a database does not move the box away from the editor's database.
    const std::string fileC = TMainWindowFixture::MakeDb(w.Dir, "c.db", "CREATE TABLE c(x);");
    {
        TKvModalRunnerScope runner([&](QDialog &d) {
            auto *dialog = qobject_cast<TFrmRegisterDb *>(&d);
            dialog->EdtDbFile->setText(QString::fromStdString(fileC));
            dialog->EdtDbName->setText("新库");
            dialog->bsSkinButton1Click();
            return dialog->result();
        });
        w.Form().Item("TbtnRegDb")->trigger();
    }
    ASSERT_EQ(w.Box()->count(), 3);
    EXPECT_EQ(w.Box()->currentText(), "A");
    EXPECT_EQ(w.RunFile(onA), QString::fromStdString(w.FileA));

    // Chosen in the box: the editor runs on it.
    TFrameSqlEditor *onB = w.NewSqlTab(0);
    w.Box()->setFocus();
    QTest::keyClick(w.Box(), Qt::Key_Down);
    EXPECT_EQ(w.Box()->currentText(), "B");
    EXPECT_EQ(onB->QueryDb(), w.Db(1)->Data<TKvSqliteDataBase>());
    EXPECT_EQ(w.RunFile(onB), QString::fromStdString(w.FileB));

    // Switching tabs shows each editor's own database.
    w.Pages()->setCurrentWidget(onA);
    EXPECT_EQ(w.Box()->currentText(), "A");
    w.Pages()->setCurrentWidget(onB);
    EXPECT_EQ(w.Box()->currentText(), "B");
    // "更改查询数据库" moves editor and box together.
    w.Form().Item("NChangeQueryDb")->trigger();
    EXPECT_EQ(w.Box()->currentText(), "新库");
    EXPECT_EQ(w.RunFile(onB), QString::fromStdString(fileC));

    // Unregistering the editor's database leaves the box blank, not naming another database.
    w.Form().bsSkinTreeView1->setCurrentItem(w.Db(2));
    w.Form().Item("TbtnUnRegDb")->trigger();
    EXPECT_EQ(onB->QueryDb(), nullptr);
    EXPECT_EQ(w.Box()->currentIndex(), -1);
    w.Pages()->setCurrentWidget(onA);
    EXPECT_EQ(w.Box()->currentText(), "A");
}

} // namespace
