/*
 * Drives the main window's SQL and script editor tabs as a user would. It covers tab templates and
 * toolbar states, the query database switch, SQL runs in the default mode on the GUI thread and in
 * worker mode, stopping long statements, result panels and grids, the run and analysis logs, find
 * and replace, line ends, file encodings, and script search paths. Most tests build a TEditors
 * window over temporary databases, open an editor with Sql, start a run, wait for Running to turn
 * false, and then compare the normalised log, the editor's Statements, Queries and panels, and the
 * database as the sqlite3 shell reads it. TModalScript answers the modal boxes. Actions during a
 * default-mode run come from TWhen or a timer, because that mode pumps the window from inside the
 * running statement.
 */
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "dac/DbQuery.h"
#include "model/KvConfig.h"
#include "sqlite/LiteBatch.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/editors/KvFindDialog.h"
#include "ui/KvModal.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace uitest;

namespace {

// A main window with two registered databases, the first opened and current.
struct TEditors {
    // Declared first, so the UI hooks are in place before the databases and the window are made,
    // and are removed only after the window is gone.
    TUiHooksInstalled Hooks;
    testsupport::TempDir Dir;
    // The recursive query fills seven with the rows 1 to 7; later counts and row checks build on
    // those seven rows.
    std::string File = TMainWindowFixture::MakeDb(
        Dir, "a.db",
        "CREATE TABLE seven(i); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 7) "
        "INSERT INTO seven SELECT i FROM c;");
    std::string Other = TMainWindowFixture::MakeDb(Dir, "b.db", "CREATE TABLE t(x);");
    TMainWindowFixture Fixture{{{"first", File}, {"second", Other}}, "ShowMemoryDb=\"True\""};
    TKvFormMain &Form = *Fixture.Form;
    // The node the tests run against; the constructor opens its database, fills the node and makes
    // it current, so each new editor queries Db.
    TKvTreeNode *DbNode = static_cast<TKvTreeNode *>(Form.RootNode()->child(1));
    TKvSqliteDataBase *Db = DbNode->Data<TKvSqliteDataBase>();

