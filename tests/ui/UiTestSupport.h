#pragma once
// Helpers for the interface tests: answering modal windows from a script of steps, waiting for a
// condition, and the interface's hooks.
#include "ui/KvUiHooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

// Each step waits for a modal window of its class, then acts on it. Steps run in order from a timer,
// so they also reach windows opened inside another window's modal loop.
class TModalScript {
public:
    TModalScript() : FTimer(new QTimer)
    {
        FTimer->setInterval(5);
        QObject::connect(FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer->start();
    }
    ~TModalScript() { delete FTimer; }
    TModalScript(const TModalScript &) = delete;
    TModalScript &operator=(const TModalScript &) = delete;

    template <class W, class F> TModalScript &On(F act)
    {
        FSteps.push_back({[](QWidget *w) { return qobject_cast<W *>(w) != nullptr; },
                          [act](QWidget *w) mutable { act(qobject_cast<W *>(w)); }});
        return *this;
    }
    // Records the text and caption of a message box and presses its one button.
    TModalScript &AcceptBox()
    {
        return On<QMessageBox>([this](QMessageBox *box) {
            Boxes.push_back({box->windowTitle(), box->text(), box->buttons().size(), {}, {}});
            box->buttons().front()->click();
        });
    }
    // Records a message box with its buttons and default button, and clicks the button captioned so
    // (the box stays open, failing the test's wait, when it has no such button).
    TModalScript &Answer(const QString &button)
    {
        return On<QMessageBox>([this, button](QMessageBox *box) {
            TBox seen{box->windowTitle(), box->text(), box->buttons().size(), {}, {}};
            if (box->defaultButton())
                seen.Default = box->defaultButton()->text();
            QAbstractButton *chosen = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                seen.Captions << b->text();
                if (b->text() == button)
                    chosen = b;
            }
            Boxes.push_back(seen);
            if (chosen)
                chosen->click();
        });
    }
    size_t Pending() const { return FSteps.size(); }

    struct TBox {
        QString Caption, Text;
        qsizetype Buttons;
        QString Default;
        QStringList Captions;
    };
    std::vector<TBox> Boxes;

private:
    void Tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (FSteps.empty() || !w || !w->isVisible())
            return;
        auto step = FSteps.front();
        if (!step.Matches(w))
            return;
        // Taken off first, and run outside this timer's handler: acting may open a nested modal loop
        // in which this timer must fire again (Qt does not re-enter a timer's own handler).
        FSteps.pop_front();
        QTimer::singleShot(0, w, [step, w] { step.Act(w); });
    }

    QTimer *FTimer;
    struct TStep {
        std::function<bool(QWidget *)> Matches;
        std::function<void(QWidget *)> Act;
    };
    std::deque<TStep> FSteps;
};

// The interface's hooks for the object's life, so that engine errors and script messages reach their
// boxes as in the program.
struct TUiHooksInstalled {
    TKvUiHooks Hooks;
    TUiHooksInstalled() { SetKvHooks(&Hooks); }
    ~TUiHooksInstalled() { SetKvHooks(nullptr); }
    TUiHooksInstalled(const TUiHooksInstalled &) = delete;
    TUiHooksInstalled &operator=(const TUiHooksInstalled &) = delete;
};

// Processes events until cond holds; false when it still does not after timeoutMs.
inline bool WaitUntil(const std::function<bool()> &cond, int timeoutMs = 60000)
{
    return QTest::qWaitFor(cond, timeoutMs);
}

// Acts once, from a timer, as soon as cond holds. The timer also fires inside a run that pumps the window
// (a script, an SQL run on the GUI thread), so the act can happen while the run goes on.
class TWhen {
public:
    TWhen(std::function<bool()> cond, std::function<void()> act)
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this, cond = std::move(cond), act = std::move(act)] {
            if (FDone || !cond())
                return;
            FDone = true;
            FTimer.stop();
            act();
        });
        FTimer.start();
    }
    bool Done() const { return FDone; }

private:
    QTimer FTimer;
    bool FDone = false;
};

// The progress box of that object name while it is shown, or nullptr.
inline QProgressDialog *VisibleProgressBox(const QString &objectName)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QProgressDialog *>(top);
            box && box->objectName() == objectName && box->isVisible())
            return box;
    return nullptr;
}

} // namespace uitest
