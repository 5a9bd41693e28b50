#pragma once

#include "screen/screen_base.h"

class FloatingSigns;
class QComboBox;
class QLabel;
class QPushButton;
class ServiceRequest;
struct ServiceReply;

// The entry menu (screen/startPage): title, language picker, Start, Settings
// and Exit. A player who is still signed in never sees the menu: the screen
// asks the service whether the token still holds and moves on to the home
// or the login screen.
class StartPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::START;

    explicit StartPage(AppContext &context, QWidget *parent = nullptr);

    // True while a token check waits for its reply.
    bool is_verifying() const;
    bool menu_shown() const { return menu_ != nullptr; }

private:
    void _setup_menu();
    void _apply_texts();
    void _on_language_chosen(int index);
    void _on_start_pressed();
    void _verify_token();
    void _on_verify_completed(const ServiceReply &reply);
    // The session is no good: forget it and ask the player to sign in.
    // Every switch of this screen waits for the next turn of the loop: the
    // opening check may fail while the screen is still being built.
    void _reject_session(const QString &reason);

    ServiceRequest *verify_ = nullptr;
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
