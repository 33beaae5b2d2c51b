// The program's file dialog: the component's Execute rules and the browser window, driven in place
// through a modal runner, over files made in a temporary folder.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/KvModal.h"
#include "ui/look/KvSkinData.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using uitest::TModalScript;

namespace {

// A folder with files and subfolders, made fresh per test.
struct TFolder {
    // Each TFolder gets its own temporary folder, so cases never see each other's files.
    testsupport::TempDir Temp;
    // Built from Temp, which is declared first and so constructed first.
    QString Path = QString::fromStdString(Temp.Path());

    QString File(const QString &name) const { return Path + "/" + name; }
    // Opening for writing creates an empty file, which the QFile closes as it leaves scope.
    QString Touch(const QString &name) const
    {
        QFile f(File(name));
        f.open(QIODevice::WriteOnly);
        return File(name);
    }
    // mkpath also makes missing parents, so nested names such as "b/c" work in one call.
    QString Mkdir(const QString &name) const
    {
        QDir().mkpath(File(name));
        return File(name);
    }
};

// Runs Execute with act driving the window once its folder has been read; act returns the modal result
// (the window's own result when it accepted or stayed open).
bool RunDialog(TKvSkinOpenDialog &dlg, const std::function<void(TKvDialogFrm &)> &act)
{
    // The runner takes the place of each modal exec. Other dialogs run normally, while the browser
    // window is driven by act without an event loop of its own.
    TKvModalRunnerScope runner([&](QDialog &d) {
        auto *f = qobject_cast<TKvDialogFrm *>(&d);
        if (!f)
            return d.exec();
        // act must see the folder's entries, so the listing is awaited first.
        EXPECT_TRUE(f->FileListView->WaitForListing());
        act(*f);
        // The window's result decides what Execute returns, so a window that act left open counts
        // as not accepted.
        return f->result();
    });
    return dlg.Execute();
}

// Types a name and presses the open button, the way a user accepts a name.
void Type(TKvDialogFrm &f, const QString &name)
{
    f.SetTypedName(name);
    f.OpenButtonClick();
}

// ViewStyle 2 is the list style: the view menu items take the styles 0 to 3 in the order large
// icons, small icons, list, details.
TEST(FileDialog, DefaultsOfTheTwoComponents)
{
    TKvSkinOpenDialog open;
    TKvSkinSaveDialog save;
    EXPECT_EQ(open.Title(), "Open file");
    EXPECT_EQ(save.Title(), "Save file");
    EXPECT_FALSE(open.SaveMode);
    EXPECT_TRUE(save.SaveMode);
    EXPECT_EQ(open.Filter, "All files|*.*");
    EXPECT_EQ(open.FilterIndex, 1);
    EXPECT_EQ(open.ViewStyle, 2);
    EXPECT_TRUE(open.CheckFileExists);
    EXPECT_FALSE(open.OverwritePromt);
    EXPECT_EQ(open.LVHeaderSkinDataName, "resizebutton");
    EXPECT_EQ(open.AlphaBlendValue, 225);
}

// Each row types one name into a fresh folder holding a.db and notes.txt. FilterIndex counts from
// 1, so index 2 of the backup filter picks *.bak.
TEST(FileDialog, NamesAcceptedAndCompleted)
{
    struct {
        const char *name;
        bool save;
        QString filter;
        int filterIndex;
        QString defaultExt, typed;
        bool accepted;
        QString result; // relative to the folder
    } const cases[] = {
        {"all files: no extension added", true, "All files|*.*|数据库备份文件|*.bak", 1, "", "x", true, "x"},
        {"backup filter adds .bak", true, "All files|*.*|数据库备份文件|*.bak", 2, "", "x", true, "x.bak"},
        {"an extension typed stays", true, "All files|*.*|数据库备份文件|*.bak", 2, "", "x.db", true, "x.db"},
        {"first mask of a list", true, "文本|*.txt;*.log", 1, "", "notes", true, "notes.txt"},
        {"default extension under *.*", true, "All files|*.*", 1, "sql", "q", true, "q.sql"},
        {"filter extension before default", true, "备份|*.bak", 1, "sql", "q", true, "q.bak"},
        {"a trailing point is an extension", true, "All files|*.*", 1, "sql", "q.", true, "q."},
        {"a mask typed is no name", true, "All files|*.*", 1, "", "*.txt", false, ""},
        {"open: completed by the filter", false, "数据库|*.db", 1, "", "a", true, "a.db"},
        {"open: missing file refused", false, "数据库|*.db", 1, "", "b", false, ""},
        {"open: existing file as typed", false, "All files|*.*", 1, "", "notes.txt", true, "notes.txt"},
    };
    for (const auto &c : cases) {
        TFolder dir;
        dir.Touch("a.db");
        dir.Touch("notes.txt");
        // The save component starts in save mode, which decides whether a missing file is refused.
        std::unique_ptr<TKvSkinOpenDialog> dlg(c.save ? new TKvSkinSaveDialog : new TKvSkinOpenDialog);
        dlg->Filter = c.filter;
        dlg->FilterIndex = c.filterIndex;
        dlg->DefaultExt = c.defaultExt;
        // A prior name shows that a refused name leaves FileName as it was.
        dlg->SetFileName("old");
        dlg->InitialDir = dir.Path;
        bool stillOpen = false;
        const bool ok = RunDialog(*dlg, [&](TKvDialogFrm &f) {
            Type(f, c.typed);
            stillOpen = f.result() != QDialog::Accepted;
        });
        // Accepted rows close the window and make FileName absolute under the folder; refused rows
        // leave the window open.
        EXPECT_EQ(ok, c.accepted) << c.name;
        EXPECT_EQ(stillOpen, !c.accepted) << c.name;
        EXPECT_EQ(dlg->FileName(), c.accepted ? dir.File(c.result) : QString("old")) << c.name;
    }
}

// The start folder comes from FileName's folder first, then InitialDir, then the program's folder.
// Only the file part of a name is put into the name box.
TEST(FileDialog, StartFolder)
{
    TFolder dir;
    dir.Touch("shop.db");
    const QString program = QCoreApplication::applicationDirPath();
    struct {
        const char *name;
        QString initialDir, fileName, folder, typed;
    } const cases[] = {
        {"nothing given: the program folder", "", "", program, ""},
        {"missing initial folder: the program folder", dir.File("nope"), "", program, ""},
        {"initial folder", dir.Path, "", dir.Path, ""},
        {"a full file name wins", program, dir.File("shop.db"), dir.Path, "shop.db"},
        {"a name without folder uses the initial folder", dir.Path, "new.db", dir.Path, "new.db"},
        {"a vanished folder: its nearest parent", "", dir.File("gone/deeper/x.db"), dir.Path, "x.db"},
    };
    // For gone/deeper/x.db, neither gone nor deeper exists, so the nearest existing parent, the
    // temp folder, is shown with x.db typed in.
    for (const auto &c : cases) {
        TKvSkinOpenDialog dlg;
        dlg.InitialDir = c.initialDir;
        dlg.SetFileName(c.fileName);
        QString folder, typed;
        RunDialog(dlg, [&](TKvDialogFrm &f) {
            folder = f.FileListView->Folder();
            typed = f.TypedName();
        });
        EXPECT_EQ(folder, QDir(c.folder).absolutePath()) << c.name;
        EXPECT_EQ(typed, c.typed) << c.name;
    }
}

// Cancel returns false and keeps FileName, yet the filter, view style and size the user chose are
// written back to the component.
TEST(FileDialog, CancelKeepsTheNameButCarriesFilterSizeAndViewStyle)
{
    TFolder dir;
    TKvSkinSaveDialog dlg;
    dlg.Filter = "All files|*.*|文本|*.txt";
    dlg.InitialDir = dir.Path;
    dlg.SetFileName("keep.txt");
    QSize firstSize;
    EXPECT_FALSE(RunDialog(dlg, [&](TKvDialogFrm &f) {
        firstSize = f.size();
        // The combo box counts from 0 and FilterIndex from 1, so row 1 here reads back as 2 below.
        f.FilterComboBox->setCurrentIndex(1);
        f.ReportMenuItem->trigger();
        f.resize(700, 480);
        f.CancelButton->click();
    }));
    EXPECT_EQ(firstSize, QSize(560, 400));
    EXPECT_EQ(dlg.FileName(), "keep.txt");
    EXPECT_EQ(dlg.FilterIndex, 2);
    EXPECT_EQ(dlg.ViewStyle, 3);
    EXPECT_EQ(dlg.DialogWidth, 700);
    EXPECT_EQ(dlg.DialogHeight, 480);
    // The next call opens as the user left it.
    int style = -1;
    QSize size;
    QString filter;
    // A second Execute on the same component opens with what the first one wrote back, including
    // the checked view menu item.
    RunDialog(dlg, [&](TKvDialogFrm &f) {
        style = f.ViewStyle();
        size = f.size();
        filter = f.FilterComboBox->currentText();
        EXPECT_TRUE(f.ReportMenuItem->isChecked());
        EXPECT_FALSE(f.ListMenuItem->isChecked());
    });
    EXPECT_EQ(style, 3);
    EXPECT_EQ(size, QSize(700, 480));
    EXPECT_EQ(filter, "文本");
}

// The component's events come in this order: OnShow before its window exists, OnFolderChange from
// the window for the start folder and for each folder opened, then OnClose while the window still
// exists.
TEST(FileDialog, EventsAndANameSetWhileShowing)
{
    TFolder dir;
    const QString sub = dir.Mkdir("sub");
    TKvSkinOpenDialog dlg;
    dlg.InitialDir = dir.Path;
    QStringList events;
    // A handler records a marked entry when the sender or the window's existence is not as
    // expected, so the list checks context as well as order.
    dlg.OnShow = [&](QObject *sender) { events << (sender == &dlg && !dlg.Dialog() ? "show" : "show?"); };
    dlg.OnClose = [&](QObject *sender) { events << (sender == &dlg && dlg.Dialog() ? "close" : "close?"); };
    // Consecutive folder events are merged, so one folder change reported more than once still
    // counts once.
    dlg.OnFolderChange = [&](QObject *sender) {
        if (qobject_cast<TKvDialogFrm *>(sender) && (events.isEmpty() || events.last() != "folder"))
            events << "folder";
    };
    EXPECT_FALSE(RunDialog(dlg, [&](TKvDialogFrm &f) {
        events << "shown";
        // Setting FileName while the window shows updates its name box at once.
        dlg.SetFileName("typed.db");
        EXPECT_EQ(f.TypedName(), "typed.db");
        f.OpenFolder(sub);
        QTest::keyClick(&f, Qt::Key_Escape);
    }));
    // The start folder is a folder change too.
    EXPECT_EQ(events, QStringList({"show", "folder", "shown", "folder", "close"}));
    // The window is released once Execute returns.
    EXPECT_EQ(dlg.Dialog(), nullptr);
}

// With multiple selection, Files keeps only the selected files, in list order. The folder sub is
// dropped, and a.txt comes before b.txt although b.txt was made first.
TEST(FileDialog, FilesListsTheSelectedFilesOnlyInListOrder)
{
    TFolder dir;
    dir.Touch("b.txt");
    dir.Touch("a.txt");
    dir.Mkdir("sub");
    TKvSkinOpenDialog dlg;
    dlg.MultiSelection = true;
    dlg.InitialDir = dir.Path;
    ASSERT_TRUE(RunDialog(dlg, [&](TKvDialogFrm &f) {
        f.FileListView->CurrentView()->selectAll();
        f.SetTypedName("a.txt");
        f.OpenButtonClick();
    }));
    EXPECT_EQ(dlg.Files, QStringList({dir.File("a.txt"), dir.File("b.txt")}));
}

// The browser on its own: a window over a folder, as Execute sets it up.
class Browser : public ::testing::Test {
protected:
    void SetUp() override { Open(Dir.Path); }
    void Open(const QString &start)
    {
        // The first folder is added to the history by hand, as Execute does, so Back has a start
        // entry.
        Frm.FileListView->SetFolder(start);
        Frm.AddFolderToHistory();
        Wait();
    }
    void Wait() { ASSERT_TRUE(Frm.FileListView->WaitForListing()); }
    // Returns what OpenFolder reported, after the listing is read, so later checks see the new
    // entries.
    bool Go(const QString &path)
    {
        const bool ok = Frm.OpenFolder(path);
        Wait();
        return ok;
    }
    QString Shown() const { return Frm.FileListView->Folder(); }

