// The data-type editor over a new configuration's list: adding, changing and deleting, every refusal
// text, and the list changing only when "确定" is pressed.
#include "UiTestSupport.h"
#include "model/ConfigFakes.h"
#include "ui/dialogs/FormDataTypeDef.h"
#include "ui/dialogs/FormSysConfig.h"
#include "ui/KvModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using uitest::TModalScript;

namespace {

// Each test gets a new configuration file in its own temporary folder. The editor works on that
// file's data-type list, and Fill loads the editor's rows from it, so every test starts with the
// fifteen built-in types only.
class DataTypes : public ::testing::Test {
protected:
    DataTypes() : Config(std::make_unique<TKvConfig>(Cfg.File("Config.cfg"), nullptr)), Form(Types(), "gbk")
    {
        // Without Fill the list view starts empty, and the row indexes used by the tests would
        // match nothing.
        Form.Fill();
    }
    TKvDataTypeList &Types() { return Config->DataTypes(); }
    // Making a row current is what copies its values into the edit boxes, as RowsMirrorTheList
    // checks.
    void Select(int row) { Form.LvDataTypes->setCurrentItem(Form.LvDataTypes->topLevelItem(row)); }
    void Edits(const QString &name, const QString &minLen, const QString &maxLen, const QString &defLen)
    {
        Form.EdtTypeName->setText(name);
        Form.EdtMinLen->setText(minLen);
        Form.EdtMaxLen->setText(maxLen);
        Form.EdtDefaultLen->setText(defLen);
    }
    // Reads the row's five columns. A row index past the end gives an empty list, because the loop
    // stops as soon as item is null.
    QStringList Row(int row) const
    {
        QStringList r;
        const QTreeWidgetItem *item = Form.LvDataTypes->topLevelItem(row);
        for (int c = 0; item && c < 5; ++c)
            r << item->text(c);
        return r;
    }
    // Runs a command and returns the error boxes it showed.
    std::vector<QString> Boxes(const std::function<void()> &command)
    {
        TModalScript script;
        // Three AcceptBox steps are queued, so a command can raise up to three boxes in a row and
        // each is answered. Steps left over simply end with the script when it goes out of scope.
        for (int i = 0; i < 3; ++i)
            script.AcceptBox();
        command();
        std::vector<QString> texts;
        for (const auto &b : script.Boxes)
            texts.push_back(b.Text);
        return texts;
    }

