// The export commands of the main window: messages, progress, cancel, the worker's errors and closing the
// window during an export. The files' content is checked in the model tests.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "XlsReadBack.h"
#include "XmlReadBack.h"
#include "model/KvExcelExport.h"
#include "ui/main/ConvertToXmlThread.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/KvModal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using uitest::TMainWindowFixture;
using uitest::TModalScript;
using uitest::TUiHooksInstalled;

namespace {

// Runs an export command and answers its boxes, the texts of which it returns. Every command here ends
// with one box; the XML export's comes once its worker has ended, after any box the worker queued.
std::vector<QString> RunExport(TKvFormMain &form, const std::function<void()> &command)
{
    TModalScript script;
    for (int i = 0; i < 3; ++i)
        script.AcceptBox();
    command();
    EXPECT_TRUE(uitest::WaitUntil([&] { return !form.ExportRunning() && !script.Boxes.empty(); }));
    // Whatever was posted before the end (another queued box) is delivered too, so the texts are all of them.
    QCoreApplication::processEvents();
    std::vector<QString> texts;
    for (const auto &b : script.Boxes)
        texts.push_back(b.Text);
    return texts;
}

struct TExportWindow {
    TUiHooksInstalled Hooks;
    testsupport::TempDir Out;
    TMainWindowFixture Fixture;
    TKvSqliteDataBase *Db = nullptr;

    explicit TExportWindow(const std::string &sql, bool select = true)
        : Fixture({{"exp", TMainWindowFixture::MakeDb(Out, "exp.db", sql)}})
    {
        // The fixture holds a single database, so child 0 is its node.
        auto *node = static_cast<TKvTreeNode *>(Fixture.Form->RootNode()->child(0));
        Db = node->Data<TKvSqliteDataBase>();
        // Opening the database before filling the node lets the tree read its tables under the
        // node.
        Db->Open();
        Fixture.Form->FillDatabaseNode(node);
        // With select false no tree item is current, and the first test relies on that to reach
        // the not-open message.
        if (select)
            Fixture.Form->bsSkinTreeView1->setCurrentItem(node);
    }
    TKvFormMain &Form() { return *Fixture.Form; }
    std::string Target(const std::string &name) const { return Out.File(name); }
    // The folder holds exactly these files: no temporary file stays behind.
    std::vector<std::string> Files() const
    {
        // The directory order is not fixed, so the names are sorted before they are compared; for
        // example, a folder with out.xls and exp.db compares as {"exp.db", "out.xls"}.
        std::vector<std::string> r;
        for (const auto &e : std::filesystem::directory_iterator(Out.Path()))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<QString> Run(const std::function<void()> &command) { return RunExport(Form(), command); }
};

const char *const TwoTables =
    "create table a(x); insert into a values(1),(2); create table b(y text); insert into b values('中文');";

// Reads the whole file, so a test can check that a cancelled export left the earlier content in
// place.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Presses the progress window's Cancel as soon as its text is text (checked whenever messages are pumped).
class TCancelWhen {
public:
    // The lambda keeps its own copy of text, so the caller's string may go out of scope.
    // ProgressForm is checked for null because the progress window exists only while an export
    // runs.
    explicit TCancelWhen(const QString &text)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [text] {
            if (ProgressForm && ProgressForm->bsSkinStdLabel1->text() == text)
                ProgressForm->bsSkinButton1->click();
        });
        // An interval of 0 fires whenever the event loop is idle, so the label is checked each
        // time a box or WaitUntil pumps messages. The timer is a member, so it stops when this
        // object is destroyed.
        FTimer.start(0);
    }

private:
    QTimer FTimer;
};

} // namespace

TEST(ExportCommands, NothingToExportIsSaidBeforeAnythingStarts)
{
    // Passing false means nothing is selected, so both exports stop at the not-open check.
    TExportWindow w("create table t(a);", false);
    EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(w.Target("a.xls"))); }),
              std::vector<QString>{"数据库未打开"});
    EXPECT_EQ(w.Run([&] { w.Form().ExportToXml(QString::fromStdString(w.Target("a.xml"))); }),
              std::vector<QString>{"数据库未打开"});
    // The node is selected again afterwards, so the XML export gets past the open check and stops
    // at the empty-data check.
    w.Db->ClearTables();
    w.Form().bsSkinTreeView1->setCurrentItem(w.Form().RootNode()->child(0));
    EXPECT_EQ(w.Run([&] { w.Form().ExportToXml(QString::fromStdString(w.Target("a.xml"))); }),
              std::vector<QString>{"数据库中没有任何数据！无任何数据导出"});
    // Only the database is in the folder, so none of the three refusals created a file.
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
}

