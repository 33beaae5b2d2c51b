/*
 * Builds the dialog that creates one index on one table. SetTable fills a checkable list with the
 * table's column names. IndexSql joins the ticked columns into a CREATE INDEX statement, with the
 * one chosen sort order after each column. The OK handler checks the name, builds the statement,
 * checks that the table's database is open and runs it, then closes or keeps the dialog by the
 * outcome. SetTable must run before OK or IndexSql, because both dereference Table.
 */
#include "ui/dialogs/FrmIndex.h"

#include "model/KvQuote.h"
#include "model/KvSqliteDataBase.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormIndex::TFormIndex(QWidget *parent) : QDialog(parent)
{
    setObjectName("FormIndex");
    setWindowTitle("索引");
    setWindowFlags(KvDialogFlags());
    bsSkinEdit1 = new QLineEdit(this);
    bsSkinEdit1->setObjectName("bsSkinEdit1");
    bsSkinCheckListBox1 = new QListWidget(this);
    bsSkinCheckListBox1->setObjectName("bsSkinCheckListBox1");
    auto *order = new QGroupBox("排序方式", this);
    order->setObjectName("bsSkinRadioGroup1");
    Ascending = new QRadioButton("升序", order);
    Descending = new QRadioButton("降序", order);
    Ascending->setChecked(true);
    auto *orderLayout = new QHBoxLayout(order);
    orderLayout->addWidget(Ascending);
    orderLayout->addWidget(Descending);
    bsSkinButton2 = new QPushButton("确定", this);
    bsSkinButton2->setObjectName("bsSkinButton2");
    bsSkinButton1 = new QPushButton("取消", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    // Neither button is auto-default, so neither becomes the dialog's default and Return in the
    // name box presses neither.
    for (QPushButton *b : {bsSkinButton1, bsSkinButton2})
        b->setAutoDefault(false);

    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel("索引名称：", this));
    name->addWidget(bsSkinEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinButton2);
    buttons->addWidget(bsSkinButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addWidget(bsSkinCheckListBox1, 1);
    layout->addWidget(order);
    layout->addLayout(buttons);
    // OK goes through the checks in bsSkinButton2Click; only Cancel rejects directly.
    connect(bsSkinButton2, &QPushButton::clicked, this, [this] { bsSkinButton2Click(); });
    connect(bsSkinButton1, &QPushButton::clicked, this, &QDialog::reject);
    // The size is at least 284×233, or larger when the layout's size hint needs it, and the user
    // cannot resize it.
    setFixedSize(QSize(284, 233).expandedTo(sizeHint()));
}

void TFormIndex::SetTable(TKvSqliteTable *table)
{
    Table = table;
    // Clearing first lets SetTable be called again without the old table's columns staying in the
    // list.
    bsSkinCheckListBox1->clear();
    for (int i = 0; i < table->FieldCount(); ++i) {
        // The column shows without its brackets; IndexSql unbrackets and quotes the text again
        // when it builds the statement.
        auto *item = new QListWidgetItem(QString::fromStdString(KvUnbracket(table->FieldItems(i)->FieldName())),
                                         bsSkinCheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

std::string TFormIndex::IndexSql() const
{
    // One order applies to every column: ticking a and b with Descending gives quoted a plus "
    // desc", a comma, then quoted b plus " desc".
    const std::string order = Ascending->isChecked() ? " asc" : " desc";
    std::string columns;
    for (int i = 0; i < bsSkinCheckListBox1->count(); ++i) {
        const QListWidgetItem *item = bsSkinCheckListBox1->item(i);
        if (item->checkState() == Qt::Checked)
            columns += (columns.empty() ? "" : ",") + KvQuoteName(KvUnbracket(item->text().toStdString())) + order;
    }
    // An empty result is how the OK handler learns that no column was ticked.
    if (columns.empty())
        return {};
    const TKvSqliteDataBase &db = *Table->Owner();
    // The index name is qualified through the owning database, while the table name is only
    // quoted. The name text goes in as typed, because only the emptiness check trims it.
    return "CREATE INDEX " + db.QualifiedName(bsSkinEdit1->text().toStdString()) + " on " +
           KvQuoteName(Table->TableName()) + "(" + columns + ");";
}

void TFormIndex::bsSkinButton2Click()
{
    // A name of only spaces counts as missing; the dialog stays open for another try.
    if (TrimText(bsSkinEdit1->text().toStdString()).empty()) {
        ShowInfo(QString(KvIndexMsg::NoName));
        return;
    }
    const std::string sql = IndexSql();
    if (sql.empty()) {
        ShowError(QString(KvIndexMsg::NoColumns));
        return;
    }
    TKvSqliteDataBase *db = Table->Owner();
    // With the database closed nothing can be done, so the dialog closes after the error.
    if (!db->Active()) {
        ShowError(QString(KvIndexMsg::Closed));
        reject();
        return;
    }
    try {
        // A true result closes the dialog as accepted; a false one falls through to the generic
        // failure below.
        if (db->ExecSql(sql)) {
            accept();
            return;
        }
    } catch (const EAbort &) {
        return; // the engine's message was shown; the dialog stays open
    }
    // This line runs only when ExecSql returned false; an EAbort has already returned above.
    ShowError(QString(KvIndexMsg::Failed));
    reject();
}
