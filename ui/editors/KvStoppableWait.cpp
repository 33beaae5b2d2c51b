/*
 * Holds the window on a wait for a worker thread. For the wait's lifetime it puts up the input
 * gate, a close filter on the window and a progress box timed to show after 500 ms; the gate, the
 * box's cancel and a window close all set the same stop flag. KvWakeWaitingWindow posts an empty
 * call so the waiting loop wakes up and checks done again.
 */
#include "ui/editors/KvStoppableWait.h"

#include "ui/editors/KvRunInputGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <climits>

namespace {
// While the job goes, closing the window stops it instead: the window's objects are in use.
class TCloseStops : public QObject {
public:
    TCloseStops(QWidget *window, std::atomic<bool> &stop) : FWindow(window), FStop(stop)
    {
        window->installEventFilter(this);
    }
    ~TCloseStops() override { FWindow->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Ignoring the close keeps the window open; returning true ends its delivery.
        if (watched != FWindow || event->type() != QEvent::Close)
            return false;
        FStop = true;
        event->ignore();
        return true;
    }

private:
    QWidget *FWindow;
    std::atomic<bool> &FStop;
};
} // namespace

void KvWaitStoppable(QWidget *anchor, const TKvStoppableWaitTexts &texts, std::atomic<bool> &stop,
                     const std::atomic<bool> &done, bool canLeave)
{
    TKvRunInputGate gate(anchor, [&stop] { stop = true; });
    gate.SetActivity(texts.Activity);
    TCloseStops closeStops(anchor->window(), stop);
    // A job that takes a moment says so, with the button that stops it.
    QProgressDialog box(texts.Text, QStringLiteral("停止"), 0, 0, anchor->window());
    box.setObjectName(texts.ObjectName);
    box.setWindowTitle(texts.Title);
    box.setWindowModality(Qt::WindowModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    // With the automatic showing put off and reset, the box shows only through the timer below.
    box.setMinimumDuration(INT_MAX);
    box.reset();
    QObject::connect(&box, &QProgressDialog::canceled, &box, [&stop] { stop = true; });
    // The timer belongs to the box, so it goes with it when the wait ends first.
    QTimer::singleShot(500, &box, [&box, &done] {
        if (!done)
            box.show();
    });
    // Without canLeave a stop still waits for done: the worker must finish before its state goes.
    while (!done && !(stop && canLeave))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void KvWakeWaitingWindow()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}
