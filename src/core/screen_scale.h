#pragma once

#include <QSize>

// The one sizing rule of the app. Every size a screen sets (fonts, heights,
// margins, spacing) is written in design pixels: pixels of the 720x1280
// window the screens are drawn for (the size of the README's pictures). A
// window shows them at its own size against that one, by the smaller of
// the two ratios, so a screen keeps its proportions in every portrait
// window from 360x640 to 1080x2400; text never shrinks below legible and
// tap targets never below a finger, and layouts with size policies and
// word wrap take up the rest.
class ScreenScale {
public:
    static constexpr QSize BASE{720, 1280};
    // A desktop window dragged below a phone's size shrinks no further.
    static constexpr double MIN_FACTOR = 0.4;
    static constexpr double MAX_FACTOR = 2.5;
    // Whatever the scale, text stays legible and taps land.
    static constexpr int MIN_FONT_PX = 14;
    static constexpr int MIN_TOUCH_PX = 44;

    ScreenScale() = default;
    explicit ScreenScale(double factor);
    // The scale of a window of `size`; 1 for a window not laid out yet.
    static ScreenScale for_window(const QSize &size);

    double factor() const { return factor_; }
    // A design size in window pixels, rounded; a positive size never
    // becomes 0.
    int px(double design) const;
    int font_px(double design) const;
    // The height of something the player taps.
    int touch_px(double design) const;

    bool operator==(const ScreenScale &) const = default;

private:
    double factor_ = 1.0;
};
