// The tree's table, view, trigger and index commands, the index dialog and the view and trigger editor
// tabs, on a main window over one opened database; results read back with the sqlite3 shell.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "dac/DbQuery.h"
#include "ui/dialogs/FormAddField.h"
#include "ui/dialogs/FormPwd.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/dialogs/FrmCreateTable.h"
#include "ui/dialogs/FrmIndex.h"
#include "ui/KvModal.h"
#include "ui/KvUiHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <functional>

using namespace uitest;

namespace {
// Every TObjects starts from this schema unless a test passes its own: one row in t, so a clear or
// count reads 1 then 0, and one index, one trigger and one view, each named so its node can be
// found. The trigger's body holds the word end inside a string, which the trigger editor test
// expects to read back whole.
const char *const Schema = "CREATE TABLE t(a, b, c);"
                           "INSERT INTO t VALUES(1,2,3);"
                           "CREATE INDEX t_a ON t(a);"
                           "CREATE TRIGGER t_g AFTER UPDATE OF a, b ON t BEGIN SELECT 'the end'; END;"
                           "CREATE VIEW last_orders AS SELECT a AS n FROM t;";

// A main window over the single registered database "o", opened and with its node filled and
// shown, so the folders 用户表 and 视图 exist before any command runs. Hooks and Dir are declared
// before Fixture, so both outlive the window.
struct TObjects {
    TKvUiHooks Hooks;
    testsupport::TempDir Dir;
    std::string File;
    std::unique_ptr<TMainWindowFixture> Fixture;
    TKvTreeNode *DbNode = nullptr;
    explicit TObjects(const std::string &sql = Schema)
    {
        // The hooks are installed before the window is built, so the window uses them from the
        // start.
        SetKvHooks(&Hooks);
        File = TMainWindowFixture::MakeDb(Dir, "o.db", sql);
        // With the memory database hidden, "o" is the root's first and only child, which the next
        // line relies on.
        Fixture = std::make_unique<TMainWindowFixture>(std::vector<TRegEntry>{{"o", File}}, "ShowMemoryDb=\"False\"");
        DbNode = static_cast<TKvTreeNode *>(Form().RootNode()->child(0));
        // The database must be open before FillDatabaseNode reads its objects; the change call
        // then does what a click on the node does.
        DbNode->Data<TKvSqliteDataBase>()->Open();
        Form().FillDatabaseNode(DbNode);
        Form().bsSkinTreeView1Change(DbNode);
    }
    ~TObjects()
    {
        // The window goes first, so it is torn down while the hooks are still set; only then are
        // they cleared.
        Fixture.reset();
        SetKvHooks(nullptr);
    }
    TKvFormMain &Form() { return *Fixture->Form; }
    QTabWidget *Pages() { return Form().bsSkinPageControl1; }
    // The shell opens the file itself, so its answer shows what reached the file and not what the
    // window's connection holds.
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
    // Gives nullptr when no table of that name is under 用户表; the drop table case relies on that.
    TKvTreeNode *TableNode(const QString &name = "t") { return Child(Child(DbNode, "用户表"), name); }
    // A table's folder, filled as a click on it fills it.
    TKvTreeNode *Folder(const QString &caption)
    {
        // A table or folder that already has children is left as it is. An empty one is filled by
        // the same change handler a click runs, so a folder emptied by a drop is read again from
        // the database.
        TKvTreeNode *table = TableNode();
        if (table->childCount() == 0)
            Form().bsSkinTreeView1Change(table);
        TKvTreeNode *folder = Child(table, caption);
        if (folder->childCount() == 0)
            Form().bsSkinTreeView1Change(folder);
        return folder;
    }
    TKvTreeNode *Select(TKvTreeNode *node)
    {
        // The menu commands act on the tree's current item, so each test selects its node first.
        Form().bsSkinTreeView1->setCurrentItem(node);
        return node;
    }
};

// The texts of the boxes the script met, in the order they appeared, for comparison with a case's
// expected messages.
std::vector<QString> Texts(const TModalScript &s)
{
    std::vector<QString> r;
    for (const auto &b : s.Boxes)
        r.push_back(b.Text);
    return r;
}
} // namespace

