#include "ui/main/KvViewColumnsReader.h"

#include "dac/DbConnection.h"
#include "model/KvSqliteConPool.h"
#include "model/KvSqliteDataBase.h"
#include "sqlite/LiteBatch.h"
#include "sqlite/LiteCall.h"
#include "sqlite/LiteConnection.h"
#include "ui/KvAppCommonFuncs.h"
#include "ui/editors/KvStoppableWait.h"

#include <QTreeWidget>
#include <atomic>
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
    KvWakeWaitingWindow();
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
    KvWaitStoppable(tree,
                    {QStringLiteral("正在读取视图的字段"),
                     QStringLiteral("正在读取视图“%1”的字段...").arg(QString::fromStdString(view.TableName())),
                     QStringLiteral("读取字段"), QStringLiteral("ViewColumnsProgress")},
                    read->Stop, read->Done, canLeave);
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
