/*
 * Runs a table designer that keeps one list row per column and stores the column object's address
 * in each row's column-0 user data. Rows loaded from an existing table carry the loaded definition
 * and edit their Shadow, while rows added here are owned in FRows and edited directly.
 * LoadedColumns remembers the loaded order, so StructureChanged can detect added, moved, deleted
 * and edited columns. On confirm, create mode builds the CREATE TABLE text and hands the new table
 * to the database; modify mode either renames the table or plans a rebuild that is checked for
 * obstacles and confirmed before it runs.
 */
#include "ui/dialogs/FrmCreateTable.h"

#include "model/KvCreateTableSql.h"
#include "model/KvSqliteDataBase.h"
#include "model/KvTableRebuild.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "ui/CommandGuard.h"
#include "ui/dialogs/FormAddField.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"
#include "ui/look/KvIcons.h"
#include "ui/KvModal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString Text(const std::string &s) { return QString::fromStdString(s); }

// A heading, a blank line and the lines under it.
QString Listed(const char *heading, const std::vector<std::string> &lines)
{
    QString text = QString(heading) + "\n";
    for (const std::string &line : lines)
        text += "\n" + Text(line);
    return text;
}

// The designer's own row drawing: its selection colours, a frame round the selected row and the key
// picture before a key column's name.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The static_cast to QTreeWidget is valid only because the delegate is constructed with the
    // list as its parent.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *list = static_cast<const QTreeWidget *>(parent());
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = list->hasFocus();
        const bool first = index.column() == 0;
        const bool last = index.column() == list->columnCount() - 1;
        // The first and last cells are inset by one pixel on their outer side, so the selection
        // frame drawn below stays inside the row.
        QRect r = option.rect.adjusted(first ? 1 : 0, 0, last ? -1 : 0, 0);
        p->save();
        p->fillRect(r, selected ? (focused ? QColor(185, 204, 236) : QColor(229, 236, 248))
                                : option.palette.base().color());
        QRect label = r.adjusted(3, 0, -3, 0);
        if (first) {
            const TKvFieldInfo *c = TFrmCreateTable::RowColumn(list->topLevelItem(index.row()));
            // The icon is centred vertically, so a 20-pixel row puts it 2 pixels below the top.
            // Column 0 reserves this space on every row, which keeps the names aligned whether or
            // not the key picture is drawn.
            const QRect icon(label.left(), r.top() + (r.height() - 16) / 2, 16, 16);
            if (c && TFrmCreateTable::Current(*c).IsPrimaryKey())
                TreeImage(ImgKeyColumn).paint(p, icon);
            label.setLeft(icon.right() + 4);
        }
        // Each column uses the horizontal alignment of its header text, and left alignment when
        // the header sets none.
        const Qt::Alignment align =
            Qt::Alignment::fromInt(list->headerItem()->textAlignment(index.column())) & Qt::AlignHorizontal_Mask;
        const QString text = index.data().toString();
        p->setPen(option.palette.text().color());
        p->drawText(label, (align ? align : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                    option.fontMetrics.elidedText(text, Qt::ElideRight, label.width()));
        // Top and bottom lines run across every cell, while the left edge is drawn only on the
        // first cell and the right edge only on the last. Together they make one rectangle around
        // the whole selected row.
        if (selected) {
            p->setPen(focused ? QColor(122, 160, 218) : QColor(152, 181, 226));
            const QRect f = r.adjusted(0, 0, -1, -1);
            p->drawLine(f.topLeft(), f.topRight());
            p->drawLine(f.bottomLeft(), f.bottomRight());
            if (first)
                p->drawLine(f.topLeft(), f.bottomLeft());
            if (last)
                p->drawLine(f.topRight(), f.bottomRight());
        }
        p->restore();
    }
};

