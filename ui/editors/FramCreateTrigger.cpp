/*
 * Builds the trigger editor frame and its tab sheet. The constructor puts the name, TEMP box,
 * event and timing drop-downs and both buttons on a fixed-height panel above the body editor. The
 * panel also holds a column check list, shown only for the fourth event, "字段更新". For a stored
 * trigger, SetColumns and then LoadParts fill the controls. BuildTriggerSql turns the controls
 * into CREATE TRIGGER text, with the drop-down indices picking its keywords. Save runs that text,
 * directly or through KvRedefineObject, and then rebuilds the table's tree node. The tab sheet
 * compares State with the State recorded at each Saved to tell whether there are unsaved changes.
 */
#include "ui/editors/FramCreateTrigger.h"

#include "model/KvDdlReader.h"
#include "model/KvQuote.h"
#include "model/KvRedefine.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "ui/CommandGuard.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/main/KvFormMain.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <chrono>

namespace {
// Each name takes the room it needs up to its cell; a longer one is elided there instead of
// running over its neighbour (the full name stays in the tool tip).
class TColumnCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the delegate's natural width but never wider than the list's grid cell, so a name
    // takes at most its share of the row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Until eventFilter sets a valid grid size on the first resize, the hint is left as it is.
        if (const auto *view = qobject_cast<const QListView *>(parent()); view && view->gridSize().isValid())
            size.setWidth(std::min(size.width(), view->gridSize().width()));
        return size;
    }
};
} // namespace

