#pragma once
// The editor that fills every SQL tab and every script tab. SQL mode: the text's statements are analysed
// or run against the editor's database, the log and one grid per result set in the result pane. Script
// mode: the text is a script that RunScript compiles and runs, its messages in ListBoxMsg.
#include "model/KvObject.h"
#include "model/KvSqlRunLog.h"
#include "model/KvSqliteDataBase.h"
#include "ui/KvTextFile.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QTimer;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QsciScintilla;
class TDbConnection;
class TDbQuery;
class TKvFindDialog;
class TKvScriptRun;
class TRunThread;

class TFrameSqlEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFrameSqlEditor(QWidget *parent = nullptr);
    ~TFrameSqlEditor() override;

    // Set once, right after creation.
    void SetMode(bool sqlMode);
    bool IsSqlMode = true;

    bool Running() const { return FRunning; }
    // The editor's database; nullptr when none was given or when it has been freed since.
    TKvSqliteDataBase *QueryDb() const { return FQueryDb.Get(); }
    void SetQueryDb(TKvSqliteDataBase *db);
    // A database was given and has been unregistered (freed) since.
    bool QueryDbLost() const { return FHadQueryDb && !FQueryDb.Get(); }

    QString FileName;
    // The encoding the text was read in; a new text is written as UTF-8 with a BOM.
    TKvTextEncoding FileEncoding = TKvTextEncoding::Utf8Bom;
    QString LastSearch;
    bool ReplaceFound = false;
    bool ParseOnly = false;
    QStringList PanelHeights;
    int ResultHeight = 0;
    QWidget *LastPanel = nullptr;
    QWidget *LastSplitter = nullptr;
    bool BuildingResults = false;
    // Script mode: the folders the script compiler searches (the configuration's SearchDirs).
    QStringList SearchPath;
    void SetSearchDirs(const QString &dirs);

    QsciScintilla *CodeEdit;
    QSplitter *bsSkinSplitterEx1;
    QTabWidget *bsSkinPageControl1;
    QWidget *bsSkinTabSheet1, *bsSkinTabSheet2;
    QScrollArea *ScrollBox1;
    QsciScintilla *CodeEditInfo;
    QListWidget *ListBoxMsg;
    TKvFindDialog *FIndDialog1, *ReplaceDialog1;

    // Keys of CodeEdit and CodeEditInfo; returns without consuming the key.
    void CodeEditKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FIndDialog1Find();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void FocusEditor();
    void ShowFindDialog();
    void ShowReplaceDialog();

    void OpenFile();
    void SaveSql();
    void SaveScript();
    // Loads a file into the editor (FileName, encoding and caption follow only on success).
    void LoadFile(const QString &path);
    void SaveToFile(const QString &path);
    // The caption for a file: its name without folder, cut before the first ".".
    static QString CaptionOf(const QString &path);

    bool ResultPaneShown() const;
    void ShowResultPane(int page);
    void ToggleResultPane();

    // SQL run and analysis.
    void StartRun();
    // Worker mode: interrupts the running statement and ends the run after it.
    void StopRun();
    // Stops a worker-mode run and waits for its end; false (nothing changed) for a main-thread run,
    // which cannot be waited for from inside it.
    bool StopAndWait();
    void AnalyzeStatements();
    void SplitStatements(bool parseOnly);
    void ClearResults();
    int AddResultGrid(TDbQuery *dataSet, bool isLast);
    void OnRunDone();
    void RunInMainThread();
    void RunInWorker();
    // Script mode: compile and run on the GUI thread; the stop commands and Esc stop it.
    void RunScript();
    void StopScript();
    // Script mode: compiles what the last run loaded; the result is not reported.
    void AnalyzeScript();

    // The statements of the last split; for a run, one query per statement.
    std::vector<std::string> Statements;
    std::vector<std::unique_ptr<TDbQuery>> Queries;
    // The log of a worker-mode run, built on the worker.
    TKvSqlRunLog WorkLines;
    // The connections that a worker-mode run of some editor is using (GUI thread only).
    static bool ConnectionBusy(const TDbConnection *connection);

signals:
    void CaptionChanged(const QString &caption);
    void RunStateChanged();
    void SelectionChanged(bool hasSelection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QsciScintilla *NewCodeEditor(QWidget *parent);
    QString CurrentTime() const;
    // The database to run on, or nullptr after telling the user why there is none.
    TKvSqliteDataBase *UsableDb(bool tell);
    void MakeLastPanelFill();
    void ChooseSaveFile(const QString &filter);
    void ExecuteStatement(size_t i, TKvSqlRunLog &log, bool mainThread);
    // Character positions of the selection in CodeEdit.
    void Selection(int &start, int &length) const;
    void SelectChars(int start, int length);
    // Finds the dialog's text from the selection and selects it; false when there is none.
    bool SearchStep(const TKvFindDialog &dialog);
    void CaretToStartOrEnd(bool start);

    TKvHandle<TKvSqliteDataBase> FQueryDb;
    bool FHadQueryDb = false;
    bool FRunning = false;
    bool FMainThreadRun = false;
    std::atomic<bool> FStopRequested{false};
    TDbConnection *FRunConnection = nullptr;
    struct sqlite3 *FRunHandle = nullptr;
    QTimer *FStopTimer = nullptr;
    std::unique_ptr<TKvScriptRun> FScript;
    TKvScriptRun &ScriptRun();
    void InterruptRun();
    QWidget *FResultBox;
    QVBoxLayout *FResultLayout;
};
