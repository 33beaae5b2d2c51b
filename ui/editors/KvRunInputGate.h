#pragma once
// While a script or an SQL run (or analysis) works on the GUI thread and the window is pumped from inside
// it, the main window takes no commands but the stop ones (the stop button, its menu item, Esc in the
// running editor): nothing re-enters the model or the connection under the run. Other windows and boxes,
// a script's own forms among them, take input as usual. A tab's close button is not ignored without a
// word: the running tab's offers to stop, another's says to wait.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

class TKvRunInputGate : public QObject {
public:
    TKvRunInputGate(QWidget *editor, std::function<void()> stop);
    // What runs, for the close buttons' messages ("正在执行命令语句" unless told).
    void SetActivity(const QString &text) { FActivity = text; }
    ~TKvRunInputGate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A close button of a tab of the main window was pressed: says why the tab stays.
    void CloseRefused(QWidget *page);

    QWidget *FEditor;
    QWidget *FWindow;
    std::function<void()> FStop;
    QString FActivity = "正在执行命令语句";
};
