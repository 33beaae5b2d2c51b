#pragma once
// While a script runs on the GUI thread and the window is pumped from inside it, the main window takes
// no commands but the stop ones (the stop button, its menu item, Esc in the running editor): nothing
// re-enters the model under the script. The script's own windows and boxes take input as usual.
#include <QObject>
#include <functional>

class QWidget;

class TKvScriptInputGate : public QObject {
public:
    TKvScriptInputGate(QWidget *editor, std::function<void()> stop);
    ~TKvScriptInputGate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FEditor;
    QWidget *FWindow;
    std::function<void()> FStop;
};
