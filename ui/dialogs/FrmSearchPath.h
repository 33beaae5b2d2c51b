#pragma once
// The editor of the script search folders as a list: add, replace, delete, order, and drop the folders
// that no longer exist. The list is filled from and read back as the settings' one-line text.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TFrmSearchPath : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSearchPath(QWidget *parent = nullptr);

    void SetPathText(const QString &text);
    QString PathText() const;

    void LbDirPathsClick();
    void bsSkinSpeedButton1Click(); // up
    void bsSkinSpeedButton2Click(); // down
    void bsSkinSpeedButton3Click(); // browse
    void BtnAddClick();
    void BtnDeleteClick();
    void BtnReplaceClick();
    void BtnDeleteInvalidateClick();

    QListWidget *LbDirPaths;
    QToolButton *bsSkinSpeedButton1, *bsSkinSpeedButton2;
    QLineEdit *EdtPath;
    QToolButton *bsSkinSpeedButton3;
    QPushButton *BtnReplace, *BtnAdd, *BtnDelete, *BtnDeleteInvalidate;
    QPushButton *bsSkinButton1, *bsSkinButton6;

private:
    void Swap(int row, int other);
};
