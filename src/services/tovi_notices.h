#pragma once

#include "core/service_request.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

struct AppContext;
class NoticeBanner;
class OverlayLayer;
class PushAddon;
class UpdateCard;

// The service that talks to the player over every screen: it asks whether
// this build must or may be updated and shows the update card, polls the
// player's pending notices and shows each new one as a banner, registers
// the device's push token once per sign-in and withdraws it at logout.
// It lives for the whole run; its widgets live on the overlay layer that the
// composition root puts above every screen.
//
// Every failure is quiet: a request that fails gives an empty reply, which
// shows nothing, and the next period tries again.
class ToviNotices : public QObject {
    Q_OBJECT
public:
    static constexpr const char *APP_SLUG = "tovi-ball-puzzle";
    static constexpr int APP_BUILD = 5;
    static constexpr double POLL_SECONDS = 6.0;
    static constexpr double START_DELAY_SECONDS = 1.2;
    static constexpr const char *PUSH_FILE = "push.cfg";
    static constexpr const char *DISMISS_FILE = "update_dismissed.cfg";
    // Used only when the request setup gives no time-out of its own: no
    // background request, and no logout, may wait forever.
    static constexpr double FALLBACK_TIMEOUT_SECONDS = ServiceRequest::FALLBACK_TIMEOUT_SECONDS;

    // The push project's values, handed to the add-on unchanged. They belong
    // to the deployment and come from the build settings.
    struct PushProject {
        QString app_id;
        QString api_key;
        QString project_id;
        QString sender;

        static PushProject from_build();
    };

    // Builds nothing on screen yet and starts no timer (see start()). The
    // add-on, when the context has one, is listened to from here on.
    ToviNotices(AppContext &context, OverlayLayer &overlay, QObject *parent = nullptr);
    ~ToviNotices() override;

    // Starts the 6.0 s notices poll and, 1.2 s from now, the first update
    // check and notices poll. Called once by the composition root.
    void start();

    // One update check; does nothing while one is in flight or once a
    // required card has blocked the app.
    void check_update();
    // One notices poll (the poll timer's tick); does nothing while one is in
    // flight, without a session token, or while the app is blocked.
    void poll_notices();
    // The app came back to the foreground or regained focus.
    void on_app_resumed();
    void on_application_state_changed(Qt::ApplicationState state);

    // Withdraws the registered push token from the service and calls `done`
    // once the service has answered (or the request failed or timed out).
    // `done` is called at once when there is nothing to withdraw. Callers
    // clear the session only afterwards, since the withdrawal needs its
    // token. Calls made while a withdrawal is under way share its answer.
    void forget_push(std::function<void()> done);

    void set_push_project(const PushProject &project) { push_project_ = project; }

    // "tovi-ball-puzzle" as the player reads it: "Tovi Ball Puzzle".
    static QString display_name();
    // The text of `key` in `language` (English when the language or the key
    // is missing there, else the key itself), with each "{name}" replaced
    // by `values[name]`. Replacement is one pass: a value is never read for
    // placeholders itself.
    static QString lookup_text(const QString &language, const QString &key,
                               const QHash<QString, QString> &values = {});

    bool is_checking() const { return update_call_->busy(); }
    bool is_polling() const { return notices_call_->busy(); }
    bool is_blocked() const { return blocked_; }
    UpdateCard *update_card() const;
    // Banners on screen, top to bottom.
    QList<NoticeBanner *> banners() const;
    QString push_token() const { return push_token_; }
    bool has_seen(qint64 notice_id) const { return seen_.contains(notice_id); }
    QTimer &poll_timer() { return poll_timer_; }
    QTimer &start_timer() { return start_timer_; }

    QString push_file_path() const;
    QString dismiss_file_path() const;

signals:
    void update_check_finished();
    void notices_poll_finished();
    void update_card_shown(UpdateCard *card);
    void banner_shown(NoticeBanner *banner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using ReplyHandler = std::function<void(const QJsonObject &reply)>;

    // One call to the game service on `channel`. The handler always runs
    // exactly once: with the reply object, or with an empty one when the
    // request could not start, failed, or its body is not a JSON object.
    static void _call(ServiceRequest &channel, HttpRequest::Method method, const QString &path,
                      const std::optional<QJsonObject> &body, ReplyHandler handler);
    QString _session_token() const;
    QString _language() const;
    QString _text(const QString &key, const QHash<QString, QString> &values = {}) const;

    void _on_update_reply(const QJsonObject &reply);
    std::optional<qint64> _dismissed_build() const;
    bool _is_dismissed(qint64 build) const;
    void _show_update_card(bool required, const QString &download_url, const QString &version,
                           const QString &notes, qint64 build);
    void _remove_update_card();
    void _on_later(qint64 build);

    void _show_notices(const QJsonArray &notices);
    void _mark_read(qint64 notice_id);
    bool _screen_shows_game(qint64 game_id) const;
    void _show_banner(const QString &title, const QString &body, const QString &result);
    void _remove_banner(NoticeBanner *banner);
    void _layout_banners();

    void _register_push();
    void _on_push_token(const QString &token);
    void _write_push_file(const QString &token);
    void _withdraw_when_ready();
    void _finish_forget();

    AppContext &context_;
    QPointer<OverlayLayer> overlay_;
    PushProject push_project_;

    QTimer poll_timer_;
    QTimer start_timer_;
    ServiceRequest *update_call_ = nullptr;
    ServiceRequest *notices_call_ = nullptr;
    ServiceRequest *push_call_ = nullptr;
    ServiceRequest *read_call_ = nullptr;
    bool blocked_ = false;
    QPointer<UpdateCard> update_card_;
    QList<QPointer<NoticeBanner>> banners_;
    QSet<qint64> seen_;

    QPointer<PushAddon> push_;
    QString push_token_;
    QString push_user_;
    int registrations_in_flight_ = 0;
    bool forgetting_ = false;
    QList<std::function<void()>> forget_waiters_;
};
