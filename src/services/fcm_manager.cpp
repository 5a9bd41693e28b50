#include "services/fcm_manager.h"

#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/service_request.h"
#include "core/json_util.h"
#include "platform/platform_plugins.h"
#include "platform/system_notifier.h"
#include "platform/push_messaging_plugin.h"

#include <QJsonDocument>

namespace {

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

FcmManager::FcmManager(Config &config, GlobalSession &session, PlatformPlugins &platform, QObject *parent)
    : QObject(parent), config_(config), session_(session), platform_(platform) {
    registration_ = new ServiceRequest(config_, &session_, this);
    // A token that arrives before sign-in still goes out, under an empty
    // bearer, as the one registration it gets.
    registration_->set_sends_empty_bearer(true);
    withdrawal_ = new ServiceRequest(config_, &session_, this, ServiceRequest::Policy::FireAndForget);
}

void FcmManager::start() {
    if (!platform_.is_android()) {
        console::print(QStringLiteral("FCM: Not available on this platform"));
        return;
    }
    PushMessagingPlugin *plugin = platform_.push_messaging_plugin();
    if (!plugin) {
        console::warn(QStringLiteral("⚠ FCM: push messaging plugin not installed"));
        return;
    }
    plugin_ = plugin;
    console::print(QStringLiteral("✓ FCM Plugin found"));
    using Member = PushMessagingPlugin::Member;
    if (plugin->offers(Member::GetToken)) {
        plugin->get_token();
    } else {
        console::print(QStringLiteral("FCM: get_token() not available"));
    }
    if (plugin->offers(Member::TokenReceived)) {
        connect(plugin, &PushMessagingPlugin::token_received, this, &FcmManager::_on_token);
    }
    if (plugin->offers(Member::NotificationReceived)) {
        connect(plugin, &PushMessagingPlugin::notification_received, this, &FcmManager::handle_message);
    }
}

void FcmManager::_on_token(const QString &token) {
    console::print(QStringLiteral("✓ FCM token received"));
    fcm_token_ = token;
    // Sent once, with whatever session exists now: a token that arrives
    // before sign-in goes out under an empty bearer and is not sent again.
    registration_->post(QStringLiteral("/register-fcm"), QJsonObject{{QStringLiteral("fcm_token"), token}},
                        [this](const ServiceReply &reply) { _on_registered(reply); });
}

void FcmManager::unregister_token() {
    if (fcm_token_.isEmpty()) {
        return;
    }
    withdrawal_->post(QStringLiteral("/unregister-fcm"), QJsonObject());
    fcm_token_.clear();
}

void FcmManager::_on_registered(const ServiceReply &reply) {
    if (reply.ok() && reply.is_object() && reply.says_success()) {
        console::print(QStringLiteral("✓ FCM token registered with server"));
    } else if (reply.ok() && reply.is_object()) {
        const QString message = reply.object.contains(QLatin1String("message")) ? reply.message
                                                                                 : QStringLiteral("Unknown error");
        console::error(QStringLiteral("❌ FCM registration failed: ") + message);
    } else {
        console::error(QStringLiteral("❌ FCM registration HTTP error: ") + QString::number(reply.status));
    }
    emit registration_finished();
}

void FcmManager::handle_message(const QJsonObject &message) {
    console::print(QStringLiteral("📬 Push notification received: ") + compact(message));
    const QString type = message.contains(QLatin1String("type"))
                             ? json_util::text(message.value(QLatin1String("type")))
                             : QStringLiteral("unknown");
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    if (type == QLatin1String("player_joined_pool")) {
        const QString pool = data.contains(QLatin1String("pool_name"))
                                 ? json_util::text(data.value(QLatin1String("pool_name")))
                                 : QStringLiteral("Unknown pool");
        const QString username = data.contains(QLatin1String("username"))
                                     ? json_util::text(data.value(QLatin1String("username")))
                                     : QStringLiteral("A player");
        console::print(QStringLiteral("🎮 ") + username + QStringLiteral(" joined ") + pool +
                       QStringLiteral(" pool!"));
    } else if (type == QLatin1String("match_found")) {
        const qint64 game_id = json_util::integer(data.value(QLatin1String("game_id")), 0);
        console::print(QStringLiteral("🎉 Match found! Game ID: ") + QString::number(game_id));
        if (game_id > 0) {
            session_.set_session_meta(QStringLiteral("pending_game_id"), game_id);
            session_.set_session_meta(QStringLiteral("room_name"),
                                      json_util::text(data.value(QLatin1String("room_name"))));
        }
    } else {
        console::print(QStringLiteral("Unknown notification type: ") + type);
    }
    emit notification_received(type, data);
}
