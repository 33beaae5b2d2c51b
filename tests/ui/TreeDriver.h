#pragma once
// Driving the object tree as a user does: a right-click on a node and a click on an item of the menu
// that pops up, or a double-click on a node. The window must be shown.
#include "ui/main/KvFormMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>

namespace uitest {

// The node's row centre in the tree's viewport, scrolled into view.
inline QPoint NodePoint(TKvFormMain &form, QTreeWidgetItem *node)
{
    form.bsSkinTreeView1->scrollToItem(node);
    return form.bsSkinTreeView1->visualItemRect(node).center();
}

// Right-clicks the node; true when the context menu popped up.
inline bool RightClick(TKvFormMain &form, QTreeWidgetItem *node)
{
    QWidget *viewport = form.bsSkinTreeView1->viewport();
    const QPoint at = NodePoint(form, node);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return form.bsSkinPopupMenu2->isVisible();
}

// Right-clicks the node and clicks the item of the context menu; returns once the command has returned.
inline void ContextCommand(TKvFormMain &form, QTreeWidgetItem *node, const char *item)
{
    ASSERT_TRUE(RightClick(form, node)) << item;
    QMenu *menu = form.bsSkinPopupMenu2;
    QAction *action = form.Item(item);
    ASSERT_TRUE(action && action->isVisible() && action->isEnabled()) << item;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Closes the context menu without choosing anything.
inline void DismissMenu(TKvFormMain &form) { QTest::keyClick(form.bsSkinPopupMenu2, Qt::Key_Escape); }

// A double-click as the window system delivers it: a click, then the double-click event (QTest's
// widget double-click sends the latter alone, which no view takes for one).
inline void DoubleClick(TKvFormMain &form, QTreeWidgetItem *node)
{
    const QPoint at = NodePoint(form, node);
    QTest::mouseClick(form.bsSkinTreeView1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.bsSkinTreeView1->viewport(), Qt::LeftButton, {}, at);
}

// Shows the window over one database registered as name, and opens it with a double-click as a user
// does; its node.
template <class Window> TKvTreeNode *ShowOneDatabase(Window &w, const std::string &name, const std::string &file)
{
    w.Show({{name, file}}, "ShowMemoryDb=\"False\" ShowSysTable=\"False\"");
    auto *node = static_cast<TKvTreeNode *>(w.Form().RootNode()->child(0));
    w.Form().RootNode()->setExpanded(true);
    DoubleClick(w.Form(), node);
    return node;
}

} // namespace uitest
