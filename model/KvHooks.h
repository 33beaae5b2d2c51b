#pragma once
// The model's only way to reach the user interface. The ui installs its implementation at start-up;
// tests install a recording fake. Calls may come from worker threads: the ui implementation hands
// boxes to the GUI thread and never blocks a worker on it.
#include <string>

class TKvSqliteDataBase;
class TKvSqliteTable;
class TKvConfig;

class IKvHooks {
public:
    virtual ~IKvHooks() = default;

    // The program's error box (one OK button).
    virtual void ShowError(const std::string &msg) = 0;
    // The program's information box (one OK button).
    virtual void ShowInfo(const std::string &msg) = 0;
    // Lets the interface breathe during long work on the GUI thread (backup, restore).
    virtual void ProcessMessages() = 0;
    // The table designer in create mode for a database; true when the user confirmed.
    virtual bool DesignNewTable(TKvSqliteDataBase &db) = 0;
    // The table designer in modify mode for a table; true when the user confirmed.
    virtual bool DesignExistingTable(TKvSqliteTable &table) = 0;
    // The settings dialog over the configuration; the configuration applies what was confirmed.
    virtual bool ShowSettingsDialog(TKvConfig &config) = 0;
    // Main-window message 3033: the script search folders changed.
    virtual void SearchDirsChanged() = 0;
    // Main-window message 3034: skinned hints switched on (true) or off (false).
    virtual void SkinHintChanged(bool on) = 0;
    // Asked before creating a database over an existing, non-empty file; true empties it. The safe
    // answer, and the one without an interface, is no.
    virtual bool ConfirmOverwriteFile(const std::string &fileName) { return false; }
    // A script's skinned message box: caption (empty: the one of the type), text, type (mtWarning,
    // mtError, mtInformation, mtConfirmation, mtCustom: 0..4) and buttons (bit n for mbYes..mbHelp,
    // n = 0..10). Answers the modal result of the button pressed (mrNone, 0, without an interface).
    virtual int ScriptMessageBox(const std::string &caption, const std::string &msg, int dlgType, unsigned buttons)
    {
        return 0;
    }
};

// A do-nothing implementation: the model works without an interface (errors are then lost, which is
// only acceptable in tools and tests that install their own hooks).
class TKvNullHooks : public IKvHooks {
public:
    void ShowError(const std::string &) override {}
    void ShowInfo(const std::string &) override {}
    void ProcessMessages() override {}
    bool DesignNewTable(TKvSqliteDataBase &) override { return false; }
    bool DesignExistingTable(TKvSqliteTable &) override { return false; }
    bool ShowSettingsDialog(TKvConfig &) override { return false; }
    void SearchDirsChanged() override {}
    void SkinHintChanged(bool) override {}
};

// The hooks in force; never null (the null hooks until the interface installs its own).
IKvHooks &KvHooks();
// Installs hooks (nullptr restores the null hooks). The caller keeps ownership.
void SetKvHooks(IKvHooks *hooks);
