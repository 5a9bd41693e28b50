/*
 * Derives the service's addresses from the build settings and prepares requests to match. The API
 * address builds on the base URL, while the two socket addresses are put together separately, so
 * the debug override of the base does not reach them. Request setup draws on a pinned certificate
 * that is loaded once and then kept.
 */
#include "core/config.h"

#include "build_settings.h"
#include "core/http_request.h"
#include "core/net_module.h"

#include "core/console.h"

#include <QFile>

ConfigSettings ConfigSettings::from_build() {
    ConfigSettings s;
    s.use_network_ip = build_settings::use_network_ip;
    s.network_ip = QString::fromUtf8(build_settings::network_ip);
    s.port = QString::fromUtf8(build_settings::port);
    s.use_ssl = build_settings::use_ssl;
    s.pinned_ca_path = QString::fromUtf8(build_settings::pinned_ca_path);
    s.debug_build = build_settings::debug_build;
    return s;
}

Config::Config(ConfigSettings settings, EnvReader env, QObject *parent)
    : QObject(parent), settings_(std::move(settings)), env_(std::move(env)) {
    // Calling an empty std::function throws, so the process environment fills in when no reader is
    // given.
    if (!env_) {
        env_ = [](const char *name) { return qEnvironmentVariable(name); };
    }
}

QString Config::service_host() const {
    return settings_.use_network_ip ? settings_.network_ip : QStringLiteral("127.0.0.1");
}

QString Config::get_base_url() const {
    // Other builds do not read the variable at all. An empty value counts as unset.
    if (settings_.debug_build) {
        const QString override_base = env_("TOVI_API_BASE");
        if (!override_base.isEmpty()) {
            return override_base;
        }
    }
    // No port is written here, so the https default of 443 applies and the port setting has no
    // effect.
    if (settings_.use_network_ip && settings_.use_ssl) {
        return QStringLiteral("https://") + settings_.network_ip;
    }
    if (settings_.use_network_ip) {
        return QStringLiteral("http://") + settings_.network_ip + QLatin1Char(':') + settings_.port;
    }
    return QStringLiteral("http://127.0.0.1:") + settings_.port;
}

QString Config::get_api_url(const QString &endpoint) const {
    // The endpoint must bring its own leading slash, as none is added.
    return get_base_url() + QStringLiteral("/api/v1") + endpoint;
}

QString Config::get_websocket_url() const {
    if (settings_.use_network_ip && settings_.use_ssl) {
        return QStringLiteral("wss://") + settings_.network_ip + QStringLiteral("/game");
    }
    return QStringLiteral("ws://") + service_host() + QLatin1Char(':') + settings_.port +
           QStringLiteral("/game");
}

QString Config::get_colyseus_url(const QString &room_name) const {
    const QString scheme = settings_.use_ssl ? QStringLiteral("wss") : QStringLiteral("ws");
    QString prefix = scheme + QStringLiteral("://") + service_host();
    // The port is dropped only for TLS to the network host; the other three combinations keep it.
    if (!(settings_.use_ssl && settings_.use_network_ip)) {
        prefix += QLatin1Char(':') + settings_.port;
    }
    return prefix + QStringLiteral("/tovi-sort-ball-puzzle/") + room_name;
}

void Config::configure_http_request(HttpRequest &request) {
    if (settings_.use_ssl) {
        TlsClientOptions tls;
        // Without a pinned certificate the request still gets TLS options, with nothing added to
        // the trusted list.
        if (const auto ca = _pinned_ca()) {
            tls.trusted_cas.append(*ca);
        }
        request.set_tls_options(tls);
        request.set_timeout(30.0);
    } else {
        // Clears options the request may hold from an earlier setup, so a reused one does not keep
        // them.
        request.set_tls_options(std::nullopt);
        request.set_timeout(15.0);
    }
    request.set_use_threads(false);
    request.set_accept_gzip(true);
}

std::optional<QByteArray> Config::_pinned_ca() {
    if (!pinned_ca_tried_) {
        // Set before the steps that can fail, so a missing file or rejected bytes are not tried
        // again and later calls return the same empty value.
        pinned_ca_tried_ = true;
        QFile file(settings_.pinned_ca_path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            // Without the module no connection goes out, so there is
            // nothing to trust it for.
            if (const NetModule *net = net_module::get(); net && net->is_certificate(data)) {
                pinned_ca_ = data;
            }
        }
    }
    return pinned_ca_;
}

QStringList Config::startup_lines() const {
    // Uses the same getters as the requests, so a debug override shows up in the API line.
    return {
        QStringLiteral("=== Game Configuration ==="),
        QStringLiteral("Mode: ") + (settings_.use_network_ip ? QStringLiteral("Network (Phone/Remote)")
                                                             : QStringLiteral("Local (PC)")),
        QStringLiteral("API URL: ") + get_base_url(),
        QStringLiteral("WebSocket URL: ") + get_websocket_url(),
        QStringLiteral("========================"),
    };
}

void Config::print_startup_lines() const {
    for (const QString &line : startup_lines()) {
        console::print(line);
    }
}
