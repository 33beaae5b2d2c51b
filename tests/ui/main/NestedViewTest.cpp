// A view whose columns take the engine long to read (views nested 16 deep, each the UNION ALL of the one
// before) is read while the window keeps answering, and the user can stop the read.
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"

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

struct TWindow : TShownWindow {
    std::string File = TMainWindowFixture::MakeDb(Dir, "n.db", NestedViews(16));
    TKvTreeNode *DbNode = ShowOneDatabase(*this, "n", File);
    TKvTreeNode *View(const char *name) { return Child(Child(DbNode, "视图"), name); }
};

QProgressDialog *ProgressBox() { return VisibleProgressBox("ViewColumnsProgress"); }

TEST(NestedView, ReadingItsColumnsKeepsTheWindowAnsweringAndStops)
{
    TWindow w;
    TKvTreeNode *deep = w.View("v16");
    ASSERT_NE(deep, nullptr);
    // The window's own timers keep running while the columns are read.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    int ticksWhenShown = -1;
    TWhen stop([] { return ProgressBox() != nullptr; },
               [&] {
                   ticksWhenShown = ticks;
                   ProgressBox()->findChild<QPushButton *>()->click();
               });
    TModalScript boxes;
    boxes.AcceptBox();
    deep->setExpanded(true);
    EXPECT_TRUE(stop.Done());
    // Stopped before the engine would have refused the view (too many references): no error box.
    EXPECT_TRUE(boxes.Boxes.empty());
    // The ticker fired while the columns were being read (the box shows only then).
    EXPECT_GE(ticksWhenShown, 1);
    // The node says why it has no columns; its menu offers nothing on that line.
    EXPECT_EQ(Captions(deep), std::vector<std::string>{"字段读取已停止，刷新视图可重新读取"});
    EXPECT_FALSE(RightClick(w.Form(), deep->child(0)));
    // 刷新视图 reads the views again; a shallow one shows its columns at once, without the box.
    TKvTreeNode *folder = Child(w.DbNode, "视图");
    ContextCommand(w.Form(), folder, "MenuRefreshView");
    TKvTreeNode *shallow = w.View("v2");
    ASSERT_NE(shallow, nullptr);
    shallow->setExpanded(true);
    EXPECT_EQ(Captions(Child(shallow, "字段")), (std::vector<std::string>{"a ", "b "}));
}

// Not stopped, the read ends where the engine refuses the view: its message, and the node stays empty.
TEST(NestedView, AViewTheEngineRefusesShowsItsMessage)
{
    TWindow w;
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
