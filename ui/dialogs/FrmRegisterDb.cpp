/*
 * Builds the register-and-create dialog: a file row with a browse button, a name, a password, and
 * an advanced panel. The panel holds compression, LIKE case, page size, cache pages, encoding, the
 * synchronous mode with its explanation memo, and the temp store mode with a path. The advanced
 * button toggles between a short and a tall layout through SetTall, which moves OK and Cancel and
 * fixes the height. Browsing opens an open or a save dialog depending on CreateMode and derives
 * the name from the chosen file. OK checks for a file and a name and, in create mode, refuses a
 * password together with the temp-file store before accepting. The caller reads the getters and
 * controls afterwards.
 */
#include "ui/dialogs/FrmRegisterDb.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/dialogs/KvDbDialogTexts.h"
#include "ui/look/KvDialogFrame.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/KvUiDataModule.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates a named line edit owned by parent.
QLineEdit *NewEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Auto-default is off so Return never presses the button through the dialog's default mechanism.
// An empty hint leaves the tooltip empty.
QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// The NORMAL explanation as the dialog opens: five lines, the first indented.
const char *const OpeningMemo = "说明：\n"
                                "     SQLite数据库引擎在大部分紧急时刻会暂停，但不像FULL模式下那么频繁。\n"
                                " NORMAL模式下有很小的几率(但不是不存在)发生电源故障导致数据库损坏的情况。\n"
                                "但实际上，在这种情况 下很可能你的硬盘已经不能使用，\n"
                                "或者发生了其他的不可恢复的\n"
                                "硬件错误。";

} // namespace

