#pragma once
// The XML export's worker: reads every user table through a connection of its own and writes the file
// (model/KvXmlExport). Progress goes to the GUI thread queued, never blocking, so the GUI thread may wait
// for the worker (closing the main window does). The worker never touches model objects: the table list
// is a snapshot taken when it is made.
#include "model/KvExportSource.h"
#include "model/KvObject.h"
#include "model/KvSqliteDataBase.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class TConvertToXmlThread : public QThread {
    Q_OBJECT
public:
    enum TOutcome { xoDone, xoCancelled, xoAborted, xoFailed };

    // Takes the table list and opens the connection (raises EAbort after the connection's error box
    // when the file cannot be opened). cancel is looked at before each table and each record.
    TConvertToXmlThread(TKvSqliteDataBase *database, const std::atomic<bool> &cancel, QObject *owner = nullptr);
    ~TConvertToXmlThread() override;

    TKvHandle<TKvSqliteDataBase> Database;
    QString FileName;
    int Percent() const { return FPercent; }
    // On the GUI thread, with the latest percentage.
    std::function<void(QObject *sender, int value)> OnProgress;

    // After the thread has finished: what became of the export; the reason when it failed. An engine
    // error (xoAborted) has been shown by the connection's error box already.
    TOutcome Outcome() const { return FOutcome; }
    QString Error() const { return FError; }

    // GUI thread: raises OnProgress with Percent.
    void SyncProgress();

signals:
    void Progressed();

protected:
    void run() override;

private:
    std::unique_ptr<TKvExportSource> FSource;
    const std::atomic<bool> &FCancel;
    std::atomic<int> FPercent{0};
    TOutcome FOutcome = xoFailed;
    QString FError;
};
