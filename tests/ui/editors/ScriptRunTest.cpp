// A script tab as a user works it: run with the run button, output in the message list, stop an
// endless script with the stop button or Esc, and no other command while the script runs.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/KvUiHooks.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

// Returns the first button whose text equals text exactly, or nullptr; the callers click the
// result at once, so the box must offer that button.
QAbstractButton *ButtonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Members are set up in declaration order, so Dir exists before File is made in it, and File
// exists before Fixture registers it as "first"; Form and Editor then refer to the fixture's
// window.
struct TScriptTab {
    TKvUiHooks Hooks;
    testsupport::TempDir Dir;
    std::string File = TMainWindowFixture::MakeDb(Dir, "a.db", "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2);");
    TMainWindowFixture Fixture{{{"first", File}}, "ShowMemoryDb=\"True\""};
    TKvFormMain &Form = *Fixture.Form;
    TFrameSqlEditor *Editor = nullptr;

    TScriptTab()
    {
        // The hooks stay installed for the tab's whole life and are removed in the destructor, so
        // no later test sees them.
        SetKvHooks(&Hooks);
        // Opens the database of this tree node, fills the node and makes it current, so the script
        // tab made next runs against it.
        TKvTreeNode *node = static_cast<TKvTreeNode *>(Form.RootNode()->child(1));
        node->Data<TKvSqliteDataBase>()->Open();
        Form.FillDatabaseNode(node);
        Form.bsSkinTreeView1->setCurrentItem(node);
        Editor = Form.NewEditorTab(true);
    }
    ~TScriptTab() { SetKvHooks(nullptr); }

    QStringList Messages() const
    {
        QStringList out;
        for (int i = 0; i < Editor->ListBoxMsg->count(); ++i)
            out << Editor->ListBoxMsg->item(i)->text();
        return out;
    }
    // Finds the tool button that shows the named action on any toolbar of the window; returns
    // nullptr if no toolbar shows it.
    QToolButton *Button(const char *name)
    {
        for (QToolBar *bar : Form.findChildren<QToolBar *>())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(Form.Item(name))))
                return b;
        return nullptr;
    }
};

TEST(ScriptRunTab, RunButtonPrintsThenSucceeds)
{
    TScriptTab tab;
    tab.Editor->CodeEdit->setText("begin print(5); print(CurSqlDb.DbName); end.");
    ASSERT_NE(tab.Button("TbtnRunSql"), nullptr);
    QTest::mouseClick(tab.Button("TbtnRunSql"), Qt::LeftButton);
    // Each print call adds one message, in order, and the success message comes last.
    EXPECT_EQ(tab.Messages(), (QStringList{"5", "first", "执行成功！"}));
    EXPECT_FALSE(tab.Editor->Running());
}

TEST(ScriptRunTab, StopButtonEndsAnEndlessScriptAndOtherCommandsWaitMeanwhile)
{
    TScriptTab tab;
    tab.Editor->CodeEdit->setText("begin print('in'); try while True do ; finally print('finally'); end; end.");
    int tabsDuringRun = -1;
    bool runningSeen = false;
    // Once the script has printed, it is in its loop.
    TWhen when([&] { return !tab.Messages().isEmpty(); },
               [&] {
                   runningSeen = tab.Editor->Running();
                   const int before = tab.Form.bsSkinPageControl1->count();
                   // a new editor tab from the toolbar is refused while the script runs
                   QTest::mouseClick(tab.Button("TbtnCreateSqlEdt"), Qt::LeftButton);
                   tabsDuringRun = tab.Form.bsSkinPageControl1->count() - before;
                   QTest::mouseClick(tab.Button("TbtnStopRun"), Qt::LeftButton);
               });
    tab.Editor->RunScript();
    EXPECT_TRUE(runningSeen);
    EXPECT_EQ(tabsDuringRun, 0);
    // Stopping still runs the finally block, so its print comes before the stop message.
    EXPECT_EQ(tab.Messages(), (QStringList{"in", "finally", "脚本已停止执行"}));
    EXPECT_FALSE(tab.Editor->Running());
}

TEST(ScriptRunTab, EscInTheTabStopsAndCompileErrorsAreListedAlone)
{
    TScriptTab tab;
    tab.Editor->CodeEdit->setText("begin print('in'); while True do ; end.");
    TWhen when([&] { return !tab.Messages().isEmpty(); },
               [&] { QTest::keyClick(tab.Editor->CodeEdit, Qt::Key_Escape); });
    tab.Editor->RunScript();
    EXPECT_EQ(tab.Messages(), (QStringList{"in", "脚本已停止执行"}));
    // The message list is emptied for the new run. Undeclared names fail to compile, so nothing
    // runs and only the error lines are listed, the first starting with its line and column.
    tab.Editor->CodeEdit->setText("begin x := 1; y := 2; end.");
    tab.Editor->RunScript();
    ASSERT_EQ(tab.Messages().size(), 2);
    EXPECT_TRUE(tab.Messages()[0].startsWith("KvPascal(1:"));
}

TEST(ScriptRunTab, ClosingTheWindowDuringARunStopsTheScriptAndKeepsTheWindow)
{
    TScriptTab tab;
    tab.Form.show();
    tab.Editor->CodeEdit->setText("begin print('in'); while True do ; end.");
    QStringList boxes;
    TModalScript script;
    // Handlers answer boxes in order: the first box, which asks whether to stop, gets 是; whatever
    // box follows is closed with its first button.
    script
        .On<QMessageBox>([&](QMessageBox *b) {
            boxes << b->text();
            ButtonOf(b, "是")->click();
        })
        .On<QMessageBox>([&](QMessageBox *b) {
            boxes << b->text();
            b->buttons().front()->click();
        });
    bool closed = true;
    // close() returns false because the window refuses to close while the script runs; the run is
    // stopped instead.
    TWhen when([&] { return !tab.Messages().isEmpty(); }, [&] { closed = tab.Form.close(); });
    tab.Editor->RunScript();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(tab.Form.isVisible());
    EXPECT_EQ(tab.Messages(), (QStringList{"in", "脚本已停止执行"}));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains("是否停止执行"));
}

} // namespace
