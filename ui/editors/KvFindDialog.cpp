/*
 * Builds the find or replace dialog and turns its buttons into signals: "查找下一个" emits Find, the
 * two replace buttons emit Replace with FReplaceAll telling one from all, and every hide emits
 * Closed. The dialog searches nothing itself; whoever handles a signal reads FindText, ReplaceText
 * and Options.
 */
#include "ui/editors/KvFindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TKvFindDialog::TKvFindDialog(bool replace, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(replace ? "替换" : "查找");
    setModal(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel("查找内容："), 0, 0);
    EdtFind = new QLineEdit;
    EdtFind->setObjectName("EdtFind");
    grid->addWidget(EdtFind, 0, 1);
    // In a find dialog EdtReplace stays nullptr, which ReplaceText and SetReplaceText check for.
    if (replace) {
        grid->addWidget(new QLabel("替换为："), 1, 0);
        EdtReplace = new QLineEdit;
        EdtReplace->setObjectName("EdtReplace");
        grid->addWidget(EdtReplace, 1, 1);
    }
    ChkMatchCase = new QCheckBox("区分大小写");
    ChkMatchCase->setObjectName("ChkMatchCase");
    grid->addWidget(ChkMatchCase, 2, 0);
    auto *direction = new QGroupBox("方向");
    auto *dirLayout = new QHBoxLayout(direction);
    RbUp = new QRadioButton("向上");
    RbDown = new QRadioButton("向下");
    // Down is the direction until SetOptions says otherwise.
    RbDown->setChecked(true);
    dirLayout->addWidget(RbUp);
    dirLayout->addWidget(RbDown);
    grid->addWidget(direction, 2, 1);

    auto *buttons = new QVBoxLayout;
    auto *findNext = new QPushButton("查找下一个");
    findNext->setObjectName("BtnFindNext");
    // As the default button, it is what Return in a field presses.
    findNext->setDefault(true);
    buttons->addWidget(findNext);
    connect(findNext, &QPushButton::clicked, this, &TKvFindDialog::Find);
    if (replace) {
        auto *one = new QPushButton("替换");
        one->setObjectName("BtnReplace");
        auto *all = new QPushButton("全部替换");
        all->setObjectName("BtnReplaceAll");
        buttons->addWidget(one);
        buttons->addWidget(all);
        connect(one, &QPushButton::clicked, this, [this] {
            FReplaceAll = false;
            emit Replace();
        });
        // FReplaceAll is true only while Replace is delivered, so only a handler connected
        // directly sees it true; it is false again afterwards.
        connect(all, &QPushButton::clicked, this, [this] {
            FReplaceAll = true;
            emit Replace();
            FReplaceAll = false;
        });
    }
    auto *cancel = new QPushButton("取消");
    buttons->addWidget(cancel);
    buttons->addStretch();
    // Cancel only hides the dialog, which hideEvent still reports as Closed.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    // The button column spans rows 0 to 2 of the third grid column.
    grid->addLayout(buttons, 0, 2, 3, 1);
}

QString TKvFindDialog::FindText() const { return EdtFind->text(); }
void TKvFindDialog::SetFindText(const QString &text) { EdtFind->setText(text); }
QString TKvFindDialog::ReplaceText() const { return EdtReplace ? EdtReplace->text() : QString(); }
void TKvFindDialog::SetReplaceText(const QString &text)
{
    if (EdtReplace)
        EdtReplace->setText(text);
}

// Down comes from RbDown, so a checked RbUp gives Down false.
TKvSearchOptions TKvFindDialog::Options() const { return {RbDown->isChecked(), ChkMatchCase->isChecked()}; }

void TKvFindDialog::SetOptions(const TKvSearchOptions &options)
{
    (options.Down ? RbDown : RbUp)->setChecked(true);
    ChkMatchCase->setChecked(options.MatchCase);
}

void TKvFindDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    emit Closed();
}
