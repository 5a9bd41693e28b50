/*
 * Builds a printable report on the addresses Config produces, together with a pass or fail answer.
 * The login and WebSocket addresses are compared with the host the settings select, then searched
 * for the unwanted port. The same results feed both the optional flag and the report lines.
 */
#include "core/url_report.h"

#include "core/config.h"

QStringList url_report(const Config &config, bool *ok) {
    const ConfigSettings &s = config.settings();
    const QString login = config.get_api_url(QStringLiteral("/login"));
    const QString websocket = config.get_websocket_url();
    const QString host = s.use_network_ip ? s.network_ip : QStringLiteral("127.0.0.1");
    const auto on_host = [&host](const QString &url) {
        const qsizetype start = url.indexOf(QStringLiteral("://"));
        const QString rest = start < 0 ? QString() : url.mid(start + 3);
        return rest == host || rest.startsWith(host + QLatin1Char('/')) || rest.startsWith(host + QLatin1Char(':'));
    };
    const bool both_on_host = on_host(login) && on_host(websocket);
    const bool port_3000 = login.contains(QStringLiteral(":3000")) || websocket.contains(QStringLiteral(":3000"));
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // TLS being off does not affect this answer; it only changes the last report line to a
    // warning.
    if (ok) {
        *ok = both_on_host && !port_3000;
    }
    return {
        QStringLiteral("=== URL test ==="),
        QStringLiteral("USE_NETWORK_IP: ") + flag(s.use_network_ip),
        QStringLiteral("NETWORK_IP: ") + s.network_ip,
        QStringLiteral("PORT: ") + s.port,
        QStringLiteral("USE_SSL: ") + flag(s.use_ssl),
        QStringLiteral("Base URL: ") + config.get_base_url(),
        QStringLiteral("Login API URL: ") + login,
        QStringLiteral("WebSocket URL: ") + websocket,
        (both_on_host ? QStringLiteral("OK: both addresses use the service host ")
                      : QStringLiteral("FAIL: an address does not use the service host ")) + host,
        port_3000 ? QStringLiteral("FAIL: an address carries the port :3000")
                  : QStringLiteral("OK: no address carries the port :3000"),
        s.use_ssl ? QStringLiteral("OK: TLS is on") : QStringLiteral("WARNING: TLS is off"),
    };
}
