/*
 * A file open, save and folder picker built around a file list view. Each change the list reports
 * (folder, selection, double click, Enter) comes back here. The handlers keep a back history, the
 * place buttons, the chain of parent folders in ShellBox and the typed name in step.
 * OpenButtonClick weighs the typed name, the selection and the mode, then opens a folder, stays
 * put, or stores a path in ResultName and accepts. SetSaveMode, SetFilter and SetFolderMode set up
 * the mode and the list masks and are meant to run before the dialog is shown.
 */
#include "ui/filedialog/KvDialogFrm.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvDialogFrame.h"
#include "ui/filedialog/KvFileListView.h"
#include "ui/look/KvIcons.h"
#include "ui/KvModal.h"
#include "ui/look/KvSkinData.h"
#include "ui/look/KvSkinMessage.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An auto-raised 20-pixel tool button with an icon from the current style.
QToolButton *NewToolButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    return b;
}

QString MountedVolumesFolder()
{
    const QString user = qEnvironmentVariable("USER");
    // With USER empty the first two candidates end in '/' and are skipped, leaving only /media and
    // /mnt.
    for (const QString &dir : {"/media/" + user, "/run/media/" + user, QString("/media"), QString("/mnt")})
        if (!user.isEmpty() || !dir.endsWith('/'))
            if (QFileInfo(dir).isDir())
                return dir;
    // Used when no candidate exists; the place button then fails through FolderError.
    return "/media";
}

} // namespace

