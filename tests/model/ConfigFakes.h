#pragma once
// Helpers for the configuration's tests: hooks that record what reached the interface, a pool that
// holds registered databases and remembers the engine path it was given, and xmllint as the reader.
#include "model/KvConfig.h"
#include "model/KvHooks.h"
#include "TestSupport.h"

#include <optional>
#include <string>
#include <vector>

// A namespace of their own: the test files share one program.
namespace configtest {

class TConfigHooks : public TKvNullHooks {
public:
    TConfigHooks() { SetKvHooks(this); }
    ~TConfigHooks() override { SetKvHooks(nullptr); }

    void ShowError(const std::string &msg) override { Errors.push_back(msg); }
    void ShowInfo(const std::string &msg) override { Infos.push_back(msg); }
    void SearchDirsChanged() override { Messages.push_back("SearchDirsChanged"); }
    void SkinHintChanged(bool on) override { Messages.push_back(on ? "SkinHintChanged(1)" : "SkinHintChanged(0)"); }
    // Plays a user who confirms the dialog with Confirm, or cancels when there is none.
    bool ShowSettingsDialog(TKvConfig &config) override
    {
        Shown = config.Settings();
        if (!Confirm)
            return false;
        config.ApplySettings(*Confirm);
        return true;
    }

    std::vector<std::string> Errors;
    std::vector<std::string> Infos;
    std::vector<std::string> Messages;
    std::optional<TKvSettings> Confirm;
    std::optional<TKvSettings> Shown;
};

class TFakePool : public IKvConfigPool {
public:
    std::vector<TKvRegisteredDb> RegisteredDbs() const override { return Dbs; }
    void SetClientLibrary(const std::string &path) override { ClientLibrary = path; }

    std::vector<TKvRegisteredDb> Dbs;
    std::optional<std::string> ClientLibrary;
};

// Whether xmllint reads the file without a complaint.
inline bool XmllintAccepts(const std::string &path)
{
    int status = -1;
    testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path) + " 2>&1", &status);
    return status == 0;
}

// An XPath answer of xmllint, in UTF-8, without its line end.
inline std::string Xpath(const std::string &path, const std::string &expr)
{
    std::string out = testsupport::RunCommand("xmllint --xpath " + testsupport::ShellQuote(expr) + " " +
                                              testsupport::ShellQuote(path) + " 2>/dev/null");
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace configtest
