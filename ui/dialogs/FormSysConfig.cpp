/*
 * Settings dialog over a TKvConfig. Execute fills the widgets from the configuration's settings,
 * runs the dialog modally and, only on OK, hands a TKvSettings built from the widgets to
 * ApplySettings; on cancel nothing is written. OK itself refuses settings that Storable rejects.
 * The data-type button works differently: it opens the type editor over the configuration's own
 * list, so that editor's OK changes the list at once, whether or not this dialog is later
 * accepted.
 */
#include "ui/dialogs/FormSysConfig.h"

#include "ui/dialogs/FormDataTypeDef.h"
#include "ui/dialogs/FrmSearchPath.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/KvModal.h"
#include "ui/KvUiDataModule.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TFormSysConfig::TFormSysConfig(TKvConfig &config, QWidget *parent) : QDialog(parent), FConfig(config)
{
    setObjectName("FormSysConfig");
    setWindowTitle("配置信息");
    setWindowFlags(KvDialogFlags());

    const auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(name);
        return c;
    };
    ChkShowTableValuesLimit = check("ChkShowTableValuesLimit", "边查询边显示");
    ChkShowMemDb = check("ChkShowMemDb", "显示内存数据库");
    ChkSaveAllRegDbInfo = check("ChkSaveAllRegDbInfo", "保存所有注册数据库信息");
    ChkShowSys = check("ChkShowSys", "显示系统表");
    ChkShowHint = check("ChkShowHint", "使用皮肤特效提示(出错请取消)");
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    EdtSearchPath = edit("EdtSearchPath");
    EdtDllPath = edit("EdtDllPath");
    bsSkinSpeedButton2 = new QToolButton(this);
    bsSkinSpeedButton2->setObjectName("bsSkinSpeedButton2");
    bsSkinSpeedButton2->setText("...");
    bsSkinSpeedButton1 = new QToolButton(this);
    bsSkinSpeedButton1->setObjectName("bsSkinSpeedButton1");
    bsSkinSpeedButton1->setText("...");
    bsSkinSpeedButton1->setToolTip("指定Sqlite动态库文件");
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    bsSkinButton3 = button("bsSkinButton3", "字段类型设置");
    bsSkinButton1 = button("bsSkinButton1", "确定");
    bsSkinButton2 = button("bsSkinButton2", "取消");

    auto *checks = new QGridLayout;
    checks->addWidget(ChkShowTableValuesLimit, 0, 0);
    checks->addWidget(ChkShowMemDb, 0, 1);
    checks->addWidget(ChkSaveAllRegDbInfo, 1, 0);
    checks->addWidget(ChkShowSys, 1, 1);
    checks->addWidget(ChkShowHint, 2, 0, 1, 2);
    const auto pathRow = [this](QLineEdit *e, QToolButton *b) {
        auto *row = new QHBoxLayout;
        row->addWidget(e, 1);
        row->addWidget(b);
        return row;
    };
    auto *searchLabel = new QLabel("制定辅助脚本搜索路径", this);
    searchLabel->setBuddy(EdtSearchPath);
    auto *dllLabel = new QLabel("指定Sqlite的动态库版本", this);
    dllLabel->setBuddy(EdtDllPath);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bsSkinButton3);
    buttons->addStretch();
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    layout->addLayout(checks);
    layout->addSpacing(4);
    layout->addWidget(searchLabel);
    layout->addLayout(pathRow(EdtSearchPath, bsSkinSpeedButton2));
    layout->addWidget(dllLabel);
    layout->addLayout(pathRow(EdtDllPath, bsSkinSpeedButton1));
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(bsSkinButton1, &QPushButton::clicked, this, &TFormSysConfig::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TFormSysConfig::bsSkinButton3Click);
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, &TFormSysConfig::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, &TFormSysConfig::bsSkinSpeedButton2Click);

    // Fixed size: at least 360 wide and 203 high, larger when the layout needs it.
    setFixedSize(sizeHint().expandedTo(QSize(308, 203)).expandedTo(QSize(360, 0)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TFormSysConfig::Execute(TKvConfig &config)
{
    // The dialog has no parent here and exists only for the duration of the call.
    TFormSysConfig form(config);
    form.SetValues(config.Settings());
    if (KvExecModal(form) != QDialog::Accepted)
        return false;
    // Values are read after the modal loop has ended but before the dialog is destroyed.
    config.ApplySettings(form.Values());
    return true;
}

void TFormSysConfig::SetValues(const TKvSettings &values)
{
    ChkShowTableValuesLimit->setChecked(values.ShowTableValuesLimit);
    ChkShowMemDb->setChecked(values.ShowMemoryDb);
    ChkSaveAllRegDbInfo->setChecked(values.SaveAllRegDbInfo);
    ChkShowSys->setChecked(values.ShowSysTable);
    ChkShowHint->setChecked(values.ShowSkinHint);
    EdtDllPath->setText(QString::fromStdString(values.DllPath));
    EdtSearchPath->setText(QString::fromStdString(values.SearchDirs));
    // Long paths show from their start.
    EdtDllPath->setCursorPosition(0);
    EdtSearchPath->setCursorPosition(0);
}

TKvSettings TFormSysConfig::Values() const
{
    TKvSettings v;
    v.ShowTableValuesLimit = ChkShowTableValuesLimit->isChecked();
    v.ShowMemoryDb = ChkShowMemDb->isChecked();
    v.SaveAllRegDbInfo = ChkSaveAllRegDbInfo->isChecked();
    v.ShowSysTable = ChkShowSys->isChecked();
    v.ShowSkinHint = ChkShowHint->isChecked();
    // Paths are taken exactly as typed, without trimming.
    v.DllPath = EdtDllPath->text().toStdString();
    v.SearchDirs = EdtSearchPath->text().toStdString();
    return v;
}

void TFormSysConfig::bsSkinButton1Click()
{
    // Refused here, while the dialog still holds every other change the user made.
    if (!Values().Storable()) {
        // Returning without accept keeps the dialog open with the user's edits intact.
        ShowError(QString::fromUtf8(KvConfigMsg::UnsafeSetting));
        return;
    }
    accept();
}

void TFormSysConfig::bsSkinSpeedButton1Click()
{
    TKvSkinOpenDialog dialog(this);
    // The filter pairs a description with patterns separated by "|"; "*.so.*" also matches
    // versioned file names.
    dialog.Filter = "动态链接库|*.so;*.so.*";
    dialog.SetTitle("选择sqlite引擎库");
    dialog.SetFileName(EdtDllPath->text());
    dialog.SkinData = &UiDataModule().bsSkinData1;
    // Cancelling, or an empty chosen name, leaves the current path unchanged.
    if (dialog.Execute() && !dialog.FileName().isEmpty())
        EdtDllPath->setText(dialog.FileName());
}

void TFormSysConfig::bsSkinSpeedButton2Click()
{
    TFrmSearchPath form(this);
    // The search-path dialog starts from the edit's text and replaces it only when accepted.
    form.SetPathText(EdtSearchPath->text());
    if (KvExecModal(form) == QDialog::Accepted) {
        EdtSearchPath->setText(form.PathText());
        EdtSearchPath->setCursorPosition(0);
    }
}

void TFormSysConfig::bsSkinButton3Click()
{
    // Without an encoding in the configuration, new type names are checked against UTF-8; the
    // editor's result is ignored because its OK has already written into the list.
    TFormDataTypeDef form(FConfig.DataTypes(), FConfig.Encoding().empty() ? "UTF-8" : FConfig.Encoding(), this);
    form.Fill();
    KvExecModal(form);
}