// With autoDefault off, a button does not become the dialog's default when it takes focus.
QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrmCreateTable::TFrmCreateTable(QWidget *parent) : QDialog(parent)
{
    setObjectName("FrmCreateTable");
    setWindowTitle("新建表");
    setWindowFlags(KvDialogFlags());

    EdtTableName = new QLineEdit(this);
    EdtTableName->setObjectName("EdtTableName");
    bsSkinListView1 = new QTreeWidget(this);
    bsSkinListView1->setObjectName("bsSkinListView1");
    bsSkinListView1->setRootIsDecorated(false);
    bsSkinListView1->setItemsExpandable(false);
    bsSkinListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    bsSkinListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place; all editing goes through the field dialog.
    bsSkinListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bsSkinListView1->setHeaderLabels({"字段名称", "数据类型", "默认值", "约束"});
    bsSkinListView1->header()->setStretchLastSection(true);
    bsSkinListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bsSkinListView1->setColumnWidth(0, 100);
    bsSkinListView1->setColumnWidth(1, 135);
    bsSkinListView1->setColumnWidth(2, 80);
    bsSkinListView1->setIconSize(QSize(16, 16));
    bsSkinListView1->setItemDelegate(new TRowDelegate(bsSkinListView1));
    bsSkinButton4 = Button(this, "bsSkinButton4", "添加字段");
    bsSkinButton5 = Button(this, "bsSkinButton5", "编辑字段");
    bsSkinButton6 = Button(this, "bsSkinButton6", "删除字段");
    bsSkinButton7 = Button(this, "bsSkinButton7", "上移");
    bsSkinButton8 = Button(this, "bsSkinButton8", "下移");
    bsSkinButton1 = Button(this, "bsSkinButton1", "创建");
    bsSkinButton2 = Button(this, "bsSkinButton2", "取消");

    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel("表名称", this));
    name->addWidget(EdtTableName);
    auto *group = new QGroupBox("字段信息", this);
    auto *side = new QVBoxLayout;
    // Narrow buttons leave the list room for its four columns.
    for (QPushButton *b : {bsSkinButton4, bsSkinButton5, bsSkinButton6, bsSkinButton7, bsSkinButton8}) {
        b->setFixedWidth(72);
        side->addWidget(b);
    }
    side->addStretch();
    auto *inGroup = new QHBoxLayout(group);
    inGroup->setContentsMargins(6, 6, 6, 6);
    inGroup->addWidget(bsSkinListView1, 1);
    inGroup->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(name);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    connect(bsSkinButton4, &QPushButton::clicked, this, Guarded([this] { bsSkinButton4Click(); }));
    connect(bsSkinButton5, &QPushButton::clicked, this, Guarded([this] { bsSkinButton5Click(); }));
    // Every double click on the list, on a row or on its empty part, is the edit command.
    bsSkinListView1->viewport()->installEventFilter(this);
    connect(bsSkinButton6, &QPushButton::clicked, this, Guarded([this] { bsSkinButton6Click(); }));
    connect(bsSkinButton7, &QPushButton::clicked, this, Guarded([this] { bsSkinButton7Click(); }));
    connect(bsSkinButton8, &QPushButton::clicked, this, Guarded([this] { bsSkinButton8Click(); }));
    connect(bsSkinButton1, &QPushButton::clicked, this, Guarded([this] { bsSkinButton1Click(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);

    // Wider than the designer's usual 504 so that the constraint column holds "PRIMARY KEY AUTOINCREMENT".
    setFixedSize(640, 364);
}

TFrmCreateTable::~TFrmCreateTable() = default;

bool TFrmCreateTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == bsSkinListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click beside the rows selects none, as a click there does in a list.
        if (!bsSkinListView1->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
            bsSkinListView1->clearSelection();
        RunCommand([this] { bsSkinButton5Click(); });
        // Returning true keeps the tree from handling the double click itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ModifyMode starts as true, so a designer that is never given this call behaves as the modify
// designer.
void TFrmCreateTable::SetCreateMode(TKvSqliteDataBase *db)
{
    ModifyMode = false;
    Database = db;
}

// LoadTable does not change ModifyMode and relies on its default of true. Each working copy's
// address is recorded in load order before AppendRow takes ownership of it.
void TFrmCreateTable::LoadTable(TKvSqliteTable *table)
{
    Table = table;
    bsSkinButton1->setText("修改");
    EdtTableName->setText(Text(table->TableName()));
    for (auto &copy : table->MakeWorkingCopies()) {
        LoadedColumns.push_back(copy.get());
        AppendRow(std::move(copy), true);
    }
}

TKvFieldInfo *TFrmCreateTable::RowColumn(const QTreeWidgetItem *item)
{
    // Returns null for a null item; otherwise it returns the address that AppendRow stored.
    return item ? static_cast<TKvFieldInfo *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

const TKvFieldInfo &TFrmCreateTable::Current(const TKvFieldInfo &column)
{
    // Loaded rows are read and edited through their Shadow; a column whose Shadow is null stands
    // for itself.
    return column.Shadow() ? *column.Shadow() : column;
}

QString TFrmCreateTable::AddedConstraintText(const TKvFieldInfo &c)
{
    // Parts follow in the order Not Null, Primary Key, Unique, Autoincrement. A not-null primary
    // key, for example, gives "Not Null Primary Key".
    return QString(c.NotNull() ? "Not Null" : "") + (c.IsPrimaryKey() ? " Primary Key" : "") +
           (c.isUnique() ? " Unique" : "") + (c.IsAutoAdd() ? "Autoincrement" : "");
}

QString TFrmCreateTable::EditedConstraintText(const TKvFieldInfo &c)
{
    // Parts follow in the order Primary Key, Autoincrement, Unique, Not Null. A primary key with
    // autoincrement gives "Primary Key Autoincrement " with a trailing space.
    return QString(c.IsPrimaryKey() ? "Primary Key " : "") + (c.IsAutoAdd() ? "Autoincrement " : "") +
           (c.isUnique() ? "Unique " : "") + (c.NotNull() ? "Not Null" : "");
}

void TFrmCreateTable::SetRowTexts(QTreeWidgetItem *item, const QString &constraints)
{
    // The item must already carry a column: RowColumn's result is dereferenced without a null
    // check.
    const TKvFieldInfo &c = Current(*RowColumn(item));
    item->setText(0, Text(c.FieldName()));
    item->setText(1, Text(c.DataType()));
    item->setText(2, Text(c.DefaultValue().AsString()));
    item->setText(3, constraints);
}

void TFrmCreateTable::AppendRow(std::unique_ptr<TKvFieldInfo> column, bool loaded)
{
    auto *item = new QTreeWidgetItem(bsSkinListView1);
    // The address is taken before the unique_ptr moves into FRows. Moving a unique_ptr does not
    // move the object, so both this address and the reference c stay valid.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(column.get())));
    const TKvFieldInfo &c = *column;
    FRows.push_back(std::move(column));
    SetRowTexts(item, loaded ? Text(c.CheckStr()) : AddedConstraintText(c));
}

void TFrmCreateTable::bsSkinButton4Click()
{
    // The dialog writes into this column through Column. When the dialog is rejected, the
    // unique_ptr destroys the column at the end of the method.
    auto column = std::make_unique<TKvFieldInfo>();
    TFormAddField dialog(this);
    dialog.Designer = this;
    dialog.Column = column.get();
    dialog.bsSkinButton3->show();
    if (KvExecModal(dialog) == QDialog::Accepted)
        AppendRow(std::move(column), false);
}

void TFrmCreateTable::bsSkinButton5Click()
{
    QTreeWidgetItem *item = bsSkinListView1->currentItem();
    if (!item || !item->isSelected()) {
        ShowError(QString(KvDesignerMsg::NoRow));
        return;
    }
    TKvFieldInfo *row = RowColumn(item);
    // The const_cast lets the dialog change the current definition in place, which is the Shadow
    // for a loaded row.
    TKvFieldInfo &current = const_cast<TKvFieldInfo &>(Current(*row));
    TFormAddField dialog(this);
    dialog.Column = &current;
    dialog.IsEditing = true;
    // A primary key can be changed only while a new table is being designed.
    dialog.ChkPrimary->setEnabled(!ModifyMode);
    dialog.LoadColumn(current);
    if (KvExecModal(dialog) == QDialog::Accepted)
        SetRowTexts(item, EditedConstraintText(current));
}

void TFrmCreateTable::bsSkinButton6Click()
{
    QTreeWidgetItem *item = bsSkinListView1->currentItem();
    if (!item || !item->isSelected()) {
        ShowError(QString(KvDesignerMsg::NoRow));
        return;
    }
    // ColumnDeleted is how StructureChanged learns of a deletion, because the deleted row no
    // longer appears in the list it walks.
    if (ModifyMode)
        ColumnDeleted = true;
    TKvFieldInfo *row = RowColumn(item);
    delete item;
    // A loaded row stays owned until the designer closes: LoadedColumns still points at it.
    if (std::find(LoadedColumns.begin(), LoadedColumns.end(), row) == LoadedColumns.end())
        FRows.erase(std::find_if(FRows.begin(), FRows.end(), [&](const auto &p) { return p.get() == row; }));
}

// Only the stored column addresses are exchanged, and then both rows are redrawn; after a move,
// both rows show the edited constraint wording. The current item becomes b, so the selection
// follows the moved column: moving row 2 up calls SwapRows(2,1) and selects row 1.
void TFrmCreateTable::SwapRows(int a, int b)
{
    QTreeWidgetItem *first = bsSkinListView1->topLevelItem(a);
    QTreeWidgetItem *second = bsSkinListView1->topLevelItem(b);
    const QVariant data = first->data(0, Qt::UserRole);
    first->setData(0, Qt::UserRole, second->data(0, Qt::UserRole));
    second->setData(0, Qt::UserRole, data);
    SetRowTexts(first, EditedConstraintText(Current(*RowColumn(first))));
    SetRowTexts(second, EditedConstraintText(Current(*RowColumn(second))));
    bsSkinListView1->setCurrentItem(second);
}

void TFrmCreateTable::bsSkinButton7Click()
{
    QTreeWidgetItem *item = bsSkinListView1->currentItem();
    // An unselected current item gives -1, so up and down do nothing silently where edit and
    // delete report NoRow.
    const int row = item && item->isSelected() ? bsSkinListView1->indexOfTopLevelItem(item) : -1;
    if (row > 0)
        SwapRows(row, row - 1);
}

void TFrmCreateTable::bsSkinButton8Click()
{
    QTreeWidgetItem *item = bsSkinListView1->currentItem();
    const int row = item && item->isSelected() ? bsSkinListView1->indexOfTopLevelItem(item) : -1;
    if (row >= 0 && row + 1 < bsSkinListView1->topLevelItemCount())
        SwapRows(row, row + 1);
}

// Leading and trailing blanks would give the table a name the object does not carry.
std::string TFrmCreateTable::TypedName() const { return TrimText(EdtTableName->text().toStdString()); }

// In create mode, FNewTable holds the table only while the SQL runs. On success, ownership passes
// to the database and Table becomes the pointer AddTable returns; on failure both are cleared.
void TFrmCreateTable::bsSkinButton1Click()
{
    if (TypedName().empty()) {
        ShowInfo(QString(KvDesignerMsg::NoTableName));
        return;
    }
    if (bsSkinListView1->topLevelItemCount() == 0) {
        ShowInfo(QString(KvDesignerMsg::NoColumns));
        return;
    }
    if (ModifyMode) {
        Table = ApplyModify();
        // Table is reassigned from ApplyModify, which returns the same table it was given.
        if (!ModifyFailed)
            accept();
        return;
    }
    FNewTable = std::make_unique<TKvSqliteTable>(Database);
    FNewTable->PutTableName(TypedName());
    if (ExecuteCreateTable()) {
        Table = Database->AddTable(std::move(FNewTable));
        accept();
        return;
    }
    FNewTable.reset();
    Table = nullptr;
}

bool TFrmCreateTable::ExecuteCreateTable()
{
    std::vector<const TKvFieldInfo *> columns;
    for (int i = 0; i < bsSkinListView1->topLevelItemCount(); ++i)
        columns.push_back(&Current(*RowColumn(bsSkinListView1->topLevelItem(i))));
    const std::vector<TKvColumnSql> written = KvColumnsAsTyped(columns);
    std::string sql;
    try {
        // Said before anything runs, in the designer's words rather than the engine's.
        const std::string autoIncrement = KvAutoIncrementProblem(written, false);
        if (!autoIncrement.empty())
            throw Exception(autoIncrement);
        sql = KvCreateTableText(*Database, TypedName(), written);
        // A false return from ExecSql leaves the designer open with FNewTable not yet filled in.
        if (!Database->ExecSql(sql))
            return false;
    } catch (const EAbort &) {
        return false; // the engine's message was shown
    } catch (const Exception &e) {
        ShowError(QString::fromStdString(e.Message()));
        return false;
    }
    // The table takes its DDL text and refreshes its information only after the statement has
    // succeeded.
    FNewTable->PutDDLSql(sql);
    FNewTable->RefreshTableInfo();
    return true;
}

// Any one of these cases counts as a change: a deletion, a row not among the loaded columns, or a
// row at a different position than it was loaded at. Moving c up in a loaded [a,b,c] puts it at
// index 1 against its loaded index 2.
bool TFrmCreateTable::StructureChanged()
{
    bool changed = ColumnDeleted;
    for (int i = 0; i < bsSkinListView1->topLevelItemCount(); ++i) {
        TKvFieldInfo *row = RowColumn(bsSkinListView1->topLevelItem(i));
        const auto at = std::find(LoadedColumns.begin(), LoadedColumns.end(), row);
        if (at == LoadedColumns.end() || at - LoadedColumns.begin() != i)
            changed = true;
        // A change of letter case alone renames the column too.
        if (row->Shadow() && (row->IsModified() || row->Shadow()->FieldName() != row->FieldName()))
            changed = true;
    }
    return changed;
}

// Every path returns the same table. ModifyFailed is reset at the start and tells the caller
// whether to close the designer.
TKvSqliteTable *TFrmCreateTable::ApplyModify()
{
    ModifyFailed = false;
    const std::string name = TypedName();
    try {
        if (StructureChanged()) {
            std::vector<TKvColumnPlan> plan;
            for (int i = 0; i < bsSkinListView1->topLevelItemCount(); ++i) {
                TKvFieldInfo *row = RowColumn(bsSkinListView1->topLevelItem(i));
                const bool loaded = std::find(LoadedColumns.begin(), LoadedColumns.end(), row) != LoadedColumns.end();
                // A loaded row keeps its definition as loaded: its name is the column it carries.
                plan.push_back({&Current(*row), loaded ? row->FieldName() : std::string()});
            }
            TKvTableRebuild rebuild(*Table, name, std::move(plan));
            const std::vector<std::string> obstacles = rebuild.Obstacles();
            // Obstacles end the change before anything is executed, and ModifyFailed keeps the
            // designer open.
            if (!obstacles.empty()) {
                ShowError(Listed(KvDesignerMsg::CannotModify, obstacles));
                ModifyFailed = true;
                return Table;
            }
            const std::vector<std::string> losses = rebuild.Losses();
            if (!losses.empty()) {
                // Losses are listed and need the user's consent; declining counts as a failure and
                // leaves the table as it was.
                if (!ShowQuestion(Listed(KvDesignerMsg::AskLosses, losses) + "\n\n" + KvDesignerMsg::AskGoOn)) {
                    ModifyFailed = true;
                    return Table;
                }
            }
            rebuild.Execute();
            ShowInfo(QString(KvDesignerMsg::Modified));
        } else if (name != Table->TableName()) {
            // Without a structural change, a different name is the only thing applied, and it is
            // applied directly to the table object.
            Table->PutTableName(name);
        }
    } catch (const EAbort &) {
        ModifyFailed = true; // the engine's message was shown
    } catch (const Exception &e) {
        ModifyFailed = true;
        ShowError(QString(KvDesignerMsg::FailedBecause) + QString::fromUtf8(e.what()));
    }
    return Table;
}
