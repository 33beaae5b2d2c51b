// The tree's commands on tables, views, triggers and indexes: each acts on the selected node, calls the
// model, a designer or an editor, and brings the tree in line.
#include "model/KvDdlReader.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/dialogs/FrmIndex.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/main/KvFormMain.h"
#include "ui/look/KvIcons.h"
#include "ui/KvModal.h"
#include "ui/main/KvObjectTabs.h"
#include "ui/editors/KvReleasedReads.h"
#include "ui/editors/KvTableValuesTabSheet.h"

#include <QTabWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QLineEdit>

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
const QString TriggerFolder = "触发器";

// A filled view or trigger tab goes on the page control; what it was filled with counts as saved.
void AddPage(QTabWidget *pages, QWidget *page, const QString &caption)
{
    // Only pages that implement IKvUnsavedText are reset; the reset runs before the page is shown,
    // so the text it was filled with is not later offered for saving when the tab is closed.
    if (auto *text = dynamic_cast<IKvUnsavedText *>(page))
        text->SetTextUnmodified();
    // addTab returns the new tab's index, and making that tab current lets the page-change
    // handling recompute the toolbar and menu states for it.
    pages->setCurrentIndex(pages->addTab(page, caption));
}

// The table node of a trigger command: the parent of a trigger folder, the grandparent of a trigger.
TKvTreeNode *TriggerTableNodeOf(TKvTreeNode *node)
{
    if (!node)
        return nullptr;
    if (node->Caption() == TriggerFolder)
        return node->ParentNode();
    if (node->ParentNode() && node->ParentNode()->Caption() == TriggerFolder)
        return node->ParentNode()->ParentNode();
    return nullptr;
}

// Every item in the tree is assumed to be a TKvTreeNode; with no current item the result is
// nullptr.
TKvTreeNode *Selected(const QTreeWidget *tree) { return static_cast<TKvTreeNode *>(tree->currentItem()); }

// Gives nullptr when nothing is selected or when Data<T>() has nothing of type T; callers treat
// that as "not this kind of object".
template <class T> T *SelectedData(const QTreeWidget *tree)
{
    TKvTreeNode *node = Selected(tree);
    return node ? node->Data<T>() : nullptr;
}

// The database a node lies in, or nullptr.
TKvSqliteDataBase *DatabaseOf(const TKvTreeNode *node)
{
    TKvTreeNode *n = node ? node->DatabaseNode() : nullptr;
    return n ? n->Data<TKvSqliteDataBase>() : nullptr;
}

// The question before a command that cannot be undone, naming the object and its database; "否" is the
// default answer.
bool ConfirmIrreversible(const QString &action, const QString &kind, const TKvTreeNode *node)
{
    // node must be non-null because its caption is read unconditionally; when no database is found
    // the database slot of the question is left empty.
    const TKvSqliteDataBase *db = DatabaseOf(node);
    return ShowQuestion(QString("确定要%1数据库“%2”中的%3“%4”吗？此操作不可撤销。")
                            .arg(action, db ? Q(db->DbName()) : QString(), kind, node->Caption()));
}
} // namespace

// Scans only the root's direct children for the node whose data is db, then returns that node's
// first child with the given caption; nullptr when the database node or the folder is not found.
TKvTreeNode *TKvFormMain::DatabaseFolder(const TKvSqliteDataBase *db, const QString &caption) const
{
    TKvTreeNode *root = RootNode();
    for (int i = 0; root && i < root->childCount(); ++i) {
        TKvTreeNode *node = root->ChildNode(i);
        if (node->Data<TKvSqliteDataBase>() != db)
            continue;
        for (int j = 0; j < node->childCount(); ++j)
            if (node->ChildNode(j)->Caption() == caption)
                return node->ChildNode(j);
    }
    return nullptr;
}

