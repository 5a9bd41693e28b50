// The push token manager with a fake plugin against the scripted service:
// what it asks of the plugin, the one registration, and what the head-to-head
// push messages leave in the session.
#include "core/config.h"
#include "core/global_session.h"
#include "services/fcm_manager.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/fake_platform_plugins.h"
#include "support/fake_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Longest time in milliseconds that a test waits for a signal or a request before it fails.
constexpr int WAIT_MS = 10'000;

// One device with its own directory, session and fake plugin. Members are built in the order they
// are declared and destroyed in reverse: data must come before session, which needs its path, and
// fcm stays last because it refers to the members above it.
struct Phone {
    explicit Phone(FakeService &service)
        : config(AppFixture::local_settings(service.port()), [](const char *) { return QString(); }),
          session(data.path(), QStringLiteral("pass phrase of this test")),
          fcm(config, session, platform, nullptr) {
        // Set after fcm has been built. The manager looks for its plugin in start(), so tests can
        // still change the platform or the plugin until they call that.
        platform.plugin = &plugin;
    }
    QTemporaryDir data;
    Config config;
    GlobalSession session;
    FakePushPlugin plugin;
    FakePlatformPlugins platform;
    FcmManager fcm;
};

}  // namespace

class TestFcmManager : public QObject {
    Q_OBJECT

private slots:
    void not_android_looks_nothing_up() {
        FakeService service;
        QVERIFY(service.listen());
        Phone phone(service);
        // Must precede start(). Off Android the manager prints one line and stops before it even
        // asks for the plugin, hence the zero lookups below.
        phone.platform.android = false;
        ConsoleCapture console;
        phone.fcm.start();
        QCOMPARE(console.lines(), QStringList{QStringLiteral("FCM: Not available on this platform")});
        QCOMPARE(phone.platform.plugin_lookups, 0);
        QCOMPARE(phone.plugin.token_requests, 0);
        QVERIFY(!phone.fcm.is_fcm_available());
        // Gives a request that was sent or queued by mistake a chance to go out before the log is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(service.log().size(), 0);
    }

    void no_plugin_warns() {
        FakeService service;
        QVERIFY(service.listen());
        Phone phone(service);
        phone.platform.plugin = nullptr;
        ConsoleCapture console;
        phone.fcm.start();
        // On Android a missing plugin is an error, reported once on the error output, unlike the
        // plain line printed on other platforms.
        QCOMPARE(console.errors().size(), 1);
        QVERIFY(!phone.fcm.is_fcm_available());
    }

    // Follows one token from start() to its removal. Registration does not wait for a sign-in, so
    // it goes out with no session token, and a later sign-in does not repeat it.
    void token_before_sign_in_is_sent_once_with_an_empty_bearer() {
        FakeService service;
        QVERIFY(service.listen());
        service.route("POST", "/api/v1/register-fcm", FakeReply::json(QJsonObject{{"success", true}}));
        Phone phone(service);
        ConsoleCapture console;
        // Connected before start(), which sets off the token request and the registration.
        QSignalSpy registered(&phone.fcm, &FcmManager::registration_finished);
        phone.fcm.start();
        QVERIFY(phone.fcm.is_fcm_available());
        QCOMPARE(phone.plugin.token_requests, 1);
        QVERIFY(registered.wait(WAIT_MS));
        QCOMPARE(phone.fcm.get_fcm_token(), QStringLiteral("device-token-1"));
        const FakeRequest sent = service.log().value(0);
        // With no session token nothing follows the word Bearer. trimmed() makes the check
        // independent of whether the space after it survives.
        QCOMPARE(sent.header("authorization").trimmed(), QByteArray("Bearer"));
        QCOMPARE(sent.json(), (QJsonObject{{"fcm_token", "device-token-1"}}));
        QVERIFY(console.contains(QStringLiteral("✓ FCM token registered with server")));

        // Signing in later sends nothing more.
        phone.session.save_session(QJsonObject{{"id", 1}}, QStringLiteral("token-after"));
        QCoreApplication::processEvents();
        QCOMPARE(service.count("POST", "/api/v1/register-fcm"), 1);

        // The bearer is read from the session at the moment of the call, so this request carries
        // the token saved above, while the registration had none.
        phone.fcm.unregister_token();
        // Two requests in total: the registration at index 0 of the log and this one at index 1.
        // No route is set for it, as the test looks at what is sent and not at the answer.
        QVERIFY(service.wait_for_requests(2, WAIT_MS));
        QCOMPARE(service.log().value(1).path(), QByteArray("/api/v1/unregister-fcm"));
        QCOMPARE(service.log().value(1).header("authorization"), QByteArray("Bearer token-after"));
        QVERIFY(phone.fcm.get_fcm_token().isEmpty());
    }

