#pragma once

#include "core/screen_scale.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QMessageBox>
#include <QString>
#include <functional>

class QAbstractButton;
class QAbstractScrollArea;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// The controls every screen builds from, on top of GlobalTheme: text
// labels, the button kinds, the one disabled look and the one dialog
// helper. Screens never style a label, a button or a message box by hand;
// a change to how they look is made here, once.
namespace screen_kit {

// Sizes. Every size the kit takes (and every size a screen sets through
// it) is in design pixels of the 720x1280 window the screens are drawn
// for; a window shows them at its ScreenScale. A screen sets its scale on
// every resize (ScreenBase does), and whatever follows the scale is sized
// again; no control keeps a size in window pixels of its own.

// Runs `apply` now, at the scale of the screen `owner` sits in (1 before
// the screen has a size), and again whenever that screen's scale changes.
// It goes with `owner`.
void follow_scale(QObject *owner, std::function<void(const ScreenScale &scale)> apply);
// Gives `root` and everything under it `scale`.
void apply_scale(QWidget *root, const ScreenScale &scale);
// The scale `widget` is shown at.
ScreenScale scale_of(const QObject *widget);
// Margins and spacing of a layout, in design pixels.
void set_margins(QLayout *layout, const QMargins &margins, int spacing = -1);
// A fixed height, a minimum height (a tap target's never below a finger)
// and a font, in design pixels.
void set_fixed_height(QWidget *widget, int height);
void set_min_height(QWidget *widget, int height, bool tap_target = false);
void set_font(QWidget *widget, int pixels, bool bold = false);

// `base` (the application font when left out) at `pixels` window pixels.
QFont pixel_font(int pixels, bool bold = false, const QFont &base = QFont());

// How a text label looks. A colour left invalid keeps the inherited one.
struct TextLook {
    int pixels = 0;  // 0: the inherited size
    bool bold = false;
    QColor colour;
    Qt::Alignment alignment = {};
    bool wrap = false;
};

// A label whose text is never read as markup: most texts carry what the
// service or the player wrote.
QLabel *text_label(const QString &name, const TextLook &look, QWidget *parent, const QString &text = {});
// Text colour through the palette (a style sheet would hide the colour
// from the animations that tint labels).
void set_text_colour(QWidget *widget, const QColor &colour);

// The screen's title, centred in the pale gold of the stake and list
// screens.
QLabel *screen_title(const QString &text, QWidget *parent);

// The rule that dims a themed button that cannot be pressed: its own look
// at half brightness, so it stays recognisable but plainly off.
QString disabled_rule();

// The button kinds.
struct ButtonLook {
    int font_px = 24;
    int min_height = 0;
    int min_width = 0;
    bool hand_cursor = false;
    bool dims_when_disabled = false;
    // Painted from a picture of its face (a CachedFaceButton): for
    // buttons over a decoration that moves.
    bool kept_face = false;
    // Its rounded box comes from a style sheet on the widget that holds it
    // and its like (GlobalTheme::apply_button_style_under), not its own.
    bool styled_by_holder = false;
};
// The rounded orange button of the shared theme, caption set as a font.
QPushButton *themed_button(const QString &name, const QString &caption, const ButtonLook &look, QWidget *parent);
// The themed button with its caption size in the style sheet, as the
// stake and list screens and the dialogs draw it.
QPushButton *action_button(const QString &name, const QString &caption, QWidget *parent, int font_px = 24,
                           int min_height = 70);
// Puts the action look (theme plus caption size) on a button made
// elsewhere (a dialog's, say). A null button is skipped.
void apply_action_look(QAbstractButton *button, int font_px);
// A big menu tile: a fill, a border, lighter when pressed. It draws its
// face from a kept picture (CachedFaceButton).
QPushButton *tile_button(const QString &name, const QString &caption, const QColor &fill, const QColor &border,
                         QWidget *parent);
// A filled rounded button that looks the same pressed or not; it tells its
// state by colour and caption only.
void apply_filled_look(QPushButton *button, const QColor &fill, int radius);
// Text that reads as a link: no box, light blue, white when pressed.
QPushButton *link_button(const QString &name, QWidget *parent);
// A QPushButton reads "&" as a shortcut mark; this shows the text as it is.
QString literal_caption(QString text);
// Sets a button's caption as it is written: every button kind of the kit
// shows "&" literally, whatever table or service the text comes from.
void set_caption(QAbstractButton *button, const QString &text);
// A button's caption as the player reads it.
QString caption_of(const QAbstractButton *button);

// A text input in the shared orange box.
QLineEdit *themed_field(const QString &name, QWidget *parent);

// A transparent scroll area with a slim violet bar, for lists on the
// backdrop.
void apply_scroll_area(QScrollArea *area);
// Slim violet bars in both directions on an area that scrolls both ways
// (the match board), leaving its frame and contents as they are.
void apply_slim_scroll_bars(QAbstractScrollArea *area);

// The two looks a dialog takes: the stake and list screens' violet box,
// and the game screen's dark panel.
enum class DialogLook { Screen, Game };

struct DialogButton {
    QString caption;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

// One message dialog. The text is always plain (it often comes from the
// service). With `buttons` empty the standard ones are used.
struct DialogSpec {
    QString name;
    QString title;
    QString text;
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    QList<DialogButton> buttons;
    // Index in `buttons` of the default and of the escape button, or -1.
    int default_button = -1;
    int escape_button = -1;
    DialogLook look = DialogLook::Screen;
    // Kept after it closes, to be opened again; otherwise deleted once
    // closed.
    bool reusable = false;
    // The width it is drawn at where the window has room, in design pixels;
    // 0 for the kit's own. It is never narrower than its buttons need nor
    // wider than the window.
    int width = 0;
};

// The dialog, built and not shown; `buttons`, when given, receives the
// custom buttons in the order the DialogSpec gives. It is drawn inside the app's
// window, over a dim layer that keeps taps off the screen below, and fits
// the window's width: its text wraps and its buttons stack when they do not
// fit side by side.
QMessageBox *make_dialog(QWidget *parent, const DialogSpec &spec, QList<QPushButton *> *buttons = nullptr);
// The dialog, shown without blocking (open()).
QMessageBox *open_dialog(QWidget *parent, const DialogSpec &spec, QList<QPushButton *> *buttons = nullptr);
// A question in the game's look: the first button does what it asks, the
// second leaves things as they are, and Enter and Escape choose the second.
DialogSpec game_question(const QString &name, const QString &text, const QString &act, const QString &stay);

}  // namespace screen_kit
