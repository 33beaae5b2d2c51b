#pragma once
// While a script or an SQL run (or analysis) works on the GUI thread and the window is pumped from inside
// it, the main window takes no commands but the stop ones (the stop button, its menu item, Esc in the
// running editor): nothing re-enters the model or the connection under the run. Other windows and boxes,
// a script's own forms among them, take input as usual.
#include <QObject>
#include <functional>

class QWidget;

class TKvRunInputGate : public QObject {
public:
    TKvRunInputGate(QWidget *editor, std::function<void()> stop);
    ~TKvRunInputGate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FEditor;
    QWidget *FWindow;
    std::function<void()> FStop;
};
