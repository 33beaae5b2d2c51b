// The program's own open tabs never destroy the database or block its commands. A data tab keeps its
// table's statement open between blocks and an SQL result grid keeps its query's open until read to its
// end: a password set meanwhile succeeds and every row is there under the new key; compacting, dropping,
// rebuilding and restoring succeed, and the tabs then show their rows where they were. Driven through the
// window's own commands, with files made and read back by the sqlite3 shell and python.
#include "DbPropertyDriver.h"
#include "FileDialogDriver.h"
#include "GridDriver.h"
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "model/BackupFixture.h"
#include "sqlite/LiteCall.h"
#include "sqlite/LiteConnection.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"
#include "ui/KvModal.h"

#include <Qsci/qsciscintilla.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

std::string Rows(const char *table, int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
           ") INSERT INTO " + table + " SELECT i, 'v' || i FROM n;";
}

struct TWindow : TShownWindow {
    explicit TWindow(int rows, const std::string &more = {})
        : File(TMainWindowFixture::MakeDb(Dir, "d.db",
                                          "CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX big_v ON "
                                          "big(v); CREATE TABLE other(id INTEGER PRIMARY KEY, v TEXT);" +
                                              Rows("big", rows) + Rows("other", 3) + more))
    {
        DbNode = ShowOneDatabase(*this, "d", File);
    }
    std::string File;
    TKvTreeNode *DbNode;
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
    QTabWidget *Pages() { return Form().bsSkinPageControl1; }
    TKvTreeNode *Node(std::initializer_list<const char *> path) { return NodeAt(DbNode, path); }
    TKvTableValuesTabSheet *OpenData(const char *table)
    {
        ContextCommand(Form(), Node({"用户表", table}), "N30");
        return qobject_cast<TKvTableValuesTabSheet *>(Pages()->currentWidget());
    }
    // An SQL tab that ran text; its editor.
    TFrameSqlEditor *RunInSqlTab(const QString &text)
    {
        Form().bsSkinTreeView1->setCurrentItem(DbNode);
        TFrameSqlEditor *e = Form().NewEditorTab(false);
        e->CodeEdit->setText(text);
        e->StartRun();
        EXPECT_TRUE(WaitUntil([e] { return !e->Running(); }));
        return e;
    }
};

TKvDataSetModel *ModelOf(TKvDBGrid *grid) { return grid->DataModel(); }
bool PartlyRead(TKvDBGrid *grid) { return ModelOf(grid) && !ModelOf(grid)->DataSet()->RecordSet().Fetched(); }
QString Cell(TKvDBGrid *grid, int row, int column) { return grid->model()->index(row, column).data().toString(); }

// The tab was scrolled to row 1,000 (the statement stays open: more rows are left).
void GoToRow1000(TKvTableValuesTabSheet *tab)
{
    TKvDBGrid *grid = tab->Grid;
    ASSERT_TRUE(ModelOf(grid)->FetchTo(1000, tab));
    grid->setCurrentIndex(grid->model()->index(1000, 1));
    grid->scrollTo(grid->currentIndex());
    ASSERT_TRUE(PartlyRead(grid));
}

// The tab shows its table's rows, at row 1,000, without the closed notice.
void ExpectShowsRow1000(TKvTableValuesTabSheet *tab, int rows)
{
    TKvDBGrid *grid = tab->Grid;
    ASSERT_NE(ModelOf(grid), nullptr);
    EXPECT_FALSE(tab->ClosedNotice->isVisibleTo(tab));
    EXPECT_EQ(ModelOf(grid)->TotalRows(), rows);
    EXPECT_EQ(grid->currentIndex().row(), 1000);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_EQ(Cell(grid, 1000, 1), "v1001");
}

