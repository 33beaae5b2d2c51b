// The settings dialog over a real configuration file, the search-folder list editor and the data-type
// editor, driven in place through a modal runner; files read back by the configuration and xmllint.
#include "MainWindowFixture.h"
#include "UiTestSupport.h"
#include "model/ConfigFakes.h"
#include "ui/dialogs/FormDataTypeDef.h"
#include "ui/dialogs/FormSysConfig.h"
#include "ui/dialogs/FrmSearchPath.h"
#include "ui/dialogs/KvDelimitedText.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/KvModal.h"
#include "ui/look/KvSkinData.h"
#include "ui/KvUiHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using configtest::Xpath;
using uitest::TModalScript;

namespace {

// The model's hooks as the program has them for the settings dialog, recording the two messages.
class TSettingsHooks : public configtest::TConfigHooks {
public:
    // Opening the settings through the configuration runs the real dialog, so the messages
    // recorded by the base hooks come from what that dialog changed.
    bool ShowSettingsDialog(TKvConfig &config) override { return TFormSysConfig::Execute(config); }
};

// Drives every window of one class with act; act returns the modal result.
template <class W> TKvModalRunner Drive(std::function<int(W &)> act)
{
    // Dialogs of class W are handed to act instead of running a modal loop. Any other dialog runs
    // its real exec.
    return [act](QDialog &d) {
        if (auto *w = qobject_cast<W *>(&d))
            return act(*w);
        return d.exec();
    };
}

// Dir is declared before File because File is built from Dir's path.
struct TConfigFile {
    testsupport::TempDir Dir;
    std::string File = Dir.File("Config.cfg");
};

TEST(SettingsDialog, EverySettingRoundTripsIntoConfigCfg)
{
    TConfigFile cfg;
    TSettingsHooks hooks;
    // The path has a non-ASCII folder name, and the test expects it to reach the file and come
    // back unchanged.
    const std::string dll = cfg.Dir.File("引擎/libsqlite3.so");
    {
        // The inner scope ends the configuration and the runner before the file is read back.
        TKvConfig config(cfg.File, nullptr);
        const TKvSettings before = config.Settings();
        TKvModalRunnerScope runner(Drive<TFormSysConfig>([&](TFormSysConfig &f) {
            EXPECT_EQ(f.ChkShowTableValuesLimit->isChecked(), before.ShowTableValuesLimit);
            EXPECT_EQ(f.EdtSearchPath->text().toStdString(), before.SearchDirs);
            for (QCheckBox *c :
                 {f.ChkShowTableValuesLimit, f.ChkShowMemDb, f.ChkSaveAllRegDbInfo, f.ChkShowSys, f.ChkShowHint})
                c->setChecked(!c->isChecked());
            f.EdtDllPath->setText(QString::fromStdString(dll));
            // Surrounding blanks are trimmed, while the quotes and the trailing separator are
            // kept, as the expected SearchDirs shows.
            f.EdtSearchPath->setText("  /脚本/甲;\"/my scripts\"; ");
            f.bsSkinButton1->click();
            return f.result();
        }));
        ASSERT_TRUE(config.ShowSettingsDialog());
        EXPECT_EQ(config.SearchDirs(), "/脚本/甲;\"/my scripts\";");
    }
    TKvConfig back(cfg.File, nullptr);
    EXPECT_FALSE(back.ShowTableValuesLimit());
    EXPECT_TRUE(back.ShowMemoryDb());
    EXPECT_FALSE(back.SaveAllRegDbInfo());
    EXPECT_FALSE(back.ShowSysTable());
    EXPECT_FALSE(back.ShowSkinHint());
    EXPECT_EQ(back.DllPath(), dll);
    // The file must be well-formed enough for xmllint to accept it, in addition to being read back
    // by the configuration.
    EXPECT_TRUE(configtest::XmllintAccepts(cfg.File));
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/@ShowTableValuesLimit)"), "False");
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/@ShowMemoryDb)"), "True");
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/@SaveAllRegDbInfo)"), "False");
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/@ShowSysTable)"), "False");
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/@ShowSkinHint)"), "False");
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/@DllPath)"), dll);
    EXPECT_EQ(Xpath(cfg.File, "string(/SysConfig/SearchDirs)"), "/脚本/甲;\"/my scripts\";");
}

