/*
 * A stacked widget showing one folder through one QFileSystemModel subclass, either as a QListView
 * (styles 0–2) or a QTreeView (details). Both views share the list view's selection model, so the
 * selection and current item survive a change of style, and every selection query reads that one
 * model. SetFolder moves both roots and clears the selection. The model's directoryLoaded for that
 * folder then marks the listing done, puts the current item on the first row and emits Change.
 * Double click and Enter become FolderOpenRequest for folders and FileDblClick or EnterPressed for
 * files.
 */
#include "ui/filedialog/KvFileListView.h"

#include "ui/KvAppCommonFuncs.h"
#include "ui/look/KvIcons.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>
#include <QTreeView>

namespace {

// The columns as the program shows them: Chinese headers, sizes in KB, the type by extension, dates
// as numbers, and the program's own pictures.
QVariant ShownData(const QFileSystemModel &model, const QModelIndex &index, int role)
{
    const QFileInfo info = model.fileInfo(index);
    // The suffix is compared in lower case, so "Notes.SQLITE" gets the database picture.
    if (role == Qt::DecorationRole && index.column() == 0) {
        static const QStringList databases = {"db", "db3", "sqlite", "sqlite3", "s3db"};
        return FileDialogImage(info.isDir()                                  ? "folder"
                               : databases.contains(info.suffix().toLower()) ? "database"
                                                                             : "file");
    }
    // An invalid result makes data fall back to the model's own value.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 1:
        // Sizes are rounded up: 0 bytes gives "0 KB", 1 to 1024 give "1 KB", 1025 gives "2 KB". A
        // folder gets an empty but valid string, so its size cell stays blank instead of falling
        // back to the model.
        return info.isDir() ? QString() : QString::number((info.size() + 1023) / 1024) + " KB";
    case 2:
        // Only the last suffix counts: "a.tar.gz" shows as "GZ 文件".
        return info.isDir()              ? QStringLiteral("文件夹")
               : info.suffix().isEmpty() ? QStringLiteral("文件")
                                         : info.suffix().toUpper() + QStringLiteral(" 文件");
    case 3:
        return info.lastModified().toString("yyyy-MM-dd HH:mm");
    default:
        return {};
    }
}

// Renaming in place: the model's own refusals would come as an English box or not at all, so every
// refusal is said here, in the program's error box.
class TKvFileSystemModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 0's display text stays the model's plain file name, which setData, IndexOfName
        // and ItemNames compare against.
        if (index.isValid() &&
            ((role == Qt::DecorationRole && index.column() == 0) || (role == Qt::DisplayRole && index.column() > 0))) {
            const QVariant shown = ShownData(*this, index, role);
            if (shown.isValid())
                return shown;
        }
        return QFileSystemModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const captions[] = {"名称", "大小", "类型", "修改日期"};
        // Only the four horizontal sections get captions; anything else falls back to the model.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(captions[section]);
        return QFileSystemModel::headerData(section, orientation, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return QFileSystemModel::setData(index, value, role);
        // An empty or unchanged name ends the edit silently, with no box.
        const QString newName = value.toString().trimmed();
        const QString oldName = index.data().toString();
        if (newName.isEmpty() || newName == oldName)
            return false;
        // A slash or a dot name would point outside the folder or at the folder itself, so it is
        // refused before the disk is touched.
        if (newName.contains('/') || newName == "." || newName == "..") {
            ShowError(QStringLiteral("名称“%1”无效").arg(newName));
            return false;
        }
        const QDir dir(filePath(index.parent()));
        // The existence check comes first, so a rename never replaces an existing entry.
        if (QFileInfo::exists(dir.filePath(newName))) {
            ShowError(QStringLiteral("“%1”已经存在").arg(newName));
            return false;
        }
        // dir is const and QDir::rename is not, so a copy does the renaming.
        if (!QDir(dir).rename(oldName, newName)) {
            ShowError(QStringLiteral("无法将“%1”重命名为“%2”").arg(oldName, newName));
            return false;
        }
        // The watcher brings the new name in; the model's own bookkeeping would rename a second time.
        return true;
    }
};

} // namespace

