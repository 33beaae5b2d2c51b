/*
 * Builds the SQL query and script editor frame: a vertical splitter with the code editor above and
 * a hidden result pane below. The pane's "结果" tab holds a scroll area, and its "消息" tab holds a
 * read-only SQL log and a message list. SetMode switches between SQL and script, choosing the
 * lexer and which message view is visible. Keys pressed in either editor reach eventFilter, which
 * hands them to CodeEditKeyDown for the find, replace, run, save and pane shortcuts. Searching
 * converts between Scintilla's UTF-8 byte positions and QString positions. Loading and saving keep
 * FileName, FileEncoding and the line-end style in step with the modified flag.
 */
#include "ui/editors/FrameSqlEditor.h"
#include "ui/editors/KvReleasedReads.h"

#include "model/KvScriptRun.h"

#include "model/KvConfig.h"
#include "ui/CommandGuard.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/editors/KvFindDialog.h"
#include "ui/editors/KvSqlRun.h"
#include "ui/look/KvFonts.h"
#include "ui/main/KvFormMain.h"
#include "ui/editors/KvTextSearch.h"
#include "ui/KvUiDataModule.h"
#include "ui/editors/SynPasSyn.h"
#include "ui/editors/SynSQLSyn.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TFrameSqlEditor::TFrameSqlEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bsSkinSplitterEx1 = new QSplitter(Qt::Vertical, this);
    bsSkinSplitterEx1->setObjectName("bsSkinSplitterEx1");
    bsSkinSplitterEx1->setChildrenCollapsible(false);
    layout->addWidget(bsSkinSplitterEx1);

    CodeEdit = NewCodeEditor(bsSkinSplitterEx1);
    CodeEdit->setObjectName("CodeEdit");
    bsSkinSplitterEx1->addWidget(CodeEdit);

    bsSkinPageControl1 = new QTabWidget(bsSkinSplitterEx1);
    bsSkinPageControl1->setObjectName("ResultPane");
    bsSkinPageControl1->setTabPosition(QTabWidget::South);
    bsSkinTabSheet1 = new QWidget;
    bsSkinTabSheet1->setObjectName("bsSkinTabSheet1");
    auto *resultsLayout = new QVBoxLayout(bsSkinTabSheet1);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(bsSkinTabSheet1);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    NewResultBox();
    resultsLayout->addWidget(ScrollBox1);

    bsSkinTabSheet2 = new QWidget;
    bsSkinTabSheet2->setObjectName("bsSkinTabSheet2");
    auto *messagesLayout = new QVBoxLayout(bsSkinTabSheet2);
    messagesLayout->setContentsMargins(0, 0, 0, 0);
    CodeEditInfo = NewCodeEditor(bsSkinTabSheet2);
    CodeEditInfo->setObjectName("CodeEditInfo");
    CodeEditInfo->setLexer(new TSynSQLSyn(CodeEditInfo));
    CodeEditInfo->setMarginWidth(0, 0);
    // The log is the program's to write; the user reads, selects and copies it.
    CodeEditInfo->setReadOnly(true);
    messagesLayout->addWidget(CodeEditInfo);
    ListBoxMsg = new QListWidget(bsSkinTabSheet2);
    ListBoxMsg->setObjectName("ListBoxMsg");
    messagesLayout->addWidget(ListBoxMsg);
    bsSkinPageControl1->addTab(bsSkinTabSheet1, "结果");
    bsSkinPageControl1->addTab(bsSkinTabSheet2, "消息");
    // The pane opens on the messages tab.
    bsSkinPageControl1->setCurrentIndex(1);
    bsSkinSplitterEx1->addWidget(bsSkinPageControl1);
    // Extra height goes to the editor, not to the pane.
    bsSkinSplitterEx1->setStretchFactor(0, 1);
    bsSkinSplitterEx1->setStretchFactor(1, 0);
    // The pane stays hidden until ShowResultPane or Ctrl+R shows it.
    bsSkinPageControl1->hide();

    FIndDialog1 = new TKvFindDialog(false, this);
    FIndDialog1->setObjectName("FIndDialog1");
    ReplaceDialog1 = new TKvFindDialog(true, this);
    ReplaceDialog1->setObjectName("ReplaceDialog1");
    connect(FIndDialog1, &TKvFindDialog::Find, this, Guarded([this] { FIndDialog1Find(); }));
    connect(ReplaceDialog1, &TKvFindDialog::Find, this, Guarded([this] { ReplaceDialog1Find(); }));
    connect(ReplaceDialog1, &TKvFindDialog::Replace, this, Guarded([this] { ReplaceDialog1Replace(); }));
    // Closing either dialog gives focus back to the editor.
    connect(FIndDialog1, &TKvFindDialog::Closed, this, [this] { FocusEditor(); });
    connect(ReplaceDialog1, &TKvFindDialog::Closed, this, [this] { FocusEditor(); });
    connect(CodeEdit, &QsciScintilla::selectionChanged, this,
            [this] { emit SelectionChanged(CodeEdit->hasSelectedText()); });

    if (TKvFormMain *main = KvFormMain())
        SetSearchDirs(QString::fromStdString(main->Config().SearchDirs()));
}

