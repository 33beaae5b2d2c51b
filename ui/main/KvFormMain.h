#pragma once
// The main window: menus, two toolbars, the object tree, the tab area with the welcome page, the status
// bar with its clock. The one instance is reachable through KvFormMain().
#include "model/KvSqliteConPool.h"
#include "ui/main/KvTreeNode.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <map>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QsciScintilla;
class TConvertToXmlThread;
class QTreeWidgetItem;
class TFrameSqlEditor;
class TKvConfig;
class TKvSkinHint;

class TKvFormMain : public QMainWindow {
    Q_OBJECT
public:
    TKvFormMain(TKvSqliteConPool &pool, TKvConfig &config, QWidget *parent = nullptr);
    ~TKvFormMain() override;

    // The clock text for a moment: "当前时间：YYYY年MM月DD日 HH:MM:SS".
    static QString ClockText(const QDateTime &moment);

    // Object tree.
    void AddDatabaseNode(TKvSqliteDataBase *db);
    void FillDatabaseNode(TKvTreeNode *node);
    void RegisterDatabase(const std::string &file, const std::string &name, const std::string &password);
    void AddTableChildNodes(TKvTreeNode *node);
    void FillIndexNodes(TKvTreeNode *folder);
    void FillTriggerNodes(TKvTreeNode *folder);
    void FillViewNodes(TKvTreeNode *folder, TKvSqliteDataBase *db);
    void bsSkinTreeView1Change(TKvTreeNode *node);
    void bsSkinTreeView1DblClick();

    // Database commands (KvFormMainDbCommands.cpp) and the tree's context menu (KvFormMainTreeMenu.cpp).
    void MenuOpenDbClick();
    void MenuCloseDbClick();

    // Table, view, trigger and index commands on the selected tree node (KvFormMainObjectCommands.cpp).
    void MenuRefreshTableClick();
    void MenuCreateTableClick();
    void MenuEditTableClick();
    void MenuClearTableClick();
    void MenuDelTableClick();
    void MenuReNameTableClick();
    void N5Click();
    void N30Click();
    void MenuRefreshViewClick();
    void MenuDelViewClick();
    void MenuCreateViewClick();
    void N6Click();
    void MenuRefreshTriggerClick();
    void MenuDelTriggerClick();
    void MenuCreateTriggerClick();
    void N7Click();
    void N28Click();
    void N10Click();
    void N27Click();
    // A database's folder node ("用户表", "视图") in the tree, or nullptr.
    TKvTreeNode *DatabaseFolder(const TKvSqliteDataBase *db, const QString &caption) const;
    void TbtnRegDbClick();
    void TbtnCreateDbClick();
    TKvSqliteDataBase *CreateDatabase(const std::string &file, const std::string &name, const std::string &password);
    void UnregisterCurrentDb();
    void TbtnUnRegDbClick() { UnregisterCurrentDb(); }
    void MenuUnRegDbClick() { UnregisterCurrentDb(); }
    void MenuRefreshDbClick();
    void bsSkinSpeedButton7Click();
    void MenuCompressDbClick();
    void MenuBackDbClick();
    void MenuRestoreDbClick();
    void N35Click();
    void BackupRestoreProgress(TKvSqliteDataBase *sender, float progress);
    void bsSkinTreeView1ContextPopup(const QPoint &pos, bool &handled);
    void UpdateCommandStates();
    QMenu *bsSkinPopupMenu2 = nullptr;
    TKvTreeNode *RootNode() const;

    // Exports (KvFormMainExports.cpp): the menu commands, and the same with the file already chosen.
    void excel1Click();
    void ExportToExcel(const QString &fileName);
    bool ExcelWriteProgress(int value);
    void xml1Click();
    void ExportToXml(const QString &fileName);
    void XmlExportProgress(int value);
    void XmlExportDone(TConvertToXmlThread *thread);
    bool ExportRunning() const;
    // Tabs, toolbar 2 and the commands on the active editor (KvFormMainTabs.cpp).
    TFrameSqlEditor *NewEditorTab(bool script, const QString &text = QString(), const QString &caption = QString());
    void N36Click();
    void sql1Click(QAction *sender);
    void bsSkinMenuSpeedButton1MouseEnter(QObject *sender);
    void bsSkinPageControl1Change();
    void bsSkinPageControl1Close(int index);
    void TbtnRunSqlClick();
    void TbtnAnaslySqlClick();
    void TbtnStopRunClick();
    void TbtnSaveSqlClick();
    void TbtnSearchClick();
    void TbtnCutClick();
    void TbtnCopyClick();
    void TbtnPasteClick();
    void TBtnUnDoClick();
    void TBtnReDoClick();
    void bsSkinSpeedButton2Click();
    void bsSkinComboBoxEx1Change();
    // The database combo names the active editor's database (blank when it has none).
    void ShowEditorDbInCombo();
    void NChangeQueryDbClick();
    void bsSkinTreeView2Change(QTreeWidgetItem *node);
    TFrameSqlEditor *ActiveEditor() const;
    std::vector<TFrameSqlEditor *> Editors() const;
    // Asks to stop the SQL runs on db (every database when nullptr) and waits for them; false when the
    // user refused or a run cannot be stopped now.
    bool StopRunsOn(TKvSqliteDataBase *db);
    static QString ScriptTemplate();
    static QString SharedUnitTemplate();
    static QString HelpTopicText(const QString &caption);

