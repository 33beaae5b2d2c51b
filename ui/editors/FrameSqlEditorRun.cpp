// The editor's side of the SQL run and analysis (TKvSqlRun does the work): starting and stopping, and the
// log and the result grids the run hands over.
#include "base/TextUtil.h"
#include "model/KvConfig.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/grid/KvDBGrid.h"
#include "ui/editors/KvEditorText.h"
#include "ui/main/KvFormMain.h"
#include "ui/editors/KvReleasedReads.h"
#include "ui/editors/KvSqlRun.h"
#include "model/KvSqlSplitter.h"
#include "sqlite/LiteOpenStatements.h"
#include "ui/editors/KvTableValuesTabSheet.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <set>

namespace {

std::set<const TDbConnection *> &BusyConnections()
{
    static std::set<const TDbConnection *> busy;
    return busy;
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

// The text holds a statement that the engine runs only with no other statement of the connection open.
bool NeedsNoOpenStatements(const std::string &text)
{
    // Most texts name none of the words: those are not split a second time.
    if (!ContainsTextAscii(text, "vacuum") && !ContainsTextAscii(text, "drop"))
        return false;
    for (const std::string &statement : KvSplitSqlStatements(text))
        if (NeedsNoOpenStatement(statement))
            return true;
    return false;
}

} // namespace

bool TFrameSqlEditor::ConnectionBusy(const TDbConnection *connection)
{
    return BusyConnections().count(connection) > 0;
}

TKvSqliteDataBase *TFrameSqlEditor::UsableDb(bool tell)
{
    TKvSqliteDataBase *db = QueryDb();
    if (!db) {
        if (tell)
            ShowInfo(QueryDbLost() ? QStringLiteral("查询数据库已被注销，请重新选择数据库！")
                                   : QStringLiteral("请先选择查询数据库！"));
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

std::string TFrameSqlEditor::SourceText() const { return KvEditorSourceBytes(*CodeEdit); }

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
    std::string source = SourceText();
    // Released here, on the window's thread, before a worker starts: the grids' reads show progress.
    if (KvFormMain() && NeedsNoOpenStatements(source)) {
        FReleasedReads = std::make_unique<TKvReleasedReads>(KvFormMain()->bsSkinPageControl1, db, false, this);
        if (!FReleasedReads->Released()) {
            FReleasedReads.reset();
            return;
        }
    }
    FRunning = true;
    ClearResults();
    FRun = std::make_unique<TKvSqlRun>(this, db->Connection(), std::move(source), inMainThread);
    // Queued: the editor's members change on the GUI thread, from its event loop, whichever thread runs.
    connect(
        FRun.get(), &TKvSqlRun::LogLines, this,
        [this](const std::string &bytes) { KvPutEditorBytes(*CodeEditInfo, bytes, true); }, Qt::QueuedConnection);
    connect(
        FRun.get(), &TKvSqlRun::ResultReady, this,
        [this](TDbQuery *query) {
            PanelHeights << QString();
            ResultHeight = AddResultGrid(query, false);
        },
        Qt::QueuedConnection);
    connect(FRun.get(), &TKvSqlRun::Finished, this, &TFrameSqlEditor::OnRunDone, Qt::QueuedConnection);
    BuildingResults = inMainThread;
    BusyConnections().insert(db->Connection());
    emit RunStateChanged();
    FRun->Start();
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
    FRun->Stop();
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
    if (FRun->MainThread())
        return false;
    while (FRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void TFrameSqlEditor::OnRunDone()
{
    TKvSqlRunResults results = FRun->Take();
    FRunning = false;
    BusyConnections().erase(FRun->Connection());
    Statements = std::move(results.Statements);
    Queries = std::move(results.Queries);
    BuildingResults = true;
    if (!FRun->MainThread()) {
        for (size_t i = 0; i < Queries.size(); ++i) {
            PanelHeights << QString();
            ResultHeight = AddResultGrid(Queries[i].get(), i + 1 == Queries.size());
        }
        WorkLines = std::move(results.Log);
        KvPutEditorBytes(*CodeEditInfo, WorkLines.Text(), false);
        WorkLines.Clear();
    }
    MakeLastPanelFill();
    ResultHeight = 0;
    ShowResultPane(PanelHeights.isEmpty() ? 1 : 0);
    BuildingResults = false;
    // Open data tabs of the database read their tables again after DDL or a VACUUM of this run.
    if (results.TablesChanged && KvFormMain())
        KvReloadDataTabs(KvFormMain()->bsSkinPageControl1, QueryDb());
    // Tabs released for the run read again, whatever it did.
    FReleasedReads.reset();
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
                                         records * grid->verticalHeader()->defaultSectionSize() +
                                         2 * grid->frameWidth() + grid->horizontalScrollBar()->sizeHint().height() + 5;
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
    FRun = std::make_unique<TKvSqlRun>(this, db->Connection(), SourceText(), true);
    // The engine checks the statements while the window repaints and takes the stop commands.
    const bool engine = FRun->HasEngine();
    if (engine) {
        FRunning = true;
        emit RunStateChanged();
    }
    FRun->Analyse();
    TKvSqlRunResults results = FRun->Take();
    Statements = std::move(results.Statements);
    if (engine) {
        FRunning = false;
        emit RunStateChanged();
    }
    KvPutEditorBytes(*CodeEditInfo, results.Log.Text(), false);
    ShowResultPane(1);
}
