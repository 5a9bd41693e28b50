#pragma once

#include "screen/screen_base.h"
#include "widgets/global_theme.h"

#include <QColor>
#include <QTimer>

class FloatingSigns;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class ServiceRequest;
struct LoginResult;
struct ServiceReply;

// Sign-in with a ToviRulo account (screen/loginPage): e-mail address or
// phone number and password, the last identifier remembered in
// "saved_login.cfg", and an overlay that asks the service for a password
// reset link.
class LoginPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::LOGIN;
    static constexpr const char *SAVED_LOGIN_FILE = "saved_login.cfg";
    static constexpr int ERROR_VISIBLE_MS = 4000;
    static constexpr double FADE_SECONDS = 0.6;

    // Status colours of the reset overlay; each says what happened.
    static constexpr QColor STATUS_AMBER = GlobalTheme::COLOR_STATUS_AMBER;
    static constexpr QColor STATUS_LIGHT_BLUE = GlobalTheme::COLOR_STATUS_LIGHT_BLUE;
    static constexpr QColor STATUS_GREEN = GlobalTheme::COLOR_STATUS_GREEN;
    static constexpr QColor STATUS_RED = GlobalTheme::COLOR_STATUS_RED;

    explicit LoginPage(AppContext &context, QWidget *parent = nullptr);

    // The screen's own texts (error lines and the button's caption), in
    // `language`, English for any other code.
    static QString own_text(const QString &key, const QString &language);

    QString saved_login_path() const;
    // Hides the error line when it runs out; restarted by every showing.
    QTimer *error_hide_timer() { return &error_hide_timer_; }
    bool is_signing_in() const { return signing_in_; }
    // Null until the forgot link was used once.
    QWidget *reset_overlay() const { return reset_overlay_; }
    bool is_sending_reset() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Every text of the screen, through the one text call.
    QString _text(const QString &key) const;
    void _build_form();
    void _apply_texts();
    void _load_saved_login();
    bool _save_login(const QString &identifier);
    void _on_login_pressed();
    void _on_login_done(const LoginResult &result, const QString &identifier);
    void _show_error(const QString &key);
    void _toggle_password_shown();

    void _open_reset();
    void _build_reset_overlay();
    void _close_reset();
    void _send_reset();
    void _on_reset_done(const ServiceReply &reply);
    void _set_reset_status(const QString &text, const QColor &colour);
    void _end_reset_sending();

    FloatingSigns *decoration_ = nullptr;
    QWidget *form_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *identifier_label_ = nullptr;
    QLineEdit *identifier_field_ = nullptr;
    QLabel *password_label_ = nullptr;
    QLineEdit *password_field_ = nullptr;
    QToolButton *show_password_button_ = nullptr;
    QLabel *error_label_ = nullptr;
    QPushButton *login_button_ = nullptr;
    QPushButton *forgot_button_ = nullptr;
    QPushButton *register_button_ = nullptr;
    QPushButton *back_button_ = nullptr;
    QTimer error_hide_timer_{this};
    bool signing_in_ = false;

    QWidget *reset_overlay_ = nullptr;
    QLineEdit *reset_contact_field_ = nullptr;
    QLabel *reset_status_label_ = nullptr;
    QPushButton *reset_send_button_ = nullptr;
    QPushButton *reset_close_button_ = nullptr;
    ServiceRequest *reset_ = nullptr;
};
