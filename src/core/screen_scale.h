#pragma once

#include <QSize>

// The one sizing rule of the app. Every size a screen sets (fonts, heights,
// margins, spacing, radii) is written in dp: pixels of the smallest phone
// the screens are laid out for, 360x640. A window shows them at its own
// size against that phone, by the smaller of the two ratios, so a screen
// that fits the small phone fits every portrait window from there to
// 1080x2400 with the same proportions. Layouts with size policies and word
// wrap take up what the ratio leaves over.
class ScreenScale {
public:
    static constexpr QSize BASE{360, 640};
    // A desktop window dragged below a phone's size shrinks no further.
    static constexpr double MIN_FACTOR = 0.75;
    static constexpr double MAX_FACTOR = 4.0;
    // Whatever the scale, text stays legible and taps land.
    static constexpr int MIN_FONT_PX = 14;
    static constexpr int MIN_TOUCH_PX = 44;

    ScreenScale() = default;
    explicit ScreenScale(double factor);
    // The scale of a window of `size`; 1 for a window not laid out yet.
    static ScreenScale for_window(const QSize &size);

    double factor() const { return factor_; }
    // `dp` in window pixels, rounded; a positive size never becomes 0.
    int px(double dp) const;
    int font_px(double dp) const;
    // The height of something the player taps.
    int touch_px(double dp) const;

    bool operator==(const ScreenScale &) const = default;

private:
    double factor_ = 1.0;
};
