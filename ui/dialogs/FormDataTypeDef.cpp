/*
 * Edits the configuration's data-type list through a working copy: FRows holds one row per type,
 * each with its edited value and a pointer to the list entry it came from, null for a type added
 * here. Fill builds the rows and one tree item per row, so a row's index and its tree item's index
 * always match. Add, change and delete touch only the rows and the tree. Apply, run by the OK
 * button, brings the list in line with the rows: it deletes, renames, updates and adds. Apply
 * treats every entry no row points at as deleted, so Fill must run before the dialog is used.
 */
#include "ui/dialogs/FormDataTypeDef.h"

#include "model/KvDataTypeList.h"
#include "base/TextUtil.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Rows in the program's own colours: a pale blue band with a darker frame for the selected row,
// stronger while the list has the focus; cells on one line, cut with an ellipsis.
class TDataTypeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the row's band in every cell, then the text, then a frame over a selected row. The
    // band is inset one pixel on the outer side of the first and last columns, and the stronger
    // colours apply only while the view has the focus.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Without an item view as the option's widget, both focused and last stay false, so the
        // unfocused colours are used and no right frame edge is drawn.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = view && view->hasFocus();
        const bool first = index.column() == 0;
        // With the five columns set in the constructor, column 4 is the last.
        const bool last = view && index.column() == view->model()->columnCount() - 1;
        QRect band = option.rect.adjusted(first ? 1 : 0, 0, last ? -1 : 0, 0);
        painter->save();
        if (selected)
            painter->fillRect(band, focused ? QColor(185, 204, 236) : QColor(229, 236, 248));
        else
            painter->fillRect(band, option.palette.base());
        // The text box is inset 4 and 2 pixels in the first column, and 3 and 8 in the others, so
        // right-aligned numbers keep a gap before the grid line.
        QRect text = option.rect;
        if (!first)
            text.adjust(3, 0, -8, 0);
        else
            text.adjust(4, 0, -2, 0);
        // Only the horizontal bits of the item's alignment are kept; cells with none fall back to
        // left, and vertical centring is always added below.
        const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        // Text longer than the box is cut at the right with an ellipsis, on a single line.
        painter->drawText(text, int(align ? align : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        if (selected) {
            painter->setPen(focused ? QColor(122, 160, 218) : QColor(152, 181, 226));
            // The frame is one pixel smaller than the band on the right and bottom so its lines
            // fall inside the cell.
            const QRect frame = band.adjusted(0, 0, -1, -1);
            painter->drawLine(frame.topLeft(), frame.topRight());
            painter->drawLine(frame.bottomLeft(), frame.bottomRight());
            // Side lines only on the outer cells, so a selected row reads as one box across all
            // five columns.
            if (first)
                painter->drawLine(frame.topLeft(), frame.bottomLeft());
            if (last)
                painter->drawLine(frame.topRight(), frame.bottomRight());
        }
        painter->restore();
    }
};

// Parses the trimmed text as an int: " 12 " gives 12 and true; "12a", an empty text or a number
// out of int range gives 0 and false, and value is overwritten either way.
bool ReadInt(const QLineEdit *edit, int32_t &value)
{
    bool ok = false;
    value = edit->text().trimmed().toInt(&ok);
    return ok;
}

} // namespace

