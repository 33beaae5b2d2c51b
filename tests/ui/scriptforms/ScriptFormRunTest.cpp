// A script creates the form of a unit with a form directive: the program fills it from the unit's form
// file, the script reaches its controls through the form's fields, and ShowModal returns the result of
// the button pressed.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "model/KvScriptRun.h"
#include "model/KvSqliteConPool.h"
#include "script/TextFile.h"
#include "UiTestSupport.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/main/KvFormMain.h"
#include "ui/scriptforms/KvScriptForms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QTest>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <span>
#include <fstream>

namespace {

class ScriptFormRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder is saved so TearDown can restore it, then Dir is made current so
        // every unit and form file written below is found by relative lookups.
        FSaved = std::filesystem::current_path();
        std::filesystem::current_path(Dir.Path());
        // Installs the loader that lets a script's form class build its form from the unit's form
        // file; TearDown clears it with nullptr so no later test inherits it.
        SetKvScriptFormLoader(KvScriptFormsLoader());
        // Both handlers append to the same Out, so each test's expected vector lists prints and
        // errors in the order the run produced them, with errors prefixed "error: ".
        Run.OnMessage = [this](const std::string &s) { Out.push_back(s); };
        Run.OnRunError = [this](const std::string &s) { Out.push_back("error: " + s); };
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the loader is cleared before the folder is restored.
        SetKvScriptFormLoader(nullptr);
        std::filesystem::current_path(FSaved);
    }
    void Write(const std::string &name, const std::string &text)
    {
        // Binary mode writes the text byte for byte, so the UTF-8 captions and "\n" line ends
        // reach the parser unchanged on every platform.
        std::ofstream(Dir.File(name), std::ios::binary) << text;
    }
    // A database file "name.db" made by the statements, registered as the script's database.
    void UseDatabase(const std::string &name, const std::string &statements)
    {
        const std::string file = Dir.File(name + ".db");
        // Starts at -1 so a shell that never sets the status fails the assertion instead of
        // passing as zero.
        int status = -1;
        testsupport::Sqlite3Shell(file, statements, &status);
        // A failed ASSERT only returns from this helper; callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so the test stops too.
        ASSERT_EQ(status, 0);
        Pool.SetClientLibrary(testsupport::ProjectEngine());
        // The database file is registered under the given name and becomes the run's QueryDb for
        // the scripts that follow.
        Run.QueryDb = Pool.RegisterDb(file, name, "");
    }

    // Declared first, so it is destroyed after Pool and Run, which hold a database file that lies
    // inside it.
    testsupport::TempDir Dir;
    std::filesystem::path FSaved;
    TKvSqliteConPool Pool;
    TKvScriptRun Run;
    std::vector<std::string> Out;
};

// TFormF declares Edit1 and Button1 as fields; the {$R *.dfm} directive is what makes creating the
// class fill it from UnitF.dfm.
const char *const UnitText = "unit UnitF;\ninterface\nuses Forms, StdCtrls;\ntype\n  TFormF = class(TForm)\n"
                             "    Edit1: TEdit;\n    Button1: TButton;\n  end;\nimplementation\n{$R *.dfm}\nend.\n";
// Button1's ModalResult = 1 is the value ShowModal returns when that button is clicked, which the
// script prints as "1".
const char *const FormText =
    "object FormF: TFormF\n  Caption = '表单'\n  ClientWidth = 200\n  ClientHeight = 100\n"
    "  object Edit1: TEdit\n    Text = 'from file'\n  end\n"
    "  object Button1: TButton\n    Top = 40\n    Caption = 'OK'\n    ModalResult = 1\n  end\nend\n";

