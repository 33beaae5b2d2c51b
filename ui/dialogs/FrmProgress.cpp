/*
 * Builds the frameless, always-on-top progress window: a label, a gauge from 0 to 100 percent and
 * a hidden Cancel button inside a raised frame, fixed at 313×63. The window is centred on its
 * owner's window, or else on the primary screen. Cancel only sets the main window's
 * CancelRequested flag, which the running job has to check. Key events to the window and its
 * children are swallowed. The destructor clears the global ProgressForm when it points here, so
 * the pointer never outlives the window.
 */
#include "ui/dialogs/FrmProgress.h"

#include "ui/main/KvFormMain.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmProgress *ProgressForm = nullptr;

TFrmProgress::TFrmProgress(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FrmProgress");
    setWindowTitle("进度信息");
    // The window shows without taking activation, so focus stays where the job was started.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto *frame = new QFrame(this);
    frame->setObjectName("ProgressFrame");
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    bsSkinStdLabel1 = new QLabel("进度信息", frame);
    bsSkinStdLabel1->setObjectName("bsSkinStdLabel1");
    bsSkinStdLabel1->setFixedWidth(241);
    bsSkinGauge1 = new QProgressBar(frame);
    bsSkinGauge1->setObjectName("bsSkinGauge1");
    bsSkinGauge1->setRange(0, 100);
    bsSkinGauge1->setValue(0);
    bsSkinGauge1->setTextVisible(true);
    bsSkinGauge1->setFormat("%p%");
    bsSkinGauge1->setAlignment(Qt::AlignCenter);
    bsSkinButton1 = new QPushButton("取消", frame);
    bsSkinButton1->setObjectName("bsSkinButton1");
    bsSkinButton1->setAutoDefault(false);
    bsSkinButton1->setFixedWidth(56);
    // Hidden by default; the caller shows it only for jobs that can stop.
    bsSkinButton1->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(bsSkinStdLabel1);
    top->addStretch();
    top->addWidget(bsSkinButton1);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(10, 6, 10, 8);
    inner->setSpacing(6);
    inner->addLayout(top);
    inner->addWidget(bsSkinGauge1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // Every child gets this filter, so key events are caught in eventFilter before any control
    // handles them.
    for (QWidget *w : {static_cast<QWidget *>(bsSkinStdLabel1), static_cast<QWidget *>(bsSkinGauge1),
                       static_cast<QWidget *>(bsSkinButton1), static_cast<QWidget *>(frame)})
        w->installEventFilter(this);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmProgress::bsSkinButton1Click);

    setFixedSize(313, 63);
    const QWidget *centre = owner ? owner->window() : nullptr;
    // The owner's window is used only when it is visible. With no screen either, the rect
    // (0,0,313,63) has the same centre as the widget's rect, (156,31), so the move goes to (0,0).
    const QRect area = centre && centre->isVisible()      ? centre->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 313, 63);
    move(area.center() - rect().center());
}

TFrmProgress::~TFrmProgress()
{
    // The pointer is cleared only if it still names this window, so deleting some other progress
    // window leaves the current one registered.
    if (ProgressForm == this)
        ProgressForm = nullptr;
}

void TFrmProgress::bsSkinButton1Click()
{
    // Without a main window the click does nothing.
    if (TKvFormMain *form = KvFormMain())
        form->CancelRequested = true;
}

bool TFrmProgress::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Accepting ShortcutOverride claims the key for the control, so shortcuts do not fire from
        // here. Returning true then drops the key press or release itself.
        event->accept();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Keys that reach the window itself are accepted and do nothing.
void TFrmProgress::keyPressEvent(QKeyEvent *event) { event->accept(); }

// Key releases are treated the same way as presses.
void TFrmProgress::keyReleaseEvent(QKeyEvent *event) { event->accept(); }
