#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "screen/screen_base.h"

class FloatingSigns;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ServiceRequest;
class User;
struct UserProfile;

// The hub a signed-in player returns to (screen/homePage): name and both
// balances in the top bar, kept fresh from the service every 30 s, the menu
// to every other screen, and a small settings overlay for the game sounds
// and logout.
class HomePage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::HOME;
    static constexpr int REFRESH_INTERVAL_MS = 30000;
    static constexpr double FADE_SECONDS = 0.5;

    static constexpr int PANEL_HEIGHT = 190;
    static constexpr int PANEL_MAX_WIDTH = 300;
    static constexpr int PANEL_SIDE_MARGIN = 32;    // total, both sides
    static constexpr int PANEL_BOTTOM_OFFSET = 280; // its top edge, from the bottom

    explicit HomePage(AppContext &context, QWidget *parent = nullptr);

    // Writes the name and balances from the session's record; without a
    // signed-in player, goes to the login screen instead.
    void load_user_data();
    // One profile request; its reply updates the balances it carries.
    void refresh_user_balance();

    // "12.50": two decimals, rounded.
    static QString format_balance(double amount);

    QTimer *balance_refresh_timer() { return &balance_refresh_timer_; }
    // The settings overlay while it is open, else null.
    QWidget *settings_panel() const { return settings_panel_; }
    bool is_logging_out() const { return logging_out_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _text(const QString &key) const;
    void _build_decoration();
    void _build_layout();
    void _wire_buttons();
    void _add_recent_games_button();
    void _apply_profile(const UserProfile &profile);
    void _show_user(const User &user);
    void _toggle_settings();
    void _open_settings();
    void _close_settings();
    void _place_settings_panel();
    void _show_sound_state(QPushButton *button, bool on);
    void _toggle_sound();
    void _logout();

    ServiceRequest *profile_ = nullptr;
    FloatingSigns *decoration_ = nullptr;
    QLabel *name_label_ = nullptr;
    QLabel *played_balance_label_ = nullptr;
    QLabel *real_balance_label_ = nullptr;
    QVBoxLayout *main_menu_ = nullptr;
    QPushButton *play_button_ = nullptr;
    QPushButton *deposit_button_ = nullptr;
    QPushButton *withdraw_button_ = nullptr;
    QPushButton *history_button_ = nullptr;
    QPushButton *leaderboard_button_ = nullptr;
    QPushButton *recent_games_button_ = nullptr;
    QPushButton *profile_button_ = nullptr;
    QPushButton *settings_button_ = nullptr;
    QTimer balance_refresh_timer_{this};
    QPointer<QWidget> settings_panel_;
    bool logging_out_ = false;
};
