#include "ui/KvApplication.h"

#include "ui/CommandGuard.h"
#include "ui/look/KvTranslations.h"

#include <QStyleFactory>

TKvApplication::TKvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // One style on every desktop: the skins' palettes and style sheets are made for it.
    setStyle(QStyleFactory::create("Fusion"));
    KvInstallTranslations(*this);
}

bool TKvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
