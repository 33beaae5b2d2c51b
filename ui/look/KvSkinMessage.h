#pragma once
// The skinned message box component every box of the program goes through: one OK button "确定",
// on top of all windows, centred on the window it belongs to.
#include <QMessageBox>
#include <QString>

class QWidget;

class TKvSkinMessage {
public:
    enum TMsgDlgType { mtError, mtInformation };
    // Shows the box modally; returns when the user closes it. GUI thread only.
    void MessageDlg(const QString &msg, TMsgDlgType type) const;
    static QString Caption(TMsgDlgType type);
    // A question with the buttons "是" and "否"; true for "是". GUI thread only.
    bool Confirm(const QString &msg) const;
    // A question with the buttons "是", "否" and "取消": QMessageBox::Yes, No or Cancel. "是" is the
    // default, Escape and the close button answer Cancel. GUI thread only.
    QMessageBox::StandardButton AskYesNoCancel(const QString &msg) const;
    // A question with the buttons "确定" and "取消", named objectName for the tests; true for "确定".
    // Cancel is the default and the escape answer. GUI thread only.
    static bool AskOkCancel(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &msg,
                            const QString &objectName);
    // A script's box: the dialog type (0..4: warning, error, information, confirmation, custom), the
    // buttons (bit n for mbYes..mbHelp) and the modal result of the button pressed; an empty caption is
    // the type's own. Escape and the close button answer Cancel, else No, else OK. GUI thread only.
    int MessageDlg(const QString &caption, const QString &msg, int dlgType, unsigned buttons) const;
};
