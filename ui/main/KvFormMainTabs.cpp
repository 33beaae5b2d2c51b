// The main window's tab area: editor tabs and their templates, the script menu, opening files, closing
// tabs, the page-change logic behind toolbar 2 and the edit and query menus, the commands on the active
// editor, the editor's database choice and the help topics of the welcome page.
#include "ui/CommandGuard.h"
#include "ui/editors/FrameSqlEditor.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/filedialog/KvDialogs.h"
#include "ui/editors/KvFindDialog.h"
#include "ui/main/KvFormMain.h"
#include "ui/editors/KvTableValuesTabSheet.h"
#include "ui/KvUiDataModule.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A new text's lines end in LF.
QString Lines(std::initializer_list<const char *> lines)
{
    // Each line is decoded as UTF-8 and joined with "\n", with no trailing newline: {"a", "b"}
    // gives "a\nb".
    QStringList list;
    for (const char *line : lines)
        list << QString::fromUtf8(line);
    return list.join("\n");
}

// The active editor when its database may be changed; a running one says why not.
TFrameSqlEditor *EditorFreeToSwitchDb(const TKvFormMain &form)
{
    // Returns nullptr both when no editor is active and when the active one is running; only the
    // latter shows a message.
    TFrameSqlEditor *e = form.ActiveEditor();
    if (e && e->Running()) {
        ShowInfo(QStringLiteral("正在执行命令语句，不可切换数据库！ "));
        return nullptr;
    }
    return e;
}

} // namespace

// Becomes a new script tab's text when NewEditorTab receives a null text.
QString TKvFormMain::ScriptTemplate()
{
    return Lines(
        {"uses",
         "  SysUtils,Classes,StrUtils,WideStrings,Graphics,Controls,StdCtrls,Dialogs,Variants,DB,ADODB,GridsEh,",
         "Forms,DBGridEh,DbAccess,DbComps,MemDataSet;", "begin", "", "end."});
}

QString TKvFormMain::SharedUnitTemplate()
{
    return Lines({"Unit //单元名称", "  uses //要引用的单元库", "", "//要声明的函数过程,如:",
                  "function max(x,y: integer): integer;", "", "implementation", "", "//函数的实现过程，如：",
                  "function max(x,y: integer): integer;", "begin", "  if x > y then result := x", "  else result := y;",
                  "end;", "//函数的实现过程，如：", "end. //单元结束"});
}

// An unknown caption gives a null QString, which leaves the help editor empty.
QString TKvFormMain::HelpTopicText(const QString &caption)
{
    if (caption == "脚本基本函数")
        return Lines({"//一些基本的脚本引擎内嵌函数；", "//具体信息请等待详细帮助；", "//简单示例信息：；",
                      "   ShowMessage('弹出对话框的函数');"});
    if (caption == "脚本窗体的使用")
        return Lines({"//用户可以先在可视化窗体设计器中设计好窗口，保存为窗体文件与脚本单元，",
                      "//放到指定的目录下，然后在脚本中引用", "//该窗口进行相应的代码编写",
                      "//不过窗口中能使用的控件是有限的", "//具体信息请等待详细帮助；", "//简单示例信息：；",
                      "//请查看ScriptInfos下的两个脚本实例与窗口;"});
    if (caption == "脚本例程注释")
        return Lines({"//脚本例程的一些简单说明与注释"});
    if (caption == "UseFrmScript.Zfs")
        return Lines({"//窗口实例一个简单注释",
                      "uses Unit1; //Unit1是“窗口实例”目录下的脚本单元，经设置中的脚本搜索目录找到",
                      "var KvFormMain: TForm1;", "begin", "  KvFormMain := TForm1.Create(nil); //创建窗口",
                      "  KvFormMain.UniTable1.Connection := CurSqlDb.Connection; //当前数据库的连接",
                      "  KvFormMain.UniTable1.TableName := 'AreaInfo';", "  KvFormMain.UniTable1.Open;",
                      "  KvFormMain.ShowModal;", "  KvFormMain.Free;", "end.",
                      "//通过本脚本可以发现这个脚本编写实际上是比较简单的"});
    if (caption == "UseFrmScript2.Zfs")
        return Lines({"//窗口实例二：在脚本中自己创建数据访问组件",
                      "//查询与数据源由脚本自己创建，连接用当前数据库的连接，",
                      "//所以本脚本对任何已打开的数据库都能运行",
                      "uses",
                      "  Unit2, DB, DbAccess, Dialogs;",
                      "var",
                      "  Frm: TForm2;",
                      "  Qry: TDbQuery; //查询",
                      "  Src: TDataSource; //数据源",
                      "begin",
                      "  Frm := TForm2.Create(nil);",
                      "  try",
                      "    Qry := TDbQuery.Create(Frm); //归窗口所有，随窗口释放",
                      "    Src := TDataSource.Create(Frm);",
                      "    Qry.Connection := CurSqlDb.Connection; //当前数据库的连接",
                      "    Src.DataSet := Qry;",
                      "    Frm.DBGridEh1.DataSource := Src; //表格显示查询结果",
                      "    Qry.SQL.Text := 'select type, name, tbl_name from sqlite_master order by type, name';",
                      "    Qry.Open;",
                      "    if Qry.Active then ShowMessage('Active') else ShowMessage('Close');",
                      "    Frm.ShowModal;",
                      "  finally",
                      "    Frm.Free;",
                      "  end;",
                      "end.",
                      "//表格列出当前数据库中的表、视图、索引与触发器"});
    return {};
}

