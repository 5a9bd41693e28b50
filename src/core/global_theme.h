#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QLineEdit;

namespace theme_detail {
// Colours are given as red, green, blue, alpha in 0..1; QColor keeps 16 bits
// a channel, so the constants keep the values as exactly as QColor can.
constexpr ushort channel(double v) {
    return static_cast<ushort>(v * 65535.0 + 0.5);
}
constexpr QColor rgba(double r, double g, double b, double a) {
    return QColor(QColor::Rgb, channel(a), channel(r), channel(g), channel(b));
}
}  // namespace theme_detail

// The shared look: colours, and the rounded orange boxes of buttons and
// text inputs. Stateless; every call builds fresh style objects.
class GlobalTheme {
public:
    static constexpr QColor COLOR_CYAN = theme_detail::rgba(0, 0.66, 0.91, 1);
    static constexpr QColor COLOR_PURPLE_OVERLAY = theme_detail::rgba(0.45, 0.13, 0.72, 0.85);
    static constexpr QColor COLOR_ORANGE_BUTTON = theme_detail::rgba(0.97, 0.58, 0.12, 0.9);
    static constexpr QColor COLOR_ORANGE_BUTTON_HOVER = theme_detail::rgba(0.99, 0.42, 0.21, 0.95);
    static constexpr QColor COLOR_ORANGE_BORDER = theme_detail::rgba(1, 0.9, 0.2, 1);
    static constexpr QColor COLOR_ORANGE_BORDER_HOVER = theme_detail::rgba(1, 0.8, 0, 1);
    static constexpr QColor COLOR_PANEL_BG = theme_detail::rgba(0.1, 0.1, 0.2, 0.9);
    static constexpr QColor COLOR_PANEL_SHADOW = theme_detail::rgba(0, 0, 0, 0.5);
    static constexpr QColor COLOR_TEXT_WHITE = theme_detail::rgba(1, 1, 1, 1);
    static constexpr QColor COLOR_TEXT_LIGHT = theme_detail::rgba(0.8, 0.8, 1, 1);
    static constexpr QColor COLOR_TEXT_PLACEHOLDER = theme_detail::rgba(1, 1, 1, 0.6);
    static constexpr QColor COLOR_INPUT_BG = theme_detail::rgba(0.97, 0.58, 0.12, 0.8);
    static constexpr QColor COLOR_INPUT_BORDER = theme_detail::rgba(1, 0.9, 0.2, 1);
    static constexpr QColor COLOR_INPUT_FOCUS_BG = theme_detail::rgba(0.99, 0.42, 0.21, 0.9);
    static constexpr QColor COLOR_INPUT_FOCUS_BORDER = theme_detail::rgba(1, 0.8, 0, 1);

    // A flat rounded rectangle: one border width and one radius for all
    // sides and corners, and an optional soft shadow around it. Pixels.
    struct BoxStyle {
        QColor fill;
        int border_width = 0;
        QColor border_color;
        int corner_radius = 0;
        QColor shadow_color;  // invalid when there is no shadow
        int shadow_size = 0;  // 0 when there is no shadow

        bool has_shadow() const { return shadow_size > 0; }
        bool operator==(const BoxStyle &) const = default;
    };

    static BoxStyle create_button_style(bool is_hover = false);
    static BoxStyle create_input_style(bool is_focus = false);

    // Normal, hover and pressed (= hover) looks with white text, drawn by a
    // style sheet that replaces the button's own (append rules of your own
    // afterwards, e.g. a `QAbstractButton:disabled { ... }`); the shadow is
    // a drop-shadow effect on the button (a CachedShadowEffect) that follows
    // hover and press.
    // A null button is skipped.
    static void apply_button_style(QAbstractButton *button);
    // Normal and focus looks through a style sheet that replaces the
    // input's own; white text and the placeholder colour through its
    // palette. A null input is skipped.
    static void apply_input_style(QLineEdit *line_edit);

    // The style-sheet declarations of a box ("background-color: ...;
    // border: ...; border-radius: ...;"), for controls styled by hand
    // (the registration screen's country picker, say).
    static QString style_declarations(const BoxStyle &style);
    // A colour in style-sheet form, "rgba(r, g, b, a)".
    static QString css_color(const QColor &color);
    // The blur radius of the drop-shadow effect that draws a box's shadow.
    static qreal shadow_blur_radius(const BoxStyle &style);
};
