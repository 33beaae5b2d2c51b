#include "ui/KvApplication.h"

#include "ui/CommandGuard.h"
#include "ui/look/KvStyle.h"
#include "ui/look/KvTranslations.h"

TKvApplication::TKvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // One style on every desktop (Fusion): the skins' palettes and style sheets are made for it.
    setStyle(new TKvStyle);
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
