/*
 * Builds each message or question as a local QMessageBox with its own buttons and runs it modally,
 * returning after the user closes it. Both kinds of box stay on top of other windows and are at
 * least 220 pixels wide.
 */
#include "ui/KvSkinMessage.h"

#include "ui/KvDialogFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

QString TKvSkinMessage::Caption(TMsgDlgType type) { return type == mtError ? "错误" : "消息"; }

void TKvSkinMessage::MessageDlg(const QString &msg, TMsgDlgType type) const
{
    QMessageBox box(type == mtError ? QMessageBox::Critical : QMessageBox::Information, Caption(type), msg,
                    QMessageBox::NoButton);
    box.setObjectName("SkinMessageDlg");
    QPushButton *ok = box.addButton("确定", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Esc also goes through the single OK button, so every way of closing the box is the same.
    box.setEscapeButton(ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // An empty text still gets a box of a sensible size.
    box.setMinimumWidth(220);
    box.adjustSize();
    KvPrepareDialogFrame(box);
    QApplication::beep();
    box.exec();
}

bool TKvSkinMessage::Confirm(const QString &msg) const
{
    QMessageBox box(QMessageBox::Question, "确认", msg, QMessageBox::NoButton);
    box.setObjectName("SkinMessageDlg");
    QPushButton *yes = box.addButton("是", QMessageBox::YesRole);
    QPushButton *no = box.addButton("否", QMessageBox::NoRole);
    // The safe answer is the default one.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setMinimumWidth(220);
    box.adjustSize();
    // The question box is centred on the primary screen's free area; with no primary screen it
    // keeps Qt's placement.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    box.exec();
    // The no button is the escape button, so Esc or the title bar close also count as no. Only an
    // explicit yes returns true.
    return box.clickedButton() == yes;
}
