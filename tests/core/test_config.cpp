/*
 * Checks how Config turns its settings into addresses, request options and startup text. Most
 * tests take the settings from shipped(), change the fields under test and build a Config from
 * them. The address tests also pass in a fake environment reader, so the real environment plays no
 * part there. The certificate tests cover the pinned CA, which is tried once and then remembered,
 * whether or not the file was found.
 */
#include "core/config.h"
#include "core/http_request.h"
#include "core/url_report.h"
#include "support/console_capture.h"
#include "support/test_ca.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString HOST = QStringLiteral("game.example.test");

// The baseline is a remote host with TLS on port 443 in a release build. Each test changes its own
// copy, so no state passes between tests.
ConfigSettings shipped() {
    ConfigSettings s;
    s.use_network_ip = true;
    s.network_ip = HOST;
    s.port = QStringLiteral("443");
    s.use_ssl = true;
    s.debug_build = false;
    return s;
}

// The lambda keeps its own copy of the base, so it stays valid after the argument is gone. It
// answers for one variable name and gives a null string for any other.
Config::EnvReader env_with_base(const QString &base) {
    return [base](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? base : QString();
    };
}

}  // namespace

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void release_build_ignores_override();
    void request_setup_data();
    void request_setup();
    void pinned_ca_loads_once();
    void pinned_ca_missing_is_final();
    void startup_lines();
    void url_report_checks_data();
    void url_report_checks();
};

void TestConfig::addresses_data() {
    QTest::addColumn<bool>("use_network_ip");
    QTest::addColumn<bool>("use_ssl");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("override_base");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("websocket");
    QTest::addColumn<QString>("room");

    // A remote host with TLS leaves the port out of its addresses. An empty override counts as
    // none, so the base comes from the settings.
    QTest::newRow("shipped") << true << true << "443" << "" << "https://" + HOST << "wss://" + HOST + "/game"
                             << "wss://" + HOST + "/tovi-sort-ball-puzzle/room7";
    // The override replaces the base of the HTTP addresses only; both socket addresses still point
    // to the configured host.
    QTest::newRow("debug override keeps socket host")
        << true << true << "443" << "http://127.0.0.1:8123" << "http://127.0.0.1:8123"
        << "wss://" + HOST + "/game" << "wss://" + HOST + "/tovi-sort-ball-puzzle/room7";
    // Without TLS the port is written out, even for the remote host: 443 appears as :443 behind
    // http and ws.
    QTest::newRow("ssl off") << true << false << "443" << "" << "http://" + HOST + ":443"
                             << "ws://" + HOST + ":443/game" << "ws://" + HOST + ":443/tovi-sort-ball-puzzle/room7";
    QTest::newRow("local") << false << false << "8080" << "" << "http://127.0.0.1:8080"
                           << "ws://127.0.0.1:8080/game" << "ws://127.0.0.1:8080/tovi-sort-ball-puzzle/room7";
    // Local with TLS still names its port: only the remote host goes portless.
    QTest::newRow("local tls") << false << true << "8443" << "" << "http://127.0.0.1:8443"
                               << "ws://127.0.0.1:8443/game" << "wss://127.0.0.1:8443/tovi-sort-ball-puzzle/room7";
}

void TestConfig::addresses() {
    QFETCH(bool, use_network_ip);
    QFETCH(bool, use_ssl);
    QFETCH(QString, port);
    QFETCH(QString, override_base);
    QFETCH(QString, base);
    QFETCH(QString, websocket);
    QFETCH(QString, room);

    ConfigSettings s = shipped();
    s.use_network_ip = use_network_ip;
    s.use_ssl = use_ssl;
    s.port = port;
    // The override is read only in a debug build, so this has to be on for the override row to
    // take effect.
    s.debug_build = true;
    Config config(s, env_with_base(override_base));

    QCOMPARE(config.get_base_url(), base);
    QCOMPARE(config.get_api_url(QStringLiteral("/auth/verify")), base + QStringLiteral("/api/v1/auth/verify"));
    // The query has to come through unchanged, with its ? and = not escaped.
    QCOMPARE(config.get_api_url(QStringLiteral("/play-prices?rulo_id=2")),
             base + QStringLiteral("/api/v1/play-prices?rulo_id=2"));
    QCOMPARE(config.get_websocket_url(), websocket);
    QCOMPARE(config.get_colyseus_url(QStringLiteral("room7")), room);
}

// Uses the same reader as the address rows, but debug_build stays false, so the override must have
// no effect on the base.
void TestConfig::release_build_ignores_override() {
    Config config(shipped(), env_with_base(QStringLiteral("http://127.0.0.1:9999")));
    QCOMPARE(config.get_base_url(), QStringLiteral("https://") + HOST);
}

void TestConfig::request_setup_data() {
    QTest::addColumn<bool>("use_ssl");
    QTest::addColumn<double>("timeout");
    // The timeout depends on TLS: 30 seconds with it, 15 without.
    QTest::newRow("tls") << true << 30.0;
    QTest::newRow("plain") << false << 15.0;
}