TFrameCreateTrigger::TFrameCreateTrigger(QWidget *parent) : QWidget(parent)
{
    setObjectName("FrameCreateTrigger");
    bsSkinPanel1 = new QWidget(this);
    bsSkinPanel1->setObjectName("bsSkinPanel1");
    bsSkinEdit1 = new QLineEdit(bsSkinPanel1);
    bsSkinEdit1->setObjectName("bsSkinEdit1");
    bsSkinCheckRadioBox1 = new QCheckBox("临时触发器", bsSkinPanel1);
    bsSkinCheckRadioBox1->setObjectName("bsSkinCheckRadioBox1");
    bsSkinComboBox1 = new QComboBox(bsSkinPanel1);
    bsSkinComboBox1->setObjectName("bsSkinComboBox1");
    // The order of these items matches the events array in BuildTriggerSql, and index 3 is the one
    // that shows the column list.
    bsSkinComboBox1->addItems({"插入", "删除", "更新", "字段更新"});
    bsSkinComboBox2 = new QComboBox(bsSkinPanel1);
    bsSkinComboBox2->setObjectName("bsSkinComboBox2");
    // Indices 0, 1 and 2 add no timing, BEFORE or AFTER in BuildTriggerSql.
    bsSkinComboBox2->addItems({"普通模式", "数据库事件之前", "数据库事件之后"});
    // The column list fills the panel's right part under its caption, its check boxes in rows of up to six.
    FColumnsBox = new QGroupBox("字段信息", bsSkinPanel1);
    FColumnsBox->setObjectName("ColumnsBox");
    bsSkinCheckListBox1 = new QListWidget(FColumnsBox);
    bsSkinCheckListBox1->setObjectName("bsSkinCheckListBox1");
    bsSkinCheckListBox1->setFlow(QListView::LeftToRight);
    bsSkinCheckListBox1->setWrapping(true);
    bsSkinCheckListBox1->setResizeMode(QListView::Adjust);
    bsSkinCheckListBox1->setItemDelegate(new TColumnCellDelegate(bsSkinCheckListBox1));
    bsSkinCheckListBox1->setFrameShape(QFrame::NoFrame);
    bsSkinCheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bsSkinCheckListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport's resize events reach eventFilter, which sets the grid that lays out the check
    // boxes.
    bsSkinCheckListBox1->viewport()->installEventFilter(this);
    auto *columnsLayout = new QVBoxLayout(FColumnsBox);
    columnsLayout->setContentsMargins(4, 0, 2, 2);
    columnsLayout->addWidget(bsSkinCheckListBox1);
    bsSkinButton1 = new QPushButton("分析语法", bsSkinPanel1);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton2 = new QPushButton("确定", bsSkinPanel1);
    bsSkinButton2->setObjectName("bsSkinButton2");
    CodeEdit = KvNewCodeEdit(this);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("触发器名称：", bsSkinPanel1), 0, 0);
    grid->addWidget(bsSkinEdit1, 0, 1);
    grid->addWidget(bsSkinCheckRadioBox1, 0, 2);
    grid->addWidget(bsSkinButton1, 0, 5);
    grid->addWidget(new QLabel("数据库事件：", bsSkinPanel1), 1, 0);
    grid->addWidget(bsSkinComboBox1, 1, 1);
    grid->addWidget(new QLabel("发生时间：", bsSkinPanel1), 1, 2);
    grid->addWidget(bsSkinComboBox2, 1, 3);
    grid->addWidget(bsSkinButton2, 1, 5);
    grid->setColumnMinimumWidth(4, 8);
    grid->setRowStretch(2, 1);
    auto *panel = new QHBoxLayout(bsSkinPanel1);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->addLayout(grid);
    panel->addWidget(FColumnsBox, 1);
    // An empty widget with the same stretch takes the column box's place while the box is hidden,
    // so the grid keeps its width either way.
    FColumnsStretch = new QWidget(bsSkinPanel1);
    panel->addWidget(FColumnsStretch, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bsSkinPanel1);
    layout->addWidget(CodeEdit, 1);

    // The box stays hidden until the event drop-down is set to "字段更新", and the panel starts at its
    // 60-pixel height.
    FColumnsBox->hide();
    bsSkinPanel1->setFixedHeight(60);
    connect(bsSkinComboBox1, &QComboBox::currentIndexChanged, this, [this] { bsSkinComboBox1Change(); });
    connect(bsSkinButton1, &QPushButton::clicked, this, Guarded([this] { bsSkinButton1Click(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, Guarded([this] { bsSkinButton2Click(); }));
}

void TFrameCreateTrigger::SetColumns(const TKvSqliteTable &table)
{
    // Earlier items and their ticks are dropped, so LoadParts has to tick afterwards.
    bsSkinCheckListBox1->clear();
    for (int i = 0; i < table.FieldCount(); ++i) {
        auto *item = new QListWidgetItem(QString::fromStdString(KvUnbracket(table.FieldItems(i)->FieldName())),
                                         bsSkinCheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The tool tip keeps the whole name for cells that the delegate elides.
        item->setToolTip(item->text());
    }
}

void TFrameCreateTrigger::LoadParts(const TKvTriggerParts &parts)
{
    bsSkinComboBox2->setCurrentIndex(parts.Timing);
    // The event is set after the timing. When the index changes, its signal calls
    // bsSkinComboBox1Change, which shows the column box for event 3.
    bsSkinComboBox1->setCurrentIndex(parts.Event);
    // A column named in parts ticks each item whose text matches it after TrimText, compared by
    // SameTextAscii. Names with no matching item are ignored, and an item ticked twice stays
    // ticked, so SetColumns must come first.
    for (int i = 0; i < bsSkinCheckListBox1->count(); ++i) {
        QListWidgetItem *item = bsSkinCheckListBox1->item(i);
        for (const std::string &c : parts.Columns)
            if (SameTextAscii(TrimText(c), item->text().toStdString()))
                item->setCheckState(Qt::Checked);
    }
    CodeEdit->setText(QString::fromStdString(parts.Body));
}

void TFrameCreateTrigger::bsSkinComboBox1Change()
{
    // Example: switching from "插入" to "字段更新" shows the column box and raises the panel from 60 to
    // 110 pixels; switching back hides the box again.
    const bool columns = bsSkinComboBox1->currentIndex() == 3;
    FColumnsBox->setVisible(columns);
    FColumnsStretch->setVisible(!columns);
    bsSkinPanel1->setFixedHeight(columns ? 110 : 60);
}

bool TFrameCreateTrigger::eventFilter(QObject *watched, QEvent *event)
{
    // Six columns of check boxes while each keeps room for a name; fewer on a narrow tab.
    if (watched == bsSkinCheckListBox1->viewport() && event->type() == QEvent::Resize) {
        const int width = bsSkinCheckListBox1->viewport()->width();
        // With MinColumnWidth 80, a 500-pixel viewport gives 500/80 = 6 columns of 83 pixels, 300
        // gives 3 columns of 100, and 50 gives 0, which is clamped to 1 column of 50.
        const int columns = std::clamp(width / MinColumnWidth, 1, ListColumns);
        const int row = bsSkinCheckListBox1->fontMetrics().height() + 4;
        bsSkinCheckListBox1->setGridSize(QSize(width / columns, row));
    }
    // The event is passed on, so the list still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

std::string TFrameCreateTrigger::BuildTriggerSql() const { return BuildTriggerSql(bsSkinEdit1->text().toStdString()); }

// Example: name t, timing 1 and event 3 with columns a and b ticked, on table T in an attached
// database D, give CREATE TRIGGER, the qualified t, BEFORE UPDATE OF a,b ON D.T FOR EACH ROW, then
// BEGIN, the body and END;, with each name quoted by KvQuoteName. The extra spaces around the
// keywords do not change the statement.
std::string TFrameCreateTrigger::BuildTriggerSql(const std::string &name) const
{
    const TKvSqliteDataBase *db = Database.Get();
    std::string sql = bsSkinCheckRadioBox1->isChecked() ? "CREATE TEMP TRIGGER " : "CREATE TRIGGER ";
    sql += (db ? db->QualifiedName(name) : KvQuoteName(name)) + " ";
    static const char *const timings[] = {" ", " BEFORE ", " AFTER "};
    static const char *const events[] = {" INSERT ", " DELETE ", " UPDATE ", " UPDATE OF "};
    // std::max maps the -1 of a drop-down with no current item to the first entry.
    sql += timings[std::max(0, bsSkinComboBox2->currentIndex())];
    sql += events[std::max(0, bsSkinComboBox1->currentIndex())];
    if (bsSkinComboBox1->currentIndex() == 3) {
        std::string columns;
        for (int i = 0; i < bsSkinCheckListBox1->count(); ++i)
            if (bsSkinCheckListBox1->item(i)->checkState() == Qt::Checked)
                columns += (columns.empty() ? "" : ",") +
                           KvQuoteName(KvUnbracket(bsSkinCheckListBox1->item(i)->text().toStdString()));
        // Throws instead of building "UPDATE OF" followed directly by "ON", which is not valid
        // SQL.
        if (columns.empty())
            throw Exception(KvEditorMsg::NoColumnChosen);
        sql += columns + " ";
    }
    // A table in the main database gets no schema prefix; in any other database the table name is
    // prefixed with the database's quoted name.
    sql += "ON " + (db && !db->IsMainDb() ? KvQuoteName(db->DbName()) + "." : std::string()) + KvQuoteName(TableName) +
           " ";
    return sql + "FOR EACH ROW \r\nBEGIN\r\n" + CodeEdit->text().toStdString() + "\r\nEND;";
}

void TFrameCreateTrigger::bsSkinButton1Click()
{
    TKvSqliteDataBase *db = Database.Get();
    if (!db || !db->Active()) {
        ShowError(QString(KvEditorMsg::NotOpen));
        return;
    }
    // The engine prepares the whole CREATE TRIGGER and runs nothing: NEW and OLD mean something only
    // there. A trigger being redefined is checked under a name no trigger has, as OK drops it first. (A
    // CREATE run in a savepoint and rolled back would abort every other read open on the connection.)
    const std::string name =
        IsExisting ? "kv_analysis_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())
                   : bsSkinEdit1->text().toStdString();
    // BuildTriggerSql may throw NoColumnChosen here, which leaves the click handler before the
    // engine sees anything.
    KvAnalyseSql(*db, QString::fromStdString(BuildTriggerSql(name)));
}

QString TFrameCreateTrigger::State() const
{
    // Fields are joined by NUL characters: the name, the TEMP box as 1 or 0, the event and timing
    // indices, one 1 or 0 per column in list order, and then the body.
    QStringList parts{bsSkinEdit1->text(), bsSkinCheckRadioBox1->isChecked() ? "1" : "0",
                      QString::number(bsSkinComboBox1->currentIndex()),
                      QString::number(bsSkinComboBox2->currentIndex())};
    for (int i = 0; i < bsSkinCheckListBox1->count(); ++i)
        parts << (bsSkinCheckListBox1->item(i)->checkState() == Qt::Checked ? "1" : "0");
    parts << CodeEdit->text();
    return parts.join(QChar(0));
}

bool TFrameCreateTrigger::Save()
{
    TKvSqliteDataBase *db = Database.Get();
    if (!db || !db->Active()) {
        ShowError(QString(KvEditorMsg::NotOpen));
        return false;
    }
    // Checked here so that the user sees NoColumnTicked before BuildTriggerSql would throw
    // NoColumnChosen.
    if (bsSkinComboBox1->currentIndex() == 3) {
        bool ticked = false;
        for (int i = 0; i < bsSkinCheckListBox1->count(); ++i)
            ticked = ticked || bsSkinCheckListBox1->item(i)->checkState() == Qt::Checked;
        if (!ticked) {
            ShowError(QString(KvEditorMsg::NoColumnTicked));
            return false;
        }
    }
    const std::string create = BuildTriggerSql();
    const bool done =
        IsExisting ? KvRedefineObject(*db, "Drop Trigger " + db->QualifiedName(bsSkinEdit1->text().toStdString()) + ";",
                                      create)
                   : db->ExecSql(create);
    if (done) {
        ObjectName = bsSkinEdit1->text().toStdString();
        emit Saved();
        ShowInfo(QString(IsExisting ? KvEditorMsg::TriggerChanged : KvEditorMsg::TriggerCreated));
    } else
        ShowInfo(QString(KvEditorMsg::Failed));
    // From now on OK takes the redefine path, whether or not this attempt was taken.
    IsExisting = true;
    // The table's node is rebuilt and its trigger folder shows the triggers, the last one selected.
    TKvFormMain *form = KvFormMain();
    TKvTreeNode *node = TableNode.Get();
    if (!form || !node)
        return done;
    // The node's children are dropped and bsSkinTreeView1Change builds them again, so its folders
    // list the trigger just created or redefined.
    node->DeleteChildren();
    form->bsSkinTreeView1Change(node);
    // The third child, at index 2, is taken as the trigger folder, so a node with fewer children
    // stops here.
    if (node->childCount() < 3)
        return done;
    TKvTreeNode *folder = node->ChildNode(2);
    form->bsSkinTreeView1Change(folder);
    folder->setExpanded(true);
    // The newest trigger is taken to be the folder's last child, and it is selected.
    if (folder->childCount() > 0)
        form->bsSkinTreeView1->setCurrentItem(folder->child(folder->childCount() - 1));
    return done;
}

TKvTriggerTabSheet::TKvTriggerTabSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName("KvTriggerTabSheet");
    Frame = new TFrameCreateTrigger(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame);
    // Each accepted save records the current State as the unmodified text.
    connect(Frame, &TFrameCreateTrigger::Saved, this, [this] { SetTextUnmodified(); });
}

bool TKvTriggerTabSheet::SaveChangesFirst()
{
    return KvEditorTabSaveChangesFirst(this, *this, [this] { return Frame->Save(); });
}