TEST(SettingsDialog, MainWindowMessagesAndCancel)
{
    struct {
        const char *name;
        bool ok;
        // Each case gives the messages the hooks should record. Changed folders give
        // SearchDirsChanged and turning the hint off gives SkinHintChanged(0), with the folders
        // first. Folders that differ only in letter case count as unchanged.
        QString searchDirs; // "" keeps the shown text
        bool toggleHint;
        std::vector<std::string> messages;
    } const cases[] = {
        {"cancel changes nothing", false, "/other", true, {}},
        {"OK without changes", true, "", false, {}},
        {"other folders", true, "/other;", false, {"SearchDirsChanged"}},
        {"folders differing in letter case only", true, "/SCRIPTS", false, {}},
        {"hint off", true, "", true, {"SkinHintChanged(0)"}},
        {"both, folders first", true, "/x", true, {"SearchDirsChanged", "SkinHintChanged(0)"}},
    };
    for (const auto &c : cases) {
        TConfigFile cfg;
        TSettingsHooks hooks;
        TKvConfig config(cfg.File, nullptr);
        // The folders start as /scripts, so a case that leaves the text alone compares against
        // that value.
        config.ApplySettings([&] {
            TKvSettings s = config.Settings();
            s.SearchDirs = "/scripts";
            return s;
        }());
        // Cleared so that only messages from the dialog are compared.
        hooks.Messages.clear();
        TKvModalRunnerScope runner(Drive<TFormSysConfig>([&](TFormSysConfig &f) {
            if (!c.searchDirs.isEmpty())
                f.EdtSearchPath->setText(c.searchDirs);
            if (c.toggleHint)
                f.ChkShowHint->toggle();
            (c.ok ? f.bsSkinButton1 : f.bsSkinButton2)->click();
            return f.result();
        }));
        EXPECT_EQ(config.ShowSettingsDialog(), c.ok) << c.name;
        EXPECT_EQ(hooks.Messages, c.messages) << c.name;
        // Cancel keeps both the folders and the hint, even in the case that typed other folders
        // and toggled the hint.
        if (!c.ok) {
            EXPECT_EQ(config.SearchDirs(), "/scripts") << c.name;
            EXPECT_TRUE(config.ShowSkinHint()) << c.name;
        }
    }
}

TEST(SettingsDialog, EngineLibraryIsChosenInTheFileDialog)
{
    TConfigFile cfg;
    TKvConfig config(cfg.File, nullptr);
    TFormSysConfig form(config);
    const QString lib = QString::fromStdString(cfg.Dir.File("libsqlite3.so"));
    // An empty file of that name is created, so the typed name is an existing file when the dialog
    // opens it.
    QFile(lib).open(QIODevice::WriteOnly);
    form.EdtDllPath->setText(QString::fromStdString(cfg.Dir.File("old.so")));
    QString title, folder, typed, filter;
    TKvModalRunnerScope runner(Drive<TKvDialogFrm>([&](TKvDialogFrm &d) {
        title = d.windowTitle();
        folder = d.FileListView->Folder();
        typed = d.TypedName();
        filter = d.FilterComboBox->currentText();
        d.SetTypedName("libsqlite3.so");
        d.OpenButtonClick();
        return d.result();
    }));
    // The browse button opens the file dialog in the current path's folder with its file name
    // typed in. Choosing another file puts that file's full path in the edit.
    form.bsSkinSpeedButton1->click();
    EXPECT_EQ(title, "选择sqlite引擎库");
    EXPECT_EQ(folder, QString::fromStdString(cfg.Dir.Path()));
    EXPECT_EQ(typed, "old.so");
    EXPECT_EQ(filter, "动态链接库");
    EXPECT_EQ(form.EdtDllPath->text(), lib);
}

