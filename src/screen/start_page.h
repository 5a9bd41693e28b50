#pragma once

#include <QWidget>

class FloatingSigns;
class QComboBox;
class QLabel;
class QPushButton;
struct AppContext;

// The entry menu (screen/startPage): title, language picker, Start, Settings
// and Exit. A player who is still signed in never sees the menu: the screen
// asks the service whether the token still holds and moves on to the home
// or the login screen.
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(AppContext &context, QWidget *parent = nullptr);

    // True while a token check waits for its reply.
    bool is_verifying() const { return verifying_; }
    bool menu_shown() const { return menu_ != nullptr; }

private:
    void _setup_menu();
    void _apply_texts();
    void _on_language_chosen(int index);
    void _on_start_pressed();
    void _verify_token();
    void _on_verify_completed(int result, int status, const QByteArray &body);
    // The session is no good: forget it and ask the player to sign in.
    void _reject_session(const QString &reason);
    // Screen switches leave the current call first: the opening check may
    // fail while the host is still building this screen.
    void _go_to(const QString &screen_id);

    AppContext &context_;
    bool verifying_ = false;
    QWidget *menu_ = nullptr;
    FloatingSigns *decoration_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *prize_ = nullptr;
    QLabel *language_label_ = nullptr;
    QComboBox *language_picker_ = nullptr;
    QPushButton *start_button_ = nullptr;
    QPushButton *settings_button_ = nullptr;
    QPushButton *exit_button_ = nullptr;
};
