#pragma once
// One SQL run or analysis of an editor's text. While it works, the run owns what it makes: the statements
// as the log shows them, the log lines and the result sets. The editor gets them by queued signals, so
// it writes its own members on the GUI thread only. A worker-mode run works on a thread of its own; a
// main-thread run and an analysis work on the GUI thread, which they pump from the engine's call-backs.
#include "dac/DbQuery.h"
#include "model/KvSqlRunLog.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QWidget;
class TDbConnection;
class TLiteBatch;
struct sqlite3;

// What a run or an analysis leaves to its editor.
struct TKvSqlRunResults {
    // The statements as the log shows them.
    std::vector<std::string> Statements;
    // The result sets, in the order of their statements.
    std::vector<std::unique_ptr<TDbQuery>> Queries;
    // A worker-mode run's or an analysis' whole log; a main-thread run hands its lines over as they come.
    TKvSqlRunLog Log;
    // A statement may have renumbered or replaced tables.
    bool TablesChanged = false;
};

class TKvSqlRun : public QObject {
    Q_OBJECT
public:
    // editor: the widget whose input gate a run on the GUI thread puts up. Made on the GUI thread.
    TKvSqlRun(QWidget *editor, TDbConnection *connection, std::string source, bool mainThread);
    // A worker still running is stopped and waited for.
    ~TKvSqlRun() override;

    bool MainThread() const { return FMainThread; }
    TDbConnection *Connection() const { return FConnection; }
    // The text goes to the engine: the connection has an engine handle.
    bool HasEngine() const { return FHandle != nullptr; }
    // Starts the run on its thread, or on the GUI thread once its event loop takes it up.
    void Start();
    // Ends the running statement and the run after it (also an analysis); any thread.
    void Stop() { FStopRequested = true; }
    // Checks each statement, nothing run, and returns at the end (GUI thread).
    void Analyse();
    // What the run made, once Finished has arrived or Analyse has returned.
    TKvSqlRunResults Take();

signals:
    // Main-thread run: the log lines written since the last ones, every 30 ms and at the end.
    void LogLines(const std::string &bytes);
    // Main-thread run: a result set to show now; the run owns it until Take.
    void ResultReady(TDbQuery *query);
    // The run has ended. Sent from the run's own thread: connect it queued.
    void Finished();

private:
    void RunInMainThread();
    void RunInWorker();
    void RunStatements();
    // Runs the batch's next statement and logs it; false at the end of the text.
    bool ExecuteNext(TLiteBatch &batch);
    // A result statement runs in a query of its own, which its grid reads.
    void ExecuteQuery(const std::string &text, int64_t &ms);
    // The engine's call-back during a run, and the pause between statements: true asks for the stop.
    static bool RunTick(void *self);
    bool Tick();
    // Main-thread run: hands over the log lines written since it last did.
    void FlushLog();

    QWidget *FEditor;
    TDbConnection *FConnection;
    sqlite3 *FHandle = nullptr;
    const std::string FSource;
    const bool FMainThread;
    // The time of the log's first line.
    std::string FStartTime;
    std::atomic<bool> FStopRequested{false};
    std::thread::id FRunThread;
    std::chrono::steady_clock::time_point FLastPump;
    TKvSqlRunResults FResults;
    // A worker hands FResults over by letting go of this lock.
    std::mutex FHandOver;
    std::thread FWorker;
};