TFrmRegisterDb::TFrmRegisterDb(QWidget *parent) : QDialog(parent)
{
    using namespace KvDbDialog;
    setObjectName("FrmRegisterDb");
    setWindowTitle("注册数据库");
    setWindowFlags(KvDialogFlags());
    // Only the width is fixed here; SetTall fixes the height.
    setFixedWidth(322);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 6);
    top->setSpacing(4);
    auto *fields = new QFormLayout;
    fields->setVerticalSpacing(4);
    EdtDbFile = NewEdit(this, "EdtDbFile");
    bsSkinSpeedButton1 = new QToolButton(this);
    bsSkinSpeedButton1->setObjectName("bsSkinSpeedButton1");
    bsSkinSpeedButton1->setText("...");
    bsSkinSpeedButton1->setToolTip("打开数据库文件");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(EdtDbFile);
    fileRow->addWidget(bsSkinSpeedButton1);
    fields->addRow("数据库文件", fileRow);
    EdtDbName = NewEdit(this, "EdtDbName");
    fields->addRow("数据库名称", EdtDbName);
    bsSkinPasswordEdit1 = NewEdit(this, "bsSkinPasswordEdit1");
    bsSkinPasswordEdit1->setEchoMode(QLineEdit::Password);
    fields->addRow("数据库密码", bsSkinPasswordEdit1);
    top->addLayout(fields);

    bsSkinButton1 = NewButton(this, "bsSkinButton1", "确定");
    bsSkinButton2 = NewButton(this, "bsSkinButton2", "取消");
    bsSkinButton3 = NewButton(this, "bsSkinButton3", "打开高级设置", "使用本功能，请确信Sqlite版本支持PRAGMA命令");
    bsSkinButton4 = NewButton(this, "bsSkinButton4", "推荐", "推荐");
    // The recommend button stays hidden until the tall layout shows it.
    bsSkinButton4->hide();
    FUpperRow = new QHBoxLayout;
    FUpperRow->addWidget(bsSkinButton3);
    FUpperRow->addStretch();
    top->addLayout(FUpperRow);

    AdvancedPanel = new QWidget(this);
    AdvancedPanel->setObjectName("AdvancedPanel");
    auto *adv = new QFormLayout(AdvancedPanel);
    adv->setContentsMargins(0, 0, 0, 0);
    adv->setVerticalSpacing(4);
    ChkAutoCompressDb = new QCheckBox("提交数据时自动收缩数据库", AdvancedPanel);
    ChkAutoCompressDb->setObjectName("ChkAutoCompressDb");
    adv->addRow(ChkAutoCompressDb);
    ChkLikeCase = new QCheckBox("Like语句忽略大小写", AdvancedPanel);
    ChkLikeCase->setObjectName("ChkLikeCase");
    ChkLikeCase->setChecked(true);
    // The LIKE option stays ticked and cannot be changed by the user.
    ChkLikeCase->setEnabled(false);
    adv->addRow(ChkLikeCase);
    // The page size starts at index 1, which is "1024" in PageSizeItems.
    CmbPageSize = NewList(AdvancedPanel, "CmbPageSize", PageSizeItems(), 1);
    adv->addRow("缓存页面大小：", CmbPageSize);
    EdtBufferPageCount = NewEdit(AdvancedPanel, "EdtBufferPageCount");
    // Default page count; the recommend button raises it to 8000.
    EdtBufferPageCount->setText("2000");
    adv->addRow("缓存页面数量：", EdtBufferPageCount);
    CmbEncode = NewList(AdvancedPanel, "CmbEncode", EncodeItems(), 0);
    adv->addRow("数据库编码格式", CmbEncode);
    CmbSynMode = NewList(AdvancedPanel, "CmbSynMode", SynModeItems(), 1);
    adv->addRow("读写异常处理模式：", CmbSynMode);
    bsSkinMemo1 = new QPlainTextEdit(AdvancedPanel);
    bsSkinMemo1->setObjectName("bsSkinMemo1");
    bsSkinMemo1->setReadOnly(true);
    bsSkinMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    bsSkinMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bsSkinMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The opening text is the same NORMAL explanation broken into short lines, because this memo
    // does not wrap.
    bsSkinMemo1->setPlainText(OpeningMemo);
    adv->addRow(bsSkinMemo1);
    CmbTmpMod = NewList(AdvancedPanel, "CmbTmpMod", TmpModItems(), 0);
    adv->addRow("临时表与临时索引存储模式：", CmbTmpMod);
    Label8 = new QLabel("临时文件路径", AdvancedPanel);
    Label8->setObjectName("Label8");
    EdtTmpPath = NewEdit(AdvancedPanel, "EdtTmpPath");
    BtnSetTmpPath = new QToolButton(AdvancedPanel);
    BtnSetTmpPath->setObjectName("BtnSetTmpPath");
    BtnSetTmpPath->setText("...");
    auto *tmpRow = new QHBoxLayout;
    tmpRow->addWidget(EdtTmpPath);
    tmpRow->addWidget(BtnSetTmpPath);
    adv->addRow(Label8, tmpRow);
    top->addWidget(AdvancedPanel);

    FLowerRow = new QHBoxLayout;
    FLowerRow->addWidget(bsSkinButton4);
    FLowerRow->addStretch();
    top->addLayout(FLowerRow);
    top->addStretch();

    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bsSkinButton3, &QPushButton::clicked, this, [this] { bsSkinButton3Click(); });
    connect(bsSkinButton4, &QPushButton::clicked, this, [this] { bsSkinButton4Click(); });
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, [this] { bsSkinSpeedButton1Click(); });
    connect(BtnSetTmpPath, &QToolButton::clicked, this, [this] { BtnSetTmpPathClick(); });
    // Return in any text box runs OK, as in the password box.
    for (QLineEdit *edit : {bsSkinPasswordEdit1, EdtDbFile, EdtDbName, EdtBufferPageCount, EdtTmpPath})
        connect(edit, &QLineEdit::returnPressed, this, [this] { bsSkinButton1Click(); });
    // These connections come after the lists received their starting index, so building the lists
    // triggers no handler.
    connect(CmbSynMode, &QComboBox::currentIndexChanged, this, [this] { CmbSynModeChange(); });
    connect(CmbTmpMod, &QComboBox::currentIndexChanged, this, [this] { CmbTmpModChange(); });
    // Called by hand for the same reason, so the path label, box and button start disabled for
    // index 0.
    CmbTmpModChange();
    // The dialog opens short, with the advanced panel hidden.
    SetTall(false);
}

// A path typed by hand counts as much as a browsed one: ignoring it would register or create another file
// than the one the dialog shows.
QString TFrmRegisterDb::GetDbFile() const { return EdtDbFile->text().trimmed(); }

// The name is returned untrimmed, although the OK check trims it before testing for emptiness.
QString TFrmRegisterDb::GetDbName() const { return EdtDbName->text(); }

QString TFrmRegisterDb::GetDbPassword() const { return bsSkinPasswordEdit1->text(); }