TEST(ExportCommands, ExcelExportEndsWithItsMessageAndTheFile)
{
    TExportWindow w(TwoTables);
    const std::string target = w.Target("out.xls");
    EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(target)); }), std::vector<QString>{"导出完成"});
    // The progress window is gone once the final box is shown.
    EXPECT_EQ(ProgressForm, nullptr);
    const auto book = testsupport::ReadXls(target);
    // Each table becomes one sheet, named after the table and in list order.
    EXPECT_EQ(book.SheetNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.Files(), (std::vector<std::string>{"exp.db", "out.xls"}));
}

TEST(ExportCommands, ExcelCancelInEitherPhaseLeavesTheOldFileAndSaysSo)
{
    // Each label text marks one phase, so Cancel is pressed either while the data is being
    // exported or while the file is being written. A fresh window is built for each phase.
    for (const QString &phase : {QString("正在导出数据，稍后。。。"), QString("正在写入文件，请稍后")}) {
        SCOPED_TRACE(phase.toStdString());
        TExportWindow w(TwoTables);
        const std::string target = w.Target("out.xls");
        // The old content makes it visible whether the cancelled export touched the target.
        std::ofstream(target) << "old";
        TCancelWhen cancel(phase);
        EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(target)); }),
                  std::vector<QString>{"操作已取消"});
        EXPECT_EQ(ReadFile(target), "old");
        // The folder still has exactly two names, so no temporary file was left behind.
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
    // An empty xmllint error text means the written file parses as well-formed XML.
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
    // The flag is already set before start, so the worker sees a cancel request from the start.
    std::atomic<bool> cancel{true};
    TConvertToXmlThread thread(w.Db, cancel);
    thread.FileName = QString::fromStdString(w.Target("out.xml"));
    std::vector<int> percents;
    thread.OnProgress = [&](QObject *, int v) { percents.push_back(v); };
    thread.start();
    // wait() returns only after the worker has ended, so Outcome is read from a finished thread.
    thread.wait();
    EXPECT_EQ(thread.Outcome(), TConvertToXmlThread::xoCancelled);
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
    // Calling XmlExportDone directly on this thread with the ended worker gives the message the
    // window shows for a cancelled outcome.
    EXPECT_EQ(w.Run([&] { w.Form().XmlExportDone(&thread); }), std::vector<QString>{"操作已取消"});
}

TEST(ExportCommands, AnEngineErrorInTheWorkerIsShownOnTheGuiThreadAndNotCalledDone)
{
    TExportWindow w(TwoTables);
    // The table list was read while b still existed, so the worker tries to read a table that is
    // gone and the engine reports the error.
    ASSERT_TRUE(w.Db->ExecSql("drop table b")); // the table list as last read still names it
    const auto boxes = w.Run([&] { w.Form().ExportToXml(QString::fromStdString(w.Target("out.xml"))); });
    // A single box means the worker's error was shown and no done message followed it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains("no such table")) << boxes[0].toStdString();
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
}

TEST(ExportCommands, ClosingTheWindowDuringAnXmlExportWaitsForIt)
{
    // Twenty thousand rows make it likely that the export is still running when close is called,
    // but the test accepts either outcome.
    TExportWindow w("create table big(n, s);"
                    "with recursive c(i) as (select 1 union all select i+1 from c where i < 20000)"
                    " insert into big select i, 'row ' || i from c;");
    TModalScript script;
    script.AcceptBox();
    w.Form().ExportToXml(QString::fromStdString(w.Target("out.xml")));
    // close returns only after the worker has ended, so the folder can be checked straight away.
    w.Form().close();
    // Whether it was cancelled or had already finished, the worker has ended and left no temporary file.
    const auto files = w.Files();
    // Either the export was cancelled and wrote nothing, or it finished and wrote out.xml. In both
    // cases no temporary file remains.
    EXPECT_TRUE(files == std::vector<std::string>{"exp.db"} ||
                files == (std::vector<std::string>{"exp.db", "out.xml"}));
    // Its end is told once the window takes its events again.
    EXPECT_TRUE(uitest::WaitUntil([&] { return !w.Form().ExportRunning() && !script.Boxes.empty(); }));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_TRUE(script.Boxes[0].Text == "操作已取消" || script.Boxes[0].Text == "操作完成")
        << script.Boxes[0].Text.toStdString();
}

