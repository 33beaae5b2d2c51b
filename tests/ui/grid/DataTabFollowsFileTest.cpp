// An open data tab follows its table: after the program's own commands that renumber or replace rows it
// reads the table again, a rename carries it along and a drop closes it; a write after anyone else
// renumbered or changed the rows lands on the row shown or nowhere. Edits go through the grid as a user
// types them; the file is read back with the sqlite3 shell.
#include "FileDialogDriver.h"
#include "GridDriver.h"
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "ui/dialogs/FormPwd.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/KvModal.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

constexpr const char *kRowChanged = "该记录读取之后已被修改或删除，本次操作未作任何改动，已重新读取该记录";

// t(a TEXT) holding y and z under the row ids 2 and 3, as left by deleting x; any VACUUM renumbers them.
struct TWindow : TShownWindow {
    std::string File = TMainWindowFixture::MakeDb(
        Dir, "d.db", "CREATE TABLE t(a TEXT); INSERT INTO t VALUES('x'),('y'),('z'); DELETE FROM t WHERE a = 'x';");
    TKvTreeNode *DbNode = ShowOneDatabase(*this, "d", File);
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
    QTabWidget *Pages() { return Form().bsSkinPageControl1; }
    TKvTreeNode *TableNode(const char *name)
    {
        return NodeAt(DbNode, std::initializer_list<const char *>{"用户表", name});
    }
    // The table's data tab, opened with "查看数据".
    TKvTableValuesTabSheet *OpenData(const char *name)
    {
        ContextCommand(Form(), TableNode(name), "N30");
        return qobject_cast<TKvTableValuesTabSheet *>(Pages()->currentWidget());
    }
    void RunInSqlTab(const QString &text)
    {
        Form().bsSkinTreeView1->setCurrentItem(DbNode);
        TFrameSqlEditor *e = Form().NewEditorTab(false);
        e->CodeEdit->setText(text);
        e->StartRun();
        ASSERT_TRUE(WaitUntil([e] { return !e->Running(); }));
    }
};

// Types text into the grid's cell and presses Return, as a user edits a cell.
void TypeIntoCell(TKvDBGrid *grid, int row, const QString &text)
{
    QLineEdit *editor = EditCell(grid, row, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    Commit(editor);
}

QString Shown(TKvDBGrid *grid, int row) { return grid->model()->index(row, 0).data().toString(); }

struct RenumberCase {
    const char *Name;
    std::function<void(TWindow &, TModalScript &)> Renumber;
    bool ProgramsOwn; // the program's own command: the tab reads the table again
};

TEST(DataTabFollowsFile, EditAndDeleteOfTheRowShownAfterRowsWereRenumbered)
{
    const RenumberCase cases[] = {
        {"压缩数据库",
         [](TWindow &w, TModalScript &s) {
             s.AcceptBox();
             ContextCommand(w.Form(), w.DbNode, "MenuCompressDb");
         },
         true},
        {"整理表结构",
         [](TWindow &w, TModalScript &s) {
             s.AcceptBox();
             ContextCommand(w.Form(), w.TableNode("t"), "N5");
         },
         true},
        {"VACUUM in the SQL tab", [](TWindow &w, TModalScript &) { w.RunInSqlTab("vacuum"); }, true},
        {"designer rebuild",
         [](TWindow &w, TModalScript &s) {
             // A new column at the end: the table is rebuilt, and its rows come back under new row ids.
             s.On<TFrmCreateTable>([](TFrmCreateTable *f) {
                 auto column = std::make_unique<TKvFieldInfo>();
                 column->PutFieldName("b");
                 column->PutDataType("Text");
                 f->AppendRow(std::move(column), false);
                 f->bsSkinButton1Click();
             });
             s.AcceptBox();
             ContextCommand(w.Form(), w.TableNode("t"), "MenuEditTable");
         },
         true},
        {"VACUUM by another program", [](TWindow &w, TModalScript &) { w.Shell("vacuum"); }, false},
    };
    for (const RenumberCase &c : cases) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (deleting ? ", delete" : ", edit"));
            TWindow w;
            TKvTableValuesTabSheet *tab = w.OpenData("t");
            ASSERT_NE(tab, nullptr);
            TKvDBGrid *grid = tab->Grid;
            ASSERT_EQ(Shown(grid, 0), "y");
            {
                TModalScript script;
                c.Renumber(w, script);
                EXPECT_EQ(script.Pending(), 0u);
            }
            ASSERT_EQ(w.Shell("select rowid, a from t order by rowid"), "1|y\n2|z\n");
            w.Pages()->setCurrentWidget(tab);
            TModalScript script;
            if (deleting)
                script.Answer("是");
            if (!c.ProgramsOwn)
                script.AcceptBox();
            if (deleting) {
                grid->setCurrentIndex(grid->model()->index(0, 0));
                QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            } else {
                TypeIntoCell(grid, 0, "Y");
            }
            EXPECT_EQ(script.Pending(), 0u);
            if (c.ProgramsOwn) {
                EXPECT_EQ(w.Shell("select a from t order by rowid"), deleting ? "z\n" : "Y\nz\n");
                EXPECT_EQ(Shown(grid, 0), deleting ? "z" : "Y");
            } else {
                // Nothing changes, the user is told, and the row shows what its row id now holds.
                ASSERT_EQ(script.Boxes.size(), deleting ? 2u : 1u);
                EXPECT_EQ(script.Boxes.back().Text, kRowChanged);
                EXPECT_EQ(w.Shell("select a from t order by rowid"), "y\nz\n");
                EXPECT_EQ(Shown(grid, 0), "z");
            }
        }
    }
}