TEST(OpenTabsCommands, PasswordSetBesidePartlyReadTabsKeepsEveryRow)
{
    for (const bool sqlGrid : {false, true}) {
        SCOPED_TRACE(sqlGrid ? "SQL result grid" : "data tab");
        TWindow w(10000);
        TKvDBGrid *grid = nullptr;
        if (sqlGrid) {
            TFrameSqlEditor *e = w.RunInSqlTab("select id, v from big");
            grid = e->findChild<TKvDBGrid *>("ResultGrid");
        } else {
            grid = w.OpenData("big")->Grid;
        }
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(PartlyRead(grid));
        const std::vector<QString> boxes = SetPassword(w.Form(), w.DbNode, "secret");
        EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
        EXPECT_EQ(backuptest::KeyedAnswer(w.File, "secret", "pragma integrity_check;"), "ok\n");
        EXPECT_EQ(backuptest::KeyedAnswer(w.File, "secret", "select count(*) from big;"), "10000\n");
        EXPECT_NE(w.Shell("select count(*) from big;").find("not a database"), std::string::npos);
        // The grid shows every row: a result grid read to its end, a data tab read again.
        ASSERT_NE(ModelOf(grid), nullptr);
        EXPECT_EQ(ModelOf(grid)->TotalRows(), 10000);
        EXPECT_EQ(Cell(grid, 9999, 1), sqlGrid ? "v10000" : "");
    }
}

