// The editor's SQL run and analysis: statement by statement as the engine reads them, in either mode, the
// log and the result grids.
#include "dac/DbQuery.h"
#include "model/KvConfig.h"
#include "model/KvSqlSplitter.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteError.h"
#include "sqlite/LiteParser.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/editors/KvEditorText.h"
#include "ui/main/KvFormMain.h"
#include "ui/editors/KvRunInputGate.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/editors/RunThread.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>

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

std::set<const TDbConnection *> &BusyConnections()
{
    static std::set<const TDbConnection *> busy;
    return busy;
}

int64_t MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// The 2-pixel bar below a result panel: dragging it changes the panel's height.
class TKvPanelSplitter : public QFrame {
public:
    TKvPanelSplitter(QWidget *panel, QWidget *parent) : QFrame(parent), FPanel(panel)
    {
        setObjectName("ResultSplitter");
        setFixedHeight(2);
        setCursor(Qt::SizeVerCursor);
        setFrameShape(QFrame::NoFrame);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        FStartY = e->globalPosition().y();
        FStartHeight = FPanel->height();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const int h = std::max(30, FStartHeight + static_cast<int>(e->globalPosition().y() - FStartY));
        FPanel->setFixedHeight(h);
    }

private:
    QWidget *FPanel;
    double FStartY = 0;
    int FStartHeight = 0;
};

} // namespace

bool TFrameSqlEditor::ConnectionBusy(const TDbConnection *connection) { return BusyConnections().count(connection) > 0; }

QString TFrameSqlEditor::CurrentTime() const
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss:zzz");
}

TKvSqliteDataBase *TFrameSqlEditor::UsableDb(bool tell)
{
    TKvSqliteDataBase *db = QueryDb();
    if (!db) {
        if (tell)
            ShowInfo(QueryDbLost() ? QStringLiteral("查询数据库已被注销，请重新选择数据库！") : QStringLiteral("请先选择查询数据库！"));
        return nullptr;
    }
    return db;
}

void TFrameSqlEditor::NewResultBox()
{
    FResultBox = new QWidget;
    FResultBox->setObjectName("ResultBox");
    FResultLayout = new QVBoxLayout(FResultBox);
    FResultLayout->setContentsMargins(0, 0, 0, 0);
    FResultLayout->setSpacing(0);
    FResultLayout->addStretch(1);
    ScrollBox1->setWidget(FResultBox);
}

void TFrameSqlEditor::ClearResults()
{
    // The old box goes whole, its layout before its widgets: taken out of the layout one by one, each
    // widget would cost a search of the layout and of the box's children.
    delete FResultBox;
    NewResultBox();
    Queries.clear();
    Statements.clear();
    KvPutEditorBytes(*CodeEditInfo, {}, false);
    PanelHeights.clear();
    LastPanel = LastSplitter = nullptr;
    ResultHeight = 0;
}

std::string TFrameSqlEditor::SourceText() const
{
    return KvEditorSourceBytes(*CodeEdit);
}

void TFrameSqlEditor::StartRun()
{
    if (FRunning || !IsSqlMode)
        return;
    TKvSqliteDataBase *db = UsableDb(true);
    if (!db)
        return;
    if (!db->Active()) {
        ShowInfo(QStringLiteral("查询数据库已关闭，请先打开数据库！"));
        return;
    }
    if (ConnectionBusy(db->Connection())) {
        ShowInfo(QStringLiteral("该数据库正在执行另一个查询，请等待其结束！"));
        return;
    }
    const bool inMainThread = KvFormMain() ? KvFormMain()->Config().ShowTableValuesLimit() : true;
    FRunning = true;
    FMainThreadRun = inMainThread;
    FStopRequested = false;
    FTablesChanged = false;
    FRunConnection = db->Connection();
    FRunHandle = FRunConnection->Provider() ? FRunConnection->Provider()->SQLiteHandle() : nullptr;
    ClearResults();
    FRunSource = SourceText();
    if (!inMainThread) {
        // A statement's lines run to about three times its text: room made once, not a copy per
        // doubling, and here, from the heap the message pane fills from too.
        WorkLines.Clear();
        WorkLines.Reserve(4 * FRunSource.size());
    }
    BusyConnections().insert(FRunConnection);
    emit RunStateChanged();
    auto *thread = new TRunThread(this, inMainThread);
    thread->start();
}

void TFrameSqlEditor::StopRun()
{
    if (!IsSqlMode) {
        StopScript();
        return;
    }
    if (!FRunning)
        return;
    // The engine's call-back ends the statement at its next tick. No engine interrupt: it would also
    // stop the statements that open result grids keep on the connection, and the next ones run there.
    FStopRequested = true;
}

