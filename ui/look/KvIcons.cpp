/*
 * Draws every picture of the program in code, with QPainter on a 24-unit canvas, and hands each
 * one out as a QIcon whose engine draws pixmaps only when a size is first asked for. Tree images
 * are chosen by index through a switch. Toolbar and file dialog pictures are chosen by name
 * through static maps of drawing functions. Each public getter keeps its own static cache, so a
 * picture's engine is made once and later calls return that icon. The pictures are built from
 * shared helpers (cylinder, badge, page, folder, table, lines) and a few shared database colours.
 * An unknown index or name gives a null QIcon, which is not cached.
 */
#include "ui/look/KvIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <iterator>
#include <map>

namespace {

using Draw = std::function<void(QPainter &)>;

// Every picture is drawn on a 24-unit canvas at these sizes, each when it is first wanted: an icon of
// pixmaps at all four, of which a window shows one or two, is then drawn only there. A request is
// answered by an icon of the sizes drawn so far once it holds the size an icon of all four would take
// (the smallest at least as large, else the largest); that icon then picks, scales and tints exactly as
// one of all four does.
class TDrawnIconEngine : public QIconEngine {
public:
    // Only the drawing function is kept here; no pixmap exists until the first request for a size.
    explicit TDrawnIconEngine(Draw draw) : FDraw(std::move(draw)) {}

    // Only Normal/Off pixmaps are ever added, so disabled, active and selected looks are the ones
    // QIcon derives from those pixmaps.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return DrawnFor(size).pixmap(size, mode, state);
    }
    // Requests are made in device pixels. A 16 x 16 rect on a device with ratio 2 asks for 32 x
    // 32, so the 32 side is drawn and then painted back into the 16-unit rect.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        // A painter without a device falls back to the application's ratio.
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    // The matching side is drawn first, so the size reported here agrees with what pixmap() later
    // returns for the same request.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return DrawnFor(size).actualSize(size, mode, state);
    }
    // All four sides are listed even before they are drawn. Other modes and states list none,
    // because no pixmaps are added for them.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (int side : Sides)
                sizes.append(QSize(side, side));
        return sizes;
    }
    // The copy takes the drawing function, the pixmaps drawn so far and the list of their sides,
    // and from then on draws further sides on its own.
    QIconEngine *clone() const override { return new TDrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("KvDrawnIcon"); }
    // The icon counts as not null even while it holds no pixmap yet.
    bool isNull() override { return false; }

private:
    // Kept in ascending order: DrawnFor takes the first side that is large enough.
    static constexpr int Sides[] = {16, 24, 32, 48};

    // Picks the side from areas rather than widths. A 20 x 20 request (400) takes 24 (576). A 30 x
    // 20 request (600) takes 32 (1024). Anything over 48 x 48 (2304) takes 48.
    const QIcon &DrawnFor(const QSize &size)
    {
        // qint64 keeps the product of a large width and height from overflowing int.
        const qint64 wanted = qint64(size.width()) * size.height();
        int side = Sides[std::size(Sides) - 1];
        for (int s : Sides)
            if (qint64(s) * s >= wanted) {
                side = s;
                break;
            }
        // Each side is drawn once; FSides records which sides FDrawn already holds.
        if (!FSides.contains(side)) {
            QPixmap pm(side, side);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // Maps the 24-unit canvas onto the pixmap: a factor of 2/3 at 16 and 2 at 48, so line
            // widths and text scale along with the shapes.
            p.scale(side / 24.0, side / 24.0);
            FDraw(p);
            // The painter must finish before the pixmap is handed to the icon.
            p.end();
            FDrawn.addPixmap(pm);
            FSides.append(side);
        }
        return FDrawn;
    }

    // Draws one picture in 24-unit coordinates onto the painter it is given.
    Draw FDraw;
    // Gathers the pixmaps drawn so far, one per side, all added as Normal/Off.
    QIcon FDrawn;
    // The sides already in FDrawn, in the order they were drawn.
    QList<int> FSides;
};

