/*
 * Fetches pending notices on a timer and shows each new one inside the app and, where there is a
 * notifier, through the system. A tick runs poll(), whose reply goes to _on_fetch_done(); for each
 * id above last_notification_id_ that shows the notice, emits notification_received and posts the
 * read mark. The busy state of fetch_ keeps polls from overlapping. poll_timer_ doubles as the
 * polling state: it exists exactly while polling is on.
 */
#include "services/simple_notification_manager.h"

#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/json_util.h"
#include "core/notification_target.h"
#include "core/screen_host.h"
#include "core/service_request.h"
#include "platform/system_notifier.h"
#include "widgets/floating_notification.h"
#include "widgets/overlay_layer.h"

#include <QJsonArray>
#include <QWidget>

SimpleNotificationManager::SimpleNotificationManager(Config &config, GlobalSession &session, ScreenHost &host,
                                                     OverlayLayer &overlay,
                                                     std::unique_ptr<SystemNotifier> notifier, QObject *parent)
    : QObject(parent),
      config_(config),
      session_(session),
      host_(host),
      overlay_(&overlay),
      notifier_(std::move(notifier)) {
    fetch_ = new ServiceRequest(config_, &session_, this, ServiceRequest::Policy::OneAtATime);
    // The abandonment belongs to each fetch: its own deadline ends it, and
    // counts it as finished, whatever later fetches do.
    fetch_->set_timeout(FETCH_TIMEOUT_SECONDS);
    // One reply can hold several notices, so several read marks may go out in a row. Their own
    // request object keeps them out of the busy state that gates poll().
    reads_ = new ServiceRequest(config_, &session_, this, ServiceRequest::Policy::FireAndForget);
}

bool SimpleNotificationManager::fetch_in_flight() const { return fetch_->busy(); }

// Defaulted here and not in the header, because unique_ptr needs the full SystemNotifier type to
// delete it and the header only declares the name.
SimpleNotificationManager::~SimpleNotificationManager() = default;

void SimpleNotificationManager::set_intervals(double poll_seconds, double fetch_timeout_seconds) {
    // Remembered for a timer made later and applied below to one already running; 0.5 becomes 500
    // ms.
    poll_seconds_ = poll_seconds;
    fetch_->set_timeout(fetch_timeout_seconds);
    if (poll_timer_) {
        poll_timer_->setInterval(int(poll_seconds_ * 1000.0));
    }
}

void SimpleNotificationManager::start_polling() {
    if (poll_timer_) {
        return;
    }
    if (notifier_) {
        notifier_->attach(*this);
    }
    poll_timer_ = std::make_unique<QTimer>();
    poll_timer_->setInterval(int(poll_seconds_ * 1000.0));
    connect(poll_timer_.get(), &QTimer::timeout, this, &SimpleNotificationManager::poll);
    poll_timer_->start();
    console::print(QStringLiteral("✓ Notification polling started"));
}

// Ends the ticks only: a fetch already under way is not cancelled, and its reply is still shown.
void SimpleNotificationManager::stop_polling() { poll_timer_.reset(); }

void SimpleNotificationManager::poll() {
    if (!session_.is_user_logged_in() || fetch_->busy()) {
        return;
    }
    // A false result is reported as a finished fetch, so a listener waiting for the signal is not
    // left hanging.
    if (!fetch_->get(QStringLiteral("/notifications/pending"),
                     [this](const ServiceReply &reply) { _on_fetch_done(reply); })) {
        emit fetch_finished();
    }
}

void SimpleNotificationManager::_on_fetch_done(const ServiceReply &reply) {
    if (reply.ok() && reply.is_object() && reply.says_success()) {
        const QJsonArray notices = reply.object.value(QLatin1String("notifications")).toArray();
        for (const QJsonValue &entry : notices) {
            const QJsonObject notice = entry.toObject();
            // An id that falls back to 0 is skipped below, since last_notification_id_ starts at 0
            // and only grows. With 7 already handled, a list of 6, 7, 8, 9 shows 8 and 9.
            const qint64 id = json_util::integer(notice.value(QLatin1String("id")), 0);
            if (id <= last_notification_id_) {
                continue;
            }
            // Moved up before the notice is shown and the service is told, so a failed read
            // request does not make this object show it again.
            last_notification_id_ = id;
            const QString title = json_util::text(notice.value(QLatin1String("title")));
            const QString text = json_util::text(notice.value(QLatin1String("body")));
            const QJsonObject data = notice.value(QLatin1String("data")).toObject();
            console::print(QStringLiteral("📬 Notification: ") + title);
            show_notification(title, text, data);
            emit notification_received(title, text, data);
            mark_as_read(id);
        }
    }
    emit fetch_finished();
}

void SimpleNotificationManager::show_notification(const QString &title, const QString &body_text,
                                                  const QJsonObject &) {
    console::print(QStringLiteral("🔔 ") + title + QStringLiteral(": ") + body_text);
    if (notifier_) {
        notifier_->show_notification(title, body_text);
    }
    // Asks at run time whether the current screen can show notices itself. A null screen also
    // gives a null target and so ends in the floating panel.
    if (auto *target = dynamic_cast<NotificationTarget *>(host_.current_screen())) {
        target->show_notification(title + QLatin1Char('\n') + body_text, SCREEN_PANEL_SECONDS);
        return;
    }
    _show_floating(title, body_text);
}

void SimpleNotificationManager::_show_floating(const QString &title, const QString &body) {
    // The QPointer turns null when the layer is destroyed, and then there is nowhere to show the
    // panel.
    if (!overlay_) {
        return;
    }
    auto *panel = new FloatingNotification(title, body, overlay_);
    panel->appear();
}

void SimpleNotificationManager::mark_as_read(qint64 notification_id) {
    // The id is part of the path: notice 42 posts an empty object to /notifications/42/read.
    reads_->post(QStringLiteral("/notifications/") + QString::number(notification_id) + QStringLiteral("/read"),
                 QJsonObject());
}
