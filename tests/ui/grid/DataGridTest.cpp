/*
 * Drives the main window's table data tabs through real SQLite files, each test building its own
 * file in a temporary directory. TDataTabs registers that file as the window's one database, opens
 * it and fills its tree node, so Table walks the tree to a table and Open shows its data tab and
 * returns it. Rows returns a recursive CTE counting 1 to n that a test follows with an INSERT ...
 * SELECT i FROM c. The tests check tab reuse, the serial column, block-wise reading, row counts,
 * cancellable long reads, writes reaching the file, refused edits, failed opens, closing and the
 * selection colour.
 */
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "model/HostileNames.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"
#include "ui/editors/KvTableValuesTabSheet.h"

#include <QLabel>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

// A main window over one registered, opened database.
struct TDataTabs {
    // Members are built in declaration order, so Hooks is in place before Fixture builds the
    // window and is destroyed only after it.
    TUiHooksInstalled Hooks;
    TMainWindowFixture Fixture;
    TKvTreeNode *DbNode;
    TKvSqliteDataBase *Db;
    explicit TDataTabs(const std::string &file) : Fixture({{"data", file}}, "ShowMemoryDb=\"False\"")
    {
        // With ShowMemoryDb set to "False" in the settings text, the constructor takes the root's
        // first child as this file's database node.
        DbNode = static_cast<TKvTreeNode *>(Fixture.Form->RootNode()->child(0));
        Db = DbNode->Data<TKvSqliteDataBase>();
        // The database is opened before FillDatabaseNode, which adds the folders and table nodes
        // that Table walks.
        Db->Open();
        Fixture.Form->FillDatabaseNode(DbNode);
    }
    TKvTreeNode *Table(const QString &name) { return Child(Child(DbNode, "用户表"), name); }
    QTabWidget *Pages() { return Fixture.Form->bsSkinPageControl1; }
    TKvTableValuesTabSheet *Open(const QString &name)
    {
        // qobject_cast yields nullptr when the current page is not a data tab, which callers check
        // with ASSERT_NE.
        OpenTableValuesTab(Table(name), Pages());
        return qobject_cast<TKvTableValuesTabSheet *>(Pages()->currentWidget());
    }
};

std::string Rows(int n)
{
    // Rows(3), for example, ends in "WHERE i < 3)", so c yields 1, 2 and 3.
    return "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(n) + ")";
}

TEST(DataTab, OneTabPerTableActivatedAgainAndNeverAnotherKindOfTab)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db", "CREATE TABLE a(x); CREATE TABLE b(x);");
    TDataTabs t(file);
    // An editor-like tab that happens to carry a table's caption is not the table's data tab.
    t.Pages()->addTab(new QWidget, "a");
    TKvTableValuesTabSheet *a = t.Open("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(t.Pages()->count(), 3);
    t.Open("b");
    EXPECT_EQ(t.Pages()->count(), 4);
    EXPECT_EQ(t.Open("a"), a);
    EXPECT_EQ(t.Pages()->count(), 4);
    EXPECT_EQ(t.Pages()->tabText(t.Pages()->currentIndex()), "a");
}

TEST(DataTab, SerialNumberColumnFollowsTheRecordCountsWidth)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db",
                                                        "CREATE TABLE nine(i); CREATE TABLE ten(i);" + Rows(9) +
                                                            " INSERT INTO nine SELECT i FROM c;" + Rows(10) +
                                                            " INSERT INTO ten SELECT i FROM c;");
    TDataTabs t(file);
    // The header is expected to be as wide as the text of the record count plus 15, so 9 rows give
    // the width of "9" and 10 rows the wider "10".
    for (auto [name, text] : {std::pair{"nine", "9"}, {"ten", "10"}}) {
        TKvDBGrid *grid = t.Open(name)->Grid;
        EXPECT_EQ(grid->SerialHeader()->sizeHint().width(),
                  grid->SerialHeader()->fontMetrics().horizontalAdvance(text) + 15)
            << name;
        EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
        EXPECT_EQ(grid->model()->headerData(8, Qt::Vertical, Qt::DisplayRole).toInt(), 9);
    }
}

TEST(DataTab, RowsAreReadBlockByBlockAsTheGridAsks)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(
        dir, "d.db", "CREATE TABLE big(i);" + Rows(1700) + " INSERT INTO big SELECT i FROM c;");
    TDataTabs t(file);
    TKvDataSetModel *m = t.Open("big")->Grid->DataModel();
    // The first read stops at 500 rows; each fetchMore adds a block, so 1700 rows go 500, 1000,
    // 1500 and finally 1700.
    EXPECT_EQ(m->rowCount(), 500);
    EXPECT_TRUE(m->canFetchMore({}));
    EXPECT_EQ(m->index(499, 0).data().toString(), "500");
    m->fetchMore({});
    EXPECT_EQ(m->rowCount(), 1000);
    while (m->canFetchMore({}))
        m->fetchMore({});
    EXPECT_EQ(m->rowCount(), 1700);
    EXPECT_EQ(m->index(1699, 0).data().toString(), "1700");
}