TKvFileListView::TKvFileListView(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName("FileListView");
    FModel = new TKvFileSystemModel(this);
    // Writable so in-place edits reach setData. Non-matching files are hidden rather than shown
    // greyed.
    FModel->setReadOnly(false);
    FModel->setNameFilterDisables(false);
    // The filter is set before any folder, so the first listing already honours the flags.
    UpdateFilter();

    FListView = new QListView(this);
    FListView->setObjectName("FileListViewIcons");
    FListView->setModel(FModel);
    FListView->setResizeMode(QListView::Adjust);
    FListView->setMovement(QListView::Static);
    FListView->setWrapping(true);
    FListView->setUniformItemSizes(false);

    FTreeView = new QTreeView(this);
    FTreeView->setObjectName("FileListViewDetails");
    FTreeView->setModel(FModel);
    // One selection model for both views: everything that reads the selection uses FListView's,
    // and it is right in either style.
    FTreeView->setSelectionModel(FListView->selectionModel());
    FTreeView->setRootIsDecorated(false);
    FTreeView->setItemsExpandable(false);
    FTreeView->setExpandsOnDoubleClick(false);
    FTreeView->setUniformRowHeights(true);
    FTreeView->setSortingEnabled(true);
    // The details header also holds the sort order that Resort applies to the shared model, so the
    // list styles use the same order.
    FTreeView->sortByColumn(0, Qt::AscendingOrder);
    FTreeView->header()->setStretchLastSection(false);
    FTreeView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FTreeView->setColumnWidth(1, 90);
    FTreeView->setColumnWidth(2, 110);
    FTreeView->setColumnWidth(3, 140);

    addWidget(FListView);
    addWidget(FTreeView);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(FListView), static_cast<QAbstractItemView *>(FTreeView)}) {
        // Renaming starts only from the platform's edit key, because double click opens the item
        // instead.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // Both views are filtered here so Enter can be turned into this widget's signals.
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, &TKvFileListView::Activate);
    }
    connect(FListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TKvFileListView::Change);
    connect(FListView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TKvFileListView::Change);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        // directoryLoaded also arrives for other folders the model loads, such as parents; QDir
        // equality limits it to the folder shown.
        if (QDir(path) == QDir(FFolder)) {
            FListed = true;
            MarkFirst();
            emit Change();
        }
    });
    SetViewStyle(2);
}

QString TKvFileListView::FolderError(const QString &path)
{
    const QFileInfo info(path);
    // The empty path is checked first so "" never stands for the working folder. Listing needs
    // both read and execute rights.
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("文件夹“%1”不存在").arg(path);
    if (!info.isDir())
        return QStringLiteral("“%1”不是文件夹").arg(path);
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("没有读取文件夹“%1”的权限").arg(path);
    return {};
}

QString TKvFileListView::NearestFolder(const QString &path)
{
    QString dir = QDir::cleanPath(QDir(path).absolutePath());
    // Walks upward until a usable folder is found: for "/a/b/c" with c missing and b present, the
    // result is "/a/b". When even the root fails, its parent equals itself and the result is "".
    while (!FolderError(dir).isEmpty()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            return {};
        dir = up;
    }
    return dir;
}

void TKvFileListView::SetFolder(const QString &path)
{
    // Normalising makes "/tmp/" and "/tmp" the same folder, so reopening the shown folder emits no
    // PathChange.
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (folder == FFolder)
        return;
    FFolder = folder;
    // Stays false until directoryLoaded arrives for this folder; WaitForListing waits on it.
    FListed = false;
    const QModelIndex root = FModel->setRootPath(folder);
    FListView->setRootIndex(root);
    FTreeView->setRootIndex(root);
    // Old indexes belong to the previous folder, so the selection is cleared rather than carried
    // over.
    FListView->selectionModel()->clear();
    emit PathChange();
}

