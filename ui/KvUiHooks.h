#pragma once
// The interface's side of the model hooks: boxes, message pumping, and the main window's messages.
#include "model/KvHooks.h"

class TKvUiHooks : public IKvHooks {
public:
    void ShowError(const std::string &msg) override;
    void ShowInfo(const std::string &msg) override;
    void ProcessMessages() override;
    bool DesignNewTable(TKvSqliteDataBase &db) override;
    bool DesignExistingTable(TKvSqliteTable &table) override;
    bool ShowSettingsDialog(TKvConfig &config) override;
    void SearchDirsChanged() override;
    void SkinHintChanged(bool on) override;
    int ScriptMessageBox(const std::string &caption, const std::string &msg, int dlgType, unsigned buttons) override;
    bool ConfirmOverwriteFile(const std::string &fileName) override;
};
