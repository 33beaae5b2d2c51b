#pragma once
// The trigger editor tab: name, TEMP box, event, timing, the columns of an UPDATE OF trigger and the body.
// OK creates the trigger, or redefines an existing one as one unit.
#include "model/KvSqliteDataBase.h"
#include "ui/editors/KvUnsavedText.h"
#include "ui/main/KvTreeNode.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class QsciScintilla;
struct TKvTriggerParts;

class TFrameCreateTrigger : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCreateTrigger(QWidget *parent = nullptr);

    TKvHandle<TKvSqliteDataBase> Database;
    // The table's name as the tab was opened on it; its tree node, for the refill after OK.
    std::string TableName;
    TKvNodeHandle TableNode;
    bool IsExisting = false;
    // The trigger the tab shows: the one it was opened on, or the one its OK last saved; empty before.
    std::string ObjectName;

    QWidget *bsSkinPanel1;
    QLineEdit *bsSkinEdit1;
    QCheckBox *bsSkinCheckRadioBox1;
    QComboBox *bsSkinComboBox1;
    QComboBox *bsSkinComboBox2;
    QListWidget *bsSkinCheckListBox1;
    QPushButton *bsSkinButton1;
    QPushButton *bsSkinButton2;
    QsciScintilla *CodeEdit;

    // The column list: the table's column names in order, unticked.
    void SetColumns(const TKvSqliteTable &table);
    // The parts of a stored trigger text into the controls.
    void LoadParts(const TKvTriggerParts &parts);
    // Raises Exception("未选择任何字段！") for "字段更新" without a ticked column.
    std::string BuildTriggerSql() const;
    // The same under another trigger name.
    std::string BuildTriggerSql(const std::string &name) const;
    void bsSkinComboBox1Change();
    void bsSkinButton1Click();
    void bsSkinButton2Click() { Save(); }
    // OK: creates or redefines the trigger; true when the engine took it.
    bool Save();
    // What OK would save: name, TEMP box, event, timing, ticked columns and body.
    QString State() const;

    // The column list's check boxes per row, and the narrowest column that still shows a name.
    static constexpr int ListColumns = 6;
    static constexpr int MinColumnWidth = 80;

signals:
    // OK created or redefined the trigger.
    void Saved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *FColumnsBox;
    QWidget *FColumnsStretch;
};

class TKvTriggerTabSheet : public QWidget, public IKvUnsavedText {
    Q_OBJECT
public:
    explicit TKvTriggerTabSheet(QWidget *parent = nullptr);
    TFrameCreateTrigger *Frame;
    bool Shows(const TKvSqliteDataBase *db, const std::string &name) const
    {
        return !Frame->ObjectName.empty() && Frame->Database.Get() == db && Frame->ObjectName == name;
    }
    bool TextModified() const override { return Frame->State() != FSaved; }
    void SetTextUnmodified() override { FSaved = Frame->State(); }
    bool SaveChangesFirst() override;

private:
    QString FSaved;
};