    // Dir is declared before Frm, so it is built before the window and outlives it.
    TFolder Dir;
    TKvDialogFrm Frm;
};

// Opening a folder after stepping back drops the entries ahead. After going back from c, opening d
// and going back lands on b, and the history holds only a and b.
TEST_F(Browser, BackHistory)
{
    const QString a = Dir.Path, b = Dir.Mkdir("b"), c = Dir.Mkdir("b/c"), d = Dir.Mkdir("b/d");
    // With one entry there is nowhere to go back to.
    EXPECT_FALSE(Frm.BackToolButton->isEnabled());
    Go(b);
    EXPECT_TRUE(Frm.BackToolButton->isEnabled());
    Frm.BackToolButton->click();
    EXPECT_EQ(Shown(), a);
    EXPECT_FALSE(Frm.BackToolButton->isEnabled());

    Go(b);
    Go(c);
    Frm.BackToolButton->click();
    EXPECT_EQ(Shown(), b);
    Go(d);
    Frm.BackToolButton->click();
    EXPECT_EQ(Shown(), b);
    EXPECT_EQ(Frm.History, QStringList({a, b}));
}

// Up opens the parent; at the root it stays put and adds no history entry.
TEST_F(Browser, ParentFolderAndTheTop)
{
    const QString sub = Dir.Mkdir("sub");
    Go(sub);
    Frm.UpToolButton->click();
    Wait();
    EXPECT_EQ(Shown(), Dir.Path);
    Go("/");
    const QStringList history = Frm.History;
    Frm.UpToolButton->click();
    EXPECT_EQ(Shown(), "/");
    EXPECT_EQ(Frm.History, history);
}

// Each click makes a new folder, first with the base name and then with a counted name, and the
// newest one is selected.
TEST_F(Browser, NewFolderTwiceAndAnExistingName)
{
    Frm.NewFolderToolButton->click();
    Frm.NewFolderToolButton->click();
    EXPECT_TRUE(QFileInfo(Dir.File("新文件夹")).isDir());
    EXPECT_TRUE(QFileInfo(Dir.File("新文件夹(2)")).isDir());
    EXPECT_TRUE(Frm.FileListView->ItemNames().contains("新文件夹(2)"));
    EXPECT_EQ(Frm.FileListView->SelectedPath(), Dir.File("新文件夹(2)"));

    // This second window read its listing while the counted folder existed. After that folder is
    // removed from disk, its first click makes no counted folder and only its second click does.
    TKvDialogFrm second;
    second.FileListView->SetFolder(Dir.Path);
    ASSERT_TRUE(second.FileListView->WaitForListing());
    QDir(Dir.Path).rmdir("新文件夹(2)");
    second.NewFolderToolButtonClick(); // "新文件夹" is there: nothing visible
    EXPECT_FALSE(QFileInfo(Dir.File("新文件夹(2)")).isDir());
    second.NewFolderToolButtonClick();
    EXPECT_TRUE(QFileInfo(Dir.File("新文件夹(2)")).isDir());
}

// Each failure shows a box and leaves the window usable: creating a folder inside a deleted
// folder, opening a missing one, and going back to the deleted one.
TEST_F(Browser, FoldersThatCannotBeShownOrWrittenAreReportedAndTheWindowKeepsWorking)
{
    const QString gone = Dir.Mkdir("gone");
    Go(gone);
    QDir(gone).removeRecursively();
    TModalScript script;
    // One box is expected per failure, each accepted so the next step runs.
    script.AcceptBox().AcceptBox().AcceptBox();
    Frm.NewFolderToolButtonClick();
    Frm.OpenFolder(Dir.File("nope"));
    Go(Dir.Mkdir("other"));
    // Going back to a folder that no longer exists fails and keeps the current folder shown.
    Frm.BackToolButtonClick(); // back to the vanished folder
    ASSERT_EQ(script.Boxes.size(), 3u);
    EXPECT_EQ(script.Boxes[0].Text, QStringLiteral("无法创建文件夹“%1/新文件夹”").arg(gone));
    EXPECT_EQ(script.Boxes[1].Text, QStringLiteral("文件夹“%1”不存在").arg(Dir.File("nope")));
    EXPECT_EQ(script.Boxes[2].Text, QStringLiteral("文件夹“%1”不存在").arg(gone));
    EXPECT_EQ(Shown(), Dir.File("other"));
    // The vanished entry left the history: back now reaches the start folder.
    Frm.BackToolButtonClick();
    EXPECT_EQ(Shown(), Dir.Path);
}

TEST_F(Browser, UnreadableFolderIsReported)
{
    // Root ignores permission bits, so the locked folder would still be readable.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const QString locked = Dir.Mkdir("locked");
    // Only owner write is left, so the folder cannot be listed and opening it must fail with a
    // box.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    TModalScript script;
    script.AcceptBox();
    EXPECT_FALSE(Frm.OpenFolder(locked));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, QStringLiteral("没有读取文件夹“%1”的权限").arg(locked));
    EXPECT_EQ(Shown(), Dir.Path);
}