// Each case builds its own TObjects, so a drop or clear in one case never reaches the next.
TEST(ObjectCommands, EachCommandOnItsNode)
{
    struct Case {
        const char *what;
        std::function<TKvTreeNode *(TObjects &)> node;
        std::function<void(TKvFormMain &)> command;
        int boxes; // message boxes to accept
        std::vector<QString> messages;
        std::string shell, shellAfter; // a statement for the shell and what it reads afterwards
        // Optional check on the tree after the command; nullptr skips it.
        std::function<void(TObjects &)> tree;
    } cases[] = {
        {"refresh table",
         [](TObjects &o) { return o.TableNode(); },
         &TKvFormMain::MenuRefreshTableClick,
         0,
         {},
         "select count(*) from t;",
         "1\n",
         [](TObjects &o) {
             // Refreshing the table gives it its three folders again, in this order.
             EXPECT_EQ(Captions(o.TableNode()), (std::vector<std::string>{"字段", "索引", "触发器"}));
         }},
        {"clear table",
         [](TObjects &o) { return o.TableNode(); },
         &TKvFormMain::MenuClearTableClick,
         2,
         {"确定要清空数据库“o”中的表“t”吗？此操作不可撤销。", "清空表数据成功"},
         "select count(*) from t;",
         "0\n",
         nullptr},
        {"drop table",
         [](TObjects &o) { return o.TableNode(); },
         &TKvFormMain::MenuDelTableClick,
         2,
         {"确定要删除数据库“o”中的表“t”吗？此操作不可撤销。", "删除表数据成功"},
         "select count(*) from sqlite_master where name = 't';",
         "0\n",
         [](TObjects &o) { EXPECT_EQ(o.TableNode(), nullptr); }},
        {"vacuum table",
         [](TObjects &o) { return o.TableNode(); },
         &TKvFormMain::N5Click,
         1,
         {"整理表结构成功"},
         "pragma integrity_check;",
         "ok\n",
         nullptr},
        {"drop view",
         [](TObjects &o) { return Child(Child(o.DbNode, "视图"), "last_orders"); },
         &TKvFormMain::MenuDelViewClick,
         2,
         {"确定要删除数据库“o”中的视图“last_orders”吗？此操作不可撤销。", "操作成功"},
         "select count(*) from sqlite_master where type = 'view';",
         "0\n",
         [](TObjects &o) { EXPECT_TRUE(Captions(Child(o.DbNode, "视图")).empty()); }},
        {"refresh views",
         [](TObjects &o) { return Child(o.DbNode, "视图"); },
         &TKvFormMain::MenuRefreshViewClick,
         0,
         {},
         "select count(*) from sqlite_master where type = 'view';",
         "1\n",
         [](TObjects &o) { EXPECT_EQ(Captions(Child(o.DbNode, "视图")), std::vector<std::string>{"last_orders"}); }},
        {"drop trigger",
         [](TObjects &o) { return Child(o.Folder("触发器"), "t_g"); },
         &TKvFormMain::MenuDelTriggerClick,
         2,
         {"确定要删除数据库“o”中的触发器“t_g”吗？此操作不可撤销。", "操作成功"},
         "select count(*) from sqlite_master where type = 'trigger';",
         "0\n",
         [](TObjects &o) { EXPECT_TRUE(Captions(o.Folder("触发器")).empty()); }},
        {"refresh triggers",
         [](TObjects &o) { return o.Folder("触发器"); },
         &TKvFormMain::MenuRefreshTriggerClick,
         0,
         {},
         "select 1;",
         "1\n",
         [](TObjects &o) { EXPECT_EQ(Captions(o.Folder("触发器")), std::vector<std::string>{"t_g"}); }},
        {"drop index (silent once confirmed)",
         [](TObjects &o) { return Child(o.Folder("索引"), "t_a"); },
         &TKvFormMain::N10Click,
         1,
         {"确定要删除数据库“o”中的索引“t_a”吗？此操作不可撤销。"},
         "select count(*) from sqlite_master where type = 'index';",
         "0\n",
         [](TObjects &o) { EXPECT_TRUE(Captions(o.Folder("索引")).empty()); }},
        {"refresh indexes",
         [](TObjects &o) { return o.Folder("索引"); },
         &TKvFormMain::N27Click,
         0,
         {},
         "select 1;",
         "1\n",
         [](TObjects &o) { EXPECT_EQ(Captions(o.Folder("索引")), std::vector<std::string>{"t_a"}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TObjects o;
        // The node is picked only once the window exists, since the case's lambda reads it from
        // this TObjects.
        o.Select(c.node(o));
        TModalScript script;
        // Boxes are modal, so the accepts are queued before the command runs. A destructive
        // command shows two boxes, its question and then its result; dropping an index shows only
        // the question.
        for (int i = 0; i < c.boxes; ++i)
            script.AcceptBox();
        c.command(o.Form());
        EXPECT_EQ(Texts(script), c.messages);
        // The shell reads the file after the command, proving that the change was written and not
        // just shown.
        EXPECT_EQ(o.Shell(c.shell), c.shellAfter);
        if (c.tree)
            c.tree(o);
    }
}

TEST(ObjectCommands, RenameCreateAndEditTableThroughTheirDialogs)
{
    TObjects o;
    TKvTreeNode *node = o.Select(o.TableNode());
    {
        TModalScript script;
        // The name dialog gets a name with a bracket and a comment marker, so the rename must
        // quote it for the statement to work.
        script.On<TFormPwd>([](TFormPwd *f) {
            EXPECT_EQ(f->windowTitle(), "请输入表名");
            f->bsSkinEdit1->setText("t]--");
            f->bsSkinButton1->click();
        });
        o.Form().MenuReNameTableClick();
    }
    EXPECT_EQ(node->Caption(), "t]--");
    // The row survives the rename under the new name.
    EXPECT_EQ(o.Shell("select * from \"t]--\";"), "1|2|3\n");

    // Edit: the designer renames a column; the node shows the new columns at once.
    {
        // The runner stands in for showing each dialog modally and returns the code the callback
        // gives. Any dialog other than the designer is rejected.
        TKvModalRunnerScope runner([](QDialog &d) {
            if (auto *designer = qobject_cast<TFrmCreateTable *>(&d)) {
                // Selects column a, the first row, and deletes it with button 6.
                designer->bsSkinListView1->setCurrentItem(designer->bsSkinListView1->topLevelItem(0));
                designer->bsSkinButton6Click();
                // Deleting a loses its index, its trigger and the view over it: asked first.
                TModalScript boxes;
                QString question;
                // The question's 是 button is clicked, and the box after it, the result, is
                // accepted.
                boxes.On<QMessageBox>([&](QMessageBox *box) {
                    question = box->text();
                    for (QAbstractButton *b : box->buttons())
                        if (b->text() == "是")
                            b->click();
                });
                boxes.AcceptBox();
                // Button 1 applies the design while the box script above is still in force.
                designer->bsSkinButton1Click();
                EXPECT_TRUE(question.contains("t_a") && question.contains("t_g") && question.contains("last_orders"))
                    << question.toStdString();
                return designer->result();
            }
            return int(QDialog::Rejected);
        });
        // The node is filled anew after the rename before its edit command runs.
        o.Form().bsSkinTreeView1Change(node);
        o.Select(node);
        o.Form().MenuEditTableClick();
    }
    // Column a is gone; b and c keep their values 2 and 3.
    EXPECT_EQ(o.Shell("select * from \"t]--\";"), "2|3\n");
    EXPECT_EQ(Captions(Child(node, "字段")).size(), 2u);
    EXPECT_EQ(node->Data<TKvSqliteTable>()->TableName(), "t]--");

    // New table: the designer adds one row and creates it; the folder gets its node.
    {
        TKvModalRunnerScope runner([](QDialog &d) {
            auto *designer = qobject_cast<TFrmCreateTable *>(&d);
            if (!designer)
                return int(QDialog::Rejected);
            // A table name with a single quote and a column name with double quotes, both of which
            // must be quoted when the table is built.
            designer->EdtTableName->setText("O'Brien");
            auto column = std::make_unique<TKvFieldInfo>();
            column->PutFieldName("say \"hi\"");
            column->PutDataType("Text");
            designer->AppendRow(std::move(column), false);
            designer->bsSkinButton1Click();
            return designer->result();
        });
        o.Select(Child(o.DbNode, "用户表"));
        o.Form().MenuCreateTableClick();
    }
    EXPECT_NE(o.TableNode("O'Brien"), nullptr);
    // In the shell's SQL the quote inside the name is doubled.
    EXPECT_EQ(o.Shell("select name from pragma_table_info('O''Brien');"), "say \"hi\"\n");
}

TEST(IndexDialog, StatementsAndRefusals)
{
    // Column names in three spellings: plain, bracketed, and one holding a bracket and a comment
    // marker.
    TObjects o("CREATE TABLE t(a, [b], \"t]--\"); INSERT INTO t VALUES(1,2,3);");
    o.Select(o.Folder("索引"));
    struct Case {
        const char *what;
        QString name;
        // Positions in the dialog's column list to tick, in the order they are ticked.
        std::vector<int> ticks;
        bool descending;
        std::vector<QString> boxes;
        bool accepted;
        std::string sql;
    } cases[] = {
        {"two columns, descending, list order",
         "ix",
         {1, 0},
         true,
         {},
         true,
         "CREATE INDEX [ix] on [t]([a] desc,[b] desc);"},
        {"hostile names", "t]--_i", {2}, false, {}, true, "CREATE INDEX \"t]--_i\" on [t](\"t]--\" asc);"},
        {"blank name", "  ", {0}, false, {KvIndexMsg::NoName}, false, ""},
        {"no column", "iy", {}, false, {KvIndexMsg::NoColumns}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string built;
        TModalScript script;
        for (size_t i = 0; i < c.boxes.size(); ++i)
            script.AcceptBox();
        // The statement is read before OK, button 2, is pressed, so it is known even when the
        // dialog refuses.
        TKvModalRunnerScope runner([&](QDialog &d) {
            auto &f = dynamic_cast<TFormIndex &>(d);
            // One list entry per column of t.
            EXPECT_EQ(f.bsSkinCheckListBox1->count(), 3);
            f.bsSkinEdit1->setText(c.name);
            for (int i : c.ticks)
                f.bsSkinCheckListBox1->item(i)->setCheckState(Qt::Checked);
            (c.descending ? f.Descending : f.Ascending)->setChecked(true);
            built = f.IndexSql();
            f.bsSkinButton2Click();
            return f.result();
        });
        o.Form().N28Click();
        EXPECT_EQ(Texts(script), c.boxes);
        // Only an accepted case adds a node to the folder.
        if (c.accepted) {
            EXPECT_EQ(built, c.sql);
            EXPECT_NE(Child(o.Folder("索引"), c.name), nullptr);
        }
    }
    // Only the two accepted indexes reach the file; the refused cases create nothing.
    EXPECT_EQ(o.Shell("select name from sqlite_master where type = 'index' order by 1;"), "ix\nt]--_i\n");
}

TEST(ViewEditor, NewViewTwiceAFailedRedefinitionAndEditingOpensOneTab)
{
    TObjects o;
    o.Select(Child(o.DbNode, "视图"));
    o.Form().MenuCreateViewClick();
    auto *sheet = qobject_cast<TKvViewTabSheet *>(o.Pages()->currentWidget());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(o.Pages()->tabText(o.Pages()->currentIndex()), "新建视图");
    TFrameCreateNew *f = sheet->Frame;
    // A name holding brackets is quoted with double quotes, while the keyword as is quoted with
    // brackets.
    f->bsSkinEdit1->setText("[as]");
    f->CodeEdit->setText("select a from t");
    EXPECT_EQ(f->BuildViewSql(), "CREATE VIEW \"[as]\" as \r\nselect a from t");
    f->bsSkinEdit1->setText("as");
    EXPECT_EQ(f->BuildViewSql(), "CREATE VIEW [as] as \r\nselect a from t");
    {
        TModalScript script;
        // One accept is queued for each of the four presses of OK.
        script.AcceptBox().AcceptBox().AcceptBox().AcceptBox();
        f->bsSkinButton2->click();
        // A second OK on the same tab redefines the view it made, so the box says the view changed
        // rather than created.
        f->bsSkinButton2->click();
        f->CodeEdit->setText("select from t"); // the engine refuses: the old view stays
        f->bsSkinButton2->click();
        f->CodeEdit->setText("select b from t");
        f->bsSkinButton2->click();
        EXPECT_EQ(Texts(script)[0], KvEditorMsg::ViewCreated);
        EXPECT_EQ(Texts(script)[1], KvEditorMsg::ViewChanged);
        EXPECT_TRUE(Texts(script)[2].contains("syntax error")) << Texts(script)[2].toStdString();
        EXPECT_EQ(Texts(script)[3], KvEditorMsg::ViewChanged);
    }
    // The last successful definition selects b, whose value in the single row is 2.
    EXPECT_EQ(o.Shell("select * from [as];"), "2\n");
    // The new view's node is added after the existing one.
    EXPECT_EQ(Captions(Child(o.DbNode, "视图")), (std::vector<std::string>{"last_orders", "as"}));

    // Editing reads the text after the AS that follows the name, and a second edit activates the tab.
    for (int i = 0; i < 2; ++i) {
        o.Select(Child(Child(o.DbNode, "视图"), "last_orders"));
        // Moving to the first page means the second edit must find and activate the view's tab
        // rather than see it already current.
        o.Pages()->setCurrentIndex(0);
        o.Form().N6Click();
    }
    // The first page, the new view's tab and a single edit tab: the second edit opened no tab.
    EXPECT_EQ(o.Pages()->count(), 3);
    auto *edit = qobject_cast<TKvViewTabSheet *>(o.Pages()->currentWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(o.Pages()->tabText(o.Pages()->currentIndex()), "视图_last_orders");
    // The text after the AS that follows the view's name, so the inner AS n stays in the body.
    EXPECT_EQ(edit->Frame->CodeEdit->text(), "SELECT a AS n FROM t");
    EXPECT_TRUE(edit->Frame->IsExisting);

    // A tab whose database was closed says so.
    o.DbNode->Data<TKvSqliteDataBase>()->Close();
    TModalScript script;
    script.AcceptBox();
    edit->Frame->bsSkinButton2->click();
    EXPECT_EQ(Texts(script), std::vector<QString>{KvEditorMsg::NotOpen});
}

// The analysis has the engine prepare the whole CREATE TRIGGER, nothing run: NEW and OLD are valid, syntax
// errors and an unknown ON table are not, and an existing trigger's own name is no obstacle.
TEST(TriggerEditor, AnalysisChecksTheWholeTrigger)
{
    // Two thousand rows are inserted so the read opened below spans many fetches. The column 品名
    // checks that non-ASCII names pass through the analysis.
    TObjects o("CREATE TABLE t(a, b, 品名); CREATE TRIGGER t_g AFTER UPDATE ON t BEGIN SELECT 1; END;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO t SELECT i, i, i FROM n;");
    o.Select(o.Folder("触发器"));
    o.Form().MenuCreateTriggerClick();
    auto *sheet = qobject_cast<TKvTriggerTabSheet *>(o.Pages()->currentWidget());
    ASSERT_NE(sheet, nullptr);
    TFrameCreateTrigger *f = sheet->Frame;
    // Index 2 of the event box is UPDATE, with no column list.
    f->bsSkinComboBox1->setCurrentIndex(2); // 更新
    struct {
        const char *name;
        const char *trigger;
        bool existing;
        const char *table;
        const char *body;
        const char *shown; // the box's text, or a part of an error box's text
    } const cases[] = {
        {"NEW and OLD", "n1", false, "t",
         "UPDATE t SET b = NEW.a WHERE a = OLD.a; INSERT INTO t(品名) VALUES(NEW.品名);", KvEditorMsg::Parsed},
        {"a column the engine checks only when it fires", "n2", false, "t", "UPDATE t SET zz = NEW.qq;",
         KvEditorMsg::Parsed},
        {"a misspelt keyword", "n3", false, "t", "UPDAT t SET a = 1;", "syntax error"},
        {"a CASE without its END", "n4", false, "t", "SELECT CASE WHEN NEW.a THEN 1;", "syntax error"},
        {"an unknown table in the ON clause", "n5", false, "gone", "SELECT 1;", "no such table"},
        {"a new trigger under a name in use", "t_g", false, "t", "SELECT 1;", "already exists"},
        {"an existing trigger redefined", "t_g", true, "t", "SELECT NEW.a;", KvEditorMsg::Parsed},
    };
    // A read left open on the connection goes on after every analysis.
    TDbQuery reader(o.DbNode->Data<TKvSqliteDataBase>()->Connection());
    reader.SetFetchRows(25);
    reader.SQL.SetText("select a from t");
    reader.Open();
    for (const auto &c : cases) {
        f->bsSkinEdit1->setText(c.trigger);
        // An existing trigger may keep its own name; a new one may not take a name in use.
        f->IsExisting = c.existing;
        f->TableName = c.table;
        f->CodeEdit->setText(QString::fromUtf8(c.body));
        TModalScript script;
        script.AcceptBox();
        f->bsSkinButton1->click();
        // Every analysis ends in exactly one box, whether it passes or not.
        ASSERT_EQ(script.Boxes.size(), 1u) << c.name;
        EXPECT_TRUE(script.Boxes[0].Text.contains(QString::fromUtf8(c.shown)))
            << c.name << ": " << script.Boxes[0].Text.toStdString();
    }
    int rows = 0;
    for (reader.First(); !reader.Eof(); reader.Next())
        ++rows;
    // All 2000 rows are still read after the analyses, so none of them disturbed the open read.
    EXPECT_EQ(rows, 2000);
    // The analyses created nothing; only t_g is stored.
    EXPECT_EQ(o.Shell("select name from sqlite_master where type = 'trigger';"), "t_g\n");
}

TEST(TriggerEditor, TextsReadingBackAndRedefinition)
{
    TObjects o;
    o.Select(o.Folder("触发器"));
    o.Form().MenuCreateTriggerClick();
    auto *sheet = qobject_cast<TKvTriggerTabSheet *>(o.Pages()->currentWidget());
    ASSERT_NE(sheet, nullptr);
    // The window remembers the table whose trigger folder was selected, and the new trigger goes
    // on it.
    EXPECT_EQ(o.Form().TriggerTableNode.Get(), o.TableNode());
    TFrameCreateTrigger *f = sheet->Frame;
    // The column list is hidden while the event is not UPDATE OF.
    EXPECT_FALSE(f->bsSkinCheckListBox1->isVisibleTo(f));
    f->bsSkinEdit1->setText("trg");
    f->CodeEdit->setText("B");
    // With nothing chosen the timing is left blank and the event is INSERT, which accounts for the
    // extra spaces.
    EXPECT_EQ(f->BuildTriggerSql(), "CREATE TRIGGER [trg]   INSERT ON [t] FOR EACH ROW \r\nBEGIN\r\nB\r\nEND;");
    f->bsSkinComboBox2->setCurrentIndex(1);
    // Timing index 1 is BEFORE and event index 3 is UPDATE OF, which shows the column list and
    // makes the panel 110 high.
    f->bsSkinComboBox1->setCurrentIndex(3);
    EXPECT_TRUE(f->bsSkinCheckListBox1->isVisibleTo(f));
    EXPECT_EQ(f->bsSkinPanel1->height(), 110);
    // UPDATE OF with no column ticked is refused with an exception.
    EXPECT_THROW(f->BuildTriggerSql(), Exception);
    f->bsSkinCheckListBox1->item(0)->setCheckState(Qt::Checked);
    f->bsSkinCheckListBox1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(f->BuildTriggerSql(),
              "CREATE TRIGGER [trg]  BEFORE  UPDATE OF [a],[b] ON [t] FOR EACH ROW \r\nBEGIN\r\nB\r\nEND;");

    f->CodeEdit->setText("SELECT 1;");
    {
        TModalScript script;
        // Three accepts for the three presses of OK: create, redefine, then refusal.
        script.AcceptBox().AcceptBox().AcceptBox();
        f->bsSkinButton2->click();
        f->bsSkinButton2->click();
        f->CodeEdit->setText("SELEC 1;"); // refused: the old trigger stays
        f->bsSkinButton2->click();
        ASSERT_EQ(script.Boxes.size(), 3u);
        EXPECT_EQ(Texts(script)[0], KvEditorMsg::TriggerCreated);
        EXPECT_EQ(Texts(script)[1], KvEditorMsg::TriggerChanged);
        EXPECT_TRUE(Texts(script)[2].contains("syntax error")) << Texts(script)[2].toStdString();
    }
    EXPECT_EQ(o.Shell("select name from sqlite_master where type = 'trigger' order by 1;"), "t_g\ntrg\n");
    TKvTreeNode *folder = Child(o.TableNode(), "触发器");
    EXPECT_EQ(Captions(folder), (std::vector<std::string>{"t_g", "trg"}));
    // The new trigger's node, sorted after t_g, becomes current.
    EXPECT_EQ(o.Form().bsSkinTreeView1->currentItem(), folder->child(1));

    // The stored text read back by tokens: UPDATE OF a, b ticks both, the body keeps 'the end'.
    for (int i = 0; i < 2; ++i) {
        // Done twice: the second edit must activate the tab the first one opened.
        o.Select(Child(Child(o.TableNode(), "触发器"), "t_g"));
        o.Form().N7Click();
    }
    EXPECT_EQ(o.Pages()->count(), 3);
    auto *edit = qobject_cast<TKvTriggerTabSheet *>(o.Pages()->currentWidget());
    ASSERT_NE(edit, nullptr);
    TFrameCreateTrigger *e = edit->Frame;
    // Read back from the stored text: timing index 2 is AFTER and event index 3 is UPDATE OF.
    EXPECT_EQ(e->bsSkinComboBox2->currentIndex(), 2);
    EXPECT_EQ(e->bsSkinComboBox1->currentIndex(), 3);
    EXPECT_EQ(e->bsSkinCheckListBox1->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(e->bsSkinCheckListBox1->item(1)->checkState(), Qt::Checked);
    // Column c was not named in UPDATE OF, so it stays unticked.
    EXPECT_EQ(e->bsSkinCheckListBox1->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(e->CodeEdit->text(), "SELECT 'the end';");
    EXPECT_TRUE(e->IsExisting);
}
