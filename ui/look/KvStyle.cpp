/*
 * Fusion draws everything; this proxy changes only two things. The two tool bar extension icons
 * come back as a lazy engine that asks Fusion for the real icon on first use. Check and radio
 * indicators on a dark window get an extra outline drawn over Fusion's.
 */
#include "ui/look/KvStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <functional>
#include <optional>

namespace {

// An icon made by its maker when it is first asked about, then answering as that icon.
class TLateIconEngine : public QIconEngine {
public:
    explicit TLateIconEngine(std::function<QIcon()> make) : FMake(std::move(make)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The engine is asked in device pixels; the icon wants a logical size plus a ratio, so a
        // 48x48 request at scale 2 becomes 24x24 at ratio 2.
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // The copy keeps the maker and any icon already made; if none was made yet, the clone makes
    // its own.
    QIconEngine *clone() const override { return new TLateIconEngine(*this); }
    QString key() const override { return QStringLiteral("KvLateIcon"); }
    bool isNull() override { return Icon().isNull(); }

private:
    // The optional tells "not made yet" apart from "made but null", so a maker that yields an
    // empty icon is still called once only.
    const QIcon &Icon()
    {
        if (!FIcon)
            FIcon = FMake();
        return *FIcon;
    }

    std::function<QIcon()> FMake;
    std::optional<QIcon> FIcon;
};

} // namespace

TKvStyle::TKvStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

QIcon TKvStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The arrow's direction is the one asked for now; the style takes it from the option, or from the
    // application without one.
    QStyleOption direction;
    direction.direction = option ? option->direction : QGuiApplication::layoutDirection();
    // The icon can outlive the style, for example when another style replaces it; then the guarded
    // pointer is null and the icon turns empty instead of calling into a freed style.
    const QPointer<const TKvStyle> self(this);
    return QIcon(new TLateIconEngine([self, standardIcon, direction] {
        // The qualified call skips this override; a virtual call would hand back another lazy icon
        // instead of the image.
        return self ? self->QProxyStyle::standardIcon(standardIcon, &direction, nullptr) : QIcon();
    }));
}

void TKvStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
    if (!box && element != PE_IndicatorRadioButton)
        return;
    // A light window shows Fusion's frame well; a dark one needs a lighter frame.
    if (option->palette.window().color().lightness() >= 128)
        return;
    QColor frame = option->palette.text().color();
    frame.setAlpha(option->state & State_Enabled ? 170 : 90);
    painter->save();
    // Antialiasing is used only for the circle, so the square's straight edges stay sharp.
    painter->setRenderHint(QPainter::Antialiasing, !box);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    // The half-pixel shift puts the 1-pixel pen on pixel centres. A 13x13 rect becomes 0.5..11.5,
    // so the stroke stays inside pixels 0..12.
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5);
    if (box)
        painter->drawRect(r);
    else
        painter->drawEllipse(r);
    painter->restore();
}
