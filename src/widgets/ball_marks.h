#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QString>

// Shapes that tell the ball colours apart without seeing colour: one per
// colour index, all different in outline (filled or hollow, round or
// pointed, one piece or two), so that no two read alike at ball size. The
// tube sprites draw them in white with a dark edge, which stands out on
// every colour of the palette.
namespace ball_marks {

inline constexpr int COUNT = 12;

// The mark of a visible ball's colour (its value modulo COUNT), fitted to
// `box`. Hollow marks are paths with an inner contour (odd-even fill).
QPainterPath path(int ball, const QRectF &box);
// A plain name for the mark ("circle", "star", ...), for screen readers.
QString name(int ball);

}  // namespace ball_marks