TFrameSqlEditor::~TFrameSqlEditor()
{
    // The grids read the queries: they go first, with their box (in one pass, as ClearResults drops them).
    delete FResultBox;
    FRun.reset();
    Queries.clear();
    if (FReleasedReads)
        FReleasedReads->Forget();
}

QsciScintilla *TFrameSqlEditor::NewCodeEditor(QWidget *parent)
{
    auto *edit = new QsciScintilla(parent);
    edit->setUtf8(true);
    edit->setFont(KvCodeFont(10));
    edit->setMarginsFont(KvCodeFont(8));
    edit->setMarginType(0, QsciScintilla::NumberMargin);
    edit->setMarginWidth(0, "00000");
    // A new text's lines end in LF; a file's in what it holds (LoadFile).
    edit->setEolMode(QsciScintilla::EolUnix);
    // The frame filters the events of each editor made here, so their key and mouse events pass
    // through eventFilter.
    edit->installEventFilter(this);
    return edit;
}

void TFrameSqlEditor::SetMode(bool sqlMode)
{
    IsSqlMode = sqlMode;
    CodeEditInfo->setVisible(sqlMode);
    ListBoxMsg->setVisible(!sqlMode);
    // Each call gives the editor a new lexer object parented to it.
    if (sqlMode)
        CodeEdit->setLexer(new TSynSQLSyn(CodeEdit));
    else
        CodeEdit->setLexer(new TSynPasSyn(CodeEdit));
}

void TFrameSqlEditor::SetQueryDb(TKvSqliteDataBase *db)
{
    FQueryDb = TKvHandle<TKvSqliteDataBase>(db);
    // FHadQueryDb records whether the last call passed a database.
    FHadQueryDb = db != nullptr;
    emit QueryDbChanged();
}

void TFrameSqlEditor::SetSearchDirs(const QString &dirs)
{
    // Delimited text: ';' separates; a quoted entry may hold blanks and ';' (a doubled quote stands for
    // one); an unquoted entry also ends at a blank or control character; a trailing ';' adds an empty entry.
    SearchPath.clear();
    const int n = static_cast<int>(dirs.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && dirs[i] <= ' ')
            ++i;
    };
    skipBlanks();
    if (i >= n)
        return;
    while (true) {
        QString entry;
        if (dirs[i] == '"') {
            ++i;
            while (i < n) {
                if (dirs[i] == '"') {
                    if (i + 1 < n && dirs[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += dirs[i++];
            }
        }
        while (i < n && dirs[i] > ' ' && dirs[i] != ';')
            entry += dirs[i++];
        SearchPath << entry;
        skipBlanks();
        if (i >= n)
            break;
        if (dirs[i] == ';') {
            ++i;
            skipBlanks();
            if (i >= n) {
                SearchPath << QString();
                break;
            }
        }
    }
}

bool TFrameSqlEditor::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == CodeEdit || watched == CodeEditInfo) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped so that keypad keys match the plain shortcuts; the handler
        // runs through RunCommand.
        RunCommand([&] { CodeEditKeyDown(key->key(), key->modifiers() & ~Qt::KeypadModifier); });
    }
    if (watched == CodeEdit && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        emit SelectionChanged(CodeEdit->hasSelectedText());
    // The base filter passes the event on, so the editor still receives every key and click.
    return QWidget::eventFilter(watched, event);
}

