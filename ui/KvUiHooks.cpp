#include "ui/KvUiHooks.h"

#include "ui/FormSysConfig.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/KvFormMain.h"

#include <QCoreApplication>

void TKvUiHooks::ShowError(const std::string &msg) { ::ShowError(msg); }

void TKvUiHooks::ShowInfo(const std::string &msg) { ::ShowInfo(msg); }

void TKvUiHooks::ProcessMessages() { QCoreApplication::processEvents(); }

// The table designer is a window of its own that is not part of the program yet; until then nothing
// is designed.
bool TKvUiHooks::DesignNewTable(TKvSqliteDataBase &) { return false; }

bool TKvUiHooks::DesignExistingTable(TKvSqliteTable &) { return false; }

bool TKvUiHooks::ShowSettingsDialog(TKvConfig &config) { return TFormSysConfig::Execute(config); }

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
