// Prints the build settings and the addresses made from them, and checks
// them: both addresses on the configured host, neither on port 3000, TLS on.
#include "core/config.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Config config(ConfigSettings::from_build());
    const ConfigSettings &s = config.settings();
    QTextStream out(stdout);

    const QString base = config.get_base_url();
    const QString login = config.get_api_url(QStringLiteral("/login"));
    const QString websocket = config.get_websocket_url();
    const QString host = s.use_network_ip ? s.network_ip : QStringLiteral("127.0.0.1");

    out << "=== URL test ===\n";
    out << "USE_NETWORK_IP: " << (s.use_network_ip ? "true" : "false") << '\n';
    out << "NETWORK_IP: " << s.network_ip << '\n';
    out << "PORT: " << s.port << '\n';
    out << "USE_SSL: " << (s.use_ssl ? "true" : "false") << '\n';
    out << "Base URL: " << base << '\n';
    out << "Login API URL: " << login << '\n';
    out << "WebSocket URL: " << websocket << '\n';

    const auto on_host = [&host](const QString &url) {
        const qsizetype start = url.indexOf(QStringLiteral("://"));
        return start >= 0 && url.mid(start + 3).startsWith(host);
    };
    const bool both_on_host = on_host(login) && on_host(websocket);
    const bool port_3000 = login.contains(QStringLiteral(":3000")) || websocket.contains(QStringLiteral(":3000"));
    out << (both_on_host ? "OK: both addresses use the service host " : "FAIL: an address does not use the service host ")
        << host << '\n';
    out << (port_3000 ? "FAIL: an address carries the port :3000" : "OK: no address carries the port :3000") << '\n';
    out << (s.use_ssl ? "OK: TLS is on" : "WARNING: TLS is off") << '\n';
    out.flush();
    return both_on_host && !port_3000 ? 0 : 1;
}