    // Members are built in declaration order, and that order matters here. The folder must exist
    // before the configuration opens its file, and the configuration must exist before the editor
    // takes its list. They are destroyed in reverse, so the editor goes before the list it uses.
    testsupport::TempDir Cfg;
    std::unique_ptr<TKvConfig> Config;
    TFormDataTypeDef Form;
};

TEST_F(DataTypes, RowsMirrorTheList)
{
    // With only built-in types present, the row of a type equals its index in the list, so the
    // same index serves both.
    ASSERT_EQ(Form.LvDataTypes->topLevelItemCount(), TKvDataTypeList::BuiltInCount);
    const TKvDataTypeInfo *v = Types().DataTypeItems(Types().IndexOfDataType("Varchar"));
    const int row = Types().IndexOfDataType("Varchar");
    EXPECT_EQ(Row(row), QStringList({"Varchar", QString::number(v->MinLen), QString::number(v->MaxLen),
                                     QString::number(v->DefaultLen), v->HasJD ? "1" : "0"}));
    Select(row);
    EXPECT_EQ(Form.EdtTypeName->text(), "Varchar");
    EXPECT_EQ(Form.EdtMaxLen->text(), QString::number(v->MaxLen));
    EXPECT_EQ(Form.ChkFixLen->isChecked(), v->IsFixedLength());
    EXPECT_EQ(Form.LvDataTypes->headerItem()->text(4), "有精度");
}

// The default length's caption shows whole: the dialog is widened, the other columns keep their widths.
TEST_F(DataTypes, EveryHeaderShowsWhole)
{
    Form.show();
    // Section sizes only settle once the window is laid out and exposed, so the widths are read
    // after that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QHeaderView *header = Form.LvDataTypes->header();
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_EQ(header->sectionSize(4), 100);
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
            << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    // The last column ends inside the list's viewport: nothing is cut at the right edge.
    EXPECT_LE(header->sectionViewportPosition(4) + header->sectionSize(4), Form.LvDataTypes->viewport()->width());
    EXPECT_GE(Form.width(), 496);
    EXPECT_GE(Form.height(), 380);
}

TEST_F(DataTypes, RefusalTexts)
{
    // focus points to the member edit that should hold focus after the refusal. It is null for the
    // duplicate-name case, which skips the focus check.
    struct {
        const char *name;
        std::function<void()> setup;
        std::vector<QString> boxes;
        QLineEdit *TFormDataTypeDef::*focus;
    } const cases[] = {
        {"empty name", [&] { Edits("  ", "0", "1", "1"); }, {"请指定一个有效的名称"}, &TFormDataTypeDef::EdtTypeName},
        {"max of letters",
         [&] { Edits("T1", "0", "abc", "1"); },
         {"请指定一个有效的最大存储长度"},
         &TFormDataTypeDef::EdtMaxLen},
        {"min of letters",
         [&] { Edits("T1", "x", "1", "1"); },
         {"请指定一个有效的最小存储长度"},
         &TFormDataTypeDef::EdtMinLen},
        {"default empty",
         [&] { Edits("T1", "0", "1", ""); },
         {"请指定一个有效的默认存储长度"},
         &TFormDataTypeDef::EdtDefaultLen},
        {"present in another case", [&] { Edits("varchar", "0", "1", "1"); }, {"类型已经存在"}, nullptr},
        {"not an XML name",
         [&] { Edits("my type", "0", "1", "1"); },
         {QString::fromStdString(TKvDataTypeList::NameError("my type", "gbk"))},
         &TFormDataTypeDef::EdtTypeName},
    };
    Form.show();
    // The form is shown and made active so that focusWidget reports where the refusal put focus.
    QApplication::setActiveWindow(&Form);
    for (const auto &c : cases) {
        c.setup();
        EXPECT_EQ(Boxes([&] { Form.bsSkinButton1->click(); }), c.boxes) << c.name;
        if (c.focus) {
            EXPECT_EQ(Form.focusWidget(), Form.*c.focus) << c.name;
        }
        // After every refusal the list still has its fifteen built-in rows, so nothing was added.
        EXPECT_EQ(Form.LvDataTypes->topLevelItemCount(), TKvDataTypeList::BuiltInCount) << c.name;
    }
    // A minimum above the maximum is accepted.
    Edits("T1", "10", "1", "5");
    EXPECT_TRUE(Boxes([&] { Form.bsSkinButton1->click(); }).empty());
    // Row 15 comes right after the built-in rows. The minimum 10 and maximum 1 are stored as
    // typed, and the last column is 0.
    EXPECT_EQ(Row(15), QStringList({"T1", "10", "1", "5", "0"}));
}

TEST_F(DataTypes, DeleteRefusals)
{
    // With nothing selected, delete (button 2) and edit (button 3) each refuse with their own
    // text.
    EXPECT_EQ(Boxes([&] { Form.bsSkinButton2->click(); }), std::vector<QString>{"请指定一个需要删除的类型！"});
    EXPECT_EQ(Boxes([&] { Form.bsSkinButton3->click(); }), std::vector<QString>{"请指定一个需要编辑的类型！"});
    // Row 14 is the last built-in type, and built-in types refuse deletion.
    Select(14);
    EXPECT_EQ(Boxes([&] { Form.bsSkinButton2->click(); }), std::vector<QString>{"系统类型不可删除"});
    Edits("Mine", "1", "2", "2");
    Form.bsSkinButton1->click();
    // Row 15 is the type just added. Deleting it shows no box and leaves fifteen rows.
    Select(15);
    EXPECT_TRUE(Boxes([&] { Form.bsSkinButton2->click(); }).empty());
    EXPECT_EQ(Form.LvDataTypes->topLevelItemCount(), 15);
}

TEST_F(DataTypes, ChangeOnlyTheMaximumOfVarchar)
{
    const int row = Types().IndexOfDataType("Varchar");
    Select(row);
    Form.EdtMaxLen->setText("8000");
    // Edit changes only the editor's row. The list behind it is written when OK (button 4) is
    // pressed.
    Form.bsSkinButton3->click();
    EXPECT_EQ(Row(row)[2], "8000");
    EXPECT_NE(Types().DataTypeItems(row)->MaxLen, 8000); // not before OK
    Form.bsSkinButton4->click();
    EXPECT_EQ(Types().DataTypeItems(row)->MaxLen, 8000);
    EXPECT_EQ(Types().DataTypeItems(row)->Name, "Varchar");
}

TEST_F(DataTypes, CaseOnlyNameChangeIsNoRename)
{
    const int row = Types().IndexOfDataType("Varchar");
    Select(row);
    Form.EdtTypeName->setText("VARCHAR");
    // A name that differs only in letter case counts as the same type: no box appears, and the row
    // keeps its first spelling.
    EXPECT_TRUE(Boxes([&] { Form.bsSkinButton3->click(); }).empty());
    EXPECT_EQ(Row(row)[0], "Varchar");
}

TEST_F(DataTypes, RenameAddAndDeleteReachTheSavedFile)
{
    Edits("A", "1", "10", "5");
    Form.ChkFixLen->setChecked(true); // a display only
    Form.bsSkinButton1->click();
    // Renaming A to B in the editor frees the name A, so the next add of A is accepted.
    Select(15);
    Form.EdtTypeName->setText("B");
    Form.bsSkinButton3->click();
    Edits("A", "0", "0", "0");
    EXPECT_TRUE(Boxes([&] { Form.bsSkinButton1->click(); }).empty());
    Edits("b", "0", "0", "0");
    // b clashes with B regardless of letter case.
    EXPECT_EQ(Boxes([&] { Form.bsSkinButton1->click(); }), std::vector<QString>{"类型已经存在"});
    // Renaming onto another type, in any letter case.
    Select(16);
    Form.EdtTypeName->setText("varchar");
    EXPECT_EQ(Boxes([&] { Form.bsSkinButton3->click(); }), std::vector<QString>{"要修改成的类型已经存在"});
    // Row 16 is the second A, and the refused rename leaves it unchanged.
    EXPECT_EQ(Row(16)[0], "A");
    Form.bsSkinButton4->click();
    // After OK the list holds the 15 built-in types, then B at 15 with the lengths A was added
    // with, then the new A at 16.
    ASSERT_EQ(Types().DataTypeCount(), 17);
    EXPECT_EQ(Types().DataTypeItems(15)->Name, "B");
    EXPECT_EQ(Types().DataTypeItems(15)->MaxLen, 10);
    EXPECT_EQ(Types().DataTypeItems(15)->MinLen, 1);
    EXPECT_EQ(Types().DataTypeItems(16)->Name, "A");

    // A second editor deletes B; the file written at the end no longer has it.
    TFormDataTypeDef second(Types(), "gbk");
    second.Fill();
    second.LvDataTypes->setCurrentItem(second.LvDataTypes->topLevelItem(15));
    second.bsSkinButton2->click();
    second.bsSkinButton4->click();
    // Destroying the configuration is what writes the file here. The XPath checks and the reopened
    // configuration both read what it wrote.
    Config.reset();
    const std::string file = Cfg.File("Config.cfg");
    EXPECT_EQ(configtest::Xpath(file, "count(/SysConfig/DataTypeNodes/B)"), "0");
    EXPECT_EQ(configtest::Xpath(file, "count(/SysConfig/DataTypeNodes/A)"), "1");
    TKvConfig back(file, nullptr);
    EXPECT_EQ(back.DataTypes().IndexOfDataType("B"), -1);
    // With B gone, A moves up from 16 to 15.
    EXPECT_EQ(back.DataTypes().IndexOfDataType("A"), 15);
}

TEST_F(DataTypes, ExchangedNamesAreApplied)
{
    for (const char *name : {"P", "Q"}) {
        Edits(name, "0", "1", "1");
        Form.bsSkinButton1->click();
    }
    Form.bsSkinButton4->click();
    TFormDataTypeDef second(Types(), "gbk");
    second.Fill();
    // Each rename makes a row current, types the new name and presses edit, working on the second
    // editor's rows only.
    const auto rename = [&](int row, const QString &to) {
        second.LvDataTypes->setCurrentItem(second.LvDataTypes->topLevelItem(row));
        second.EdtTypeName->setText(to);
        second.bsSkinButton3->click();
    };
    // The names are exchanged through a temporary one. First 15 becomes X, then 16 takes P, and
    // then 15 takes Q, which is free again in the editor's rows. On OK both names end swapped, and
    // X leaves no trace.
    rename(15, "X");
    rename(16, "P");
    rename(15, "Q");
    second.bsSkinButton4->click();
    EXPECT_EQ(Types().DataTypeItems(15)->Name, "Q");
    EXPECT_EQ(Types().DataTypeItems(16)->Name, "P");
    EXPECT_EQ(Types().IndexOfDataType("X"), -1);
}

TEST_F(DataTypes, ClosingWithoutOkChangesNothing)
{
    Edits("Gone", "0", "1", "1");
    Form.bsSkinButton1->click();
    Select(0);
    Form.EdtMaxLen->setText("77");
    Form.bsSkinButton3->click();
    const int32_t before = Types().DataTypeItems(0)->MaxLen;
    // reject throws away both the added row and the changed maximum. The list keeps its fifteen
    // types, and row 0 keeps its old maximum.
    Form.reject();
    EXPECT_EQ(Types().DataTypeCount(), 15);
    EXPECT_EQ(Types().DataTypeItems(0)->MaxLen, before);
}

TEST(DataTypesInSettings, ChangeStandsWhenTheSettingsDialogIsCancelled)
{
    testsupport::TempDir dir;
    TKvConfig config(dir.File("Config.cfg"), nullptr);
    const int row = config.DataTypes().IndexOfDataType("Varchar");
    // The runner stands in for exec of each modal dialog. The settings dialog opens the data-type
    // editor with button 3, which the first branch drives to OK, and the settings dialog is then
    // cancelled with button 2. Returning result hands back what exec would have returned.
    TKvModalRunnerScope runner([&](QDialog &d) {
        if (auto *types = qobject_cast<TFormDataTypeDef *>(&d)) {
            types->LvDataTypes->setCurrentItem(types->LvDataTypes->topLevelItem(row));
            types->EdtMaxLen->setText("8000");
            types->bsSkinButton3->click();
            types->bsSkinButton4->click();
        } else if (auto *settings = qobject_cast<TFormSysConfig *>(&d)) {
            settings->bsSkinButton3->click();
            settings->bsSkinButton2->click();
        }
        return d.result();
    });
    configtest::TConfigHooks hooks;
    EXPECT_FALSE(TFormSysConfig::Execute(config));
    // The editor wrote into the configuration when its own OK was pressed, so the change stays
    // even though the settings dialog was cancelled.
    EXPECT_EQ(config.DataTypes().DataTypeItems(row)->MaxLen, 8000);
}

} // namespace
