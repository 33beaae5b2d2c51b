// The skinned boxes scripts show: captions, buttons, and the modal result of each way of closing.
#include "UiTestSupport.h"
#include "ui/KvUiHooks.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using uitest::TModalScript;

namespace {

// The message kinds take the numbers 0 to 4 in the order declared, and each case passes one of
// them as ScriptMessageBox's type argument.
enum { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Each button flag is its own bit, so a case joins them with |. The value 0 asks for no buttons,
// and the last case expects a single button to be shown anyway.
constexpr unsigned Yes = 1, No = 2, OK = 4, Cancel = 8, Abort = 16, Retry = 32, Ignore = 64;

// Finds a shown button by its exact text, so the cases name buttons as the box displays them. It
// returns nullptr when no button has that text.
QPushButton *ButtonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

TEST(ScriptBoxes, ModalResultsAndCaptions)
{
    // One row for each way of closing the box: the caption, type and buttons passed in, the action
    // done to the box once it is shown, the value ScriptMessageBox must return, and the caption
    // and button texts, in order, that the box must show.
    struct Case {
        const char *name;
        const char *caption;
        int type;
        unsigned buttons;
        std::function<void(QMessageBox *)> act;
        int result;
        QString shownCaption;
        QStringList shownButtons;
    } const cases[] = {
        {"Ask answered yes",
         "问",
         mtConfirmation,
         Yes | No,
         [](QMessageBox *b) { ButtonOf(b, "是")->click(); },
         6,
         "问",
         {"是", "否"}},
        {"Ask answered no",
         "问",
         mtConfirmation,
         Yes | No,
         [](QMessageBox *b) { ButtonOf(b, "否")->click(); },
         7,
         "问",
         {"是", "否"}},
        {"Ask closed with Escape",
         "问",
         mtConfirmation,
         Yes | No,
         [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); },
         7,
         "问",
         {"是", "否"}},
        {"Ask closed by its window",
         "问",
         mtConfirmation,
         Yes | No,
         [](QMessageBox *b) { b->close(); },
         7,
         "问",
         {"是", "否"}},
        {"ShowMessage: the information caption",
         "",
         mtInformation,
         OK,
         [](QMessageBox *b) { ButtonOf(b, "确定")->click(); },
         1,
         "消息",
         {"确定"}},
        {"retry of three",
         "t",
         mtWarning,
         Abort | Retry | Ignore,
         [](QMessageBox *b) { ButtonOf(b, "重试")->click(); },
         4,
         "t",
         {"中止", "重试", "忽略"}},
        {"Escape with Cancel",
         "t",
         mtError,
         OK | Cancel,
         [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); },
         2,
         "t",
         {"确定", "取消"}},
        {"no buttons asked gives OK",
         "",
         mtCustom,
         0,
         [](QMessageBox *b) { b->buttons().front()->click(); },
         1,
         "Orvandel",
         {"确定"}},
    };
    TKvUiHooks hooks;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TModalScript script;
        QString caption;
        QStringList buttons;
        // The handler fires while the box is modal. It records the title and the button texts
        // before running the action, so what was shown is captured even though the action closes
        // the box.
        script.On<QMessageBox>([&](QMessageBox *box) {
            caption = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            c.act(box);
        });
        // The call returns only after the action has closed the box. In the Yes|No cases, Escape
        // and closing the window both return 7, the same value as clicking the second button.
        EXPECT_EQ(hooks.ScriptMessageBox(c.caption, "text", c.type, c.buttons), c.result);
        EXPECT_EQ(caption, c.shownCaption);
        EXPECT_EQ(buttons, c.shownButtons);
    }
}

} // namespace
