// The two database dialogs, 新建数据库/注册数据库 and 数据库属性, on their own: their checks, their advanced
// parts, their explanations and their password boxes.
#include "FileDialogDriver.h"
#include "MainWindowFixture.h"
#include "StatementTrace.h"
#include "UiTestSupport.h"
#include "XlsReadBack.h"
#include "model/ConfigFakes.h"
#include "model/AtomicFile.h"
#include "ui/dialogs/FrmDbProperty.h"
#include "ui/dialogs/FrmProgress.h"
#include "ui/dialogs/FrmRegisterDb.h"
#include "ui/CommandGuard.h"
#include "ui/filedialog/KvDialogFrm.h"
#include "ui/look/KvSkinData.h"
#include "ui/look/KvIcons.h"
#include "ui/KvModal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace uitest;
using Names = std::vector<std::string>;
using configtest::Xpath;
using testsupport::Sqlite3Shell;

namespace {

// Each case runs once for each of the five text boxes, on a fresh dialog in create mode with its
// advanced part grown and temporary mode index 1 chosen. Pressing Return in that box must give the
// expected result and at most one message box, so five cases by five boxes make 25 dialogs.
TEST(RegisterDialog, OkChecksFileThenName)
{
    // Temporary files are chosen in every case: refused only with a password.
    struct {
        // box is the expected message text, empty only for the accepted case. The first two cases
        // show that the file is checked before the name: an empty file with name "x", and a file
        // of two blanks with an empty name, both get the file message, so blank-only text counts
        // as empty.
        QString file, name, password, box;
        bool accepted;
    } const cases[] = {
        {"", "x", "", "没有指定数据库文件", false},
        {"  ", "", "", "没有指定数据库文件", false},
        {"/tmp/a.db", "   ", "", "请指定一个数据库名称", false},
        {"/tmp/a.db", "a", "", "", true},
        {"/tmp/a.db", "a", "pw", QString::fromUtf8(KvDbMsg::KeyedTempStore), false},
    };
    // Return in the password box runs the same check, and so does Return in every other text box.
    const char *const boxes[] = {"bsSkinPasswordEdit1", "EdtDbFile", "EdtDbName", "EdtBufferPageCount", "EdtTmpPath"};
    for (const auto &c : cases) {
        for (const char *box : boxes) {
            SCOPED_TRACE(box);
            // A new dialog for every run, so the result of one Return cannot carry into the next.
            TFrmRegisterDb dialog;
            dialog.CreateMode = true;
            // The dialog is grown before CmbTmpMod is set; index 1 is the mode that the next test
            // shows enabling the temporary path box and its browse button.
            dialog.bsSkinButton3Click();
            dialog.CmbTmpMod->setCurrentIndex(1);
            dialog.EdtDbFile->setText(c.file);
            dialog.EdtDbName->setText(c.name);
            dialog.bsSkinPasswordEdit1->setText(c.password);
            // The script records every message box the dialog raises; an acceptance is queued only
            // where a refusal is expected.
            TModalScript script;
            if (!c.accepted)
                script.AcceptBox();
            auto *edit = dialog.findChild<QLineEdit *>(box);
            ASSERT_NE(edit, nullptr);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.file.toStdString();
            // Asserted rather than expected, so Boxes[0] below is only read when exactly one box
            // came.
            ASSERT_EQ(script.Boxes.size(), c.accepted ? 0u : 1u);
            if (!c.accepted) {
                EXPECT_EQ(script.Boxes[0].Text, c.box);
            }
        }
    }
}

// Starts from a new dialog's short form and its defaults, grows it, walks the synchronous
// explanations, applies the recommended settings and shrinks it again.
TEST(RegisterDialog, AdvancedSettingsRecommendationAndExplanations)
{
    TFrmRegisterDb dialog;
    EXPECT_EQ(dialog.windowTitle(), "注册数据库");
    // A new dialog is short and hides bsSkinButton4, the button whose click further down applies
    // the recommended settings.
    EXPECT_FALSE(dialog.IsTall());
    EXPECT_GE(dialog.height(), TFrmRegisterDb::ShortHeight);
    EXPECT_FALSE(dialog.bsSkinButton4->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CmbPageSize->currentText(), "1024");
    EXPECT_EQ(dialog.EdtBufferPageCount->text(), "2000");
    EXPECT_TRUE(dialog.ChkLikeCase->isChecked());
    // ChkLikeCase is checked and cannot be changed; the create command test sees it written as
    // case_sensitive_like = 1.
    EXPECT_FALSE(dialog.ChkLikeCase->isEnabled());
    EXPECT_TRUE(dialog.bsSkinMemo1->toPlainText().startsWith("说明：\n     SQLite数据库引擎"));
    // The opening explanation holds five line breaks; the explanations test checks that all of it
    // fits the memo without scrolling.
    EXPECT_EQ(dialog.bsSkinMemo1->toPlainText().count('\n'), 5);

    dialog.bsSkinButton3Click();
    EXPECT_TRUE(dialog.IsTall());
    EXPECT_GE(dialog.height(), TFrmRegisterDb::TallHeight);
    EXPECT_TRUE(dialog.bsSkinButton4->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.AdvancedPanel->isVisibleTo(&dialog));

    // Indexed by CmbSynMode's current index; index 3 has no explanation and empties the memo.
    const QString texts[] = {
        "说明：\nSQLite在传递数据给系统以后直接继续而不暂停。若运行SQLite的应用程序崩溃， 数据不会损伤，但在系统崩溃或写入数据时意外断电的情况下数据库可能会损坏。另一方面，在synchronous OFF时 一些操作可能会快50倍甚至更多。 ",
        "说明：\nSQLite数据库引擎在大部分紧急时刻会暂停，但不像FULL模式下那么频繁。 NORMAL模式下有很小的几率(但不是不存在)发生电源故障导致数据库损坏的情况。但实际上，在这种情况 下很可能你的硬盘已经不能使用，或者发生了其他的不可恢复的硬件错误。",
        "说明：\n当synchronous设置为FULL, SQLite数据库引擎在紧急时刻会暂停以确定数据已经写入磁盘。 这使系统崩溃或电源出问题时能确保数据库在重起后不会损坏。FULL synchronous很安全但很慢。",
        "",
    };
    // Visited out of order so that every step changes the index, showing the text follows the
    // index chosen and not the previous one; the last step leaves the memo empty.
    for (int i : {0, 2, 1, 3}) {
        dialog.CmbSynMode->setCurrentIndex(i);
        EXPECT_EQ(dialog.bsSkinMemo1->toPlainText(), texts[i]) << i;
    }

    // Auto-compress and encoding index 2 are set first to see which of them the recommendation
    // resets and which it keeps.
    dialog.CmbTmpMod->setCurrentIndex(1);
    EXPECT_TRUE(dialog.EdtTmpPath->isEnabled());
    EXPECT_TRUE(dialog.BtnSetTmpPath->isEnabled());
    dialog.ChkAutoCompressDb->setChecked(true);
    dialog.CmbEncode->setCurrentIndex(2);
    // The recommendation clears auto-compress, sets page size index 1, 8000 buffer pages,
    // synchronous index 1 and in-memory temporary storage, which disables the path box and Label8
    // again, but leaves encoding index 2 alone.
    dialog.bsSkinButton4Click();
    EXPECT_FALSE(dialog.ChkAutoCompressDb->isChecked());
    EXPECT_EQ(dialog.CmbPageSize->currentIndex(), 1);
    EXPECT_EQ(dialog.EdtBufferPageCount->text(), "8000");
    EXPECT_EQ(dialog.CmbSynMode->currentIndex(), 1);
    EXPECT_EQ(dialog.CmbTmpMod->currentText(), "内存存放");
    EXPECT_FALSE(dialog.EdtTmpPath->isEnabled());
    EXPECT_FALSE(dialog.Label8->isEnabled());
    EXPECT_EQ(dialog.CmbEncode->currentIndex(), 2);

    // The same button shrinks the dialog back to its short height.
    dialog.bsSkinButton3Click();
    EXPECT_FALSE(dialog.IsTall());
    EXPECT_GE(dialog.height(), TFrmRegisterDb::ShortHeight);
}

// Browsing sets the file box and ChosenFile to the picked path and the name to the file name up to
// its first dot: "shop.old.db" gives "shop", "plain" with no dot gives an empty name, and a
// non-ASCII name is kept as it is.
TEST(RegisterDialog, BrowsingFillsFileAndName)
{
    testsupport::TempDir dir;
    struct {
        const char *file, *name;
    } const cases[] = {{"shop.old.db", "shop"}, {"plain", ""}, {"数据库.db", "数据库"}};
    for (const auto &c : cases) {
        const QString file = QString::fromStdString(dir.File(c.file));
        std::string error;
        // Each file is written, empty, before the open dialog is driven to pick it.
        ASSERT_TRUE(WriteFileAtomically(file.toStdString(), "", error));
        TFrmRegisterDb dialog;
        QString title;
        // The runner stands in for the modal file dialog: it records the dialog's title and types
        // the full path.
        TKvModalRunnerScope runner([&](QDialog &d) {
            title = d.windowTitle();
            return TypeFile(file.toStdString())(d);
        });
        dialog.bsSkinSpeedButton1Click();
        EXPECT_EQ(title, "打开数据库");
        EXPECT_EQ(dialog.GetDbFile(), file);
        EXPECT_EQ(dialog.ChosenFile, file);
        EXPECT_EQ(dialog.GetDbName(), c.name);
    }
}

// The first table covers the OK button's password checks, with the security part opened, or opened
// and closed again; the second covers the rule against temporary files for an encrypted database;
// the last lines check the empty explanation.
TEST(PropertiesDialog, PasswordChecks)
{
    struct {
        const char *what;
        QString current, old, fresh, confirm;
        bool tall;
        QString box;
        // change is the expected ChangePassword; it is true in the refused cases too, and false
        // only when the security part is closed, where even a wrong old password and differing
        // entries are accepted.
        bool accepted, change;
    } const cases[] = {
        {"placeholder is not the password", "pw", TFormDbProperty::PasswordPlaceholder, "", "", true, "原始密码错误！",
         false, true},
        {"no password, equal entries", "", "", "new", "new", true, "", true, true},
        {"entries differ in case", "", "", "New", "new", true, "新密码两次输入不一样！请校正", false, true},
        {"empty new password accepted", "pw", "pw", "", "", true, "", true, true},
        {"security part closed", "pw", "wrong", "a", "b", false, "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFormDbProperty dialog;
        EXPECT_FALSE(dialog.IsTall());
        // Memory storage keeps the temporary-storage rule of the second table from refusing any of
        // these cases.
        dialog.CmbTmpMod->setCurrentIndex(Save_Memory);
        dialog.CurrentPassword = c.current;
        dialog.EdtPwdOld->setText(c.old);
        dialog.EdtNewPwd->setText(c.fresh);
        dialog.EdtPwdNew->setText(c.confirm);
        // Two clicks open and close the security part, so its boxes are filled but the part is
        // closed when OK is clicked.
        if (c.tall) {
            dialog.bsSkinButton3Click();
            EXPECT_GE(dialog.height(), TFormDbProperty::TallHeight);
        } else {
            dialog.bsSkinButton3Click();
            dialog.bsSkinButton3Click();
        }
        TModalScript script;
        if (!c.box.isEmpty())
            script.AcceptBox();
        dialog.bsSkinButton1Click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.ChangePassword, c.change);
        ASSERT_EQ(script.Boxes.size(), c.box.isEmpty() ? 0u : 1u);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(script.Boxes[0].Text, c.box);
        }
    }
    // Temporary storage of an encrypted database (now, or with the new password) is never a file.
    struct {
        // A keyed database refuses Save_FILE and passes Save_DEFAULT. Setting a key (current
        // empty, new "new") with files is refused, while removing it (new empty, part open) with
        // files is accepted; a key change only counts with the part open, so "keyed, file" keeps
        // its key.
        const char *what;
        QString current, fresh;
        bool tall;
        int tmpMode;
        bool accepted;
    } const storage[] = {
        {"keyed, file", "pw", "", false, Save_FILE, false},
        {"keyed, default (memory for a keyed database)", "pw", "", false, Save_DEFAULT, true},
        {"keyed, memory", "pw", "", false, Save_Memory, true},
        {"key being set, file", "", "new", true, Save_FILE, false},
        {"key being removed, file", "pw", "", true, Save_FILE, true},
        {"plain, file", "", "", false, Save_FILE, true},
    };
    for (const auto &c : storage) {
        SCOPED_TRACE(c.what);
        TFormDbProperty dialog;
        dialog.CurrentPassword = c.current;
        // The old-password box holds the right current password, so only the storage rule can
        // refuse.
        dialog.EdtPwdOld->setText(c.current);
        dialog.EdtNewPwd->setText(c.fresh);
        dialog.EdtPwdNew->setText(c.fresh);
        if (c.tall)
            dialog.bsSkinButton3Click();
        dialog.CmbTmpMod->setCurrentIndex(c.tmpMode);
        TModalScript script;
        if (!c.accepted)
            script.AcceptBox();
        dialog.bsSkinButton1Click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        ASSERT_EQ(script.Boxes.size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(script.Boxes[0].Text, QString::fromUtf8(KvDbMsg::KeyedTempStore));
        }
    }