    TEditors()
    {
        Db->Open();
        Form.FillDatabaseNode(DbNode);
        Form.bsSkinTreeView1->setCurrentItem(DbNode);
    }
    TFrameSqlEditor *Sql(const QString &text)
    {
        TFrameSqlEditor *e = Form.NewEditorTab(false);
        e->CodeEdit->setText(text);
        return e;
    }
    bool Enabled(const char *name) { return Form.Item(name)->isEnabled(); }
    // Worker mode is chosen by turning ShowTableValuesLimit off, so SetWorkerMode(true) stores
    // false.
    void SetWorkerMode(bool worker) { Form.Config().SetShowTableValuesLimit(!worker); }
};

void WaitForRunEnd(TFrameSqlEditor *e)
{
    // Waits up to 120000 ms. A failed ASSERT here ends only this helper; the calling test goes on
    // with the failure recorded.
    ASSERT_TRUE(WaitUntil([e] { return !e->Running(); }, 120000));
}

// Runs a text in the editor to its end.
void RunText(TFrameSqlEditor *e, const std::string &text)
{
    e->CodeEdit->setText(QString::fromStdString(text));
    e->StartRun();
    WaitForRunEnd(e);
}

// The log with its time stamps and durations made constant.
std::string Normalised(const QString &log)
{
    QString s = log;
    // Time stamps such as 2000-01-02 03:04:05:678 become "T", and the number after the duration
    // label becomes N, so logs from different runs compare equal.
    s.replace(QRegularExpression("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}"), "T");
    s.replace(QRegularExpression("耗时：\\d+"), "耗时：N");
    return s.toStdString();
}

// The separator the run log writes after each statement: "--", then 70 '%', then a newline.
const std::string Sep = "--" + std::string(70, '%') + "\n";

// A statement that runs until it is stopped: it counts without end, in constant memory.
const char *const LongCount = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT count(*) FROM c";

// The log of "LongCount; select 2" stopped in its first statement: that one is logged as interrupted,
// the run ends after it, and the second never ran.
void ExpectStoppedInLongCount(const TFrameSqlEditor *e)
{
    // The interrupted entry must be followed directly by the separator and the end marker, which
    // shows no statement was logged after it.
    const std::string log = Normalised(e->CodeEditInfo->text());
    EXPECT_NE(log.find("'语句执行已被用户中断\n执行失败，耗时：N毫秒'\n" + Sep + "--********执行结束********--\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("select 2"), std::string::npos);
}

TEST(EditorTabs, TemplatesCaptionsAndButtonStates)
{
    testsupport::TempDir dir;
    TMainWindowFixture f({}, "ShowMemoryDb=\"False\"");
    TKvFormMain &form = *f.Form;
    // With no database registered, the new SQL tab's run, analyse, stop and database-switch items
    // are all disabled.
    TFrameSqlEditor *sql = form.NewEditorTab(false);
    QTabWidget *pages = form.bsSkinPageControl1;
    EXPECT_EQ(pages->tabText(pages->currentIndex()), "新建Sql查询");
    EXPECT_TRUE(sql->IsSqlMode);
    EXPECT_EQ(sql->CodeEdit->text(), "");
    EXPECT_FALSE(form.bsSkinToolBar2->isHidden());
    for (const char *name : {"TbtnAnaslySql", "TbtnRunSql", "TbtnStopRun", "N14", "N15", "NChangeQueryDb"})
        EXPECT_FALSE(form.Item(name)->isEnabled()) << name;

    // A script tab, unlike the SQL tab, shows the message list, hides the log pane and enables
    // run, analyse and stop.
    TFrameSqlEditor *script = form.NewEditorTab(true);
    EXPECT_EQ(pages->tabText(pages->currentIndex()), "新建辅助脚本");
    EXPECT_EQ(script->CodeEdit->text().toStdString(),
              "uses\n  SysUtils,Classes,StrUtils,WideStrings,Graphics,Controls,StdCtrls,Dialogs,Variants,DB,ADODB,"
              "GridsEh,\nForms,DBGridEh,DbAccess,DbComps,MemDataSet;\nbegin\n\nend.");
    EXPECT_FALSE(script->ListBoxMsg->isHidden());
    EXPECT_TRUE(script->CodeEditInfo->isHidden());
    for (const char *name : {"TbtnAnaslySql", "TbtnRunSql", "TbtnStopRun"})
        EXPECT_TRUE(form.Item(name)->isEnabled()) << name;

    // Opens the script common-library tab with its unit template.
    form.N36Click();
    EXPECT_EQ(pages->tabText(pages->currentIndex()), "新建辅助脚本公共库");
    EXPECT_EQ(form.ActiveEditor()->CodeEdit->text().toStdString(),
              "Unit //单元名称\n  uses //要引用的单元库\n\n//要声明的函数过程,如:\n"
              "function max(x,y: integer): integer;\n\nimplementation\n\n//函数的实现过程，如：\n"
              "function max(x,y: integer): integer;\nbegin\n  if x > y then result := x\n  else result := y;\n"
              "end;\n//函数的实现过程，如：\nend. //单元结束");

    // Back on the SQL tab the states follow it; on the welcome page toolbar 2 goes.
    pages->setCurrentWidget(sql);
    EXPECT_FALSE(form.Item("TbtnRunSql")->isEnabled());
    pages->setCurrentIndex(0);
    EXPECT_TRUE(form.bsSkinToolBar2->isHidden());
    EXPECT_FALSE(form.Item("NPaste")->isEnabled());

    // The welcome page refuses to close; closing the editors hides toolbar 2 and the edit menu.
    form.bsSkinPageControl1Close(0);
    // Closing the welcome page is refused, so the welcome page and the three editor tabs remain.
    EXPECT_EQ(pages->count(), 4);
    // Each pass makes index 1 current and closes it, so the loop ends with only the welcome page
    // left.
    while (pages->count() > 1) {
        pages->setCurrentIndex(1);
        form.bsSkinPageControl1Close(1);
    }
    EXPECT_TRUE(form.bsSkinToolBar2->isHidden());
    for (const char *name : {"NCut", "NCopy", "NPaste", "NUnDo", "NReDo", "NChangeQueryDb"})
        EXPECT_FALSE(form.Item(name)->isEnabled()) << name;
}

TEST(EditorTabs, ScriptMenuHalvesAndHelpTopics)
{
    TMainWindowFixture f({}, "ShowMemoryDb=\"False\"");
    TKvFormMain &form = *f.Form;
    // Entering a button sets which half of the shared drop-down shows: the script items for
    // bsSkinMenuSpeedButton1, and the SQL items for TBtnOpenSql.
    form.bsSkinMenuSpeedButton1MouseEnter(form.Item("bsSkinMenuSpeedButton1"));
    EXPECT_TRUE(form.Item("N36")->isVisible() && form.Item("N41")->isVisible());
    EXPECT_FALSE(form.Item("sql1")->isVisible() || form.Item("N40")->isVisible());
    form.bsSkinMenuSpeedButton1MouseEnter(form.Item("TBtnOpenSql"));
    EXPECT_FALSE(form.Item("N36")->isVisible() || form.Item("N41")->isVisible());
    EXPECT_TRUE(form.Item("sql1")->isVisible() && form.Item("N40")->isVisible());

    // The help link shows the page, made then.
    EXPECT_EQ(form.bsSkinTreeView2, nullptr);
    form.bsSkinLinkLabel1Click(1);
    ASSERT_NE(form.bsSkinTreeView2, nullptr);
    QTreeWidgetItem *root = form.bsSkinTreeView2->topLevelItem(0);
    // lines is the help text's line count after splitting on "\n"; a null first means the first
    // line is not checked.
    struct {
        QTreeWidgetItem *node;
        int lines;
        const char *first;
    } const cases[] = {
        {root->child(0), 4, "//一些基本的脚本引擎内嵌函数；"},
        {root->child(1), 7, nullptr},
        {root->child(2), 1, "//脚本例程的一些简单说明与注释"},
        {root->child(2)->child(0), 12, "//窗口实例一个简单注释"},
        {root->child(2)->child(1), 26, nullptr},
    };
    for (const auto &c : cases) {
        form.bsSkinTreeView2->setCurrentItem(c.node);
        const QStringList lines = form.EdtCode->text().split("\n");
        EXPECT_EQ(lines.size(), c.lines) << c.node->text(0).toStdString();
        if (c.first) {
            EXPECT_EQ(lines.front(), c.first);
        }
        // Only the second topic has its last line checked.
        if (c.node == root->child(1)) {
            EXPECT_EQ(lines.back(), "//请查看ScriptInfos下的两个脚本实例与窗口;");
        }
    }
    // Selecting the tree's root topic empties the code pane.
    form.bsSkinTreeView2->setCurrentItem(root);
    EXPECT_EQ(form.EdtCode->text(), "");
}

// 工具 > 脚本支持 offers what the toolbar's "脚本支持" button drops down, and each item opens its tab.
TEST(EditorTabs, ToolsMenuScriptSupportOpensScriptTabs)
{
    TMainWindowFixture f({}, "ShowMemoryDb=\"False\"");
    TKvFormMain &form = *f.Form;
    QMenu *scripts = form.Item("N37")->menu();
    ASSERT_NE(scripts, nullptr);
    QStringList captions;
    for (QAction *a : scripts->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"新建辅助脚本公共库", "新建辅助脚本"}));
    // Each triggered item must open a script tab, make it current and caption it with the item's
    // own text.
    for (QAction *a : scripts->actions()) {
        a->trigger();
        auto *e = qobject_cast<TFrameSqlEditor *>(form.bsSkinPageControl1->currentWidget());
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->IsSqlMode);
        EXPECT_EQ(form.bsSkinPageControl1->tabText(form.bsSkinPageControl1->currentIndex()), a->text());
    }
}

