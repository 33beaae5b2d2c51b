#pragma once
// The file dialog's list: one folder's folders and files over QFileSystemModel, shown in one of four
// view styles (0 large icons, 1 small icons, 2 list, 3 details). The folder is read in the background;
// the list fills as the entries arrive.
#include <QStackedWidget>
#include <QStringList>

class QAbstractItemView;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QTreeView;

class TKvFileListView : public QStackedWidget {
    Q_OBJECT
public:
    explicit TKvFileListView(QWidget *parent = nullptr);

    // The folder shown: an absolute path without a trailing "/" ("/" for the root).
    QString Folder() const { return FFolder; }
    // Why a folder cannot be shown ("" when it can): missing, not a folder, or not readable.
    static QString FolderError(const QString &path);
    // The folder itself when it can be shown, else its nearest parent that can; "" when none can.
    static QString NearestFolder(const QString &path);
    // Shows a folder the caller has checked; emits PathChange when it differs from the one shown.
    void SetFolder(const QString &path);
    void Refresh();

    void SetMasks(const QStringList &masks);
    QStringList Masks() const;
    void SetShowHidden(bool on);
    // Lists folders only (choosing a folder).
    void SetFoldersOnly(bool on);
    void SetMultiSelection(bool on);
    int ViewStyle() const { return FViewStyle; }
    void SetViewStyle(int style);

    // The entries of the folder shown, in list order, and how many there are (so far).
    int ItemCount() const;
    QStringList ItemNames() const;
    // The full path of the current item when it is selected, else "".
    QString SelectedPath() const;
    bool SelectedIsFolder() const;
    // The full paths of the selected files (not folders), in list order.
    QStringList SelectedFiles() const;
    // Selects the entry of that name; false when the list has none.
    bool SelectName(const QString &name);
    // Makes the entry of that name (adding it at once when it exists on disk) and starts renaming it.
    bool EditName(const QString &name);
    // The focus mark on the first entry, without selecting it.
    void MarkFirst();
    // Waits until the folder shown has been read (tests, and a fresh folder before its first use).
    bool WaitForListing(int timeoutMs = 10000);
    bool Listed() const { return FListed; }

    QAbstractItemView *CurrentView() const;
    QFileSystemModel *Model() const { return FModel; }
    QListView *IconView() const { return FListView; }
    QTreeView *DetailView() const { return FTreeView; }

signals:
    // Another folder is shown.
    void PathChange();
    // The selection or the entries changed.
    void Change();
    // A file was double-clicked (a folder double-clicked is opened by the list itself).
    void FileDblClick();
    // Enter was pressed in the list.
    void EnterPressed();
    // A folder was opened from the list; the owner checks and shows it.
    void FolderOpenRequest(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Activate(const QModelIndex &index);
    QModelIndex RootIndex() const;
    QModelIndex IndexOfName(const QString &name) const;
    void UpdateFilter();
    void Resort();

    QFileSystemModel *FModel;
    QListView *FListView;
    QTreeView *FTreeView;
    QString FFolder;
    int FViewStyle = 2;
    bool FShowHidden = false;
    bool FFoldersOnly = false;
    bool FListed = false;
};
