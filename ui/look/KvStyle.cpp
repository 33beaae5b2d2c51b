#include "ui/look/KvStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

TKvStyle::TKvStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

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
    painter->setRenderHint(QPainter::Antialiasing, !box);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5);
    if (box)
        painter->drawRect(r);
    else
        painter->drawEllipse(r);
    painter->restore();
}