TEST(EditorTabs, ChangeQueryDbWrapsAndFollowsTheCombo)
{
    TEditors t;
    TKvSqliteConPool &pool = t.Form.Pool();
    TFrameSqlEditor *e = t.Sql("select 1");
    // Starting from the memory database, the first switch must land on Dbs(0).
    e->SetQueryDb(pool.MemoryDb());
    struct {
        const char *name;
        TKvSqliteDataBase *expected;
    } const steps[] = {{"memory to the first", pool.Dbs(0)},
                       {"first to second", pool.Dbs(1)},
                       {"last wraps", pool.Dbs(0)}};
    // Each click moves to the next registered database, wrapping from the last back to the first,
    // and the combo's text follows the editor's query database.
    for (const auto &s : steps) {
        t.Form.NChangeQueryDbClick();
        EXPECT_EQ(e->QueryDb(), s.expected) << s.name;
        EXPECT_EQ(t.Form.bsSkinComboBoxEx1->currentText().toStdString(), s.expected->DbName()) << s.name;
    }
    // Index 0 of the combo is the memory database; the change handler is called directly after
    // setting the index.
    t.Form.bsSkinComboBoxEx1->setCurrentIndex(0);
    t.Form.bsSkinComboBoxEx1Change();
    EXPECT_EQ(e->QueryDb(), pool.MemoryDb());
}

TEST(SqlRun, LogLinesAndPanelsInBothModes)
{
    // Statements are split at ';'. The line break inside the second statement is kept, and so is
    // the space before "insert". "where i < 3" returns the two rows 1 and 2. The failed statement
    // logs its quoted error and its failure time.
    const std::string expected =
        "--********T开始执行********--\n"
        "    执行语句：\ncreate table x(a)\n    命令执行成功，耗时：N(毫秒)\n" +
        Sep + "    执行语句：\nselect i from seven\nwhere i < 3\n    返回2条记录，耗时：N(毫秒)\n" + Sep +
        "    执行语句：\n insert into nope values(1)\n'no such table: nope\n执行失败，耗时：N毫秒'\n" + Sep +
        "--********执行结束********--\n";
    for (bool worker : {false, true}) {
        TEditors t;
        t.SetWorkerMode(worker);
        TFrameSqlEditor *e = t.Sql("create table x(a);\nselect i from seven\nwhere i < 3; insert into nope values(1)");
        TModalScript script;
        // One box is expected: the error of the failed insert.
        script.AcceptBox();
        e->StartRun();
        WaitForRunEnd(e);
        EXPECT_EQ(Normalised(e->CodeEditInfo->text()), expected) << "worker " << worker;
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Text, "no such table: nope");
        // The one result grid fills the box; the failed last statement took its splitter away.
        EXPECT_EQ(e->PanelHeights.size(), 1);
        EXPECT_EQ(e->LastSplitter, nullptr);
        EXPECT_EQ(e->ScrollBox1->findChildren<QWidget *>("ResultSplitter").size(), 0);
        EXPECT_EQ(e->bsSkinPageControl1->currentIndex(), 0);
        EXPECT_TRUE(t.Enabled("TbtnRunSql"));
        EXPECT_FALSE(t.Enabled("TbtnStopRun"));
        // The table made by the first statement stays, and it is empty, even though a later
        // statement failed.
        EXPECT_EQ(testsupport::Sqlite3Shell(t.File, "select count(*) from x;"), "0\n");
    }
}

// Scripts whose statement ends the engine alone gets right, each run in the editor (both modes) and fed to
// the sqlite3 shell: both leave the same database. (The shell drops the CR of a CR LF line end from what it
// stores; the editor stores the text as it stands, so stored bodies here end their lines with LF.)
TEST(SqlRun, ScriptsLeaveWhatTheShellLeaves)
{
    const std::string base = "CREATE TABLE queue(id, name); INSERT INTO queue VALUES(1, 'a'), (2, 'b'), (3, 'c');"
                             "CREATE TABLE log(msg); INSERT INTO log VALUES('old'); CREATE TABLE t(begin, end);"
                             "INSERT INTO t VALUES(1, 2);";
    struct {
        const char *name;
        std::string script;
        size_t statements;
    } const cases[] = {
        {"a trigger body with a column named end",
         "CREATE TABLE q(id, end);\r\nCREATE TRIGGER g AFTER INSERT ON q BEGIN\n  UPDATE q SET end = 1 WHERE id = NEW.id;\n"
         "  DELETE FROM queue WHERE id = NEW.id;\nEND;\r\nINSERT INTO q VALUES(1, 0);",
         3},
        {"begin used as a name", "UPDATE t SET begin = 'x;y';\nDELETE FROM log;", 2},
        {"a lone CR in a line comment",
         "DELETE FROM queue WHERE id = 1; -- note\r DELETE FROM log;\nINSERT INTO log VALUES('after');", 2},
        {"names with $",
         "CREATE TABLE d(a$b, end$);\nINSERT INTO d VALUES(';', 'x');\n"
         "CREATE TRIGGER h AFTER INSERT ON d BEGIN UPDATE d SET end$ = 'y;' WHERE a$b = NEW.a$b; END;\n"
         "INSERT INTO d VALUES('k', 'z');",
         4},
        {"strings and quoted names holding ;",
         "CREATE TABLE \"a;b\"([c;d], `e;f`, \"g\"\";\");\nINSERT INTO \"a;b\" VALUES('1;2', 'it''s;', '--;');\n"
         "INSERT INTO log VALUES('/*;*/');",
         3},
        {"case in a trigger body",
         "CREATE TRIGGER c AFTER INSERT ON log BEGIN\n INSERT INTO queue VALUES(CASE WHEN NEW.msg = 'x' THEN 10 ELSE 11 END, 'case;');\n"
         "END;\nINSERT INTO log VALUES('x');",
         2},
        {"a failing statement and the next one", "INSERT INTO nope VALUES(1);\nDELETE FROM queue WHERE id = 2;", 2},
        {"a transaction ended by END", "BEGIN;\nINSERT INTO log VALUES('in');\nEND;\nselect end from t", 4},
    };
    for (bool worker : {false, true}) {
        for (const auto &c : cases) {
            TEditors t;
            // Each case starts from a fresh window; the base tables are written through the shell
            // and then copied, so both databases start alike.
            testsupport::Sqlite3Shell(t.File, base);
            t.SetWorkerMode(worker);
            const std::string shellDb = t.Dir.File("shell.db"), script = t.Dir.File("script.sql");
            std::filesystem::copy_file(t.File, shellDb);
            std::ofstream(script, std::ios::binary) << c.script;
            // Without -bail the shell goes on after a failing statement, as the failing case
            // needs; the shell works on the copy and the editor on the original.
            testsupport::RunCommand("sqlite3 -batch " + testsupport::ShellQuote(shellDb) + " < " +
                                    testsupport::ShellQuote(script) + " 2>&1");
            TFrameSqlEditor *e = t.Sql(QString::fromStdString(c.script));
            TModalScript boxes;
            boxes.AcceptBox();
            e->StartRun();
            WaitForRunEnd(e);
            // The expected counts show where the splitting must and must not cut. In the END case,
            // END closes the transaction and is its own statement, giving BEGIN, INSERT, END and
            // select: 4.
            EXPECT_EQ(e->Statements.size(), c.statements) << c.name << ", worker " << worker;
            EXPECT_EQ(testsupport::Sqlite3Shell(t.File, ".dump"), testsupport::Sqlite3Shell(shellDb, ".dump"))
                << c.name << ", worker " << worker;
        }
    }
}

