#include "ui/look/KvTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The code editor's menu has the same entries as an edit box's ("&Undo", "Cu&t", "Select All", ...),
// but no Chinese catalogue of its own: it takes the edit box's texts from Qt's catalogue.
class TKvQsciTranslator : public QTranslator {
public:
    TKvQsciTranslator(const QTranslator &qt, QObject *parent) : QTranslator(parent), FQt(qt) {}

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (qstrcmp(context, "QsciScintilla") != 0)
            return {};
        return FQt.translate("QLineEdit", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return FQt.isEmpty(); }

private:
    const QTranslator &FQt;
};

} // namespace

void KvInstallTranslations(QCoreApplication &app)
{
    auto *qt = new QTranslator(&app);
    if (!qt->load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return;
    }
    QCoreApplication::installTranslator(qt);
    QCoreApplication::installTranslator(new TKvQsciTranslator(*qt, qt));
}
