// The main window's commands on whole databases that the tree itself needs: open and close.
#include "ui/KvFormMain.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/KvIcons.h"

#include <QTreeWidget>

// A double click on a closed database node opens it as the menu command does; other nodes and open
// databases are ignored.
void TKvFormMain::bsSkinTreeView1DblClick()
{
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem());
    TKvSqliteDataBase *db = node ? node->Data<TKvSqliteDataBase>() : nullptr;
    if (db && !db->Active())
        MenuOpenDbClick();
}

void TKvFormMain::MenuOpenDbClick()
{
    auto *node = static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem());
    TKvSqliteDataBase *db = node ? node->Data<TKvSqliteDataBase>() : nullptr;
    if (!db || db->Active())
        return;
    bool opened = false;
    // A database without a password opens directly. With one, cancelling the prompt ends the
    // command with no box.
    if (!db->HasPwd()) {
        opened = db->Open();
        if (!opened)
            ShowError(QStringLiteral("无法打开数据库"));
    } else {
        QString password;
        if (!InputPassword(password))
            return;
        opened = db->Open(password.toStdString());
        if (!opened)
            ShowError(QStringLiteral("输入密码错误"));
    }
    if (!opened)
        return;
    // The node's children are rebuilt only after a successful open, from the database now open.
    node->DeleteChildren();
    FillDatabaseNode(node);
    node->setExpanded(true);
}

void TKvFormMain::MenuCloseDbClick()
{
    TKvSqliteDataBase *db = CurrentDb();
    TKvTreeNode *node = CurrentDbNode();
    // Runs on this database must stop first; if they cannot, nothing is closed.
    if (db && !StopRunsOn(db))
        return;
    if (!db || !db->Close())
        return;
    if (node) {
        // Selection moves to the database node first, so no deleted child stays current.
        bsSkinTreeView1->setCurrentItem(node);
        node->setExpanded(false);
        node->DeleteChildren();
        node->setIcon(0, TreeImage(ImgDbClosed));
        node->SetHasChildrenMark(true);
    }
    // The cached table and view lists are cleared only after a successful close, once the tree no
    // longer shows them.
    db->ClearTables();
    db->ClearViews();
}