// The default mode runs on the GUI thread: while a long statement runs, the status-bar clock goes on and
// is painted, and the stop button ends the statement (how soon: bench_ui_SqlStopBench).
TEST(SqlRun, ALongStatementInTheDefaultModeKeepsTheWindowAnsweringAndStops)
{
    TEditors t;
    t.SetWorkerMode(false);
    t.Form.show();
    auto *clock = t.Form.findChild<QLabel *>("StatusPanel4");
    ASSERT_NE(clock, nullptr);
    // Counts paint events on the clock label and returns false, so each paint still reaches the
    // label.
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            Count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    clock->installEventFilter(&paints);
    QToolButton *stop = nullptr;
    // Finds the tool button that shows the stop action; if several toolbars show it, the last one
    // found is kept.
    for (QToolBar *bar : t.Form.findChildren<QToolBar *>())
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(t.Form.Item("TbtnStopRun"))))
            stop = b;
    ASSERT_NE(stop, nullptr);
    TFrameSqlEditor *e = t.Sql(QString(LongCount) + "; select 2");
    // Driven from a timer, which fires only while the run lets the window take events: once the log shows
    // the statement running, wait for the clock to change and be painted, then press stop.
    int paintsAtStart = -1;
    QString clockAtStart;
    bool pressed = false;
    QTimer driver;
    driver.setInterval(10);
    // Stages of the timer: wait until the run is in its first statement; on that tick record the
    // clock text and paint count; then click stop once, only after both the clock text and the
    // paint count have changed.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (pressed || !e->Running() || !e->CodeEditInfo->text().contains("执行语句"))
            return;
        if (paintsAtStart < 0) {
            paintsAtStart = paints.Count;
            clockAtStart = clock->text();
            return;
        }
        if (clock->text() == clockAtStart || paints.Count == paintsAtStart)
            return;
        pressed = true;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    driver.start();
    e->StartRun();
    WaitForRunEnd(e);
    ASSERT_TRUE(pressed);
    ExpectStoppedInLongCount(e);
    EXPECT_FALSE(t.Enabled("TbtnStopRun"));
}

// While a statement runs, the default mode already shows the grid of the one before it; worker mode leaves
// the editor as the run found it, and its statements, grid and log arrive together at the end.
TEST(SqlRun, WhatARunMadeReachesTheEditorAsItsModeSays)
{
    for (bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "worker" : "main");
        TEditors t;
        t.SetWorkerMode(worker);
        // Four statements; the run is stopped in the third, so the create, select 1 and LongCount
        // statements are recorded, only select 1 gives a query, and one panel shows.
        TFrameSqlEditor *e = t.Sql(QString("create table w(a); select 1 as one; ") + LongCount + "; select 2");
        auto panels = [e] { return e->ScrollBox1->findChildren<QWidget *>("ResultPanel").size(); };
        if (worker) {
            e->StartRun();
            // The table is there for another process once the worker has gone past the first statement.
            ASSERT_TRUE(WaitUntil([&] {
                return testsupport::Sqlite3Shell(t.File, "select count(*) from sqlite_master where name = 'w';") ==
                       "1\n";
            }));
            EXPECT_TRUE(e->Running());
            EXPECT_TRUE(e->Statements.empty());
            EXPECT_TRUE(e->Queries.empty());
            EXPECT_EQ(panels(), 0);
            EXPECT_EQ(e->CodeEditInfo->text(), "");
            e->StopRun();
        } else {
            // The run pumps the window from inside the long statement: the timer looks from there.
            bool runningWithGrid = false;
            // Fires from inside the long count's progress ticks once the grid of select 1 is
            // shown, which proves the grid arrived while the run still went on.
            TWhen stop([&] { return TLiteProgress::InTick() && panels() == 1; },
                       [&] {
                           runningWithGrid = e->Running();
                           e->StopRun();
                       });
            e->StartRun();
            WaitForRunEnd(e);
            EXPECT_TRUE(runningWithGrid);
        }
        // In worker mode StopRun may return before the run ends, so the end is waited for again;
        // in the default mode the run has already ended.
        WaitForRunEnd(e);
        ExpectStoppedInLongCount(e);
        EXPECT_EQ(e->Statements.size(), 3u);
        EXPECT_EQ(e->Queries.size(), 1u);
        EXPECT_EQ(panels(), 1);
    }
}