// A row another program deleted goes from the grid when a write finds it gone.
TEST(DataTabFollowsFile, RowDeletedByAnotherProgramLeavesTheGrid)
{
    TWindow w;
    TKvDBGrid *grid = w.OpenData("t")->Grid;
    w.Shell("delete from t where a = 'y'");
    TModalScript script;
    script.AcceptBox();
    TypeIntoCell(grid, 0, "Y");
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, kRowChanged);
    EXPECT_TRUE(WaitUntil([grid] { return grid->model()->rowCount() == 1; }));
    EXPECT_EQ(Shown(grid, 0), "z");
    EXPECT_EQ(w.Shell("select a from t"), "z\n");
}

// The tab keeps its place: the current row and column after the reload are those before it.
TEST(DataTabFollowsFile, ReloadKeepsTheCurrentRow)
{
    TWindow w;
    w.Shell("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1200) "
            "INSERT INTO t SELECT 'r' || i FROM c; DELETE FROM t WHERE a = 'r5';");
    TKvTableValuesTabSheet *tab = w.OpenData("t");
    TKvDBGrid *grid = tab->Grid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    const int last = grid->currentIndex().row();
    ASSERT_EQ(last, 1200);
    TModalScript script;
    script.AcceptBox();
    ContextCommand(w.Form(), w.DbNode, "MenuCompressDb");
    w.Pages()->setCurrentWidget(tab);
    EXPECT_EQ(grid->currentIndex().row(), last);
    TypeIntoCell(grid, last, "last");
    EXPECT_EQ(w.Shell("select a from t order by rowid desc limit 1"), "last\n");
}

// A restore replaces the file's rows: the open tab reads them again. (The backup holds the rows under the
// ids a VACUUM by another program gave them, so a tab that kept its old reading would be refused.)
TEST(DataTabFollowsFile, RestoreReloadsTheTab)
{
    TWindow w;
    TKvTableValuesTabSheet *tab = w.OpenData("t");
    w.Shell("vacuum");
    const std::string back = w.Dir.File("d.bak");
    {
        TModalScript script;
        script.AcceptBox();
        TKvModalRunnerScope runner(TypeFile(back));
        ContextCommand(w.Form(), w.DbNode, "MenuBackDb");
        EXPECT_EQ(script.Pending(), 0u);
    }
    {
        TModalScript script;
        script.Answer("是").AcceptBox();
        TKvModalRunnerScope runner(TypeFile(back));
        ContextCommand(w.Form(), w.DbNode, "MenuRestoreDb");
        EXPECT_EQ(script.Pending(), 0u);
    }
    w.Pages()->setCurrentWidget(tab);
    TModalScript none;
    none.AcceptBox(); // a refusal would be recorded here
    TypeIntoCell(tab->Grid, 0, "Y");
    EXPECT_TRUE(none.Boxes.empty());
    EXPECT_EQ(w.Shell("select a from t order by rowid"), "Y\nz\n");
}

// A rename carries the tab to the new name; a new table taking the old name is never written through it.
TEST(DataTabFollowsFile, RenamedTableKeepsItsTab)
{
    for (const bool bySqlTab : {false, true}) {
        SCOPED_TRACE(bySqlTab ? "ALTER TABLE in the SQL tab" : "重命名表");
        TWindow w;
        TKvTableValuesTabSheet *tab = w.OpenData("t");
        if (bySqlTab) {
            w.RunInSqlTab("alter table t rename to t2");
            // The tab's table is gone under that name: the tab closes rather than show another table.
            EXPECT_EQ(w.Pages()->indexOf(tab), -1);
            continue;
        }
        {
            TModalScript script;
            script.On<TFormPwd>([](TFormPwd *f) {
                f->bsSkinEdit1->setText("t2");
                f->bsSkinButton1->click();
            });
            ContextCommand(w.Form(), w.TableNode("t"), "MenuReNameTable");
            EXPECT_EQ(script.Pending(), 0u);
        }
        EXPECT_EQ(w.Pages()->tabText(w.Pages()->indexOf(tab)), "t2");
        w.Shell("CREATE TABLE t(a TEXT); INSERT INTO t VALUES('y'), ('z');");
        w.Pages()->setCurrentWidget(tab);
        TypeIntoCell(tab->Grid, 0, "Y");
        EXPECT_EQ(w.Shell("select a from t2 order by rowid"), "Y\nz\n");
        EXPECT_EQ(w.Shell("select a from t order by rowid"), "y\nz\n");
    }
}

// A dropped table's tab closes, from the tree and from the SQL tab.
TEST(DataTabFollowsFile, DroppedTableClosesItsTab)
{
    for (const bool bySqlTab : {false, true}) {
        SCOPED_TRACE(bySqlTab ? "DROP TABLE in the SQL tab" : "删除表");
        TWindow w;
        TKvTableValuesTabSheet *tab = w.OpenData("t");
        ASSERT_GE(w.Pages()->indexOf(tab), 0);
        if (bySqlTab) {
            w.RunInSqlTab("drop table t");
        } else {
            TModalScript script;
            script.Answer("是").AcceptBox();
            ContextCommand(w.Form(), w.TableNode("t"), "MenuDelTable");
            EXPECT_EQ(script.Pending(), 0u);
        }
        EXPECT_EQ(w.Pages()->indexOf(tab), -1);
        EXPECT_EQ(w.Shell("select count(*) from sqlite_master where name = 't'"), "0\n");
    }
}

} // namespace
