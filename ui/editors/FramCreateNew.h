#pragma once
// The view editor tab: a view's name, the TEMP box and its SELECT text. OK creates the view, or redefines
// an existing one (drop and create as one unit, so a refused text leaves the old view in place).
#include "model/KvSqliteDataBase.h"
#include "ui/editors/KvUnsavedText.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QsciScintilla;

class TFrameCreateNew : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCreateNew(QWidget *parent = nullptr);

    TKvHandle<TKvSqliteDataBase> Database;
    TKvHandle<TKvSqliteTable> View;
    bool IsExisting = false;
    // The view the tab shows: the one it was opened on, or the one its OK last saved; empty before.
    std::string ObjectName;

    QLineEdit *bsSkinEdit1;
    QCheckBox *bsSkinCheckRadioBox1;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;
    QsciScintilla *CodeEdit;

    std::string BuildViewSql() const;
    void bsSkinButton1Click();
    void bsSkinButton2Click() { Save(); }
    // OK: creates or redefines the view; true when the engine took the text.
    bool Save();
    // What OK would save: name, TEMP box and text.
    QString State() const;

signals:
    // OK created or redefined the view.
    void Saved();

private:
    // The database, open; nullptr after telling the user it is not.
    TKvSqliteDataBase *OpenDatabase() const;
};

class TKvViewTabSheet : public QWidget, public IKvUnsavedText {
    Q_OBJECT
public:
    explicit TKvViewTabSheet(QWidget *parent = nullptr);
    TFrameCreateNew *Frame;
    bool TextModified() const override { return Frame->State() != FSaved; }
    void SetTextUnmodified() override { FSaved = Frame->State(); }
    bool SaveChangesFirst() override;
    bool Shows(const TKvSqliteDataBase *db, const std::string &name) const
    {
        return !Frame->ObjectName.empty() && Frame->Database.Get() == db && Frame->ObjectName == name;
    }

private:
    QString FSaved;
};

// The messages the view and trigger editors share.
namespace KvEditorMsg {
inline constexpr const char *NotOpen = "数据库非打开状态！";
inline constexpr const char *Parsed = "分析成功";
inline constexpr const char *Failed = "操作失败";
inline constexpr const char *ViewChanged = "修改视图成功";
inline constexpr const char *ViewCreated = "创建视图成功";
inline constexpr const char *TriggerChanged = "修改触发器成功";
inline constexpr const char *TriggerCreated = "创建触发器成功";
inline constexpr const char *NoColumnTicked = "没有指定选择任何字段！";
inline constexpr const char *NoColumnChosen = "未选择任何字段！";
} // namespace KvEditorMsg

// The parts both editors share: the code editor, the analysis through the engine.
QsciScintilla *KvNewCodeEdit(QWidget *parent);
// Checks text with the engine; shows the outcome.
void KvAnalyseSql(TKvSqliteDataBase &db, const QString &text);
// The unsaved-text question of a view or trigger tab, named by its caption; "是" runs save (the OK
// button), which keeps the tab when the engine refuses the text. Saved texts count as unchanged.
bool KvEditorTabSaveChangesFirst(QWidget *tab, IKvUnsavedText &text, const std::function<bool()> &save);
