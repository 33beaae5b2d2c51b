#pragma once
// Qt's own texts in Simplified Chinese: the stock menus and dialogs of Qt, and the code editors' menu.
class QCoreApplication;

// Installs the translations on the application; missing translation files leave Qt's English texts.
void KvInstallTranslations(QCoreApplication &app);
