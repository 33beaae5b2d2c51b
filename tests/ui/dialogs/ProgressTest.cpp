// The progress window: Cancel only raises the main window's flag, the global follows the window's life,
// and no key reaches its controls.
#include "MainWindowFixture.h"
#include "ui/dialogs/FrmProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgressWindow, CancelTwiceKeepsTheFlagAndTheWindow)
{
    uitest::TMainWindowFixture f({});
    auto *progress = new TFrmProgress(f.Form.get());
    ProgressForm = progress;
    f.Form->CancelRequested = false;
    // The Cancel button starts hidden, as LookAndStart checks, so it is shown before being
    // clicked.
    progress->bsSkinButton1->show();
    progress->show();
    // Two clicks in a row check that a second click neither clears the flag nor hides or disables
    // anything.
    progress->bsSkinButton1->click();
    progress->bsSkinButton1->click();
    EXPECT_TRUE(f.Form->CancelRequested);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->bsSkinButton1->isEnabled());
    EXPECT_EQ(ProgressForm, progress);
    // Deleting the window is what resets the global to nullptr.
    delete progress;
    EXPECT_EQ(ProgressForm, nullptr);
}

TEST(ProgressWindow, LookAndStart)
{
    TFrmProgress progress;
    EXPECT_EQ(progress.windowTitle(), "进度信息");
    EXPECT_TRUE(progress.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(progress.size(), QSize(313, 63));
    EXPECT_EQ(progress.bsSkinButton1->text(), "取消");
    EXPECT_TRUE(progress.bsSkinButton1->isHidden());
    EXPECT_EQ(progress.bsSkinGauge1->minimum(), 0);
    EXPECT_EQ(progress.bsSkinGauge1->maximum(), 100);
    progress.bsSkinGauge1->setValue(42);
    // The gauge's text is its value followed by a percent sign.
    EXPECT_EQ(progress.bsSkinGauge1->text(), "42%");
}

TEST(ProgressWindow, KeysDoNotReachItsControls)
{
    uitest::TMainWindowFixture f({});
    TFrmProgress progress(f.Form.get());
    progress.bsSkinButton1->show();
    progress.show();
    f.Form->CancelRequested = false;
    QSignalSpy clicked(progress.bsSkinButton1, &QPushButton::clicked);
    progress.bsSkinButton1->setFocus();
    // Space, Return and Escape on the focused button, then Escape on the window itself, must not
    // click Cancel, set the flag or close the window.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape})
        QTest::keyClick(progress.bsSkinButton1, key);
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(f.Form->CancelRequested);
    EXPECT_TRUE(progress.isVisible());
}

} // namespace
