// A changed editor text is never dropped without asking "是" (save), "否" (drop) or "取消" (keep it all
// as it was): closing its tab with the tab's button, quitting from the menu, and opening a file into it.
#include "FileDialogDriver.h"
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/KvModal.h"
#include "ui/editors/KvTextFile.h"
#include "ui/KvUiHooks.h"

#include <Qsci/qsciscintilla.h>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace uitest;

namespace {

struct TWindow : TShownWindow {
    explicit TWindow(bool show = true)
    {
        if (show)
            Show({}, "ShowMemoryDb=\"False\"");
    }
    QTabWidget *Pages() { return Form().bsSkinPageControl1; }
    // A new SQL tab from the toolbar, with text typed into it.
    TFrameSqlEditor *TypedTab(const QString &typed)
    {
        Form().Item("TbtnCreateSqlEdt")->trigger();
        auto *e = qobject_cast<TFrameSqlEditor *>(Pages()->currentWidget());
        if (e && !typed.isEmpty())
            QTest::keyClicks(e->CodeEdit, typed);
        return e;
    }
    // Clicks the close button of the editor's tab.
    void ClickClose(QWidget *page)
    {
        const int i = Pages()->indexOf(page);
        QWidget *b = Pages()->tabBar()->tabButton(i, QTabBar::RightSide);
        if (!b)
            b = Pages()->tabBar()->tabButton(i, QTabBar::LeftSide);
        ASSERT_NE(b, nullptr);
        qobject_cast<QAbstractButton *>(b)->click();
    }
    bool HasTab(QWidget *page) { return Pages()->indexOf(page) >= 0; }
};

std::string ReadFile(const std::string &path)
{
    TKvTextEncoding encoding;
    return KvReadTextFile(QString::fromStdString(path), encoding).toStdString();
}

TEST(UnsavedText, ClosingAChangedTabAsksAndCancelKeepsIt)
{
    TWindow w;
    // Unchanged: the template tab closes without a question.
    TFrameSqlEditor *fresh = w.TypedTab("");
    {
        TModalScript script;
        w.ClickClose(fresh);
        EXPECT_TRUE(script.Boxes.empty());
        EXPECT_FALSE(w.HasTab(fresh));
    }
    TFrameSqlEditor *e = w.TypedTab("select 1;");
    {
        TModalScript script;
        script.Answer("取消");
        w.ClickClose(e);
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Text, "“新建Sql查询”的内容已修改，是否保存？");
        EXPECT_EQ(script.Boxes[0].Default, "是");
        EXPECT_EQ(script.Boxes[0].Buttons, 3);
        EXPECT_TRUE(w.HasTab(e));
        EXPECT_EQ(e->CodeEdit->text(), "select 1;");
        EXPECT_TRUE(e->TextModified());
    }
    // "是" with a new text: the save dialog; cancelling it keeps the tab too.
    {
        TModalScript script;
        script.Answer("是");
        TKvModalRunnerScope runner([](QDialog &) { return int(QDialog::Rejected); });
        w.ClickClose(e);
        EXPECT_TRUE(w.HasTab(e));
    }
    const std::string file = w.Dir.File("saved.sql");
    {
        TModalScript script;
        script.Answer("是");
        TKvModalRunnerScope runner(TypeFile(file));
        w.ClickClose(e);
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_FALSE(w.HasTab(e));
    }
    EXPECT_EQ(ReadFile(file), "select 1;");
    // "否" drops the text: the tab closes and the file keeps what was saved.
    TFrameSqlEditor *other = w.TypedTab("drop table x;");
    {
        TModalScript script;
        script.Answer("否");
        w.ClickClose(other);
        EXPECT_EQ(script.Boxes.size(), 1u);
        EXPECT_FALSE(w.HasTab(other));
    }
    EXPECT_EQ(ReadFile(file), "select 1;");
}

TEST(UnsavedText, QuittingAsksForEachChangedTextAndCancelKeepsTheWindow)
{
    TWindow w;
    TFrameSqlEditor *first = w.TypedTab("select 1;");
    w.TypedTab("");
    TFrameSqlEditor *third = w.TypedTab("select 3;");
    {
        TModalScript script;
        script.Answer("否").Answer("取消");
        w.Form().Item("N11")->trigger();
        ASSERT_EQ(script.Boxes.size(), 2u);
        EXPECT_TRUE(w.Form().isVisible());
        EXPECT_TRUE(w.HasTab(first) && w.HasTab(third));
        EXPECT_EQ(first->CodeEdit->text(), "select 1;");
        EXPECT_EQ(third->CodeEdit->text(), "select 3;");
        // The tab asked about is the one shown.
        EXPECT_EQ(w.Pages()->currentWidget(), third);
    }
    TModalScript script;
    script.Answer("否").Answer("否");
    w.Form().Item("N11")->trigger();
    EXPECT_EQ(script.Boxes.size(), 2u);
    EXPECT_FALSE(w.Form().isVisible());
}

