#pragma once
// The editor that fills every SQL tab and every script tab. SQL mode: the text's statements are analysed
// or run against the editor's database, the log and one grid per result set in the result pane. Script
// mode: the text is a script that RunScript compiles and runs, its messages in ListBoxMsg.
#include "model/KvObject.h"
#include "model/KvSqlRunLog.h"
#include "model/KvSqliteDataBase.h"
#include "ui/editors/KvTextFile.h"
#include "ui/editors/KvUnsavedText.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QsciScintilla;
class TDbConnection;
class TDbQuery;
class TKvFindDialog;
class TKvReleasedReads;
class TKvScriptRun;
class TKvSqlRun;

class TFrameSqlEditor : public QWidget, public IKvUnsavedText {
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

    // Opens a file into the editor, after asking to save a changed text.
    void OpenFile();
    // Save to the editor's file, or to a file the user chooses; false when no file was written.
    bool SaveSql();
    bool SaveScript();
    // The text differs from what was loaded, saved or given as the tab's template.
    bool TextModified() const override;
    void SetTextUnmodified() override;
    // Asks whether to save a changed text ("是", "否", "取消"); true when the text may be replaced or
    // dropped: unchanged, saved, or the user chose "否".
    bool SaveChangesFirst() override;
    // Loads a file into the editor (FileName, encoding and caption follow only on success).
    void LoadFile(const QString &path);
    void SaveToFile(const QString &path);
    // The caption for a file: its name without folder, cut before the first ".".
    static QString CaptionOf(const QString &path);

    bool ResultPaneShown() const;
    void ShowResultPane(int page);
    void ToggleResultPane();

    // SQL run and analysis (TKvSqlRun). Statements end where the engine says: each is prepared where the
    // last one ended. In either mode the engine calls back while a statement runs: a run on the GUI thread
    // then repaints and takes the stop commands (nothing else, TKvRunInputGate), and both modes stop there.
    void StartRun();
    // Ends the running statement and the run after it (also an analysis).
    void StopRun();
    // Stops a run and waits for its end; false (the stop asked for, nothing waited) for a run on the GUI
    // thread or a script, which cannot be waited for from inside them.
    bool StopAndWait();
    void AnalyzeStatements();
    void ClearResults();
    int AddResultGrid(TDbQuery *dataSet, bool isLast);
    // The run has ended: what it made becomes the editor's.
    void OnRunDone();
    // Script mode: compile and run on the GUI thread; the stop commands and Esc stop it.
    void RunScript();
    void StopScript();
    // Script mode: compiles what the last run loaded; the result is not reported.
    void AnalyzeScript();

    // The statements of the last run or analysis as the log shows them, and the queries of those that
    // gave result columns; the run hands them over at its end.
    std::vector<std::string> Statements;
    std::vector<std::unique_ptr<TDbQuery>> Queries;
    // The log of a worker-mode run, handed over at its end for the message pane.
    TKvSqlRunLog WorkLines;
    // The connections that a worker-mode run of some editor is using (GUI thread only).
    static bool ConnectionBusy(const TDbConnection *connection);

signals:
    void CaptionChanged(const QString &caption);
    // SetQueryDb was called (by the window or a script).
    void QueryDbChanged();
    void RunStateChanged();
    void SelectionChanged(bool hasSelection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QsciScintilla *NewCodeEditor(QWidget *parent);
    // The database to run on, or nullptr after telling the user why there is none.
    TKvSqliteDataBase *UsableDb(bool tell);
    void MakeLastPanelFill();
    // An empty result box in the scroll box: a layout of panels and a stretch after them.
    void NewResultBox();
    bool ChooseSaveFile(const QString &filter);
    // The name the unsaved-text question uses: the file's name, else the tab's caption.
    QString DocumentName() const;
    // The text a run or an analysis works on: the selection, else the whole text.
    std::string SourceText() const;
    // Character positions of the selection in CodeEdit.
    void Selection(int &start, int &length) const;
    void SelectChars(int start, int length);
    // Finds the dialog's text from the selection and selects it; false when there is none.
    bool SearchStep(const TKvFindDialog &dialog);
    void CaretToStartOrEnd(bool start);

    TKvHandle<TKvSqliteDataBase> FQueryDb;
    bool FHadQueryDb = false;
    bool FRunning = false;
    // The running or last run or analysis; it lives until the next one or the editor's end.
    std::unique_ptr<TKvSqlRun> FRun;
    // What other tabs kept open on the database, released for a run that needs no statement open.
    std::unique_ptr<TKvReleasedReads> FReleasedReads;
    std::unique_ptr<TKvScriptRun> FScript;
    TKvScriptRun &ScriptRun();
    QWidget *FResultBox;
    QVBoxLayout *FResultLayout;
};
