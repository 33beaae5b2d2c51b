// The export commands of the main window: messages, progress, cancel, the worker's errors and closing the
// window during an export. The files' content is checked in the model tests.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "XlsReadBack.h"
#include "XmlReadBack.h"
#include "model/KvExcelExport.h"
#include "ui/ConvertToXmlThread.h"
#include "ui/FrmProgress.h"
#include "ui/KvUiHooks.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using uitest::TMainWindowFixture;
using uitest::TModalScript;

namespace {

// The program's hooks, so that the connections' error boxes appear as in the program.
struct TUiHooksInstalled {
    TKvUiHooks Hooks;
    // The hooks are installed for exactly the object's lifetime and cleared again when it goes.
    TUiHooksInstalled() { SetKvHooks(&Hooks); }
    ~TUiHooksInstalled() { SetKvHooks(nullptr); }
};

struct TExportWindow {
    // Declaration order matters here. Out is built before Fixture, whose initializer makes the
    // database file inside it, and Hooks is destroyed last, after the window.
    TUiHooksInstalled Hooks;
    testsupport::TempDir Out;
    TMainWindowFixture Fixture;
    TKvSqliteDataBase *Db = nullptr;

    // select false leaves no tree node current; the first test expects the not-open message then.
    explicit TExportWindow(const std::string &sql, bool select = true)
        : Fixture({{"exp", TMainWindowFixture::MakeDb(Out, "exp.db", sql)}})
    {
        // The root's first child is the node of the one registered database, exp.
        auto *node = static_cast<TKvTreeNode *>(Fixture.Form->RootNode()->child(0));
        Db = node->Data<TKvSqliteDataBase>();
        Db->Open();
        Fixture.Form->FillDatabaseNode(node);
        if (select)
            Fixture.Form->bsSkinTreeView1->setCurrentItem(node);
    }
    TKvFormMain &Form() { return *Fixture.Form; }
    std::string Target(const std::string &name) const { return Out.File(name); }
    // The folder holds exactly these files: no temporary file stays behind.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> r;
        for (const auto &e : std::filesystem::directory_iterator(Out.Path()))
            r.push_back(e.path().filename().string());
        // Sorted so the comparison does not depend on the directory's listing order.
        std::sort(r.begin(), r.end());
        return r;
    }
    // Runs an export command and answers its boxes; for the XML export, until the worker has ended.
    std::vector<QString> Run(const std::function<void()> &command)
    {
        TModalScript script;
        // Three box acceptances are scripted before the command runs; the texts shown are returned
        // in order.
        for (int i = 0; i < 3; ++i)
            script.AcceptBox();
        command();
        // The XML export runs on a worker; events are pumped in slices of up to 50 ms until the
        // window says it has ended.
        while (Form().ExportRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // the worker's queued boxes and end notice
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::vector<QString> texts;
        for (const auto &b : script.Boxes)
            texts.push_back(b.Text);
        return texts;
    }
};

// Table a holds two integers and b one non-ASCII text row; the tests expect sheets and tags named
// a and b.
const char *const TwoTables = "create table a(x); insert into a values(1),(2); create table b(y text); insert into b values('中文');";

std::string ReadFile(const std::string &path)
{
    // Reads the whole file as text; a missing file reads as empty.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Presses the progress window's Cancel as soon as its text is text (checked whenever messages are pumped).
class TCancelWhen {
public:
    explicit TCancelWhen(const QString &text)
    {
        // An interval of 0 fires on every pass of the event loop, so the label is checked each
        // time Run pumps messages. The null check covers passes when no progress window is shown.
        QObject::connect(&FTimer, &QTimer::timeout, [text] {
            if (ProgressForm && ProgressForm->bsSkinStdLabel1->text() == text)
                ProgressForm->bsSkinButton1->click();
        });
        FTimer.start(0);
    }

private:
    QTimer FTimer;
};

} // namespace

TEST(ExportCommands, NothingToExportIsSaidBeforeAnythingStarts)
{
    // No node is current here, so both commands answer not open. After ClearTables and selecting
    // the node, the XML export reports no data, and no output file appears in any case.
    TExportWindow w("create table t(a);", false);
    EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(w.Target("a.xls"))); }),
              std::vector<QString>{"数据库未打开"});
    EXPECT_EQ(w.Run([&] { w.Form().ExportToXml(QString::fromStdString(w.Target("a.xml"))); }),
              std::vector<QString>{"数据库未打开"});
    w.Db->ClearTables();
    w.Form().bsSkinTreeView1->setCurrentItem(w.Form().RootNode()->child(0));
    EXPECT_EQ(w.Run([&] { w.Form().ExportToXml(QString::fromStdString(w.Target("a.xml"))); }),
              std::vector<QString>{"数据库中没有任何数据！无任何数据导出"});
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
}

