/*
 * Maps a ball's colour index to one of twelve outlines and builds it as a painter path scaled to
 * the caller's box, or gives its spoken name. Both public functions pick the shape through
 * shape_of(), so the drawing and the name of a ball agree. Nothing is cached or shared: each call
 * builds its path anew, with measures taken as fractions of the box.
 */
#include "widgets/ball_marks.h"

#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace ball_marks {

namespace {

// The order here carries no meaning, since SHAPES alone assigns shapes to colours: index 10 is
// Frame and 11 is TwoDots, the reverse of their order here.
enum class Shape { Circle, Square, Triangle, Diamond, Plus, Cross, Star, Ring, DownTriangle, Bar, TwoDots, Frame };

// In colour-index order. Colours that colour-blind players most often
// confuse get outlines that differ most: the reds, oranges, yellows and
// greens (0, 2, 3, 5, 9) circle, triangle, diamond, cross and bar; the
// blues and violets (1, 4, 6, 11) square, plus, star and two dots; the
// pinks (7, 8, 10) ring, down triangle and frame.
constexpr std::array<Shape, COUNT> SHAPES{Shape::Circle, Shape::Square,       Shape::Triangle, Shape::Diamond,
                                          Shape::Plus,   Shape::Cross,        Shape::Star,     Shape::Ring,
                                          Shape::DownTriangle, Shape::Bar,    Shape::Frame,    Shape::TwoDots};

// The remainder in C++ takes the sign of the dividend, so COUNT is added and the remainder taken
// again to keep the index in range: -1 gives -1, then 11, TwoDots; 14 gives 2, Triangle.
Shape shape_of(int ball) { return SHAPES[std::size_t(((ball % COUNT) + COUNT) % COUNT)]; }

// Ten points, 36 degrees apart, alternate between the outer and inner radius, starting straight up
// because y grows downwards. A box 20 wide gives radii of 10 and 4.5. The height only affects the
// centre, so the star fits a square box.
QPolygonF star(const QRectF &box) {
    QPolygonF points;
    const QPointF centre = box.center();
    const double outer = box.width() / 2.0;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double angle = -std::numbers::pi / 2.0 + i * std::numbers::pi / 5.0;
        const double radius = i % 2 == 0 ? outer : inner;
        points << centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    }
    return points;
}

}  // namespace

QPainterPath path(int ball, const QRectF &box) {
    QPainterPath p;
    // Ring and Frame rely on this rule: a point inside both of their contours counts as crossed
    // twice and stays empty.
    p.setFillRule(Qt::OddEvenFill);
    const double w = box.width();
    const double h = box.height();
    const QPointF c = box.center();
    // Arms of the plus and the cross, and the hollow marks' wall.
    const double arm = w * 0.34;
    switch (shape_of(ball)) {
    case Shape::Circle:
        p.addEllipse(box.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1));
        break;
    case Shape::Square:
        p.addRect(box.adjusted(w * 0.12, h * 0.12, -w * 0.12, -h * 0.12));
        break;
    case Shape::Triangle:
        // The first point is repeated at the end because addPolygon() does not close the outline
        // by itself; a stroked edge would otherwise lack one side.
        p.addPolygon(QPolygonF{{c.x(), box.top()}, {box.right(), box.bottom() - h * 0.08},
                               {box.left(), box.bottom() - h * 0.08}, {c.x(), box.top()}});
        break;
    case Shape::Diamond:
        p.addPolygon(QPolygonF{{c.x(), box.top()}, {box.right(), c.y()}, {c.x(), box.bottom()}, {box.left(), c.y()},
                               {c.x(), box.top()}});
        break;
    case Shape::Plus: {
        QPainterPath across;
        across.addRect(QRectF(box.left(), c.y() - arm / 2, w, arm));
        QPainterPath down;
        down.addRect(QRectF(c.x() - arm / 2, box.top(), arm, h));
        // The two bars are merged into one outline. Added as separate rectangles, their overlap in
        // the middle would be a hole under the odd-even rule.
        p = across.united(down);
        break;
    }
    case Shape::Cross: {
        QPainterPath bar;
        // The bar is built around the origin so that the transform turns it about its own middle
        // and then moves it to the box's centre.
        bar.addRect(QRectF(-w / 2, -arm / 2, w, arm));
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(45);
        QPainterPath one = turn.map(bar);
        // This adds to the 45 degrees already set, giving 135, so the second bar is perpendicular
        // to the first. In a square box 100 wide each bar reaches about 47 from the centre along
        // either axis, inside the box's 50.
        turn.rotate(90);
        p = one.united(turn.map(bar));
        break;
    }
    case Shape::Star:
        p.addPolygon(star(box));
        // star() returns ten distinct points without repeating the first, so the outline is closed
        // here.
        p.closeSubpath();
        break;
    case Shape::Ring:
        p.addEllipse(box);
        p.addEllipse(box.adjusted(w * 0.27, h * 0.27, -w * 0.27, -h * 0.27));
        break;
    case Shape::DownTriangle:
        p.addPolygon(QPolygonF{{box.left(), box.top() + h * 0.08}, {box.right(), box.top() + h * 0.08},
                               {c.x(), box.bottom()}, {box.left(), box.top() + h * 0.08}});
        break;
    case Shape::Bar:
        p.addRect(QRectF(box.left(), c.y() - h * 0.17, w, h * 0.34));
        break;
    case Shape::TwoDots: {
        // In a square box 100 wide the dots are 42 across, which leaves a gap of 16 between them.
        const double d = w * 0.42;
        p.addEllipse(QRectF(c.x() - d / 2, box.top(), d, d));
        p.addEllipse(QRectF(c.x() - d / 2, box.bottom() - d, d, d));
        break;
    }
    case Shape::Frame:
        p.addRect(box.adjusted(w * 0.06, h * 0.06, -w * 0.06, -h * 0.06));
        // The inner edge leaves a wall of 26 percent of the box and a hole of 36 percent.
        p.addRect(box.adjusted(w * 0.32, h * 0.32, -w * 0.32, -h * 0.32));
        break;
    }
    return p;
}

QString name(int ball) {
    switch (shape_of(ball)) {
    case Shape::Circle: return QStringLiteral("circle");
    case Shape::Square: return QStringLiteral("square");
    case Shape::Triangle: return QStringLiteral("triangle");
    case Shape::Diamond: return QStringLiteral("diamond");
    case Shape::Plus: return QStringLiteral("plus");
    case Shape::Cross: return QStringLiteral("cross");
    case Shape::Star: return QStringLiteral("star");
    case Shape::Ring: return QStringLiteral("ring");
    case Shape::DownTriangle: return QStringLiteral("down triangle");
    case Shape::Bar: return QStringLiteral("bar");
    case Shape::TwoDots: return QStringLiteral("two dots");
    case Shape::Frame: return QStringLiteral("frame");
    }
    return QString();
}

}  // namespace ball_marks
