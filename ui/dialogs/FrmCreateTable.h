#pragma once
// The table designer: the columns of a new table (create mode) or of an existing one (modify mode). In
// modify mode a structural change rebuilds the table through the model's rebuild, which loses no row.
#include <QDialog>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKvFieldInfo;
class TKvSqliteDataBase;
class TKvSqliteTable;

class TFrmCreateTable : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCreateTable(QWidget *parent = nullptr);
    ~TFrmCreateTable() override;

    // Create mode for a database.
    void SetCreateMode(TKvSqliteDataBase *db);
    // Modify mode for a table: one row per column, each a working copy with the loaded definition and,
    // as its Shadow, the definition the user edits.
    void LoadTable(TKvSqliteTable *table);

    bool ColumnDeleted = false;
    TKvSqliteTable *Table = nullptr;
    std::vector<TKvFieldInfo *> LoadedColumns;
    bool ModifyMode = true;
    TKvSqliteDataBase *Database = nullptr;
    bool ModifyFailed = false;

    QLineEdit *EdtTableName;
    QTreeWidget *bsSkinListView1;
    QPushButton *bsSkinButton4, *bsSkinButton5, *bsSkinButton6, *bsSkinButton7, *bsSkinButton8;
    QPushButton *bsSkinButton1, *bsSkinButton2;

    void bsSkinButton4Click();
    void bsSkinButton5Click();
    void bsSkinButton6Click();
    void bsSkinButton7Click();
    void bsSkinButton8Click();
    void bsSkinButton1Click();

    // Appends a row for a column the designer takes over; the constraint text in its adding form.
    void AppendRow(std::unique_ptr<TKvFieldInfo> column, bool loaded);
    // A row's column and its current definition (the Shadow where it has one).
    static TKvFieldInfo *RowColumn(const QTreeWidgetItem *item);
    static const TKvFieldInfo &Current(const TKvFieldInfo &column);
    // The constraint texts: as written when a row is added, and when it is edited or moved.
    static QString AddedConstraintText(const TKvFieldInfo &c);
    static QString EditedConstraintText(const TKvFieldInfo &c);

    bool eventFilter(QObject *watched, QEvent *event) override;

    bool StructureChanged();
    bool ExecuteCreateTable();
    TKvSqliteTable *ApplyModify();

private:
    void SetRowTexts(QTreeWidgetItem *item, const QString &constraints);
    void SwapRows(int a, int b);
    std::string TypedName() const;

    std::vector<std::unique_ptr<TKvFieldInfo>> FRows;
    std::unique_ptr<TKvSqliteTable> FNewTable;
};

// The messages of the designer.
namespace KvDesignerMsg {
inline constexpr const char *NoTableName = "请指定一个有效的表名";
inline constexpr const char *NoColumns = "没有指定字段";
inline constexpr const char *NoRow = "请指定一个需要编辑的字段！";
inline constexpr const char *Modified = "修改表成功";
inline constexpr const char *FailedBecause = "修改表失败，失败原因：";
inline constexpr const char *AskLosses = "修改表结构需要重建表，重建后以下内容无法保留：";
inline constexpr const char *AskGoOn = "是否继续修改？";
inline constexpr const char *CannotModify = "无法修改表结构，表未作任何改动：";
} // namespace KvDesignerMsg
