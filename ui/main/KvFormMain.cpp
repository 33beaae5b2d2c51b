#include "ui/main/KvFormMain.h"
#include "ui/main/KvViewColumnsReader.h"

#include "model/KvConfig.h"
#include "base/ProgramFolder.h"
#include "ui/CommandGuard.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvIcons.h"
#include "ui/KvUiDataModule.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
TKvFormMain *g_formMain = nullptr;
}

TKvFormMain *KvFormMain() { return g_formMain; }

TKvFormMain::TKvFormMain(TKvSqliteConPool &pool, TKvConfig &config, QWidget *parent)
    : QMainWindow(parent), FPool(pool), FConfig(config)
{
    g_formMain = this;
    setObjectName("KvFormMain");
    setWindowTitle("Orvandel");
    setWindowIcon(AppIcon());
    resize(923, 726);
    // The skinned hints are bound before any widget exists: the skin's style sheet, which holds the hint
    // part, then styles each widget once instead of again when the window is shown.
    if (FConfig.ShowSkinHint()) {
        SkinHint = new TKvSkinHint(this);
        SkinHint->SetSkinData(&UiDataModule().bsSkinData1);
        SkinHint->SetActive(true);
    }
    CreateMenus();
    CreateToolBars();
    CreateCentre();
    CreateTreePopupMenu();
    CreateStatusBar();
    CreateTabCommands();
    ConnectDbCommands();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    Timer1->start();
    FormCreate();
}

TKvFormMain::~TKvFormMain()
{
    if (g_formMain == this)
        g_formMain = nullptr;
    // A view read the user stopped may still be in the engine, on a connection of its own.
    KvWaitForViewReads();
}

QAction *TKvFormMain::Item(const QString &name) const
{
    const auto it = FItems.find(name);
    return it == FItems.end() ? nullptr : it->second;
}

QAction *TKvFormMain::NewItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = caption == "-" ? menu->addSeparator() : menu->addAction(caption);
    a->setObjectName(name);
    FItems[name] = a;
    return a;
}

QAction *TKvFormMain::NewButton(QToolBar *bar, const QString &name, const QString &picture, const QString &hint)
{
    QAction *a = bar->addAction(ToolImage(picture), hint);
    a->setObjectName(name);
    a->setToolTip(hint);
    bar->widgetForAction(a)->setObjectName(name);
    FItems[name] = a;
    return a;
}