// A table's tab counts its rows after the first screen; the grid then spans them all, and Ctrl+End and
// the scroll bar let go at the bottom read up to the last row.
TEST(DataTab, LargeTablesShowTheirRowCountAndTheLastRowIsReached)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(
        dir, "d.db", "CREATE TABLE big(i);" + Rows(2600) + " INSERT INTO big SELECT i FROM c;");
    TDataTabs t(file);
    t.Fixture.Form->show();
    for (const char *how : {"Ctrl+End", "scroll bar"}) {
        TKvTableValuesTabSheet *sheet = t.Open("big");
        TKvDBGrid *grid = sheet->Grid;
        TKvDataSetModel *m = grid->DataModel();
        // The count arrives after the tab opens, so the test waits up to 20 seconds for the label
        // before checking that the model spans 2600 rows while only 500 are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->RowCountLabel->text() == "共 2600 条记录"; }, 20000)) << how;
        EXPECT_EQ(m->rowCount(), 2600);
        EXPECT_EQ(m->FetchedRows(), 500);
        EXPECT_FALSE(m->index(2599, 0).data().isValid()); // not read yet
        if (std::string(how) == "Ctrl+End") {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            EXPECT_EQ(grid->currentIndex().row(), 2599);
        } else {
            // Dragged to the bottom: nothing is read until the bar is let go.
            QScrollBar *bar = grid->verticalScrollBar();
            bar->setSliderDown(true);
            bar->setValue(bar->maximum());
            EXPECT_EQ(m->FetchedRows(), 500);
            bar->setSliderDown(false);
        }
        EXPECT_EQ(m->FetchedRows(), 2600) << how;
        EXPECT_EQ(m->index(2599, 0).data().toString(), "2600") << how;
        EXPECT_EQ(m->index(1234, 0).data().toString(), "1235") << how;
        EXPECT_EQ(sheet->RowCountLabel->text(), "共 2600 条记录");
        // The sheet is removed and deleted so the second pass opens a new tab instead of
        // reactivating this one, which has already read every row.
        t.Pages()->removeTab(t.Pages()->indexOf(sheet));
        delete sheet;
    }
}

// A read that lasts longer than a second shows its progress; cancelling it keeps the rows read so far and
// Ctrl+End goes to the last of them. A view is not counted: it could run for ever, as this one does.
TEST(DataTab, ALongReadShowsProgressAndCanBeCancelled)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(
        dir, "d.db",
        "CREATE VIEW endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c;");
    TDataTabs t(file);
    t.Fixture.Form->show();
    OpenTableValuesTab(Child(Child(t.DbNode, "视图"), "endless"), t.Pages());
    auto *sheet = qobject_cast<TKvTableValuesTabSheet *>(t.Pages()->currentWidget());
    ASSERT_NE(sheet, nullptr);
    QString label;
    TModalScript script;
    script.On<QProgressDialog>([&](QProgressDialog *p) {
        label = p->labelText();
        p->cancel();
    });
    sheet->Grid->setFocus();
    QTest::keyClick(sheet->Grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(label.startsWith("正在读取记录: ")) << label.toStdString();
    // The view may read one more block as it scrolls to the row that became current.
    TKvDataSetModel *m = sheet->Grid->DataModel();
    const int current = sheet->Grid->currentIndex().row();
    // At least the first 500 rows were read; the upper bound current + 501 leaves room for the one
    // extra block of up to 500 rows read while scrolling.
    EXPECT_GE(current, 500);
    EXPECT_EQ(m->rowCount(), m->FetchedRows());
    EXPECT_GE(m->FetchedRows(), current + 1);
    EXPECT_LE(m->FetchedRows(), current + 501);
    EXPECT_EQ(m->index(current, 0).data().toString(), QString::number(current + 1));
    // The label stays empty because a view's rows are never counted.
    EXPECT_EQ(sheet->RowCountLabel->text(), "");
}

TEST(DataTab, EditAndDeleteInATableWithAHostileNameReachTheFile)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db", hostile::Script());
    TDataTabs t(file);
    for (const std::string &name : hostile::TableNames()) {
        TKvDBGrid *grid = t.Open(QString::fromStdString(name))->Grid;
        TKvDataSetModel *m = grid->DataModel();
        ASSERT_EQ(m->rowCount(), 1) << name;
        // Column 1 of the table's single row is edited; the shell output "1|…" expects column 0 to
        // still hold 1 and the new text to reach the file unchanged.
        EXPECT_TRUE(m->setData(m->index(0, 1), QString("新值 '%1'").arg(QString::fromStdString(name)), Qt::EditRole));
        EXPECT_EQ(m->index(0, 1).data().toString(), QString("新值 '%1'").arg(QString::fromStdString(name)));
        EXPECT_EQ(testsupport::Sqlite3Shell(file, "select * from " + hostile::ShellName(name) + ";"),
                  "1|新值 '" + name + "'\n");
    }
    // Deleting asks first; "否" keeps the row, "是" deletes it.
    TKvDBGrid *grid = t.Open("t")->Grid;
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // The same current row gets both answers in turn: after "否" it must remain, after "是" both the
    // grid and the file must be empty.
    for (const char *answer : {"否", "是"}) {
        TModalScript script;
        script.On<QMessageBox>([answer](QMessageBox *box) {
            for (QAbstractButton *b : box->buttons())
                if (b->text() == answer)
                    b->click();
        });
        grid->DeleteCurrentRow();
        EXPECT_EQ(script.Pending(), 0u);
    }
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(testsupport::Sqlite3Shell(file, "select count(*) from t;"), "0\n");
}