TEST(ExportCommands, TheMenuCommandAsksForTheFileWithTheDialogOfItsKind)
{
    // Typed is the name entered without an extension; File is the name expected on disk once the
    // dialog's kind adds its extension.
    struct Case {
        std::function<void(TKvFormMain &)> Command;
        QString Title, Filter, Typed, Done;
        std::string File;
    } cases[] = {
        {[](TKvFormMain &f) { f.excel1Click(); }, "导出到Excel", "Excel文件", "book", "导出完成", "book.xls"},
        {[](TKvFormMain &f) { f.xml1Click(); }, "导出到xml", "xml文件", "data", "操作完成", "data.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        TExportWindow w(TwoTables);
        QString title, filter;
        // Dialogs other than the file dialog run as usual through d.exec().
        TKvModalRunnerScope runner([&](QDialog &d) {
            auto *frm = qobject_cast<TKvDialogFrm *>(&d);
            if (!frm)
                return d.exec();
            // The test waits for the first listing, so the title and filter are read from a dialog
            // that has settled.
            EXPECT_TRUE(frm->FileListView->WaitForListing());
            title = frm->windowTitle();
            filter = frm->FilterComboBox->currentText();
            // The dialog opens the test folder, takes the typed name and presses Open, and its
            // result becomes the exec result.
            frm->OpenFolder(QString::fromStdString(w.Out.Path()));
            frm->SetTypedName(c.Typed);
            frm->OpenButtonClick();
            return frm->result();
        });
        EXPECT_EQ(w.Run([&] { c.Command(w.Form()); }), std::vector<QString>{c.Done});
        EXPECT_EQ(title, c.Title);
        EXPECT_EQ(filter, c.Filter);
        // Files() is sorted, so "book.xls" and "data.xml" both come before "exp.db".
        EXPECT_EQ(w.Files(), (std::vector<std::string>{c.File, "exp.db"}));
    }
}

TEST(ExportCommands, TheInMemoryDatabaseExportsThroughItsOwnConnection)
{
    testsupport::TempDir out;
    TUiHooksInstalled hooks;
    // No database files are given and the memory database is shown, so child 0 of the root is the
    // memory database.
    TMainWindowFixture f({}, "ShowMemoryDb=\"True\"");
    TKvSqliteDataBase *memory = f.Module->Pool().MemoryDb();
    ASSERT_TRUE(memory->ExecSql("create table m(a, b)"));
    ASSERT_TRUE(memory->ExecSql("insert into m values(1, 'one'), (2.5, null)"));
    memory->RefreshTables();
    f.Form->bsSkinTreeView1->setCurrentItem(f.Form->RootNode()->child(0));
    ASSERT_EQ(f.Form->CurrentDb(), memory);
    const std::string target = out.File("m.xml");
    EXPECT_EQ(RunExport(*f.Form, [&] { f.Form->ExportToXml(QString::fromStdString(target)); }),
              std::vector<QString>{"操作完成"});
    const auto x = testsupport::ReadXmlExport(target);
    ASSERT_EQ(x.TableTags(), std::vector<std::string>{"m"});
    // The second row holds 2.5 as written, and its null is written as an empty attribute.
    EXPECT_EQ(x.Tables[0].Records.at(1).Attributes,
              (std::vector<std::pair<std::string, std::string>>{{"a", "2.5"}, {"b", ""}}));
    EXPECT_TRUE(memory->Connection()->Connected()); // the connection is still the database's, open
}

TEST(ExportCommands, ExcelGaugeCountsEveryTableOfTheList)
{
    TExportWindow w(TwoTables);
    // The value -1 stays if the export phase is never seen, so the check fails instead of passing
    // by chance.
    int maximum = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ProgressForm && ProgressForm->bsSkinStdLabel1->text() == "正在导出数据，稍后。。。")
            maximum = ProgressForm->bsSkinGauge1->maximum();
    });
    watch.start(0);
    EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(w.Target("g.xls"))); }),
              std::vector<QString>{"导出完成"});
    // The gauge maximum equals the database's table count, which includes the two schema tables: 2
    // + 2 = 4.
    EXPECT_EQ(maximum, w.Db->TableCount()); // the two schema tables and the two user tables
    EXPECT_EQ(maximum, 4);
}

