#pragma once
// A script run over a registered database of the model fixture, with its message list.
#include "ModelFixture.h"
#include "model/KvScriptRun.h"
#include "script/ScriptEngine.h"

#include <functional>
#include <string>
#include <vector>

class TScriptHooks : public TRecordingHooks {
public:
    std::vector<std::string> Boxes; // "caption|text|type|buttons"
    int Answer = 0;
    int Pumps = 0;
    std::function<void()> OnPump; // after each pump is counted
    int ScriptMessageBox(const std::string &caption, const std::string &msg, int dlgType, unsigned buttons) override
    {
        Boxes.push_back(caption + "|" + msg + "|" + std::to_string(dlgType) + "|" + std::to_string(buttons));
        return Answer;
    }
    void ProcessMessages() override
    {
        ++Pumps;
        if (OnPump)
            OnPump();
    }
};

class ScriptTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        SetKvHooks(&Boxes);
        Run.OnClearMessages = [this] { Messages.clear(); };
        Run.OnMessage = [this](const std::string &s) { Messages.push_back(s); };
        Run.OnRunError = [this](const std::string &s) { RunErrors.push_back(s); };
    }
    void TearDown() override
    {
        SetKvHooks(nullptr);
        ModelTest::TearDown();
    }
    // Registers a database made by the shell and makes it the editor's.
    TKvSqliteDataBase *UseDb(const std::string &sql, const std::string &name = "d1")
    {
        DbFile = MakeDb(name + ".db", sql);
        TKvSqliteDataBase *db = Pool.RegisterDb(DbFile, name, "");
        Run.QueryDb = db;
        return db;
    }
    // Runs a script body; the messages without the closing success line when it ran to its end.
    std::vector<std::string> Exec(const std::string &code)
    {
        const bool ok = Run.RunScript(code);
        std::vector<std::string> out = Messages;
        if (ok && !out.empty() && out.back() == KvScriptMsg::Succeeded)
            out.pop_back();
        else
            out.push_back(RunErrors.empty() ? "(failed)" : "error: " + RunErrors.back());
        return out;
    }

    TScriptHooks Boxes;
    TKvScriptRun Run;
    std::vector<std::string> Messages;
    std::vector<std::string> RunErrors;
    std::string DbFile;
};
