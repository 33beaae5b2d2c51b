#include "ui/KvUiHooks.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/KvFormMain.h"

#include <QCoreApplication>

void TKvUiHooks::ShowError(const std::string &msg) { ::ShowError(msg); }

void TKvUiHooks::ShowInfo(const std::string &msg) { ::ShowInfo(msg); }

void TKvUiHooks::ProcessMessages() { QCoreApplication::processEvents(); }

// The table designer and the settings dialog are windows of their own that are not part of the
// program yet; until then nothing is designed or changed.
bool TKvUiHooks::DesignNewTable(TKvSqliteDataBase &) { return false; }

bool TKvUiHooks::DesignExistingTable(TKvSqliteTable &) { return false; }

bool TKvUiHooks::ShowSettingsDialog(TKvConfig &) { return false; }

void TKvUiHooks::SearchDirsChanged()
{
    if (TKvFormMain *form = KvFormMain())
        form->WMSearchDirsChanged();
}

void TKvUiHooks::SkinHintChanged(bool on)
{
    if (TKvFormMain *form = KvFormMain())
        form->WMSkinHintChanged(on ? 1 : 0);
}