// Answers the overwrite question with the button of that caption, recording the text.
void AnswerOverwrite(TModalScript &script, const QString &button, QStringList &texts)
{
    // While the script lives, this handler runs on each message box, records its text and clicks
    // the button with the matching caption.
    script.On<QMessageBox>([button, &texts](QMessageBox *box) {
        texts << box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button)
                b->click();
    });
}

// In save mode with AskOverwrite, a name completed to an existing file asks first. Declining keeps
// the window open; agreeing accepts it.
TEST_F(Browser, OverwriteQuestionAnsweredBothWays)
{
    Dir.Touch("a.db");
    Frm.SetSaveMode(true);
    Frm.AskOverwrite = true;
    Frm.SetFilter("数据库|*.db", 0);
    // Save mode also relabels the open button; the & marks its shortcut letter.
    EXPECT_EQ(Frm.OpenButton->text(), "保&存");
    QStringList texts;
    {
        TModalScript script;
        AnswerOverwrite(script, "取消", texts);
        Type(Frm, "a"); // completed to a.db, which exists
        EXPECT_EQ(Frm.result(), QDialog::Rejected);
    }
    {
        TModalScript script;
        AnswerOverwrite(script, "确定", texts);
        Type(Frm, "a");
        EXPECT_EQ(Frm.result(), QDialog::Accepted);
        EXPECT_EQ(Frm.ResultName, Dir.File("a")); // Execute completes it
    }
    EXPECT_EQ(texts, QStringList({"你想覆盖旧文件夹吗？", "你想覆盖旧文件夹吗？"}));
}

