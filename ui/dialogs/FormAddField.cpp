/*
 * A modal dialog for one column of a table design. It fills its type list from a data type list,
 * loads an existing column with LoadColumn, and on confirm checks the inputs and writes them into
 * Column with WriteTo. Choosing a type resets the length and precision spinners from that type's
 * rules, except that while editing, the column's own type brings back its loaded values. The
 * continue button writes Column, hands a copy to Designer's AppendRow and clears the inputs for
 * the next field. Column and Designer come from the caller; with a null Column both confirm
 * buttons do nothing.
 */
#include "ui/dialogs/FormAddField.h"

#include "model/DModule.h"
#include "model/KvCreateTableSql.h"
#include "model/KvFieldInfo.h"
#include "model/KvQuote.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const TKvDataTypeList &BuiltInTypes()
{
    // The built-in list is made once on first use and never deleted, so the returned reference
    // stays valid until the program ends.
    static const TKvDataTypeList *types = [] {
        auto *list = new TKvDataTypeList;
        list->AddBuiltInTypes();
        return list;
    }();
    return *types;
}

// A length or precision of a type text; the class library's conversion error when it is no integer.
int32_t IntegerOf(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed: " 10 " gives 10, while "10a" or an empty text throws.
    const int32_t value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception("'" + text.toStdString() + "' is not a valid integer value");
    return value;
}

const TKvDataTypeInfo *TypeOf(const QComboBox *combo)
{
    // With no current item the result is null; otherwise it is the type pointer the constructor
    // stored with that item.
    return combo->currentIndex() < 0 ? nullptr : combo->currentData().value<const TKvDataTypeInfo *>();
}
} // namespace

// Lets QVariant carry the type pointer stored with each combo item.
Q_DECLARE_METATYPE(const TKvDataTypeInfo *)