void TKvFormMain::CreateTabCommands()
{
    // Each named action has its triggered signal routed through Guarded; several toolbar buttons
    // and menu items share one handler.
    auto on = [this](const char *name, auto command) {
        connect(Item(name), &QAction::triggered, this, Guarded(command));
    };
    on("TbtnCreateSqlEdt", [this] { NewEditorTab(false); });
    on("Sql2", [this] { NewEditorTab(false); });
    on("N41", [this] { NewEditorTab(true); });
    on("N36", [this] { N36Click(); });
    // The action is passed as the sender so sql1Click can tell SQL opening from script opening.
    on("sql1", [this] { sql1Click(Item("sql1")); });
    on("N40", [this] { sql1Click(Item("N40")); });
    on("TbtnRunSql", [this] { TbtnRunSqlClick(); });
    on("N15", [this] { TbtnRunSqlClick(); });
    on("TbtnAnaslySql", [this] { TbtnAnaslySqlClick(); });
    on("N14", [this] { TbtnAnaslySqlClick(); });
    on("TbtnStopRun", [this] { TbtnStopRunClick(); });
    on("N16", [this] { TbtnStopRunClick(); });
    on("TbtnSaveSql", [this] { TbtnSaveSqlClick(); });
    on("TbtnSearch", [this] { TbtnSearchClick(); });
    on("TbtnCut", [this] { TbtnCutClick(); });
    on("NCut", [this] { TbtnCutClick(); });
    on("TbtnCopy", [this] { TbtnCopyClick(); });
    on("NCopy", [this] { TbtnCopyClick(); });
    on("TbtnPaste", [this] { TbtnPasteClick(); });
    on("NPaste", [this] { TbtnPasteClick(); });
    on("TBtnUnDo", [this] { TBtnUnDoClick(); });
    on("NUnDo", [this] { TBtnUnDoClick(); });
    on("TBtnReDo", [this] { TBtnReDoClick(); });
    on("NReDo", [this] { TBtnReDoClick(); });
    on("bsSkinSpeedButton2", [this] { bsSkinSpeedButton2Click(); });
    on("NChangeQueryDb", [this] { NChangeQueryDbClick(); });
    // activated fires only on a user choice, so setCurrentIndex in ShowEditorDbInCombo does not
    // start a database switch.
    connect(bsSkinComboBoxEx1, &QComboBox::activated, this, Guarded([this] { bsSkinComboBoxEx1Change(); }));
    connect(bsSkinPageControl1, &QTabWidget::currentChanged, this, Guarded([this] { bsSkinPageControl1Change(); }));
    // The index is passed into the close handler, which checks its range itself.
    connect(bsSkinPageControl1, &QTabWidget::tabCloseRequested, this,
            [this](int index) { RunCommand([&] { bsSkinPageControl1Close(index); }); });
    // Each of the two menu buttons drops down its own half of the script menu.
    for (const char *name : {"bsSkinMenuSpeedButton1", "TBtnOpenSql"}) {
        // WA_Hover makes the tool buttons receive Enter events, which eventFilter uses to switch
        // the menu half before it drops down.
        if (QWidget *w = bsSkinToolBar1->widgetForAction(Item(name))) {
            w->setAttribute(Qt::WA_Hover);
            w->installEventFilter(this);
        }
    }
    // New search directories reach only script editors; SQL editors are skipped.
    connect(this, &TKvFormMain::SearchDirsChanged, this, [this](const QString &dirs) {
        for (TFrameSqlEditor *e : Editors())
            if (!e->IsSqlMode)
                e->SetSearchDirs(dirs);
    });
}