// Double-clicking an existing file in save mode asks the same overwrite question as typing its
// name, and declining leaves the window open.
TEST_F(Browser, DoubleClickOnAFileInSaveModeAsksFirst)
{
    Dir.Touch("a.db");
    Frm.FileListView->Refresh();
    Frm.SetSaveMode(true);
    Frm.AskOverwrite = true;
    // Selecting a file copies its name into the name box.
    ASSERT_TRUE(Frm.FileListView->SelectName("a.db"));
    EXPECT_EQ(Frm.TypedName(), "a.db");
    QStringList texts;
    TModalScript script;
    AnswerOverwrite(script, "取消", texts);
    Frm.FileListViewDblClick();
    EXPECT_EQ(texts.size(), 1);
    EXPECT_EQ(Frm.result(), QDialog::Rejected);
}

// With CheckFileExists on, a missing typed name is refused without any message, and the queued
// accept goes unused. With the check off, the name is accepted as typed.
TEST_F(Browser, CheckFileExistsRefusesATypedNameSilently)
{
    Dir.Touch("here.db");
    TModalScript script;
    script.AcceptBox();
    Type(Frm, "missing.db");
    EXPECT_EQ(Frm.result(), QDialog::Rejected);
    Frm.CheckFileExists = false;
    Type(Frm, "missing");
    EXPECT_EQ(Frm.result(), QDialog::Accepted);
    EXPECT_EQ(Frm.ResultName, Dir.File("missing"));
    EXPECT_TRUE(script.Boxes.empty());
}

