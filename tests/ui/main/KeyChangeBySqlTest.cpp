// Keys change only through 数据库属性: SQL text typed into the window never changes one, run in either of
// the SQL tab's modes, analysed, or checked by a view editor, with a data tab partly read or with nothing
// open; the user reads where passwords change, and the file opens as before with every row. A key removal
// the engine refuses leaves a connection that writes the file whole. Files are read back by the sqlite3
// shell and by python through the project's engine.
#include "DbPropertyDriver.h"
#include "GridDriver.h"
#include "KeyPragmaForms.h"
#include "MainWindowFixture.h"
#include "TreeDriver.h"
#include "UiTestSupport.h"
#include "model/BackupFixture.h"
#include "sqlite/LiteError.h"
#include "ui/editors/FramCreateNew.h"
#include "ui/editors/FramCreateTrigger.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/grid/KvDataSetModel.h"

#include <Qsci/qsciscintilla.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <climits>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

struct TWindow : TShownWindow {
    TWindow()
        : File(TMainWindowFixture::MakeDb(Dir, "d.db",
                                          "CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT); WITH RECURSIVE n(i) AS "
                                          "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) INSERT INTO big "
                                          "SELECT i, 'v' || i FROM n;"))
    {
        DbNode = ShowOneDatabase(*this, "d", File);
    }
    std::string File;
    TKvTreeNode *DbNode;
    std::string Shell(const std::string &sql) { return testsupport::Sqlite3Shell(File, sql); }
    QTabWidget *Pages() { return Form().bsSkinPageControl1; }
    TKvTableValuesTabSheet *OpenData()
    {
        ContextCommand(Form(), NodeAt(DbNode, std::initializer_list<const char *>{"用户表", "big"}), "N30");
        return qobject_cast<TKvTableValuesTabSheet *>(Pages()->currentWidget());
    }
    TFrameSqlEditor *SqlTab()
    {
        Form().bsSkinTreeView1->setCurrentItem(DbNode);
        return Form().NewEditorTab(false);
    }
    // Runs text in a new SQL tab; the boxes it showed, each accepted.
    std::vector<QString> Run(const QString &text, QString *log = nullptr)
    {
        TFrameSqlEditor *e = SqlTab();
        e->CodeEdit->setText(text);
        TModalScript boxes;
        boxes.AcceptBox();
        e->StartRun();
        EXPECT_TRUE(WaitUntil([e] { return !e->Running(); }));
        if (log)
            *log = e->CodeEditInfo->text();
        std::vector<QString> shown;
        for (const auto &box : boxes.Boxes)
            shown.push_back(box.Text);
        return shown;
    }
    // The file opens without a key and holds every row, whole.
    void ExpectPlainAndWhole(int rows = 10000)
    {
        EXPECT_EQ(Shell("pragma integrity_check; select count(*) from big;"), "ok\n" + std::to_string(rows) + "\n");
    }
};

bool PartlyRead(TKvDBGrid *grid) { return grid->DataModel() && !grid->DataModel()->DataSet()->RecordSet().Fetched(); }

std::vector<QString> SetPassword(TWindow &w, const QString &password, const QString &old = {})
{
    return uitest::SetPassword(w.Form(), w.DbNode, password, old);
}

const QString Refused = QString::fromUtf8(LiteMsg::KeyChangeBySql);

// integrity and rows of the window's file, read by another program with key
std::string Whole(TWindow &w, const std::string &key)
{
    return backuptest::IntegrityAnd(w.File, key, "(select count(*) from big)");
}