void TestConfig::request_setup() {
    QFETCH(bool, use_ssl);
    QFETCH(double, timeout);
    ConfigSettings s = shipped();
    s.use_ssl = use_ssl;
    // No file exists at this path, so the TLS case must still produce options, but with an empty
    // CA list.
    s.pinned_ca_path = QStringLiteral("/nonexistent/pinned_ca.crt");
    Config config(s);

    HttpRequest request;
    // These three values differ from what is expected afterwards, so each check shows that
    // configure_http_request really replaced them. The timeout of 10, for example, has to become
    // 30 or 15.
    request.set_timeout(10.0);
    request.set_use_threads(true);
    request.set_accept_gzip(false);
    config.configure_http_request(request);

    QCOMPARE(request.timeout(), timeout);
    QVERIFY(!request.use_threads());
    QVERIFY(request.accept_gzip());
    QCOMPARE(request.tls_options().has_value(), use_ssl);
    if (use_ssl) {
        QVERIFY(request.tls_options()->trusted_cas.isEmpty());  // default store
    }
}

// Configuring a request is what triggers the first read of the file. The certificate must arrive
// in the request as its single trusted CA, and must survive the removal of the file.
void TestConfig::pinned_ca_loads_once() {
    QTemporaryDir dir;
    const TestCa ca(dir.path());
    QVERIFY2(ca.ok(), qPrintable(ca.error()));
    ConfigSettings s = shipped();
    s.pinned_ca_path = ca.certificate_path();
    Config config(s);

    HttpRequest request;
    config.configure_http_request(request);
    QVERIFY(config.pinned_ca_tried());
    QCOMPARE(request.tls_options()->trusted_cas.size(), 1);
    // Compares the parsed certificates, so it does not matter how the bytes were encoded on the
    // way.
    QCOMPARE(QSslCertificate(request.tls_options()->trusted_cas.first()), ca.certificate());

    // Once loaded, the file is not read again.
    QVERIFY(QFile::remove(s.pinned_ca_path));
    QVERIFY(config._pinned_ca().has_value());
}

void TestConfig::pinned_ca_missing_is_final() {
    QTemporaryDir dir;
    ConfigSettings s = shipped();
    s.pinned_ca_path = dir.path() + QStringLiteral("/ca.crt");
    Config config(s);
    // This first call uses up the one attempt while ca.crt does not exist yet.
    QVERIFY(!config._pinned_ca().has_value());

    // The file appears only after the first try.
    const TestCa ca(dir.path());
    QVERIFY2(ca.ok(), qPrintable(ca.error()));
    // QFile::copy refuses to overwrite, so its success also shows that ca.crt was not there
    // before. From here on the file could be read, yet the earlier result has to stand.
    QVERIFY(QFile::copy(ca.certificate_path(), s.pinned_ca_path));
    HttpRequest request;
    config.configure_http_request(request);
    QVERIFY(!config._pinned_ca().has_value());
    QVERIFY(request.tls_options()->trusted_cas.isEmpty());
}

void TestConfig::startup_lines() {
    ConfigSettings s = shipped();
    s.use_network_ip = false;
    s.use_ssl = false;
    s.port = QStringLiteral("8080");
    Config config(s);
    // The capture has to exist before the lines are printed, or it would not see them.
    ConsoleCapture console;
    config.print_startup_lines();
    // Comparing the whole list fixes the order of the lines and rules out extra ones.
    QCOMPARE(console.lines(), (QStringList{
                                  QStringLiteral("=== Game Configuration ==="),
                                  QStringLiteral("Mode: Local (PC)"),
                                  QStringLiteral("API URL: http://127.0.0.1:8080"),
                                  QStringLiteral("WebSocket URL: ws://127.0.0.1:8080/game"),
                                  QStringLiteral("========================"),
                              }));
    Config remote(shipped());
    // Index 1 is the mode line, straight after the title.
    QCOMPARE(remote.startup_lines().at(1), QStringLiteral("Mode: Network (Phone/Remote)"));
}

void TestConfig::url_report_checks_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("use_ssl");
    QTest::addColumn<bool>("ok");
    QTest::newRow("shipped") << "443" << true << true;
    // TLS is off here because a remote TLS address carries no port, so :3000 would never show up
    // in it.
    QTest::newRow("port 3000 without tls") << "3000" << false << false;
}

void TestConfig::url_report_checks() {
    QFETCH(QString, port);
    QFETCH(bool, use_ssl);
    QFETCH(bool, ok);
    ConfigSettings s = shipped();
    s.port = port;
    s.use_ssl = use_ssl;
    Config config(s);
    // Starts as the opposite of the expected result, so the comparison fails if url_report leaves
    // it untouched.
    bool passed = !ok;
    const QStringList report = url_report(config, &passed);
    QCOMPARE(passed, ok);
    if (ok) {
        QVERIFY(report.contains(QStringLiteral("Login API URL: https://") + HOST + QStringLiteral("/api/v1/login")));
        QVERIFY(report.contains(QStringLiteral("WebSocket URL: wss://") + HOST + QStringLiteral("/game")));
        QVERIFY(report.contains(QStringLiteral("OK: no address carries the port :3000")));
    } else {
        QVERIFY(report.contains(QStringLiteral("FAIL: an address carries the port :3000")));
    }
}

QTEST_MAIN(TestConfig)
#include "test_config.moc"
