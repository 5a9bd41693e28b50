/*
 * Turns logical sizes into whole device pixels and makes transparent pixmaps that are painted in
 * logical coordinates.
 */
#include "widgets/sprite_canvas.h"

#include <cmath>

namespace sprite_canvas {

QSize device_pixels(QSize logical, qreal pixel_ratio) {
    // 101 wide at ratio 1.5 gives 151.5, so 152.
    return {int(std::ceil(logical.width() * pixel_ratio)), int(std::ceil(logical.height() * pixel_ratio))};
}

QPixmap blank(QSize logical, qreal pixel_ratio) {
    QPixmap pixmap(device_pixels(logical, pixel_ratio));
    pixmap.setDevicePixelRatio(pixel_ratio);
    // A new QPixmap's pixels are uninitialised until filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace sprite_canvas
