#pragma once
// The program's style: Fusion, whose check box and radio button frames are drawn from the window
// colour; on a dark skin that frame all but vanishes into the window, so it gets a frame in the text
// colour there.
#include <QProxyStyle>

class TKvStyle : public QProxyStyle {
public:
    TKvStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