void TKvFormMain::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName("bsSkinMainMenuBar1");

    QMenu *db = bar->addMenu("数据库");
    db->setObjectName("MenuDatabase");
    NewItem(db, "N24", "注册数据库");
    NewItem(db, "NUnRegDb", "注销");
    NewItem(db, "N26", "-");
    NewItem(db, "NCreateDb", "新建数据库");
    NewItem(db, "N8", "-");
    connect(NewItem(db, "N11", "退出"), &QAction::triggered, this, Guarded([this] { N11Click(); }));

    QMenu *edit = bar->addMenu("编辑");
    edit->setObjectName("MenuEdit");
    NewItem(edit, "NChangeQueryDb", "更改查询数据库")->setEnabled(false);
    NewItem(edit, "N38", "-");
    NewItem(edit, "NUnDo", "撤销")->setEnabled(false);
    NewItem(edit, "NReDo", "重做")->setEnabled(false);
    NewItem(edit, "N39", "-");
    for (auto [name, caption] : {std::pair{"NCut", "剪切"}, {"NCopy", "复制"}, {"NPaste", "粘贴"}})
        NewItem(edit, name, caption)->setEnabled(false);

    QMenu *query = bar->addMenu("查询");
    query->setObjectName("N13");
    NewItem(query, "N14", "语法分析")->setEnabled(false);
    NewItem(query, "N15", "执行")->setEnabled(false);
    NewItem(query, "N16", "取消查询")->setEnabled(false);
    for (auto [name, caption] : {std::pair{"N17", "-"}, {"N18", "网格显示"}, {"N19", "文本显示"}})
        NewItem(query, name, caption)->setVisible(false);

    QMenu *tools = bar->addMenu("工具");
    tools->setObjectName("MenuTools");
    // Filled once the script menu exists (CreateToolBars).
    QMenu *scripts = tools->addMenu("脚本支持");
    scripts->setObjectName("N37Menu");
    scripts->menuAction()->setObjectName("N37");
    FItems["N37"] = scripts->menuAction();
    NewItem(tools, "Sql2", "Sql编辑器");
    QMenu *exportMenu = tools->addMenu("导出");
    exportMenu->setObjectName("N25Menu");
    FItems["N25"] = exportMenu->menuAction();
    exportMenu->menuAction()->setObjectName("N25");
    connect(NewItem(exportMenu, "excel1", "导出到excel"), &QAction::triggered, this,
            Guarded([this] { excel1Click(); }));
    connect(NewItem(exportMenu, "xml1", "导出到xml"), &QAction::triggered, this, Guarded([this] { xml1Click(); }));
    NewItem(exportMenu, "N32", "导出到其他数据库")->setVisible(false);
    QMenu *importMenu = tools->addMenu("数据导入");
    importMenu->setObjectName("N33Menu");
    importMenu->menuAction()->setObjectName("N33");
    importMenu->menuAction()->setVisible(false);
    FItems["N33"] = importMenu->menuAction();
    NewItem(importMenu, "N34", "从其他数据库导入");
    NewItem(importMenu, "excel2", "从excel导入");
    NewItem(importMenu, "xml2", "从xml导入");
    NewItem(tools, "N35", "生成数据库文档");

    QMenu *about = bar->addMenu("关于");
    about->setObjectName("MenuAbout");
    connect(NewItem(about, "N31", "设置皮肤样式"), &QAction::triggered, this, Guarded([this] { N31Click(); }));
    connect(NewItem(about, "N4", "系统设置"), &QAction::triggered, this, Guarded([this] { N4Click(); }));
    NewItem(about, "N12", "-");
    connect(NewItem(about, "N21", "关于本软件"), &QAction::triggered, this, Guarded([this] { N21Click(); }));
    NewItem(about, "N22", "-");
    connect(NewItem(about, "N23", "帮助"), &QAction::triggered, this, Guarded([this] { N23Click(); }));
}