// Stopping the read of a result grid stops the command: nothing changes.
TEST(OpenTabsCommands, StoppedResultGridReadLeavesTheCommandUndone)
{
    // The rows never end: the read lasts until the stop, past the moment its progress box shows.
    TWindow w(20000);
    TFrameSqlEditor *e = w.RunInSqlTab("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                       "SELECT i, (SELECT v FROM big WHERE id = i % 20000 + 1) FROM n");
    TKvDBGrid *grid = e->findChild<TKvDBGrid *>("ResultGrid");
    ASSERT_TRUE(PartlyRead(grid));
    TWhen cancel([] { return VisibleProgressBox("FetchProgress") != nullptr; },
                 [] { VisibleProgressBox("FetchProgress")->cancel(); });
    TModalScript boxes;
    boxes.AcceptBox();
    ContextCommand(w.Form(), w.DbNode, "MenuCompressDb");
    ASSERT_TRUE(cancel.Done());
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_TRUE(PartlyRead(grid));
    EXPECT_EQ(w.Shell("pragma integrity_check; select count(*) from big;"), "ok\n20000\n");
}

TEST(OpenTabsCommands, CommandsBesideADataTabAt1000Of100000)
{
    const int all = 100000;
    const std::string designed = KvDesignerMsg::Modified;
    struct Case {
        const char *name;
        std::vector<const char *> node; // the command's node under the database node
        const char *item; // the node's menu item; none: the text "vacuum" run in a new SQL tab
        std::function<void(TModalScript &)> answers; // what the command asks, answered in turn
        std::string told; // the box after the command; empty for none
        const char *checkSql; // read back by the sqlite3 shell
        const char *check;
        bool tabCloses;
    } cases[] = {
        {"压缩数据库",
         {},
         "MenuCompressDb",
         [](TModalScript &) {},
         "压缩数据库成功",
         "pragma integrity_check; select count(*) from big;",
         "ok\n100000\n",
         false},
        {"整理表结构",
         {"用户表", "big"},
         "N5",
         [](TModalScript &) {},
         "整理表结构成功",
         "pragma integrity_check; select count(*) from big;",
         "ok\n100000\n",
         false},
        {"删除索引",
         {"用户表", "big", "索引", "big_v"},
         "N10",
         [](TModalScript &s) { s.Answer("是"); },
         "",
         "select count(*) from sqlite_master where name = 'big_v';",
         "0\n",
         false},
        {"designer rebuild",
         {"用户表", "big"},
         "MenuEditTable",
         [](TModalScript &s) {
             s.On<TFrmCreateTable>([](TFrmCreateTable *f) {
                 auto column = std::make_unique<TKvFieldInfo>();
                 column->PutFieldName("w");
                 column->PutDataType("Text");
                 f->AppendRow(std::move(column), false);
                 f->bsSkinButton1Click();
             });
         },
         designed,
         "pragma integrity_check; select count(*) from pragma_table_info('big'); select count(*) from big;",
         "ok\n3\n100000\n",
         false},
        {"删除表 of another table",
         {"用户表", "other"},
         "MenuDelTable",
         [](TModalScript &s) { s.Answer("是"); },
         "删除表数据成功",
         "select count(*) from sqlite_master where name = 'other';",
         "0\n",
         false},
        {"删除表 of its own table",
         {"用户表", "big"},
         "MenuDelTable",
         [](TModalScript &s) { s.Answer("是"); },
         "删除表数据成功",
         "select count(*) from sqlite_master where name = 'big';",
         "0\n",
         true},
        {"VACUUM in an SQL tab",
         {},
         nullptr,
         [](TModalScript &) {},
         "",
         "pragma integrity_check; select count(*) from big;",
         "ok\n100000\n",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TWindow w(all);
        // Beside the data tab, an SQL tab whose result grid has read its first block only.
        TKvDBGrid *result = w.RunInSqlTab("select id, v from big")->findChild<TKvDBGrid *>("ResultGrid");
        ASSERT_TRUE(result && PartlyRead(result));
        TKvTableValuesTabSheet *tab = w.OpenData("big");
        ASSERT_NE(tab, nullptr);
        GoToRow1000(tab);
        TKvTreeNode *node = c.node.empty() ? w.DbNode : NodeAt(w.DbNode, c.node);
        ASSERT_NE(node, nullptr);
        {
            TModalScript script;
            c.answers(script);
            // A refusal would take this step where no box is due.
            script.AcceptBox();
            if (c.item)
                ContextCommand(w.Form(), node, c.item);
            else
                w.RunInSqlTab("vacuum");
            if (c.told.empty()) {
                EXPECT_EQ(script.Pending(), 1u) << script.Boxes.back().Text.toStdString();
            } else {
                EXPECT_EQ(script.Pending(), 0u);
                ASSERT_FALSE(script.Boxes.empty());
                EXPECT_EQ(script.Boxes.back().Text.toStdString(), c.told);
            }
        }
        EXPECT_EQ(w.Shell(c.checkSql), c.check);
        // The result grid was read to its end first, never run again: it shows every row it read.
        ASSERT_NE(ModelOf(result), nullptr);
        EXPECT_FALSE(PartlyRead(result));
        EXPECT_EQ(ModelOf(result)->TotalRows(), all);
        EXPECT_EQ(Cell(result, all - 1, 1), "v100000");
        if (c.tabCloses) {
            EXPECT_EQ(w.Pages()->indexOf(tab), -1);
            continue;
        }
        ASSERT_GE(w.Pages()->indexOf(tab), 0);
        ExpectShowsRow1000(tab, all);
        EXPECT_TRUE(PartlyRead(tab->Grid));
    }
}

// Another program: takes a write lock (Debian's python), says "ready", and lets go on a line of input.
const char *const WriteLocker = R"py(import sqlite3, sys
con = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
con.execute('begin immediate')
print('ready', flush=True)
sys.stdin.readline()
con.execute('rollback')
con.close()
print('done', flush=True)
)py";

TEST(OpenTabsCommands, RestoreBesideADataTab)
{
    TWindow w(3000);
    const std::string back = w.Dir.File("d.bak");
    {
        TModalScript script;
        script.AcceptBox();
        TKvModalRunnerScope runner(TypeFile(back));
        ContextCommand(w.Form(), w.DbNode, "MenuBackDb");
        ASSERT_EQ(script.Pending(), 0u);
    }
    w.Shell("UPDATE big SET v = 'old' || id;");
    // An SQL tab's result grid that has read its first block only: read to its end before the restore, it
    // keeps the rows it shows.
    TKvDBGrid *result = w.RunInSqlTab("select id, v from big")->findChild<TKvDBGrid *>("ResultGrid");
    ASSERT_TRUE(result && PartlyRead(result));
    const auto expectResultKept = [&] {
        ASSERT_NE(ModelOf(result), nullptr);
        EXPECT_FALSE(PartlyRead(result));
        EXPECT_EQ(ModelOf(result)->TotalRows(), 3000);
        EXPECT_EQ(Cell(result, 2999, 1), "old3000");
    };
    TKvTableValuesTabSheet *tab = w.OpenData("big");
    GoToRow1000(tab);
    const auto restore = [&](const QString &told) {
        TModalScript script;
        script.Answer("是").AcceptBox();
        TKvModalRunnerScope runner(TypeFile(back));
        ContextCommand(w.Form(), w.DbNode, "MenuRestoreDb");
        EXPECT_EQ(script.Pending(), 0u);
        ASSERT_EQ(script.Boxes.size(), 2u);
        EXPECT_EQ(script.Boxes[1].Text, told);
    };
    // Refused while another program holds a write lock: the tab shows its rows and takes edits.
    backuptest::TChild other = backuptest::Start({"python3", "-c", WriteLocker, w.File}, true);
    ASSERT_TRUE(backuptest::WaitForLine(other, "ready\n"));
    restore(QString::fromUtf8(KvDbMsg::RestoreInUse));
    expectResultKept();
    ASSERT_EQ(::write(other.In, "go\n", 3), 3);
    ASSERT_TRUE(backuptest::WaitForLine(other, "done\n"));
    ASSERT_TRUE(backuptest::Reap(other));
    w.Pages()->setCurrentWidget(tab);
    ASSERT_NE(ModelOf(tab->Grid), nullptr);
    EXPECT_FALSE(tab->ClosedNotice->isVisibleTo(tab));
    EXPECT_EQ(tab->Grid->currentIndex().row(), 1000);
    EXPECT_EQ(Cell(tab->Grid, 1000, 1), "old1001");
    {
        TModalScript none;
        none.AcceptBox();
        QLineEdit *editor = EditCell(tab->Grid, 1000, 1);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "edited");
        Commit(editor);
        EXPECT_TRUE(none.Boxes.empty());
    }
    EXPECT_EQ(w.Shell("select v from big where id = 1001;"), "edited\n");
    // Restored: the tab shows the restored rows, where it was, without the closed notice.
    restore("还原完成");
    ExpectShowsRow1000(tab, 3000);
    expectResultKept();
    EXPECT_EQ(w.Shell("select v from big where id = 1001;"), "v1001\n");
}