// In save mode a new filter replaces the name's last extension or adds one, so a.sql.txt under SQL
// becomes a.sql.sql. All files and an empty name leave the name unchanged.
TEST_F(Browser, FilterChangeInSaveModeExchangesTheExtension)
{
    Frm.SetSaveMode(true);
    Frm.SetFilter("All files|*.*|Excel|*.xls|SQL|*.sql", 0);
    struct {
        QString typed;
        int filter;
        QString after;
    } const cases[] = {
        {"report.txt", 1, "report.xls"},
        {"report", 1, "report.xls"},
        {"a.sql.txt", 2, "a.sql.sql"},
        {"a.txt", 0, "a.txt"},
        {"", 1, ""},
    };
    for (const auto &c : cases) {
        Frm.SetTypedName(c.typed);
        Frm.FilterComboBox->setCurrentIndex(c.filter);
        // The change handler is called right after the index is set, so its effect can be read at
        // once.
        Frm.FilterComboBoxChange();
        EXPECT_EQ(Frm.TypedName(), c.after) << c.typed.toStdString();
    }
    // Open mode leaves the name alone.
    Frm.SetSaveMode(false);
    Frm.SetTypedName("report.txt");
    Frm.FilterComboBox->setCurrentIndex(1);
    Frm.FilterComboBoxChange();
    EXPECT_EQ(Frm.TypedName(), "report.txt");
}