// The QIcon takes ownership of the new engine.
QIcon Make(const Draw &draw) { return QIcon(new TDrawnIconEngine(draw)); }

// The end ellipses are 28% of the height (5.04 units for an 18-unit cylinder). The body runs from
// half that below the top to half that above the bottom, and closes with the lower half of the
// bottom ellipse. The left-to-right gradient shades it as a round surface.
void Cylinder(QPainter &p, QRectF r, QColor body, QColor top)
{
    const qreal eh = r.height() * 0.28;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + eh / 2);
    path.lineTo(r.left(), r.bottom() - eh / 2);
    path.arcTo(QRectF(r.left(), r.bottom() - eh, r.width(), eh), 180, 180);
    path.lineTo(r.right(), r.top() + eh / 2);
    path.closeSubpath();
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, body.lighter(130));
    g.setColorAt(0.5, body);
    g.setColorAt(1, body.darker(140));
    p.setPen(QPen(body.darker(180), 1));
    p.setBrush(g);
    p.drawPath(path);
    // The top ellipse is drawn over the body path, so it hides the body's upper edge.
    p.setBrush(top);
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), eh));
    p.setPen(QPen(body.darker(150), 0.8));
    p.setBrush(Qt::NoBrush);
    // drawArc takes angles in sixteenths of a degree. This is the lower half of an ellipse a third
    // of the way down, as a band line.
    p.drawArc(QRectF(r.left(), r.top() + r.height() * 0.33, r.width(), eh), 180 * 16, 180 * 16);
}

// The badge is an 11-unit circle in the lower-right corner, centred at (18, 18). The mark is drawn
// with its origin at that centre in a white round-capped pen. save/restore keep that translation
// and pen from leaking into the caller's painter.
void Badge(QPainter &p, QColor color, const Draw &mark)
{
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(color);
    p.drawEllipse(QRectF(12.5, 12.5, 11, 11));
    p.save();
    p.translate(18, 18);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    mark(p);
    p.restore();
}

// Shared colours: blue for open databases and grey for closed ones, each with a lighter top.
const QColor DbBlue(58, 118, 196), DbTop(150, 190, 236), DbGrey(150, 150, 150), DbGreyTop(210, 210, 210);

// The header fills the top quarter, and two lines split the rest into three rows. For r = (2, 4,
// 20, 16) the header ends at y = 8 and the row lines lie at 12 and 16. A centre line below the
// header splits the rows into two columns.
void Table(QPainter &p, QRectF r, QColor head)
{
    p.setPen(QPen(QColor(70, 80, 95), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setBrush(head);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() / 4));
    p.setPen(QPen(QColor(150, 160, 175), 0.8));
    for (int i = 1; i < 3; ++i) {
        const qreal y = r.top() + r.height() / 4 + i * (r.height() * 0.75 / 3);
        p.drawLine(QPointF(r.left() + 1, y), QPointF(r.right() - 1, y));
    }
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() / 4 + 1), QPointF(r.center().x(), r.bottom() - 1));
}

// The back outline with its tab is drawn first; the gradient front panel then covers its lower
// half.
void Folder(QPainter &p)
{
    p.setPen(QPen(QColor(176, 128, 30), 1));
    p.setBrush(QColor(240, 196, 86));
    QPainterPath back;
    back.moveTo(2, 6);
    back.lineTo(9, 6);
    back.lineTo(11, 8);
    back.lineTo(22, 8);
    back.lineTo(22, 20);
    back.lineTo(2, 20);
    back.closeSubpath();
    p.drawPath(back);
    QLinearGradient g(0, 10, 0, 20);
    g.setColorAt(0, QColor(255, 224, 130));
    g.setColorAt(1, QColor(246, 190, 60));
    p.setBrush(g);
    p.drawRect(QRectF(2, 10, 20, 10));
}