bool TFrameSqlEditor::StopAndWait()
{
    if (!FRunning)
        return true;
    // A script or a main-thread run works on this thread, so whoever asks runs inside it: the stop is
    // asked for, and the run ends once control returns to it.
    if (!IsSqlMode) {
        StopScript();
        return false;
    }
    StopRun();
    if (FMainThreadRun)
        return false;
    while (FRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

bool TFrameSqlEditor::RunTick(void *self) { return static_cast<TFrameSqlEditor *>(self)->Tick(); }

bool TFrameSqlEditor::Tick()
{
    // Another thread's statement on the same connection is none of this run's business.
    if (std::this_thread::get_id() != FRunThread)
        return false;
    if (FMainThreadRun) {
        const auto now = std::chrono::steady_clock::now();
        if (now - FLastPump >= std::chrono::milliseconds(30)) {
            FLastPump = now;
            FlushLog();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    return FStopRequested;
}

void TFrameSqlEditor::FlushLog()
{
    // What the pane shows is dropped from the log, which then stays as short as the lines of 30 ms.
    if (FMainLog.Text().empty())
        return;
    KvPutEditorBytes(*CodeEditInfo, FMainLog.Text(), true);
    FMainLog.Clear();
}

void TFrameSqlEditor::ExecuteQuery(const std::string &text, TKvSqlRunLog &log, bool mainThread, int64_t &ms)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto query = std::make_unique<TDbQuery>(FRunConnection);
    query->SetFetchRows(ResultFetchRows);
    // A run sends the text as it is: a ':name' in it is SQL for the engine, not a parameter of ours.
    query->ParamCheck = false;
    query->SQL.SetText(text);
    query->Execute();
    ms = MsSince(t0);
    if (!query->Active()) {
        log.Success(ms);
        return;
    }
    log.Records(query->RecordCount(), ms);
    if (mainThread) {
        PanelHeights << QString();
        ResultHeight = AddResultGrid(query.get(), false);
    }
    Queries.push_back(std::move(query));
}

bool TFrameSqlEditor::ExecuteNext(TLiteBatch &batch, TKvSqlRunLog &log, bool mainThread)
{
    // Errors of the statement are shown after it has been timed, once the connection is free again.
    std::optional<TKvDeferredBoxes> boxes;
    if (mainThread)
        boxes.emplace();
    // One statement at a time holds the connection; other users wait for it, never race.
    std::unique_lock lock(FRunConnection->Lock());
    TLiteConnection *provider = FRunConnection->Provider();
    if (!provider || !provider->SQLiteHandle())
        return false;
    const auto t0 = std::chrono::steady_clock::now();
    const TLiteBatch::TStep step = batch.Next(*provider);
    if (step == TLiteBatch::bsEnd)
        return false;
    std::string text = KvSqlStatementText(batch.Statement());
    log.Statement(text);
    Statements.push_back(std::move(text));
    int64_t ms = 0;
    try {
        if (step == TLiteBatch::bsRefused)
            batch.RaiseRefusal(*provider);
        if (batch.HasResult()) {
            batch.Release();
            ExecuteQuery(std::string(batch.Span()), log, mainThread, ms);
        } else {
            batch.Execute(*provider);
            ms = MsSince(t0);
            log.Success(ms);
            if (ChangesTables(batch.Statement()))
                FTablesChanged = true;
        }
    } catch (const EAbort &e) {
        ms = MsSince(t0);
        log.Failure(FStopRequested ? std::string("语句执行已被用户中断")
                                   : e.EngineMessage().empty() ? e.Message() : e.EngineMessage(),
                    ms);
    } catch (const Exception &e) {
        log.Failure(e.Message(), MsSince(t0));
    } catch (const std::exception &e) {
        log.Failure(e.what(), MsSince(t0));
    }
    log.Separator();
    return true;
}

void TFrameSqlEditor::RunStatements(TKvSqlRunLog &log, bool mainThread)
{
    FRunThread = std::this_thread::get_id();
    FLastPump = std::chrono::steady_clock::now();
    TLiteBatch batch(FRunSource);
    TLiteProgress progress(FRunHandle, &TFrameSqlEditor::RunTick, this);
    while (!FStopRequested && ExecuteNext(batch, log, mainThread))
        Tick();
}

void TFrameSqlEditor::RunInMainThread()
{
    BuildingResults = true;
    FMainLog.Clear();
    FMainLog.Start(CurrentTime().toStdString());
    {
        TKvRunInputGate gate(this, [this] { StopRun(); });
        RunStatements(FMainLog, true);
    }
    FMainLog.End();
    FlushLog();
    MakeLastPanelFill();
    ResultHeight = 0;
    ShowResultPane(PanelHeights.isEmpty() ? 1 : 0);
    BuildingResults = false;
}

void TFrameSqlEditor::RunInWorker()
{
    WorkLines.Start(CurrentTime().toStdString());
    RunStatements(WorkLines, false);
    WorkLines.End();
}

void TFrameSqlEditor::OnRunDone()
{
    FRunning = false;
    BusyConnections().erase(FRunConnection);
    if (!FMainThreadRun) {
        BuildingResults = true;
        for (size_t i = 0; i < Queries.size(); ++i) {
            PanelHeights << QString();
            ResultHeight = AddResultGrid(Queries[i].get(), i + 1 == Queries.size());
        }
        MakeLastPanelFill();
        KvPutEditorBytes(*CodeEditInfo, WorkLines.Text(), false);
        WorkLines.Clear();
        ResultHeight = 0;
        ShowResultPane(PanelHeights.isEmpty() ? 1 : 0);
        BuildingResults = false;
    }
    FRunSource.clear();
    FRunConnection = nullptr;
    FRunHandle = nullptr;
    // Open data tabs of the database read their tables again after DDL or a VACUUM of this run.
    if (FTablesChanged && KvFormMain())
        KvReloadDataTabs(KvFormMain()->bsSkinPageControl1, QueryDb());
    emit RunStateChanged();
}

int TFrameSqlEditor::AddResultGrid(TDbQuery *dataSet, bool isLast)
{
    auto *panel = new QFrame(FResultBox);
    panel->setObjectName("ResultPanel");
    panel->setFrameShape(QFrame::NoFrame);
    const int tag = static_cast<int>(PanelHeights.size()) - 1;
    panel->setProperty("tag", tag);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new TKvDBGrid(panel);
    grid->setObjectName("ResultGrid");
    grid->SetShowSerialNo(true);
    grid->SetUseSystemColorInfo(false);
    grid->SetDataSet(dataSet);
    layout->addWidget(grid);

    // A short result shows its title row and its rows, with room below them for the scroll bar that a
    // wide result gets, so that the bar never covers its one row.
    const int records = dataSet->RecordCount();
    const int height = records > 6 ? 120
                                   : grid->horizontalHeader()->sizeHint().height() +
                                         records * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
                                         grid->horizontalScrollBar()->sizeHint().height() + 5;
    const int total = ResultHeight + height;
    // The stretch at the end of the box stays last.
    const int at = FResultLayout->count() - 1;
    if (isLast) {
        FResultLayout->insertWidget(at, panel, 1);
        panel->setMinimumHeight(height);
        FResultLayout->setStretch(FResultLayout->count() - 1, 0);
        FResultBox->setMinimumHeight(total + 3);
        LastSplitter = nullptr;
    } else {
        panel->setFixedHeight(height);
        FResultLayout->insertWidget(at, panel, 0);
        auto *splitter = new TKvPanelSplitter(panel, FResultBox);
        FResultLayout->insertWidget(at + 1, splitter, 0);
        LastSplitter = splitter;
    }
    PanelHeights[tag] = QString::number(height);
    LastPanel = panel;
    return total;
}

void TFrameSqlEditor::MakeLastPanelFill()
{
    if (!LastPanel || !LastSplitter)
        return;
    delete LastSplitter;
    LastSplitter = nullptr;
    // Its height so far stays its least height.
    LastPanel->setMaximumHeight(QWIDGETSIZE_MAX);
    const int index = FResultLayout->indexOf(LastPanel);
    FResultLayout->setStretch(index, 1);
    FResultLayout->setStretch(FResultLayout->count() - 1, 0);
    FResultBox->setMinimumHeight(ResultHeight + 3);
}

void TFrameSqlEditor::AnalyzeStatements()
{
    if (!IsSqlMode || FRunning)
        return;
    TKvSqliteDataBase *db = UsableDb(true);
    if (!db)
        return;
    ClearResults();
    TKvSqlRunLog log;
    log.AnalysisStart(CurrentTime().toStdString());
    TDbConnection *connection = db->Connection();
    TLiteConnection *provider = connection ? connection->Provider() : nullptr;
    const std::string source = SourceText();
    auto logOne = [&](const std::string &text, bool ok, const std::string &message) {
        Statements.push_back(text);
        log.AnalysisStatement(text);
        if (ok)
            log.AnalysisSuccess();
        else
            log.AnalysisFailure(message);
        log.AnalysisSeparator();
    };
    if (!provider || !provider->SQLiteHandle()) {
        // No engine to ask: the split agrees with it, and every statement tells why it was not checked.
        for (const std::string &text : KvSplitSqlStatements(source)) {
            std::string message;
            const bool ok = connection && connection->ParserSql(text, message);
            logOne(text, ok, connection ? message : std::string(LiteMsg::NotConnected));
        }
    } else {
        // Prepared one by one where the last one ended, nothing run; the window repaints meanwhile and the
        // stop commands end the analysis.
        FRunning = true;
        FMainThreadRun = true;
        FStopRequested = false;
        FRunThread = std::this_thread::get_id();
        FLastPump = std::chrono::steady_clock::now();
        emit RunStateChanged();
        {
            TKvRunInputGate gate(this, [this] { StopRun(); });
            TLiteBatch batch(source);
            while (!Tick()) {
                std::lock_guard lock(connection->Lock());
                const TLiteBatch::TStep step = batch.Next(*provider);
                if (step == TLiteBatch::bsEnd)
                    break;
                batch.Release();
                logOne(KvSqlStatementText(batch.Statement()), step == TLiteBatch::bsPrepared, batch.ErrorMessage());
            }
        }
        FRunning = false;
        emit RunStateChanged();
    }
    log.AnalysisEnd();
    KvPutEditorBytes(*CodeEditInfo, log.Text(), false);
    ShowResultPane(1);
}
