/*
 * Builds the database property dialog that the caller fills before showing it and reads after it
 * is accepted. Most fields only display; the editable ones are synchronous mode with its
 * explanation memo, temporary storage with its folder, and the three password boxes of a security
 * panel. The security button toggles that panel through SetTall, which also resizes the memo and
 * the dialog. On confirm, the dialog checks the passwords, records in ChangePassword whether the
 * panel was open, and lets a shared check veto the choice of temporary storage before it accepts.
 */
#include "ui/dialogs/FrmDbProperty.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/dialogs/KvDbDialogTexts.h"
#include "ui/look/KvDialogFrame.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *NewEdit(QWidget *parent, const char *name, bool password = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    else
        edit->setEnabled(false); // every plain edit box only shows
    return edit;
}

// Selects the whole text whenever the box takes focus, after the click that gave it focus has placed
// the cursor: what the user types then replaces the placeholder.
class TSelectAllOnFocus : public QObject {
public:
    // Parenting the filter to the edit deletes it together with the edit.
    explicit TSelectAllOnFocus(QLineEdit *edit) : QObject(edit), FEdit(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, FEdit, &QLineEdit::selectAll);
        // Returning false lets the edit handle the focus change as usual.
        return false;
    }

private:
    QLineEdit *FEdit;
};

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormDbProperty::TFormDbProperty(QWidget *parent) : QDialog(parent)
{
    using namespace KvDbDialog;
    setObjectName("FormDbProperty");
    setWindowTitle("数据库属性");
    setWindowFlags(KvDialogFlags());
    setFixedWidth(333);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 6);
    top->setSpacing(4);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(4);
    EdtDbName = NewEdit(this, "EdtDbName");
    form->addRow("数据库名称：", EdtDbName);
    EdtDbFile = NewEdit(this, "EdtDbFile");
    form->addRow("文件位置：", EdtDbFile);
    ChkAutoCompressDb = new QCheckBox("提交数据时自动收缩数据库", this);
    ChkAutoCompressDb->setObjectName("ChkAutoCompressDb");
    ChkAutoCompressDb->setEnabled(false);
    form->addRow(ChkAutoCompressDb);
    ChkLikeCase = new QCheckBox("Like语句忽略大小写", this);
    ChkLikeCase->setObjectName("ChkLikeCase");
    ChkLikeCase->setChecked(true);
    ChkLikeCase->setEnabled(false);
    form->addRow(ChkLikeCase);
    bsSkinEdit2 = NewEdit(this, "bsSkinEdit2");
    bsSkinEdit2->setText("2000");
    form->addRow("缓存页面大小：", bsSkinEdit2);
    EdtBufferPageCount = NewEdit(this, "EdtBufferPageCount");
    EdtBufferPageCount->setText("2000");
    form->addRow("缓存页面数量：", EdtBufferPageCount);
    CmbEncode = NewList(this, "CmbEncode", EncodeItems(), 0);
    CmbEncode->setEnabled(false);
    form->addRow("数据库编码格式", CmbEncode);
    // These labels are greyed out together with their fields; the two boxes were already disabled
    // by NewEdit.
    for (QWidget *field : {static_cast<QWidget *>(bsSkinEdit2), static_cast<QWidget *>(EdtBufferPageCount),
                           static_cast<QWidget *>(CmbEncode)})
        if (QWidget *label = form->labelForField(field))
            label->setEnabled(false);
    CmbSynMode = NewList(this, "CmbSynMode", SynModeItems(), 1);
    form->addRow("读写异常处理模式：", CmbSynMode);
    bsSkinMemo1 = new QPlainTextEdit(this);
    bsSkinMemo1->setObjectName("bsSkinMemo1");
    bsSkinMemo1->setReadOnly(true);
    form->addRow(bsSkinMemo1);
    CmbTmpMod = NewList(this, "CmbTmpMod", TmpModItems(), 0);
    form->addRow("临时表与临时索引存储模式：", CmbTmpMod);
    Label8 = new QLabel("临时文件路径", this);
    Label8->setObjectName("Label8");
    EdtTmpPath = NewEdit(this, "EdtTmpPath");
    BtnSetTmpPath = new QToolButton(this);
    BtnSetTmpPath->setObjectName("BtnSetTmpPath");
    BtnSetTmpPath->setText("...");
    auto *tmpRow = new QHBoxLayout;
    tmpRow->addWidget(EdtTmpPath);
    tmpRow->addWidget(BtnSetTmpPath);
    form->addRow(Label8, tmpRow);
    top->addLayout(form);

    bsSkinButton3 = NewButton(this, "bsSkinButton3", "安全设置");
    bsSkinButton3->setToolTip("使用本功能，请确信Sqlite版本支持PRAGMA命令");
    auto *securityRow = new QHBoxLayout;
    securityRow->addWidget(bsSkinButton3);
    securityRow->addStretch();
    top->addLayout(securityRow);

    SecurityPanel = new QWidget(this);
    SecurityPanel->setObjectName("SecurityPanel");
    auto *security = new QFormLayout(SecurityPanel);
    security->setContentsMargins(0, 0, 0, 0);
    security->setVerticalSpacing(4);
    EdtPwdOld = NewEdit(SecurityPanel, "EdtPwdOld", true);
    // Only the old-password box selects all of its text on focus.
    new TSelectAllOnFocus(EdtPwdOld);
    security->addRow("原密码：", EdtPwdOld);
    EdtNewPwd = NewEdit(SecurityPanel, "EdtNewPwd", true);
    security->addRow("新密码：", EdtNewPwd);
    EdtPwdNew = NewEdit(SecurityPanel, "EdtPwdNew", true);
    security->addRow("确认密码：", EdtPwdNew);
    top->addWidget(SecurityPanel);

    bsSkinButton1 = NewButton(this, "bsSkinButton1", "确定");
    bsSkinButton2 = NewButton(this, "bsSkinButton2", "取消");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    top->addStretch();
    top->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bsSkinButton3, &QPushButton::clicked, this, [this] { bsSkinButton3Click(); });
    connect(BtnSetTmpPath, &QToolButton::clicked, this, [this] { BtnSetTmpPathClick(); });
    connect(CmbSynMode, &QComboBox::currentIndexChanged, this, [this] { CmbSynModeChange(); });
    connect(CmbEncode, &QComboBox::currentIndexChanged, this, [this] { CmbSynModeChange(); });
    connect(CmbTmpMod, &QComboBox::currentIndexChanged, this, [this] { CmbTmpModChange(); });
    // The widgets were filled before these connections existed, so both handlers run once here to
    // match the initial list indexes.
    CmbSynModeChange();
    CmbTmpModChange();
    // Starts with the security panel hidden and fixes the first height.
    SetTall(false);
}