void TFrameSqlEditor::CodeEditKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_F3:
            // F3 repeats whichever dialog was opened last; before either has been opened, it does
            // nothing.
            if (LastSearch == "Find")
                FIndDialog1Find();
            else if (LastSearch == "Replace")
                ReplaceDialog1Replace();
            break;
        case Qt::Key_F5:
            // F5 starts a run only in SQL mode, with a query database, and while no run is in
            // progress.
            if (IsSqlMode && QueryDb() && !FRunning)
                StartRun();
            break;
        case Qt::Key_F9:
            if (!IsSqlMode)
                RunScript();
            break;
        default:
            break;
        }
    } else if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_F:
            ShowFindDialog();
            break;
        case Qt::Key_H:
            ShowReplaceDialog();
            break;
        case Qt::Key_R:
            ToggleResultPane();
            break;
        case Qt::Key_S:
            IsSqlMode ? SaveSql() : SaveScript();
            break;
        default:
            break;
        }
    }
}

void TFrameSqlEditor::ShowFindDialog()
{
    FIndDialog1->show();
    LastSearch = "Find";
}

void TFrameSqlEditor::ShowReplaceDialog()
{
    ReplaceDialog1->show();
    LastSearch = "Replace";
}

void TFrameSqlEditor::FocusEditor() { CodeEdit->setFocus(); }

void TFrameSqlEditor::Selection(int &start, int &length) const
{
    // Scintilla works on UTF-8 bytes here (setUtf8), and decoding the byte prefix gives QString
    // positions. Example: in "中a" with "a" selected, the selection starts at byte 3; decoding
    // those three bytes gives start 1 and length 1.
    const QByteArray bytes = CodeEdit->text().toUtf8();
    const long from = CodeEdit->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long to = CodeEdit->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    start = static_cast<int>(QString::fromUtf8(bytes.left(from)).size());
    length = static_cast<int>(QString::fromUtf8(bytes.mid(from, to - from)).size());
}

void TFrameSqlEditor::SelectChars(int start, int length)
{
    const QString text = CodeEdit->text();
    // The reverse of Selection: start 1 and length 1 in "中a" become bytes 3 to 4.
    const long from = text.left(start).toUtf8().size();
    const long to = from + text.mid(start, length).toUtf8().size();
    CodeEdit->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
}

bool TFrameSqlEditor::SearchStep(const TKvFindDialog &dialog)
{
    const QString text = CodeEdit->text(), what = dialog.FindText();
    const TKvSearchOptions options = dialog.Options();
    int start = 0, length = 0;
    Selection(start, length);
    const int textLength = static_cast<int>(text.size());
    // Searching down starts after the selection, or at 0 without one. Searching up starts at the
    // selection's start, or at the text's end without one. Either way the match already selected
    // is not found again.
    const int from = options.Down ? (length > 0 ? start + length : 0) : (length > 0 ? start : textLength);
    const int at = KvFindText(text, what, from, options);
    // KvFindText gives a negative position when nothing is found.
    if (at < 0)
        return false;
    SelectChars(at, static_cast<int>(what.size()));
    return true;
}

void TFrameSqlEditor::CaretToStartOrEnd(bool start)
{
    SelectChars(start ? 0 : static_cast<int>(CodeEdit->text().size()), 0);
}