    // The two configuration messages, delivered synchronously.
    void WMSearchDirsChanged();
    void WMSkinHintChanged(int on);

    // Window-wide commands.
    void N31Click();
    void N23Click();
    void N21Click();
    void N4Click();
    void N11Click();
    void bsSkinLinkLabel1Click(int tag);
    void Timer1Timer();

    TKvSqliteDataBase *CurrentDb() const { return FCurrentDb.Get(); }
    TKvTreeNode *CurrentDbNode() const { return FCurrentDbNode.Get(); }
    TKvTreeNode *ViewFolderNode() const { return FViewFolderNode.Get(); }
    TKvNodeHandle TriggerTableNode;
    // Set on the GUI thread, read by export and other workers.
    std::atomic<bool> CancelRequested{false};
    TKvSkinHint *SkinHint = nullptr;
    bool WebPageShown = false;

    TKvSqliteConPool &Pool() const { return FPool; }
    TKvConfig &Config() const { return FConfig; }

    // Named controls other windows reach.
    QTreeWidget *bsSkinTreeView1;
    QTabWidget *bsSkinPageControl1;
    QComboBox *bsSkinComboBoxEx1;
    QToolBar *bsSkinToolBar1, *bsSkinToolBar2;
    QStackedWidget *bsSkinNotebook1;
    QTextBrowser *WebBrowser;
    // The help page's topics and code: made when the help link first shows the page.
    QTreeWidget *bsSkinTreeView2 = nullptr;
    QsciScintilla *EdtCode = nullptr;
    QLabel *StatusPanels[4];
    QTimer *Timer1;
    // Menu items and toolbar buttons by their component names.
    QAction *Item(const QString &name) const;

signals:
    // Script editors take the configuration's new search folders from here.
    void SearchDirsChanged(const QString &dirs);
    // Just before a database is unregistered (and freed): whatever uses it lets go of it.
    void DatabaseUnregistering(TKvSqliteDataBase *db);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenus();
    void CreateToolBars();
    void CreateCentre();
    QWidget *CreateWelcomePage();
    void FillHelpPage();
    void CreateStatusBar();
    void CreateTabCommands();
    void FormCreate();
    QAction *NewItem(QMenu *menu, const QString &name, const QString &caption);
    QAction *NewButton(QToolBar *bar, const QString &name, const QString &picture, const QString &hint);
    TKvTreeNode *NewNode(TKvTreeNode *parent, const QString &caption, int image);
    void AddTableNode(TKvTreeNode *folder, TKvSqliteTable *table, int image);
    void SetCurrentDbFrom(TKvTreeNode *node);
    // Reads a view's columns while the window keeps painting, then builds its node's children.
    void FillViewNode(TKvTreeNode *node, TKvSqliteTable &view);
    void CreateTreePopupMenu();
    void ConnectDbCommands();
    TKvSqliteDataBase *SelectedDb() const;
    void RefreshDatabaseNode(TKvTreeNode *node);
    // The tree shows a database the model has closed as closed, its tables and views gone.
    void ShowDatabaseClosed(TKvSqliteDataBase *db, TKvTreeNode *node);

    TKvSqliteConPool &FPool;
    TKvConfig &FConfig;
    TKvHandle<TKvSqliteDataBase> FCurrentDb;
    TKvNodeHandle FCurrentDbNode;
    TKvNodeHandle FViewFolderNode;
    std::map<QString, QAction *> FItems;
    bool FShown = false;
    // A view's columns are being read (the window pumps meanwhile).
    bool FReadingView = false;
    QSplitter *FHelpPage = nullptr;
};

// The main window, or nullptr before it exists and after it is gone.
TKvFormMain *KvFormMain();
