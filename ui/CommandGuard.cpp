#include "ui/CommandGuard.h"

#include "base/Exception.h"
#include "ui/KvAppCommonFuncs.h"

#include <QString>

void ShowCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            ShowError(QString::fromStdString(e.Message()));
        } catch (const std::exception &e) {
            ShowError(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowError(QStringLiteral("发生了未知的错误"));
        }
    } catch (...) {
        // The error box itself failed; there is nothing left to tell the user with.
    }
}