// A round bow with a white hole, a shaft to x = 22, and two teeth under its far end.
void Key(QPainter &p)
{
    p.setPen(QPen(QColor(150, 100, 0), 1.2));
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QRectF(2, 6, 10, 10));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(5, 9, 4, 4));
    p.setBrush(QColor(250, 200, 40));
    p.drawRect(QRectF(11, 9.5, 11, 3));
    p.drawRect(QRectF(17, 12.5, 2, 4));
    p.drawRect(QRectF(20, 12.5, 2, 3));
}

void Column(QPainter &p)
{
    p.setPen(QPen(QColor(40, 90, 150), 1));
    p.setBrush(QColor(120, 170, 230));
    p.drawRoundedRect(QRectF(4, 9, 16, 6), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 11, 7, 2));
}

// Outline is the fill colour made darker.
void Bolt(QPainter &p, QColor c)
{
    QPainterPath bolt;
    bolt.moveTo(14, 2);
    bolt.lineTo(5, 13);
    bolt.lineTo(11, 13);
    bolt.lineTo(8, 22);
    bolt.lineTo(19, 9);
    bolt.lineTo(13, 9);
    bolt.closeSubpath();
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(c);
    p.drawPath(bolt);
}

// A sheet whose top-right corner is cut off by 5 units.
void Page(QPainter &p, QRectF r)
{
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - 5, r.top());
    page.lineTo(r.right(), r.top() + 5);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 100, 115), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
}

void Lines(QPainter &p, QRectF r, int n)
{
    p.setPen(QPen(QColor(120, 140, 170), 1.2));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(r.left(), r.top() + i * 3), QPointF(r.right() - (i % 2) * 3, r.top() + i * 3));
}

// redo is undo mirrored about x = 12: translate by 24, then scale x by -1. save/restore undo both
// for the caller.
void Arrow(QPainter &p, bool redo)
{
    p.save();
    if (redo) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(QColor(40, 110, 190), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(6, 10);
    arc.cubicTo(12, 4, 22, 8, 19, 17);
    p.drawPath(arc);
    p.setBrush(QColor(40, 110, 190));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(10, 6), QPointF(5, 13)}));
    p.restore();
}

