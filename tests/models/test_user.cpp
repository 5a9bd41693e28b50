#include "core/config.h"
#include "models/play_price.h"
#include "models/user.h"
#include "support/console_capture.h"
#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
ConfigSettings local_settings(quint16 port) {
    ConfigSettings s;
    s.use_network_ip = false;
    s.use_ssl = false;
    s.port = QString::number(port);
    return s;
}

// Runs one sign-in against the scripted service and waits for its answer.
LoginResult sign_in(Config &config, const QString &identifier = QStringLiteral("+50937000000"),
                    const QString &password = QStringLiteral("secret")) {
    QObject owner;
    std::optional<LoginResult> result;
    User::login(config, &owner, identifier, password, [&result](const LoginResult &r) { result = r; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000)) {
        return LoginResult{false, User(), QString(), QStringLiteral("test: no answer")};
    }
    return *result;
}
}  // namespace

class TestUser : public QObject {
    Q_OBJECT
private slots:
    void phone_and_code_data();
    void phone_and_code();
    void from_dict_survives_wrong_types();
    void session_form();
    void win_rate_data();
    void win_rate();
    void play_price();
    void login_data();
    void login();
    void login_request_shape();
    void login_cannot_be_sent();
    void login_owner_gone();
};

void TestUser::phone_and_code_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << QJsonValue(0) << "";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("empty") << QJsonValue(QStringLiteral("")) << "";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
    QTest::newRow("text") << QJsonValue(QStringLiteral("+50937000000")) << "+50937000000";
    QTest::newRow("number") << QJsonValue(50937000000.0) << "50937000000";
}

void TestUser::phone_and_code() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QJsonObject data;
    if (!value.isUndefined()) {
        data.insert(QStringLiteral("phone"), value);
        data.insert(QStringLiteral("country_code"), value);
    }
    const User u = User::from_dict(data);
    QCOMPARE(u.phone, expected);
    QCOMPARE(u.country_code, expected);
}

void TestUser::from_dict_survives_wrong_types() {
    const User u = User::from_dict(QJsonObject{
        {QStringLiteral("id"), 17},
        {QStringLiteral("username"), QJsonArray{1, 2}},
        {QStringLiteral("email"), 5},
        {QStringLiteral("wins"), QStringLiteral("3")},
        {QStringLiteral("losses"), QStringLiteral("many")},
        {QStringLiteral("draws"), QJsonObject{}},
        {QStringLiteral("real_balance"), QStringLiteral("2.5")},
        {QStringLiteral("played_balance"), true},
    });
    QCOMPARE(u.id, QStringLiteral("17"));
    QCOMPARE(u.username, QString());
    QCOMPARE(u.email, QStringLiteral("5"));
    QCOMPARE(u.wins, 3);
    QCOMPARE(u.losses, 0);
    QCOMPARE(u.draws, 0);
    QCOMPARE(u.real_balance, 2.5);
    QCOMPARE(u.played_balance, 0.0);
    QCOMPARE(User::from_dict(QJsonObject{}).created_at, QString());
}

void TestUser::session_form() {
    const User u = User::from_dict(QJsonObject{{QStringLiteral("id"), 3},
                                               {QStringLiteral("email"), QStringLiteral("a@b.c")},
                                               {QStringLiteral("country_code"), QStringLiteral("509")},
                                               {QStringLiteral("phone"), QStringLiteral("+509")},
                                               {QStringLiteral("played_balance"), 4.25}});
    const QJsonObject form = u.to_dict();
    QCOMPARE(form.keys().size(), 13);
    QVERIFY(!form.contains(QStringLiteral("email")));
    QVERIFY(!form.contains(QStringLiteral("country_code")));
    QCOMPARE(form.value(QStringLiteral("id")).toString(), QStringLiteral("3"));
    QCOMPARE(form.value(QStringLiteral("played_balance")).toDouble(), 4.25);

    const User fresh;
    QVERIFY(QDateTime::fromString(fresh.created_at, QStringLiteral("yyyy-MM-ddTHH:mm:ss")).isValid());
    QCOMPARE(fresh.last_login, fresh.created_at);
}

void TestUser::win_rate_data() {
    QTest::addColumn<int>("wins");
    QTest::addColumn<int>("losses");
    QTest::addColumn<int>("draws");
    QTest::addColumn<double>("rate");
    QTest::newRow("3-1-0") << 3 << 1 << 0 << 75.0;
    QTest::newRow("none") << 0 << 0 << 0 << 0.0;
    QTest::newRow("draws count") << 1 << 0 << 3 << 25.0;
}

void TestUser::win_rate() {
    QFETCH(int, wins);
    QFETCH(int, losses);
    QFETCH(int, draws);
    QFETCH(double, rate);
    User u;
    u.wins = wins;
    u.losses = losses;
    u.draws = draws;
    QCOMPARE(u.get_total_games(), wins + losses + draws);
    QCOMPARE(u.get_win_rate(), rate);
}

