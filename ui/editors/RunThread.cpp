/*
 * Carries one SQL run of an editor frame, either on this thread or as a blocking call into the GUI
 * thread, then queues OnRunDone to the frame.
 */
#include "ui/editors/RunThread.h"

#include "ui/editors/FrameSqlEditor.h"

TRunThread::TRunThread(TFrameSqlEditor *frame, bool inMainThread) : Frame(frame), FInMainThread(inMainThread)
{
    connect(this, &QThread::finished, frame, [frame] { frame->OnRunDone(); }, Qt::QueuedConnection);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TRunThread::run()
{
    if (FInMainThread)
        QMetaObject::invokeMethod(Frame, [f = Frame] { f->RunInMainThread(); }, Qt::BlockingQueuedConnection);
    else
        Frame->RunInWorker();
}