// Built once on first use; its keys are the only names ToolImage answers.
const std::map<QString, Draw> &ToolPictures()
{
    static const std::map<QString, Draw> pictures = {
        {"regdb",
         [](QPainter &p) {
             Cylinder(p, QRectF(3, 2, 14, 18), DbBlue, DbTop);
             Badge(p, QColor(40, 160, 70), [](QPainter &q) {
                 q.drawLine(QPointF(-3, 0), QPointF(3, 0));
                 q.drawLine(QPointF(0, -3), QPointF(0, 3));
             });
         }},
        {"unregdb",
         [](QPainter &p) {
             Cylinder(p, QRectF(3, 2, 14, 18), DbBlue, DbTop);
             Badge(p, QColor(210, 60, 50), [](QPainter &q) { q.drawLine(QPointF(-3, 0), QPointF(3, 0)); });
         }},
        {"createdb",
         [](QPainter &p) {
             Cylinder(p, QRectF(3, 2, 14, 18), QColor(70, 160, 110), QColor(170, 225, 190));
             Badge(p, QColor(240, 170, 20), [](QPainter &q) {
                 // Four strokes at 0, 45, 90 and 135 degrees make an eight-pointed star.
                 for (int a = 0; a < 180; a += 45) {
                     q.save();
                     q.rotate(a);
                     q.drawLine(QPointF(-3.2, 0), QPointF(3.2, 0));
                     q.restore();
                 }
             });
         }},
        {"closedb",
         [](QPainter &p) {
             Cylinder(p, QRectF(3, 2, 14, 18), DbGrey, DbGreyTop);
             Badge(p, QColor(210, 60, 50), [](QPainter &q) {
                 q.drawLine(QPointF(-2.5, -2.5), QPointF(2.5, 2.5));
                 q.drawLine(QPointF(-2.5, 2.5), QPointF(2.5, -2.5));
             });
         }},
        {"newsql",
         [](QPainter &p) {
             Page(p, QRectF(4, 2, 15, 20));
             // The text goes through the same 24-unit scaling as the shapes, so it grows with the
             // pixmap.
             QFont f("Noto Sans", 5);
             f.setBold(true);
             p.setFont(f);
             p.setPen(QColor(30, 90, 170));
             p.drawText(QRectF(4, 8, 15, 8), Qt::AlignCenter, "SQL");
             Badge(p, QColor(40, 160, 70), [](QPainter &q) {
                 q.drawLine(QPointF(-3, 0), QPointF(3, 0));
                 q.drawLine(QPointF(0, -3), QPointF(0, 3));
             });
         }},
        {"script",
         [](QPainter &p) {
             Page(p, QRectF(4, 2, 15, 20));
             p.setPen(QPen(QColor(120, 60, 150), 1.6, Qt::SolidLine, Qt::RoundCap));
             p.drawPolyline(QPolygonF({QPointF(10, 8), QPointF(7, 11), QPointF(10, 14)}));
             p.drawPolyline(QPolygonF({QPointF(13, 8), QPointF(16, 11), QPointF(13, 14)}));
             Lines(p, QRectF(7, 17, 9, 3), 1);
         }},
        {"opensql",
         [](QPainter &p) {
             Folder(p);
             p.setPen(QPen(QColor(30, 90, 170), 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(12, 17), QPointF(12, 11));
             p.drawPolyline(QPolygonF({QPointF(9, 14), QPointF(12, 11), QPointF(15, 14)}));
         }},
        {"savesql",
         [](QPainter &p) {
             p.setPen(QPen(QColor(30, 60, 110), 1));
             p.setBrush(QColor(60, 110, 190));
             p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(6, 3, 12, 7));
             p.setBrush(QColor(200, 210, 225));
             p.drawRect(QRectF(7, 14, 10, 7));
             p.setBrush(QColor(60, 110, 190));
             p.drawRect(QRectF(14, 4, 2, 5));
         }},
        {"dbinfo",
         [](QPainter &p) {
             Cylinder(p, QRectF(3, 2, 14, 18), DbBlue, DbTop);
             Badge(p, QColor(30, 120, 200), [](QPainter &q) {
                 q.drawPoint(QPointF(0, -2.6));
                 q.drawLine(QPointF(0, 0), QPointF(0, 3));
             });
         }},
        {"analyse",
         [](QPainter &p) {
             Page(p, QRectF(3, 2, 14, 19));
             Lines(p, QRectF(6, 7, 8, 10), 4);
             Badge(p, QColor(40, 160, 70), [](QPainter &q) {
                 q.drawPolyline(QPolygonF({QPointF(-3, 0), QPointF(-1, 2.5), QPointF(3, -2.5)}));
             });
         }},
        {"run",
         [](QPainter &p) {
             p.setPen(QPen(QColor(20, 120, 50), 1));
             QLinearGradient g(0, 4, 0, 20);
             g.setColorAt(0, QColor(110, 210, 120));
             g.setColorAt(1, QColor(30, 150, 60));
             p.setBrush(g);
             p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12), QPointF(6, 21)}));
         }},
        {"stop",
         [](QPainter &p) {
             p.setPen(QPen(QColor(140, 30, 30), 1));
             p.setBrush(QColor(215, 60, 50));
             p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
         }},
        {"search",
         [](QPainter &p) {
             p.setPen(QPen(QColor(60, 70, 90), 2.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(14, 14), QPointF(20, 20));
             p.setPen(QPen(QColor(60, 70, 90), 1.6));
             p.setBrush(QColor(200, 225, 250));
             p.drawEllipse(QRectF(3, 3, 13, 13));
         }},
        {"cut",
         [](QPainter &p) {
             p.setPen(QPen(QColor(80, 90, 100), 1.6));
             p.drawLine(QPointF(8, 3), QPointF(15, 15));
             p.drawLine(QPointF(16, 3), QPointF(9, 15));
             p.setBrush(Qt::white);
             p.setPen(QPen(QColor(200, 50, 50), 1.8));
             p.drawEllipse(QRectF(4, 14, 6, 6));
             p.drawEllipse(QRectF(14, 14, 6, 6));
         }},
        {"copy",
         [](QPainter &p) {
             Page(p, QRectF(3, 2, 12, 15));
             Page(p, QRectF(9, 7, 12, 15));
             Lines(p, QRectF(11, 12, 7, 8), 3);
         }},
        {"paste",
         [](QPainter &p) {
             p.setPen(QPen(QColor(120, 80, 30), 1));
             p.setBrush(QColor(200, 150, 80));
             p.drawRoundedRect(QRectF(3, 4, 15, 18), 2, 2);
             p.setBrush(QColor(180, 185, 195));
             p.drawRect(QRectF(7, 2, 7, 4));
             Page(p, QRectF(10, 9, 11, 13));
         }},
        {"undo", [](QPainter &p) { Arrow(p, false); }},
        {"redo", [](QPainter &p) { Arrow(p, true); }},
        {"panel",
         [](QPainter &p) {
             p.setPen(QPen(QColor(70, 80, 95), 1));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3, 3, 18, 18));
             p.setBrush(QColor(90, 140, 210));
             p.drawRect(QRectF(3, 14, 18, 7));
         }},
    };
    return pictures;
}

} // namespace