// Return on a typed mask filters the list without accepting. Matching ignores case, folders stay
// listed, and the filter box keeps its entry.
TEST_F(Browser, TypedMaskFiltersTheListButNotTheFilterBox)
{
    Dir.Touch("a.log");
    Dir.Touch("B.LOG");
    Dir.Touch("b.txt");
    Dir.Mkdir("sub");
    Frm.FileListView->Refresh();
    Frm.SetFilter("All files|*.*", 0);
    Frm.SetTypedName("*.log");
    QTest::keyClick(Frm.FileNameEdit->lineEdit(), Qt::Key_Return);
    // Lets queued events run so the list holds the filtered entries before it is read.
    QCoreApplication::processEvents();
    QStringList names = Frm.FileListView->ItemNames();
    names.sort();
    // Masks ignore letter case, as they do on the system the filters are written for.
    EXPECT_EQ(names, QStringList({"B.LOG", "a.log", "sub"}));
    EXPECT_EQ(Frm.FilterComboBox->currentText(), "All files");
    EXPECT_EQ(Frm.result(), QDialog::Rejected);
}

// Return on an existing folder path opens that folder. A path that does not exist leaves the shown
// folder unchanged.
TEST_F(Browser, TypedFolderPathOpensIt)
{
    const QString sub = Dir.Mkdir("sub/inner");
    Frm.SetTypedName(sub);
    QTest::keyClick(Frm.FileNameEdit->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Shown(), sub);
    Frm.SetTypedName("no/such/folder");
    QTest::keyClick(Frm.FileNameEdit->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Shown(), sub);
}

// The desktop button shows the desktop folder. It is pressed only while that folder is shown, and
// is pressed again when Back returns to it.
TEST_F(Browser, PlaceButtonShowsItsFolderAndIsPressedUntilTheFolderChanges)
{
    // A home of our own, so the desktop is a folder the test made.
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // Pointing HOME and the config home into the temp folder makes the desktop resolve to its
    // Desktop subfolder.
    qputenv("HOME", Dir.Path.toUtf8());
    qputenv("XDG_CONFIG_HOME", Dir.File(".config").toUtf8());
    const QString desktop = Dir.Mkdir("Desktop");
    Dir.Mkdir("Desktop/sub");
    Frm.DesktopBtn->click();
    Wait();
    const QString shown = Shown();
    const bool pressed = Frm.DesktopBtn->isChecked();
    Go(desktop + "/sub");
    const bool released = !Frm.DesktopBtn->isChecked();
    Frm.BackToolButtonClick(); // back on the desktop: pressed again
    const bool pressedAgain = Frm.DesktopBtn->isChecked() && !Frm.localBtn->isChecked();
    // Results were kept in locals, so the environment can be restored before any of them is
    // checked.
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(shown, desktop);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    EXPECT_TRUE(pressedAgain);
    EXPECT_EQ(Frm.DesktopBtn->text(), "桌面");
}

// Triggering each view item sets ViewStyle to its index and checks that item alone, so the four
// act as one exclusive group.
TEST_F(Browser, ViewStylesAndTheirMenuItems)
{
    QAction *const items[] = {Frm.IconMenuItem, Frm.SmallIconMenuItem, Frm.ListMenuItem, Frm.ReportMenuItem};
    const char *captions[] = {"大图标", "小图标", "列表", "详细信息"};
    for (int i = 0; i < 4; ++i) {
        items[i]->trigger();
        EXPECT_EQ(Frm.ViewStyle(), i);
        EXPECT_EQ(items[i]->text(), captions[i]);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(items[j]->isChecked(), i == j);
    }
}

} // namespace