void TKvFormMain::CreateToolBars()
{
    bsSkinToolBar1 = addToolBar("bsSkinToolBar1");
    bsSkinToolBar1->setObjectName("bsSkinToolBar1");
    bsSkinToolBar1->setMovable(false);
    bsSkinToolBar1->setIconSize(QSize(24, 24));
    NewButton(bsSkinToolBar1, "TbtnRegDb", "regdb", "注册数据库");
    NewButton(bsSkinToolBar1, "TbtnUnRegDb", "unregdb", "注销数据库");
    NewButton(bsSkinToolBar1, "TbtnCreateDb", "createdb", "创建数据库");
    connect(NewButton(bsSkinToolBar1, "TbtnCloseDb", "closedb", "关闭数据库"), &QAction::triggered, this,
            Guarded([this] { MenuCloseDbClick(); }));
    bsSkinToolBar1->addSeparator();
    NewButton(bsSkinToolBar1, "TbtnCreateSqlEdt", "newsql", "新建Sql编辑");

    // The script menu; each of the two menu buttons drops it down.
    auto *scriptMenu = new QMenu(this);
    scriptMenu->setObjectName("bsSkinPopupMenu1");
    NewItem(scriptMenu, "sql1", "打开sql脚本");
    NewItem(scriptMenu, "N40", "打开辅助脚本")->setData(1);
    NewItem(scriptMenu, "N36", "新建辅助脚本公共库");
    NewItem(scriptMenu, "N41", "新建辅助脚本");
    // 工具 > 脚本支持 offers what the toolbar's "脚本支持" button drops down.
    for (const char *name : {"N36", "N41"}) {
        QAction *target = Item(name);
        QAction *sub = NewItem(Item("N37")->menu(), QString("N37_") + name, target->text());
        connect(sub, &QAction::triggered, target, &QAction::trigger);
    }
    for (auto [name, picture, hint] :
         {std::tuple{"bsSkinMenuSpeedButton1", "script", "脚本支持"}, std::tuple{"TBtnOpenSql", "opensql", ""}}) {
        QAction *a = NewButton(bsSkinToolBar1, name, picture, hint);
        a->setMenu(scriptMenu);
        if (auto *b = qobject_cast<QToolButton *>(bsSkinToolBar1->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
    }
    NewButton(bsSkinToolBar1, "TbtnSaveSql", "savesql", "保存Sql编辑");
    bsSkinToolBar1->addSeparator();
    NewButton(bsSkinToolBar1, "bsSkinSpeedButton7", "dbinfo", "数据库属性");

    addToolBarBreak();
    bsSkinToolBar2 = addToolBar("bsSkinToolBar2");
    bsSkinToolBar2->setObjectName("bsSkinToolBar2");
    bsSkinToolBar2->setMovable(false);
    bsSkinToolBar2->setIconSize(QSize(24, 24));
    bsSkinToolBar2->addWidget(new QLabel("数据库"));
    bsSkinComboBoxEx1 = new QComboBox;
    bsSkinComboBoxEx1->setObjectName("bsSkinComboBoxEx1");
    bsSkinComboBoxEx1->setMinimumWidth(150);
    bsSkinComboBoxEx1->setIconSize(QSize(16, 16));
    bsSkinToolBar2->addWidget(bsSkinComboBoxEx1);
    NewButton(bsSkinToolBar2, "TbtnAnaslySql", "analyse", "分析Sql语句");
    NewButton(bsSkinToolBar2, "TbtnRunSql", "run", "执行");
    NewButton(bsSkinToolBar2, "TbtnStopRun", "stop", "停止");
    bsSkinToolBar2->addSeparator();
    NewButton(bsSkinToolBar2, "TbtnSearch", "search", "搜索");
    NewButton(bsSkinToolBar2, "TbtnCut", "cut", "剪切");
    NewButton(bsSkinToolBar2, "TbtnCopy", "copy", "复制");
    NewButton(bsSkinToolBar2, "TbtnPaste", "paste", "粘贴");
    bsSkinToolBar2->addSeparator();
    NewButton(bsSkinToolBar2, "TBtnUnDo", "undo", "撤销");
    NewButton(bsSkinToolBar2, "TBtnReDo", "redo", "重做");
    NewButton(bsSkinToolBar2, "bsSkinSpeedButton2", "panel", "显示提示信息与返回结果列表框");
    bsSkinToolBar2->hide();
}

void TKvFormMain::CreateCentre()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("bsSkinSplitter1");
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);

    auto *panel = new QWidget(splitter);
    panel->setObjectName("bsSkinPanel1");
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    bsSkinTreeView1 = new QTreeWidget(panel);
    bsSkinTreeView1->setObjectName("bsSkinTreeView1");
    bsSkinTreeView1->setHeaderHidden(true);
    // Styled before anything measures it: in the desktop's face first, it would load that face for nothing.
    bsSkinTreeView1->ensurePolished();
    // The header is hidden; sized by its contents it would still measure its caption in bold, loading a
    // bold face for a caption never shown. The columns keep their contents' width.
    bsSkinTreeView1->headerItem()->setSizeHint(0, QSize(0, 0));
    bsSkinTreeView1->setIndentation(19);
    bsSkinTreeView1->setIconSize(QSize(16, 16));
    // Long captions scroll sideways in the narrow panel instead of being cut to "...".
    bsSkinTreeView1->setTextElideMode(Qt::ElideNone);
    bsSkinTreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    bsSkinTreeView1->header()->setStretchLastSection(false);
    // Captions are never edited in place.
    bsSkinTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click opens a closed database and expands it, and folds or unfolds any other node
    // (bsSkinTreeView1DblClick); Qt's own toggle would fold a just-opened database again.
    bsSkinTreeView1->setExpandsOnDoubleClick(false);
    panelLayout->addWidget(bsSkinTreeView1);
    NewNode(nullptr, "数据库对象列表", ImgRoot);
    connect(bsSkinTreeView1, &QTreeWidget::currentItemChanged, this,
            Guarded([this] { bsSkinTreeView1Change(static_cast<TKvTreeNode *>(bsSkinTreeView1->currentItem())); }));
    connect(bsSkinTreeView1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { bsSkinTreeView1DblClick(); }));
    connect(bsSkinTreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        RunCommand([&] { bsSkinTreeView1Change(static_cast<TKvTreeNode *>(item)); });
    });

    bsSkinPageControl1 = new QTabWidget(splitter);
    bsSkinPageControl1->setObjectName("bsSkinPageControl1");
    bsSkinPageControl1->setTabsClosable(true);
    bsSkinPageControl1->setDocumentMode(false);
    // The tab bar measures its captions as tabs are added: styled first, it does so in the skin's face
    // instead of the desktop's, which would also have Chinese looked up in a fallback face for nothing.
    bsSkinPageControl1->tabBar()->ensurePolished();
    bsSkinPageControl1->addTab(CreateWelcomePage(), "摘要说明");
    // The welcome page cannot be closed, so it has no close button.
    bsSkinPageControl1->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    bsSkinPageControl1->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);

    splitter->addWidget(panel);
    splitter->addWidget(bsSkinPageControl1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({177, 746});
    setCentralWidget(splitter);
}

