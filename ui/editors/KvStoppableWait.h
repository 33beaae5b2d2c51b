#pragma once
// The window's side of a job that runs on a worker thread and may take seconds (a view the engine prepares
// or reads slowly): the window keeps painting and takes only the stop (TKvRunInputGate), after half a
// second a box says what runs and offers "停止", and closing the window stops the job instead.
#include <QString>
#include <atomic>

class QWidget;

struct TKvStoppableWaitTexts {
    QString Activity; // for the close buttons' messages
    QString Text; // the box's text
    QString Title; // the box's title
    QString ObjectName; // the box's object name
};

// Pumps the window's events until done is set; with canLeave also until stop is set (a job that can be
// left to finish on its own). The stop commands set stop. The worker wakes the window when it sets done
// (KvWakeWaitingWindow).
void KvWaitStoppable(QWidget *anchor, const TKvStoppableWaitTexts &texts, std::atomic<bool> &stop,
                     const std::atomic<bool> &done, bool canLeave);
// From the worker, after setting done.
void KvWakeWaitingWindow();