void TFrameSqlEditor::FIndDialog1Find()
{
    if (SearchStep(*FIndDialog1))
        return;
    ShowInfo(QStringLiteral("全部查找完成！"));
    // After the last match the caret goes to the start when searching down and to the end when
    // searching up, so the next Find wraps round.
    CaretToStartOrEnd(FIndDialog1->Options().Down);
}

void TFrameSqlEditor::ReplaceDialog1Find()
{
    ReplaceFound = SearchStep(*ReplaceDialog1);
    // Wraps the same way as Find, but without a message; ReplaceFound tells ReplaceDialog1Replace
    // whether there is a match to replace.
    if (!ReplaceFound)
        CaretToStartOrEnd(ReplaceDialog1->Options().Down);
}

void TFrameSqlEditor::ReplaceDialog1Replace()
{
    if (ReplaceDialog1->ReplaceAll()) {
        QString text = CodeEdit->text();
        if (KvReplaceAll(text, ReplaceDialog1->FindText(), ReplaceDialog1->ReplaceText(), ReplaceDialog1->Options()) >
            0) {
            // One undo step for the whole replacement.
            CodeEdit->beginUndoAction();
            CodeEdit->selectAll();
            CodeEdit->replaceSelectedText(text);
            CodeEdit->endUndoAction();
        }
        return;
    }
    // A single replace first finds and selects the next match, then replaces it at once.
    ReplaceDialog1Find();
    if (ReplaceFound)
        CodeEdit->replaceSelectedText(ReplaceDialog1->ReplaceText());
}

QString TFrameSqlEditor::CaptionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The caption is the file name up to its first dot: "a.b.sql" gives "a", and a name without a
    // dot gives an empty caption.
    const qsizetype dot = name.indexOf('.');
    return dot < 0 ? QString() : name.left(dot);
}

void TFrameSqlEditor::LoadFile(const QString &path)
{
    TKvTextEncoding encoding;
    const QString text = KvReadTextFile(path, encoding);
    // Lines typed into the file end as its first line does, so that a save keeps its line ends.
    const qsizetype end = text.indexOf(QRegularExpression("[\r\n]"));
    // The first CR or LF decides the line ends: LF, or no line break at all, gives LF; CR followed
    // by LF gives CR LF; a lone CR gives CR.
    CodeEdit->setEolMode(end < 0 || text[end] == '\n'                     ? QsciScintilla::EolUnix
                         : end + 1 < text.size() && text[end + 1] == '\n' ? QsciScintilla::EolWindows
                                                                          : QsciScintilla::EolMac);
    CodeEdit->setText(text);
    // The loaded text counts as saved, so the editor's modified flag starts clear.
    SetTextUnmodified();
    FileName = path;
    FileEncoding = encoding;
    emit CaptionChanged(CaptionOf(path));
}

void TFrameSqlEditor::SaveToFile(const QString &path)
{
    // A text with no file name is written as UTF-8 with a BOM; otherwise it keeps the encoding it
    // was loaded or last saved in. FileEncoding then takes the value encoding holds after the
    // write.
    TKvTextEncoding encoding = FileName.isEmpty() ? TKvTextEncoding::Utf8Bom : FileEncoding;
    KvWriteTextFile(path, CodeEdit->text(), encoding);
    FileEncoding = encoding;
    SetTextUnmodified();
}

bool TFrameSqlEditor::TextModified() const { return CodeEdit->isModified(); }

void TFrameSqlEditor::SetTextUnmodified() { CodeEdit->setModified(false); }

QString TFrameSqlEditor::DocumentName() const
{
    if (!FileName.isEmpty())
        return QFileInfo(FileName).fileName();
    // Without a file, the caption of the tab widget that holds this frame names the document;
    // without such a tab widget, a fixed name for the mode is used.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w); tabs && tabs->indexOf(this) >= 0)
            return tabs->tabText(tabs->indexOf(this));
    return IsSqlMode ? "新建Sql查询" : "新建辅助脚本";
}

