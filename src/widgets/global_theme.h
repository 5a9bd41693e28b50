#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;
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

    // The palette of the screens, by what each colour is for.
    static constexpr QColor COLOR_WINDOW = QColor(0x14, 0x0f, 0x2e);
    static constexpr QColor COLOR_BACKDROP_TOP = QColor(0x2d, 0x16, 0x5c);
    static constexpr QColor COLOR_BACKDROP_BOTTOM = QColor(0x10, 0x0a, 0x2a);
    static constexpr QColor COLOR_TITLE_GOLD = QColor(0xff, 0xe9, 0xa8);
    static constexpr QColor COLOR_DIALOG_BG = QColor(0x22, 0x16, 0x4a);
    static constexpr QColor COLOR_VIOLET_BORDER = QColor(0x7d, 0x4f, 0xd0);
    static constexpr QColor COLOR_SCROLL_HANDLE = QColor(157, 110, 230, 160);
    static constexpr QColor COLOR_CARD_BG = QColor(46, 22, 84, 235);
    static constexpr QColor COLOR_LINK_BLUE = QColor(129, 212, 250);
    static constexpr QColor COLOR_GOLD = QColor(255, 215, 64);
    static constexpr QColor COLOR_LAVENDER = QColor(220, 220, 255);
    static constexpr QColor COLOR_LAVENDER_SOFT = QColor(204, 204, 255);
    // Start screen.
    static constexpr QColor COLOR_START_SKY_TOP = QColor(38, 20, 84);
    static constexpr QColor COLOR_START_SKY_BOTTOM = QColor(10, 8, 30);
    static constexpr QColor COLOR_PICKER_LIST = QColor(40, 28, 80);
    static constexpr QColor COLOR_PICKER_SELECTION = QColor(247, 148, 31);
    // Login screen.
    static constexpr QColor COLOR_LOGIN_SKY_TOP = QColor(30, 22, 72);
    static constexpr QColor COLOR_LOGIN_SKY_BOTTOM = QColor(8, 8, 26);
    static constexpr QColor COLOR_EYE_FILL = QColor(255, 255, 255, 30);
    static constexpr QColor COLOR_EYE_BORDER = QColor(255, 230, 51, 200);
    static constexpr QColor COLOR_DIM = QColor(0, 0, 0, 217);
    static constexpr QColor COLOR_RESET_CARD = QColor(26, 26, 51);
    static constexpr QColor COLOR_RESET_CARD_BORDER = QColor(90, 160, 255, 220);
    static constexpr QColor COLOR_RESET_CARD_GLOW = QColor(60, 140, 255);
    // Status texts: each says what happened.
    static constexpr QColor COLOR_STATUS_AMBER = QColor(255, 193, 7);         // nothing to send to
    static constexpr QColor COLOR_STATUS_LIGHT_BLUE = QColor(129, 212, 250);  // on its way
    static constexpr QColor COLOR_STATUS_GREEN = QColor(105, 240, 174);       // done
    static constexpr QColor COLOR_STATUS_RED = QColor(255, 82, 82);           // refused or failed
    // Home screen.
    static constexpr QColor COLOR_HOME_SKY_TOP = QColor(58, 18, 96);
    static constexpr QColor COLOR_HOME_SKY_BOTTOM = QColor(14, 6, 36);
    static constexpr QColor COLOR_TOP_BAR = QColor(10, 6, 30, 170);
    static constexpr QColor COLOR_TOP_BAR_BORDER = QColor(0, 168, 232, 160);
    static constexpr QColor COLOR_PLAYABLE = QColor(255, 214, 64);
    static constexpr QColor COLOR_WITHDRAWABLE = QColor(105, 240, 174);
    static constexpr QColor COLOR_TILE = QColor(40, 22, 86, 215);
    static constexpr QColor COLOR_TILE_BORDER = QColor(0, 168, 232);
    static constexpr QColor COLOR_TILE_GOLD_BORDER = QColor(255, 210, 60);
    static constexpr QColor COLOR_PLAY_TILE = QColor(247, 148, 31, 235);
    static constexpr QColor COLOR_PLAY_TILE_BORDER = QColor(255, 230, 51);
    static constexpr QColor COLOR_GREEN_GLOW = QColor(80, 255, 110);
    static constexpr QColor COLOR_GREEN_BUTTON = QColor(27, 140, 58);
    static constexpr QColor COLOR_GREEN_BUTTON_BORDER = QColor(105, 255, 120);
    static constexpr QColor COLOR_SETTINGS_PANEL = QColor(46, 16, 82, 245);
    static constexpr QColor COLOR_SETTINGS_PANEL_BORDER = QColor(170, 110, 255, 230);
    static constexpr QColor COLOR_SETTINGS_PANEL_GLOW = QColor(150, 80, 255);
    static constexpr QColor COLOR_SOUND_ON = QColor(46, 160, 67);
    static constexpr QColor COLOR_SOUND_OFF = QColor(120, 16, 24);
    static constexpr QColor COLOR_LOGOUT = QColor(211, 47, 47);
    // Account screens (registration, profile, settings): the dark red to
    // violet sky, the registration title's orange pulse and its panel.
    static constexpr QColor COLOR_ACCOUNT_SKY_TOP = QColor(74, 12, 30);
    static constexpr QColor COLOR_ACCOUNT_SKY_BOTTOM = QColor(30, 10, 66);
    static constexpr QColor COLOR_REGISTER_TITLE_DIM = QColor(255, 132, 20);
    static constexpr QColor COLOR_REGISTER_TITLE_BRIGHT = QColor(255, 204, 96);
    static constexpr QColor COLOR_REGISTER_PANEL = QColor(26, 12, 40, 230);
    static constexpr QColor COLOR_REGISTER_PANEL_BORDER = QColor(255, 150, 40, 220);
    static constexpr QColor COLOR_REGISTER_PANEL_GLOW = QColor(255, 120, 20);
    // Recent games cards: states and outcomes.
    static constexpr QColor COLOR_CARD_HEADER = QColor(0xf5, 0xdc, 0x8c);
    static constexpr QColor COLOR_PENDING = QColor(0xff, 0xb0, 0x20);
    static constexpr QColor COLOR_IN_PROGRESS = QColor(0x4d, 0xa6, 0xff);
    static constexpr QColor COLOR_WON = QColor(0x4c, 0xd9, 0x64);
    static constexpr QColor COLOR_LOST = QColor(0xff, 0x4d, 0x5a);
    static constexpr QColor COLOR_DRAW = QColor(0xff, 0xe1, 0x4d);
    static constexpr QColor COLOR_OPPONENT = QColor(0x9f, 0xd3, 0xff);
    static constexpr QColor COLOR_MUTED = QColor(0xa6, 0xa6, 0xb8);
    // Head-to-head stake and matchmaking screens: the diagonal backdrop, the
    // orange of their error line and the green of the matchmaking notice.
    static constexpr QColor COLOR_MATCH_BACKDROP_RED = QColor(0x4a, 0x0d, 0x1e);
    static constexpr QColor COLOR_MATCH_BACKDROP_VIOLET = QColor(0x2a, 0x0e, 0x5c);
    static constexpr QColor COLOR_MATCH_ERROR = QColor(0xff, 0x6b, 0x35);
    static constexpr QColor COLOR_MATCH_NOTICE = theme_detail::rgba(0.2, 0.7, 0.3, 0.95);
    // Match screen: the night backdrop and its navy veil, the connection
    // banner, the turn line's two states, the clocks (low, own, opponent's),
    // the panels' X and O and the inactivity warning.
    static constexpr QColor COLOR_PLAY_NIGHT = QColor(0x06, 0x0b, 0x18);
    static constexpr QColor COLOR_PLAY_VEIL = QColor(0x0d, 0x15, 0x33, 235);
    static constexpr QColor COLOR_PLAY_BANNER = QColor(0x8b, 0x10, 0x10, 242);
    static constexpr QColor COLOR_PLAY_YOUR_TURN = QColor(0x00, 0xff, 0x88);
    static constexpr QColor COLOR_PLAY_WAITING = QColor(0xff, 0x98, 0x00);
    static constexpr QColor COLOR_PLAY_CLOCK_LOW = QColor(0xff, 0x00, 0x00);
    static constexpr QColor COLOR_PLAY_CLOCK_OWN = QColor(0x00, 0xff, 0x00);
    static constexpr QColor COLOR_PLAY_CLOCK_OPPONENT = QColor(0xff, 0xaa, 0x00);
    static constexpr QColor COLOR_PLAY_X = QColor(0xff, 0x6b, 0x35);
    static constexpr QColor COLOR_PLAY_O = QColor(0x00, 0xe5, 0xff);
    static constexpr QColor COLOR_PLAY_WARNING = QColor(0xff, 0x44, 0x44);
    static constexpr QColor COLOR_PLAY_PANEL = QColor(0x14, 0x1b, 0x3a, 220);
    // Withdraw screen: payout method buttons, not chosen and chosen, and the
    // red of a pending withdrawal's cancel button.
    static constexpr QColor COLOR_METHOD = QColor(0x4a, 0x5a, 0x7e);
    static constexpr QColor COLOR_METHOD_CHOSEN = QColor(0x1e, 0x6f, 0xe0);
    static constexpr QColor COLOR_CANCEL = QColor(0xc6, 0x28, 0x28);
    // Ranking screen: the column header's bar and texts.
    static constexpr QColor COLOR_RANK_HEADER_BAR = QColor(0x5b, 0x2a, 0x9e, 230);
    static constexpr QColor COLOR_SCORE_CYAN = QColor(0x4d, 0xe1, 0xff);
    // The orange edge round the gold letters of the prize pool line.
    static constexpr QColor COLOR_PRIZE_OUTLINE = QColor(0xff, 0x8c, 0x00);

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
    // The same look for `buttons`, all of them inside `holder`, from one
    // style sheet on the holder: Qt reads a style sheet once for each
    // widget that carries one, and a menu's buttons share theirs. The rules
    // name buttons only, so anything else inside the holder keeps its own
    // look. Null buttons are skipped.
    static void apply_button_style_under(QWidget *holder, const QList<QAbstractButton *> &buttons);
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