TFormDataTypeDef::TFormDataTypeDef(TKvDataTypeList &types, std::string encoding, QWidget *parent)
    : QDialog(parent), FTypes(types), FEncoding(std::move(encoding))
{
    setObjectName("FormDataTypeDef");
    setWindowTitle("字段类型定义");
    setWindowFlags(KvDialogFlags());

    auto *group = new QGroupBox("字段类型定义", this);
    LvDataTypes = new QTreeWidget(group);
    LvDataTypes->setObjectName("LvDataTypes");
    LvDataTypes->setRootIsDecorated(false);
    LvDataTypes->setUniformRowHeights(true);
    LvDataTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvDataTypes->setSelectionMode(QAbstractItemView::SingleSelection);
    LvDataTypes->setAllColumnsShowFocus(true);
    LvDataTypes->setItemDelegate(new TDataTypeRowDelegate(LvDataTypes));
    LvDataTypes->setHeaderLabels({"类型名称", "最小长度", "最大长度", "默认长度", "有精度"});
    // Header captions of the four numeric columns are right-aligned to match the cells.
    for (int c = 1; c < 5; ++c)
        LvDataTypes->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    QHeaderView *header = LvDataTypes->header();
    header->setStretchLastSection(false);
    // The default length takes what the other four leave, and never pushes the list sideways.
    header->setMinimumSectionSize(16);
    LvDataTypes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header->resizeSection(0, 120);
    header->resizeSection(1, 100);
    header->resizeSection(2, 100);
    // Columns 0, 1, 2 and 4 keep fixed widths (420 pixels in all), and the default-length column
    // takes whatever width is left.
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    header->resizeSection(4, 100);
    // The columns keep their widths and the dialog is as wide as the default length's caption needs.
    LvDataTypes->setMinimumWidth(120 + 100 + 100 + 100 + header->sectionSizeHint(3) + 2 * LvDataTypes->frameWidth() +
                                 LvDataTypes->verticalScrollBar()->sizeHint().width());
    // Grid lines between the cells.
    LvDataTypes->setStyleSheet("QTreeView#LvDataTypes::item { border-right: 1px solid #d8d8d8;"
                               " border-bottom: 1px solid #d8d8d8; }");

    const auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        return e;
    };
    EdtTypeName = edit("EdtTypeName", "");
    EdtMinLen = edit("EdtMinLen", "0");
    EdtMaxLen = edit("EdtMaxLen", "0");
    EdtDefaultLen = edit("EdtDefaultLen", "0");
    ChkFixLen = new QCheckBox("固定长度", this);
    ChkFixLen->setObjectName("ChkFixLen");
    ChkHasJd = new QCheckBox("有精度", this);
    ChkHasJd->setObjectName("ChkHasJd");
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // No button is an auto-default, so Enter in an edit presses none of them.
        b->setAutoDefault(false);
        return b;
    };
    bsSkinButton1 = button("bsSkinButton1", "增加");
    bsSkinButton2 = button("bsSkinButton2", "删除");
    bsSkinButton3 = button("bsSkinButton3", "修改");
    bsSkinButton4 = button("bsSkinButton4", "确定");

    auto *fields = new QGridLayout;
    // Each label goes in an even grid column with its edit in the next odd one, which is why
    // columns 1 and 3 are the stretching ones.
    const auto field = [&](int row, int col, const QString &caption, QLineEdit *e) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(e);
        fields->addWidget(label, row, col * 2);
        fields->addWidget(e, row, col * 2 + 1);
    };
    field(0, 0, "类型名称：", EdtTypeName);
    field(0, 1, "最小长度：", EdtMinLen);
    field(1, 0, "最大长度：", EdtMaxLen);
    field(1, 1, "默认长度：", EdtDefaultLen);
    auto *checks = new QHBoxLayout;
    checks->addWidget(ChkFixLen);
    checks->addWidget(ChkHasJd);
    checks->addStretch();
    // The two check boxes span columns 1 to 3 of the third row, under the edits.
    fields->addLayout(checks, 2, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {bsSkinButton1, bsSkinButton2, bsSkinButton3, bsSkinButton4})
        buttons->addWidget(b);
    auto *panel = new QVBoxLayout;
    panel->addLayout(fields);
    panel->addLayout(buttons);
    auto *inGroup = new QVBoxLayout(group);
    inGroup->addWidget(LvDataTypes, 1);
    inGroup->addLayout(panel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);

    connect(LvDataTypes, &QTreeWidget::itemSelectionChanged, this, &TFormDataTypeDef::LvDataTypesChange);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFormDataTypeDef::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TFormDataTypeDef::bsSkinButton2Click);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TFormDataTypeDef::bsSkinButton3Click);
    connect(bsSkinButton4, &QPushButton::clicked, this, &TFormDataTypeDef::bsSkinButton4Click);

    // The size is fixed at 496×380, or larger when the layout needs it; the dialog is centred on
    // the primary screen when there is one.
    setFixedSize(QSize(496, 380).expandedTo(sizeHint()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormDataTypeDef::Fill()
{
    // Both the rows and the tree are cleared so the two stay index-aligned.
    FRows.clear();
    LvDataTypes->clear();
    for (int i = 0; i < FTypes.DataTypeCount(); ++i) {
        TKvDataTypeInfo *entry = FTypes.DataTypeItems(i);
        // The row keeps a copy to edit and the entry's address, which Apply uses to tell existing
        // types from added ones.
        FRows.push_back({*entry, entry});
        auto *item = new QTreeWidgetItem(LvDataTypes);
        // The new item must exist before ShowRow(i), which fetches the top-level item at the same
        // index.
        for (int c = 1; c < 5; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        ShowRow(i);
    }
}

void TFormDataTypeDef::ShowRow(int index)
{
    // index must be valid in both FRows and the tree; the precision flag shows as "1" or "0".
    const TKvDataTypeInfo &v = FRows[index].Value;
    QTreeWidgetItem *item = LvDataTypes->topLevelItem(index);
    item->setText(0, QString::fromStdString(v.Name));
    item->setText(1, QString::number(v.MinLen));
    item->setText(2, QString::number(v.MaxLen));
    item->setText(3, QString::number(v.DefaultLen));
    item->setText(4, v.HasJD ? "1" : "0");
}

int TFormDataTypeDef::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = LvDataTypes->selectedItems();
    // Single selection means at most one item; -1 when nothing is selected.
    return selected.isEmpty() ? -1 : LvDataTypes->indexOfTopLevelItem(selected.front());
}

int TFormDataTypeDef::IndexOfRow(const QString &name) const
{
    // The first row whose name SameTextAscii matches the given one; -1 when none does.
    const std::string key = name.toStdString();
    for (size_t i = 0; i < FRows.size(); ++i)
        if (SameTextAscii(FRows[i].Value.Name, key))
            return static_cast<int>(i);
    return -1;
}

void TFormDataTypeDef::LvDataTypesChange()
{
    const int row = SelectedRow();
    // When the selection is cleared the inputs keep their current text.
    if (row < 0)
        return;
    const TKvDataTypeInfo &v = FRows[row].Value;
    EdtTypeName->setText(QString::fromStdString(v.Name));
    EdtMaxLen->setText(QString::number(v.MaxLen));
    EdtMinLen->setText(QString::number(v.MinLen));
    EdtDefaultLen->setText(QString::number(v.DefaultLen));
    ChkFixLen->setChecked(v.IsFixedLength());
    ChkHasJd->setChecked(v.HasJD);
}

bool TFormDataTypeDef::ValidateInput()
{
    int32_t n = 0;
    // All four checks are computed when the array is built, since every ReadInt runs; n only
    // receives the parsed values, which are thrown away.
    const struct {
        QLineEdit *edit;
        bool ok;
        const char *msg;
    } checks[] = {
        {EdtTypeName, !EdtTypeName->text().trimmed().isEmpty(), "请指定一个有效的名称"},
        {EdtMaxLen, ReadInt(EdtMaxLen, n), "请指定一个有效的最大存储长度"},
        {EdtMinLen, ReadInt(EdtMinLen, n), "请指定一个有效的最小存储长度"},
        {EdtDefaultLen, ReadInt(EdtDefaultLen, n), "请指定一个有效的默认存储长度"},
    };
    // Only the first failure, in the order name, maximum, minimum and default, is reported, and
    // its edit gets the focus.
    for (const auto &c : checks)
        if (!c.ok) {
            ShowError(QString::fromUtf8(c.msg));
            c.edit->setFocus();
            return false;
        }
    return true;
}

bool TFormDataTypeDef::CheckNewName(const QString &name)
{
    const std::string error = TKvDataTypeList::NameError(name.toStdString(), FEncoding);
    // An empty error text means the name is accepted.
    if (error.empty())
        return true;
    ShowError(error);
    EdtTypeName->setFocus();
    return false;
}

void TFormDataTypeDef::ReadEdits(TKvDataTypeInfo &info) const
{
    // Run only after ValidateInput has passed, since an unparsable text would be stored as 0.
    ReadInt(EdtMaxLen, info.MaxLen);
    ReadInt(EdtMinLen, info.MinLen);
    ReadInt(EdtDefaultLen, info.DefaultLen);
    info.HasJD = ChkHasJd->isChecked();
}

void TFormDataTypeDef::bsSkinButton1Click()
{
    if (!ValidateInput())
        return;
    const QString name = EdtTypeName->text().trimmed();
    // The duplicate test runs against the rows, so a type added earlier but not yet applied also
    // counts.
    if (IndexOfRow(name) >= 0) {
        ShowError(QStringLiteral("类型已经存在"));
        return;
    }
    if (!CheckNewName(name))
        return;
    // A new row has a null Origin, and its item is appended, so its index is the last row's.
    TRow row;
    row.Value.Name = name.toStdString();
    ReadEdits(row.Value);
    FRows.push_back(row);
    auto *item = new QTreeWidgetItem(LvDataTypes);
    for (int c = 1; c < 5; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ShowRow(static_cast<int>(FRows.size()) - 1);
}

void TFormDataTypeDef::bsSkinButton2Click()
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowError(QStringLiteral("请指定一个需要删除的类型！"));
        return;
    }
    // Rows below BuiltInCount are refused; this relies on the built-in types coming first in list
    // order, as Fill copies them and added rows are appended after.
    if (row < TKvDataTypeList::BuiltInCount) {
        ShowError(QStringLiteral("系统类型不可删除"));
        return;
    }
    // The row and its tree item go together to keep the indices aligned; the list entry itself
    // goes only when Apply runs.
    FRows.erase(FRows.begin() + row);
    delete LvDataTypes->takeTopLevelItem(row);
}

void TFormDataTypeDef::bsSkinButton3Click()
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowError(QStringLiteral("请指定一个需要编辑的类型！"));
        return;
    }
    if (!ValidateInput())
        return;
    const QString name = EdtTypeName->text().trimmed();
    TKvDataTypeInfo &e = FRows[row].Value;
    // When SameTextAscii finds the new name equal to the row's, the name is left as stored and
    // only the lengths and precision are read; this also keeps IndexOfRow from finding the row
    // itself.
    if (!SameTextAscii(name.toStdString(), e.Name)) {
        if (IndexOfRow(name) >= 0) {
            ShowError(QStringLiteral("要修改成的类型已经存在"));
            return;
        }
        if (!CheckNewName(name))
            return;
        e.Name = name.toStdString();
    }
    ReadEdits(e);
    ShowRow(row);
}