TEST(ExportCommands, ClosingTheWindowDuringAnExcelExportCancelsItAndClosesAfterwards)
{
    TExportWindow w(TwoTables);
    // The window is shown so that isVisible can tell whether close took effect.
    w.Form().show();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (ProgressForm && ProgressForm->bsSkinStdLabel1->text() == "正在导出数据，稍后。。。") {
            // The timer is stopped first so that close is called only once.
            closer.stop();
            w.Form().close();
            // While the export runs, close does not hide the window; it cancels the export
            // instead.
            EXPECT_TRUE(w.Form().isVisible()); // kept open while the export still runs
        }
    });
    closer.start(0);
    EXPECT_EQ(w.Run([&] { w.Form().ExportToExcel(QString::fromStdString(w.Target("c.xls"))); }),
              std::vector<QString>{"操作已取消"});
    // The window has closed once the cancelled export ended, and no Excel file was written.
    EXPECT_FALSE(w.Form().isVisible());
    EXPECT_EQ(w.Files(), std::vector<std::string>{"exp.db"});
}

// A second export while one runs says so and starts nothing: no file dialog, no second worker. (The first
// one's end is told on this thread, so it still runs until the refusal's box pumps.)
TEST(ExportCommands, ASecondExportSaysOneIsRunning)
{
    // There are four ways to ask for a second export. The menu items ignore the file argument and
    // would open a file dialog if they were not refused.
    const std::pair<const char *, std::function<void(TKvFormMain &, const QString &)>> seconds[] = {
        {"excel1 menu item", [](TKvFormMain &f, const QString &) { f.Item("excel1")->trigger(); }},
        {"xml1 menu item", [](TKvFormMain &f, const QString &) { f.Item("xml1")->trigger(); }},
        {"XML export", [](TKvFormMain &f, const QString &file) { f.ExportToXml(file); }},
        {"Excel export", [](TKvFormMain &f, const QString &file) { f.ExportToExcel(file); }},
    };
    for (const auto &[name, second] : seconds) {
        SCOPED_TRACE(name);
        TExportWindow w(TwoTables);
        TModalScript script;
        // Two acceptances are queued: one for the refusal's box and one for the first export's
        // done box.
        script.AcceptBox().AcceptBox();
        int dialogs = 0;
        // Every dialog is counted and rejected, so any file dialog opened by the second command
        // would show up in dialogs.
        TKvModalRunnerScope runner([&](QDialog &) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        w.Form().ExportToXml(QString::fromStdString(w.Target("out.xml")));
        // The first export must still be running, otherwise the second command would not be
        // refused.
        ASSERT_TRUE(w.Form().ExportRunning());
        second(w.Form(), QString::fromStdString(w.Target("second.xls")));
        EXPECT_EQ(dialogs, 0);
        // The first export may end while the refusal's box is open: its own box then comes in between.
        EXPECT_TRUE(uitest::WaitUntil([&] { return !w.Form().ExportRunning() && script.Boxes.size() == 2u; }));
        std::vector<QString> texts;
        for (const auto &b : script.Boxes)
            texts.push_back(b.Text);
        // The order of the two boxes depends on when the worker ends, so the texts are sorted
        // before comparing.
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<QString>{"操作完成", "正在导出数据，请等待当前的导出结束后再导出！"}));
        // second.xls never appears, so the refused export wrote nothing.
        EXPECT_EQ(w.Files(), (std::vector<std::string>{"exp.db", "out.xml"}));
    }
}
