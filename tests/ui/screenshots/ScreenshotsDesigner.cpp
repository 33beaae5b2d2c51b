// Pictures of the table designer in modify mode, the column dialog, and a view and a trigger editor tab,
// in two skins.
#include "MainWindowFixture.h"
#include "ui/dialogs/FormAddField.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/KvUiDataModule.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>

void ShootDesigner(TKvFormMain &form, TKvTreeNode *db, const std::function<void(QWidget &, const QString &)> &grab)
{
    // The script tab's picture reloaded the table list under the tree: build the database's node anew.
    db->DeleteChildren();
    // Rebuilding the node's children lets the 用户表/Orders lookup below find fresh nodes.
    form.FillDatabaseNode(db);
    TKvSqliteTable *orders = db->Data<TKvSqliteDataBase>()->Tables.Find("Orders");
    // The table's information is reloaded before each skin pass's designer reads it in LoadTable.
    orders->RefreshTableInfo();
    auto *table = uitest::Child(uitest::Child(db, "用户表"), "Orders");
    form.bsSkinTreeView1Change(table);
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    for (int skin : {1, 3}) {
        skins.SetSkinIndex(skin);
        // Drops the last four characters of the skin's compressed file name, and a dash goes
        // before it, so the two skins' pictures get different names.
        const QString suffix = "-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4);
        TFrmCreateTable designer;
        designer.LoadTable(orders);
        // The first row is made current and the list then gets focus, so a selected row shows in
        // the picture.
        designer.bsSkinListView1->setCurrentItem(designer.bsSkinListView1->topLevelItem(0));
        designer.show();
        designer.bsSkinListView1->setFocus();
        grab(designer, "designer-modify" + suffix);

        TKvFieldInfo column;
        column.PutFieldName("Total");
        column.PutDataType("Decimal(10,2)");
        column.PutNotNull(true);
        TFormAddField dialog;
        // The dialog keeps a pointer to column, which is declared before it, so the column
        // outlives the dialog.
        dialog.Column = &column;
        dialog.IsEditing = true;
        dialog.LoadColumn(column);
        dialog.bsSkinButton3->show();
        dialog.show();
        grab(dialog, "column-dialog" + suffix);
        dialog.hide();
        designer.hide();

        form.bsSkinTreeView1->setCurrentItem(uitest::Child(uitest::Child(db, "视图"), "大客户"));
        form.N6Click();
        grab(form, "view-tab" + suffix);
        // The stored trigger opened for change, its event switched to the column list.
        TKvTreeNode *triggers = uitest::Child(table, "触发器");
        form.bsSkinTreeView1->setCurrentItem(triggers);
        form.bsSkinTreeView1Change(triggers);
        // OrdersCheck is opened when its node exists; otherwise a new trigger tab is made.
        if (TKvTreeNode *stored = uitest::Child(triggers, "OrdersCheck")) {
            form.bsSkinTreeView1->setCurrentItem(stored);
            form.N7Click();
        } else {
            form.MenuCreateTriggerClick();
        }
        // qobject_cast gives null when the current page is no trigger tab; then only a warning is
        // logged, and the form is still grabbed.
        auto *trigger = qobject_cast<TKvTriggerTabSheet *>(form.bsSkinPageControl1->currentWidget());
        if (trigger) {
            trigger->Frame->bsSkinComboBox1->setCurrentIndex(3);
            trigger->Frame->bsSkinCheckListBox1->item(1)->setCheckState(Qt::Checked);
        } else {
            qWarning("screenshots: the trigger tab did not open");
        }
        grab(form, "trigger-tab" + suffix);
        // Deleting each tab after the first also takes it out of the page control, so the next
        // skin starts with one page.
        while (form.bsSkinPageControl1->count() > 1)
            delete form.bsSkinPageControl1->widget(1);
    }
}
