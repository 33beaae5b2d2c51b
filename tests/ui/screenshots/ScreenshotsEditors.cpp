// The editor tabs' pictures: an SQL tab after a run with two result grids and its log, a script tab with
// its template and a data tab on a table with Chinese text, each in two skins; and the code editors (an
// SQL tab's text and log, a script tab, the view editor) in each skin and after the dark skin.
#include "MainWindowFixture.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/KvUiDataModule.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <functional>

void ShootEditors(TKvFormMain &form, TKvTreeNode *dbNode, const std::function<void(QWidget &, const QString &)> &grab)
{
    TKvSqliteDataBase *db = dbNode->Data<TKvSqliteDataBase>();
    db->Connection()->ExecSqlCommand(
        "INSERT INTO 客户(姓名, 电话) VALUES('张三', '13800000001'), ('李四', '13800000002'),"
        "('王五', '13800000003'), ('赵六', '13800000004'), ('孙七', '13800000005'),"
        "('周八', '13800000006'), ('吴九', '13800000007'), ('郑十', '13800000008')");
    db->Connection()->ExecSqlCommand("INSERT INTO Orders(CustomerId, Total) VALUES(1, 1200.5), (2, 88), (3, 2400)");
    form.bsSkinTreeView1->setCurrentItem(dbNode);
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    const int skinIndexes[2] = {1, 2};

    TFrameSqlEditor *sql = form.NewEditorTab(false);
    sql->CodeEdit->setText(
        "-- 客户与订单\r\nselect * from 客户;\r\nselect Id, CustomerId, Total from Orders where Total > 50;\r\n"
        "update Orders set Total = Total where Id = 1;");
    sql->StartRun();
    while (sql->Running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sql->bsSkinSplitterEx1->setSizes({220, 440});
    for (int i : skinIndexes) {
        skins.SetSkinIndex(i);
        grab(form, "sql-results-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4));
    }
    sql->bsSkinPageControl1->setCurrentIndex(1);
    grab(form, "sql-log");

    // A batch whose second result is one wide row: the row shows above the grid's scroll bar.
    TFrameSqlEditor *batch = form.NewEditorTab(false);
    batch->CodeEdit->setText(
        "select * from Orders;\n"
        "select 1 as 编号, '张三' as 姓名, '13800000001' as 电话, '北京市海淀区中关村大街1号' as 地址,"
        " 'zhangsan@example.com' as 邮箱, 1200.5 as 合计, '2024-01-02' as 日期, '备注' as 备注;\n"
        "select * from 客户;");
    batch->StartRun();
    while (batch->Running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    batch->bsSkinSplitterEx1->setSizes({200, 460});
    grab(form, "sql-results-one-row");

    form.NewEditorTab(true);
    for (int i : skinIndexes) {
        skins.SetSkinIndex(i);
        grab(form, "script-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4));
    }

    // The designer's pictures may have rebuilt the table nodes.
    dbNode->DeleteChildren();
    form.FillDatabaseNode(dbNode);
    OpenTableValuesTab(uitest::Child(uitest::Child(dbNode, "用户表"), "客户"), form.bsSkinPageControl1);
    for (int i : skinIndexes) {
        skins.SetSkinIndex(i);
        grab(form, "data-" + QString(skins.CurrentSkin().CompressedFileName).chopped(4));
    }
    skins.SetSkinIndex(1);
}

void ShootCodeEditors(TKvFormMain &form, TKvTreeNode *dbNode,
                      const std::function<void(QWidget &, const QString &)> &grab)
{
    form.bsSkinTreeView1->setCurrentItem(dbNode);
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    const auto skinName = [&skins] { return QString(skins.CurrentSkin().CompressedFileName).chopped(4); };
    // Each editor opened in the skin it is shown in, and those of the dark skin again after a light one.
    std::vector<std::pair<QWidget *, QString>> darkPages;
    int darkSkin = -1;
    QString darkName;
    for (int i = 0; i < skins.SkinCount(); ++i) {
        skins.SetSkinIndex(i);
        std::vector<std::pair<QWidget *, QString>> pages;
        TFrameSqlEditor *sql = form.NewEditorTab(false);
        sql->CodeEdit->setText("-- 订单\nselect Id, Total from Orders where Total > 50 and CustomerId in (1, 2);\n"
                               "update Orders set Total = Total * 1.0 where Id = 1;");
        sql->StartRun();
        while (sql->Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sql->bsSkinPageControl1->setCurrentIndex(1);
        sql->bsSkinSplitterEx1->setSizes({260, 400});
        pages.emplace_back(sql, "editor-sql-log-");
        TFrameSqlEditor *script = form.NewEditorTab(true);
        script->CodeEdit->setText("var i: Integer;\nbegin\n  // 每张表\n  for i := 0 to CurSqlDb.TableCount - 1 do\n"
                                  "    print('表: ' + CurSqlDb.Tables[i].TableName + ' ' + IntToStr($1F));\nend.");
        pages.emplace_back(script, "editor-script-");
        form.MenuCreateViewClick();
        auto *view = qobject_cast<TKvViewTabSheet *>(form.bsSkinPageControl1->currentWidget());
        view->Frame->bsSkinEdit1->setText("大订单");
        view->Frame->CodeEdit->setText("select Id, Total, 'big' as Kind from Orders where Total > 1000");
        pages.emplace_back(view, "editor-view-");
        for (const auto &[page, name] : pages) {
            form.bsSkinPageControl1->setCurrentWidget(page);
            grab(form, name + skinName());
        }
        if (skins.Color("base") != "#ffffff") {
            darkPages = pages;
            darkSkin = i;
            darkName = skinName();
        }
    }
    skins.SetSkinIndex(darkSkin);
    skins.SetSkinIndex(1);
    for (const auto &[page, name] : darkPages) {
        form.bsSkinPageControl1->setCurrentWidget(page);
        grab(form, name + darkName + "-then-" + skinName());
    }
}
