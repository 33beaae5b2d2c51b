// Commands that cannot be undone ask first, through the tree's context menu as a user reaches them:
// "否" (the default) changes nothing, "是" acts. The file is read back with the sqlite3 shell.
#include "FileDialogDriver.h"
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "model/AtomicFile.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/KvModal.h"
#include "ui/KvUiHooks.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace uitest;

namespace {

const char *const Schema = "CREATE TABLE t(a); INSERT INTO t VALUES(1),(2);"
                           "CREATE INDEX t_a ON t(a);"
                           "CREATE TRIGGER t_g AFTER UPDATE ON t BEGIN SELECT 1; END;"
                           "CREATE VIEW v AS SELECT a FROM t;";

// A shown window over two databases whose trees look alike; the second one, "乙", is opened and
// every node of it unfolded, so that the menus are reached by clicks.
struct TWindow : TShownWindow {
    std::string First = TMainWindowFixture::MakeDb(Dir, "a.db", Schema);
    std::string File = TMainWindowFixture::MakeDb(Dir, "b.db", Schema);
    TKvTreeNode *DbNode = nullptr;
    TWindow()
    {
        Show({{"甲", First}, {"乙", File}}, "ShowMemoryDb=\"False\" ShowSysTable=\"False\"");
        DbNode = static_cast<TKvTreeNode *>(Form().RootNode()->child(1));
        Form().RootNode()->setExpanded(true);
        DoubleClick(Form(), DbNode);
    }
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
    // The node under the database at the caption path.
    TKvTreeNode *Node(std::initializer_list<const char *> path) { return NodeAt(DbNode, path); }
};

TEST(IrreversibleCommands, AskNamingObjectAndDatabaseAndNoChangesNothing)
{
    const struct Case {
        const char *Item;
        std::initializer_list<const char *> Path;
        const char *Question;
        const char *Read, *Before, *After; // a query and what it reads before and after "是"
        const char *Done; // the message after "是", if any
    } cases[] = {
        {"MenuClearTable",
         {"用户表", "t"},
         "确定要清空数据库“乙”中的表“t”吗？此操作不可撤销。",
         "select count(*) from t;",
         "2\n",
         "0\n",
         "清空表数据成功"},
        {"MenuDelTable",
         {"用户表", "t"},
         "确定要删除数据库“乙”中的表“t”吗？此操作不可撤销。",
         "select count(*) from sqlite_master where name = 't';",
         "1\n",
         "0\n",
         "删除表数据成功"},
        {"MenuDelView",
         {"视图", "v"},
         "确定要删除数据库“乙”中的视图“v”吗？此操作不可撤销。",
         "select count(*) from sqlite_master where name = 'v';",
         "1\n",
         "0\n",
         "操作成功"},
        {"MenuDelTrigger",
         {"用户表", "t", "触发器", "t_g"},
         "确定要删除数据库“乙”中的触发器“t_g”吗？此操作不可撤销。",
         "select count(*) from sqlite_master where name = 't_g';",
         "1\n",
         "0\n",
         "操作成功"},
        {"N10",
         {"用户表", "t", "索引", "t_a"},
         "确定要删除数据库“乙”中的索引“t_a”吗？此操作不可撤销。",
         "select count(*) from sqlite_master where name = 't_a';",
         "1\n",
         "0\n",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Item);
        TWindow w;
        TKvTreeNode *node = w.Node(c.Path);
        ASSERT_NE(node, nullptr);
        {
            TModalScript script;
            script.Answer("否");
            ContextCommand(w.Form(), node, c.Item);
            ASSERT_EQ(script.Boxes.size(), 1u);
            EXPECT_EQ(script.Boxes[0].Text, c.Question);
            EXPECT_EQ(script.Boxes[0].Default, "否");
            EXPECT_EQ(script.Boxes[0].Buttons, 2);
            EXPECT_EQ(w.Shell(c.Read), c.Before);
            EXPECT_EQ(w.Node(c.Path), node);
        }
        TModalScript script;
        script.Answer("是");
        if (c.Done)
            script.AcceptBox();
        ContextCommand(w.Form(), node, c.Item);
        EXPECT_EQ(script.Pending(), 0u);
        ASSERT_EQ(script.Boxes.size(), c.Done ? 2u : 1u);
        if (c.Done) {
            EXPECT_EQ(script.Boxes[1].Text, c.Done);
        }
        EXPECT_EQ(w.Shell(c.Read), c.After);
        // The first database, whose objects have the same names, is untouched.
        EXPECT_EQ(testsupport::Sqlite3Shell(w.First, "select count(*) from t; select count(*) from sqlite_master;"),
                  "2\n4\n");
    }
}

// Restoring asks once the backup file is chosen, naming it and the database.
TEST(IrreversibleCommands, RestoreAsksAfterTheFileIsChosen)
{
    TWindow w;
    const std::string back = w.Dir.File("b.bak");
    const TKvModalRunner typeFile = TypeFile(back);
    {
        TModalScript script;
        script.AcceptBox();
        TKvModalRunnerScope runner(typeFile);
        ContextCommand(w.Form(), w.DbNode, "MenuBackDb");
    }
    ASSERT_EQ(w.Shell("delete from t;"), "");
    for (const char *answer : {"否", "是"}) {
        SCOPED_TRACE(answer);
        TModalScript script;
        script.Answer(answer);
        if (QString(answer) == "是")
            script.AcceptBox();
        TKvModalRunnerScope runner(typeFile);
        ContextCommand(w.Form(), w.DbNode, "MenuRestoreDb");
        ASSERT_GE(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Text, "确定要用备份文件“" + QString::fromStdString(back) +
                                            "”还原数据库“乙”吗？数据库现有的内容将被替换，此操作不可撤销。");
        EXPECT_EQ(script.Boxes[0].Default, "否");
        EXPECT_EQ(w.Shell("select count(*) from t;"), QString(answer) == "是" ? "2\n" : "0\n");
    }
}

} // namespace
