/*
 * Message boxes, text and password prompts, and the command guard are tested through TModalScript,
 * which answers modal windows while the call that opened them is still running. AcceptBox records
 * each message box's caption, text and button count in Boxes and accepts it, and On<T> runs a
 * handler on the next window of type T. Handlers are used in the order they were added, as the
 * blank-text test shows with two handlers for one form, and Pending() counts those not yet used.
 * Each test makes its own script, so no answer carries over into the next one.
 */
#include "UiTestSupport.h"
#include "ui/CommandGuard.h"
#include "ui/dialogs/FormPwd.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/KvUiDataModule.h"
#include "ui/look/KvDialogFrame.h"
#include "base/Exception.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using uitest::TModalScript;
using uitest::WaitUntil;

namespace {

TEST(MessageBoxes, CaptionTextAndOneOkButton)
{
    // The caption depends only on which function shows the box, so an empty message must still get
    // its caption and exactly one button.
    struct {
        void (*show)(const QString &);
        QString msg, caption;
    } const cases[] = {
        {ShowError, "出错了", "错误"},
        {ShowInfo, "完成", "消息"},
        {ShowError, "", "错误"},
        {ShowInfo, "", "消息"},
    };
    for (const auto &c : cases) {
        TModalScript script;
        script.AcceptBox();
        c.show(c.msg);
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].Caption, c.caption);
        EXPECT_EQ(script.Boxes[0].Text, c.msg);
        EXPECT_EQ(script.Boxes[0].Buttons, 1);
    }
}

// A short text still gives the title its room beside the frame's buttons, in every kind of box.
TEST(MessageBoxes, ShortBoxesLeaveTheirTitleRoom)
{
    const std::pair<const char *, std::function<void()>> boxes[] = {
        {"information", [] { ShowInfo(QString("备份完成")); }},
        {"error", [] { ShowError(QString("失败")); }},
        {"question", [] { ShowQuestion("删?"); }},
        {"script box", [] { UiDataModule().SkinMessageDlg.MessageDlg("", "好", 2, 1u << 2); }},
    };
    // The handler reads the box while it is open and closes it with its first button, so show()
    // returns before the checks run.
    for (const auto &[name, show] : boxes) {
        SCOPED_TRACE(name);
        int width = 0, room = 0;
        TModalScript script;
        script.On<QMessageBox>([&](QMessageBox *box) {
            width = box->width();
            room = KvTitleRoom(box->windowTitle());
            box->buttons().front()->click();
        });
        show();
        // Even a one-word box must be at least as wide as the room the title needs, and that room
        // is never less than 220.
        EXPECT_GE(room, 220);
        EXPECT_GE(width, room);
    }
}

TEST(MessageBoxes, ErrorFromAWorkerShowsOnTheGuiThreadWithoutBlockingTheWorker)
{
    TModalScript script;
    script.AcceptBox();
    // ShowError is called from a thread that is not the GUI thread, so the box must be queued to
    // the GUI thread and not opened here.
    std::thread worker([] { ShowError(std::string("来自后台")); });
    // The worker returns while the GUI thread is not even running its loop.
    worker.join();
    // The box cannot be shown before this thread runs its event loop, which is why Boxes is still
    // empty just after join returns.
    EXPECT_TRUE(script.Boxes.empty());
    ASSERT_TRUE(WaitUntil([&] { return !script.Boxes.empty(); }));
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, "来自后台");
}

// A prompt case: what to do in the form, and what the call returns.
struct PromptCase {
    const char *name;
    bool textMode;
    std::function<void(TFormPwd *)> act;
    bool result;
    QString value; // the value afterwards (password or text)
    int errorBoxes;
};

