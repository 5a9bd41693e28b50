#pragma once

#include "screen/screen_base.h"

class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

// The app-wide settings (screen/settingsPage), reached from the start
// screen: game sounds on or off with a confirmation tone, colour-blind ball
// marks, the download page of the app, and logout after a confirmation.
class SettingsPage : public ScreenBase {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::SETTINGS;
    static constexpr double FADE_SECONDS = 0.5;
    static constexpr const char *DOWNLOAD_PATH = "/download/tovikasu";

    explicit SettingsPage(AppContext &context, QWidget *parent = nullptr);

    bool is_logging_out() const { return logging_out_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCheckBox *_add_toggle_row(QVBoxLayout *rows, const QString &name, QLabel **label);
    void _show_sound_state(bool on);
    void _show_marks_state(bool on);
    void _toggle_sound(bool on);
    void _toggle_marks(bool on);
    void _open_download_page();
    void _confirm_logout();
    void _logout();

    QLabel *sound_label_ = nullptr;
    QCheckBox *sound_toggle_ = nullptr;
    QLabel *marks_label_ = nullptr;
    QCheckBox *marks_toggle_ = nullptr;
    QPushButton *update_button_ = nullptr;
    QPushButton *logout_button_ = nullptr;
    QPushButton *back_button_ = nullptr;
    bool logging_out_ = false;
};
