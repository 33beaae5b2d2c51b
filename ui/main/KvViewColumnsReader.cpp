#include "ui/main/KvViewColumnsReader.h"

#include "dac/DbConnection.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteCall.h"
#include "sqlite/LiteConnection.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/editors/KvRunInputGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the worker and the waiting window share; the worker's own connection lives here, so that a read
// left to finish keeps it until its thread ends.
struct TViewRead {
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
    std::unique_ptr<TDbConnection> Own;
    TDbConnection *Connection = nullptr;
    std::vector<std::string> Names;
    bool Failed = false;
    std::string Message;
};

std::mutex g_leftLock;
std::vector<std::thread> g_left;

// While the read goes, closing the window stops it instead: the window's objects are in use.
class TCloseStops : public QObject {
public:
    TCloseStops(QWidget *window, TViewRead &read) : FWindow(window), FRead(read) { window->installEventFilter(this); }
    ~TCloseStops() override { FWindow->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FWindow || event->type() != QEvent::Close)
            return false;
        FRead.Stop = true;
        event->ignore();
        return true;
    }

private:
    QWidget *FWindow;
    TViewRead &FRead;
};

void Read(const std::shared_ptr<TViewRead> &read, const std::string &sql)
{
    sqlite3 *handle = read->Connection->Provider() ? read->Connection->Provider()->SQLiteHandle() : nullptr;
    try {
        TLiteProgress progress(
            handle, [](void *r) { return static_cast<TViewRead *>(r)->Stop.load(); }, read.get());
        read->Names = TKvSqliteTable::ReadColumnNames(*read->Connection, sql);
    } catch (const EAbort &) {
        read->Failed = true; // the connection's handler has shown the engine's message
    } catch (const std::exception &e) {
        read->Failed = true;
        read->Message = e.what();
    }
    read->Done = true;
    // Wakes the waiting window.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

} // namespace

TKvViewRead KvReadViewColumns(TKvSqliteTable &view, QTreeWidget *tree)
{
    TKvSqliteDataBase &db = *view.Owner();
    auto read = std::make_shared<TViewRead>();
    if (!db.IsMemory()) {
        // Its errors come back here: a read the user left must not show one later.
        read->Own = db.Pool()->NewConnection(db.DbFilePath(), db.Password());
        read->Own->OnError = nullptr;
        read->Own->Connect();
        read->Connection = read->Own.get();
    } else {
        read->Connection = &db.LiveConnection();
    }
    const bool canLeave = read->Own != nullptr;
    sqlite3 *ownHandle = canLeave && read->Own->Provider() ? read->Own->Provider()->SQLiteHandle() : nullptr;
    std::thread worker(Read, read, view.ViewColumnsSql());
    {
        TKvRunInputGate gate(tree, [read] { read->Stop = true; });
        gate.SetActivity(QStringLiteral("正在读取视图的字段"));
        TCloseStops closeStops(tree->window(), *read);
        // A read that takes a moment says so, with the button that stops it.
        QProgressDialog box(QStringLiteral("正在读取视图“%1”的字段...").arg(QString::fromStdString(view.TableName())),
                            QStringLiteral("停止"), 0, 0, tree->window());
        box.setObjectName("ViewColumnsProgress");
        box.setWindowTitle(QStringLiteral("读取字段"));
        box.setWindowModality(Qt::WindowModal);
        box.setAutoReset(false);
        box.setAutoClose(false);
        box.setMinimumDuration(INT_MAX);
        box.reset();
        QObject::connect(&box, &QProgressDialog::canceled, &box, [read] { read->Stop = true; });
        QTimer::singleShot(500, &box, [&box, read] {
            if (!read->Done)
                box.show();
        });
        while (!read->Done && !(read->Stop && canLeave))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!read->Done) {
        // Stopped: the engine is asked to stop too, which it heeds only now and then while it prepares;
        // the thread ends on its own, with its own connection.
        InterruptEngine(ownHandle);
        std::lock_guard guard(g_leftLock);
        g_left.push_back(std::move(worker));
        return TKvViewRead::Stopped;
    }
    worker.join();
    if (read->Failed && read->Stop)
        return TKvViewRead::Stopped;
    if (read->Failed) {
        if (!read->Message.empty())
            ShowError(read->Message);
        throw EAbort(read->Message);
    }
    view.PutViewColumns(read->Names);
    return TKvViewRead::Read;
}

void KvWaitForViewReads()
{
    std::vector<std::thread> left;
    {
        std::lock_guard guard(g_leftLock);
        left.swap(g_left);
    }
    for (std::thread &t : left)
        t.join();
}