// Cached per index. An index outside the enumeration returns a null icon before anything is
// cached.
QIcon TreeImage(int index)
{
    static std::map<int, QIcon> cache;
    if (auto it = cache.find(index); it != cache.end())
        return it->second;
    Draw draw;
    switch (index) {
    case ImgRoot:
        draw = [](QPainter &p) {
            Cylinder(p, QRectF(2, 7, 10, 14), DbBlue, DbTop);
            Cylinder(p, QRectF(12, 3, 10, 14), QColor(70, 160, 110), QColor(170, 225, 190));
        };
        break;
    case ImgDbOpen:
        draw = [](QPainter &p) { Cylinder(p, QRectF(4, 2, 16, 20), DbBlue, DbTop); };
        break;
    case ImgFolder:
        // The plain helper functions already fit Draw, so they are stored directly.
        draw = Folder;
        break;
    case ImgKeyColumn:
        draw = Key;
        break;
    case ImgColumn:
        draw = Column;
        break;
    case ImgTable:
        draw = [](QPainter &p) { Table(p, QRectF(2, 4, 20, 16), QColor(70, 130, 210)); };
        break;
    case ImgIndex:
        draw = [](QPainter &p) {
            Lines(p, QRectF(3, 6, 11, 12), 5);
            p.setPen(QPen(QColor(200, 110, 20), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(18, 4), QPointF(18, 19));
            p.drawPolyline(QPolygonF({QPointF(15, 16), QPointF(18, 20), QPointF(21, 16)}));
        };
        break;
    case ImgView:
        draw = [](QPainter &p) {
            Table(p, QRectF(2, 4, 20, 16), QColor(60, 160, 100));
            p.setPen(QPen(QColor(30, 90, 60), 1.2));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(9, 11, 10, 7));
            p.setBrush(QColor(30, 90, 60));
            p.drawEllipse(QRectF(12.5, 13, 3, 3));
        };
        break;
    case ImgTrigger:
        draw = [](QPainter &p) { Bolt(p, QColor(245, 160, 30)); };
        break;
    case ImgDbClosed:
        draw = [](QPainter &p) { Cylinder(p, QRectF(4, 2, 16, 20), DbGrey, DbGreyTop); };
        break;
    default:
        return QIcon();
    }
    // Stores the new icon and returns it in one step; later calls for this index return the cached
    // copy.
    return cache[index] = Make(draw);
}

