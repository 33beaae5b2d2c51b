#include "ui/KvApplication.h"

#include "ui/CommandGuard.h"
#include "ui/look/KvStyle.h"
#include "ui/look/KvTranslations.h"

#include <QFont>

TKvApplication::TKvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // One style on every desktop (Fusion): the skins' palettes and style sheets are made for it.
    setStyle(new TKvStyle);
    // The skin's face (skin.qss) is the default one too: a size measured before a widget takes the
    // style sheet then needs no other face loaded.
    QFont face;
    face.setFamilies({"Noto Sans CJK SC", "Noto Sans", "sans-serif"});
    face.setPointSize(9);
    setFont(face);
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
