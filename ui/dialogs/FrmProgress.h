#pragma once
// The small progress window of long jobs (backup, restore, exports): one line of text, a gauge in
// percent and, for jobs that can stop, a Cancel button. Frameless, on top, never modal; keys never
// reach its controls. The caller creates it, keeps it in ProgressForm, feeds the gauge and frees it.
//
//   auto *progress = new TFrmProgress(KvFormMain());
//   ProgressForm = progress;
//   KvFormMain()->CancelRequested = false;
//   progress->bsSkinButton1->show();           // only when the job can be cancelled
//   progress->bsSkinGauge1->setValue(0);
//   progress->bsSkinStdLabel1->setText("正在导出...");
//   progress->show();
//   ... ProgressForm->bsSkinGauge1->setValue(percent); QCoreApplication::processEvents(); ...
//   delete progress;                           // ProgressForm is nullptr again
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TFrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TFrmProgress(QWidget *owner = nullptr);
    ~TFrmProgress() override;

    // Cancel: asks the running job to stop (the main window's CancelRequested); the window stays.
    void bsSkinButton1Click();

    QLabel *bsSkinStdLabel1;
    QProgressBar *bsSkinGauge1;
    QPushButton *bsSkinButton1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

// The one progress window in use, or nullptr.
extern TFrmProgress *ProgressForm;