    TFormDbProperty dialog;
    dialog.CmbSynMode->setCurrentIndex(3);
    EXPECT_EQ(dialog.bsSkinMemo1->toPlainText(), "");
    EXPECT_EQ(dialog.bsSkinMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The temporary folder of both dialogs is chosen in the program's own folder browser, which starts at
// the folder in the box; cancelling it changes nothing.
TEST(DatabaseDialogs, TemporaryFolderIsChosenInTheProgramsFolderDialog)
{
    // The temporary folder is the start folder of both browse runs.
    testsupport::TempDir dir;
    const QString start = QString::fromStdString(dir.Path());
    // A subfolder of the start folder, picked below by typing its name into the folder dialog.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("临时")));
    TFrmRegisterDb reg;
    TFormDbProperty props;
    // The same checks run on both dialogs through their own browse handlers.
    const struct {
        const char *name;
        QLineEdit *edit;
        std::function<void()> browse;
    } cases[] = {
        {"register", reg.EdtTmpPath, [&] { reg.BtnSetTmpPathClick(); }},
        {"properties", props.EdtTmpPath, [&] { props.BtnSetTmpPathClick(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.edit->setText(start);
        // Cancel first, then accept, on the same box; cancelling must leave the start text.
        for (bool accept : {false, true}) {
            QString title, shown;
            bool folderMode = false;
            // The runner checks that the dialog is the program's own, returning Rejected otherwise
            // so that nothing below follows a null pointer, records what it shows, then either
            // cancels or types the relative name and presses open.
            TKvModalRunnerScope runner([&](QDialog &d) {
                auto *f = qobject_cast<TKvDialogFrm *>(&d);
                EXPECT_NE(f, nullptr);
                if (!f)
                    return int(QDialog::Rejected);
                title = f->windowTitle();
                shown = f->CurrentFolder();
                folderMode = f->FolderMode;
                if (!accept)
                    return int(QDialog::Rejected);
                f->SetTypedName("临时");
                f->OpenButtonClick();
                return f->result();
            });
            c.browse();
            EXPECT_EQ(title, "选择文件夹");
            EXPECT_TRUE(folderMode);
            // Compared as QDir rather than as text, so two spellings of the same folder match.
            EXPECT_EQ(QDir(shown), QDir(start));
            // Accepting writes the absolute path of the subfolder, built from the start folder and
            // the typed name.
            EXPECT_EQ(c.edit->text(), accept ? QString::fromStdString(dir.File("临时")) : start);
        }
    }
}

// Every explanation of the synchronous modes shows whole: the properties memo has no scroll bars and
// needs none, the register dialog's memo shows all five lines it opens with.
TEST(DatabaseDialogs, ExplanationsShowWhole)
{
    // The dialog is shown so the memo has a real size; layout after a text change happens in the
    // event loop, so each mode waits up to five seconds for the scroll range to drop to zero.
    TFormDbProperty props;
    props.show();
    for (int mode : {0, 1, 2}) {
        props.CmbSynMode->setCurrentIndex(mode);
        EXPECT_TRUE(QTest::qWaitFor([&] { return props.bsSkinMemo1->verticalScrollBar()->maximum() == 0; }, 5000))
            << mode;
    }
    // Grown before it is shown, then checked once its memo is visible.
    TFrmRegisterDb reg;
    reg.bsSkinButton3Click();
    reg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reg.bsSkinMemo1->isVisible(); }, 5000));
    EXPECT_EQ(reg.bsSkinMemo1->verticalScrollBar()->maximum(), 0);
}

// A user who clicks into the old-password box and types replaces the placeholder instead of adding to it.
TEST(PropertiesDialog, ThePlaceholderIsSelectedWhenTheOldPasswordBoxTakesFocus)
{
    TFormDbProperty dialog;
    dialog.CurrentPassword = "pw";
    dialog.EdtPwdOld->setText(TFormDbProperty::PasswordPlaceholder);
    // The security part is opened and the window activated so that a mouse click can give the
    // old-password box focus.
    dialog.bsSkinButton3Click();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    // Clicked five pixels in from the left at half height, inside the text area.
    QTest::mouseClick(dialog.EdtPwdOld, Qt::LeftButton, {}, QPoint(5, dialog.EdtPwdOld->height() / 2));
    // The selection may follow the focus event, so it is waited for.
    ASSERT_TRUE(WaitUntil([&] { return dialog.EdtPwdOld->selectedText() == TFormDbProperty::PasswordPlaceholder; }));
    // Typing replaces the selected placeholder, leaving exactly "pw", which matches
    // CurrentPassword, so OK below accepts with no box and marks the password as changing.
    QTest::keyClicks(dialog.EdtPwdOld, "pw");
    EXPECT_EQ(dialog.EdtPwdOld->text(), "pw");
    dialog.EdtNewPwd->setText("new");
    dialog.EdtPwdNew->setText("new");
    TModalScript script;
    dialog.bsSkinButton1Click();
    EXPECT_TRUE(script.Boxes.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.ChangePassword);
}

} // namespace
