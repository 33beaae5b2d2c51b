#include "ui/KvApplication.h"

#include "ui/CommandGuard.h"

TKvApplication::TKvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TKvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
