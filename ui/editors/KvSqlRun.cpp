// An SQL run statement by statement as the engine reads them, in either mode, and the analysis.
#include "ui/editors/KvSqlRun.h"

#include "model/KvSqlSplitter.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteError.h"
#include "sqlite/LiteParser.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/editors/KvRunInputGate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <mutex>
#include <optional>

namespace {

// Rows a result grid reads per block as it scrolls; the first block comes with the statement.
constexpr int ResultFetchRows = 500;

// A statement that may renumber or replace tables: DDL, VACUUM.
bool ChangesTables(std::string_view statement)
{
    TLiteParser parser(statement);
    const std::string word = TLiteParser::WordOf(parser.Next());
    return word == "create" || word == "drop" || word == "alter" || word == "vacuum";
}

int64_t MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

std::string CurrentTime() { return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss:zzz").toStdString(); }

} // namespace

TKvSqlRun::TKvSqlRun(QWidget *editor, TDbConnection *connection, std::string source, bool mainThread)
    : FEditor(editor), FConnection(connection), FSource(std::move(source)), FMainThread(mainThread)
{
    // Taken now: a stop must not wait for the connection's lock, which the running statement holds.
    TLiteConnection *provider = FConnection ? FConnection->Provider() : nullptr;
    FHandle = provider ? provider->SQLiteHandle() : nullptr;
    if (!FMainThread) {
        // A statement's lines run to about three times its text: room made once, not a copy per
        // doubling, and here, from the heap the message pane fills from too.
        FResults.Log.Reserve(4 * FSource.size());
    }
}

TKvSqlRun::~TKvSqlRun()
{
    Stop();
    if (FWorker.joinable())
        FWorker.join();
}

void TKvSqlRun::Start()
{
    // On the GUI thread: the C library's time zone state is not for two threads at once.
    FStartTime = CurrentTime();
    if (FMainThread)
        QMetaObject::invokeMethod(
            this, [this] { RunInMainThread(); }, Qt::QueuedConnection);
    else
        FWorker = std::thread([this] { RunInWorker(); });
}

TKvSqlRunResults TKvSqlRun::Take()
{
    // The worker let go of this lock after its last write: what it made is the GUI thread's now.
    std::lock_guard handOver(FHandOver);
    return std::move(FResults);
}

bool TKvSqlRun::RunTick(void *self) { return static_cast<TKvSqlRun *>(self)->Tick(); }

bool TKvSqlRun::Tick()
{
    // Another thread's statement on the same connection is none of this run's business.
    if (std::this_thread::get_id() != FRunThread)
        return false;
    if (FMainThread) {
        const auto now = std::chrono::steady_clock::now();
        if (now - FLastPump >= std::chrono::milliseconds(30)) {
            FLastPump = now;
            FlushLog();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    return FStopRequested;
}

void TKvSqlRun::FlushLog()
{
    // What is handed over is dropped from the log, which then stays as short as the lines of 30 ms.
    if (FResults.Log.Text().empty())
        return;
    emit LogLines(FResults.Log.Text());
    FResults.Log.Clear();
}

void TKvSqlRun::ExecuteQuery(const std::string &text, int64_t &ms)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto query = std::make_unique<TDbQuery>(FConnection);
    query->SetFetchRows(ResultFetchRows);
    // A run sends the text as it is: a ':name' in it is SQL for the engine, not a parameter of ours.
    query->ParamCheck = false;
    query->SQL.SetText(text);
    query->Execute();
    ms = MsSince(t0);
    if (!query->Active()) {
        FResults.Log.Success(ms);
        return;
    }
    FResults.Log.Records(query->RecordCount(), ms);
    if (FMainThread)
        emit ResultReady(query.get());
    FResults.Queries.push_back(std::move(query));
}

bool TKvSqlRun::ExecuteNext(TLiteBatch &batch)
{
    TKvSqlRunLog &log = FResults.Log;
    // Errors of the statement are shown after it has been timed, once the connection is free again.
    std::optional<TKvDeferredBoxes> boxes;
    if (FMainThread)
        boxes.emplace();
    // One statement at a time holds the connection; other users wait for it, never race.
    std::unique_lock lock(FConnection->Lock());
    TLiteConnection *provider = FConnection->Provider();
    if (!provider || !provider->SQLiteHandle())
        return false;
    const auto t0 = std::chrono::steady_clock::now();
    const TLiteBatch::TStep step = batch.Next(*provider);
    if (step == TLiteBatch::bsEnd)
        return false;
    std::string text = KvSqlStatementText(batch.Statement());
    log.Statement(text);
    FResults.Statements.push_back(std::move(text));
    int64_t ms = 0;
    try {
        if (step == TLiteBatch::bsRefused)
            batch.RaiseRefusal(*provider);
        if (batch.HasResult()) {
            batch.Release();
            ExecuteQuery(std::string(batch.Span()), ms);
        } else {
            batch.Execute(*provider);
            ms = MsSince(t0);
            log.Success(ms);
            if (ChangesTables(batch.Statement()))
                FResults.TablesChanged = true;
        }
    } catch (const EAbort &e) {
        ms = MsSince(t0);
        log.Failure(FStopRequested              ? std::string("语句执行已被用户中断")
                    : e.EngineMessage().empty() ? e.Message()
                                                : e.EngineMessage(),
                    ms);
    } catch (const Exception &e) {
        log.Failure(e.Message(), MsSince(t0));
    } catch (const std::exception &e) {
        log.Failure(e.what(), MsSince(t0));
    }
    log.Separator();
    return true;
}

void TKvSqlRun::RunStatements()
{
    FRunThread = std::this_thread::get_id();
    FLastPump = std::chrono::steady_clock::now();
    FResults.Log.Start(FStartTime);
    {
        TLiteBatch batch(FSource);
        TLiteProgress progress(FHandle, &TKvSqlRun::RunTick, this);
        while (!FStopRequested && ExecuteNext(batch))
            Tick();
    }
    FResults.Log.End();
}

void TKvSqlRun::RunInMainThread()
{
    {
        TKvRunInputGate gate(FEditor, [this] { Stop(); });
        RunStatements();
    }
    FlushLog();
    emit Finished();
}

void TKvSqlRun::RunInWorker()
{
    // Held while the statements run, so Take, once Finished has come, waits for nothing; the thread's own
    // end is not waited for there, since on a busy machine it may come a time slice later.
    {
        std::lock_guard handOver(FHandOver);
        RunStatements();
    }
    emit Finished();
}

void TKvSqlRun::Analyse()
{
    TKvSqlRunLog log;
    log.AnalysisStart(CurrentTime());
    auto logOne = [&](const std::string &text, bool ok, const std::string &message) {
        FResults.Statements.push_back(text);
        log.AnalysisStatement(text);
        if (ok)
            log.AnalysisSuccess();
        else
            log.AnalysisFailure(message);
        log.AnalysisSeparator();
    };
    if (!FHandle) {
        // No engine to ask: the split agrees with it, and every statement tells why it was not checked.
        for (const std::string &text : KvSplitSqlStatements(FSource)) {
            std::string message;
            const bool ok = FConnection && FConnection->ParserSql(text, message);
            logOne(text, ok, FConnection ? message : std::string(LiteMsg::NotConnected));
        }
    } else {
        // Prepared one by one where the last one ended, nothing run; the window repaints meanwhile and the
        // stop commands end the analysis.
        FRunThread = std::this_thread::get_id();
        FLastPump = std::chrono::steady_clock::now();
        TKvRunInputGate gate(FEditor, [this] { Stop(); });
        TLiteConnection *provider = FConnection->Provider();
        TLiteBatch batch(FSource);
        batch.CheckOnly = true;
        while (!Tick()) {
            std::lock_guard lock(FConnection->Lock());
            const TLiteBatch::TStep step = batch.Next(*provider);
            if (step == TLiteBatch::bsEnd)
                break;
            batch.Release();
            logOne(KvSqlStatementText(batch.Statement()), step == TLiteBatch::bsPrepared, batch.ErrorMessage());
        }
    }
    log.AnalysisEnd();
    FResults.Log = std::move(log);
}
