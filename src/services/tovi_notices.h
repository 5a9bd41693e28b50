#pragma once

#include "core/service_request.h"
#include "services/notices_poll.h"
#include "services/push_registration.h"
#include "services/update_check.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct AppContext;
class NoticeBanner;
class OverlayLayer;
class UpdateCard;

// The service that talks to the player over every screen, made of three
// small ones sharing the overlay layer: the update check (UpdateCheck), the
// notices poll (NoticesPoll) and the push registration (PushRegistration).
// This class gives them their timing: the first check and poll 1.2 s after
// start, the poll every 6.0 s, both again when the app comes back. It lives
// for the whole run; its widgets live on the overlay layer that the
// composition root puts above every screen.
//
// Every failure is quiet: a request that fails gives an empty reply, which
// shows nothing, and the next period tries again.
class ToviNotices : public QObject {
    Q_OBJECT
public:
    static constexpr const char *APP_SLUG = UpdateCheck::APP_SLUG;
    static constexpr int APP_BUILD = UpdateCheck::APP_BUILD;
    static constexpr double POLL_SECONDS = 6.0;
    static constexpr double START_DELAY_SECONDS = 1.2;
    static constexpr const char *PUSH_FILE = PushRegistration::PUSH_FILE;
    static constexpr const char *DISMISS_FILE = UpdateCheck::DISMISS_FILE;
    // Used only when the request setup gives no time-out of its own: no
    // background request, and no logout, may wait forever.
    static constexpr double FALLBACK_TIMEOUT_SECONDS = ServiceRequest::FALLBACK_TIMEOUT_SECONDS;

    using PushProject = PushRegistration::Project;

    // Builds nothing on screen yet and starts no timer (see start()). The
    // add-on, when the context has one, is listened to from here on.
    ToviNotices(AppContext &context, OverlayLayer &overlay, QObject *parent = nullptr);
    ~ToviNotices() override;

    // Starts the 6.0 s notices poll and, 1.2 s from now, the first update
    // check and notices poll. Called once by the composition root.
    void start();

    // One update check; does nothing while one is in flight or once a
    // required card has blocked the app.
    void check_update() { update_.check(); }
    // One notices poll (the poll timer's tick); does nothing while one is in
    // flight, without a session token, or while the app is blocked. Under a
    // required card nothing can be read, so notices stay pending on the
    // service instead of being marked read unseen.
    void poll_notices();
    // The app came back to the foreground or regained focus.
    void on_app_resumed();
    void on_application_state_changed(Qt::ApplicationState state);

    // Withdraws the registered push token from the service and calls `done`
    // once the service has answered (or the request failed or timed out).
    // `done` is called at once when there is nothing to withdraw. Callers
    // clear the session only afterwards, since the withdrawal needs its
    // token. Calls made while a withdrawal is under way share its answer.
    void forget_push(std::function<void()> done) { push_.forget(std::move(done)); }

    void set_push_project(const PushProject &project) { push_.set_project(project); }

    // "tovi-ball-puzzle" as the player reads it: "Tovi Ball Puzzle".
    static QString display_name() { return UpdateCheck::display_name(); }
    // The text of `key` in `language` (English when the language or the key
    // is missing there, else the key itself), with each "{name}" replaced
    // by `values[name]`. Replacement is one pass: a value is never read for
    // placeholders itself.
    static QString lookup_text(const QString &language, const QString &key,
                               const QHash<QString, QString> &values = {});

    bool is_checking() const { return update_.is_checking(); }
    bool is_polling() const { return notices_.is_polling(); }
    bool is_blocked() const { return update_.is_blocked(); }
    UpdateCard *update_card() const { return update_.card(); }
    // Banners on screen, top to bottom.
    QList<NoticeBanner *> banners() const { return notices_.banners(); }
    QString push_token() const { return push_.token(); }
    bool has_seen(qint64 notice_id) const { return notices_.has_seen(notice_id); }
    QTimer &poll_timer() { return poll_timer_; }
    QTimer &start_timer() { return start_timer_; }

    QString push_file_path() const { return push_.file_path(); }
    QString dismiss_file_path() const { return update_.dismiss_file_path(); }

    UpdateCheck &update_check() { return update_; }
    NoticesPoll &notices_poll() { return notices_; }
    PushRegistration &push_registration() { return push_; }

signals:
    void update_check_finished();
    void notices_poll_finished();
    void update_card_shown(UpdateCard *card);
    void banner_shown(NoticeBanner *banner);

private:
    AppContext &context_;
    UpdateCheck update_;
    NoticesPoll notices_;
    PushRegistration push_;
    QTimer poll_timer_;
    QTimer start_timer_;
};