TEST(SearchFolders, SplitAndJoin)
{
    // Split trims blanks around each item and also splits unquoted text at spaces. It keeps empty
    // items between separators, and it removes quotes, reading a doubled quote as one.
    const struct {
        QString text;
        QStringList items;
    } splits[] = {
        {"/a;/b", {"/a", "/b"}},
        {"/my dir;/b", {"/my", "dir", "/b"}},
        {"  /a ; /b  ", {"/a", "/b"}},
        {"/a;", {"/a", ""}},
        {";", {"", ""}},
        {"/a;;/b", {"/a", "", "/b"}},
        {"", {}},
        {"\"/my dir\";x", {"/my dir", "x"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"a;b\"", {"a;b"}},
    };
    for (const auto &c : splits)
        EXPECT_EQ(KvSplitDelimited(c.text), c.items) << c.text.toStdString();
    // Join quotes items holding a space, a quote or a separator. An empty item is quoted when it
    // is the sole item, yet {"/a", ""} ends in a bare separator.
    const struct {
        QStringList items;
        QString text;
    } joins[] = {
        {{"/a", "/b"}, "/a;/b"},
        {{"/my dir"}, "\"/my dir\""},
        {{""}, "\"\""},
        {{}, ""},
        {{"a\"b", "c;d"}, "\"a\"\"b\";\"c;d\""},
        {{"/a", ""}, "/a;"},
    };
    for (const auto &c : joins)
        EXPECT_EQ(KvJoinDelimited(c.items), c.text) << c.text.toStdString();
}

// The list box's texts in display order, for comparing with expected lists.
QStringList Entries(const TFrmSearchPath &f)
{
    QStringList r;
    for (int i = 0; i < f.LbDirPaths->count(); ++i)
        r << f.LbDirPaths->item(i)->text();
    return r;
}

TEST(SearchFolders, ListEditorCommands)
{
    testsupport::TempDir dir;
    // a is the temporary folder and b a folder made inside it, so both exist for the
    // delete-missing-folders cases.
    const QString a = QString::fromStdString(dir.Path()), b = QString::fromStdString(dir.File("b"));
    QDir().mkpath(b);
    struct {
        const char *name;
        QString text;
        std::function<void(TFrmSearchPath &)> act;
        QStringList after;
    } const cases[] = {
        {"second moved up",
         "/p;/q",
         [](TFrmSearchPath &f) {
             f.LbDirPaths->setCurrentRow(1);
             f.bsSkinSpeedButton1->click();
         },
         {"/q", "/p"}},
        {"first cannot move up",
         "/p;/q",
         [](TFrmSearchPath &f) {
             f.LbDirPaths->setCurrentRow(0);
             f.bsSkinSpeedButton1->click();
         },
         {"/p", "/q"}},
        {"down without a selection", "/p;/q", [](TFrmSearchPath &f) { f.bsSkinSpeedButton2->click(); }, {"/p", "/q"}},
        {"first moved down",
         "/p;/q;/r",
         [](TFrmSearchPath &f) {
             f.LbDirPaths->setCurrentRow(0);
             f.bsSkinSpeedButton2->click();
         },
         {"/q", "/p", "/r"}},
        {"add trims",
         "/p",
         [](TFrmSearchPath &f) {
             f.EdtPath->setText("  /new  ");
             f.BtnAdd->click();
         },
         {"/p", "/new"}},
        {"add in other letter case does nothing",
         "/Scripts",
         [](TFrmSearchPath &f) {
             f.EdtPath->setText("/scripts");
             f.BtnAdd->click();
         },
         {"/Scripts"}},
        {"add blank does nothing",
         "/p",
         [](TFrmSearchPath &f) {
             f.EdtPath->setText("   ");
             f.BtnAdd->click();
         },
         {"/p"}},
        {"replace the selected, even with a name present",
         "/p;/q",
         [](TFrmSearchPath &f) {
             f.LbDirPaths->setCurrentRow(1);
             f.EdtPath->setText("/p");
             f.BtnReplace->click();
         },
         {"/p", "/p"}},
        {"delete the selected",
         "/p;/q",
         [](TFrmSearchPath &f) {
             f.LbDirPaths->setCurrentRow(0);
             f.BtnDelete->click();
         },
         {"/q"}},
        {"delete missing folders: all exist",
         a + ";" + b,
         [](TFrmSearchPath &f) { f.BtnDeleteInvalidate->click(); },
         {a, b}},
        {"delete missing folders: none exists",
         "/no/such;/nor/this",
         [](TFrmSearchPath &f) { f.BtnDeleteInvalidate->click(); },
         {}},
        {"delete missing folders: mixed",
         "/no/such;" + a + ";;" + b,
         [](TFrmSearchPath &f) { f.BtnDeleteInvalidate->click(); },
         {a, b}},
    };
    // Each case starts a new editor from its text, runs one command and compares the whole list.
    for (const auto &c : cases) {
        TFrmSearchPath f;
        f.SetPathText(c.text);
        c.act(f);
        EXPECT_EQ(Entries(f), c.after) << c.name;
    }
}

TEST(SearchFolders, SelectionFillsThePathAndEnablesReplaceAndDelete)
{
    TFrmSearchPath f;
    f.SetPathText("/p;/q");
    // Before any selection, replace and delete are disabled and the path edit is empty. Selecting
    // row 1 copies /q into the edit and enables both.
    EXPECT_FALSE(f.BtnReplace->isEnabled());
    EXPECT_FALSE(f.BtnDelete->isEnabled());
    EXPECT_EQ(f.EdtPath->text(), "");
    f.LbDirPaths->setCurrentRow(1);
    EXPECT_EQ(f.EdtPath->text(), "/q");
    EXPECT_TRUE(f.BtnReplace->isEnabled());
    EXPECT_TRUE(f.BtnDelete->isEnabled());
}

TEST(SearchFolders, ThroughTheSettingsDialog)
{
    TConfigFile cfg;
    TKvConfig config(cfg.File, nullptr);
    TFormSysConfig form(config);
    for (bool ok : {true, false}) {
        // The list editor splits /my q at the space into two items. The runner deletes q, replaces
        // /my with /my q, and moves it up to the top.
        form.EdtSearchPath->setText("/p;/my q");
        TKvModalRunnerScope runner(Drive<TFrmSearchPath>([&](TFrmSearchPath &f) {
            EXPECT_EQ(Entries(f), QStringList({"/p", "/my", "q"}));
            f.LbDirPaths->setCurrentRow(2);
            f.BtnDelete->click();
            f.LbDirPaths->setCurrentRow(1);
            f.EdtPath->setText("/my q");
            f.BtnReplace->click();
            f.bsSkinSpeedButton1->click();
            (ok ? f.bsSkinButton1 : f.bsSkinButton6)->click();
            return f.result();
        }));
        form.bsSkinSpeedButton2->click();
        // OK writes back the joined list, with /my q quoted because it holds a space. The other
        // button leaves the edit exactly as it was typed.
        EXPECT_EQ(form.EdtSearchPath->text(), ok ? "\"/my q\";/p" : "/p;/my q");
    }
}

TEST(SearchFolders, BrowseTakesTheChosenFolder)
{
    testsupport::TempDir dir;
    const QString sub = QString::fromStdString(dir.File("子目录"));
    QDir().mkpath(sub);
    TFrmSearchPath f;
    f.EdtPath->setText(QString::fromStdString(dir.Path()));
    QString title;
    TKvModalRunnerScope runner(Drive<TKvDialogFrm>([&](TKvDialogFrm &d) {
        title = d.windowTitle();
        // The subfolder can only be selected once the folder listing has finished, so the test
        // waits for it first.
        EXPECT_TRUE(d.FileListView->WaitForListing());
        EXPECT_TRUE(d.FileListView->SelectName("子目录"));
        d.OpenButtonClick();
        return d.result();
    }));
    f.bsSkinSpeedButton3->click();
    EXPECT_EQ(title, "选择目录");
    EXPECT_EQ(f.EdtPath->text(), sub);
}

} // namespace