void TKvFormMain::MenuRefreshTableClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    if (TKvSqliteTable *t = node ? node->Data<TKvSqliteTable>() : nullptr) {
        // The table's metadata is reread first, so the child nodes rebuilt next show the current
        // columns.
        t->RefreshTableInfo();
        AddTableChildNodes(node);
    }
}

void TKvFormMain::MenuCreateTableClick()
{
    TKvTreeNode *folder = Selected(bsSkinTreeView1);
    // This command runs on a tables folder, whose parent node carries the database; when
    // CreateTable returns nullptr nothing is added.
    TKvSqliteDataBase *db = folder && folder->ParentNode() ? folder->ParentNode()->Data<TKvSqliteDataBase>() : nullptr;
    if (!db)
        return;
    if (TKvSqliteTable *t = db->CreateTable())
        AddTableNode(folder, t, ImgTable);
}

void TKvFormMain::MenuEditTableClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTable *t = node ? node->Data<TKvSqliteTable>() : nullptr;
    if (!t)
        return;
    bool isRecreate = false;
    // Name and DDL are captured before the designer runs, so a rename and a definition change can
    // be detected after it returns.
    const std::string before = t->TableName(), definition = t->DDLSql();
    // The node's data is replaced with whatever ModifyTable returns.
    node->SetData(t->ModifyTable(isRecreate));
    // A rename or rebuild shows at once: the object already carries the new name and columns.
    if (t->TableName() != before || node->childCount() > 0) {
        node->setText(0, Q(t->TableName()));
        AddTableChildNodes(node);
    }
    // A rebuild replaced the table and its row ids: its open data tab reads it again, under its new name.
    KvRenameDataTab(bsSkinPageControl1, t->Owner(), before, t->TableName());
    // The open data tab reloads only when the DDL text differs from the snapshot.
    if (t->DDLSql() != definition)
        KvReloadDataTabs(bsSkinPageControl1, t->Owner(), t->TableName());
}

void TKvFormMain::MenuClearTableClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTable *t = node ? node->Data<TKvSqliteTable>() : nullptr;
    if (!t || !ConfirmIrreversible("清空", "表", node))
        return;
    // Data tabs reload only after a successful empty; the message reports either outcome.
    const bool emptied = t->EmptyTable();
    if (emptied)
        KvReloadDataTabs(bsSkinPageControl1, t->Owner(), t->TableName());
    ShowInfo(QString(emptied ? "清空表数据成功" : "清空表数据失败"));
}

void TKvFormMain::MenuDelTableClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTable *t = node ? node->Data<TKvSqliteTable>() : nullptr;
    if (!t || !ConfirmIrreversible("删除", "表", node))
        return;
    // The object is freed by a successful drop.
    TKvSqliteDataBase *db = t->Owner();
    const std::string name = t->TableName();
    // The drop runs only when reads reports Released(); reads lives until the function returns, so
    // it spans the Delete call.
    TKvReleasedReads reads(bsSkinPageControl1, db);
    if (!reads.Released())
        return;
    if (t->Delete()) {
        KvCloseDataTab(bsSkinPageControl1, db, name);
        ShowInfo(QString("删除表数据成功"));
        // Deleting the QTreeWidgetItem removes it from the tree; this happens only after the tab
        // has been closed by the saved name.
        delete node;
    }
}

void TKvFormMain::MenuReNameTableClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTable *t = node ? node->Data<TKvSqliteTable>() : nullptr;
    if (!t)
        return;
    QString text = Q(t->TableName());
    // InputText edits text in place; a cancel leaves the table and node untouched.
    if (!InputText("请输入表名", "请输入表名：", text))
        return;
    const std::string before = t->TableName();
    // The old name is kept beforehand so the data tab can be matched by it after the rename.
    t->PutTableName(text.toStdString());
    node->setText(0, text);
    // The data tab follows the table: a new table taking the old name is not the one it shows.
    KvRenameDataTab(bsSkinPageControl1, t->Owner(), before, t->TableName());
}