QProgressDialog *ViewDataBox() { return VisibleProgressBox("ViewDataProgress"); }

// A view whose first row never comes: it counts without end, constant in memory, and only a stop or an
// interrupt ends its read. Reading its columns (no rows) is immediate.
const std::string EndlessView = "CREATE VIEW slow AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                                "SELECT i FROM c WHERE i < 0;";

// A view whose read never ends by itself: its data opens while the window keeps running, and
// 停止 ends the open as a failed one.
TEST(OpenTabsCommands, OpeningASlowViewsDataCanBeStopped)
{
    TWindow w(10, EndlessView);
    TKvSqliteDataBase *db = w.DbNode->Data<TKvSqliteDataBase>();
    ASSERT_NE(db, nullptr);
    TKvTreeNode *view = w.Node({"视图", "slow"});
    ASSERT_NE(view, nullptr);
    const int before = w.Pages()->count();
    QWidget *current = w.Pages()->currentWidget();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    int ticksWhenShown = -1;
    QElapsedTimer stopped;
    TWhen stop([] { return ViewDataBox() != nullptr; },
               [&] {
                   ticksWhenShown = ticks;
                   stopped.start();
                   ViewDataBox()->findChild<QPushButton *>()->click();
               });
    // A stop without effect would leave the open running for ever: a minute later the test interrupts it.
    sqlite3 *handle = db->Connection()->Provider()->SQLiteHandle();
    TWhen letGo([&] { return stopped.isValid() && stopped.elapsed() >= 60000; }, [&] { InterruptEngine(handle); });
    TModalScript boxes;
    boxes.AcceptBox();
    ContextCommand(w.Form(), view, "N30");
    ASSERT_TRUE(stop.Done());
    EXPECT_FALSE(letGo.Done()) << "the open ended only when the test interrupted it";
    EXPECT_GE(ticksWhenShown, 1);
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().Text.toStdString();
    // As after a failed open: the tab stays, not activated, with an empty grid.
    ASSERT_EQ(w.Pages()->count(), before + 1);
    EXPECT_EQ(w.Pages()->currentWidget(), current);
    auto *tab = qobject_cast<TKvTableValuesTabSheet *>(w.Pages()->widget(before));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Grid->model() ? tab->Grid->model()->rowCount() : 0, 0);
    // The database answers at once.
    EXPECT_TRUE(db->ExecSql("insert into other(v) values ('after')"));
    EXPECT_EQ(w.Shell("select v from other order by id desc limit 1;"), "after\n");
}

} // namespace