TEST(Prompts, PasswordAndTextCases)
{
    // setText fills the edit without key events, so Return is never sent and only the button click
    // closes the form.
    const auto type = [](QLineEdit *edit, const QString &s) { edit->setText(s); };
    const PromptCase cases[] = {
        {"password cancelled", false,
         [](TFormPwd *f) {
             f->EdtPwdOld->setText("x");
             f->bsSkinButton2->click();
         },
         false, "", 0},
        {"empty password confirmed", false, [](TFormPwd *f) { f->bsSkinButton1->click(); }, true, "", 0},
        {"password with Enter", false,
         [](TFormPwd *f) {
             QTest::keyClicks(f->EdtPwdOld, "s3cret");
             QTest::keyClick(f->EdtPwdOld, Qt::Key_Return);
         },
         true, "s3cret", 0},
        {"text with a letter between blanks", true,
         [type](TFormPwd *f) {
             type(f->bsSkinEdit1, " a ");
             f->bsSkinButton1->click();
         },
         true, " a ", 0},
        {"text cancelled keeps the value", true,
         [type](TFormPwd *f) {
             type(f->bsSkinEdit1, "new");
             f->bsSkinButton2->click();
         },
         false, "old", 0},
        {"Enter in the text edit does nothing", true,
         [](TFormPwd *f) {
             QTest::keyClick(f->bsSkinEdit1, Qt::Key_Return);
             EXPECT_TRUE(f->isVisible());
             f->bsSkinButton2->click();
         },
         false, "old", 0},
    };
    for (const PromptCase &c : cases) {
        TModalScript script;
        script.On<TFormPwd>(c.act);
        // The starting value shows what each outcome does to it: a text prompt keeps "old" when
        // cancelled, while a cancelled password prompt still turns "junk" into "".
        QString value = c.textMode ? "old" : "junk";
        const bool result = c.textMode ? InputText("请输入表名", "请输入表名：", value) : InputPassword(value);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        // Zero pending handlers means the form opened once per case and its handler ran.
        EXPECT_EQ(script.Pending(), 0u) << c.name;
    }
}

TEST(Prompts, BlankTextIsRefusedAndThePromptStaysOpen)
{
    TModalScript script;
    bool stillOpen = false;
    // This handler confirms blanks only. The refusal box is accepted next, and the second handler
    // then runs on the same form while it is still open.
    script.On<TFormPwd>([](TFormPwd *f) {
        EXPECT_EQ(f->windowTitle(), "请输入表名");
        f->bsSkinEdit1->setText("   ");
        f->bsSkinButton1->click();
    });
    script.AcceptBox();
    script.On<TFormPwd>([&](TFormPwd *f) {
        stillOpen = f->isVisible();
        f->bsSkinButton2->click();
    });
    QString value = "t1";
    // The call fails only because the second handler cancels, and value keeps "t1" even though the
    // form held blanks.
    EXPECT_FALSE(InputText("请输入表名", "请输入表名：", value));
    EXPECT_EQ(value, "t1");
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].Text, "指定了无效的表名");
    EXPECT_EQ(script.Boxes[0].Caption, "错误");
}

TEST(Prompts, PasswordFormTexts)
{
    // A default-constructed form is in password mode, with the text edit hidden and the password
    // edit masked.
    TFormPwd form;
    EXPECT_EQ(form.windowTitle(), "请输入密码");
    EXPECT_TRUE(form.PasswordMode);
    EXPECT_EQ(form.EdtPwdOld->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.bsSkinEdit1->isHidden());
    EXPECT_EQ(form.bsSkinButton1->text(), "确定");
    EXPECT_EQ(form.bsSkinButton2->text(), "取消");
}

TEST(CommandGuard, AbortIsSilentOtherErrorsAreShown)
{
    struct {
        const char *name;
        std::function<void()> command;
        std::vector<QString> shown;
    } const cases[] = {
        {"abort", [] { throw EAbort(); }, {}},
        {"program error", [] { throw Exception("表名已存在"); }, {"表名已存在"}},
        {"standard error", [] { throw std::runtime_error("disk full"); }, {"disk full"}},
        {"no error", [] {}, {}},
    };
    for (const auto &c : cases) {
        TModalScript script;
        script.AcceptBox();
        // Through a real signal: nothing may reach the event loop.
        QAction action;
        // Guarded wraps the command for the triggered signal, so any exception must be caught
        // inside the slot, where the script records the box.
        QObject::connect(&action, &QAction::triggered, &action, Guarded(c.command));
        action.trigger();
        std::vector<QString> shown;
        for (const auto &b : script.Boxes)
            shown.push_back(b.Text);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

} // namespace
