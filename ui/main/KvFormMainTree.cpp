// The object tree of the main window: databases, their folders and objects, filled lazily below tables.
#include "ui/main/KvFormMain.h"
#include "ui/main/KvViewColumnsReader.h"

#include "model/KvConfig.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvIcons.h"

#include <QComboBox>
#include <QTreeWidget>
#include <optional>

namespace {

// Turns the model's standard strings into QString, read as UTF-8, for captions.
QString Q(const std::string &s) { return QString::fromStdString(s); }

// The view, index, trigger and user-table captions must equal the strings KvNodeKind compares.
// Folders carry no data, so their caption is the only way to tell them apart.
const QString SysFolder = "系统表", UserFolder = "用户表", ViewFolder = "视图", FieldFolder = "字段",
              IndexFolder = "索引", TriggerFolder = "触发器";

} // namespace

// Databases hang below top-level item 0. With no top-level item this yields nullptr, and NewNode
// then adds the database at the top level.
TKvTreeNode *TKvFormMain::RootNode() const { return static_cast<TKvTreeNode *>(bsSkinTreeView1->topLevelItem(0)); }

TKvTreeNode *TKvFormMain::NewNode(TKvTreeNode *parent, const QString &caption, int image)
{
    // Dressed before it joins the tree, so the tree hears of it once.
    auto *node = new TKvTreeNode(QStringList{caption});
    node->setIcon(0, TreeImage(image));
    // Captions come from object names, so they cannot be edited in place.
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    if (parent)
        parent->addChild(node);
    else
        bsSkinTreeView1->addTopLevelItem(node);
    return node;
}

void TKvFormMain::AddDatabaseNode(TKvSqliteDataBase *db)
{
    if (!db)
        return;
    // A closed database gets the closed icon and a forced expand mark but no children, because
    // FillDatabaseNode returns at once for an inactive database.
    const bool open = db->Active();
    TKvTreeNode *node = NewNode(RootNode(), Q(db->DbName()), open ? ImgDbOpen : ImgDbClosed);
    node->SetData(db);
    node->SetHasChildrenMark(!open);
    // The combo entry holds a weak handle, so a freed database reads as none. The entry always
    // uses the open icon, whatever the database's state.
    bsSkinComboBoxEx1->addItem(TreeImage(ImgDbOpen), node->Caption(),
                               QVariant::fromValue(TKvHandle<TKvSqliteDataBase>(db)));
    // The box names the active editor's database, which a new database does not change.
    if (ActiveEditor())
        ShowEditorDbInCombo();
    else
        bsSkinComboBoxEx1->setCurrentIndex(bsSkinComboBoxEx1->count() - 1);
    // The node already carries its data here, which FillDatabaseNode reads back to build the
    // folders of an open database.
    FillDatabaseNode(node);
}

void TKvFormMain::AddTableNode(TKvTreeNode *folder, TKvSqliteTable *table, int image)
{
    TKvTreeNode *node = NewNode(folder, Q(table->TableName()), image);
    node->SetData(table);
    node->SetHasChildrenMark(true);
}

void TKvFormMain::FillDatabaseNode(TKvTreeNode *node)
{
    // Any node other than an open database node is left unchanged.
    TKvSqliteDataBase *db = node ? node->Data<TKvSqliteDataBase>() : nullptr;
    if (!db || !db->Active())
        return;
    node->setIcon(0, TreeImage(ImgDbOpen));
    // The forced mark is dropped; the folders added below keep the mark showing.
    node->SetHasChildrenMark(false);
    db->RefreshTables();
    const bool showSys = FConfig.ShowSysTable();
    // With system tables hidden, no folder is made, and the loop below skips system tables
    // entirely.
    TKvTreeNode *sys = showSys ? NewNode(node, SysFolder, ImgFolder) : nullptr;
    TKvTreeNode *user = NewNode(node, UserFolder, ImgFolder);
    TKvTreeNode *views = NewNode(node, ViewFolder, ImgFolder);
    // Points at the view folder of the database filled last, so with several databases it holds
    // the newest one's folder.
    FViewFolderNode = views;
    for (int i = 0; i < db->TableCount(); ++i) {
        TKvSqliteTable *t = db->GetTables(i);
        if (!t->IsSystemTable())
            AddTableNode(user, t, ImgTable);
        else if (sys)
            AddTableNode(sys, t, ImgTable);
    }
    // Each view still gets an expand mark, so its columns are read when it is first selected.
    db->RefreshViews();
    for (int i = 0; i < db->ViewCount(); ++i)
        AddTableNode(views, db->GetViews(i), ImgView);
}

