#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class Config;
class GlobalSession;
class OverlayLayer;
class ServiceRequest;
struct ServiceReply;
class ScreenHost;
class SystemNotifier;

// A second, simpler reader of the player's pending notices: every 5.0 s
// while someone is signed in it fetches them, and shows each one newer than
// the last it handled as a system notification (where the platform has a
// notifier) and inside the app, then marks it read. It does not coordinate
// with the notices overlay; the service's read mark is what keeps a notice
// from being shown twice.
class SimpleNotificationManager : public QObject {
    Q_OBJECT
public:
    static constexpr double POLL_SECONDS = 5.0;
    static constexpr double FETCH_TIMEOUT_SECONDS = 10.0;
    static constexpr double SCREEN_PANEL_SECONDS = 5.0;

    // `notifier` may be null: then only the in-app display is made.
    SimpleNotificationManager(Config &config, GlobalSession &session, ScreenHost &host, OverlayLayer &overlay,
                              std::unique_ptr<SystemNotifier> notifier, QObject *parent = nullptr);
    ~SimpleNotificationManager() override;

    // Attaches the notifier and starts the poll timer; the first fetch comes
    // one period later. Does nothing when already polling.
    void start_polling();
    void stop_polling();
    bool is_polling() const { return poll_timer_ != nullptr; }
    QTimer *poll_timer() const { return poll_timer_.get(); }

    void show_notification(const QString &title, const QString &body_text, const QJsonObject &data);
    void mark_as_read(qint64 notification_id);

    qint64 last_notification_id() const { return last_notification_id_; }
    bool fetch_in_flight() const;
    // One poll tick (the timer's); tests call it directly.
    void poll();
    // For tests: a shorter period and abandonment.
    void set_intervals(double poll_seconds, double fetch_timeout_seconds);

signals:
    void notification_received(const QString &title, const QString &body, const QJsonObject &data);
    // After each fetch's end: answered, failed or abandoned.
    void fetch_finished();

private:
    void _on_fetch_done(const ServiceReply &reply);
    void _show_floating(const QString &title, const QString &body);

    Config &config_;
    GlobalSession &session_;
    ScreenHost &host_;
    QPointer<OverlayLayer> overlay_;
    std::unique_ptr<SystemNotifier> notifier_;
    std::unique_ptr<QTimer> poll_timer_;
    ServiceRequest *fetch_ = nullptr;
    ServiceRequest *reads_ = nullptr;
    qint64 last_notification_id_ = 0;
    double poll_seconds_ = POLL_SECONDS;
};