TEST(UnsavedText, OpeningAFileIntoAChangedEditorAsksFirst)
{
    TWindow w;
    const std::string file = w.Dir.File("other.sql");
    {
        TKvTextEncoding encoding = TKvTextEncoding::Utf8Bom;
        KvWriteTextFile(QString::fromStdString(file), "select 'file';", encoding);
    }
    TFrameSqlEditor *e = w.TypedTab("select 'mine';");
    {
        // "取消": no file dialog, the text as it was.
        TModalScript script;
        script.Answer("取消");
        int dialogs = 0;
        TKvModalRunnerScope runner([&](QDialog &) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        w.Form().Item("sql1")->trigger();
        EXPECT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(e->CodeEdit->text(), "select 'mine';");
    }
    TModalScript script;
    script.Answer("否");
    TKvModalRunnerScope runner(TypeFile(file));
    w.Form().Item("sql1")->trigger();
    EXPECT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(e->CodeEdit->text(), "select 'file';");
    EXPECT_FALSE(e->TextModified());
    EXPECT_EQ(w.Pages()->tabText(w.Pages()->indexOf(e)), "other");
}

// View and trigger editors: a text not yet saved by their OK button is asked about like an editor's;
// "是" runs OK (the tab stays when the engine refuses the text), "否" drops it, "取消" keeps it.
struct TObjectEditors : TWindow {
    std::string File = TMainWindowFixture::MakeDb(
        Dir, "d.db", "CREATE TABLE t(a); CREATE TRIGGER g AFTER INSERT ON t BEGIN SELECT 1; END;");
    TKvTreeNode *DbNode = ShowOneDatabase(*this, "d", File);
    TObjectEditors() : TWindow(false) {}
    QWidget *Command(std::initializer_list<const char *> path, const char *item)
    {
        ContextCommand(Form(), NodeAt(DbNode, path), item);
        return Pages()->currentWidget();
    }
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
};

TEST(UnsavedText, ViewAndTriggerTabsAskOnClose)
{
    TObjectEditors w;
    // Opened and not changed: closes without a question.
    QWidget *trigger = w.Command({"用户表", "t", "触发器", "g"}, "N7");
    ASSERT_NE(qobject_cast<TKvTriggerTabSheet *>(trigger), nullptr);
    {
        TModalScript script;
        w.ClickClose(trigger);
        EXPECT_TRUE(script.Boxes.empty());
        EXPECT_FALSE(w.HasTab(trigger));
    }
    auto *view = qobject_cast<TKvViewTabSheet *>(w.Command({"视图"}, "MenuCreateView"));
    ASSERT_NE(view, nullptr);
    view->Frame->bsSkinEdit1->setText("v");
    QTest::keyClicks(view->Frame->CodeEdit, "select a from");
    {
        TModalScript script;
        script.Answer("取消");
        w.ClickClose(view);
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Text, "“新建视图”的内容已修改，是否保存？");
        EXPECT_EQ(script.Boxes[0].Default, "是");
        EXPECT_TRUE(w.HasTab(view));
    }
    // "是" with a text the engine refuses: its message, and the tab stays with the text.
    {
        TModalScript script;
        script.Answer("是").AcceptBox();
        w.ClickClose(view);
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_TRUE(w.HasTab(view));
        EXPECT_EQ(view->Frame->CodeEdit->text(), "select a from");
    }
    QTest::keyClicks(view->Frame->CodeEdit, " t");
    {
        TModalScript script;
        script.Answer("是").AcceptBox();
        w.ClickClose(view);
        EXPECT_EQ(script.Pending(), 0u);
        ASSERT_EQ(script.Boxes.size(), 2u);
        EXPECT_EQ(script.Boxes[1].Text, "创建视图成功");
        EXPECT_FALSE(w.HasTab(view));
    }
    EXPECT_EQ(w.Shell("select count(*) from sqlite_master where name = 'v'"), "1\n");
    // Saved with OK, then changed again: asked; "否" drops the change.
    auto *edit = qobject_cast<TKvViewTabSheet *>(w.Command({"视图", "v"}, "N6"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit->Frame->CodeEdit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit->Frame->CodeEdit, " where a > 1");
    {
        TModalScript script;
        script.AcceptBox();
        edit->Frame->bsSkinButton2->click();
        EXPECT_FALSE(edit->TextModified());
    }
    QTest::keyClicks(edit->Frame->CodeEdit, " and a < 5");
    TModalScript script;
    script.Answer("否");
    w.ClickClose(edit);
    EXPECT_EQ(script.Boxes.size(), 1u);
    EXPECT_FALSE(w.HasTab(edit));
    EXPECT_EQ(w.Shell("select sql like '%a > 1' from sqlite_master where name = 'v'"), "1\n");
}

TEST(UnsavedText, QuittingAsksForViewAndTriggerTabs)
{
    TObjectEditors w;
    auto *trigger = qobject_cast<TKvTriggerTabSheet *>(w.Command({"用户表", "t", "触发器"}, "MenuCreateTrigger"));
    ASSERT_NE(trigger, nullptr);
    trigger->Frame->bsSkinComboBox2->setCurrentIndex(2);
    auto *view = qobject_cast<TKvViewTabSheet *>(w.Command({"视图"}, "MenuCreateView"));
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view->Frame->CodeEdit, "select 1");
    {
        TModalScript script;
        script.Answer("否").Answer("取消");
        w.Form().Item("N11")->trigger();
        ASSERT_EQ(script.Boxes.size(), 2u);
        EXPECT_EQ(script.Boxes[0].Text, "“新建触发器”的内容已修改，是否保存？");
        EXPECT_EQ(script.Boxes[1].Text, "“新建视图”的内容已修改，是否保存？");
        EXPECT_TRUE(w.Form().isVisible());
        EXPECT_EQ(w.Pages()->currentWidget(), view);
        EXPECT_EQ(view->Frame->CodeEdit->text(), "select 1");
    }
    TModalScript script;
    script.Answer("否").Answer("否");
    w.Form().Item("N11")->trigger();
    EXPECT_EQ(script.Boxes.size(), 2u);
    EXPECT_FALSE(w.Form().isVisible());
}

} // namespace
