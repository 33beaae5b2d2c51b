/*
 * Builds the dialog that edits an ordered list of folders. It has up and down buttons, a path box
 * with a browse button, and buttons that add, replace, delete, or drop every row that is not an
 * existing folder. SetPathText splits the settings text into rows and PathText joins the rows back
 * in their order. OK and Cancel only accept or reject, so the caller reads PathText after
 * acceptance. Selecting a row copies it into the path box and enables Replace and Delete; the row
 * commands act on the current row only while it is selected.
 */
#include "ui/dialogs/FrmSearchPath.h"

#include "base/TextUtil.h"
#include "ui/dialogs/KvDelimitedText.h"
#include "ui/look/KvDialogFrame.h"
#include "ui/filedialog/KvSelectDirectoryDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFrmSearchPath::TFrmSearchPath(QWidget *parent) : QDialog(parent)
{
    setObjectName("FrmSearchPath");
    setWindowTitle("设置辅助脚本搜索路径");
    setWindowFlags(KvDialogFlags());

    auto *listLabel = new QLabel("指定脚本搜索路径", this);
    LbDirPaths = new QListWidget(this);
    LbDirPaths->setObjectName("LbDirPaths");
    // With single selection, the selected row is always the current row, which the row commands
    // rely on.
    LbDirPaths->setSelectionMode(QAbstractItemView::SingleSelection);
    listLabel->setBuddy(LbDirPaths);
    const auto tool = [this](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        return b;
    };
    bsSkinSpeedButton1 = tool("bsSkinSpeedButton1", QStyle::SP_ArrowUp, "上移");
    bsSkinSpeedButton2 = tool("bsSkinSpeedButton2", QStyle::SP_ArrowDown, "下移");
    auto *pathLabel = new QLabel("选着的目录路径", this);
    EdtPath = new QLineEdit(this);
    EdtPath->setObjectName("EdtPath");
    pathLabel->setBuddy(EdtPath);
    bsSkinSpeedButton3 = new QToolButton(this);
    bsSkinSpeedButton3->setObjectName("bsSkinSpeedButton3");
    bsSkinSpeedButton3->setText("...");
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    BtnReplace = button("BtnReplace", "替换");
    BtnAdd = button("BtnAdd", "添加");
    BtnDelete = button("BtnDelete", "删除");
    BtnDeleteInvalidate = button("BtnDeleteInvalidate", "删除无效的引用路径");
    bsSkinButton1 = button("bsSkinButton1", "确定");
    bsSkinButton6 = button("bsSkinButton6", "取消");
    // Replace and Delete stay disabled until LbDirPathsClick sees a selected row.
    BtnReplace->setEnabled(false);
    BtnDelete->setEnabled(false);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(bsSkinSpeedButton1);
    arrows->addWidget(bsSkinSpeedButton2);
    arrows->addStretch();
    auto *list = new QHBoxLayout;
    list->addWidget(LbDirPaths, 1);
    list->addLayout(arrows);
    auto *path = new QHBoxLayout;
    path->addWidget(EdtPath, 1);
    path->addWidget(bsSkinSpeedButton3);
    auto *edits = new QHBoxLayout;
    edits->addWidget(BtnDeleteInvalidate);
    edits->addStretch();
    edits->addWidget(BtnReplace);
    edits->addWidget(BtnAdd);
    edits->addWidget(BtnDelete);
    auto *closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(bsSkinButton1);
    closing->addWidget(bsSkinButton6);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(listLabel);
    layout->addLayout(list, 1);
    layout->addWidget(pathLabel);
    layout->addLayout(path);
    layout->addLayout(edits);
    layout->addSpacing(6);
    layout->addLayout(closing);

    connect(LbDirPaths, &QListWidget::itemSelectionChanged, this, &TFrmSearchPath::LbDirPathsClick);
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, &TFrmSearchPath::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, &TFrmSearchPath::bsSkinSpeedButton2Click);
    connect(bsSkinSpeedButton3, &QToolButton::clicked, this, &TFrmSearchPath::bsSkinSpeedButton3Click);
    connect(BtnAdd, &QPushButton::clicked, this, &TFrmSearchPath::BtnAddClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmSearchPath::BtnDeleteClick);
    connect(BtnReplace, &QPushButton::clicked, this, &TFrmSearchPath::BtnReplaceClick);
    connect(BtnDeleteInvalidate, &QPushButton::clicked, this, &TFrmSearchPath::BtnDeleteInvalidateClick);
    connect(bsSkinButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(bsSkinButton6, &QPushButton::clicked, this, &QDialog::reject);

    // The size is the starting one only, since the dialog stays resizable. The dialog is centred
    // on the primary screen, not on its parent.
    resize(476, 380);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmSearchPath::SetPathText(const QString &text)
{
    LbDirPaths->clear();
    // The old rows go first, so each call shows only the given text's folders.
    LbDirPaths->addItems(KvSplitDelimited(text));
}

QString TFrmSearchPath::PathText() const
{
    QStringList items;
    for (int i = 0; i < LbDirPaths->count(); ++i)
        items << LbDirPaths->item(i)->text();
    // The rows are joined in list order, so moving a row changes the order of the saved folders.
    return KvJoinDelimited(items);
}

void TFrmSearchPath::LbDirPathsClick()
{
    const QListWidgetItem *item = LbDirPaths->currentItem();
    // A selection change can leave a current item that is not selected, for example after Delete.
    // The buttons are then disabled and the path box keeps its text.
    const bool selected = item && item->isSelected();
    if (selected)
        EdtPath->setText(item->text());
    BtnReplace->setEnabled(selected);
    BtnDelete->setEnabled(selected);
}

void TFrmSearchPath::Swap(int row, int other)
{
    // Taking the item out and inserting it at the neighbour's index swaps adjacent rows in both
    // directions. Up from 2: take row 2, insert at 1, and the old row 1 becomes 2. Down from 2:
    // take row 2, insert at 3, which lands after the old row 3.
    QListWidgetItem *item = LbDirPaths->takeItem(row);
    LbDirPaths->insertItem(other, item);
    // The moved row stays current so repeated clicks keep moving it.
    LbDirPaths->setCurrentRow(other);
}

void TFrmSearchPath::bsSkinSpeedButton1Click()
{
    // The current row can be set while nothing is selected, so no selection maps to -1. The first
    // row cannot move up.
    const int row = LbDirPaths->selectedItems().isEmpty() ? -1 : LbDirPaths->currentRow();
    if (row > 0)
        Swap(row, row - 1);
}

void TFrmSearchPath::bsSkinSpeedButton2Click()
{
    const int row = LbDirPaths->selectedItems().isEmpty() ? -1 : LbDirPaths->currentRow();
    // The last row cannot move down.
    if (row >= 0 && row < LbDirPaths->count() - 1)
        Swap(row, row + 1);
}

void TFrmSearchPath::bsSkinSpeedButton3Click()
{
    TKvSelectDirectoryDialog dialog(this);
    dialog.Directory = EdtPath->text();
    // A cancelled or empty choice keeps the typed path.
    if (dialog.Execute() && !dialog.Directory.isEmpty())
        EdtPath->setText(dialog.Directory);
}

void TFrmSearchPath::BtnAddClick()
{
    // Spaces around the path are dropped, and an empty path adds nothing.
    const QString path = EdtPath->text().trimmed();
    if (path.isEmpty())
        return;
    // Letter case is ignored, as the settings compare the folder text.
    for (int i = 0; i < LbDirPaths->count(); ++i)
        if (SameTextAscii(LbDirPaths->item(i)->text().toStdString(), path.toStdString()))
            return;
    // A new folder goes to the end; a duplicate returns above without a message.
    LbDirPaths->addItem(path);
}

void TFrmSearchPath::BtnDeleteClick()
{
    if (LbDirPaths->selectedItems().isEmpty())
        return;
    // takeItem hands the item over, so it is deleted here.
    delete LbDirPaths->takeItem(LbDirPaths->currentRow());
}

void TFrmSearchPath::BtnReplaceClick()
{
    const QString path = EdtPath->text().trimmed();
    if (path.isEmpty() || LbDirPaths->selectedItems().isEmpty())
        return;
    // Replace changes the text in place and does not run Add's duplicate check.
    LbDirPaths->currentItem()->setText(path);
}

void TFrmSearchPath::BtnDeleteInvalidateClick()
{
    // i advances only past kept rows, because taking a row shifts the later ones up. Rows [a,
    // gone, b] keep a at 0, take gone, then find b at 1. A path that names a file counts as
    // invalid, like a missing one.
    for (int i = 0; i < LbDirPaths->count();) {
        if (QFileInfo(LbDirPaths->item(i)->text()).isDir())
            ++i;
        else
            delete LbDirPaths->takeItem(i);
    }
}