void TFormDataTypeDef::bsSkinButton4Click()
{
    // Apply comes only on OK, so closing the dialog any other way leaves the list untouched.
    Apply();
    accept();
}

void TFormDataTypeDef::Apply()
{
    // Deleted: entries no row comes from.
    for (int i = FTypes.DataTypeCount() - 1; i >= 0; --i) {
        // Walking from the end keeps the indices still to be visited valid while entries are
        // deleted.
        TKvDataTypeInfo *entry = FTypes.DataTypeItems(i);
        if (std::none_of(FRows.begin(), FRows.end(), [entry](const TRow &r) { return r.Origin == entry; }))
            FTypes.DeleteDataType(entry->Name);
    }
    // Renamed: through names no type has, so that exchanged names never meet.
    std::vector<TRow *> renamed;
    for (TRow &r : FRows)
        if (r.Origin && r.Origin->Name != r.Value.Name)
            renamed.push_back(&r);
    // serial keeps counting across rows, so no two parked names are alike, and the do-while skips
    // any name already in the list. With A and B exchanged, A goes to _renaming1 and B to
    // _renaming2, then each goes to its final name, so A and B are never held by two entries at
    // once.
    int serial = 0;
    for (TRow *r : renamed) {
        std::string parked;
        do
            parked = "_renaming" + std::to_string(++serial);
        while (FTypes.IndexOfDataType(parked) >= 0);
        FTypes.RenameDataType(FTypes.IndexOfDataType(r->Origin->Name), parked);
    }
    for (TRow *r : renamed)
        FTypes.RenameDataType(FTypes.IndexOfDataType(r->Origin->Name), r->Value.Name);
    for (TRow &r : FRows) {
        // Existing types are updated in place; an added type is created first, and when
        // AddDataType returns null that row's values are dropped.
        TKvDataTypeInfo *target = r.Origin ? r.Origin : FTypes.AddDataType(r.Value.Name);
        if (!target)
            continue;
        target->MaxLen = r.Value.MaxLen;
        target->MinLen = r.Value.MinLen;
        target->DefaultLen = r.Value.DefaultLen;
        target->HasJD = r.Value.HasJD;
        // Storing the entry makes a later Apply update this type instead of adding it again.
        r.Origin = target;
    }
}
