// The editor's SQL run and analysis: splitting, the run in either mode, the log and the result grids.
#include "dac/DbQuery.h"
#include "model/KvConfig.h"
#include "model/KvSqlSplitter.h"
#include "ui/FrameSqlEditor.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/KvDBGrid.h"
#include "ui/KvFormMain.h"
#include "ui/RunThread.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <mutex>
#include <set>

namespace {

// Rows a result grid reads per block as it scrolls; the first block comes with the statement.
constexpr int ResultFetchRows = 500;

// The connections that worker-mode runs are using. StartRun adds one and refuses any already
// present; OnRunDone removes it.
std::set<const TDbConnection *> &BusyConnections()
{
    static std::set<const TDbConnection *> busy;
    return busy;
}

// Whole milliseconds elapsed since t0 on the monotonic clock, as written to the run log.
int64_t MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// The 2-pixel bar below a result panel: dragging it changes the panel's height.
class TKvPanelSplitter : public QFrame {
public:
    // Keeps the panel above it, whose height a drag on this bar changes.
    TKvPanelSplitter(QWidget *panel, QWidget *parent) : QFrame(parent), FPanel(panel)
    {
        setObjectName("ResultSplitter");
        setFixedHeight(2);
        setCursor(Qt::SizeVerCursor);
        setFrameShape(QFrame::NoFrame);
        setAutoFillBackground(true);
    }

protected:
    // Stores the press point in screen coordinates and the panel's height, so each move is
    // measured from the press and does not add up.
    void mousePressEvent(QMouseEvent *e) override
    {
        FStartY = e->globalPosition().y();
        FStartHeight = FPanel->height();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        // Example: pressed at y=500 on a 120-pixel panel. Dragging to y=420 gives 40; dragging to
        // y=300 gives -80, which is raised to the 30-pixel floor.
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

// Two messages tell apart a database that was never chosen and one freed since it was chosen.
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

void TFrameSqlEditor::ClearResults()
{
    // Removes and deletes every panel, splitter and the trailing stretch. The stretch is then
    // added back, so AddResultGrid can keep inserting before the last item.
    while (QLayoutItem *item = FResultLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    FResultLayout->addStretch(1);
    FResultBox->setMinimumHeight(0);
    // The grids that showed these queries were deleted just above, before the queries go.
    Queries.clear();
    Statements.clear();
    CodeEditInfo->clear();
    PanelHeights.clear();
    LastPanel = LastSplitter = nullptr;
    ResultHeight = 0;
}

void TFrameSqlEditor::SplitStatements(bool parseOnly)
{
    ClearResults();
    ParseOnly = parseOnly;
    // When text is selected, only the selection is split and run.
    const QString source = CodeEdit->hasSelectedText() ? CodeEdit->selectedText() : CodeEdit->text();
    Statements = KvSplitSqlStatements(source.toStdString());
    if (parseOnly)
        return;
    TKvSqliteDataBase *db = QueryDb();
    for (const std::string &text : Statements) {
        // A query without a connection is still built, so ExecuteStatement logs that statement as
        // not connected.
        auto query = std::make_unique<TDbQuery>(db ? db->Connection() : nullptr);
        query->SetFetchRows(ResultFetchRows);
        // A run sends the text as it is: a ':name' in it is SQL for the engine, not a parameter of ours.
        query->ParamCheck = false;
        query->SQL.SetText(text);
        Queries.push_back(std::move(query));
    }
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
    // The configuration decides the mode: ShowTableValuesLimit means a main-thread run. With no
    // main form, the run is on the main thread.
    const bool inMainThread = KvFormMain() ? KvFormMain()->Config().ShowTableValuesLimit() : true;
    FRunning = true;
    FMainThreadRun = inMainThread;
    FStopRequested = false;
    FRunConnection = db->Connection();
    FRunHandle = FRunConnection->Provider() ? FRunConnection->Provider()->SQLiteHandle() : nullptr;
    emit RunStateChanged();
    // Worker mode splits here, on the GUI thread, before the thread starts, and marks the
    // connection busy. A main-thread run splits inside RunInMainThread.
    if (!inMainThread) {
        SplitStatements(false);
        BusyConnections().insert(FRunConnection);
    }
    auto *thread = new TRunThread(this, inMainThread);
    thread->start();
}

void TFrameSqlEditor::StopRun()
{
    // In script mode the stop commands stop the script. A main-thread SQL run cannot be stopped
    // from here.
    if (!IsSqlMode) {
        StopScript();
        return;
    }
    if (!FRunning || FMainThreadRun)
        return;
    // The flag makes RunInWorker skip the statements still to come and makes ExecuteStatement log
    // the user-stop text.
    FStopRequested = true;
    InterruptRun();
    // A statement that starts just after an interrupt would not see it: interrupt until the run ends.
    if (!FStopTimer) {
        // Fires every 50 ms until OnRunDone stops it.
        FStopTimer = new QTimer(this);
        FStopTimer->setInterval(50);
        connect(FStopTimer, &QTimer::timeout, this, [this] { InterruptRun(); });
    }
    FStopTimer->start();
}

void TFrameSqlEditor::InterruptRun()
{
    // The handle was taken before the run: asking the connection now would wait for the statement.
    if (FRunning && FRunHandle)
        InterruptEngine(FRunHandle);
}

// Returns true only when no SQL run is left. The loop handles events on this thread so that
// OnRunDone, which clears FRunning, can run.
bool TFrameSqlEditor::StopAndWait()
{
    if (!FRunning)
        return true;
    // A script runs on this thread, so whoever asks runs inside it: the stop is asked for, and the
    // script ends once control returns to it.
    if (!IsSqlMode) {
        StopScript();
        return false;
    }
    if (FMainThreadRun)
        return false;
    StopRun();
    while (FRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void TFrameSqlEditor::ExecuteStatement(size_t i, TKvSqlRunLog &log, bool mainThread)
{
    TDbQuery &query = *Queries[i];
    // isLast decides whether the grid added for this statement fills the pane or gets a drag bar.
    const bool isLast = i + 1 == Queries.size();
    log.Statement(Statements[i]);
    const auto t0 = std::chrono::steady_clock::now();
    try {
        if (!query.Connection())
            throw Exception("未连接上任何数据库");
        if (mainThread) {
            query.Execute();
        } else {
            // One statement at a time holds the connection; other users wait for it, never race.
            std::lock_guard guard(query.Connection()->Lock());
            // Checked after the lock is taken, so a stop asked while waiting for the connection
            // skips this statement.
            if (FStopRequested)
                throw EAbort();
            query.Execute();
        }
        const int64_t ms = MsSince(t0);
        // An active query holds a result set. In worker mode its grid is built later by OnRunDone
        // on the GUI thread.
        if (query.Active()) {
            log.Records(query.RecordCount(), ms);
            if (mainThread) {
                PanelHeights << QString();
                ResultHeight = AddResultGrid(&query, isLast);
            }
        } else {
            log.Success(ms);
            if (mainThread && isLast)
                MakeLastPanelFill();
        }
    } catch (const EAbort &e) {
        const int64_t ms = MsSince(t0);
        if (mainThread && isLast)
            MakeLastPanelFill();
        // The logged text: the user-stop message when a stop was asked, otherwise the engine's
        // message, or the exception's own message when the engine gave none.
        log.Failure(FStopRequested ? std::string("语句执行已被用户中断")
                                   : e.EngineMessage().empty() ? e.Message() : e.EngineMessage(),
                    ms);
    } catch (const Exception &e) {
        const int64_t ms = MsSince(t0);
        if (mainThread && isLast)
            MakeLastPanelFill();
        log.Failure(e.Message(), ms);
    } catch (const std::exception &e) {
        const int64_t ms = MsSince(t0);
        if (mainThread && isLast)
            MakeLastPanelFill();
        log.Failure(e.what(), ms);
    }
    // Written after every statement, failed ones included.
    log.Separator();
}

void TFrameSqlEditor::RunInMainThread()
{
    SplitStatements(false);
    BuildingResults = true;
    TKvSqlRunLog log;
    log.Start(CurrentTime().toStdString());
    for (size_t i = 0; i < Queries.size(); ++i)
        ExecuteStatement(i, log, true);
    log.End();
    CodeEditInfo->setText(QString::fromStdString(log.Text()));
    ResultHeight = 0;
    // Page 0, the grids, when at least one grid was added; otherwise page 1, the log.
    ShowResultPane(PanelHeights.isEmpty() ? 1 : 0);
    BuildingResults = false;
}

void TFrameSqlEditor::RunInWorker()
{
    WorkLines.Clear();
    WorkLines.Start(CurrentTime().toStdString());
    // Once a stop is asked, the loop ends before the next statement; the log is still closed.
    for (size_t i = 0; i < Queries.size() && !FStopRequested; ++i)
        ExecuteStatement(i, WorkLines, false);
    WorkLines.End();
}

void TFrameSqlEditor::OnRunDone()
{
    // Cleared first, so StopAndWait's loop ends and a pending InterruptRun tick does nothing.
    FRunning = false;
    if (FStopTimer)
        FStopTimer->stop();
    if (!FMainThreadRun) {
        BusyConnections().erase(FRunConnection);
        BuildingResults = true;
        // Builds the grids from the queries the worker left open. Each gets its PanelHeights entry
        // first, because AddResultGrid reads the last index as the panel's tag.
        for (size_t i = 0; i < Queries.size(); ++i) {
            if (!Queries[i]->Active())
                continue;
            PanelHeights << QString();
            ResultHeight = AddResultGrid(Queries[i].get(), i + 1 == Queries.size());
        }
        // Needed when the last statement returned no rows: the last grid then still has a drag
        // bar.
        MakeLastPanelFill();
        CodeEditInfo->setText(QString::fromStdString(WorkLines.Text()));
        ResultHeight = 0;
        ShowResultPane(PanelHeights.isEmpty() ? 1 : 0);
        BuildingResults = false;
    }
    FRunConnection = nullptr;
    FRunHandle = nullptr;
    emit RunStateChanged();
}

// Needs PanelHeights to already hold this panel's entry. Height: more than 6 records gives 120.
// Otherwise it is header + records × row height + 2 × frame + 5; e.g. header 25, rows 24, frame 1
// and 3 records give 104.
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

    const int records = dataSet->RecordCount();
    const int height = records > 6 ? 120
                                   : grid->horizontalHeader()->sizeHint().height() +
                                         records * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() + 5;
    const int total = ResultHeight + height;
    // The stretch at the end of the box stays last.
    const int at = FResultLayout->count() - 1;
    // The last panel stretches, with its computed height as its minimum. The trailing stretch
    // drops to 0 so the panel takes the spare space. Earlier panels keep a fixed height with a
    // drag bar below.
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
    // The running total of panel heights, which callers keep in ResultHeight for the next panel.
    return total;
}

void TFrameSqlEditor::MakeLastPanelFill()
{
    // Does nothing when no grid was added, or when the last grid already fills the pane and so has
    // no drag bar.
    if (!LastPanel || !LastSplitter)
        return;
    delete LastSplitter;
    LastSplitter = nullptr;
    // Its height so far stays its least height.
    LastPanel->setMaximumHeight(QWIDGETSIZE_MAX);
    const int index = FResultLayout->indexOf(LastPanel);
    FResultLayout->setStretch(index, 1);
    FResultLayout->setStretch(FResultLayout->count() - 1, 0);
}

void TFrameSqlEditor::AnalyzeStatements()
{
    if (!IsSqlMode)
        return;
    TKvSqliteDataBase *db = UsableDb(true);
    if (!db)
        return;
    // A parse-only split builds no queries. Each statement is only checked with ParserSql, and the
    // log is shown on page 1.
    SplitStatements(true);
    TKvSqlRunLog log;
    log.AnalysisStart(CurrentTime().toStdString());
    for (const std::string &text : Statements) {
        log.AnalysisStatement(text);
        std::string message;
        if (db->Connection() && db->Connection()->ParserSql(text, message))
            log.AnalysisSuccess();
        else
            log.AnalysisFailure(db->Connection() ? message : "未连接上任何数据库");
        log.AnalysisSeparator();
    }
    log.AnalysisEnd();
    CodeEditInfo->setText(QString::fromStdString(log.Text()));
    ShowResultPane(1);
}
