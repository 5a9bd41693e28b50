#pragma once

#include <QPixmap>
#include <QSize>

// Pixmaps that are drawn once and blitted many times, sharp on any screen.
namespace sprite_canvas {

// The device pixels that cover `logical` at `pixel_ratio`, rounded up so
// that no edge of the widget is left unpainted at a fractional ratio.
QSize device_pixels(QSize logical, qreal pixel_ratio);
// A transparent pixmap of `logical` size at `pixel_ratio`.
QPixmap blank(QSize logical, qreal pixel_ratio);

}  // namespace sprite_canvas
