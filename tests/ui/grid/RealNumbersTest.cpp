// Reals as people read them in the data tab, its cell editor and the SQL result grids; an editor left
// as it was writes nothing, and an edited value reaches the file as the number typed (sqlite3 shell).
#include "MainWindowFixture.h"
#include "GridDriver.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/KvUiHooks.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

// Each value as the shell writes it into the file, and the text the program shows for it.
const struct {
    const char *Sql;
    const char *Shown;
} Values[] = {
    {"0.1", "0.1"},           {"0.1+0.2", "0.30000000000000004"}, {"1e-300", "1e-300"},
    {"300000.0", "300000.0"}, {"1234567.891", "1234567.891"},     {"-2.25", "-2.25"},
    {"1e21", "1e+21"},
};

std::string Schema()
{
    std::string sql = "CREATE TABLE r(id INTEGER PRIMARY KEY, x REAL); CREATE TABLE writes(id);"
                      "CREATE TRIGGER r_w AFTER UPDATE ON r BEGIN INSERT INTO writes VALUES(new.id); END;";
    int id = 1;
    for (const auto &v : Values)
        sql += "INSERT INTO r VALUES(" + std::to_string(id++) + ", " + v.Sql + ");";
    // And a NULL, which an editor left empty must not turn into a text.
    return sql + "INSERT INTO r VALUES(" + std::to_string(id) + ", NULL);";
}

// How many rows still hold exactly the value the shell wrote.
std::string Unchanged(const std::string &file)
{
    std::string where;
    int id = 1;
    for (const auto &v : Values)
        where += std::string(where.empty() ? "" : " or ") + "(id = " + std::to_string(id++) + " and x = " + v.Sql + ")";
    return testsupport::Sqlite3Shell(file, "select count(*) from r where " + where + ";");
}

struct TWindow : TShownWindow {
    std::string File = TMainWindowFixture::MakeDb(Dir, "r.db", Schema());
    TKvTreeNode *DbNode = nullptr;
    TWindow()
    {
        Show({{"r", File}}, "ShowMemoryDb=\"False\" ShowSysTable=\"False\"");
        Form().RootNode()->setExpanded(true);
        DbNode = static_cast<TKvTreeNode *>(Form().RootNode()->child(0));
        DoubleClick(Form(), DbNode);
    }
    // The grid of the table's data tab, opened with "查看数据".
    TKvDBGrid *DataGrid()
    {
        TKvTreeNode *folder = Child(DbNode, "用户表");
        folder->setExpanded(true);
        ContextCommand(Form(), Child(folder, "r"), "N30");
        auto *tab = qobject_cast<TKvTableValuesTabSheet *>(Form().bsSkinPageControl1->currentWidget());
        return tab ? tab->Grid : nullptr;
    }
};

TEST(RealNumbers, DataTabAndCellEditorShowShortestDigitsAndAnUntouchedEditorWritesNothing)
{
    TWindow w;
    TKvDBGrid *grid = w.DataGrid();
    ASSERT_NE(grid, nullptr);
    const int rows = int(std::size(Values));
    ASSERT_EQ(grid->model()->rowCount(), rows + 1);
    for (int row = 0; row <= rows; ++row) {
        const char *shown = row < rows ? Values[row].Shown : "";
        SCOPED_TRACE(shown);
        if (row < rows) {
            EXPECT_EQ(grid->model()->index(row, 1).data().toString(), shown);
        }
        QLineEdit *editor = EditCell(grid, row, 1);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), shown);
        Commit(editor);
    }
    EXPECT_EQ(testsupport::Sqlite3Shell(w.File, "select count(*) from writes; select typeof(x) from r where id = 8;"),
              "0\nnull\n");
    EXPECT_EQ(Unchanged(w.File), "7\n");

    // An edit writes the number typed, and the grid shows it back in the same form.
    const struct {
        int Row;
        const char *Typed, *Shown, *Check;
    } edits[] = {
        {3, "300000.5", "300000.5", "x = 300000.5"},
        {0, "2", "2.0", "x = 2.0"},
        {6, "1e-5", "1e-05", "x = 0.00001"},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.Typed);
        QLineEdit *ed = EditCell(grid, e.Row, 1);
        ASSERT_NE(ed, nullptr);
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ed, e.Typed);
        Commit(ed);
        EXPECT_EQ(grid->model()->index(e.Row, 1).data().toString(), e.Shown);
        EXPECT_EQ(testsupport::Sqlite3Shell(w.File, "select typeof(x), " + std::string(e.Check) +
                                                        " from r where id = " + std::to_string(e.Row + 1) + ";"),
                  "real|1\n");
    }
    EXPECT_EQ(testsupport::Sqlite3Shell(w.File, "select count(*) from writes;"), "3\n");
}

TEST(RealNumbers, SqlResultGridShowsTheSameTexts)
{
    TWindow w;
    w.Form().bsSkinTreeView1->setCurrentItem(w.DbNode);
    w.Form().Item("TbtnCreateSqlEdt")->trigger();
    auto *e = qobject_cast<TFrameSqlEditor *>(w.Form().bsSkinPageControl1->currentWidget());
    ASSERT_NE(e, nullptr);
    e->CodeEdit->setText("select x from r order by id;");
    w.Form().Item("TbtnRunSql")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !e->Running() && !e->findChildren<TKvDBGrid *>().isEmpty(); }));
    QAbstractItemModel *m = e->findChildren<TKvDBGrid *>().front()->model();
    ASSERT_TRUE(WaitUntil([&] { return m->rowCount() == int(std::size(Values)) + 1; }));
    for (int row = 0; row < int(std::size(Values)); ++row)
        EXPECT_EQ(m->index(row, 0).data().toString(), Values[row].Shown) << Values[row].Sql;
}

} // namespace
