#pragma once
// The properties of an open database. Synchronous mode, temporary storage and its folder can be
// changed, and, in the security part, the password; the caller fills the dialog and writes back.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFormDbProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFormDbProperty(QWidget *parent = nullptr);

    static constexpr int ShortHeight = 384;
    static constexpr int TallHeight = 505;
    // Shown in the old-password box of a database with a password; never compared with anything.
    static constexpr const char *PasswordPlaceholder = "VelqorVelqorVelqor";

    // The security part was open when OK was pressed.
    bool ChangePassword = false;
    // The password the session holds; the old-password entry must match it.
    QString CurrentPassword;
    bool IsTall() const { return FTall; }

    void bsSkinButton1Click();
    void bsSkinButton3Click();
    void BtnSetTmpPathClick();
    void CmbSynModeChange();
    void CmbTmpModChange();

    QLineEdit *EdtDbName, *EdtDbFile, *bsSkinEdit2, *EdtBufferPageCount, *EdtTmpPath;
    QCheckBox *ChkAutoCompressDb, *ChkLikeCase;
    QComboBox *CmbEncode, *CmbSynMode, *CmbTmpMod;
    QPlainTextEdit *bsSkinMemo1;
    QLabel *Label8;
    QToolButton *BtnSetTmpPath;
    QPushButton *bsSkinButton1, *bsSkinButton2, *bsSkinButton3;
    QLineEdit *EdtPwdOld, *EdtNewPwd, *EdtPwdNew;
    QWidget *SecurityPanel;

private:
    void SetTall(bool tall);
    bool FTall = false;
};
