// A view's columns are read on a worker thread while the window keeps answering, and the user can stop
// the read: shown with a view whose columns the engine cannot read before the test lets it, and with views
// nested 16 deep (each the UNION ALL of the one before), which the engine refuses.
#include "MainWindowFixture.h"
#include "PrepareGate.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "ui/main/KvViewColumnsReader.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

std::string NestedViews(int depth)
{
    std::string sql = "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, 2); CREATE VIEW v0 AS SELECT * FROM t;";
    for (int i = 1; i <= depth; ++i)
        sql += "CREATE VIEW v" + std::to_string(i) + " AS SELECT * FROM v" + std::to_string(i - 1) +
               " UNION ALL SELECT * FROM v" + std::to_string(i - 1) + ";";
    return sql;
}

// The engine prepares this view's columns only once the test's gate lets it.
const std::string HeldView = std::string("CREATE TABLE t(a, b); CREATE VIEW held AS SELECT a COLLATE ") +
                             testsupport::PrepareGate::Collation + " AS a, b FROM t;";

struct TWindow : TShownWindow {
    explicit TWindow(const std::string &sql)
        : File(TMainWindowFixture::MakeDb(Dir, "n.db", sql)), DbNode(ShowOneDatabase(*this, "n", File))
    {}
    std::string File;
    TKvTreeNode *DbNode;
    TKvTreeNode *View(const char *name) { return Child(Child(DbNode, "视图"), name); }
};

QProgressDialog *ProgressBox() { return VisibleProgressBox("ViewColumnsProgress"); }

TEST(NestedView, ReadingItsColumnsKeepsTheWindowAnsweringAndStops)
{
    TWindow w(HeldView);
    TKvTreeNode *view = w.View("held");
    ASSERT_NE(view, nullptr);
    // After the window: its connection has loaded the engine the gate works in.
    testsupport::PrepareGate gate;
    gate.Shut();
    // The window's own timers keep running while the engine is held: the box shows, the ticker fires on,
    // and only then is 停止 pressed, all while the read waits in the gate.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    int ticksWhenShown = -1;
    bool heldWhenStopped = false;
    TWhen shown([] { return ProgressBox() != nullptr; }, [&] { ticksWhenShown = ticks; });
    TWhen stop([&] { return shown.Done() && ticks >= ticksWhenShown + 3; },
               [&] {
                   heldWhenStopped = gate.Holding();
                   ProgressBox()->findChild<QPushButton *>()->click();
               });
    TModalScript boxes;
    boxes.AcceptBox();
    view->setExpanded(true);
    ASSERT_TRUE(stop.Done());
    EXPECT_TRUE(heldWhenStopped);
    // The window went on without waiting for the engine, which is still held.
    EXPECT_TRUE(gate.Holding());
    // The node says why it has no columns; its menu offers nothing on that line.
    EXPECT_EQ(Captions(view), std::vector<std::string>{"字段读取已停止，刷新视图可重新读取"});
    EXPECT_FALSE(RightClick(w.Form(), view->child(0)));
    // Let go, the read left behind ends on its own connection without a word.
    gate.Open();
    KvWaitForViewReads();
    EXPECT_FALSE(gate.Holding());
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().Text.toStdString();
    // 刷新视图 reads the views again; with the gate open the view shows its columns.
    ContextCommand(w.Form(), Child(w.DbNode, "视图"), "MenuRefreshView");
    view = w.View("held");
    ASSERT_NE(view, nullptr);
    view->setExpanded(true);
    EXPECT_EQ(Captions(Child(view, "字段")), (std::vector<std::string>{"a ", "b "}));
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().Text.toStdString();
}

// Not stopped, the read ends where the engine refuses the view: its message, and the node stays empty.
TEST(NestedView, AViewTheEngineRefusesShowsItsMessage)
{
    TWindow w(NestedViews(16));
    TKvTreeNode *deep = w.View("v16");
    ASSERT_NE(deep, nullptr);
    TModalScript boxes;
    boxes.AcceptBox();
    deep->setExpanded(true);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Caption, "错误");
    EXPECT_TRUE(boxes.Boxes[0].Text.contains("too many references")) << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(deep->childCount(), 0);
}

} // namespace