TEST_F(ScriptFormRunTest, FormFilledFromItsFileAndShownModally)
{
    Write("UnitF.pas", UnitText);
    Write("UnitF.dfm", FormText);
    Run.SetSearchPath(Dir.Path());
    QString seenTitle, seenEdit;
    // singleShot(0) queues the check so it runs inside the event loop ShowModal starts; by then
    // the form is the active modal dialog, and clicking Button1 ends it.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        seenTitle = d->windowTitle();
        seenEdit = d->findChild<QLineEdit *>("Edit1")->text();
        d->findChild<QPushButton *>("Button1")->click();
    });
    // The script reads the caption and text that came from the form file, changes the text before
    // showing, and prints ShowModal's result; the queued check seeing "set by script" proves the
    // dialog shown is the object the script edited.
    EXPECT_TRUE(Run.RunScript("uses UnitF;\nvar f: TFormF;\nbegin\n  f := TFormF.Create(nil);\n"
                              "  print(f.Caption);\n  print(f.Edit1.Text);\n  f.Edit1.Text := 'set by script';\n"
                              "  print(f.ShowModal);\n  print(f.Button1.Caption);\n  f.Free;\nend."));
    // Caption, the file's text, the modal result 1, Button1's caption, then the run's closing
    // success message.
    EXPECT_EQ(Out, (std::vector<std::string>{"表单", "from file", "1", "OK", "执行成功！"}));
    EXPECT_EQ(seenTitle, "表单");
    EXPECT_EQ(seenEdit, "set by script");
}

TEST_F(ScriptFormRunTest, EventsReachTheFormsMethodsByName)
{
    Write("UnitE.pas",
          "unit UnitE;\ninterface\nuses Forms, StdCtrls;\ntype\n  TFormE = class(TForm)\n"
          "    Edit1: TEdit;\n    Button1: TButton;\n    procedure Button1Click(Sender: TObject);\n"
          "    procedure Edit1Change(Sender: TObject);\n  end;\nimplementation\n{$R *.dfm}\n"
          "procedure TFormE.Button1Click(Sender: TObject);\nbegin\n  print('click ' + Sender.ClassName);\n"
          "  Edit1.Text := 'clicked';\nend;\n"
          "procedure TFormE.Edit1Change(Sender: TObject);\nbegin\n  print('change ' + Edit1.Text);\nend;\nend.\n");
    Write("UnitE.dfm", "object FormE: TFormE\n  object Edit1: TEdit\n    OnChange = Edit1Change\n  end\n"
                       "  object Button1: TButton\n    Caption = 'Go'\n    OnClick = Button1Click\n  end\nend\n");
    Run.SetSearchPath(Dir.Path());
    // Clicking runs Button1Click, which assigns Edit1.Text and so fires Edit1Change inside the
    // click handler; closing the dialog without a result button makes ShowModal return 2, as
    // expected below.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->findChild<QPushButton *>("Button1")->click();
        d->close();
    });
    EXPECT_TRUE(Run.RunScript("uses UnitE;\nvar f: TFormE;\nbegin\n  f := TFormE.Create(nil);\n"
                              "  print(f.ShowModal);\n  f.Free;\nend."));
    // "change clicked" comes after "click TButton" because the change handler runs when the click
    // handler assigns the text.
    EXPECT_EQ(Out, (std::vector<std::string>{"click TButton", "change clicked", "2", "执行成功！"}));

    Out.clear();
    // The same run rereads the rewritten file; a handler name the class does not declare must stop
    // the run at Create with a single error naming the file, the handler, the event and the
    // signature it needs.
    Write("UnitE.dfm", "object FormE: TFormE\n  object Button1: TButton\n    OnClick = Missing\n  end\nend\n");
    EXPECT_FALSE(Run.RunScript("uses UnitE;\nvar f: TFormE;\nbegin\n  f := TFormE.Create(nil);\nend."));
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_NE(
        Out[0].find(
            "UnitE.dfm: the handler \"Missing\" of \"Button1.OnClick\" is not a procedure (Sender: TObject) of TFormE"),
        std::string::npos)
        << Out[0];
}

