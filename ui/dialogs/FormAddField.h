#pragma once
// The column dialog: one column's name, type (a configured data type with length and precision), default
// and flags, written into the column object it is given. "继续添加" appends further rows to the designer.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TFrmCreateTable;
class TKvDataTypeList;
class TKvFieldInfo;

class TFormAddField : public QDialog {
    Q_OBJECT
public:
    // types: the data types offered; the configuration's when null.
    explicit TFormAddField(QWidget *parent = nullptr, const TKvDataTypeList *types = nullptr);

    bool IsEditing = false;
    TKvFieldInfo *Column = nullptr;
    int32_t OldLength = 0;
    int32_t OldPrecision = 0;
    QString OldTypeName;
    TFrmCreateTable *Designer = nullptr;

    QLineEdit *EdtFieldName;
    QComboBox *CmbDataType;
    QSpinBox *SpEdtLen;
    QSpinBox *SpEdtJd;
    QLineEdit *EdtDefaultValue;
    QCheckBox *ChkPrimary;
    QCheckBox *ChkAutoAdd;
    QCheckBox *ChkUnique;
    QCheckBox *ChkNotNull;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;
    QPushButton *bsSkinButton3;

    // Fills the inputs from a column's definition for editing (the designer's edit command). Raises the
    // conversion error when a length or precision in its type text is not an integer.
    void LoadColumn(const TKvFieldInfo &c);
    // The type text the inputs give: "Varchar(50)", "Decimal(5,2)", "Integer".
    QString TypeText() const;

    void bsSkinButton1Click();
    void bsSkinButton3Click();
    void CmbDataTypeChange();
    void ChkAutoAddClick();

private:
    // Checks the inputs and writes them into column; false (after telling the user) when they are incomplete.
    bool WriteTo(TKvFieldInfo &column);
    void ClearInputs();
};

// The messages of the column dialog.
namespace KvAddFieldMsg {
inline constexpr const char *NoName = "请指定一个有效的字段名";
inline constexpr const char *NoType = "请选择数据类型";
} // namespace KvAddFieldMsg