TEST(KeyChangeBySql, NeitherRunNorAnalysisNorAViewCheckChangesAKey)
{
    for (const std::string key : {"", "old"})
        for (const bool reading : {true, false}) {
            SCOPED_TRACE(std::string(key.empty() ? "unkeyed, " : "keyed, ") +
                         (reading ? "data tab partly read" : "nothing open"));
            TWindow w;
            if (!key.empty()) {
                ASSERT_TRUE(SetPassword(w, QString::fromStdString(key)).empty());
            }
            int rows = 10000;
            TKvTableValuesTabSheet *data = nullptr;
            if (reading) {
                data = w.OpenData();
                ASSERT_NE(data, nullptr);
                ASSERT_TRUE(PartlyRead(data->Grid));
            }
            for (const char *sql : KeyPragmaForms) {
                for (const bool worker : {false, true}) {
                    SCOPED_TRACE(std::string(worker ? "worker, " : "window's thread, ") + sql);
                    w.Form().Config().SetShowTableValuesLimit(!worker);
                    QString log;
                    // A write follows while the data tab still reads: it would put page 1 under a swapped key.
                    EXPECT_EQ(w.Run(QString::fromUtf8(sql) + ";\ninsert into big(v) values ('written')", &log),
                              std::vector<QString>{Refused});
                    EXPECT_TRUE(log.contains("'" + Refused + "\n执行失败")) << log.toStdString();
                    EXPECT_FALSE(log.contains("malformed")) << log.toStdString();
                    ++rows;
                }
                SCOPED_TRACE(std::string("分析 and the view editor: ") + sql);
                TFrameSqlEditor *e = w.SqlTab();
                e->CodeEdit->setText(QString::fromUtf8(sql) + ";\nselect 1");
                e->AnalyzeStatements();
                EXPECT_TRUE(e->CodeEditInfo->text().contains("'" + Refused + "',发现错误"))
                    << e->CodeEditInfo->text().toStdString();
                EXPECT_TRUE(e->CodeEditInfo->text().contains("语句信息分析成功"))
                    << e->CodeEditInfo->text().toStdString();

                w.Form().bsSkinTreeView1->setCurrentItem(Child(w.DbNode, "视图"));
                w.Form().MenuCreateViewClick();
                auto *view = qobject_cast<TKvViewTabSheet *>(w.Pages()->currentWidget());
                ASSERT_NE(view, nullptr);
                view->Frame->CodeEdit->setText(sql);
                TModalScript boxes;
                boxes.AcceptBox();
                view->Frame->bsSkinButton1->click();
                ASSERT_EQ(boxes.Boxes.size(), 1u);
                EXPECT_EQ(boxes.Boxes[0].Text, Refused);
                EXPECT_EQ(Whole(w, key), "ok " + std::to_string(rows) + "\n");
            }
            {
                SCOPED_TRACE("the trigger editor's check, a key pragma after the trigger's END");
                w.Form().bsSkinTreeView1->setCurrentItem(
                    NodeAt(w.DbNode, std::initializer_list<const char *>{"用户表", "big", "触发器"}));
                w.Form().MenuCreateTriggerClick();
                auto *trigger = qobject_cast<TKvTriggerTabSheet *>(w.Pages()->currentWidget());
                ASSERT_NE(trigger, nullptr);
                trigger->Frame->bsSkinEdit1->setText("g");
                trigger->Frame->TableName = "big";
                trigger->Frame->CodeEdit->setText("SELECT 1; END; PRAGMA key='x'; --");
                TModalScript boxes;
                boxes.AcceptBox();
                trigger->Frame->bsSkinButton1->click();
                ASSERT_EQ(boxes.Boxes.size(), 1u);
                EXPECT_FALSE(boxes.Boxes[0].Text.contains("malformed")) << boxes.Boxes[0].Text.toStdString();
                EXPECT_TRUE(w.Run("insert into big(v) values ('written')").empty());
                ++rows;
            }
            // One batch reads, swaps the key, then writes under the read it still holds.
            for (const bool worker : {false, true}) {
                SCOPED_TRACE(worker ? "batch, worker" : "batch, window's thread");
                w.Form().Config().SetShowTableValuesLimit(!worker);
                QString log;
                EXPECT_EQ(w.Run("BEGIN; SELECT count(*) FROM big; PRAGMA key='x'; INSERT INTO big(v) VALUES('n'); "
                                "COMMIT;",
                                &log),
                          std::vector<QString>{Refused});
                EXPECT_FALSE(log.contains("malformed")) << log.toStdString();
                ++rows;
            }
            EXPECT_EQ(w.DbNode->Data<TKvSqliteDataBase>()->HasPwd(), !key.empty());
            EXPECT_EQ(Whole(w, key), "ok " + std::to_string(rows) + "\n");
            if (data) {
                // The data tab reads on to the end.
                ASSERT_TRUE(data->Grid->DataModel()->FetchTo(INT_MAX - 1, data));
                EXPECT_GE(data->Grid->DataModel()->TotalRows(), 10000);
            }
            // The program's own password change still works, and the new key opens the file.
            EXPECT_TRUE(SetPassword(w, "secret", QString::fromStdString(key)).empty());
            EXPECT_EQ(Whole(w, "secret"), "ok " + std::to_string(rows) + "\n");
        }
}