// The form's own events and double clicks, each bound by name in the form file; a handler's error ends
// the run with it.
TEST_F(ScriptFormRunTest, FormEventsAndDoubleClicksReachTheirMethods)
{
    Write("UnitV.pas",
          "unit UnitV;\ninterface\nuses Forms, StdCtrls;\ntype\n  TFormV = class(TForm)\n"
          "    Edit1: TEdit;\n    List1: TListBox;\n"
          "    procedure Note(Sender: TObject);\n    procedure Boom(Sender: TObject);\n  end;\n"
          "implementation\n{$R *.dfm}\n"
          "procedure TFormV.Note(Sender: TObject);\nbegin\n  print('event ' + Sender.ClassName);\nend;\n"
          "procedure TFormV.Boom(Sender: TObject);\nbegin\n  raise Exception.Create('boom');\nend;\nend.\n");
    // One form file per case: FormEvents go on the form object, EditEvents on Edit1, ListEvents on
    // List1.
    struct Case {
        const char *Name;
        const char *FormEvents; // lines of the form object
        const char *EditEvents; // lines of Edit1
        const char *ListEvents; // lines of List1
        bool DoubleClick; // double-click Edit1 and List1 while the form is shown
        bool Ok;
        // The expected lines in order; for failing cases the last one is compared after the
        // normalising step below.
        std::vector<std::string> Out;
    };
    // OnCreate runs inside Create, so its line precedes "created" and its error leaves no
    // "created"; OnShow and OnClose print before ShowModal's 2.
    const Case cases[] = {
        {"create, show and close",
         "  OnCreate = Note\n  OnShow = Note\n  OnClose = Note\n",
         "",
         "",
         false,
         true,
         {"event TFormV", "created", "event TFormV", "event TFormV", "2", "执行成功！"}},
        {"double clicks",
         "",
         "    OnDblClick = Note\n",
         "    OnDblClick = Note\n",
         true,
         true,
         {"created", "event TEdit", "event TListBox", "2", "执行成功！"}},
        {"no handlers: double clicks do nothing", "", "", "", true, true, {"created", "2", "执行成功！"}},
        {"error in OnCreate", "  OnCreate = Boom\n", "", "", false, false, {"error: boom"}},
        {"error in OnShow", "  OnShow = Boom\n", "", "", false, false, {"created", "error: boom"}},
        {"error in OnClose", "  OnClose = Boom\n", "", "", false, false, {"created", "error: boom"}},
        {"error in OnDblClick", "", "    OnDblClick = Boom\n", "", true, false, {"created", "error: boom"}},
    };
    Run.SetSearchPath(Dir.Path());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        Out.clear();
        // Edit1 and List1 are not fields of TFormV; they exist only in the file, and List1 gets
        // the single item 'a' so a double click lands on a row.
        Write("UnitV.dfm", std::string("object FormV: TFormV\n") + k.FormEvents + "  object Edit1: TEdit\n" +
                               k.EditEvents +
                               "  end\n  object List1: TListBox\n    Top = 30\n    Items.Strings = (\n      'a')\n" +
                               k.ListEvents + "  end\nend\n");
        bool shown = false;
        // When no dialog is up, the run already ended before ShowModal, so the check returns
        // without marking shown.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown = true;
            if (k.DoubleClick) {
                QTest::mouseDClick(d->findChild<QLineEdit *>("Edit1"), Qt::LeftButton);
                // (5, 5) in the viewport falls on the first row, the item 'a'.
                QTest::mouseDClick(d->findChild<QListWidget *>("List1")->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            }
            // A handler's error during the double click can end the dialog, so it is closed only
            // while it is still the active modal widget.
            if (QApplication::activeModalWidget() == d)
                d->close();
        });
        EXPECT_EQ(Run.RunScript("uses UnitV;\nvar f: TFormV;\nbegin\n  f := TFormV.Create(nil);\n  print('created');\n"
                                "  print(f.ShowModal);\n  f.Free;\nend."),
                  k.Ok);
        // The error line may carry more than the message; a last line containing "boom" is reduced
        // to "error: boom" so the cases compare only the raised message.
        if (!k.Ok && !Out.empty() && Out.back().find("boom") != std::string::npos)
            Out.back() = "error: boom";
        EXPECT_EQ(Out, k.Out);
        // Whether the run succeeded or failed, no modal dialog may be left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (!shown) // the queued check must not reach the next case's form
            QApplication::processEvents();
    }
}

TEST_F(ScriptFormRunTest, ScriptsTurnPagesAndRenameTabs)
{
    Write("UnitP.pas", "unit UnitP;\ninterface\nuses Forms, ComCtrls;\ntype\n  TFormP = class(TForm)\n"
                       "    Pages: TPageControl;\n    Sheet2: TTabSheet;\n  end;\nimplementation\n{$R *.dfm}\nend.\n");
    Write("UnitP.dfm",
          "object FormP: TFormP\n  object Pages: TPageControl\n    object Sheet1: TTabSheet\n      Caption = 'a'\n"
          "    end\n    object Sheet2: TTabSheet\n      Caption = 'b'\n    end\n  end\nend\n");
    Run.SetSearchPath(Dir.Path());
    // Sheet1 is not a field of TFormP, yet ActivePageIndex counts it: 0 is Sheet1, and setting 1
    // turns to Sheet2.
    EXPECT_TRUE(Run.RunScript("uses UnitP;\nvar f: TFormP;\nbegin\n  f := TFormP.Create(nil);\n"
                              "  print(f.Pages.ActivePageIndex);\n  print(f.Sheet2.Caption);\n"
                              "  f.Pages.ActivePageIndex := 1;\n  f.Sheet2.Caption := '第二页';\n"
                              "  print(f.Pages.ActivePageIndex);\n  print(f.Sheet2.Caption);\n  f.Free;\nend."));
    EXPECT_EQ(Out, (std::vector<std::string>{"0", "b", "1", "第二页", "执行成功！"}));
}