    // Columns are the reply's status and body, and the error line it must lead to.
    void registration_outcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("refused with a message")
            << 200 << QByteArray(R"({"success":false,"message":"Not now"})") << "❌ FCM registration failed: Not now";
        // A refusal that carries no message is printed with the text "Unknown error".
        QTest::newRow("refused without one")
            << 200 << QByteArray(R"({"success":false})") << "❌ FCM registration failed: Unknown error";
        // The status is judged before the body, so this "success": false is reported as an HTTP
        // error and not as a refusal.
        QTest::newRow("other status") << 401 << QByteArray(R"({"success":false})")
                                      << "❌ FCM registration HTTP error: 401";
        // A body that cannot be parsed ends in the HTTP error branch as well, which is why the
        // line names status 200.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "❌ FCM registration HTTP error: 200";
    }
    void registration_outcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        FakeService service;
        QVERIFY(service.listen());
        // Sent as raw text so that a row can hold a body that is not JSON.
        service.route("POST", "/api/v1/register-fcm", FakeReply::text(body, status));
        Phone phone(service);
        ConsoleCapture console;
        QSignalSpy registered(&phone.fcm, &FcmManager::registration_finished);
        phone.fcm.start();
        // registration_finished is emitted for failures too; without that this wait would time out
        // in each row.
        QVERIFY(registered.wait(WAIT_MS));
        QVERIFY2(console.errors().contains(line), qPrintable(console.errors().join(u'\n')));
    }

    void plugin_without_get_token_still_delivers_messages() {
        FakeService service;
        QVERIFY(service.listen());
        Phone phone(service);
        // Removed before start(), which then skips the token request but must still connect the
        // message signal.
        phone.plugin.members.remove(PushMessagingPlugin::Member::GetToken);
        ConsoleCapture console;
        phone.fcm.start();
        QVERIFY(console.contains(QStringLiteral("FCM: get_token() not available")));
        QCOMPARE(phone.plugin.token_requests, 0);
        QSignalSpy received(&phone.fcm, &FcmManager::notification_received);
        // Emitted by the plugin itself, so this covers the connection made in start(), whereas
        // messages() below calls the handler directly.
        emit phone.plugin.notification_received(
            QJsonObject{{"type", "match_found"}, {"data", QJsonObject{{"game_id", 3}, {"room_name", "r3"}}}});
        QCOMPARE(received.count(), 1);
        QCOMPARE(phone.session.get_session_meta(QStringLiteral("room_name")).toString(), QStringLiteral("r3"));
        // Without a token there is nothing to register, so the service hears nothing.
        QCOMPARE(service.log().size(), 0);
    }

    // "game_id" and "room" are what the session holds afterwards. The room is "earlier" wherever
    // the message must leave the session alone.
    void messages_data() {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QVariant>("game_id");  // invalid: not set
        QTest::addColumn<QString>("room");

        const QJsonObject found{{"type", "match_found"}, {"data", QJsonObject{{"game_id", 12}, {"room_name", "r1"}}}};
        QTest::newRow("match found") << found << "🎉 Match found! Game ID: 12" << QVariant(12) << "r1";
        // A game id of 0 counts as no id: the line is still printed, but neither the id nor the
        // room "r1" is stored. The next row reaches the same result because a missing id reads as
        // 0.
        QTest::newRow("match found, game 0")
            << QJsonObject{{"type", "match_found"}, {"data", QJsonObject{{"game_id", 0}, {"room_name", "r1"}}}}
            << "🎉 Match found! Game ID: 0" << QVariant() << "earlier";
        QTest::newRow("match found, no game id")
            << QJsonObject{{"type", "match_found"}, {"data", QJsonObject{{"room_name", "r1"}}}}
            << "🎉 Match found! Game ID: 0" << QVariant() << "earlier";
        // The defaults are "A player" and "Unknown pool". The line adds the word "pool" after the
        // name, hence "pool pool".
        QTest::newRow("joined pool, defaults")
            << QJsonObject{{"type", "player_joined_pool"}} << "🎮 A player joined Unknown pool pool!" << QVariant()
            << "earlier";
        QTest::newRow("joined pool")
            << QJsonObject{{"type", "player_joined_pool"},
                           {"data", QJsonObject{{"pool_name", "Gold"}, {"username", "ana"}}}}
            << "🎮 ana joined Gold pool!" << QVariant() << "earlier";
        QTest::newRow("unknown type") << QJsonObject{{"type", "promo"}} << "Unknown notification type: promo"
                                      << QVariant() << "earlier";
        // A message without a type is treated as if its type were "unknown".
        QTest::newRow("no type") << QJsonObject{} << "Unknown notification type: unknown" << QVariant()
                                 << "earlier";
    }
    void messages() {
        QFETCH(QJsonObject, message);
        QFETCH(QString, line);
        QFETCH(QVariant, game_id);
        QFETCH(QString, room);
        FakeService service;
        QVERIFY(service.listen());
        Phone phone(service);
        // Stored beforehand so that an untouched room can be told from an overwritten one.
        phone.session.set_session_meta(QStringLiteral("room_name"), QStringLiteral("earlier"));
        ConsoleCapture console;
        QSignalSpy received(&phone.fcm, &FcmManager::notification_received);
        // Called without start(), so neither the plugin nor the service takes part.
        phone.fcm.handle_message(message);
        QVERIFY2(console.contains(line), qPrintable(console.lines().join(u'\n')));
        // The signal is emitted once for each message, including those of an unknown type.
        QCOMPARE(received.count(), 1);
        // An unset value converts to 0, so 0 is what the rows without a stored id expect.
        QCOMPARE(phone.session.get_session_meta(QStringLiteral("pending_game_id")).toLongLong(),
                 game_id.isValid() ? game_id.toLongLong() : 0);
        QCOMPARE(phone.session.get_session_meta(QStringLiteral("room_name")).toString(), room);
    }
};

// Nothing here uses widgets, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestFcmManager)
#include "test_fcm_manager.moc"