QIcon ToolImage(const QString &name)
{
    static std::map<QString, QIcon> cache;
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    const auto &pictures = ToolPictures();
    const auto p = pictures.find(name);
    // An unknown name returns a null icon and is not cached, so each such request searches the map
    // again.
    return p == pictures.end() ? QIcon() : cache[name] = Make(p->second);
}

QIcon AppIcon()
{
    // Made once, on the first call.
    static const QIcon icon = Make([](QPainter &p) {
        Cylinder(p, QRectF(3, 1, 18, 22), QColor(176, 69, 127), QColor(236, 180, 210));
        QFont f("Noto Sans", 8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 7, 18, 14), Qt::AlignCenter, "O");
    });
    return icon;
}

namespace {

// A dark bezel around a screen of the given colour, on a neck and a foot.
void Monitor(QPainter &p, QColor screen)
{
    p.setPen(QPen(QColor(60, 70, 85), 1));
    p.setBrush(QColor(90, 100, 115));
    p.drawRoundedRect(QRectF(2, 3, 20, 14), 1.5, 1.5);
    p.setBrush(screen);
    p.drawRect(QRectF(4, 5, 16, 10));
    p.setBrush(QColor(120, 130, 145));
    p.drawRect(QRectF(10, 17, 4, 3));
    p.drawRoundedRect(QRectF(6, 20, 12, 2), 1, 1);
}

// Built once on first use; its keys are the only names FileDialogImage answers.
const std::map<QString, Draw> &FileDialogPictures()
{
    static const std::map<QString, Draw> pictures = {
        {"folder", Folder},
        {"file", [](QPainter &p) { Page(p, QRectF(5, 2, 14, 20)); }},
        {"database", [](QPainter &p) { Cylinder(p, QRectF(5, 3, 14, 18), DbBlue, DbTop); }},
        {"home",
         [](QPainter &p) {
             p.setPen(QPen(QColor(120, 60, 30), 1));
             p.setBrush(QColor(200, 80, 50));
             p.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(23, 12), QPointF(1, 12)}));
             p.setBrush(QColor(245, 230, 200));
             p.drawRect(QRectF(4, 12, 16, 10));
             p.setBrush(QColor(140, 90, 50));
             p.drawRect(QRectF(10, 15, 4, 7));
         }},
        {"desktop", [](QPainter &p) { Monitor(p, QColor(80, 150, 220)); }},
        {"documents",
         [](QPainter &p) {
             Folder(p);
             Page(p, QRectF(7, 3, 11, 12));
             Lines(p, QRectF(9, 7, 7, 6), 2);
         }},
        {"computer",
         [](QPainter &p) {
             Monitor(p, QColor(40, 110, 90));
             p.setPen(QPen(QColor(200, 240, 220), 1));
             p.drawLine(QPointF(6, 8), QPointF(12, 8));
         }},
        {"volumes",
         [](QPainter &p) {
             p.setPen(QPen(QColor(70, 75, 85), 1));
             QLinearGradient g(0, 7, 0, 19);
             g.setColorAt(0, QColor(215, 218, 225));
             g.setColorAt(1, QColor(150, 155, 165));
             p.setBrush(g);
             p.drawRoundedRect(QRectF(2, 7, 20, 12), 2, 2);
             p.setBrush(QColor(60, 200, 90));
             p.drawEllipse(QRectF(17, 14, 3, 3));
             p.setPen(QPen(QColor(110, 115, 125), 1));
             p.drawLine(QPointF(5, 15.5), QPointF(14, 15.5));
         }},
    };
    return pictures;
}

} // namespace

QIcon FileDialogImage(const QString &name)
{
    static std::map<QString, QIcon> cache;
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    const auto &pictures = FileDialogPictures();
    const auto p = pictures.find(name);
    // Same scheme as ToolImage: only found names are cached.
    return p == pictures.end() ? QIcon() : cache[name] = Make(p->second);
}
