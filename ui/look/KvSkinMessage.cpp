#include "ui/look/KvSkinMessage.h"

#include "ui/look/KvDialogFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
// What every skinned box shares: its name, the safe button for Enter and Escape, on top, a sensible
// size even for an empty text, and a place centred on the window it belongs to once laid out (a long
// text wraps only when shown, so a place worked out before would be off).
void PrepareSkinBox(QMessageBox &box, QPushButton *safe)
{
    box.setObjectName("SkinMessageDlg");
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    KvMakeRoomForTitle(box);
    box.adjustSize();
    KvPrepareDialogFrame(box);
}
} // namespace

QString TKvSkinMessage::Caption(TMsgDlgType type) { return type == mtError ? "错误" : "消息"; }

void TKvSkinMessage::MessageDlg(const QString &msg, TMsgDlgType type) const
{
    QMessageBox box(type == mtError ? QMessageBox::Critical : QMessageBox::Information, Caption(type), msg,
                    QMessageBox::NoButton);
    PrepareSkinBox(box, box.addButton("确定", QMessageBox::AcceptRole));
    QApplication::beep();
    box.exec();
}

bool TKvSkinMessage::AskOkCancel(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &msg,
                                 const QString &objectName)
{
    QMessageBox box(icon, caption, msg, QMessageBox::NoButton, parent);
    box.setObjectName(objectName);
    box.setWindowFlags(KvDialogFlags());
    QPushButton *ok = box.addButton("确定", QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton("取消", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    KvMakeRoomForTitle(box);
    box.exec();
    return box.clickedButton() == ok;
}

bool TKvSkinMessage::Confirm(const QString &msg) const
{
    QMessageBox box(QMessageBox::Question, "确认", msg, QMessageBox::NoButton);
    QPushButton *yes = box.addButton("是", QMessageBox::YesRole);
    // The safe answer is the default one.
    PrepareSkinBox(box, box.addButton("否", QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}

QMessageBox::StandardButton TKvSkinMessage::AskYesNoCancel(const QString &msg) const
{
    QMessageBox box(QMessageBox::Question, "确认", msg, QMessageBox::NoButton);
    QPushButton *yes = box.addButton("是", QMessageBox::YesRole);
    QPushButton *no = box.addButton("否", QMessageBox::NoRole);
    QPushButton *cancel = box.addButton("取消", QMessageBox::RejectRole);
    PrepareSkinBox(box, cancel);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes  ? QMessageBox::Yes
           : box.clickedButton() == no ? QMessageBox::No
                                       : QMessageBox::Cancel;
}
