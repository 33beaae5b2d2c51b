// The editor's script mode: compiling and running the script on the GUI thread. While it runs, the
// window is repainted and takes the stop commands every few tens of milliseconds; nothing else.
#include "ui/editors/FrameSqlEditor.h"

#include "model/KvScriptRun.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/editors/KvRunInputGate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <Qsci/qsciscintilla.h>

// Makes the script runner on first use and ties its calls back to this editor: the database getter
// and setter, the message list, error boxes, and an idle hook that handles pending events for up
// to 20 ms at a time.
TKvScriptRun &TFrameSqlEditor::ScriptRun()
{
    if (!FScript) {
        FScript = std::make_unique<TKvScriptRun>();
        FScript->GetQueryDb = [this] { return QueryDb(); };
        FScript->SetQueryDb = [this](TKvSqliteDataBase *db) { SetQueryDb(db); };
        FScript->OnClearMessages = [this] { ListBoxMsg->clear(); };
        FScript->OnMessage = [this](const std::string &s) { ListBoxMsg->addItem(QString::fromStdString(s)); };
        FScript->OnRunError = [](const std::string &msg) { ShowError(msg); };
        FScript->OnIdle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
    }
    return *FScript;
}

void TFrameSqlEditor::RunScript()
{
    if (FRunning)
        return;
    TKvScriptRun &run = ScriptRun();
    std::vector<std::string> dirs;
    for (const QString &d : SearchPath)
        dirs.push_back(d.toStdString());
    run.SetSearchPaths(std::move(dirs));
    // A text with no file name has no folder, so the script folder is given as an empty string.
    run.SetScriptFolder(FileName.isEmpty() ? std::string() : QFileInfo(FileName).absolutePath().toStdString());
    FRunning = true;
    emit RunStateChanged();
    {
        // The gate lives only while the script runs, so Esc and the stop commands reach run.Stop()
        // just then.
        TKvRunInputGate gate(this, [&run] { run.Stop(); });
        run.RunScript(CodeEdit->text().toStdString());
    }
    FRunning = false;
    emit RunStateChanged();
    ShowResultPane(-1);
}

void TFrameSqlEditor::StopScript()
{
    // StopAndWait also ends here; the script stops once control returns to it.
    if (FScript && FScript->Running())
        FScript->Stop();
}

void TFrameSqlEditor::AnalyzeScript() { ScriptRun().Compile(); }
