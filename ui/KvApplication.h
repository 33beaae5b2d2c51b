#pragma once
// The application object: the last line of the command guard for handlers outside any guarded slot.
#include <QApplication>

class TKvApplication : public QApplication {
    Q_OBJECT
public:
    TKvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