void TKvFormMain::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName("bsSkinStatusBar1");
    bar->setSizeGripEnabled(false);
    const QString texts[3] = {"Sqlite数据库管理工具", "Orvandel 开发组 出品", "轻巧免费的SQLite数据库桌面管理工具"};
    const int widths[3] = {144, 146, 223};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(i < 3 ? texts[i] : QString());
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
        if (i < 3)
            StatusPanels[i]->setMinimumWidth(std::max(widths[i], StatusPanels[i]->sizeHint().width()));
        bar->addWidget(StatusPanels[i], i < 3 ? 0 : 1);
    }
}

void TKvFormMain::FormCreate()
{
    WebPageShown = false;
    if (FConfig.ShowMemoryDb())
        AddDatabaseNode(FPool.MemoryDb());
    if (FConfig.SaveAllRegDbInfo()) {
        for (const TKvRegisteredDb &reg : FConfig.RegisteredDbs()) {
            // One bad entry (a name given twice) must not keep the others or the window away.
            RunCommand([&] {
                auto db = std::make_unique<TKvSqliteDataBase>(&FPool, nullptr);
                db->PutHasPwd(reg.HasPwd);
                db->PutIsMainDb(true);
                db->PutDbName(reg.DbName);
                db->PutDbFilePath(reg.DbFile);
                AddDatabaseNode(FPool.AddDb(std::move(db)));
            });
        }
    }
    FConfig.ClearRegisteredDbs();
    Timer1Timer();
    // The window takes the work area as a maximised window, so its title bar is on the screen; the
    // normal size it returns to fits the work area too.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.size() * 4 / 5);
        move(area.center() - rect().center());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

QString TKvFormMain::ClockText(const QDateTime &moment)
{
    return "当前时间：" + moment.toString("yyyy年MM月dd日 HH:mm:ss");
}

void TKvFormMain::Timer1Timer()
{
    StatusPanels[3]->setText(ClockText(QDateTime::currentDateTime()));
    // The clock keeps room for its whole text, so the window's minimum width holds all four panels.
    StatusPanels[3]->setMinimumWidth(StatusPanels[3]->sizeHint().width());
    int needed = 0;
    for (const QLabel *panel : StatusPanels)
        needed += panel->minimumWidth() + panel->contentsMargins().left() + panel->contentsMargins().right() + 12;
    setMinimumWidth(std::max(minimumWidth(), needed + 16));
}

void TKvFormMain::WMSearchDirsChanged() { emit SearchDirsChanged(QString::fromStdString(FConfig.SearchDirs())); }

void TKvFormMain::WMSkinHintChanged(int on)
{
    if (on == 1) {
        if (!SkinHint)
            SkinHint = new TKvSkinHint(this);
        SkinHint->SetSkinData(&UiDataModule().bsSkinData1);
        SkinHint->SetActive(true);
    } else if (SkinHint) {
        SkinHint->SetActive(false);
        SkinHint->SetSkinData(nullptr);
        SkinHint->SetActive(true);
    }
}

void TKvFormMain::N31Click()
{
    const bool hints = FConfig.ShowSkinHint() && SkinHint;
    if (hints)
        SkinHint->SetActive(false);
    TKvSkinData &skins = UiDataModule().bsSkinData1;
    const int n = skins.SkinCount();
    skins.SetSkinIndex(skins.SkinIndex() < n - 1 ? skins.SkinIndex() + 1 : 0);
    if (hints)
        SkinHint->SetActive(true);
}

void TKvFormMain::N23Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ProgramFolder()) + "Orvandel帮助.chm"));
}

void TKvFormMain::N21Click() { ShowAbout(); }

void TKvFormMain::N4Click() { FConfig.ShowSettingsDialog(); }

void TKvFormMain::N11Click() { close(); }