void TKvFormMain::N5Click()
{
    TKvSqliteTable *t = SelectedData<TKvSqliteTable>(bsSkinTreeView1);
    if (!t)
        return;
    TKvReleasedReads reads(bsSkinPageControl1, t->Owner());
    if (!reads.Released())
        return;
    // The VACUUM renumbers the rows of every table without an INTEGER PRIMARY KEY.
    const bool done = t->VacuumTable();
    if (done)
        KvReloadDataTabs(bsSkinPageControl1, t->Owner());
    ShowInfo(QString(done ? "整理表结构成功" : "整理表结构失败"));
}

void TKvFormMain::N30Click() { OpenTableValuesTab(Selected(bsSkinTreeView1), bsSkinPageControl1); }

// The view folder is refilled from CurrentDb(), not from the database the node lies in.
void TKvFormMain::MenuRefreshViewClick() { FillViewNodes(Selected(bsSkinTreeView1), CurrentDb()); }

void TKvFormMain::MenuDelViewClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTable *v = node ? node->Data<TKvSqliteTable>() : nullptr;
    // Views are TKvSqliteTable objects with IsView() set, so a selected table node is rejected
    // here.
    if (!v || !v->IsView() || !ConfirmIrreversible("删除", "视图", node))
        return;
    // Owner and name are taken before Delete, so the data tab can still be closed by them
    // afterwards.
    const TKvSqliteDataBase *db = v->Owner();
    const std::string name = v->TableName();
    if (v->Delete()) {
        KvCloseDataTab(bsSkinPageControl1, db, name);
        delete node;
        ShowInfo(QString("操作成功"));
    }
}

void TKvFormMain::MenuCreateViewClick()
{
    auto *sheet = new TKvViewTabSheet;
    // A new view has no object name yet; only its database is set.
    sheet->Frame->Database = CurrentDb();
    AddPage(bsSkinPageControl1, sheet, "新建视图");
}

void TKvFormMain::N6Click()
{
    TKvSqliteTable *v = SelectedData<TKvSqliteTable>(bsSkinTreeView1);
    if (!v || !v->IsView())
        return;
    // An open tab for the same view and database is brought forward instead of opening a second
    // one.
    if (auto *open = KvFindObjectTab<TKvViewTabSheet>(bsSkinPageControl1, v->Owner(), v->TableName())) {
        bsSkinPageControl1->setCurrentWidget(open);
        return;
    }
    auto *sheet = new TKvViewTabSheet;
    TFrameCreateNew *f = sheet->Frame;
    f->ObjectName = v->TableName();
    f->Database = v->Owner();
    f->IsExisting = true;
    f->View = v;
    // The editor receives only the SELECT part that KvViewSelectText extracts from the stored
    // CREATE VIEW text.
    f->CodeEdit->setText(Q(KvViewSelectText(v->DDLSql())));
    f->bsSkinEdit1->setText(Q(v->TableName()));
    f->bsSkinCheckRadioBox1->setChecked(false);
    AddPage(bsSkinPageControl1, sheet, "视图_" + f->bsSkinEdit1->text());
}

void TKvFormMain::MenuRefreshTriggerClick()
{
    // Null selection is ignored; the folder's trigger children are rebuilt from the database.
    if (TKvTreeNode *folder = Selected(bsSkinTreeView1))
        FillTriggerNodes(folder);
}

void TKvFormMain::MenuDelTriggerClick()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTrigger *t = node ? node->Data<TKvSqliteTrigger>() : nullptr;
    if (!t || !ConfirmIrreversible("删除", "触发器", node))
        return;
    if (t->Delete()) {
        delete node;
        ShowInfo(QString("操作成功"));
    } else {
        ShowError(QString("操作失败"));
    }
}