TEST(DataTab, AnEditTheDatabaseRefusesIsShownAndTheRowKept)
{
    testsupport::TempDir dir;
    const std::string file =
        TMainWindowFixture::MakeDb(dir, "d.db",
                                   "CREATE TABLE p(id INTEGER PRIMARY KEY, n TEXT NOT NULL UNIQUE);"
                                   "INSERT INTO p VALUES(1,'a'),(2,'b');");
    TDataTabs t(file);
    TKvDataSetModel *m = t.Open("p")->Grid->DataModel();
    TModalScript script;
    // AcceptBox records each message box, so the refused setData must show exactly one box that
    // names the UNIQUE constraint.
    script.AcceptBox();
    EXPECT_FALSE(m->setData(m->index(1, 1), "a", Qt::EditRole));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_TRUE(script.Boxes[0].Text.contains("UNIQUE")) << script.Boxes[0].Text.toStdString();
    // The refused row keeps "b" in the model and in the file.
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(1, 1).data().toString(), "b");
    EXPECT_EQ(testsupport::Sqlite3Shell(file, "select n from p order by id;"), "a\nb\n");
}

TEST(DataTab, AFailedOpenLeavesTheNewTabInactive)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db", "CREATE TABLE gone(x);");
    TDataTabs t(file);
    TKvTreeNode *node = t.Table("gone");
    // The table is dropped through the connection, outside the tree, so the node still names a
    // table that no longer exists.
    t.Db->Connection()->ExecSqlCommand("DROP TABLE gone");
    TModalScript script;
    script.AcceptBox();
    EXPECT_ANY_THROW(OpenTableValuesTab(node, t.Pages()));
    // The failed open leaves the start page and the new "gone" tab, but the start page at index 0
    // stays current.
    EXPECT_EQ(t.Pages()->count(), 2);
    EXPECT_EQ(t.Pages()->currentIndex(), 0);
    EXPECT_EQ(t.Pages()->tabText(1), "gone");
}

TEST(DataTab, ClosingTheDatabaseEmptiesItsTabsAndSaysSo)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db", "CREATE TABLE a(x); INSERT INTO a VALUES(1);");
    TDataTabs t(file);
    TKvTableValuesTabSheet *sheet = t.Open("a");
    EXPECT_EQ(sheet->Grid->model()->rowCount(), 1);
    // The close command acts on the tree's current item, so the database node is selected first.
    t.Fixture.Form->bsSkinTreeView1->setCurrentItem(t.DbNode);
    t.Fixture.Form->MenuCloseDbClick();
    // After closing, the tab shows its closed notice and its grid no longer has a model.
    EXPECT_FALSE(sheet->ClosedNotice->isHidden());
    EXPECT_EQ(sheet->Grid->model(), nullptr);
}

TEST(DataGrid, SelectedCellsAreLightBlue)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db", "CREATE TABLE a(x); INSERT INTO a VALUES(1),(2);");
    TDataTabs t(file);
    TKvDBGrid *grid = t.Open("a")->Grid;
    // The grid is given a size and shown so that the viewport paints and grab() returns real
    // pixels.
    grid->resize(300, 200);
    grid->show();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->selectionModel()->select(grid->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    const QImage image = grid->viewport()->grab().toImage();
    // The sample is taken 3 pixels inside the selected cell's right edge, on its vertical centre,
    // away from the text drawn at the left.
    EXPECT_EQ(QColor(image.pixel(cell.right() - 3, cell.center().y())), TKvDBGrid::SelectedColor());
}

} // namespace

namespace {

TEST(DataTab, ANodeWhoseTableWasFreedIsRefusedClearly)
{
    testsupport::TempDir dir;
    const std::string file = TMainWindowFixture::MakeDb(dir, "d.db", "CREATE TABLE a(x);");
    TDataTabs t(file);
    TKvTreeNode *node = t.Table("a");
    // ClearTables releases the tables while the tree node stays, so opening it must fail with this
    // message and leave the start page current.
    t.Db->ClearTables();
    EXPECT_EQ(testsupport::MessageOf([&] { OpenTableValuesTab(node, t.Pages()); }),
              "该表已不存在，请刷新数据库后重试！");
    EXPECT_EQ(t.Pages()->currentIndex(), 0);
}

} // namespace