void TestUser::play_price() {
    const PlayPrice p = PlayPrice::from_dict(QJsonObject{{QStringLiteral("id"), 2.0},
                                                         {QStringLiteral("name"), QStringLiteral("Bronze")},
                                                         {QStringLiteral("price"), 5}});
    QCOMPARE(p.id, 2);
    QCOMPARE(p.name, QStringLiteral("Bronze"));
    QCOMPARE(p.price, 5.0);
    QCOMPARE(p.to_dict(), (QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Bronze")},
                                       {QStringLiteral("price"), 5.0}}));
    const PlayPrice empty = PlayPrice::from_dict(QJsonObject{{QStringLiteral("price"), QStringLiteral("x")}});
    QCOMPARE(empty.id, 0);
    QCOMPARE(empty.price, 0.0);
}

void TestUser::login_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("token");
    QTest::newRow("user and token") << 200 << QByteArray(R"({"success":true,"token":"abc","user":{"id":9,"phone":"+509"}})")
                                    << true << "abc";
    QTest::newRow("user without success flag wins")
        << 200 << QByteArray(R"({"success":false,"user":{"id":9}})") << true << "";
    QTest::newRow("success false without user") << 200 << QByteArray(R"({"success":false,"message":"no"})") << false << "";
    QTest::newRow("401 with message") << 401 << QByteArray(R"({"success":false,"message":"Wrong password"})") << false
                                      << "";
    QTest::newRow("200 not json") << 200 << QByteArray("<html>oops</html>") << false << "";
    QTest::newRow("200 array") << 200 << QByteArray(R"([{"user":{}}])") << false << "";
    QTest::newRow("user is text") << 200 << QByteArray(R"({"user":"x","token":"t"})") << false << "";
    QTest::newRow("500 empty") << 500 << QByteArray() << false << "";
}

void TestUser::login() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QString, token);
    FakeService service;
    QVERIFY(service.listen());
    service.route("POST", "/api/v1/login", FakeReply::text(body, status));
    Config config(local_settings(service.port()));

    ConsoleCapture console;
    const LoginResult r = sign_in(config);
    QCOMPARE(r.success, success);
    QCOMPARE(r.token, token);
    if (success) {
        QCOMPARE(r.user.id, QStringLiteral("9"));
        QVERIFY(r.error.isEmpty());
    } else {
        QCOMPARE(r.error, QStringLiteral("Invalid credentials or server error"));
    }
    QVERIFY(console.contains(QStringLiteral("Login response code: ") + QString::number(status)));
    if (body.startsWith('<')) {
        QVERIFY(console.any_contains(QStringLiteral("JSON parse error: ")));
    }
}

void TestUser::login_request_shape() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("POST", "/api/v1/login", FakeReply::json(QJsonObject{{QStringLiteral("user"), QJsonObject{}}}));
    Config config(local_settings(service.port()));
    ConsoleCapture console;
    QVERIFY(sign_in(config, QStringLiteral("demo@tovi.test"), QStringLiteral("pa ss")).success);

    QCOMPARE(service.log().size(), 1);
    const FakeRequest request = service.log().first();
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), QByteArray());
    QCOMPARE(request.json(), (QJsonObject{{QStringLiteral("identifier"), QStringLiteral("demo@tovi.test")},
                                          {QStringLiteral("password"), QStringLiteral("pa ss")}}));
    QVERIFY(console.contains(QStringLiteral("Login URL: http://127.0.0.1:") + QString::number(service.port()) +
                             QStringLiteral("/api/v1/login")));
    for (const QString &line : console.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("pa ss")), "the password must not reach the console");
    }
}

void TestUser::login_cannot_be_sent() {
    ConfigSettings s = local_settings(1);
    s.debug_build = true;
    Config config(s, [](const char *) { return QStringLiteral("not a url"); });
    ConsoleCapture console;
    const LoginResult r = sign_in(config);
    QVERIFY(!r.success);
    QCOMPARE(r.error, QStringLiteral("Failed to send request"));
    QVERIFY(console.any_contains(QStringLiteral("Login request failed with error code: ")));
}

void TestUser::login_owner_gone() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("POST", "/api/v1/login", FakeReply::held());
    Config config(local_settings(service.port()));
    bool called = false;
    {
        QObject owner;
        User::login(config, &owner, QStringLiteral("a"), QStringLiteral("b"), [&called](const LoginResult &) { called = true; });
        QVERIFY(service.wait_for_requests(1));
    }
    // The request died with its owner: the service's late answer finds no
    // one, and nothing is called back.
    service.release(0, FakeReply::json(QJsonObject{{QStringLiteral("user"), QJsonObject{}}}));
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

QTEST_MAIN(TestUser)
#include "test_user.moc"