TEST_F(ScriptFormRunTest, UnknownClassInTheFormFileIsAnErrorNamingIt)
{
    Write("UnitF.pas", UnitText);
    Write("UnitF.dfm", "object FormF: TFormF\n  object Timer1: TTimer\n  end\nend\n");
    Run.SetSearchPath(Dir.Path());
    EXPECT_FALSE(
        Run.RunScript("uses UnitF;\nvar f: TFormF;\nbegin\n  f := TFormF.Create(nil);\n  print('after');\nend."));
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_NE(Out[0].find("UnitF.dfm(2:3): the class \"TTimer\" (object \"Timer1\") is not provided by this program"),
              std::string::npos)
        << Out[0];
}

} // namespace

namespace {

// The first help sample as shipped: Unit1 from the program's "窗口实例" folder shows the rows of a table of
// the editor's database in its grid.
struct TFirstSampleSeen {
    QString Title;
    // Stays -1 if the queued check never reaches the grid, so a count of zero cannot pass by
    // accident.
    int Rows = -1;
    QString Cell;
};

// Builds an "area" database with two AreaInfo rows, searches only the shipped ScriptInfos folder
// and its sample subfolder, runs the shipped UseFrmScript.Zfs, and records the dialog's title, its
// grid's row count and cell (1, 1).
TFirstSampleSeen RunFirstHelpSample(testsupport::TempDir &dir, TKvScriptRun &run, const std::vector<std::string> &out)
{
    TFirstSampleSeen seen;
    const std::string file = dir.File("area.db");
    int status = -1;
    testsupport::Sqlite3Shell(
        file,
        "create table AreaInfo(code text, name text); insert into AreaInfo values ('010', '北京'), ('021', '上海');",
        &status);
    EXPECT_EQ(status, 0);
    TKvSqliteConPool pool;
    pool.SetClientLibrary(testsupport::ProjectEngine());
    run.QueryDb = pool.RegisterDb(file, "area", "");
    // Dir is not on this path, so a unit placed in the current folder must not be found through
    // it.
    run.SetSearchPath(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos;" + ORV_PROGRAM_DIR + "/ScriptInfos/窗口实例");
    std::string sample;
    EXPECT_TRUE(orv::script::readTextFile(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos/UseFrmScript.Zfs", sample));
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        seen.Title = d->windowTitle();
        auto *grid = d->findChild<TKvDBGrid *>("DBGridEh1");
        ASSERT_TRUE(grid && grid->model());
        seen.Rows = grid->model()->rowCount();
        // Row 1, column 1 is the name of the second inserted row, '上海'.
        seen.Cell = grid->model()->index(1, 1).data().toString();
        d->close();
    });
    // On failure the last collected message is streamed so the cause shows in the test output.
    EXPECT_TRUE(run.RunScript(sample)) << (out.empty() ? "" : out.back());
    return seen;
}

TEST_F(ScriptFormRunTest, FirstHelpSampleShowsTheTableInItsGrid)
{
    const TFirstSampleSeen seen = RunFirstHelpSample(Dir, Run, Out);
    EXPECT_EQ(seen.Rows, 2);
    EXPECT_EQ(seen.Cell, "上海");
}

// A unit and form pair planted in the current folder (here one whose table is a data source) is never
// taken for the shipped one.
TEST_F(ScriptFormRunTest, PlantedFormPairInTheCurrentFolderIsNotUsed)
{
    Write("Unit1.pas", "unit Unit1;\ninterface\nuses Forms, DB, DBGridEh, DbAccess;\ntype\n  TForm1 = class(TForm)\n"
                       "    DBGridEh1: TDBGridEh;\n    DataSource1: TDataSource;\n    UniTable1: TDbTable;\n  end;\n"
                       "implementation\n{$R *.dfm}\nend.\n");
    // The planted form sets a TDataSource on a TDbTable field, which would be refused if this pair
    // were loaded, and its caption differs from the shipped one.
    Write("Unit1.dfm", "object Form1: TForm1\n  Caption = 'planted'\n  object UniTable1: TDataSource\n  end\nend\n");
    const TFirstSampleSeen seen = RunFirstHelpSample(Dir, Run, Out);
    // The title comes from the shipped form, not the planted 'planted'.
    EXPECT_EQ(seen.Title, "窗口实例一");
    EXPECT_EQ(seen.Rows, 2);
}

// A form file may give a component its field's class or one derived from it; any other class is refused
// with an error naming both, before the script can call the field's methods on it.
TEST_F(ScriptFormRunTest, ComponentOfAnotherClassThanItsFieldIsRefused)
{
    struct Case {
        const char *FieldClass;
        const char *FileClass;
        bool Refused;
    };
    // A TDbTable field takes only a TDbTable: TDataSource and TDbQuery are refused, while a
    // TDataSet field takes the TDbTable the file gives.
    const Case cases[] = {
        {"TDbTable", "TDataSource", true}, {"TDbTable", "TDbQuery", true},  {"TEdit", "TButton", true},
        {"TDataSet", "TDbTable", false},   {"TDbTable", "TDbTable", false},
    };
    for (const Case &c : cases) {
        Out.clear();
        Write("UnitM.pas",
              std::string("unit UnitM;\ninterface\nuses Forms, StdCtrls, DB, DbAccess;\ntype\n  TFormM = class(TForm)\n"
                          "    Part1: ") +
                  c.FieldClass + ";\n  end;\nimplementation\n{$R *.dfm}\nend.\n");
        Write("UnitM.dfm", std::string("object FormM: TFormM\n  object Part1: ") + c.FileClass + "\n  end\nend\n");
        Run.SetSearchPath(Dir.Path());
        // When accepted, the printed Name "Part1" is the first line of Out; when refused, the
        // error is.
        const bool ran = Run.RunScript("uses UnitM;\nvar f: TFormM;\nbegin\n  f := TFormM.Create(nil);\n"
                                       "  print(f.Part1.Name);\n  f.Free;\nend.");
        EXPECT_EQ(ran, !c.Refused) << c.FieldClass << " " << c.FileClass;
        ASSERT_FALSE(Out.empty());
        if (c.Refused)
            EXPECT_NE(Out[0].find(Dir.File("UnitM.dfm") + ": the component \"Part1\" is a " + c.FileClass +
                                  ", but TFormM declares Part1: " + c.FieldClass),
                      std::string::npos)
                << Out[0];
        else
            EXPECT_EQ(Out[0], "Part1");
    }
}

// Members of controls and data sources check the kind of component they are given.
TEST_F(ScriptFormRunTest, ControlsAndSourcesRefuseComponentsOfAnotherKind)
{
    // Each body gives a member a plain base-class object: Left read on a bare TControl, and a bare
    // TDataSet assigned as a data source's DataSet; the EInvalidCast is caught inside the script,
    // so the run itself still succeeds.
    for (const char *body :
         {"var c: TControl; begin c := TControl.Create(nil); print(c.Left); end;",
          "var s: TDataSource; begin s := TDataSource.Create(nil); s.DataSet := TDataSet.Create(nil); end;"}) {
        Out.clear();
        EXPECT_TRUE(
            Run.RunScript(std::string("uses Controls, DB; procedure Go; ") + body +
                          " begin try Go; except on E: Exception do print(E.ClassName + ': ' + E.Message); end; end."));
        EXPECT_EQ(Out, (std::vector<std::string>{"EInvalidCast: Invalid class typecast", "执行成功！"})) << body;
    }
}

// A data edit shows its field in the current row, and the navigator's buttons move the table; a data
// set that is not open leaves the edit empty and the buttons disabled.
TEST_F(ScriptFormRunTest, DataEditFollowsTheNavigator)
{
    ASSERT_NO_FATAL_FAILURE(
        UseDatabase("nav", "create table T(name text); insert into T values ('北京'), ('上海'), ('广州');"));
    Write("UnitN.pas", "unit UnitN;\ninterface\nuses Forms, DB, DBCtrls, DbAccess;\ntype\n  TFormN = class(TForm)\n"
                       "    Table1: TDbTable;\n  end;\nimplementation\n{$R *.dfm}\nend.\n");
    // The navigator shows only four buttons; Edit1 and the navigator both reach Table1 through
    // DataSource1.
    Write("UnitN.dfm",
          "object FormN: TFormN\n  object Nav: TDBNavigator\n    DataSource = DataSource1\n"
          "    VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast]\n  end\n"
          "  object Edit1: TDBEdit\n    Top = 40\n    DataSource = DataSource1\n    DataField = 'name'\n  end\n"
          "  object DataSource1: TDataSource\n    DataSet = Table1\n  end\n"
          "  object Table1: TDbTable\n    TableName = 'T'\n  end\nend\n");
    Run.SetSearchPath(Dir.Path());
    struct Step {
        const char *Button; // clicked before the check, or nullptr
        const char *Text;
        bool Back, Forward; // nbFirst/nbPrior and nbNext/nbLast enabled
    };
    // Starting on the first row, back is off; after a move past the last row, forward turns off
    // though the text stays on 广州.
    const Step opened[] = {{nullptr, "北京", false, true},
                           {"nbNext", "上海", true, true},
                           {"nbNext", "广州", true, true},
                           // as with the data set's own Eof, the end is known once a move went past it
                           {"nbNext", "广州", true, false},
                           {"nbPrior", "上海", true, true},
                           {"nbFirst", "北京", false, true},
                           {"nbLast", "广州", true, false}};
    // With the table never opened, the edit stays empty and all four buttons are disabled.
    const Step closed[] = {{nullptr, "", false, false}};
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "not open");
        Out.clear();
        std::vector<std::string> seen, expected;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            auto *nav = d->findChild<QWidget *>("Nav");
            auto *edit = d->findChild<QLineEdit *>("Edit1");
            ASSERT_TRUE(nav && edit);
            // Each step clicks its button if any, then records the text plus " back" for each
            // enabled first/prior button and " fwd" for each enabled next/last, e.g. "上海 back back
            // fwd fwd"; expected builds the same string from the step.
            for (const Step &s : open ? std::span<const Step>(opened) : std::span<const Step>(closed)) {
                if (s.Button)
                    nav->findChild<QAbstractButton *>(s.Button)->click();
                auto on = [&](const char *b) { return nav->findChild<QAbstractButton *>(b)->isEnabled(); };
                seen.push_back(edit->text().toStdString() + (on("nbFirst") ? " back" : "") +
                               (on("nbPrior") ? " back" : "") + (on("nbNext") ? " fwd" : "") +
                               (on("nbLast") ? " fwd" : ""));
                expected.push_back(std::string(s.Text) + (s.Back ? " back back" : "") + (s.Forward ? " fwd fwd" : ""));
            }
            d->close();
        });
        // The table is connected in both runs and opened only in the open case.
        EXPECT_TRUE(Run.RunScript(std::string("uses UnitN;\nvar f: TFormN;\nbegin\n  f := TFormN.Create(nil);\n"
                                              "  f.Table1.Connection := CurSqlDb.Connection;\n") +
                                  (open ? "  f.Table1.Open;\n" : "") + "  f.ShowModal;\n  f.Free;\nend."))
            << (Out.empty() ? "" : Out.back());
        EXPECT_EQ(seen, expected);
    }
}