void TFrmRegisterDb::SetTall(bool tall)
{
    // FTall remembers the state so the advanced button can toggle it.
    FTall = tall;
    // OK and Cancel keep their distance to the bottom edge: beside the advanced button in the short
    // state, below the advanced settings in the tall one.
    QHBoxLayout *row = tall ? FLowerRow : FUpperRow;
    // Each button is removed from both rows because either row may hold it; removing a widget a
    // layout does not hold changes nothing. The button is then added after that row's stretch, so
    // OK and Cancel sit at the right.
    for (QPushButton *b : {bsSkinButton1, bsSkinButton2}) {
        FUpperRow->removeWidget(b);
        FLowerRow->removeWidget(b);
        row->addWidget(b);
    }
    // Only the tall state shows the advanced settings and the recommend button.
    AdvancedPanel->setVisible(tall);
    bsSkinButton4->setVisible(tall);
    // The whole of every explanation shows, the opening one with its five lines included.
    const QMargins margins = layout()->contentsMargins();
    // The minimum height covers the longest of the three mode explanations and the opening text.
    // The width is the dialog's 322 minus its 8+8 margins, 306, so switching the mode never needs
    // more room.
    bsSkinMemo1->setMinimumHeight(KvDbDialog::MemoHeight(bsSkinMemo1, KvDbDialog::SynModeExplanations() << OpeningMemo,
                                                         width() - margins.left() - margins.right()));
    // The designed heights, or what the fonts of this system need when that is more.
    layout()->invalidate();
    // For the short state with a fitting font the result is 147. If the layout's minimum is 160,
    // the height becomes 160 instead.
    setFixedHeight(std::max(tall ? TallHeight : ShortHeight, layout()->totalMinimumSize().height()));
    // It grows downwards from where it was centred when short, which on a low screen is past the bottom.
    KvKeepOnScreen(*this);
}

// Each click flips between the short and the tall layout.
void TFrmRegisterDb::bsSkinButton3Click() { SetTall(!FTall); }

void TFrmRegisterDb::bsSkinButton4Click()
{
    // The recommended settings: no auto-compress, LIKE ignoring case, page size 1024, 8000 pages,
    // NORMAL mode and temp store index 2. Index 2 enables no path through CmbTmpModChange.
    ChkAutoCompressDb->setChecked(false);
    ChkLikeCase->setChecked(true);
    CmbPageSize->setCurrentIndex(1);
    EdtBufferPageCount->setText("8000");
    CmbSynMode->setCurrentIndex(1);
    CmbTmpMod->setCurrentIndex(2);
}

void TFrmRegisterDb::CmbSynModeChange() { KvDbDialog::ExplainSynMode(bsSkinMemo1, CmbSynMode->currentIndex()); }

void TFrmRegisterDb::CmbTmpModChange()
{
    // Only index 1 ("存放到临时文件") needs a folder, so only it enables the path controls.
    const bool file = CmbTmpMod->currentIndex() == 1;
    for (QWidget *w :
         {static_cast<QWidget *>(Label8), static_cast<QWidget *>(EdtTmpPath), static_cast<QWidget *>(BtnSetTmpPath)})
        w->setEnabled(file);
}

void TFrmRegisterDb::bsSkinSpeedButton1Click()
{
    // One pointer holds either dialog, since the save dialog is used through the open dialog's
    // interface.
    std::unique_ptr<TKvSkinOpenDialog> dialog;
    if (CreateMode) {
        dialog = std::make_unique<TKvSkinSaveDialog>(this);
        dialog->SetTitle("新建数据库文件");
    } else {
        dialog = std::make_unique<TKvSkinOpenDialog>(this);
        dialog->SetTitle("打开数据库");
    }
    dialog->SkinData = &UiDataModule().bsSkinData1;
    dialog->Filter = "所有文件(*.*)|*.*|数据库文件(*.DB)|*.DB";
    dialog->FilterIndex = 1;
    // A cancelled dialog or an empty file name leaves the file and name boxes as they were.
    if (!dialog->Execute() || dialog->FileName().isEmpty())
        return;
    const QString file = dialog->FileName();
    EdtDbFile->setText(file);
    ChosenFile = file;
    const QString name = QFileInfo(file).fileName();
    // The name is the file name up to its first dot: "shop.data.db" gives "shop". A name without a
    // dot gives an empty name, which OK then asks for.
    EdtDbName->setText(name.left(name.indexOf('.') < 0 ? 0 : name.indexOf('.')));
}

void TFrmRegisterDb::BtnSetTmpPathClick()
{
    QString folder = EdtTmpPath->text();
    // The current text is the starting folder; the box changes only when a folder was chosen.
    if (KvDbDialog::SelectDirectory(this, folder))
        EdtTmpPath->setText(folder);
}

void TFrmRegisterDb::bsSkinButton1Click()
{
    // A file path of only spaces counts as missing and keeps the dialog open.
    if (EdtDbFile->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("没有指定数据库文件"));
        return;
    }
    if (EdtDbName->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请指定一个数据库名称"));
        return;
    }
    // Refused here, before anything is created: the create command applies every setting to the new file.
    if (CreateMode && KvDbDialog::RefusedKeyedTempStore(!GetDbPassword().isEmpty(), CmbTmpMod->currentIndex()))
        return;
    // Accepting only closes the dialog; opening or creating the database is left to the caller.
    accept();
}
