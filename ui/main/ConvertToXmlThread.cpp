/*
 * Runs the XML export on a worker thread. run() turns the export's result or exception into an
 * outcome and message. Progress goes back to the GUI thread through a queued self-signal.
 */
#include "ui/main/ConvertToXmlThread.h"

#include "model/KvXmlExport.h"
#include "base/Exception.h"

TConvertToXmlThread::TConvertToXmlThread(TKvSqliteDataBase *database, const std::atomic<bool> &cancel, QObject *owner)
    : QThread(owner), Database(database), FSource(std::make_unique<TKvExportSource>(*database)), FCancel(cancel)
{
    // The object lives on the GUI thread, so the queued call runs SyncProgress there even when
    // emitted from run().
    connect(this, &TConvertToXmlThread::Progressed, this, &TConvertToXmlThread::SyncProgress, Qt::QueuedConnection);
}

// Waiting keeps the QThread from being destroyed while run() is still working.
TConvertToXmlThread::~TConvertToXmlThread() { wait(); }

void TConvertToXmlThread::SyncProgress()
{
    if (OnProgress)
        OnProgress(this, FPercent);
}

void TConvertToXmlThread::run()
{
    // With no file name nothing is written; this counts as cancelled.
    if (FileName.isEmpty()) {
        FOutcome = xoCancelled;
        return;
    }
    try {
        TKvExportEvents events;
        events.Cancelled = [this] { return FCancel.load(); };
        const bool complete = KvExportXmlFile(*FSource, FileName.toStdString(), events, [this](int percent) {
            // The percentage is stored before the signal, so a queued call reads the latest value
            // even if several signals arrive together.
            FPercent = percent;
            emit Progressed();
        });
        FOutcome = complete ? xoDone : xoCancelled;
    } catch (const EAbort &) {
        FOutcome = xoAborted;
    } catch (const std::exception &e) {
        FOutcome = xoFailed;
        FError = QString::fromUtf8(e.what());
    }
    // The connection is the worker's: let it go here, before the GUI thread frees the object.
    FSource.reset();
}