// A failed statement's time is the statement's, not the time its error box stayed open: a timed box would
// make the logged time at least the time the test held it. The box is held longer than the whole run took
// until it showed, which the statement's own time cannot exceed however slow the machine.
TEST(SqlRun, AFailedStatementIsTimedWithoutItsErrorBox)
{
    TEditors t;
    t.SetWorkerMode(false);
    TFrameSqlEditor *e = t.Sql("insert into nope values(1)");
    TModalScript script;
    QElapsedTimer run, open;
    qint64 beforeBox = -1;
    QMessageBox *box = nullptr;
    script.On<QMessageBox>([&](QMessageBox *b) {
        box = b;
        beforeBox = run.elapsed();
        open.start();
    });
    qint64 held = -1;
    // Closes the box only after max(1500, time before the box + 2) ms. For example, a box shown 40
    // ms into the run is held at least 1500 ms. The statement's own time cannot exceed the 40 ms,
    // so the logged time must stay below held.
    TWhen closeLate([&] { return box && open.elapsed() >= std::max<qint64>(1500, beforeBox + 2); },
                    [&] {
                        held = open.elapsed();
                        box->buttons().front()->click();
                    });
    run.start();
    e->StartRun();
    WaitForRunEnd(e);
    ASSERT_TRUE(closeLate.Done());
    const QRegularExpressionMatch m = QRegularExpression("执行失败，耗时：(\\d+)毫秒").match(e->CodeEditInfo->text());
    ASSERT_TRUE(m.hasMatch()) << e->CodeEditInfo->text().toStdString();
    EXPECT_LT(m.captured(1).toLongLong(), held);
}

TEST(SqlRun, TheStopButtonIsEnabledOnlyWhileARunGoes)
{
    TEditors t;
    t.SetWorkerMode(true);
    TFrameSqlEditor *e = t.Sql(LongCount);
    EXPECT_TRUE(t.Enabled("TbtnRunSql"));
    EXPECT_FALSE(t.Enabled("TbtnStopRun"));
    // N16 follows the stop button's state.
    EXPECT_FALSE(t.Enabled("N16"));
    e->StartRun();
    EXPECT_TRUE(t.Enabled("TbtnStopRun"));
    EXPECT_TRUE(t.Enabled("N16"));
    t.Form.TbtnStopRunClick();
    WaitForRunEnd(e);
    EXPECT_FALSE(t.Enabled("TbtnStopRun"));
    EXPECT_FALSE(t.Enabled("N16"));
}

TEST(SqlRun, PanelHeightsAndTheLastPanel)
{
    TEditors t;
    TFrameSqlEditor *e = t.Sql("select * from seven; select * from seven where i < 3");
    e->StartRun();
    WaitForRunEnd(e);
    ASSERT_EQ(e->PanelHeights.size(), 2);
    // The first panel is stored as 120 high. The last panel holds fewer rows and gets a smaller
    // stored height, but its maximum height is unbounded.
    EXPECT_EQ(e->PanelHeights[0], "120");
    EXPECT_LT(e->PanelHeights[1].toInt(), 120);
    const auto panels = e->ScrollBox1->findChildren<QWidget *>("ResultPanel");
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->height(), 120);
    const auto splitters = e->ScrollBox1->findChildren<QWidget *>("ResultSplitter");
    ASSERT_EQ(splitters.size(), 1);
    // The splitters between panels are 2 pixels high.
    EXPECT_EQ(splitters[0]->height(), 2);
    EXPECT_EQ(e->LastPanel, panels[1]);
    EXPECT_EQ(e->LastPanel->maximumHeight(), QWIDGETSIZE_MAX);

    // Only the selection runs; a text without results shows the messages page.
    e->CodeEdit->setText("select 1; create table y(a)");
    e->CodeEdit->setSelection(0, 10, 0, 28);
    e->StartRun();
    WaitForRunEnd(e);
    EXPECT_EQ(e->Statements, (std::vector<std::string>{"create table y(a)"}));
    // Page 1 is the messages page, shown because the run produced no result grid.
    EXPECT_EQ(e->bsSkinPageControl1->currentIndex(), 1);
    EXPECT_TRUE(e->ScrollBox1->findChildren<QWidget *>("ResultPanel").isEmpty());
}

// A wide one-row result that is not the last shows its row above its horizontal scroll bar.
TEST(SqlRun, AWideOneRowResultShowsItsRowAboveItsScrollBar)
{
    TEditors t;
    t.Form.show();
    std::string wide = "select 1";
    // Builds a one-row select of 30 columns, wide enough to need a horizontal scroll bar.
    for (int i = 2; i <= 30; ++i)
        wide += ", 'value " + std::to_string(i) + "' as column_" + std::to_string(i);
    TFrameSqlEditor *e = t.Sql(QString::fromStdString(wide + "; select * from seven"));
    e->StartRun();
    WaitForRunEnd(e);
    const auto grids = e->ScrollBox1->findChildren<TKvDBGrid *>("ResultGrid");
    ASSERT_EQ(grids.size(), 2);
    TKvDBGrid *grid = grids[0];
    // The layout settles after the window is shown, so the check waits until the scroll bar is
    // visible.
    ASSERT_TRUE(WaitUntil([grid] { return grid->horizontalScrollBar()->isVisible(); }));
    const QRect row = grid->visualRect(grid->model()->index(0, 0));
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), grid->viewport()->height());
}

// A long batch in one transaction, in both modes: each statement logged once and in order, the log whole
// however often the default mode showed it while running, and the next run's log in place of it.
TEST(SqlRun, ALongBatchLogsEveryStatementInOrder)
{
    // 3000 inserts plus BEGIN and COMMIT give 3002 statements; with the seven starting rows the
    // table ends with 3007.
    constexpr int count = 3000;
    auto logged = [](const std::string &statement) {
        return "    执行语句：\n" + statement + "\n    命令执行成功，耗时：N(毫秒)\n" + Sep;
    };
    std::string sql = "BEGIN;\n", expected = "--********T开始执行********--\n" + logged("BEGIN");
    for (int i = 1; i <= count; ++i) {
        const std::string insert = "insert into seven values(" + std::to_string(i) + ")";
        sql += insert + ";\n";
        expected += logged(insert);
    }
    sql += "COMMIT;\n";
    expected += logged("COMMIT") + "--********执行结束********--\n";
    for (bool worker : {false, true}) {
        TEditors t;
        t.SetWorkerMode(worker);
        TFrameSqlEditor *e = t.Sql("");
        RunText(e, sql);
        EXPECT_EQ(Normalised(e->CodeEditInfo->text()), expected) << "worker " << worker;
        EXPECT_EQ(e->Statements.size(), count + 2u);
        EXPECT_EQ(testsupport::Sqlite3Shell(t.File, "select count(*) from seven;"), std::to_string(count + 7) + "\n");
        // A later run's log replaces the earlier one entirely.
        RunText(e, "delete from seven");
        EXPECT_EQ(Normalised(e->CodeEditInfo->text()),
                  "--********T开始执行********--\n" + logged("delete from seven") + "--********执行结束********--\n");
    }
}

