/*
 * Keeps the main window from taking commands during a run. An application-wide event filter,
 * present for the gate's lifetime, passes every non-input event, refuses input sent to any action
 * that is not a stop command, and lets other windows' input through. In the main window, Esc
 * inside the running editor calls the stop function, a tab's close button is answered later by
 * CloseRefused, and anything else is swallowed unless it falls on a stop button.
 */
#include "ui/editors/KvRunInputGate.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/KvUiDataModule.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace {

// Only these count as input; paint, timer and resize events pass, so the window keeps painting.
bool IsInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The stop commands are known by object name only: the stop button and its menu item.
bool IsStopCommand(const QObject *o)
{
    const QString name = o->objectName();
    return name == "TbtnStopRun" || name == "N16";
}

// The page whose tab's close button w is, or nullptr.
QWidget *ClosedPage(QWidget *w)
{
    // A tab's close button is a child of the QTabBar, which is a child of the QTabWidget.
    auto *bar = w ? qobject_cast<QTabBar *>(w->parentWidget()) : nullptr;
    auto *tabs = bar ? qobject_cast<QTabWidget *>(bar->parentWidget()) : nullptr;
    if (!tabs || !qobject_cast<QAbstractButton *>(w))
        return nullptr;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabButton(i, QTabBar::RightSide) == w || bar->tabButton(i, QTabBar::LeftSide) == w)
            return tabs->widget(i);
    return nullptr;
}

bool IsStopButton(QWidget *w)
{
    // Walks up the parents, so a press on any part of a stop button counts.
    for (; w; w = w->parentWidget()) {
        if (IsStopCommand(w))
            return true;
        if (auto *b = qobject_cast<QToolButton *>(w); b && b->defaultAction() && IsStopCommand(b->defaultAction()))
            return true;
    }
    return false;
}

} // namespace

TKvRunInputGate::TKvRunInputGate(QWidget *editor, std::function<void()> stop)
    : FEditor(editor), FWindow(editor->window()), FStop(std::move(stop))
{
    qApp->installEventFilter(this);
}

TKvRunInputGate::~TKvRunInputGate() { qApp->removeEventFilter(this); }

bool TKvRunInputGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!IsInput(event->type()))
        return false;
    // Shortcut events reach the QAction itself, before any window check.
    if (auto *action = qobject_cast<QAction *>(watched))
        return !IsStopCommand(action);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != FWindow)
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        FEditor->isAncestorOf(w)) {
        FStop();
        return true;
    }
    // Press and release are both swallowed; only the release schedules the message, so one click
    // gives one message.
    if (QWidget *page = ClosedPage(w)) {
        // Answered once the event is done with, not from inside the filter.
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, [this, page = QPointer<QWidget>(page)] {
                if (page)
                    CloseRefused(page);
            });
        return true;
    }
    return !IsStopButton(w);
}

void TKvRunInputGate::CloseRefused(QWidget *page)
{
    // The running page, or one holding the editor, offers to stop; a yes calls the stop function.
    if (page == FEditor || page->isAncestorOf(FEditor)) {
        if (ShowQuestion(FActivity + "，此页暂时不能关闭。是否停止？"))
            FStop();
        return;
    }
    // At once: the boxes of a statement that runs on this thread wait for its end.
    UiDataModule().SkinMessageDlg.MessageDlg(FActivity + "，请等待结束或停止后再关闭此页！",
                                             TKvSkinMessage::mtInformation);
}