void TKvFormMain::RegisterDatabase(const std::string &file, const std::string &name, const std::string &password)
{
    TKvSqliteDataBase *db = nullptr;
    try {
        // EAbort means the engine's message was shown already. Other Exception types are shown
        // here. In either case no node is added.
        db = FPool.RegisterDb(file, name, password);
    } catch (const EAbort &) {
        // The engine's message has been shown already.
        return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (!db)
        return;
    // The node is captioned with the name as the pool settled it (a blank name becomes the file's).
    AddDatabaseNode(db);
    // AddDatabaseNode appends, so the root's last child is the new database, and it becomes the
    // selected item.
    TKvTreeNode *root = RootNode();
    if (root->childCount() > 0) {
        root->setExpanded(true);
        bsSkinTreeView1->setCurrentItem(root->child(root->childCount() - 1));
    }
}

void TKvFormMain::AddTableChildNodes(TKvTreeNode *node)
{
    TKvSqliteTable *t = node ? node->Data<TKvSqliteTable>() : nullptr;
    if (!t)
        return;
    // Existing children are deleted first, so a second call rebuilds the folders instead of
    // doubling them.
    node->DeleteChildren();
    TKvTreeNode *fields = NewNode(node, FieldFolder, ImgFolder);
    for (int i = 0; i < t->FieldCount(); ++i) {
        const TKvFieldInfo *f = t->FieldItems(i);
        // A column reads as name and type, for example "id INTEGER", with the key icon when it is
        // part of the primary key.
        NewNode(fields, Q(f->FieldName()) + " " + Q(f->DataType()), f->IsPrimaryKey() ? ImgKeyColumn : ImgColumn);
    }
    // Views and system tables get only the field folder.
    if (!t->IsView() && !t->IsSystemTable()) {
        // The index and trigger lists come with the columns, so that unfolding the table is the one time
        // the schema is looked at.
        std::optional<TKvSchemaRefresh> refresh;
        if (t->Owner())
            refresh.emplace(*t->Owner());
        FillIndexNodes(NewNode(node, IndexFolder, ImgFolder));
        FillTriggerNodes(NewNode(node, TriggerFolder, ImgFolder));
    }
}

void TKvFormMain::FillIndexNodes(TKvTreeNode *folder)
{
    folder->DeleteChildren();
    // The folder must lie directly under a table node; otherwise it is only emptied.
    TKvSqliteTable *t = folder->ParentNode() ? folder->ParentNode()->Data<TKvSqliteTable>() : nullptr;
    if (!t)
        return;
    t->RefreshIndexInfo();
    for (int i = 0; i < t->IndexCount(); ++i)
        if (TKvSqliteIndex *index = t->IndexItems(i))
            NewNode(folder, Q(index->IndexName()), ImgIndex)->SetData(index);
}

void TKvFormMain::FillTriggerNodes(TKvTreeNode *folder)
{
    folder->DeleteChildren();
    TKvSqliteTable *t = folder->ParentNode() ? folder->ParentNode()->Data<TKvSqliteTable>() : nullptr;
    if (!t)
        return;
    t->RefreshTriggers();
    for (int i = 0; i < t->TriggerCount(); ++i)
        if (TKvSqliteTrigger *trigger = t->TriggerItems(i))
            NewNode(folder, Q(trigger->TriggerName()), ImgTrigger)->SetData(trigger);
}

// Rebuilds a view folder from a fresh list. The expand mark stays only while the database has
// views.
void TKvFormMain::FillViewNodes(TKvTreeNode *folder, TKvSqliteDataBase *db)
{
    if (!folder || !db)
        return;
    folder->DeleteChildren();
    db->RefreshViews();
    folder->SetHasChildrenMark(db->ViewCount() > 0);
    for (int i = 0; i < db->ViewCount(); ++i)
        AddTableNode(folder, db->GetViews(i), ImgView);
}

void TKvFormMain::bsSkinTreeView1Change(TKvTreeNode *node)
{
    if (!node)
        return;
    // Nothing here changes the schema: its version is read once however many lists are filled.
    std::optional<TKvSchemaRefresh> refresh;
    if (TKvTreeNode *dbNode = node->DatabaseNode())
        if (TKvSqliteDataBase *db = dbNode->Data<TKvSqliteDataBase>())
            refresh.emplace(*db);
    // Only a childless node is filled, so a node already unfolded is not read again when
    // reselected.
    if (node->childCount() == 0) {
        // Folders have no data. A table named like a folder, for example "索引", carries data and
        // falls through to the table branch.
        if (!node->HasData() && node->Caption() == IndexFolder)
            FillIndexNodes(node);
        else if (!node->HasData() && node->Caption() == TriggerFolder)
            FillTriggerNodes(node);
        else if (TKvSqliteTable *t = node->Data<TKvSqliteTable>()) {
            if (!t->IsView()) {
                // The table's info is refreshed before its fields are listed, so the columns are
                // current on first unfolding.
                t->RefreshTableInfo();
                AddTableChildNodes(node);
            } else {
                // Views go through the worker-thread read, which keeps the window painting.
                FillViewNode(node, *t);
            }
        }
    }
    // Runs on every selection, filled or not, so the current database follows the selection.
    SetCurrentDbFrom(node);
    UpdateCommandStates();
}

void TKvFormMain::FillViewNode(TKvTreeNode *node, TKvSqliteTable &view)
{
    // The read pumps events, so selecting another view meanwhile would re-enter here. Such a call
    // is refused until the first read ends.
    if (FReadingView)
        return;
    // A weak handle, because the node may be deleted while events are pumped.
    const TKvNodeHandle held(node);
    FReadingView = true;
    TKvViewRead read = TKvViewRead::Stopped;
    try {
        read = KvReadViewColumns(view, bsSkinTreeView1);
    } catch (...) {
        // The flag is also cleared on the error path; otherwise no view could ever be read again.
        // The exception then goes on to the caller.
        FReadingView = false;
        throw;
    }
    FReadingView = false;
    // The window pumped meanwhile: the node is found again.
    if (!held.Get() || node->childCount() > 0)
        return;
    // A stopped read adds a placeholder child. The node then has a child, so reselecting it does
    // not start another read.
    if (read == TKvViewRead::Read)
        AddTableChildNodes(node);
    else // the node says so; "刷新视图" reads the view again
        NewNode(node, "字段读取已停止，刷新视图可重新读取", ImgFolder);
}

void TKvFormMain::SetCurrentDbFrom(TKvTreeNode *node)
{
    // Nodes outside any database, such as the root, leave the current database as it was.
    if (TKvTreeNode *n = node ? node->DatabaseNode() : nullptr) {
        FCurrentDb = n->Data<TKvSqliteDataBase>();
        FCurrentDbNode = n;
    }
}
