#pragma once
// The register and create dialog: a database file, its name and an optional password; in create mode
// also the advanced settings that the main window applies to the new database. It checks only that a
// file and a name were given and touches no database.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFrmRegisterDb : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRegisterDb(QWidget *parent = nullptr);

    static constexpr int ShortHeight = 147;
    static constexpr int TallHeight = 450;

    // The file in the file box (chosen with the browse button or typed), the name as typed, the password.
    QString GetDbFile() const;
    QString GetDbName() const;
    QString GetDbPassword() const;

    // The path last chosen with the browse button.
    QString ChosenFile;
    // Set by the caller before showing: browsing then picks a new file to save.
    bool CreateMode = false;
    bool IsTall() const { return FTall; }

    void bsSkinButton1Click();
    void bsSkinButton3Click();
    void bsSkinButton4Click();
    void bsSkinSpeedButton1Click();
    void BtnSetTmpPathClick();
    void CmbSynModeChange();
    void CmbTmpModChange();

    QLineEdit *EdtDbFile, *EdtDbName, *bsSkinPasswordEdit1;
    QToolButton *bsSkinSpeedButton1;
    QPushButton *bsSkinButton1, *bsSkinButton2, *bsSkinButton3, *bsSkinButton4;
    QCheckBox *ChkAutoCompressDb, *ChkLikeCase;
    QComboBox *CmbPageSize, *CmbEncode, *CmbSynMode, *CmbTmpMod;
    QLineEdit *EdtBufferPageCount, *EdtTmpPath;
    QPlainTextEdit *bsSkinMemo1;
    QLabel *Label8;
    QToolButton *BtnSetTmpPath;
    QWidget *AdvancedPanel;

private:
    void SetTall(bool tall);

    bool FTall = false;
    QHBoxLayout *FUpperRow, *FLowerRow;
};