// Many result grids, each reading its own statement's rows; the next run replaces them all, and a tab
// closed with many of them frees them, after which the database closes.
TEST(SqlRun, ManyResultGridsGoWithTheNextRunAndWithTheirTab)
{
    constexpr int count = 200;
    std::string sql;
    // Statement i returns i, and the editor stores i in its panel's tag property, so each grid's
    // first cell must equal its panel's tag.
    for (int i = 0; i < count; ++i)
        sql += "select " + std::to_string(i) + " as n;\n";
    auto shown = [](QWidget *panel) {
        auto *grid = panel->findChild<TKvDBGrid *>("ResultGrid");
        return grid ? grid->model()->index(0, 0).data().toString() : QString();
    };
    for (bool worker : {false, true}) {
        TEditors t;
        t.SetWorkerMode(worker);
        TFrameSqlEditor *e = t.Sql("");
        RunText(e, sql);
        auto panels = e->ScrollBox1->findChildren<QWidget *>("ResultPanel");
        ASSERT_EQ(panels.size(), count);
        // Each pair of neighbouring panels has one splitter between them, so 200 panels have 199.
        EXPECT_EQ(e->ScrollBox1->findChildren<QWidget *>("ResultSplitter").size(), count - 1);
        EXPECT_EQ(e->Queries.size(), size_t(count));
        for (QWidget *panel : panels)
            EXPECT_EQ(shown(panel), QString::number(panel->property("tag").toInt()));
        EXPECT_EQ(e->LastPanel->property("tag").toInt(), count - 1);

        RunText(e, "select 'next'; select 'last'");
        panels = e->ScrollBox1->findChildren<QWidget *>("ResultPanel");
        ASSERT_EQ(panels.size(), 2);
        EXPECT_EQ(shown(panels[0]), "next");
        EXPECT_EQ(shown(panels[1]), "last");
        EXPECT_EQ(e->Queries.size(), 2u);
        EXPECT_EQ(e->ScrollBox1->findChildren<QWidget *>("ResultSplitter").size(), 1);

        RunText(e, sql);
        QPointer<TFrameSqlEditor> tab(e);
        {
            TModalScript script;
            // Closing asks first about the changed text; answering 否 closes the tab without
            // keeping the text.
            script.Answer("否");
            t.Form.bsSkinPageControl1Close(t.Form.bsSkinPageControl1->indexOf(e));
        }
        ASSERT_EQ(t.Form.bsSkinPageControl1->indexOf(e), -1);
        // The tab is freed through deferred deletion, so posted DeferredDelete events are
        // delivered before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(tab.isNull());
        // Once the tab and its grids are gone, the database must close and report itself inactive.
        t.Db->Close();
        EXPECT_FALSE(t.Db->Active());
    }
}

TEST(SqlRun, StopInterruptsALongStatementAndTheComboRefusesMeanwhile)
{
    TEditors t;
    t.SetWorkerMode(true);
    TFrameSqlEditor *e = t.Sql(QString(LongCount) + "; select 2");
    e->StartRun();
    ASSERT_TRUE(e->Running());
    EXPECT_FALSE(t.Enabled("TbtnRunSql"));
    EXPECT_TRUE(t.Enabled("TbtnStopRun"));
    {
        TModalScript script;
        // Both the combo change and the switch item are refused with the same box, and the query
        // database stays Db.
        script.AcceptBox().AcceptBox();
        t.Form.bsSkinComboBoxEx1->setCurrentIndex(0);
        t.Form.bsSkinComboBoxEx1Change();
        t.Form.NChangeQueryDbClick();
        ASSERT_EQ(script.Boxes.size(), 2u);
        EXPECT_EQ(script.Boxes[0].Text, "正在执行命令语句，不可切换数据库！ ");
        EXPECT_EQ(script.Boxes[1].Text, "正在执行命令语句，不可切换数据库！ ");
        EXPECT_EQ(e->QueryDb(), t.Db);
    }
    t.Form.TbtnStopRunClick();
    WaitForRunEnd(e);
    ExpectStoppedInLongCount(e);
    EXPECT_TRUE(t.Enabled("TbtnRunSql"));
}

TEST(SqlRun, ClosingARunningTabAsksToStopFirst)
{
    TEditors t;
    t.SetWorkerMode(true);
    TFrameSqlEditor *e = t.Sql(LongCount);
    QTabWidget *pages = t.Form.bsSkinPageControl1;
    e->StartRun();
    // First 否 keeps the tab and the run going; then 是 stops the run and closes the tab, which
    // leaves only the welcome page.
    for (const char *answer : {"否", "是"}) {
        TModalScript script;
        // The changed text is asked about first; its text is not kept.
        script.Answer("否").Answer(answer);
        t.Form.bsSkinPageControl1Close(pages->indexOf(e));
        EXPECT_EQ(script.Pending(), 0u);
        if (std::string(answer) == "否") {
            EXPECT_EQ(pages->indexOf(e), 1);
            EXPECT_TRUE(e->Running());
        }
    }
    EXPECT_EQ(pages->count(), 1);
}