void TKvFileListView::Refresh()
{
    // A path the model knows is re-read by the watcher; this makes sure a new entry is there at once.
    for (const QFileInfo &info : QDir(FFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        FModel->index(info.filePath());
}

QModelIndex TKvFileListView::RootIndex() const { return FModel->index(FFolder); }

void TKvFileListView::UpdateFilter()
{
    // Folders are always listed so navigation works in file mode, and "." and ".." never appear.
    QDir::Filters filters = QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot;
    if (!FFoldersOnly)
        filters |= QDir::Files;
    if (FShowHidden)
        filters |= QDir::Hidden;
    FModel->setFilter(filters);
}

void TKvFileListView::SetMasks(const QStringList &masks)
{
    FModel->setNameFilters(masks);
    Resort();
}

void TKvFileListView::Resort()
{
    // The model would filter and sort on a timer; the list shows the result at once instead.
    FModel->sort(FTreeView->header()->sortIndicatorSection(), FTreeView->header()->sortIndicatorOrder());
}

QStringList TKvFileListView::Masks() const { return FModel->nameFilters(); }

void TKvFileListView::SetShowHidden(bool on)
{
    FShowHidden = on;
    UpdateFilter();
}

void TKvFileListView::SetFoldersOnly(bool on)
{
    FFoldersOnly = on;
    UpdateFilter();
}

void TKvFileListView::SetMultiSelection(bool on)
{
    const auto mode = on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    FListView->setSelectionMode(mode);
    FTreeView->setSelectionMode(mode);
}

void TKvFileListView::SetViewStyle(int style)
{
    // An out-of-range style is ignored and the previous one stays.
    if (style < 0 || style > 3)
        return;
    FViewStyle = style;
    // Details only switches the page; the list view keeps its last settings.
    if (style == 3) {
        setCurrentWidget(FTreeView);
        return;
    }
    if (style == 0) {
        FListView->setViewMode(QListView::IconMode);
        FListView->setIconSize(QSize(32, 32));
        FListView->setGridSize(QSize(84, 66));
        FListView->setWordWrap(true);
    } else {
        FListView->setViewMode(QListView::ListMode);
        FListView->setIconSize(QSize(16, 16));
        FListView->setGridSize(QSize());
        FListView->setWordWrap(false);
        // Small icons run in rows; list runs down in columns that wrap to the width.
        FListView->setFlow(style == 1 ? QListView::LeftToRight : QListView::TopToBottom);
        FListView->setSpacing(style == 1 ? 4 : 1);
    }
    // Set again after the mode change so every list style ends with fixed items that wrap and
    // re-lay out on resize.
    FListView->setMovement(QListView::Static);
    FListView->setResizeMode(QListView::Adjust);
    FListView->setWrapping(true);
    setCurrentWidget(FListView);
}

QAbstractItemView *TKvFileListView::CurrentView() const
{
    return FViewStyle == 3 ? static_cast<QAbstractItemView *>(FTreeView) : FListView;
}

int TKvFileListView::ItemCount() const { return FModel->rowCount(RootIndex()); }

QStringList TKvFileListView::ItemNames() const
{
    QStringList names;
    const QModelIndex root = RootIndex();
    for (int row = 0; row < FModel->rowCount(root); ++row)
        names << FModel->fileName(FModel->index(row, 0, root));
    return names;
}

QString TKvFileListView::SelectedPath() const
{
    const QItemSelectionModel *sel = FListView->selectionModel();
    const QModelIndex current = sel->currentIndex();
    // The current index alone does not count: MarkFirst sets a current row without selecting it,
    // and that row must not read as a choice.
    if (!current.isValid() || !sel->isRowSelected(current.row(), current.parent()))
        return {};
    return FModel->filePath(current.siblingAtColumn(0));
}

bool TKvFileListView::SelectedIsFolder() const
{
    const QString path = SelectedPath();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QStringList TKvFileListView::SelectedFiles() const
{
    QModelIndexList rows = FListView->selectionModel()->selectedRows(0);
    // selectedRows comes in the order items were selected, so it is re-sorted into list order.
    // Folders are then left out.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList files;
    for (const QModelIndex &index : rows)
        if (!FModel->isDir(index))
            files << FModel->filePath(index);
    return files;
}

QModelIndex TKvFileListView::IndexOfName(const QString &name) const
{
    const QModelIndex root = RootIndex();
    // Linear scan over the rows already loaded, with an exact, case-sensitive match on the file
    // name.
    for (int row = 0; row < FModel->rowCount(root); ++row) {
        const QModelIndex index = FModel->index(row, 0, root);
        if (FModel->fileName(index) == name)
            return index;
    }
    return {};
}

bool TKvFileListView::SelectName(const QString &name)
{
    const QModelIndex index = IndexOfName(name);
    if (!index.isValid())
        return false;
    FListView->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    CurrentView()->scrollTo(index);
    return true;
}

bool TKvFileListView::EditName(const QString &name)
{
    const QString path = QDir(FFolder).filePath(name);
    // Asking the model for the path brings in an entry that was just created, so it can be found
    // before the watcher reports it.
    if (QFileInfo::exists(path))
        FModel->index(path);
    if (!SelectName(name))
        return false;
    CurrentView()->setFocus();
    CurrentView()->edit(IndexOfName(name));
    return true;
}

void TKvFileListView::MarkFirst()
{
    const QModelIndex root = RootIndex();
    QItemSelectionModel *sel = FListView->selectionModel();
    // NoUpdate sets the keyboard start at the first row without selecting it, and only when there
    // is no current item yet.
    if (FModel->rowCount(root) > 0 && !sel->currentIndex().isValid())
        sel->setCurrentIndex(FModel->index(0, 0, root), QItemSelectionModel::NoUpdate);
}

bool TKvFileListView::WaitForListing(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each pass ends after 10 ms or on directoryLoaded; the loop is destroyed with its connection,
    // so nothing piles up. Resort afterwards leaves the rows sorted when this returns; the result
    // says whether the listing finished in time.
    while (!FListed && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        connect(FModel, &QFileSystemModel::directoryLoaded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Resort();
    return FListed;
}

void TKvFileListView::Activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The index may come from any details column, so the path is taken from column 0.
    const QString path = FModel->filePath(index.siblingAtColumn(0));
    if (FModel->isDir(index))
        emit FolderOpenRequest(path);
    else
        emit FileDblClick();
}

bool TKvFileListView::eventFilter(QObject *watched, QEvent *event)
{
    // Keys of an in-place rename go to its editor, so only the list's own Enter arrives here.
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractItemView *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (SelectedIsFolder())
                emit FolderOpenRequest(SelectedPath());
            else
                emit EnterPressed();
            // Returning true keeps Enter from the view, so only these signals act on it.
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}
