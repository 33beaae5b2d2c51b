#include "ui/editors/KvRunInputGate.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QWidget>

namespace {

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

bool IsStopCommand(const QObject *o)
{
    const QString name = o->objectName();
    return name == "TbtnStopRun" || name == "N16";
}

bool IsStopButton(QWidget *w)
{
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
    return !IsStopButton(w);
}