// While a run works on the window's thread, a tab's close button is not ignored without a word: the
// running tab's offers to stop the run, another tab's says to wait. Clicked as the mouse does.
TEST(SqlRun, CloseButtonsDuringARunInTheDefaultModeSayWhy)
{
    TEditors t;
    t.SetWorkerMode(false);
    t.Form.show();
    TFrameSqlEditor *other = t.Sql("select 1");
    TFrameSqlEditor *e = t.Sql(QString(LongCount) + "; select 2");
    // Marks both texts unmodified, so closing asks no changed-text question and only the two run
    // boxes appear.
    e->SetTextUnmodified();
    other->SetTextUnmodified();
    QTabWidget *pages = t.Form.bsSkinPageControl1;
    auto closeButton = [pages](QWidget *page) {
        return pages->tabBar()->tabButton(pages->indexOf(page), QTabBar::RightSide);
    };
    TModalScript script;
    // AcceptBox answers the other tab's wait notice, and 是 answers the running tab's stop
    // question.
    script.AcceptBox().Answer("是");
    // Clicked from inside the run, which pumps the window from the engine's call-backs.
    TWhen clickOther([] { return TLiteProgress::InTick(); },
                     [&] { QTest::mouseClick(closeButton(other), Qt::LeftButton); });
    // Clicks the running tab's own close button only after the other tab's notice has been
    // answered.
    TWhen clickOwn([&] { return script.Boxes.size() == 1; },
                   [&] { QTest::mouseClick(closeButton(e), Qt::LeftButton); });
    e->StartRun();
    WaitForRunEnd(e);
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[0].Text, "正在执行命令语句，请等待结束或停止后再关闭此页！");
    EXPECT_EQ(script.Boxes[1].Text, "正在执行命令语句，此页暂时不能关闭。是否停止？");
    ExpectStoppedInLongCount(e);
    // Both tabs stay; once the run has ended, the close button closes.
    EXPECT_GE(pages->indexOf(other), 0);
    EXPECT_GE(pages->indexOf(e), 0);
    QTest::mouseClick(closeButton(e), Qt::LeftButton);
    EXPECT_EQ(pages->indexOf(e), -1);
}

// The message pane is the program's log: typing into it changes nothing.
TEST(SqlRun, TheMessagePaneRefusesTyping)
{
    TEditors t;
    TFrameSqlEditor *e = t.Sql("select 1");
    RunText(e, "select 1");
    const QString log = e->CodeEditInfo->text();
    // Typed text, Return and Backspace must all leave the log as it was.
    QTest::keyClicks(e->CodeEditInfo, "typed");
    QTest::keyClick(e->CodeEditInfo, Qt::Key_Return);
    QTest::keyClick(e->CodeEditInfo, Qt::Key_Backspace);
    EXPECT_EQ(e->CodeEditInfo->text(), log);
    EXPECT_TRUE(e->CodeEditInfo->isReadOnly());
}

TEST(SqlRun, DatabasesClosedOrUnregisteredAreToldAndNothingRuns)
{
    TEditors t;
    TFrameSqlEditor *e = t.Sql("create table z(a)");
    TModalScript script;
    script.AcceptBox().AcceptBox();
    // With the current database closed, the first StartRun is refused with a box. Then the editor
    // switches to the second database, which is unregistered, and the next StartRun is refused
    // with another box.
    t.Form.MenuCloseDbClick();
    e->StartRun();
    TKvSqliteDataBase *second = t.Form.Pool().Dbs(1);
    e->SetQueryDb(second);
    ASSERT_TRUE(t.Form.Pool().UnRegisterDb(second));
    e->StartRun();
    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[0].Text, "查询数据库已关闭，请先打开数据库！");
    EXPECT_EQ(script.Boxes[1].Text, "查询数据库已被注销，请重新选择数据库！");
    EXPECT_FALSE(e->Running());
}

TEST(SqlRun, AnalysisLogsEachStatement)
{
    TEditors t;
    TFrameSqlEditor *e = t.Sql("select * from seven;\nselect * from nope");
    e->AnalyzeStatements();
    const std::string sep = "/*" + std::string(54, '-') + "*/\n";
    EXPECT_EQ(Normalised(e->CodeEditInfo->text()),
              "--********T********--\n  开始分析语句：\nselect * from seven\n" + std::string(16, ' ') +
                  "语句信息分析成功！" + std::string(18, ' ') + "\n" + sep +
                  "  开始分析语句：\nselect * from nope\n'no such table: nope',发现错误\n" + sep +
                  "--********分析结束********--\n");
    EXPECT_EQ(e->bsSkinPageControl1->currentIndex(), 1);
}