namespace {

TEST(SettingsDialog, MenuItemOpensItAndTheMainWindowHearsBothMessages)
{
    TKvUiHooks hooks;
    // The real interface hooks are set by hand here. They are cleared only after the inner scope,
    // so the fixture is destroyed while they are still in place.
    SetKvHooks(&hooks);
    {
        uitest::TMainWindowFixture f({}, "ShowSkinHint=\"False\"");
        QSignalSpy dirs(f.Form.get(), &TKvFormMain::SearchDirsChanged);
        TKvModalRunnerScope runner(Drive<TFormSysConfig>([](TFormSysConfig &s) {
            s.ChkShowHint->setChecked(true);
            s.ChkShowMemDb->setChecked(true);
            s.EdtSearchPath->setText("/新的/脚本");
            s.bsSkinButton1->click();
            return s.result();
        }));
        // The checks right after trigger rely on the dialog having been driven and closed before
        // trigger returns.
        f.Form->Item("N4")->trigger();
        EXPECT_TRUE(f.Module->Config().ShowMemoryDb());
        // The main window hears of the new folders exactly once, with the text from the edit.
        ASSERT_EQ(dirs.count(), 1);
        EXPECT_EQ(dirs[0][0].toString(), "/新的/脚本");
        // The hint started off. Turning it on in the dialog leaves the main window with an active
        // hint.
        ASSERT_NE(f.Form->SkinHint, nullptr);
        EXPECT_TRUE(f.Form->SkinHint->Active());
    }
    SetKvHooks(nullptr);
}

} // namespace

