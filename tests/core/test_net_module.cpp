// The sockets' module as the app finds it: looked for at the first
// connection, carrying real exchanges, and, when it is missing or broken,
// every connection failing as one that cannot connect.
#include "core/config.h"
#include "core/global_session.h"
#include "core/http_request.h"
#include "core/net_client.h"
#include "core/net_module.h"
#include "match/room_transport.h"
#include "platform/tone_output.h"
#include "support/console_capture.h"
#include "support/fake_service.h"
#include "support/loopback_room.h"

#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

namespace {

constexpr int WAIT_MS = 15000;

// Whether a shared object whose file name holds `name` is mapped into
// this process.
bool mapped(const QString &name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    return QString::fromLatin1(maps.readAll()).contains(name);
}

QString module_file_name() { return QFileInfo(net_module::candidates().constLast()).fileName(); }

struct Outcome {
    int result = -1;
    int status = 0;
    QByteArray body;
};

// Sends one GET and waits for its completion.
Outcome get(const QString &url, HttpRequest::Error *start = nullptr) {
    HttpRequest request;
    request.set_timeout(10.0);
    Outcome outcome;
    QObject::connect(&request, &HttpRequest::request_completed, &request,
                     [&outcome](int result, int status, const QStringList &, const QByteArray &body) {
                         outcome = {result, status, body};
                     });
    const HttpRequest::Error error = request.request(url);
    if (start) {
        *start = error;
    }
    if (error == HttpRequest::OK) {
        (void)QTest::qWaitFor([&outcome] { return outcome.result >= 0; }, WAIT_MS);
    }
    return outcome;
}

}  // namespace

class TestNetModule : public QObject {
    Q_OBJECT
private slots:
    // In order: the first two find the real module, the rest take it away.
    void the_module_is_loaded_at_the_first_connection();
    void a_room_exchange_goes_through_the_module();
    void without_a_module_nothing_connects_data();
    void without_a_module_nothing_connects();
};

void TestNetModule::the_module_is_loaded_at_the_first_connection() {
    // Nothing of this suite has connected yet.
    QVERIFY(!module_file_name().isEmpty());
    QVERIFY2(!mapped(module_file_name()), "the module was loaded before any connection");

    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/ping", FakeReply::json(QJsonObject{{"success", true}}));
    const Outcome o = get(service.base_url() + QStringLiteral("/api/v1/ping"));
    QCOMPARE(o.result, int(HttpRequest::RESULT_SUCCESS));
    QCOMPARE(o.status, 200);
    QCOMPARE(o.body, QByteArray("{\"success\":true}"));
    QCOMPARE(service.count("GET", "/api/v1/ping"), 1);
    QVERIFY(mapped(module_file_name()));
    QVERIFY(net_module::get());
}

void TestNetModule::a_room_exchange_goes_through_the_module() {
    LoopbackRoom room;
    QVERIFY(room.listen());
    RoomTransport transport;
    QSignalSpy opened(&transport, &RoomTransport::opened);
    QSignalSpy text(&transport, &RoomTransport::text_received);
    transport.connect_to(room.url());
    QVERIFY(opened.wait(WAIT_MS));
    QVERIFY(transport.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("hello")}}));
    QTRY_COMPARE_WITH_TIMEOUT(room.received.size(), 1, WAIT_MS);
    QCOMPARE(room.received_objects().first().value(QStringLiteral("type")).toString(), QStringLiteral("hello"));
    room.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("turn")}});
    QVERIFY(text.wait(WAIT_MS));
    QCOMPARE(text.first().first().toString(), QStringLiteral("{\"type\":\"turn\"}"));
}

void TestNetModule::without_a_module_nothing_connects_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("not a library") << QStringLiteral("text");
    QTest::newRow("a library that is no module") << QStringLiteral("other");
    QTest::newRow("a module of another kind") << QStringLiteral("tones");
}

void TestNetModule::without_a_module_nothing_connects() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString file = dir.filePath(module_file_name());
    if (kind == QLatin1String("text")) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a module\n");
    } else if (kind == QLatin1String("other")) {
        // A real shared object, with no root object: Qt's own core.
        Dl_info info{};
        QVERIFY(dladdr(reinterpret_cast<void *>(&qVersion), &info) != 0 && info.dli_fname);
        file = QString::fromLocal8Bit(info.dli_fname);
    } else if (kind == QLatin1String("tones")) {
        file = ToneOutput::audio_module_candidates().constLast();
        QVERIFY(QFileInfo::exists(file));
    }
    net_module::look_in({file});
    const QStringList real = net_module::candidates();
    const auto restore = qScopeGuard([real] { net_module::look_in(real); });

    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/ping", FakeReply::json(QJsonObject{{"success", true}}));
    ConsoleCapture console;

    // The one-shot requests refuse to start, for plain and TLS addresses,
    // as they do when nothing can connect.
    HttpRequest::Error start = HttpRequest::OK;
    get(service.base_url() + QStringLiteral("/api/v1/ping"), &start);
    QCOMPARE(start, HttpRequest::ERR_CANT_CONNECT);
    get(QStringLiteral("https://127.0.0.1:%1/api/v1/ping").arg(service.port()), &start);
    QCOMPARE(start, HttpRequest::ERR_CANT_CONNECT);

    // The keep-alive channel answers its network failure.
    QTemporaryDir data;
    ConfigSettings s;
    s.use_network_ip = false;
    s.use_ssl = false;
    s.port = QString::number(service.port());
    Config config(s);
    GlobalSession session(data.path(), QStringLiteral("pass"));
    session.set_auth_token(QStringLiteral("tok"));
    NetClient client(config, session);
    std::optional<QJsonObject> answer;
    client.request(QStringLiteral("GET"), QStringLiteral("/ping"), std::nullopt, true,
                   [&answer](const QJsonObject &r) { answer = r; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), WAIT_MS);
    QCOMPARE(*answer, NetClient::network_failure());

    // The room cannot start and counts as closed.
    LoopbackRoom room;
    QVERIFY(room.listen());
    RoomTransport transport;
    QSignalSpy start_failed(&transport, &RoomTransport::start_failed);
    QSignalSpy closed(&transport, &RoomTransport::closed);
    transport.connect_to(room.url());
    QCOMPARE(start_failed.size(), 1);
    QVERIFY(closed.wait(WAIT_MS));

    QCOMPARE(service.log().size(), 0);
    QCOMPARE(room.peers.size(), 0);
    // Said once, however many connections were tried.
    int said = 0;
    for (const QString &line : console.errors()) {
        said += line.contains(QStringLiteral("No network module")) ? 1 : 0;
    }
    QCOMPARE(said, 1);
}

QTEST_MAIN(TestNetModule)
#include "test_net_module.moc"
