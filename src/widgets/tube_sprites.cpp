/*
 * Paints tube bodies and balls into pixmaps and keeps them in one hash, so a repeated request
 * returns the stored picture without painting. Both drawing methods take the same path: build a
 * key, look it up, and on a miss paint a blank canvas and insert it. The returned reference points
 * into the hash, so use it before asking for another sprite: an insertion may move the entries.
 */
#include "widgets/tube_sprites.h"

#include "ballsort/ball_palette.h"
#include "ballsort/ball_sort_board.h"
#include "widgets/ball_marks.h"
#include "widgets/sprite_canvas.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
const QColor BODY_FILL = QColor::fromRgbF(0.05f, 0.06f, 0.16f, 0.55f);
const QColor BODY_BORDER = QColor::fromRgbF(0.55f, 0.82f, 1.0f, 0.9f);
const QColor BALL_SHADOW = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.35f);
constexpr int BORDER_WIDTH = 4;
constexpr int CORNER_RADIUS = 15;
constexpr double RIM_LIGHTEN = 0.3;
constexpr int RIM_WIDTH = 2;
constexpr int SHADOW_DROP = 2;
constexpr int HIDDEN_MARK_PIXELS = 24;
// Colour-blind marks: white with a dark edge reads on every ball colour.
const QColor MARK_FILL = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.95f);
const QColor MARK_EDGE = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.8f);
constexpr double MARK_EDGE_WIDTH = 1.6;
constexpr double MARK_SHARE = 0.5;  // of the ball's diameter

// How the selected tube is lit: the glass takes every channel multiplied;
// the balls are lifted as much within their own hue. A ball multiplied per
// channel would clamp into another colour (purple to pink, orange to
// yellow), and a tube that seems to hold other balls is a wrong board.
constexpr double HIGHLIGHT_RED = 1.8;
constexpr double HIGHLIGHT_GREEN = 1.8;
constexpr double HIGHLIGHT_BLUE = 1.5;
constexpr double HIGHLIGHT_BALL_GAIN = 1.8;
constexpr double HIGHLIGHT_BALL_WHITEN = 0.18;

QColor shown(const QColor &colour, bool highlighted) {
    return highlighted ? ball_palette::modulated(colour, HIGHLIGHT_RED, HIGHLIGHT_GREEN, HIGHLIGHT_BLUE) : colour;
}

QColor shown_ball(const QColor &colour, bool highlighted) {
    return highlighted ? ball_palette::lifted(colour, HIGHLIGHT_BALL_GAIN, HIGHLIGHT_BALL_WHITEN) : colour;
}

int percent(qreal ratio) { return int(std::lround(ratio * 100.0)); }
}  // namespace

const QPixmap &TubeSprites::body(QSize size, double scale, bool highlighted, qreal pixel_ratio) {
    // Kind -2 keeps bodies apart from balls in the shared hash; marks do not alter a body, so that
    // part of the key stays false.
    const Key key{-2, size.width(), size.height(), highlighted, percent(pixel_ratio)};
    auto found = sprites_.constFind(key);
    if (found != sprites_.constEnd()) {
        return *found;
    }
    QPixmap pixmap = sprite_canvas::blank(size, pixel_ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // Open at the top: a panel whose bottom corners are round, outlined on
    // the left, bottom and right only.
    const double border = BORDER_WIDTH * scale;
    const double radius = CORNER_RADIUS * scale;
    // A stroke lies half on each side of its path, so the path moves in by half the border. At
    // scale 1 a 50 by 188 body gets its sides at x 2 and 48 and its bottom at y 186; the top stays
    // at 0, where the rim is open.
    const QRectF edge = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(border / 2, 0, -border / 2, -border / 2);
    QPainterPath outline;
    outline.moveTo(edge.topLeft());
    outline.lineTo(edge.left(), edge.bottom() - radius);
    // Qt counts angles anticlockwise from three o'clock: 180 plus 90 runs from the left side down
    // to the bottom, and 270 plus 90 below runs on to the right side.
    outline.arcTo(QRectF(edge.left(), edge.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    outline.lineTo(edge.right() - radius, edge.bottom());
    outline.arcTo(QRectF(edge.right() - 2 * radius, edge.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, 90);
    outline.lineTo(edge.topRight());
    // The closed copy is for the fill; the stroke takes the open path, or a line would cross the
    // mouth of the tube.
    QPainterPath panel = outline;
    panel.closeSubpath();
    painter.fillPath(panel, shown(BODY_FILL, highlighted));
    painter.strokePath(outline, QPen(shown(BODY_BORDER, highlighted), border, Qt::SolidLine, Qt::FlatCap,
                                     Qt::RoundJoin));
    painter.end();
    return *sprites_.insert(key, pixmap);
}

const QPixmap &TubeSprites::ball(int ball, int diameter, double scale, bool highlighted, qreal pixel_ratio) {
    // Ball numbers wrap round the palette: with twelve colours, 14 and 2 share one sprite.
    const int kind = BallSortBoard::is_hidden(ball) ? -1 : ball % ball_palette::SIZE;
    // A hidden ball is never marked, so its key is the same with marks on or off.
    const bool marked = marks_ && kind >= 0;
    const Key key{kind, diameter, diameter, highlighted, percent(pixel_ratio), marked};
    auto found = sprites_.constFind(key);
    if (found != sprites_.constEnd()) {
        return *found;
    }
    const double margin = BALL_MARGIN * scale;
    // Rounded up so that a fraction does not cut the edge: diameter 44 at scale 1.1 needs 50.6
    // pixels and gets 51.
    const int side = int(std::ceil(diameter + 2 * margin));
    QPixmap pixmap = sprite_canvas::blank(QSize(side, side), pixel_ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF disc(margin, margin, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown(BALL_SHADOW, highlighted));
    // At scale 1 the shadow falls 2 pixels down and 1 to the right, inside the 3 pixel margin.
    painter.drawEllipse(disc.translated(SHADOW_DROP * scale / 2, SHADOW_DROP * scale));

    const QColor colour = ball_palette::colour_of(kind);
    const double rim = RIM_WIDTH * scale;
    painter.setBrush(shown_ball(colour, highlighted));
    painter.setPen(QPen(shown_ball(ball_palette::lightened(colour, RIM_LIGHTEN), highlighted), rim));
    // Drawn in by half the rim, so the rim's outer edge meets the disc's edge.
    painter.drawEllipse(disc.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));

    if (kind < 0) {
        QFont mark;
        mark.setPixelSize(int(std::lround(HIDDEN_MARK_PIXELS * scale)));
        mark.setBold(true);
        painter.setFont(mark);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
    }
    if (marked) {
        const double mark_side = diameter * MARK_SHARE;
        const QRectF box(disc.center() - QPointF(mark_side / 2, mark_side / 2), QSizeF(mark_side, mark_side));
        painter.setBrush(MARK_FILL);
        painter.setPen(QPen(MARK_EDGE, MARK_EDGE_WIDTH * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(ball_marks::path(kind, box));
    }
    painter.end();
    return *sprites_.insert(key, pixmap);
}