bool KvSaveChangesFirst(const QString &documentName, const std::function<bool()> &save)
{
    // Yes returns whatever save returns, and No returns true without saving. Any other answer,
    // such as Cancel, returns false so that the caller stops.
    switch (UiDataModule().SkinMessageDlg.AskYesNoCancel("“" + documentName + "”的内容已修改，是否保存？")) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool TFrameSqlEditor::SaveChangesFirst()
{
    // An unmodified text needs no question.
    return !TextModified() ||
           KvSaveChangesFirst(DocumentName(), [this] { return IsSqlMode ? SaveSql() : SaveScript(); });
}

void TFrameSqlEditor::OpenFile()
{
    if (!SaveChangesFirst())
        return;
    TKvSkinOpenDialog dlg(this);
    dlg.SkinData = &UiDataModule().bsSkinData1;
    // The dialog starts at the current file, or at the program's own path for a new text.
    dlg.SetFileName(FileName.isEmpty() ? QCoreApplication::applicationFilePath() : FileName);
    dlg.SetTitle(IsSqlMode ? "打开Sql脚本" : "打开辅助脚本");
    dlg.Filter = IsSqlMode ? "All files|*.*|Sql语句(*.sql)|*.sql" : "All files|*.*|辅助脚本语句(*.Zfs)|*.Zfs";
    // A cancelled dialog or an empty name leaves the editor as it is, even though its changes may
    // already have been saved or discarded above.
    if (dlg.Execute() && !dlg.FileName().isEmpty())
        LoadFile(dlg.FileName());
}

bool TFrameSqlEditor::ChooseSaveFile(const QString &filter)
{
    TKvSkinSaveDialog dlg(this);
    dlg.SkinData = &UiDataModule().bsSkinData1;
    dlg.Filter = filter;
    if (!dlg.Execute() || dlg.FileName().isEmpty())
        return false;
    // Save As always writes UTF-8 with a BOM, whatever encoding a loaded file had.
    FileEncoding = TKvTextEncoding::Utf8Bom;
    TKvTextEncoding encoding = FileEncoding;
    KvWriteTextFile(dlg.FileName(), CodeEdit->text(), encoding);
    FileEncoding = encoding;
    FileName = dlg.FileName();
    SetTextUnmodified();
    emit CaptionChanged(CaptionOf(FileName));
    return true;
}

bool TFrameSqlEditor::SaveSql()
{
    // Without a file name the user chooses one, and false then means the dialog was cancelled.
    if (FileName.isEmpty())
        return ChooseSaveFile("All files|*.*|Sql语句(*.sql)|*.sql");
    SaveToFile(FileName);
    return true;
}

bool TFrameSqlEditor::SaveScript()
{
    if (FileName.isEmpty())
        return ChooseSaveFile("All files|*.*|脚本语句(*.Zfs)|*.Zfs");
    SaveToFile(FileName);
    return true;
}

bool TFrameSqlEditor::ResultPaneShown() const { return !bsSkinPageControl1->isHidden(); }

void TFrameSqlEditor::ShowResultPane(int page)
{
    if (!ResultPaneShown()) {
        bsSkinPageControl1->show();
        const int total = bsSkinSplitterEx1->height();
        // On each show the pane gets 199 pixels, capped at two thirds of the splitter: a 600-pixel
        // splitter splits 401 and 199, and a 240-pixel one splits 80 and 160.
        bsSkinSplitterEx1->setSizes({std::max(total - 199, total / 3), std::min(199, total * 2 / 3)});
    }
    // A negative page keeps the current tab.
    if (page >= 0)
        bsSkinPageControl1->setCurrentIndex(page);
}

void TFrameSqlEditor::ToggleResultPane()
{
    if (ResultPaneShown())
        bsSkinPageControl1->hide();
    else
        ShowResultPane(-1);
}
