#pragma once
// The thread of one SQL run. Main-thread mode: the whole run is one blocking call into the GUI thread.
// Worker mode: the statements run here. Either way the frame's OnRunDone follows on the GUI thread, and
// the thread deletes itself afterwards.
#include <QThread>

class TFrameSqlEditor;

class TRunThread : public QThread {
    Q_OBJECT
public:
    TRunThread(TFrameSqlEditor *frame, bool inMainThread);
    TFrameSqlEditor *Frame;

protected:
    void run() override;

private:
    bool FInMainThread;
};