TEST(ExportCommands, ExcelExportEndsWithItsMessageAndTheFile)
{
    TExportWindow w(TwoTables);
    const std::string target = w.Target("out.xls");
    EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(target)); }), std::vector<QString>{"导出完成"});
    EXPECT_EQ(ProgressForm, nullptr);
    const auto book = testsupport::ReadXls(target);
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.Files(), (std::vector<std::string>{"exp.db", "out.xls"}));
}

TEST(ExportCommands, ExcelCancelInEitherPhaseLeavesTheOldFileAndSaysSo)
{
    // One pass per progress label, for the gathering phase and the file-writing phase; cancelling
    // in either must leave the old content.
    for (const QString &phase : {QString("正在导出数据，稍后。。。"), QString("正在写入文件，请稍后")}) {
        SCOPED_TRACE(phase.toStdString());
        TExportWindow w(TwoTables);
        const std::string target = w.Target("out.xls");
        // An existing target whose content must survive the cancelled export.
        std::ofstream(target) << "old";
        TCancelWhen cancel(phase);
        EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(target)); }),
                  std::vector<QString>{"操作已取消"});
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(w.Files(), (std::vector<std::string>{"exp.db", "out.xls"}));
        EXPECT_EQ(ProgressForm, nullptr);
    }
}

TEST(ExportCommands, XmlExportRunsOnItsWorkerAndSaysWhenDone)
{
    TExportWindow w(TwoTables);
    const std::string target = w.Target("out.xml");
    std::vector<int> seen;
    EXPECT_EQ(w.Run([&] { w.Form().ExportToXml(QString::fromStdString(target)); }), std::vector<QString>{"操作完成"});
    EXPECT_EQ(testsupport::XmllintErrors(target), "");
    const auto x = testsupport::ReadXmlExport(target);
    EXPECT_EQ(x.Root, "exp");
    EXPECT_EQ(x.TableTags(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.Files(), (std::vector<std::string>{"exp.db", "out.xml"}));
    EXPECT_EQ(ProgressForm, nullptr);
}

TEST(ExportCommands, XmlWorkerCancelledWritesNothing)
{
    TExportWindow w(TwoTables);
    // The flag is already set when the worker starts, so it ends as cancelled without creating the
    // file, and XmlExportDone then reports the cancellation.
    std::atomic<bool> cancel{true};
    TConvertToXmlThread thread(w.Db, cancel);
    thread.FileName = QString::fromStdString(w.Target("out.xml"));
    std::vector<int> percents;
    thread.OnProgress = [&](QObject *, int v) { percents.push_back(v); };
    thread.start();
    thread.wait();
    EXPECT_EQ(thread.Outcome(), TConvertToXmlThread::xoCancelled);
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
    EXPECT_EQ(w.Run([&] { w.Form().XmlExportDone(&thread); }), std::vector<QString>{"操作已取消"});
}

TEST(ExportCommands, AnEngineErrorInTheWorkerIsShownOnTheGuiThreadAndNotCalledDone)
{
    TExportWindow w(TwoTables);
    // The worker's read of b fails; the one box must carry the engine's message, and no completion
    // message or file follows.
    ASSERT_TRUE(w.Db->ExecSql("drop table b")); // the table list as last read still names it
    const auto boxes = w.Run([&] { w.Form().ExportToXml(QString::fromStdString(w.Target("out.xml"))); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains("no such table")) << boxes[0].toStdString();
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
}

TEST(ExportCommands, ClosingTheWindowDuringAnXmlExportWaitsForIt)
{
    // Twenty thousand rows make the export long enough that close may come while the worker still
    // runs; the test accepts both outcomes.
    TExportWindow w("create table big(n, s);"
                    "with recursive c(i) as (select 1 union all select i+1 from c where i < 20000)"
                    " insert into big select i, 'row ' || i from c;");
    TModalScript script;
    script.AcceptBox();
    w.Form().ExportToXml(QString::fromStdString(w.Target("out.xml")));
    // Files are listed straight after close, so close itself must have waited for the worker.
    w.Form().close();
    // Whether it was cancelled or had already finished, the worker has ended and left no temporary file.
    const auto files = w.Files();
    EXPECT_TRUE(files == std::vector<std::string>{"exp.db"} || files == (std::vector<std::string>{"exp.db", "out.xml"}));
    // Pumps queued events before checking that no export is still marked as running.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(w.Form().ExportRunning());
}