namespace {

// Renaming through the model refuses a name in use and a name with a slash, with a message each. A
// blank name is refused silently, and a valid name renames the file on disk.
TEST_F(Browser, RenamingInPlaceSaysWhyItRefuses)
{
    Dir.Touch("a.txt");
    Dir.Touch("b.txt");
    Frm.FileListView->Refresh();
    QFileSystemModel *model = Frm.FileListView->Model();
    const QModelIndex a = model->index(Dir.File("a.txt"));
    TModalScript script;
    script.AcceptBox().AcceptBox();
    EXPECT_FALSE(model->setData(a, "b.txt"));
    EXPECT_FALSE(model->setData(a, "x/y"));
    EXPECT_FALSE(model->setData(a, "  ")); // an empty name is simply not taken
    EXPECT_TRUE(model->setData(a, "c.txt"));
    ASSERT_EQ(script.Boxes.size(), 2u);
    EXPECT_EQ(script.Boxes[0].Text, "“b.txt”已经存在");
    EXPECT_EQ(script.Boxes[1].Text, "名称“x/y”无效");
    EXPECT_TRUE(QFileInfo::exists(Dir.File("c.txt")));
    EXPECT_FALSE(QFileInfo::exists(Dir.File("a.txt")));
}

// The folder box lists the folders from the root down to the shown one, with the last one
// selected.
TEST_F(Browser, FolderBoxListsTheParentsAndOpensThePickedOne)
{
    const QString inner = Dir.Mkdir("甲/乙");
    Go(inner);
    const int count = Frm.ShellBox->count();
    ASSERT_GE(count, 3);
    EXPECT_EQ(Frm.ShellBox->itemData(0).toString(), "/");
    EXPECT_EQ(Frm.ShellBox->itemData(count - 1).toString(), inner);
    EXPECT_EQ(Frm.ShellBox->currentIndex(), count - 1);
    // Emitting activated directly acts as picking that entry, here the parent 甲.
    Frm.ShellBox->activated(count - 2);
    EXPECT_EQ(Shown(), Dir.File("甲"));
}

} // namespace

namespace {

// With no runner scope, Execute shows the window in a real modal loop, and the script's handler
// drives it from inside that loop.
TEST(FileDialog, RunsInItsOwnModalLoopAsInTheProgram)
{
    TFolder dir;
    dir.Touch("shop.db");
    TKvSkinOpenDialog dlg;
    dlg.Filter = "数据库|*.db";
    dlg.InitialDir = dir.Path;
    TModalScript script;
    bool modal = false;
    script.On<TKvDialogFrm>([&](TKvDialogFrm *f) {
        modal = f->isModal() && f->isVisible();
        f->FileListView->WaitForListing();
        // shop has no extension, so the database filter completes it to shop.db.
        f->SetTypedName("shop");
        QTest::keyClick(f->FileNameEdit->lineEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(modal);
    EXPECT_EQ(dlg.FileName(), dir.File("shop.db"));
}

} // namespace

namespace {

// Return as the keyboard delivers it: to the widget that has the focus once the user clicked into the
// name box (the drop-down box itself, which hands the key to its text line directly).
TEST_F(Browser, ReturnInTheNameBoxAsTypedOpensAFolderOrAccepts)
{
    const QString sub = Dir.Mkdir("sub");
    const QString file = Dir.Touch("sub/a.db");
    // The window is shown and made active so that keyboard focus, and with it Return, reaches a
    // real widget.
    Frm.show();
    QApplication::setActiveWindow(&Frm);
    Frm.FileNameEdit->lineEdit()->setFocus();
    // Focus arrives through events, so the test waits until some widget has it.
    ASSERT_TRUE(uitest::WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    auto pressReturn = [&](const QString &typed) {
        Frm.SetTypedName(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    // A typed subfolder name opens that folder and does not accept.
    pressReturn("sub");
    Wait();
    EXPECT_EQ(Shown(), sub);
    EXPECT_EQ(Frm.result(), QDialog::Rejected);
    // Now inside sub, a.db names an existing file, so Return accepts it with its full path.
    pressReturn("a.db");
    EXPECT_EQ(Frm.result(), QDialog::Accepted);
    EXPECT_EQ(Frm.ResultName, file);
}

} // namespace
