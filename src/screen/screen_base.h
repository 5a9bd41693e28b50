#pragma once

#include "screen/screen_ids.h"

#include <QWidget>

class QPushButton;
struct AppContext;

// What every screen of the app derives from: it holds the context, names
// the screen after its id, switches screens, sends a signed-out player to
// the login screen, paints the shared backdrop when asked and plays the
// entrance. A screen adds one `registry.add<T>()` line and nothing else of
// this plumbing.
class ScreenBase : public QWidget {
    Q_OBJECT
public:
    enum class Backdrop {
        None,    // the screen paints its own (a decoration child, say)
        Violet,  // the violet gradient of the stake and list screens
    };

    ScreenBase(AppContext &context, ScreenId id, QWidget *parent = nullptr);

    AppContext &context() const { return context_; }

    // The violet gradient of the list screens, painted under the controls.
    static void paint_violet_backdrop(QPainter &painter, const QRect &rect);

    // Takes the scale of a screen of this size at once. A hidden widget is
    // sent its resize event only when it shows, after its layout has
    // measured every text at the design size (a font loaded for each one,
    // for nothing), so a screen built for the window takes the window's
    // scale before it makes its controls, and the window calls this again
    // before a screen first shows (one built elsewhere, say).
    void take_scale_for(const QSize &window_size);

protected:
    // Switches to `id`. Safe from a constructor: a switch asked while the
    // host is building this screen waits until the screen is up and then
    // replaces it, so the host never shows it over the screen it asked for.
    void go_to(ScreenId id);
    // Switches to `id` on the next turn of the loop: for a switch that may
    // be asked while the screen is still being built outside the host's
    // switch (a screen made by hand and then presented), or to let a
    // cleared screen paint once before the next one builds. The queued
    // switch dies with the screen.
    void go_to_later(ScreenId id);
    // True for a signed-in player; otherwise asks for the login screen (on
    // the next turn of the loop) and answers false, and the screen shows
    // nothing of the player's.
    bool require_sign_in();
    // Signs the player out and shows the login screen. The push token is
    // withdrawn with the session token, so the session is cleared only once
    // that is done. That part does not depend on this screen, which may be
    // gone by then: the player asked to be signed out.
    void sign_out();
    void set_backdrop(Backdrop backdrop) { backdrop_ = backdrop; }
    // The back button of the list screens: the shared caption "back" and
    // look, a switch to `target` when pressed.
    QPushButton *make_back_button(ScreenId target);
    // The error dialog of the screens: "Error" over `text`, one OK button.
    void show_error(const QString &text);
    // The entrance every screen plays once built.
    void enter(double seconds = 0.5);

    void paintEvent(QPaintEvent *event) override;
    // The screen fills the window: its size sets the scale of everything
    // on it (screen_kit sizes are design pixels).
    void resizeEvent(QResizeEvent *event) override;

    AppContext &context_;

private:
    Backdrop backdrop_ = Backdrop::None;
    double applied_scale_ = 0.0;
};
