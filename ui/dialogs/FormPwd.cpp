/*
 * Serves two one-line prompts: by default a masked password in EdtPwdOld, and after SetTextMode a
 * plain text in bsSkinEdit1 with its own caption and prompt. The two edits share one grid cell and
 * only one is visible. In password mode OK, or Enter in the password edit, accepts any text, an
 * empty one included; in text mode OK refuses a blank text and Enter does nothing.
 */
#include "ui/dialogs/FormPwd.h"

#include "base/TextUtil.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormPwd::TFormPwd(QWidget *parent) : QDialog(parent)
{
    setObjectName("FormPwd");
    setWindowTitle("请输入密码");
    setWindowFlags(KvDialogFlags());

    Label3 = new QLabel("请输入数据库密码：", this);
    Label3->setObjectName("Label3");
    EdtPwdOld = new QLineEdit(this);
    EdtPwdOld->setObjectName("EdtPwdOld");
    EdtPwdOld->setEchoMode(QLineEdit::Password);
    bsSkinEdit1 = new QLineEdit(this);
    bsSkinEdit1->setObjectName("bsSkinEdit1");
    // Hidden until SetTextMode shows it.
    bsSkinEdit1->hide();
    bsSkinButton1 = new QPushButton("确定", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton2 = new QPushButton("取消", this);
    bsSkinButton2->setObjectName("bsSkinButton2");
    // Enter in the text edit must do nothing: no button is a default button.
    for (QPushButton *b : {bsSkinButton1, bsSkinButton2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The two edits share one place; only one of them is ever shown.
    auto *edits = new QGridLayout;
    edits->addWidget(EdtPwdOld, 0, 0);
    edits->addWidget(bsSkinEdit1, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(Label3);
    layout->addLayout(edits);
    layout->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, &TFormPwd::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter is wired only to the password edit; in text mode that edit is hidden, so the
    // PasswordMode test keeps a stray signal from accepting.
    connect(EdtPwdOld, &QLineEdit::returnPressed, this, [this] {
        if (PasswordMode)
            accept();
    });

    resize(253, 87);
    // The size is fixed at 253×87, or larger when the layout needs it.
    setFixedSize(sizeHint().expandedTo(QSize(253, 87)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormPwd::SetTextMode(const QString &caption, const QString &prompt, const QString &value)
{
    // Nothing switches back to password mode, so this is called once, before the dialog is shown.
    PasswordMode = false;
    bsSkinEdit1->setText(value);
    bsSkinEdit1->show();
    EdtPwdOld->hide();
    setWindowTitle(caption);
    Label3->setText(prompt);
    bsSkinEdit1->setFocus();
}

void TFormPwd::bsSkinButton1Click()
{
    if (PasswordMode) {
        accept();
        return;
    }
    // Text made only of spaces is refused; when accepted, the edit still holds the text untrimmed.
    if (TrimText(bsSkinEdit1->text().toStdString()).empty()) {
        ShowError(QStringLiteral("指定了无效的表名"));
        return;
    }
    accept();
}