bool TKvFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // Both hovering and pressing switch the menu half, and the event is always passed on to the
    // base class.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress) {
        for (const char *name : {"bsSkinMenuSpeedButton1", "TBtnOpenSql"})
            if (watched == bsSkinToolBar1->widgetForAction(Item(name)))
                bsSkinMenuSpeedButton1MouseEnter(Item(name));
    }
    return QMainWindow::eventFilter(watched, event);
}

void TKvFormMain::bsSkinMenuSpeedButton1MouseEnter(QObject *sender)
{
    // The first button leaves N36 and N41 visible; the other button leaves sql1 and N40 visible.
    const bool scripts = sender == Item("bsSkinMenuSpeedButton1");
    Item("N36")->setVisible(scripts);
    Item("N41")->setVisible(scripts);
    Item("sql1")->setVisible(!scripts);
    Item("N40")->setVisible(!scripts);
}

TFrameSqlEditor *TKvFormMain::ActiveEditor() const
{
    // nullptr when the current page is not an editor (a view, trigger or data tab) or when there
    // is no page.
    return qobject_cast<TFrameSqlEditor *>(bsSkinPageControl1->currentWidget());
}

std::vector<TFrameSqlEditor *> TKvFormMain::Editors() const
{
    // Editors are collected in tab order; other page kinds are skipped.
    std::vector<TFrameSqlEditor *> r;
    for (int i = 0; i < bsSkinPageControl1->count(); ++i)
        if (auto *e = qobject_cast<TFrameSqlEditor *>(bsSkinPageControl1->widget(i)))
            r.push_back(e);
    return r;
}

TFrameSqlEditor *TKvFormMain::NewEditorTab(bool script, const QString &text, const QString &caption)
{
    // The toolbar and menu states are set up front; Cut and Copy start disabled because a new text
    // has no selection.
    bsSkinToolBar2->show();
    Item("NCut")->setEnabled(false);
    Item("NCopy")->setEnabled(false);
    for (const char *name : {"NPaste", "NUnDo", "NReDo"})
        Item(name)->setEnabled(true);
    Item("NChangeQueryDb")->setEnabled(CurrentDb() != nullptr);

    auto *frame = new TFrameSqlEditor;
    frame->SetMode(!script);
    const bool hasDb = CurrentDb() != nullptr;
    // Run and analyze are always enabled for scripts, and for SQL only when a database is open;
    // Stop starts enabled only for scripts.
    for (const char *name : {"TbtnAnaslySql", "TbtnRunSql"})
        Item(name)->setEnabled(script || hasDb);
    Item("TbtnStopRun")->setEnabled(script);
    // The menu items copy the enabled state of their toolbar buttons.
    for (const char *name : {"N14", "N15"})
        Item(name)->setEnabled(Item("TbtnAnaslySql")->isEnabled());
    Item("N16")->setEnabled(Item("TbtnStopRun")->isEnabled());
    // Only a null text selects the template: sql1Click passes QString(""), which is empty but not
    // null, so a file tab starts blank.
    frame->CodeEdit->setText(script && text.isNull() ? ScriptTemplate() : text);
    // Text placed here counts as saved, so closing an untouched tab asks nothing.
    frame->SetTextUnmodified();
    frame->SetQueryDb(CurrentDb());
    // A null caption falls back to a default chosen by mode.
    const QString title = !caption.isNull() ? caption : script ? "新建辅助脚本" : "新建Sql查询";
    bsSkinPageControl1->addTab(frame, title);
    connect(frame, &TFrameSqlEditor::CaptionChanged, this,
            [this, frame](const QString &c) { bsSkinPageControl1->setTabText(bsSkinPageControl1->indexOf(frame), c); });
    connect(frame, &TFrameSqlEditor::RunStateChanged, this, [this, frame] {
        // Run-state and database changes refresh the bars only while this editor is the active
        // tab.
        if (ActiveEditor() == frame)
            bsSkinPageControl1Change();
    });
    connect(frame, &TFrameSqlEditor::QueryDbChanged, this, [this, frame] {
        if (ActiveEditor() == frame)
            bsSkinPageControl1Change();
    });
    connect(frame, &TFrameSqlEditor::SelectionChanged, this, [this, frame](bool has) {
        if (ActiveEditor() != frame)
            return;
        for (const char *name : {"TbtnCut", "TbtnCopy", "NCut", "NCopy"})
            Item(name)->setEnabled(has);
    });
    // Making the frame current triggers currentChanged, which reruns bsSkinPageControl1Change for
    // it.
    bsSkinPageControl1->setCurrentWidget(frame);
    return frame;
}

