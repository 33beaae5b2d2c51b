#pragma once
// The program's style: Fusion, whose check box and radio button frames are drawn from the window
// colour; on a dark skin that frame all but vanishes into the window, so it gets a frame in the text
// colour there. The tool bars' and the menu bar's overflow arrows are read from their image files only
// when first drawn: reading them at once loads Qt's image plug-ins while the window is made.
#include <QProxyStyle>

class TKvStyle : public QProxyStyle {
public:
    TKvStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
