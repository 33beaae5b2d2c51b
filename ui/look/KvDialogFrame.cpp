#include "ui/look/KvDialogFrame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <algorithm>
#include <QEvent>
#include <QMainWindow>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>

namespace {
// The window a dialog belongs to: its parent's window, else the active one, else the main window.
QWidget *AnchorOf(QWidget &dialog)
{
    QWidget *anchor = dialog.parentWidget() ? dialog.parentWidget()->window() : QApplication::activeWindow();
    if (anchor == &dialog)
        anchor = nullptr;
    if (!anchor)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QMainWindow *>(w))
                anchor = w;
    return anchor;
}
// The place nearest to topLeft where a frame of that size lies inside the work area; one larger than
// the area keeps its top-left corner, and so its title bar, in it.
QPoint Inside(const QRect &work, QPoint topLeft, const QSize &size)
{
    topLeft.setX(std::clamp(topLeft.x(), work.left(), std::max(work.left(), work.x() + work.width() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), work.top(), std::max(work.top(), work.y() + work.height() - size.height())));
    return topLeft;
}

void Centre(QWidget &dialog, const QSize &size)
{
    QWidget *anchor = AnchorOf(dialog);
    const QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = anchor ? anchor->frameGeometry() : screen ? screen->availableGeometry() : QRect();
    if (area.isEmpty())
        return;
    const QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // Never past the work area's edges, so the title bar stays reachable.
    dialog.move(screen ? Inside(screen->availableGeometry(), topLeft, size) : topLeft);
}

// A box lays itself out when shown: centre it again on its final size, once.
class TCentreOnShow : public QObject {
public:
    explicit TCentreOnShow(QWidget &dialog) : QObject(&dialog), FDialog(dialog) { dialog.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            FDialog.removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    Centre(FDialog, FDialog.size());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget &FDialog;
};
} // namespace

Qt::WindowFlags KvDialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

void KvPrepareDialogFrame(QWidget &dialog)
{
    if (!dialog.isVisible()) {
        const Qt::WindowFlags kept = dialog.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        dialog.setWindowFlags(KvDialogFlags() | kept);
    }
    const QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
    Centre(dialog, size);
    new TCentreOnShow(dialog);
}

void KvKeepOnScreen(QWidget &dialog)
{
    const QScreen *screen = dialog.screen();
    if (!dialog.isVisible() || !screen)
        return;
    // A window's position is that of its frame.
    const QRect frame = dialog.frameGeometry();
    const QPoint topLeft = Inside(screen->availableGeometry(), frame.topLeft(), frame.size());
    if (topLeft != frame.topLeft())
        dialog.move(topLeft);
}

int KvTitleRoom(const QString &title)
{
    // The title bar's font is the window manager's: the application's, bold and a size larger, is
    // taken to be no narrower. The icon and up to three buttons take some 140 pixels beside it.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    return std::max(220, QFontMetrics(font).horizontalAdvance(title) + 140);
}

void KvMakeRoomForTitle(QMessageBox &box)
{
    // The box lays itself out anew when shown; its button row, which spans the box, keeps its width.
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setMinimumWidth(KvTitleRoom(box.windowTitle()));
}