TEST(SqlEditor, FindAgainWithF3AndReplaceAfterCtrlH)
{
    TEditors t;
    TFrameSqlEditor *e = t.Sql("select 1;\r\nselect 2;");
    int line = 0, index = 0;
    e->CodeEditKeyDown(Qt::Key_F3, Qt::NoModifier); // no search yet: nothing
    EXPECT_FALSE(e->CodeEdit->hasSelectedText());
    e->CodeEditKeyDown(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(e->FIndDialog1->isVisible());
    // LastSearch records which dialog F3 repeats: Find here, Replace after Ctrl+H.
    EXPECT_EQ(e->LastSearch, "Find");
    e->FIndDialog1->SetFindText("SELECT");
    // Searching "SELECT" selects "select", so this search ignores case.
    e->FIndDialog1Find();
    EXPECT_EQ(e->CodeEdit->selectedText(), "select");
    e->CodeEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    e->CodeEditKeyDown(Qt::Key_F3, Qt::NoModifier);
    e->CodeEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    {
        TModalScript script;
        script.AcceptBox();
        e->CodeEditKeyDown(Qt::Key_F3, Qt::NoModifier);
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Text, "全部查找完成！");
    }
    EXPECT_FALSE(e->CodeEdit->hasSelectedText());
    e->CodeEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line * 100 + index, 0);

    e->CodeEditKeyDown(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(e->LastSearch, "Replace");
    e->ReplaceDialog1->SetFindText("select");
    e->ReplaceDialog1->SetReplaceText("SELECT");
    e->ReplaceDialog1->SetOptions({true, true});
    // F3 after Ctrl+H repeats the replace once, turning only the first "select" into "SELECT".
    e->CodeEditKeyDown(Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(e->CodeEdit->text(), "SELECT 1;\r\nselect 2;");
    // With replace all set, every "2" becomes "22"; the text holds only one.
    e->ReplaceDialog1->SetReplaceAll(true);
    e->ReplaceDialog1->SetFindText("2");
    e->ReplaceDialog1->SetReplaceText("22");
    e->ReplaceDialog1Replace();
    EXPECT_EQ(e->CodeEdit->text(), "SELECT 1;\r\nselect 22;");
    e->FIndDialog1->hide();
    e->ReplaceDialog1->hide();
}

// Reads the whole file as raw bytes, so line ends and a BOM survive for comparison.
std::string Bytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines typed into a new text end in LF; a file keeps its own line ends, typed and pasted lines
// included; the engine gets a typed statement's lines as typed (a trigger's stored text has no CR).
TEST(SqlEditor, LineEndsAreTheFilesOrLfForNewText)
{
    TEditors t;
    // Presses Return before each line, so each line starts on a new line after the text already
    // there.
    auto typeLines = [](TFrameSqlEditor *e, const QStringList &lines) {
        for (const QString &line : lines) {
            QTest::keyClick(e->CodeEdit, Qt::Key_Return);
            QTest::keyClicks(e->CodeEdit, line);
        }
    };
    TFrameSqlEditor *fresh = t.Sql("");
    QTest::keyClicks(fresh->CodeEdit, "select 1;");
    typeLines(fresh, {"select 2;"});
    EXPECT_EQ(fresh->CodeEdit->text(), "select 1;\nselect 2;");

    const struct {
        const char *Name, *Content, *After;
    } files[] = {
        {"lf.sql", "select 1;\nselect 2;\n", "select 1;\nselect 2;\nselect 3;\nx\ny;"},
        {"crlf.sql", "select 1;\r\nselect 2;\r\n", "select 1;\r\nselect 2;\r\nselect 3;\r\nx\r\ny;"},
        {"cr.sql", "select 1;\rselect 2;\r", "select 1;\rselect 2;\rselect 3;\rx\ry;"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.Name);
        const std::string path = t.Dir.File(f.Name);
        std::ofstream(path, std::ios::binary) << f.Content;
        TFrameSqlEditor *e = t.Sql("");
        e->LoadFile(QString::fromStdString(path));
        // Ctrl+End moves the cursor to the end of the loaded text before typing.
        QTest::keyClick(e->CodeEdit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(e->CodeEdit, "select 3;");
        QApplication::clipboard()->setText("\nx\r\ny");
        e->CodeEdit->paste();
        QTest::keyClicks(e->CodeEdit, ";");
        ASSERT_TRUE(e->SaveSql());
        EXPECT_EQ(Bytes(path), f.After);
    }

    TFrameSqlEditor *trigger = t.Sql("");
    QTest::keyClicks(trigger->CodeEdit, "create table lt(a);");
    typeLines(trigger, {"create trigger lg after insert on lt begin", "  select 1;", "end;"});
    trigger->StartRun();
    WaitForRunEnd(trigger);
    // instr gives 0 for no CR and a true 1 for an LF in the stored trigger text, hence "0|1".
    EXPECT_EQ(testsupport::Sqlite3Shell(
                  t.File, "select instr(sql, char(13)), instr(sql, char(10)) > 0 from sqlite_master where name = 'lg'"),
              "0|1\n");
}

TEST(SqlEditor, FilesKeepTheirEncodingNewOnesAreUtf8WithABom)
{
    TEditors t;
    const std::string gbk = t.Dir.File("旧.b.sql");
    // The file is written in GBK through iconv. Its tab caption "旧" is the file name up to its
    // first dot.
    testsupport::RunCommand("printf 'select \"中文\";' | iconv -f UTF-8 -t GBK > " + testsupport::ShellQuote(gbk));
    TFrameSqlEditor *e = t.Sql("");
    e->LoadFile(QString::fromStdString(gbk));
    EXPECT_EQ(e->CodeEdit->text(), "select \"中文\";");
    QTabWidget *pages = t.Form.bsSkinPageControl1;
    EXPECT_EQ(pages->tabText(pages->indexOf(e)), "旧");
    e->CodeEdit->append(" -- 改");
    // Saving an existing file keeps its GBK encoding, checked by converting it back to UTF-8.
    e->SaveSql();
    EXPECT_EQ(testsupport::RunCommand("iconv -f GBK -t UTF-8 " + testsupport::ShellQuote(gbk)),
              "select \"中文\"; -- 改");

    // A new text goes through the save dialog and is written as UTF-8 with a BOM.
    TFrameSqlEditor *n = t.Sql("select '新';");
    const std::string fresh = t.Dir.File("noext");
    {
        // Only the file dialog is handled: the runner waits for its listing, types the path and
        // presses open. Any other dialog runs normally.
        TKvModalRunnerScope runner([&](QDialog &d) {
            auto *f = qobject_cast<TKvDialogFrm *>(&d);
            if (!f)
                return d.exec();
            f->FileListView->WaitForListing();
            f->SetTypedName(QString::fromStdString(fresh));
            f->OpenButtonClick();
            return f->result();
        });
        n->CodeEditKeyDown(Qt::Key_S, Qt::ControlModifier);
    }
    // EF BB BF is the UTF-8 byte order mark; the name without an extension is kept as typed.
    EXPECT_EQ(Bytes(fresh), "\xEF\xBB\xBFselect '新';");
    EXPECT_EQ(pages->tabText(pages->indexOf(n)), "");
    EXPECT_EQ(n->FileName.toStdString(), fresh);
}

} // namespace

namespace {

TEST(ScriptEditor, SearchDirsAsDelimitedText)
{
    // Paths are split at ';'. A double-quoted entry may hold ';' and spaces, and "" inside quotes
    // stands for one quote. Unquoted spaces split too, so "/a b;/c" gives three entries. A
    // trailing ';' adds an empty entry, and an empty text gives no entries.
    struct {
        QString dirs;
        QStringList path;
    } const cases[] = {
        {"/a;/b", {"/a", "/b"}},
        {"", {}},
        {"/a;", {"/a", ""}},
        {"\"/my dir\";/b", {"/my dir", "/b"}},
        {"\"/q\"\"x\";/b", {"/q\"x", "/b"}},
        {"/a b;/c", {"/a", "b", "/c"}},
        {"\"/x;y\"", {"/x;y"}},
    };
    TFrameSqlEditor e;
    for (const auto &c : cases) {
        e.SetSearchDirs(c.dirs);
        EXPECT_EQ(e.SearchPath, c.path) << c.dirs.toStdString();
    }
}

} // namespace
