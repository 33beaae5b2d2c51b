#pragma once
// The editor of the column data types: add, change and delete. It edits rows of its own and hands
// them to the configuration's list when "确定" is pressed; closing otherwise changes nothing.
#include "model/KvDataTypeInfo.h"

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TKvDataTypeList;

class TFormDataTypeDef : public QDialog {
    Q_OBJECT
public:
    // encoding: the configuration file's, which every new name must fit.
    TFormDataTypeDef(TKvDataTypeList &types, std::string encoding, QWidget *parent = nullptr);

    // One row per entry of the list, in list order.
    void Fill();
    // The rows into the list: deleted, renamed, changed and added types.
    void Apply();

    bool ValidateInput();
    void LvDataTypesChange();
    void bsSkinButton1Click(); // add
    void bsSkinButton2Click(); // delete
    void bsSkinButton3Click(); // change
    void bsSkinButton4Click(); // OK

    QTreeWidget *LvDataTypes;
    QLineEdit *EdtTypeName, *EdtMinLen, *EdtMaxLen, *EdtDefaultLen;
    QCheckBox *ChkFixLen, *ChkHasJd;
    QPushButton *bsSkinButton1, *bsSkinButton2, *bsSkinButton3, *bsSkinButton4;

private:
    struct TRow {
        TKvDataTypeInfo Value;
        TKvDataTypeInfo *Origin = nullptr; // the list's entry; nullptr for a type added here
    };
    void ShowRow(int index);
    int SelectedRow() const;
    // The edits' values into a type (the name excepted).
    void ReadEdits(TKvDataTypeInfo &info) const;
    // Refuses a name the configuration file could not hold; true when it can.
    bool CheckNewName(const QString &name);
    int IndexOfRow(const QString &name) const;

    TKvDataTypeList &FTypes;
    std::string FEncoding;
    std::vector<TRow> FRows;
};
