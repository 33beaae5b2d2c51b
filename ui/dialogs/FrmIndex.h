#pragma once
// The index dialog: a name, the ticked columns of one table and one sort order for all of them.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TKvSqliteTable;

class TFormIndex : public QDialog {
    Q_OBJECT
public:
    explicit TFormIndex(QWidget *parent = nullptr);

    TKvSqliteTable *Table = nullptr;

    QLineEdit *bsSkinEdit1;
    QListWidget *bsSkinCheckListBox1;
    QRadioButton *Ascending, *Descending; // the two items of bsSkinRadioGroup1
    QPushButton *bsSkinButton2;
    QPushButton *bsSkinButton1;

    // The table and one unticked item per column, in column order.
    void SetTable(TKvSqliteTable *table);
    // The CREATE INDEX statement for the inputs; empty when no column is ticked.
    std::string IndexSql() const;
    void bsSkinButton2Click();
};

namespace KvIndexMsg {
inline constexpr const char *NoName = "请指定一个索引名称";
inline constexpr const char *NoColumns = "没有指定任何字段";
inline constexpr const char *Closed = "数据库已经关闭";
inline constexpr const char *Failed = "操作失败";
} // namespace KvIndexMsg
