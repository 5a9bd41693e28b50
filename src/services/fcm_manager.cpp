#include "services/fcm_manager.h"

#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "core/http_request.h"
#include "core/json_util.h"
#include "platform/platform_plugins.h"
#include "platform/system_notifier.h"
#include "platform/push_messaging_plugin.h"

#include <QJsonDocument>

namespace {

// Used when the request setup gives no time-out of its own: no background
// request may wait forever.
constexpr double FALLBACK_TIMEOUT_SECONDS = 15.0;

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

FcmManager::FcmManager(Config &config, GlobalSession &session, PlatformPlugins &platform, QObject *parent)
    : QObject(parent), config_(config), session_(session), platform_(platform) {}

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
    _post(QStringLiteral("/register-fcm"), QJsonObject{{"fcm_token", token}}, true);
}

void FcmManager::unregister_token() {
    if (fcm_token_.isEmpty()) {
        return;
    }
    _post(QStringLiteral("/unregister-fcm"), QJsonObject(), false);
    fcm_token_.clear();
}

void FcmManager::_post(const QString &path, const QJsonObject &body, bool read_reply) {
    auto *request = new HttpRequest(this);
    config_.configure_http_request(*request);
    if (request->timeout() <= 0.0) {
        request->set_timeout(FALLBACK_TIMEOUT_SECONDS);
    }
    const QStringList headers{QStringLiteral("Content-Type: application/json"),
                              QStringLiteral("Authorization: Bearer ") + session_.get_token()};
    connect(request, &HttpRequest::request_completed, this,
            [this, request, read_reply](int result, int status, const QStringList &, const QByteArray &bytes) {
                request->deleteLater();
                if (!read_reply) {
                    return;
                }
                const std::optional<QJsonObject> reply =
                    result == HttpRequest::RESULT_SUCCESS ? json_util::parse_object(bytes) : std::nullopt;
                if (status == 200 && reply && reply->value(QLatin1String("success")).toBool(false)) {
                    console::print(QStringLiteral("✓ FCM token registered with server"));
                } else if (status == 200 && reply) {
                    const QString message = reply->contains(QLatin1String("message"))
                                                ? json_util::text(reply->value(QLatin1String("message")))
                                                : QStringLiteral("Unknown error");
                    console::error(QStringLiteral("❌ FCM registration failed: ") + message);
                } else {
                    console::error(QStringLiteral("❌ FCM registration HTTP error: ") + QString::number(status));
                }
                emit registration_finished();
            });
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (request->request(config_.get_api_url(path), headers, HttpRequest::Method::POST, payload) !=
        HttpRequest::OK) {
        delete request;
        if (read_reply) {
            console::error(QStringLiteral("❌ FCM registration HTTP error: 0"));
            emit registration_finished();
        }
    }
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