// Settings typed as SQL that would change how 数据库属性 applies the next key are refused; asked, they
// answer. The key 数据库属性 then sets opens the file on another program's fresh connection.
TEST(KeyChangeBySql, KeySettingsAreRefusedAndThePasswordSetOpensTheFile)
{
    TWindow w;
    for (const char *sql : {"PRAGMA cipher='rc4'", "PRAGMA kdf_iter=1", "PRAGMA legacy=1",
                            "select sqlite3mc_config('cipher','aes128cbc')"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(w.Run(sql), std::vector<QString>{Refused});
    }
    QString log;
    EXPECT_TRUE(w.Run("PRAGMA cipher", &log).empty());
    EXPECT_TRUE(log.contains("返回1条记录")) << log.toStdString();
    EXPECT_TRUE(SetPassword(w, "secret").empty());
    EXPECT_EQ(backuptest::KeyedAnswer(w.File, "secret", "pragma integrity_check;"), "ok\n");
    EXPECT_EQ(backuptest::KeyedAnswer(w.File, "secret", "select count(*) from big;"), "10000\n");
}

// Another program reads the keyed database past the busy timeout: removing the password is refused, the
// user learns why, the connection opens again under the old key (the data tab reads on), and rows
// written afterwards land in a file the old key opens whole.
TEST(KeyChangeBySql, ARefusedKeyRemovalKeepsTheFileWhole)
{
    TWindow w;
    ASSERT_TRUE(SetPassword(w, "old").empty());
    TKvTableValuesTabSheet *data = w.OpenData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(PartlyRead(data->Grid));
    TFrameSqlEditor *e = w.SqlTab();
    e->CodeEdit->setText("select id, v from big");
    e->StartRun();
    ASSERT_TRUE(WaitUntil([e] { return !e->Running(); }));
    TKvDBGrid *result = e->findChild<TKvDBGrid *>("ResultGrid");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(PartlyRead(result));
    backuptest::TChild other = backuptest::StartKeyedHolder(w.File, "old", "read");
    EXPECT_EQ(SetPassword(w, "", "old"), std::vector<QString>{QString::fromUtf8(KvDbMsg::PasswordNotChanged) + "\r\n" +
                                                              QString::fromUtf8(LiteMsg::KeyChangeBusy)});
    EXPECT_TRUE(backuptest::Reap(other));
    TKvSqliteDataBase *db = w.DbNode->Data<TKvSqliteDataBase>();
    EXPECT_TRUE(db->Active());
    EXPECT_TRUE(db->HasPwd());
    // The data tab read its table again on the reopened connection.
    EXPECT_FALSE(data->ClosedNotice->isVisibleTo(data));
    ASSERT_NE(data->Grid->DataModel(), nullptr);
    ASSERT_TRUE(data->Grid->DataModel()->FetchTo(INT_MAX - 1, data));
    EXPECT_EQ(data->Grid->DataModel()->TotalRows(), 10000);
    // The result grid was read to its end before, and keeps its rows on the reopened connection.
    ASSERT_NE(result->DataModel(), nullptr);
    EXPECT_EQ(result->DataModel()->TotalRows(), 10000);
    EXPECT_TRUE(result->DataModel()->DataSet()->Active());
    EXPECT_TRUE(w.Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                      "INSERT INTO big(v) SELECT 'w' || i FROM n")
                    .empty());
    EXPECT_EQ(backuptest::KeyedAnswer(w.File, "old", "pragma integrity_check;"), "ok\n");
    EXPECT_EQ(backuptest::KeyedAnswer(w.File, "old", "select count(*) from big;"), "13000\n");
}

} // namespace
