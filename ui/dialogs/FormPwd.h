#pragma once
// The one-line prompt: a password (dots) or, in text mode, a plain text such as a table name.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormPwd : public QDialog {
    Q_OBJECT
public:
    explicit TFormPwd(QWidget *parent = nullptr);

    // Switches to text mode with the given caption, prompt and starting text.
    void SetTextMode(const QString &caption, const QString &prompt, const QString &value);

    bool PasswordMode = true;
    QLabel *Label3;
    QLineEdit *EdtPwdOld;
    QLineEdit *bsSkinEdit1;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;

private:
    void bsSkinButton1Click();
};