void TKvFormMain::N36Click() { NewEditorTab(true, SharedUnitTemplate(), "新建辅助脚本公共库"); }

void TKvFormMain::sql1Click(QAction *sender)
{
    // With an editor active, the file opens in it; the sender matters only when no editor is
    // active.
    if (TFrameSqlEditor *e = ActiveEditor()) {
        e->OpenFile();
        return;
    }
    const bool script = sender == Item("N40");
    TKvSkinOpenDialog dlg(this);
    dlg.SetFileName(QCoreApplication::applicationFilePath());
    dlg.SetTitle("打开对话框");
    dlg.SkinData = &UiDataModule().bsSkinData1;
    // The filter holds pipe-separated pairs of label and pattern.
    dlg.Filter = script ? "All files|*.*|辅助脚本语句(*.Zfs)|*.Zfs" : "All files|*.*|Sql语句(*.sql)|*.sql";
    // A cancelled dialog or an empty file name opens no tab.
    if (!dlg.Execute() || dlg.FileName().isEmpty())
        return;
    TFrameSqlEditor *e = NewEditorTab(script, QString(""));
    e->LoadFile(dlg.FileName());
}

void TKvFormMain::bsSkinPageControl1Change()
{
    TFrameSqlEditor *e = ActiveEditor();
    bsSkinToolBar2->setVisible(e != nullptr);
    for (const char *name : {"NCut", "NPaste", "NCopy", "NUnDo", "NReDo", "NChangeQueryDb"})
        Item(name)->setEnabled(e != nullptr);
    if (e) {
        const bool hasDb = e->QueryDb() != nullptr;
        // Script editors keep run, analyze and stop enabled; a SQL editor needs a database, with
        // run/analyze only while idle and stop only while running.
        Item("TbtnAnaslySql")->setEnabled(!e->IsSqlMode || (hasDb && !e->Running()));
        Item("TbtnRunSql")->setEnabled(!e->IsSqlMode || (hasDb && !e->Running()));
        Item("TbtnStopRun")->setEnabled(!e->IsSqlMode || (hasDb && e->Running()));
        Item("NChangeQueryDb")->setEnabled(hasDb);
        // Cut and Copy follow the editor's current selection.
        const bool selection = e->CodeEdit->hasSelectedText();
        for (const char *name : {"TbtnCut", "TbtnCopy", "NCut", "NCopy"})
            Item(name)->setEnabled(selection);
    }
    // With no editor, the toolbar buttons keep their states and the menu items still copy them.
    for (const char *name : {"N14", "N15"})
        Item(name)->setEnabled(Item("TbtnAnaslySql")->isEnabled());
    Item("N16")->setEnabled(Item("TbtnStopRun")->isEnabled());
    ShowEditorDbInCombo();
}

void TKvFormMain::ShowEditorDbInCombo()
{
    const TFrameSqlEditor *e = ActiveEditor();
    if (!e)
        return;
    const TKvSqliteDataBase *db = e->QueryDb();
    int at = -1;
    // The loop stops at the first entry whose handle points at the editor's database; at stays -1
    // when there is no database or no match, which clears the box.
    for (int k = 0; db && k < bsSkinComboBoxEx1->count() && at < 0; ++k)
        if (bsSkinComboBoxEx1->itemData(k).value<TKvHandle<TKvSqliteDataBase>>().Get() == db)
            at = k;
    bsSkinComboBoxEx1->setCurrentIndex(at);
}

void TKvFormMain::bsSkinPageControl1Close(int index)
{
    // Tab 0 and out-of-range indexes are never closed.
    if (index <= 0 || index >= bsSkinPageControl1->count())
        return;
    QWidget *page = bsSkinPageControl1->widget(index);
    // SaveChangesFirst may open a dialog, during which tabs can change, so the index is looked up
    // again by page.
    if (auto *text = dynamic_cast<IKvUnsavedText *>(page); text && !text->SaveChangesFirst())
        return;
    index = bsSkinPageControl1->indexOf(page);
    if (index < 0)
        return;
    // A running editor closes only after the user agrees and StopAndWait succeeds; the index is
    // then looked up again.
    if (auto *e = qobject_cast<TFrameSqlEditor *>(page); e && e->Running()) {
        if (!ShowQuestion("正在执行命令语句，是否停止执行并关闭？"))
            return;
        if (!e->StopAndWait()) {
            ShowInfo(QStringLiteral("命令语句正在执行，请等待执行结束后再关闭！"));
            return;
        }
        index = bsSkinPageControl1->indexOf(page);
    }
    bsSkinPageControl1->removeTab(index);
    // The tab bar may still be handling the close: the page goes once control returns to the loop.
    page->hide();
    page->deleteLater();
    bsSkinPageControl1Change();
}