namespace {

// A path with a control character is refused inside the dialog, which stays open with every other
// change; once corrected, OK keeps them all.
TEST(SettingsDialog, AControlCharacterIsRefusedBeforeTheDialogCloses)
{
    TConfigFile cfg;
    TSettingsHooks hooks;
    TKvConfig config(cfg.File, nullptr);
    const bool sysTable = config.ShowSysTable();
    TModalScript script;
    // This one step answers the refusal box raised by the first OK while the dialog stays open in
    // its runner.
    script.AcceptBox();
    std::vector<int> results;
    TKvModalRunnerScope runner(Drive<TFormSysConfig>([&](TFormSysConfig &f) {
        f.ChkShowSys->setChecked(!sysTable);
        f.EdtSearchPath->setText(QString::fromUtf8("/scripts\x01"));
        f.bsSkinButton1->click();
        // The refused OK leaves the result Rejected and keeps both the bad path and the toggled
        // checkbox.
        results.push_back(f.result());
        EXPECT_EQ(f.EdtSearchPath->text(), QString::fromUtf8("/scripts\x01"));
        EXPECT_EQ(f.ChkShowSys->isChecked(), !sysTable);
        f.EdtSearchPath->setText("/scripts");
        f.bsSkinButton1->click();
        results.push_back(f.result());
        return f.result();
    }));
    EXPECT_TRUE(config.ShowSettingsDialog());
    // Only the second OK, after the control character is removed, is accepted, and every other
    // change comes through with it.
    EXPECT_EQ(results, (std::vector<int>{QDialog::Rejected, QDialog::Accepted}));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, QString::fromUtf8(KvConfigMsg::UnsafeSetting));
    EXPECT_EQ(config.SearchDirs(), "/scripts");
    EXPECT_EQ(config.ShowSysTable(), !sysTable);
}

} // namespace
