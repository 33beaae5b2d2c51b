#pragma once
// The settings dialog: filled from the configuration, and on OK its values go back through
// TKvConfig::ApplySettings (which tells the main window what changed). It also chooses the engine
// library file, edits the search folders as a list and opens the data-type editor.
#include "model/KvConfig.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFormSysConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormSysConfig(TKvConfig &config, QWidget *parent = nullptr);

    // The settings dialog over a configuration, as the model's hook asks for it; true on OK.
    static bool Execute(TKvConfig &config);

    void SetValues(const TKvSettings &values);
    TKvSettings Values() const;

    void bsSkinButton1Click(); // OK
    void bsSkinSpeedButton1Click(); // the engine library file
    void bsSkinSpeedButton2Click(); // the search folders as a list
    void bsSkinButton3Click(); // the data types

    QCheckBox *ChkShowTableValuesLimit, *ChkShowMemDb, *ChkSaveAllRegDbInfo, *ChkShowSys, *ChkShowHint;
    QLineEdit *EdtSearchPath, *EdtDllPath;
    QToolButton *bsSkinSpeedButton1, *bsSkinSpeedButton2;
    QPushButton *bsSkinButton1, *bsSkinButton2, *bsSkinButton3;

private:
    TKvConfig &FConfig;
};