namespace {
// A trigger tab on the table of the command's node; nullptr when the node is below no table.
TKvTriggerTabSheet *NewTriggerTab(TKvFormMain &form, TKvTreeNode *selected)
{
    TKvTreeNode *tableNode = TriggerTableNodeOf(selected);
    TKvSqliteTable *table = tableNode ? tableNode->Data<TKvSqliteTable>() : nullptr;
    if (!table)
        return nullptr;
    // The form remembers the table node for the trigger being edited.
    form.TriggerTableNode = tableNode;
    // Columns are loaded lazily: a table that has never been read has FieldCount() 0, and
    // SetColumns needs its fields.
    if (table->FieldCount() == 0)
        table->RefreshTableInfo();
    auto *sheet = new TKvTriggerTabSheet;
    TFrameCreateTrigger *f = sheet->Frame;
    f->Database = table->Owner();
    f->TableName = table->TableName();
    f->TableNode = tableNode;
    f->SetColumns(*table);
    return sheet;
}
} // namespace

void TKvFormMain::MenuCreateTriggerClick()
{
    if (TKvTriggerTabSheet *sheet = NewTriggerTab(*this, Selected(bsSkinTreeView1)))
        AddPage(bsSkinPageControl1, sheet, "新建触发器");
}

void TKvFormMain::N7Click()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteTrigger *t = node ? node->Data<TKvSqliteTrigger>() : nullptr;
    if (!t)
        return;
    // Open trigger tabs are matched by database and trigger name.
    if (auto *open = KvFindObjectTab<TKvTriggerTabSheet>(bsSkinPageControl1, DatabaseOf(node), t->TriggerName())) {
        bsSkinPageControl1->setCurrentWidget(open);
        // Even when an open tab is reused, the remembered table node is reset to this trigger's
        // table.
        TriggerTableNode = TriggerTableNodeOf(node);
        return;
    }
    // NewTriggerTab fills in database, table and columns; the existing trigger's name and parsed
    // parts are layered on top.
    TKvTriggerTabSheet *sheet = NewTriggerTab(*this, node);
    if (!sheet)
        return;
    TFrameCreateTrigger *f = sheet->Frame;
    f->ObjectName = t->TriggerName();
    f->bsSkinEdit1->setText(Q(t->TriggerName()));
    f->IsExisting = true;
    // The stored CREATE TRIGGER text is split by KvReadTrigger into the parts the frame edits.
    f->LoadParts(KvReadTrigger(t->sql()));
    AddPage(bsSkinPageControl1, sheet, node->Caption());
}

void TKvFormMain::N28Click()
{
    TKvTreeNode *folder = Selected(bsSkinTreeView1);
    // The index command runs on an index folder, whose parent node carries the table.
    TKvSqliteTable *table = folder && folder->ParentNode() ? folder->ParentNode()->Data<TKvSqliteTable>() : nullptr;
    if (!table)
        return;
    TFormIndex dialog(this);
    dialog.SetTable(table);
    // The folder is refilled only when the dialog was accepted.
    if (KvExecModal(dialog) == QDialog::Accepted)
        FillIndexNodes(folder);
}

void TKvFormMain::N10Click()
{
    TKvTreeNode *node = Selected(bsSkinTreeView1);
    TKvSqliteIndex *index = node ? node->Data<TKvSqliteIndex>() : nullptr;
    if (!index || !ConfirmIrreversible("删除", "索引", node))
        return;
    // Reads on the table's database are released before the index is dropped; if they cannot be,
    // nothing happens.
    TKvReleasedReads reads(bsSkinPageControl1, index->OwnerTable()->Owner());
    if (!reads.Released())
        return;
    if (index->Delete())
        delete node;
    else
        ShowError(QString("操作失败"));
}

void TKvFormMain::N27Click()
{
    // A null selection is ignored; otherwise the index folder's children are rebuilt.
    if (TKvTreeNode *folder = Selected(bsSkinTreeView1))
        FillIndexNodes(folder);
}
