/*
 * Turns design pixels into window pixels by a single bounded factor taken from the window's size.
 */
#include "core/screen_scale.h"

#include <algorithm>
#include <cmath>

// clamp would let NaN through, so it is sorted out first.
ScreenScale::ScreenScale(double factor)
    : factor_(std::isfinite(factor) ? std::clamp(factor, MIN_FACTOR, MAX_FACTOR) : 1.0) {}

ScreenScale ScreenScale::for_window(const QSize &size) {
    if (size.width() <= 0 || size.height() <= 0) {
        return ScreenScale();
    }
    // A 1080x1280 window gives min(1.5, 1.0) = 1.0.
    return ScreenScale(std::min(double(size.width()) / BASE.width(), double(size.height()) / BASE.height()));
}

int ScreenScale::px(double design) const {
    // Negated so that NaN also gives 0.
    if (!(design > 0.0)) {
        return 0;
    }
    return std::max(1, int(std::lround(design * factor_)));
}

int ScreenScale::font_px(double design) const { return std::max(px(design), MIN_FONT_PX); }

int ScreenScale::touch_px(double design) const { return std::max(px(design), MIN_TOUCH_PX); }
