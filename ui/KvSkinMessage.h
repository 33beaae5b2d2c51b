#pragma once
// The skinned message box component every box of the program goes through: one OK button "确定",
// on top of all windows, centred on the screen.
#include <QString>

class TKvSkinMessage {
public:
    enum TMsgDlgType { mtError, mtInformation };
    // Shows the box modally; returns when the user closes it. GUI thread only.
    void MessageDlg(const QString &msg, TMsgDlgType type) const;
    static QString Caption(TMsgDlgType type);
    // A question with the buttons "是" and "否"; true for "是". GUI thread only.
    bool Confirm(const QString &msg) const;
};