void TFormDbProperty::SetTall(bool tall)
{
    FTall = tall;
    SecurityPanel->setVisible(tall);
    // The memo has no scroll bars: it is tall enough for the longest explanation.
    const QMargins margins = layout()->contentsMargins();
    // The memo height is measured over all explanations at the width inside the margins, 333 − 8 −
    // 8 = 317 pixels, so changing the mode never needs more room.
    bsSkinMemo1->setMinimumHeight(KvDbDialog::MemoHeight(bsSkinMemo1, KvDbDialog::SynModeExplanations(),
                                                         width() - margins.left() - margins.right()));
    // The designed heights, or what the fonts of this system need when that is more.
    layout()->invalidate();
    setFixedHeight(std::max(tall ? TallHeight : ShortHeight, layout()->totalMinimumSize().height()));
    // It grows downwards from where it was centred when short, which on a low screen is past the bottom.
    KvKeepOnScreen(*this);
}

void TFormDbProperty::bsSkinButton3Click() { SetTall(!FTall); }

void TFormDbProperty::CmbSynModeChange()
{
    KvDbDialog::ExplainSynMode(bsSkinMemo1, CmbSynMode->currentIndex());
    bsSkinMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Wrapping at the widget's width and turning both scroll bars off match the width at which
    // SetTall measured the memo.
    bsSkinMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bsSkinMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TFormDbProperty::CmbTmpModChange()
{
    // Only index 1 enables the folder label, box and button.
    const bool file = CmbTmpMod->currentIndex() == 1;
    for (QWidget *w :
         {static_cast<QWidget *>(Label8), static_cast<QWidget *>(EdtTmpPath), static_cast<QWidget *>(BtnSetTmpPath)})
        w->setEnabled(file);
}

void TFormDbProperty::BtnSetTmpPathClick()
{
    QString folder = EdtTmpPath->text();
    // The current text is the starting folder, and it is replaced only when a folder is chosen.
    if (KvDbDialog::SelectDirectory(this, folder))
        EdtTmpPath->setText(folder);
}

void TFormDbProperty::bsSkinButton1Click()
{
    // Password checks apply only while the security panel is open; otherwise the typed boxes are
    // ignored.
    ChangePassword = FTall;
    if (FTall) {
        if (EdtPwdOld->text() != CurrentPassword) {
            ShowInfo(QStringLiteral("原始密码错误！"));
            return;
        }
        if (EdtNewPwd->text() != EdtPwdNew->text()) {
            ShowInfo(QStringLiteral("新密码两次输入不一样！请校正"));
            return;
        }
    }
    // Keyed now, or with the new password.
    const bool keyed = FTall ? !EdtNewPwd->text().isEmpty() : !CurrentPassword.isEmpty();
    // A refusal keeps the dialog open with nothing accepted.
    if (KvDbDialog::RefusedKeyedTempStore(keyed, CmbTmpMod->currentIndex()))
        return;
    accept();
}
