// The object tree's context menu and the command states that follow the current database.
#include "ui/main/KvFormMain.h"

#include "ui/CommandGuard.h"
#include "ui/main/KvTreePopupState.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

// One menu entry: the action's object name and its caption.
struct TPopupItem {
    const char *Name, *Caption;
};

// Addressed by position: the state table works on these indexes.
const TPopupItem PopupItems[TreePopupItemCount] = {
    {"MenuRegDb", "注册数据库"},
    {"MenuCreateDb", "创建数据库"},
    {"MenuRefreshDb", "刷新数据库"},
    {"N9", "-"},
    {"MenuUnRegDb", "注销数据库"},
    {"MenuOpenDb", "打开数据库"},
    {"MenuCloseDb", "关闭数据库"},
    {"N29", "-"},
    {"MenuDbInfo", "数据库信息"},
    {"MenuCompressDb", "压缩数据库"},
    {"MenuBackDb", "备份数据库"},
    {"MenuRestoreDb", "还原数据库"},
    {"MenuExport", "导出"},
    {"MenuRefreshTable", "刷新表"},
    {"MenuCreateTable", "新建表"},
    {"MenuEditTable", "编辑表"},
    {"MenuClearTable", "清空表"},
    {"MenuDelTable", "删除表"},
    {"MenuReNameTable", "重命名表"},
    {"MenuRefreshView", "刷新视图"},
    {"MenuDelView", "删除视图"},
    {"MenuCreateView", "新建视图"},
    {"MenuRefreshTrigger", "刷新触发器"},
    {"MenuDelTrigger", "删除触发器"},
    {"MenuCreateTrigger", "新建触发器"},
    {"N28", "新建索引"},
    {"N10", "删除索引"},
    {"N27", "刷新索引"},
    {"N30", "查看数据"},
    {"N5", "整理表结构"},
    {"N6", "修改视图"},
    {"N7", "修改触发器"},
};

} // namespace

// Every entry goes through NewItem except the export entry, which becomes a submenu. The tools
// menu's excel1 and xml1 actions are read here, so they must exist before this runs.
void TKvFormMain::CreateTreePopupMenu()
{
    bsSkinPopupMenu2 = new QMenu(this);
    bsSkinPopupMenu2->setObjectName("bsSkinPopupMenu2");
    for (const TPopupItem &item : PopupItems) {
        if (std::string_view(item.Name) != "MenuExport") {
            NewItem(bsSkinPopupMenu2, item.Name, item.Caption);
            continue;
        }
        // The export item runs the same two exports as the tools menu.
        QMenu *exports = bsSkinPopupMenu2->addMenu(item.Caption);
        exports->setObjectName("MenuExportMenu");
        QAction *a = exports->menuAction();
        a->setObjectName(item.Name);
        // The submenu's action is registered under "MenuExport", so state index 12 shows and
        // enables it like any other entry.
        FItems[item.Name] = a;
        for (const char *name : {"excel1", "xml1"}) {
            QAction *target = Item(name);
            QAction *sub = NewItem(exports, QString("MenuExport_") + name, target->text());
            // Each submenu entry only forwards to its tools action, so both menus run one handler
            // and show one caption.
            connect(sub, &QAction::triggered, target, &QAction::trigger);
        }
    }
    bsSkinTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bsSkinTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        RunCommand([&] {
            bool handled = false;
            // The menu pops up only when the node's state left at least one entry shown.
            bsSkinTreeView1ContextPopup(pos, handled);
            if (!handled)
                bsSkinPopupMenu2->popup(bsSkinTreeView1->viewport()->mapToGlobal(pos));
        });
    });
}

void TKvFormMain::bsSkinTreeView1ContextPopup(const QPoint &pos, bool &handled)
{
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->itemAt(pos));
    // A click on empty space shows no menu.
    if (!node) {
        handled = true;
        return;
    }
    // The clicked node is selected first, so the menu's commands act on it.
    bsSkinTreeView1->setCurrentItem(node);
    const TKvNodeKind kind = KvNodeKind(node);
    // Non-null only for a database node; the other kinds ignore the open flag.
    const TKvSqliteDataBase *db = node->Data<TKvSqliteDataBase>();
    const TKvPopupState state = KvTreePopupState(kind, db && db->Active());
    bool any = false;
    for (int i = 0; i < TreePopupItemCount; ++i) {
        QAction *a = Item(PopupItems[i].Name);
        // State index i belongs to PopupItems entry i.
        a->setVisible(state[static_cast<size_t>(i)].Shown);
        a->setEnabled(state[static_cast<size_t>(i)].Enabled);
        any = any || state[static_cast<size_t>(i)].Shown;
    }
    handled = !any;
}

// These eight commands need an open current database. "MenuOpenDb" needs a current database that
// is closed. With no current database, all nine are disabled.
void TKvFormMain::UpdateCommandStates()
{
    const TKvSqliteDataBase *db = CurrentDb();
    const bool open = db && db->Active();
    for (const char *name :
         {"TbtnUnRegDb", "NUnRegDb", "MenuCloseDb", "TbtnCloseDb", "bsSkinSpeedButton7", "N25", "N35", "N33"})
        Item(name)->setEnabled(open);
    Item("MenuOpenDb")->setEnabled(db && !open);
}