// A grid painting its rows reads them where they are: the data edit, the navigator and the script go on
// from the row the script's data set stands on.
TEST_F(ScriptFormRunTest, AGridShowingRowsLeavesTheCurrentRowWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(
        UseDatabase("grid", "create table T(name text); insert into T values ('北京'), ('上海'), ('广州');"));
    Write("UnitG.pas",
          "unit UnitG;\ninterface\nuses Forms, DB, DBCtrls, DBGrids, DbAccess;\ntype\n  TFormG = class(TForm)\n"
          "    Table1: TDbTable;\n  end;\nimplementation\n{$R *.dfm}\nend.\n");
    Write("UnitG.dfm",
          "object FormG: TFormG\n  object Grid1: TDBGrid\n    Height = 150\n    DataSource = DataSource1\n  end\n"
          "  object Nav: TDBNavigator\n    Top = 160\n    DataSource = DataSource1\n  end\n"
          "  object Edit1: TDBEdit\n    Top = 200\n    DataSource = DataSource1\n    DataField = 'name'\n  end\n"
          "  object DataSource1: TDataSource\n    DataSet = Table1\n  end\n"
          "  object Table1: TDbTable\n    TableName = 'T'\n  end\nend\n");
    Run.SetSearchPath(Dir.Path());
    bool lastRowShown = false;
    QString shown;
    // Acts once the form is up as a modal dialog.
    uitest::TModalScript script;
    script.On<QDialog>([&](QDialog *d) {
        auto *grid = d->findChild<TKvDBGrid *>("Grid1");
        ASSERT_TRUE(grid && grid->model());
        // Repainting makes the grid read every visible row; the checks below show that this
        // reading does not move the data set's current row.
        grid->viewport()->repaint();
        // Every row on the screen: the paint asked for each of them.
        lastRowShown = grid->rowViewportPosition(2) >= 0 && grid->rowViewportPosition(2) < grid->viewport()->height();
        // From the first row, nbNext must land on the second row, not on one past the last row the
        // paint read.
        d->findChild<QWidget *>("Nav")->findChild<QAbstractButton *>("nbNext")->click();
        grid->viewport()->repaint();
        shown = d->findChild<QLineEdit *>("Edit1")->text();
        d->close();
    });
    EXPECT_TRUE(
        Run.RunScript("uses UnitG;\nvar f: TFormG;\nbegin\n  f := TFormG.Create(nil);\n"
                      "  f.Table1.Connection := CurSqlDb.Connection;\n  f.Table1.Open;\n  f.ShowModal;\n"
                      "  print(f.Table1.RecNo);\n  print(f.Table1.FieldByName('name').AsString);\n  f.Free;\nend."))
        << (Out.empty() ? "" : Out.back());
    EXPECT_TRUE(lastRowShown);
    EXPECT_EQ(shown, "上海");
    // After the dialog the script's data set is still on record 2, '上海', where the navigator left
    // it.
    EXPECT_EQ(Out, (std::vector<std::string>{"2", "上海", "执行成功！"}));
}

