#pragma once

#include "core/notification_target.h"
#include "screen/screen_base.h"

#include <QElapsedTimer>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;
class ServiceRequest;
struct ServiceReply;

// Head-to-head matchmaking: joins the service's pool for the chosen stake,
// asks for the pool's answer every 0.8 s, counts down the 120 s wait, and
// opens the match screen with the match's values in the session meta. It
// also shows the notification poller's notices in a green panel of its own.
class MatchmakingPage : public ScreenBase, public NotificationTarget {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::MATCHMAKING;
    static constexpr double MAX_WAIT_TIME = 120.0;
    static constexpr int STATUS_POLL_MS = 800;
    static constexpr int FRAME_MS = 16;
    static constexpr int MATCH_OPEN_DELAY_MS = 2000;
    static constexpr int RETRY_DELAY_MS = 1000;
    static constexpr int VALIDATION_RETRY_MS = 2000;
    static constexpr int PANEL_WIDTH = 300;
    static constexpr int PANEL_HEIGHT = 80;
    static constexpr int PANEL_VIBRATION_MS = 200;

    explicit MatchmakingPage(AppContext &context, QWidget *parent = nullptr);

    // A notice in the screen's own green panel, for `duration_seconds`.
    void show_notification(const QString &message, double duration_seconds = 3.0) override;

    bool notifications_enabled() const { return notifications_enabled_; }
    bool polling() const;
    double elapsed_seconds() const { return elapsed_.isValid() ? elapsed_.elapsed() / 1000.0 : 0.0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _join();
    void _on_join_reply(const ServiceReply &reply);
    void _leave_and_retry(int delay_before_leave_ms);
    void _poll_status();
    void _on_status_reply(const ServiceReply &reply);
    void _match_found(qint64 game_id);
    void _time_out();
    void _show_error(const QString &message);
    void _set_status(const QString &text);
    void _frame();
    void _toggle_notifications(bool on);
    void _cancel();
    void _place_panel(double shown);

    qint64 play_price_id_ = 0;
    bool notifications_enabled_ = true;
    bool matched_ = false;
    bool timed_out_ = false;
    QElapsedTimer elapsed_;

    ServiceRequest *join_ = nullptr;
    ServiceRequest *status_ = nullptr;
    ServiceRequest *toggle_ = nullptr;
    QTimer *poll_timer_ = nullptr;
    QTimer *frame_timer_ = nullptr;
    QTimer *retry_timer_ = nullptr;

    QLabel *status_label_ = nullptr;
    QLabel *timer_label_ = nullptr;
    QLabel *stake_label_ = nullptr;
    QCheckBox *notify_box_ = nullptr;
    QPushButton *cancel_button_ = nullptr;
    QLabel *panel_ = nullptr;
    QPropertyAnimation *panel_animation_ = nullptr;
    QTimer *panel_timer_ = nullptr;
    double panel_shown_ = 0.0;
};