TFormAddField::TFormAddField(QWidget *parent, const TKvDataTypeList *types) : QDialog(parent)
{
    setObjectName("FormAddField");
    setWindowTitle("添加字段");
    setWindowFlags(KvDialogFlags());

    EdtFieldName = new QLineEdit(this);
    EdtFieldName->setObjectName("EdtFieldName");
    CmbDataType = new QComboBox(this);
    CmbDataType->setObjectName("CmbDataType");
    SpEdtLen = new QSpinBox(this);
    SpEdtLen->setObjectName("SpEdtLen");
    SpEdtJd = new QSpinBox(this);
    SpEdtJd->setObjectName("SpEdtJd");
    EdtDefaultValue = new QLineEdit(this);
    EdtDefaultValue->setObjectName("EdtDefaultValue");
    ChkPrimary = new QCheckBox("主键", this);
    ChkPrimary->setObjectName("ChkPrimary");
    ChkAutoAdd = new QCheckBox("自动递增", this);
    ChkAutoAdd->setObjectName("ChkAutoAdd");
    ChkUnique = new QCheckBox("唯一值", this);
    ChkUnique->setObjectName("ChkUnique");
    ChkNotNull = new QCheckBox("非空", this);
    ChkNotNull->setObjectName("ChkNotNull");
    bsSkinButton1 = new QPushButton("确定", this);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton2 = new QPushButton("取消", this);
    bsSkinButton2->setObjectName("bsSkinButton2");
    bsSkinButton3 = new QPushButton("继续添加", this);
    bsSkinButton3->setObjectName("bsSkinButton3");
    // The continue button starts hidden, though its handler is connected below.
    bsSkinButton3->hide();
    // No button is auto-default, so pressing Enter in a text field does not confirm the dialog.
    for (QPushButton *b : {bsSkinButton1, bsSkinButton2, bsSkinButton3})
        b->setAutoDefault(false);
    SpEdtLen->setSingleStep(1);
    SpEdtJd->setSingleStep(1);
    // Precision is capped at 50, while the length maximum is set per type in CmbDataTypeChange.
    SpEdtJd->setMaximum(50);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel("字段名称", this), 0, 0);
    grid->addWidget(EdtFieldName, 0, 1);
    grid->addWidget(new QLabel("字段类型", this), 0, 2);
    grid->addWidget(CmbDataType, 0, 3);
    grid->addWidget(new QLabel("存储长度", this), 1, 0);
    grid->addWidget(SpEdtLen, 1, 1);
    grid->addWidget(new QLabel("数据精度", this), 1, 2);
    grid->addWidget(SpEdtJd, 1, 3);
    grid->addWidget(new QLabel("默认值", this), 2, 0);
    grid->addWidget(EdtDefaultValue, 2, 1, 1, 3);
    auto *checks = new QHBoxLayout;
    for (QCheckBox *c : {ChkPrimary, ChkAutoAdd, ChkUnique, ChkNotNull})
        checks->addWidget(c);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bsSkinButton3);
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    // FormCreate: the configured data types, each carrying its length rules.
    const TKvDataTypeList &list = types ? *types : DModule ? DModule->Config().DataTypes() : BuiltInTypes();
    CmbDataType->clear();
    for (int i = 0; i < list.DataTypeCount(); ++i) {
        const TKvDataTypeInfo *info = list.DataTypeItems(i);
        CmbDataType->addItem(QString::fromStdString(info->Name), QVariant::fromValue(info));
    }
    // The list is filled and reset before the signals are connected, so neither step runs
    // CmbDataTypeChange; the dialog opens with no type selected.
    CmbDataType->setCurrentIndex(-1);
    IsEditing = false;

    connect(CmbDataType, &QComboBox::currentIndexChanged, this, [this] { CmbDataTypeChange(); });
    connect(ChkAutoAdd, &QCheckBox::clicked, this, [this] { ChkAutoAddClick(); });
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bsSkinButton3, &QPushButton::clicked, this, [this] { bsSkinButton3Click(); });

    // The size is fixed at no less than 335 by 181, and the dialog is centred on the primary
    // screen.
    setFixedSize(sizeHint().expandedTo(QSize(335, 181)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormAddField::CmbDataTypeChange()
{
    // The length goes to 0 first, so clearing the choice (index -1) leaves 0 and returns with the
    // enabled states unchanged.
    SpEdtLen->setValue(0);
    const TKvDataTypeInfo *info = TypeOf(CmbDataType);
    if (!info)
        return;
    // A fixed-length type disables the length, and TypeText then leaves out the brackets
    // altogether.
    SpEdtLen->setEnabled(!info->IsFixedLength());
    SpEdtLen->setMaximum(info->MaxLen);
    SpEdtJd->setMaximum(50);
    SpEdtJd->setEnabled(info->HasJD);
    // While editing, coming back to the column's own type restores its loaded length and precision
    // instead of the type's defaults.
    if (Column && IsEditing && SameTextAscii(OldTypeName.toStdString(), info->Name)) {
        SpEdtLen->setValue(OldLength);
        SpEdtJd->setValue(OldPrecision);
        return;
    }
    SpEdtLen->setValue(info->DefaultLen);
    // Types that take a precision start at 2.
    if (info->HasJD)
        SpEdtJd->setValue(2);
}

void TFormAddField::ChkAutoAddClick()
{
    // Checking auto-increment also checks primary key; unchecking it leaves primary key as it is.
    if (ChkAutoAdd->isChecked())
        ChkPrimary->setChecked(true);
}

QString TFormAddField::TypeText() const
{
    QString type = CmbDataType->currentText();
    // For example, length 20 with precision disabled gives "VARCHAR(20)", and length 10 with
    // precision 2 gives "NUMERIC(10,2)".
    if (SpEdtLen->isEnabled())
        type +=
            "(" + SpEdtLen->text() + (SpEdtJd->isEnabled() ? "," + QString::number(SpEdtJd->value()) : QString()) + ")";
    return type;
}

void TFormAddField::LoadColumn(const TKvFieldInfo &c)
{
    EdtFieldName->setText(QString::fromStdString(c.FieldName()));
    const QString type = QString::fromStdString(c.DataType());
    // The type text splits at the first "(": "DECIMAL(10,2)" gives the name "DECIMAL" and the
    // numbers "10" and "2".
    const qsizetype open = type.indexOf('(');
    const QString name = open < 0 ? type : type.left(open);
    int found = -1;
    // The match ignores ASCII case, and if several items match, the last one wins.
    for (int i = 0; i < CmbDataType->count(); ++i)
        if (SameTextAscii(CmbDataType->itemText(i).toStdString(), name.trimmed().toStdString()))
            found = i;
    CmbDataType->setCurrentIndex(found);
    if (found >= 0)
        CmbDataTypeChange(); // also when the index did not change
    // This is the combo's text, so it is empty when no type matched.
    OldTypeName = CmbDataType->currentText();
    if (open >= 0) {
        const qsizetype close = type.indexOf(')', open);
        // When ")" is missing, everything after "(" is taken.
        const QStringList numbers = type.mid(open + 1, close < 0 ? -1 : close - open - 1).split(',');
        // A number that is not an integer throws from IntegerOf, and the fields below stay
        // unloaded.
        SpEdtLen->setValue(IntegerOf(numbers.value(0)));
        if (numbers.size() > 1)
            SpEdtJd->setValue(IntegerOf(numbers.value(1)));
        else
            SpEdtJd->setEnabled(false);
    } else {
        // A bare type name disables both spinners, so TypeText gives the name alone even for a
        // type that usually takes a length.
        SpEdtLen->setEnabled(false);
        SpEdtJd->setEnabled(false);
    }
    // The spinners clamp values to the range CmbDataTypeChange set, so the old values are what the
    // spinners actually hold, not necessarily the numbers in the text.
    OldLength = SpEdtLen->value();
    OldPrecision = SpEdtJd->value();
    EdtDefaultValue->setText(QString::fromStdString(c.DefaultValue().AsString()));
    ChkPrimary->setChecked(c.IsPrimaryKey());
    ChkAutoAdd->setChecked(c.IsAutoAdd());
    ChkUnique->setChecked(c.isUnique());
    ChkNotNull->setChecked(c.NotNull());
}

bool TFormAddField::WriteTo(TKvFieldInfo &column)
{
    // Each failed check shows its message and returns false before anything is written, so column
    // changes only after every check passes.
    if (TrimText(EdtFieldName->text().toStdString()).empty()) {
        ShowInfo(QString(KvAddFieldMsg::NoName));
        return false;
    }
    if (TrimText(CmbDataType->currentText().toStdString()).empty() || !TypeOf(CmbDataType)) {
        ShowInfo(QString(KvAddFieldMsg::NoType));
        return false;
    }
    // The configured type names are outside input too: the type must read as a type name and no more.
    if (!KvIsTypeName(TypeText().toStdString())) {
        ShowInfo(QString(KvCreateTableMsg::BadType) + TypeText());
        return false;
    }
    column.PutDataType(TypeText().toStdString());
    // The name is kept bare; statements quote it. "[Name]" typed with its brackets is the name Name.
    column.PutFieldName(KvUnbracket(EdtFieldName->text().toStdString()));
    column.PutIsPrimaryKey(ChkPrimary->isChecked());
    column.PutNotNull(ChkNotNull->isChecked());
    column.PutIsAutoAdd(ChkAutoAdd->isChecked());
    column.PutisUnique(ChkUnique->isChecked());
    // The default value is stored as the text typed.
    column.PutDefaultValue(TVariant(EdtDefaultValue->text().toStdString()));
    return true;
}

void TFormAddField::bsSkinButton1Click()
{
    // OK closes the dialog only after the column was written.
    if (Column && WriteTo(*Column))
        accept();
}

void TFormAddField::bsSkinButton3Click()
{
    // A rejected entry returns before ClearInputs, so the inputs stay for correction.
    if (!Column || !WriteTo(*Column))
        return;
    // The designer gets its own copy with the same owner as Column, and Column is reused for the
    // next field.
    auto column = std::make_unique<TKvFieldInfo>(Column->Owner());
    column->Assigned(*Column);
    if (Designer)
        Designer->AppendRow(std::move(column), false);
    ClearInputs();
}

void TFormAddField::ClearInputs()
{
    EdtFieldName->clear();
    EdtDefaultValue->clear();
    // Setting index -1 fires the connected CmbDataTypeChange, which zeroes the length and returns
    // with no type.
    CmbDataType->setCurrentIndex(-1);
    for (QCheckBox *c : {ChkPrimary, ChkAutoAdd, ChkUnique, ChkNotNull})
        c->setChecked(false);
    EdtFieldName->setFocus();
}