TKvDialogFrm::TKvDialogFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName("KvDialogFrm");
    setWindowFlags(KvDialogFlags());
    setSizeGripEnabled(true);

    auto *lookIn = new QLabel("查找范围(&I)：", this);
    ShellBox = new QComboBox(this);
    ShellBox->setObjectName("ShellBox");
    ShellBox->setMinimumWidth(240);
    lookIn->setBuddy(ShellBox);
    BackToolButton = NewToolButton(this, "BackToolButton", QStyle::SP_ArrowBack, "后退");
    UpToolButton = NewToolButton(this, "UpToolButton", QStyle::SP_FileDialogToParent, "向上一级");
    NewFolderToolButton = NewToolButton(this, "NewFolderToolButton", QStyle::SP_FileDialogNewFolder, "新建文件夹");
    StyleToolButton = NewToolButton(this, "StyleToolButton", QStyle::SP_FileDialogDetailedView, "查看");
    auto *styleMenu = new QMenu(StyleToolButton);
    auto *styles = new QActionGroup(styleMenu);
    // The actions sit in an exclusive action group, so one view style is checked at a time. The
    // numbers 0 to 3 follow the order of the captions.
    const auto styleItem = [&](const char *name, const QString &caption, int style) {
        QAction *a = styleMenu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
        return a;
    };
    IconMenuItem = styleItem("IconMenuItem", "大图标", 0);
    SmallIconMenuItem = styleItem("SmallIconMenuItem", "小图标", 1);
    ListMenuItem = styleItem("ListMenuItem", "列表", 2);
    ReportMenuItem = styleItem("ReportMenuItem", "详细信息", 3);
    StyleToolButton->setMenu(styleMenu);
    StyleToolButton->setPopupMode(QToolButton::InstantPopup);

    auto *top = new QHBoxLayout;
    top->addWidget(lookIn);
    top->addWidget(ShellBox, 1);
    for (QToolButton *b : {BackToolButton, UpToolButton, NewFolderToolButton, StyleToolButton})
        top->addWidget(b);

    auto *places = new QVBoxLayout;
    places->setSpacing(2);
    // The tag ties the button to PlaceFolder and PlaceButton; the tooltip shows the folder path as
    // it resolved when the dialog was built.
    const auto place = [&](const char *name, const QString &caption, const QString &icon, int tag) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(FileDialogImage(icon));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedWidth(86);
        b->setMinimumHeight(62);
        b->setToolTip(PlaceFolder(tag));
        connect(b, &QToolButton::clicked, this, [this, tag] { localBtnClick(tag); });
        places->addWidget(b);
        return b;
    };
    localBtn = place("localBtn", "主文件夹", "home", 0);
    DesktopBtn = place("DesktopBtn", "桌面", "desktop", 1);
    MyDocBtn = place("MyDocBtn", "我的文档", "documents", 2);
    ComputerBtn = place("ComputerBtn", "计算机", "computer", 3);
    btnPlace4 = place("btnPlace4", "已挂载的卷", "volumes", 4);
    places->addStretch();
    auto *placesBar = new QFrame(this);
    placesBar->setObjectName("PlacesBar");
    placesBar->setFrameShape(QFrame::StyledPanel);
    placesBar->setLayout(places);

    FileListView = new TKvFileListView(this);

    // Kept in members so SetFolderMode can relabel it and hide the type row.
    auto *nameLabel = NameLabel = new QLabel("文件名(&N)：", this);
    FileNameEdit = new QComboBox(this);
    FileNameEdit->setObjectName("FileNameEdit");
    FileNameEdit->setEditable(true);
    FileNameEdit->setInsertPolicy(QComboBox::NoInsert);
    nameLabel->setBuddy(FileNameEdit);
    auto *typeLabel = TypeLabel = new QLabel("文件类型(&T)：", this);
    FilterComboBox = new QComboBox(this);
    FilterComboBox->setObjectName("FilterComboBox");
    typeLabel->setBuddy(FilterComboBox);
    OpenButton = new QPushButton("打开(&O)", this);
    OpenButton->setObjectName("OpenButton");
    CancelButton = new QPushButton("取消", this);
    CancelButton->setObjectName("CancelButton");
    // Enter belongs to the name box and the list; no button takes it.
    for (QPushButton *b : {OpenButton, CancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(86);
    }

    auto *bottom = new QGridLayout;
    bottom->addWidget(nameLabel, 0, 0);
    bottom->addWidget(FileNameEdit, 0, 1);
    bottom->addWidget(OpenButton, 0, 2);
    bottom->addWidget(typeLabel, 1, 0);
    bottom->addWidget(FilterComboBox, 1, 1);
    bottom->addWidget(CancelButton, 1, 2);
    bottom->setColumnStretch(1, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(FileListView, 1);
    right->addLayout(bottom);
    auto *middle = new QHBoxLayout;
    middle->addWidget(placesBar);
    middle->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    // Item data holds the full path. The flag guards against activations while FillShellBox
    // rebuilds the list.
    connect(ShellBox, &QComboBox::activated, this, [this](int index) {
        if (!FFillingShellBox)
            OpenFolder(ShellBox->itemData(index).toString());
    });
    connect(BackToolButton, &QToolButton::clicked, this, &TKvDialogFrm::BackToolButtonClick);
    connect(UpToolButton, &QToolButton::clicked, this, &TKvDialogFrm::UpToolButtonClick);
    connect(NewFolderToolButton, &QToolButton::clicked, this, [this] { NewFolderToolButtonClick(); });
    connect(FileListView, &TKvFileListView::PathChange, this, &TKvDialogFrm::FileListViewPathChange);
    connect(FileListView, &TKvFileListView::Change, this, &TKvDialogFrm::FileListViewChange);
    connect(FileListView, &TKvFileListView::FileDblClick, this, &TKvDialogFrm::FileListViewDblClick);
    connect(FileListView, &TKvFileListView::EnterPressed, this, &TKvDialogFrm::FileListViewKeyPress);
    connect(FileListView, &TKvFileListView::FolderOpenRequest, this, [this](const QString &path) { OpenFolder(path); });
    connect(FilterComboBox, &QComboBox::activated, this, &TKvDialogFrm::FilterComboBoxChange);
    connect(OpenButton, &QPushButton::clicked, this, &TKvDialogFrm::OpenButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The drop-down box holds the focus and hands keys to its text line directly, past any filter there.
    FileNameEdit->installEventFilter(this);
    FileNameEdit->lineEdit()->installEventFilter(this);

    // Stays disabled until the history holds a second folder.
    BackToolButton->setEnabled(false);
    SetViewStyle(2);
    resize(562, 392);
    // Centred on the primary screen; without one the window keeps the default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Tags 0 to 4 match the place buttons; any other tag gives an empty path.
QString TKvDialogFrm::PlaceFolder(int tag)
{
    switch (tag) {
    case 0:
        return QDir::homePath();
    case 1:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 2:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case 3:
        return "/";
    case 4:
        return MountedVolumesFolder();
    default:
        return {};
    }
}

QToolButton *TKvDialogFrm::PlaceButton(int tag) const
{
    QToolButton *const buttons[] = {localBtn, DesktopBtn, MyDocBtn, ComputerBtn, btnPlace4};
    // Same order as the tags; an out-of-range tag gives nullptr.
    return tag >= 0 && tag < 5 ? buttons[tag] : nullptr;
}

void TKvDialogFrm::SetSaveMode(bool on)
{
    SaveMode = on;
    OpenButton->setText(on ? "保&存" : "打开(&O)");
}

void TKvDialogFrm::SetFilter(const QString &filter, int index)
{
    FFilters = KvParseFilter(filter);
    FilterComboBox->clear();
    for (const TKvFileFilter &f : FFilters)
        FilterComboBox->addItem(f.Name);
    // After the refill the first filter is current, so an out-of-range index leaves the first
    // filter selected. An empty filter list selects nothing, and FilterMasks then falls back to
    // *.*.
    if (index >= 0 && index < FilterComboBox->count())
        FilterComboBox->setCurrentIndex(index);
    FileListView->SetMasks(KvListMasks(FilterMasks()));
}

void TKvDialogFrm::SetFolderMode()
{
    FolderMode = true;
    FileListView->SetFoldersOnly(true);
    NameLabel->setText("文件夹(&N)：");
    OpenButton->setText("确定");
    TypeLabel->hide();
    FilterComboBox->hide();
}

// An empty name accepts the list's own folder. Otherwise the name is resolved against the current
// folder; QDir::filePath keeps an absolute name as it is. On error the dialog stays open.
void TKvDialogFrm::AcceptFolder()
{
    const QString typed = TypedName().trimmed();
    const QString path = typed.isEmpty() ? FileListView->Folder() : QDir(CurrentFolder()).filePath(typed);
    const QString error = TKvFileListView::FolderError(path);
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    Accept(QDir::cleanPath(QDir(path).absolutePath()));
}

int TKvDialogFrm::FilterIndex() const { return FilterComboBox->currentIndex(); }

void TKvDialogFrm::ApplySkinData(TKvSkinData *skinData)
{
    // The skin's style sheet is the application's, so every control here already follows it.
    FSkinData = skinData;
}

bool TKvDialogFrm::OpenFolder(const QString &path)
{
    // Checked first, so an unreadable or missing folder never replaces the listed one.
    const QString error = TKvFileListView::FolderError(path);
    if (!error.isEmpty()) {
        ShowError(error);
        return false;
    }
    FileListView->SetFolder(path);
    return true;
}

void TKvDialogFrm::SetViewStyle(int style)
{
    FileListView->SetViewStyle(style);
    QAction *const items[] = {IconMenuItem, SmallIconMenuItem, ListMenuItem, ReportMenuItem};
    // Checks the item by the style the list reports, not by the argument.
    for (int i = 0; i < 4; ++i)
        items[i]->setChecked(i == FileListView->ViewStyle());
}

int TKvDialogFrm::ViewStyle() const { return FileListView->ViewStyle(); }

// Adjacent repeats are skipped, so reloading the same folder does not make Back go nowhere.
void TKvDialogFrm::AddFolderToHistory()
{
    const QString folder = FileListView->Folder();
    if (!folder.isEmpty() && (History.isEmpty() || History.last() != folder))
        History << folder;
    BackToolButton->setEnabled(History.size() > 1);
}

QString TKvDialogFrm::CurrentFolder() const
{
    const QString folder = FileListView->Folder();
    // The trailing slash lets a name be appended directly; the root stays "/".
    return folder.endsWith('/') ? folder : folder + '/';
}

QString TKvDialogFrm::SelectedFile() const
{
    return FileListView->SelectedIsFolder() ? QString() : FileListView->SelectedPath();
}

QString TKvDialogFrm::TypedName() const { return FileNameEdit->currentText(); }

void TKvDialogFrm::SetTypedName(const QString &name) { FileNameEdit->setEditText(name); }

QString TKvDialogFrm::FilterMasks() const
{
    if (FFilters.empty())
        return "*.*";
    const int index = FilterComboBox->currentIndex();
    // With no current item the last filter applies.
    return FFilters[index >= 0 ? index : FFilters.size() - 1].Masks;
}

QString TKvDialogFrm::FilterExtension() const { return KvFilterExt(FilterMasks()); }

// DefaultExt is held without its dot: "db" gives ".db"; otherwise the extension comes from the
// filter.
QString TKvDialogFrm::DefaultExtension() const { return DefaultExt.isEmpty() ? FilterExtension() : "." + DefaultExt; }

void TKvDialogFrm::FillShellBox()
{
    FFillingShellBox = true;
    ShellBox->clear();
    QStringList chain;
    // Walks up to the root, prepending each folder. /home/u gives /, home, u, indented 0, 2 and 4
    // spaces, and the last item is selected.
    for (QDir dir(FileListView->Folder());;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    for (int i = 0; i < chain.size(); ++i) {
        const QString name = i == 0 ? chain[i] : QFileInfo(chain[i]).fileName();
        ShellBox->addItem(FileDialogImage(i == 0 ? "computer" : "folder"), QString(i * 2, ' ') + name, chain[i]);
    }
    ShellBox->setCurrentIndex(ShellBox->count() - 1);
    FFillingShellBox = false;
}

void TKvDialogFrm::FileListViewPathChange()
{
    // While Back runs, its target is already in the history and must not be appended again.
    if (!GoingBack)
        AddFolderToHistory();
    if (FolderMode)
        SetTypedName({});
    FileListView->MarkFirst();
    const QString folder = FileListView->Folder();
    // After a place click, localBtnClick sets the checks itself. Otherwise a button is checked
    // only when its folder exists and equals the listed one; the isDir test keeps an empty or
    // missing place path from matching.
    if (!PlaceClicked)
        for (int tag = 0; tag < 5; ++tag)
            PlaceButton(tag)->setChecked(QDir(PlaceFolder(tag)) == QDir(folder) && QFileInfo(PlaceFolder(tag)).isDir());
    BackToolButton->setEnabled(History.size() > 1);
    FillShellBox();
    if (OnFolderChange)
        OnFolderChange(this);
}

// A click toggles the checkable button itself. On success only that button stays checked; on
// failure it is unchecked and the others keep their state.
void TKvDialogFrm::localBtnClick(int tag)
{
    PlaceClicked = true;
    const bool opened = OpenFolder(PlaceFolder(tag));
    PlaceClicked = false;
    for (int i = 0; i < 5; ++i)
        PlaceButton(i)->setChecked(opened ? i == tag : PlaceButton(i)->isChecked() && i != tag);
}

// The last history entry is the current folder and the one before it is the target. From [A,B,C],
// Back goes to B and leaves [A,B]; if B is gone it leaves [A,C] and stays in C. Either way the
// loop runs at most once.
void TKvDialogFrm::BackToolButtonClick()
{
    while (History.size() > 1) {
        GoingBack = true;
        const QString target = History[History.size() - 2];
        const QString error = TKvFileListView::FolderError(target);
        if (error.isEmpty())
            FileListView->SetFolder(target);
        GoingBack = false;
        if (error.isEmpty()) {
            History.removeLast();
            break;
        }
        // A folder that vanished leaves the history; the next press goes further back.
        History.removeAt(History.size() - 2);
        ShowError(error);
        break;
    }
    BackToolButton->setEnabled(History.size() > 1);
}

// At the root, or when there is no parent, nothing happens.
void TKvDialogFrm::UpToolButtonClick()
{
    QDir dir(FileListView->Folder());
    if (dir.isRoot() || !dir.cdUp())
        return;
    OpenFolder(dir.absolutePath());
}

void TKvDialogFrm::NewFolderToolButtonClick()
{
    // The counter rises on every press, even when the name already exists and nothing is made. The
    // second press tries "新文件夹(2)".
    ++NewFolderCount;
    QString name = "新文件夹";
    if (NewFolderCount > 1)
        name += "(" + QString::number(NewFolderCount) + ")";
    const QString path = CurrentFolder() + name;
    if (QFileInfo::exists(path))
        return;
    if (!QDir().mkdir(path)) {
        ShowError(QStringLiteral("无法创建文件夹“%1”").arg(path));
        return;
    }
    // The new folder must be listed before its name can be edited in place.
    FileListView->Refresh();
    FileListView->EditName(name);
}

void TKvDialogFrm::FileListViewChange()
{
    // Folder mode takes any selected path, folders included; file mode only takes files. An empty
    // selection keeps the typed name.
    const QString file = FolderMode ? FileListView->SelectedPath() : SelectedFile();
    if (!file.isEmpty())
        SetTypedName(QFileInfo(file).fileName());
    if (OnFolderChange)
        OnFolderChange(this);
}

bool TKvDialogFrm::ConfirmOverwrite()
{
    return TKvSkinMessage::AskOkCancel(this, QMessageBox::Warning, "警告", "你想覆盖旧文件夹吗？", "OverwriteMessage");
}

void TKvDialogFrm::Accept(const QString &name)
{
    ResultName = name;
    accept();
}

// A selected folder gives an empty SelectedFile, so a double click on a folder does nothing here.
void TKvDialogFrm::FileListViewDblClick()
{
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    if (SaveMode && AskOverwrite && !ConfirmOverwrite())
        return;
    Accept(file);
}

void TKvDialogFrm::FileListViewKeyPress()
{
    // Enter in the list acts as Open only when a file is selected.
    if (!SelectedFile().isEmpty())
        OpenButtonClick();
}

void TKvDialogFrm::FileNameEditKeyPress()
{
    // A name with '*' becomes the list's mask; a name with '/' opens that folder when it is one
    // and otherwise does nothing. Anything else goes to Open.
    const QString typed = TypedName();
    if (typed.contains('*')) {
        FileListView->SetMasks(KvListMasks(typed));
        return;
    }
    if (typed.contains('/') && !FolderMode) {
        const QString path = QDir(CurrentFolder()).filePath(typed);
        if (QFileInfo(path).isDir())
            OpenFolder(path);
        return;
    }
    OpenButtonClick();
}

void TKvDialogFrm::FilterComboBoxChange()
{
    FileListView->SetMasks(KvListMasks(FilterMasks()));
    const QString ext = FilterExtension();
    const QString typed = TypedName();
    // In save mode the typed name takes the new filter's extension through KvChangeExt.
    if (SaveMode && !ext.isEmpty() && !typed.isEmpty())
        SetTypedName(KvChangeExt(typed, ext));
}

void TKvDialogFrm::OpenButtonClick()
{
    if (FolderMode) {
        AcceptFolder();
        return;
    }
    const QString typed = TypedName();
    const QString selected = SelectedFile();
    const QString typedPath = typed.isEmpty() ? QString() : QDir(CurrentFolder()).filePath(typed);
    // typedPath is relative to the current folder; completed is that path with the default
    // extension added by KvCompleteName.
    const QString completed = KvCompleteName(typedPath, DefaultExtension());
    // A typed folder name opens that folder, in either mode: it is never a file to return.
    if (selected.isEmpty() && !typed.contains('*') && QFileInfo(typedPath).isDir()) {
        if (OpenFolder(typedPath))
            SetTypedName({});
        return;
    }
    // In open mode with CheckFileExists, a typed name that is no existing file keeps the dialog
    // open.
    if (!SaveMode && CheckFileExists && selected.isEmpty() && !typed.isEmpty() && !QFileInfo(completed).isFile())
        return;
    if (typed.isEmpty())
        return;
    // Save mode refuses masks and asks before overwriting an existing completed name, then accepts
    // the typed path.
    if (SaveMode) {
        if (typed.contains('*'))
            return;
        if (AskOverwrite && QFileInfo(completed).isFile() && !ConfirmOverwrite())
            return;
        Accept(typedPath);
        return;
    }
    // When opening, a selected file wins over the typed name.
    const QString name = !selected.isEmpty() ? selected : completed;
    if (CheckFileExists && !QFileInfo(name).isFile())
        return;
    Accept(name);
}

bool TKvDialogFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Both the combo box and its line edit are watched, since keys can reach either one.
    if ((watched == FileNameEdit || watched == FileNameEdit->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FileNameEditKeyPress();
            // Consumed, so the dialog's own Enter handling never runs on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