bool TKvFormMain::StopRunsOn(TKvSqliteDataBase *db)
{
    // A null db selects running editors on any database.
    std::vector<TFrameSqlEditor *> running;
    for (TFrameSqlEditor *e : Editors())
        if (e->Running() && (!db || e->QueryDb() == db))
            running.push_back(e);
    if (running.empty())
        return true;
    // One question covers all running editors; the result is false if the user declines or any
    // editor fails to stop, and editors stopped before that stay stopped.
    if (!ShowQuestion("有命令语句正在此数据库上执行，是否停止执行？"))
        return false;
    for (TFrameSqlEditor *e : running) {
        if (!e->StopAndWait()) {
            ShowInfo(QStringLiteral("命令语句正在执行，请等待执行结束！"));
            return false;
        }
    }
    return true;
}

void TKvFormMain::closeEvent(QCloseEvent *event)
{
    // The window stays open when running commands are not stopped.
    if (!StopRunsOn(nullptr)) {
        event->ignore();
        return;
    }
    // Each changed text is shown in its tab while the user decides about it.
    for (int i = 0; i < bsSkinPageControl1->count(); ++i) {
        QWidget *page = bsSkinPageControl1->widget(i);
        auto *text = dynamic_cast<IKvUnsavedText *>(page);
        if (!text || !text->TextModified())
            continue;
        bsSkinPageControl1->setCurrentWidget(page);
        // Refusing any one page cancels the whole close; pages handled before it keep their save
        // or discard.
        if (!text->SaveChangesFirst()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void TKvFormMain::TbtnRunSqlClick()
{
    // The editor's mode chooses between running SQL and running a script.
    if (TFrameSqlEditor *e = ActiveEditor())
        e->IsSqlMode ? e->StartRun() : e->RunScript();
}

void TKvFormMain::TbtnAnaslySqlClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->IsSqlMode ? e->AnalyzeStatements() : e->AnalyzeScript();
}

void TKvFormMain::TbtnStopRunClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->StopRun();
}

void TKvFormMain::TbtnSaveSqlClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->IsSqlMode ? e->SaveSql() : e->SaveScript();
}

void TKvFormMain::TbtnSearchClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->FIndDialog1->show();
}

void TKvFormMain::TbtnCutClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->CodeEdit->cut();
}

void TKvFormMain::TbtnCopyClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->CodeEdit->copy();
}

void TKvFormMain::TbtnPasteClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->CodeEdit->paste();
}

void TKvFormMain::TBtnUnDoClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->CodeEdit->undo();
}

void TKvFormMain::TBtnReDoClick()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->CodeEdit->redo();
}

void TKvFormMain::bsSkinSpeedButton2Click()
{
    if (TFrameSqlEditor *e = ActiveEditor())
        e->ToggleResultPane();
}

void TKvFormMain::bsSkinComboBoxEx1Change()
{
    // The editor's QueryDbChanged refreshes the tab state; a refused switch puts the box back on the
    // database the editor keeps.
    if (TFrameSqlEditor *e = EditorFreeToSwitchDb(*this))
        e->SetQueryDb(bsSkinComboBoxEx1->currentData().value<TKvHandle<TKvSqliteDataBase>>().Get());
    else
        bsSkinPageControl1Change();
}

void TKvFormMain::NChangeQueryDbClick()
{
    TFrameSqlEditor *e = EditorFreeToSwitchDb(*this);
    if (!e)
        return;
    TKvSqliteConPool &pool = Pool();
    // Cycles to the next pooled database and wraps: with 3 databases, index 2 becomes 0, index 0
    // becomes 1, and no database or an unknown one becomes 0.
    int i = e->QueryDb() ? pool.IndexOfDb(e->QueryDb()) : -1;
    i = (i < 0 || i >= pool.DbCount() - 1) ? 0 : i + 1;
    // An empty pool sets no database.
    TKvSqliteDataBase *db = pool.DbCount() > 0 ? pool.Dbs(i) : nullptr;
    e->SetQueryDb(db);
}

void TKvFormMain::bsSkinTreeView2Change(QTreeWidgetItem *node)
{
    // Clearing first leaves the editor empty for a null node or an unknown topic.
    EdtCode->clear();
    if (node)
        EdtCode->setText(HelpTopicText(node->text(0)));
}