// The second sample as shipped: its form loads from Unit2, the query it makes itself on the editor's
// database opens ("Active"), and the form's grid lists the database's objects.
TEST_F(ScriptFormRunTest, SecondHelpSampleListsTheObjectsOfTheDatabase)
{
    ASSERT_NO_FATAL_FAILURE(
        UseDatabase("objects", "create table AreaInfo(code text); create view Codes as select code from AreaInfo;"));
    Run.SetSearchPath(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos;" + ORV_PROGRAM_DIR + "/ScriptInfos/窗口实例");
    std::string sample;
    ASSERT_TRUE(orv::script::readTextFile(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos/UseFrmScript2.Zfs", sample));
    // The interface's hooks, so that ShowMessage shows its box.
    uitest::TUiHooksInstalled hooks;
    QString message;
    std::vector<QString> names;
    uitest::TModalScript script;
    // The message box's text is recorded and its first button clicked; the dialog's grid is read
    // down column 1 for each object name.
    script
        .On<QMessageBox>([&](QMessageBox *box) {
            message = box->text();
            box->buttons().front()->click();
        })
        .On<QDialog>([&](QDialog *d) {
            auto *grid = d->findChild<TKvDBGrid *>("DBGridEh1");
            // Without a grid or model, no names are collected, and the comparison below fails.
            for (int row = 0; grid && grid->model() && row < grid->model()->rowCount(); ++row)
                names.push_back(grid->model()->index(row, 1).data().toString());
            d->close();
        });
    EXPECT_TRUE(Run.RunScript(sample)) << (Out.empty() ? "" : Out.back());
    EXPECT_EQ(message, "Active");
    EXPECT_EQ(names, (std::vector<QString>{"AreaInfo", "Codes"}));
    // Both the message box and the form must be closed when the run returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The help topic of the second sample is the shipped file, line for line.
TEST(HelpSamples, SecondSampleTopicIsTheShippedFile)
{
    std::string sample;
    ASSERT_TRUE(orv::script::readTextFile(std::string(ORV_PROGRAM_DIR) + "/ScriptInfos/UseFrmScript2.Zfs", sample));
    // Line ends are made "\n" on both sides, and only the shipped text is trimmed, so the topic
    // must carry no blank lines or spaces at its start or end.
    const QString shipped = QString::fromStdString(sample).replace("\r\n", "\n").trimmed();
    EXPECT_EQ(TKvFormMain::HelpTopicText("UseFrmScript2.Zfs").replace("\r\n", "\n"), shipped);
}

} // namespace
