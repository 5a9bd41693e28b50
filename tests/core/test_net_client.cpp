/*
 * Drives NetClient against a FakeService on local sockets and checks both ends: the bytes and
 * requests the service saw, and the object the caller got. A Channel holds the config, session and
 * client for one test; its call() sends a request and runs the event loop until the completion has
 * stored an answer. A typical test sets the service's replies, builds a Channel on its port, makes
 * calls, then compares the service's log and its count of accepted connections. That count shows
 * whether a connection was kept, dropped or opened again for a retry. URL parsing, JSON writing
 * and request serializing are also tested directly, without a socket.
 */
#include "core/config.h"
#include "core/global_session.h"
#include "core/net_client.h"
#include "support/fake_service.h"
#include "support/tls_fixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

// Makes FakeReply known to Qt's meta-type system, which addColumn and QFETCH need to carry it as a
// column of test data.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The usual good answer. Tests compare the whole object, so the nested arrays, one of them empty,
// have to survive parsing as well.
const QJsonObject BOARD{{"success", true}, {"tubes", QJsonArray{QJsonArray{1, 2}, QJsonArray{}}}};

// Settings for plain http on this machine with no pinned CA. The Channel that takes a base address
// starts from these too, with port 0, and then changes what TLS needs.
ConfigSettings local_settings(quint16 port) {
    ConfigSettings s;
    s.use_network_ip = false;
    s.use_ssl = false;
    s.port = QString::number(port);
    s.pinned_ca_path = QString();
    return s;
}

// A channel with the services it needs, pointed at a base address.
struct Channel {
    // The order of these members matters, since they are destroyed in reverse: the client goes
    // before the session and the config it was built on, and the directory goes last.
    QTemporaryDir dir;
    std::unique_ptr<Config> config;
    std::unique_ptr<GlobalSession> session;
    std::unique_ptr<NetClient> client;
    // Answers in the order their completions ran, whichever of send() and call() made the request.
    QList<QJsonObject> results;

    // Plain http to the service's port.
    explicit Channel(quint16 port) { build(local_settings(port), {}); }
    // A debug build whose base address comes from TOVI_API_BASE.
    Channel(const QString &base, const QString &pinned_ca_path) {
        ConfigSettings s = local_settings(0);
        s.use_ssl = true;
        s.debug_build = true;
        s.pinned_ca_path = pinned_ca_path;
        // Answers for that one name and gives a null string for any other. The base is captured by
        // value, so the reader stays usable after the constructor has returned.
        build(s, [base](const char *name) {
            return QByteArray(name) == "TOVI_API_BASE" ? base : QString();
        });
    }
    // The config and the session must exist before the client, which is built on both. The token
    // is set here so that a test which does not care about it still sends a known one, "tok-123".
    void build(const ConfigSettings &settings, Config::EnvReader env) {
        config = std::make_unique<Config>(settings, std::move(env));
        session = std::make_unique<GlobalSession>(dir.path(), QStringLiteral("pass"));
        session->set_auth_token(QStringLiteral("tok-123"));
        client = std::make_unique<NetClient>(*config, *session);
    }

    // Returns without waiting; the answer is appended to results when the completion runs in the
    // event loop. The completion holds this, so the Channel must stay where it is while a request
    // is open.
    void send(const QString &method, const QString &path, const std::optional<QJsonObject> &payload = {},
              bool retry_safe = false) {
        client->request(method, path, payload, retry_safe,
                        [this](const QJsonObject &r) { results.append(r); });
    }
    // Sends and waits for the answer.
    QJsonObject call(const QString &method, const QString &path,
                     const std::optional<QJsonObject> &payload = {}, bool retry_safe = false) {
        // Earlier answers stay in results, so the wait is for growth and not for a first entry:
        // with 2 answers stored, it ends when there are 3.
        const qsizetype before = results.size();
        send(method, path, payload, retry_safe);
        // qWaitFor keeps the event loop running, without which no completion could arrive. After
        // 20 seconds a marker object is returned, so a lost answer shows up in the caller's
        // comparison instead of hanging the run.
        if (!QTest::qWaitFor([&] { return results.size() > before; }, 20000)) {
            return {{"test", "no answer"}};
        }
        // The last entry belongs to this call as long as no earlier send() is still waiting for
        // its answer.
        return results.last();
    }
};

// Replies in turn: the first attempt gets `first`, any later one `again`.
FakeService::Handler in_turn(const FakeReply &first, const FakeReply &again) {
    // The count is shared because the handler is a copyable function object: copies with a count
    // of their own could each hand out the first reply again. The first call reads 0 and gets
    // first, the next reads 1 and gets again.
    auto seen = std::make_shared<int>(0);
    return [=](const FakeRequest &) { return (*seen)++ == 0 ? first : again; };
}

}  // namespace

// Qt Test runs initTestCase first and then the other test slots, once per row where a _data slot
// exists. Services and channels are local to a test, so tls_ is the one member that tests share.
class TestNetClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_base_url_data();
    void parse_base_url();
    void sends_exact_headers_data();
    void sends_exact_headers();
    void empty_token_still_sends_bearer();
    void request_bytes_data();
    void request_bytes();
    void each_request_on_a_connection_is_its_own_data();
    void each_request_on_a_connection_is_its_own();
    void body_json_data();
    void body_json();
    void replies_data();
    void replies();
    void keeps_one_connection_for_a_stream_of_moves();
    void requests_in_one_frame_go_one_after_the_other();
    void completion_may_queue_the_next_request();
    void close_delimited_reply_ends_the_connection();
    void bytes_past_the_reply_end_the_connection();
    void fault_matrix_data();
    void fault_matrix();
    void fresh_failure_is_never_retried();
    void each_exchange_keeps_its_own_deadline_data();
    void each_exchange_keeps_its_own_deadline();
    void cannot_connect();
    void never_answers_from_inside_request();
    void refuses_what_cannot_go_on_the_wire_data();
    void refuses_what_cannot_go_on_the_wire();
    void discarding_drops_queued_completions();
    void tls_data();
    void tls();

private:
    TlsFixture tls_;
};

void TestNetClient::initTestCase() {
    // Points QStandardPaths at its test locations, so a run does not touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // When this check fails, Qt Test skips the test functions, so tls() can count on the
    // certificates being there.
    QVERIFY2(tls_.make(), qPrintable(tls_.error()));
}

// In the rows marked invalid the last three columns are fillers, which the test does not compare.
void TestNetClient::parse_base_url_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("https default") << "https://game.example.test" << true << true << "game.example.test" << 443;
    QTest::newRow("http default") << "http://game.example.test" << true << false << "game.example.test" << 80;
    QTest::newRow("explicit port") << "http://game.example.test:3000" << true << false << "game.example.test" << 3000;
    QTest::newRow("https explicit") << "https://127.0.0.1:8443" << true << true << "127.0.0.1" << 8443;
    // One slash at the end is accepted and dropped, while a real path such as /api is refused
    // further down.
    QTest::newRow("trailing slash") << "http://127.0.0.1:8080/" << true << false << "127.0.0.1" << 8080;
    QTest::newRow("upper-case scheme") << "HTTPS://h.test" << true << true << "h.test" << 443;
    // The brackets belong to the URL and not to the host, so they are taken off here;
    // request_bytes shows them put back in the Host header.
    QTest::newRow("ipv6") << "http://[::1]:8080" << true << false << "::1" << 8080;
    QTest::newRow("ipv6 default") << "https://[::1]" << true << true << "::1" << 443;
    QTest::newRow("no scheme") << "game.example.test:3000" << false << false << "" << 0;
    QTest::newRow("ws scheme") << "ws://h.test" << false << false << "" << 0;
    QTest::newRow("empty") << "" << false << false << "" << 0;
    QTest::newRow("no host") << "http://:8080" << false << false << "" << 0;
    QTest::newRow("empty port") << "http://h.test:" << false << false << "" << 0;
    QTest::newRow("port zero") << "http://h.test:0" << false << false << "" << 0;
    // The largest port is 65535. Narrowed to 16 bits without a range check, 65536 would become 0.
    QTest::newRow("port too big") << "http://h.test:65536" << false << false << "" << 0;
    QTest::newRow("port not a number") << "http://h.test:80a" << false << false << "" << 0;
    // Common number parsers accept a leading sign, so a plain conversion to a number is not enough
    // of a check.
    QTest::newRow("signed port") << "http://h.test:+80" << false << false << "" << 0;
    QTest::newRow("path") << "http://h.test/api" << false << false << "" << 0;
    QTest::newRow("credentials") << "http://u:p@h.test" << false << false << "" << 0;
}

void TestNetClient::parse_base_url() {
    QFETCH(QString, base);
    QFETCH(bool, valid);
    QFETCH(bool, tls);
    QFETCH(QString, host);
    QFETCH(int, port);
    const std::optional<HttpEndpoint> e = NetClient::parse_base_url(base);
    QCOMPARE(e.has_value(), valid);
    // An invalid address gives an empty optional, and reading through it would be undefined
    // behaviour.
    if (valid) {
        QCOMPARE(e->tls, tls);
        QCOMPARE(e->host, host);
        QCOMPARE(int(e->port), port);
    }
}

void TestNetClient::sends_exact_headers_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("with_payload");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << "GET" << false << QByteArray();
    QTest::newRow("POST move") << "POST" << true << QByteArray("{\"from\":0,\"to\":2}");
    QTest::newRow("POST without payload") << "POST" << false << QByteArray();
}

void TestNetClient::sends_exact_headers() {
    QFETCH(QString, method);
    QFETCH(bool, with_payload);
    QFETCH(QByteArray, body);
    FakeService service;
    QVERIFY(service.listen());
    service.set_handler([](const FakeRequest &) { return FakeReply::json(BOARD); });
    Channel ch(service.port());
    std::optional<QJsonObject> payload;
    if (with_payload) {
        // QJsonObject keeps its keys sorted, so the compact form is {"from":0,"to":2}, exactly the
        // body in the data row.
        payload = QJsonObject{{"from", 0}, {"to", 2}};
    }
    QCOMPARE(ch.call(method, "/ball-sort/game/7/move", payload), BOARD);
    const FakeRequest seen = service.log().first();
    QCOMPARE(seen.method, method.toLatin1());
    // The caller's path starts below the API root, and /api/v1 is put in front of it on the way
    // out.
    QCOMPARE(seen.target, QByteArray("/api/v1/ball-sort/game/7/move"));
    QCOMPARE(seen.body, body);
    // The whole list is compared, so the order of the headers counts and an extra one fails the
    // test. Host carries the port because the service does not listen on the http default.
    QList<QPair<QByteArray, QByteArray>> expected{
        {"Host", "127.0.0.1:" + QByteArray::number(service.port())},
        {"Content-Type", "application/json"},
        {"Connection", "keep-alive"},
        {"Authorization", "Bearer tok-123"},
    };
    // A POST states its length even when it has no payload, as "0"; a GET without a body sends no
    // length at all.
    if (method == "POST") {
        expected.append({"Content-Length", QByteArray::number(body.size())});
    }
    QCOMPARE(seen.headers, expected);
}

void TestNetClient::empty_token_still_sends_bearer() {
    FakeService service;
    QVERIFY(service.listen());
    service.set_handler([](const FakeRequest &) { return FakeReply::json(BOARD); });
    Channel ch(service.port());
    ch.session->set_auth_token(QString());
    ch.call("GET", "/ball-sort/game/7/board");
    // On the wire it is "Authorization: Bearer " (the reader trims the blank).
    QCOMPARE(service.log().first().headers.at(3).first, QByteArray("Authorization"));
    QVERIFY(service.log().first().header("Authorization").startsWith("Bearer"));
    // The trimmed header cannot show whether the blank was sent, so the same header is serialized
    // directly and searched for with its line breaks on both sides.
    HttpConnection::Request r;
    r.method = "GET";
    r.target = "/";
    r.headers.emplaceBack("Authorization", "Bearer ");
    QVERIFY(HttpConnection::serialize(r, {false, "h", 80}).contains("\r\nAuthorization: Bearer \r\n"));
}

// The rows pin three rules. Host comes first and names the port unless it is the default of the
// scheme; the caller's headers follow in their order; Content-Length comes last, for POST and PUT
// in any case and for GET when there is a body.
void TestNetClient::request_bytes_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray tail = "Content-Type: application/json\r\nAuthorization: Bearer t\r\n";
    QTest::newRow("GET, no length") << QByteArray("GET") << QByteArray() << false << "h" << 80
                                    << "GET /p?q=1 HTTP/1.1\r\nHost: h\r\n" + tail + "\r\n";
    QTest::newRow("POST, empty body still framed") << QByteArray("POST") << QByteArray() << false << "h" << 8080
                                                   << "POST /p?q=1 HTTP/1.1\r\nHost: h:8080\r\n" + tail +
                                                          "Content-Length: 0\r\n\r\n";
    // The body {"from":10} is 11 bytes long, and 443 is left out of Host because it is the TLS
    // default.
    QTest::newRow("POST with a body") << QByteArray("POST") << QByteArray("{\"from\":10}") << true << "h" << 443
                                      << "POST /p?q=1 HTTP/1.1\r\nHost: h\r\n" + tail +
                                             "Content-Length: 11\r\n\r\n{\"from\":10}";
    // Port 80 is the default for plain http only, so under TLS it has to be written out.
    QTest::newRow("PUT, TLS on another port") << QByteArray("PUT") << QByteArray("x") << true << "h" << 80
                                              << "PUT /p?q=1 HTTP/1.1\r\nHost: h:80\r\n" + tail +
                                                     "Content-Length: 1\r\n\r\nx";
    // An IPv6 host needs its brackets in the header, since a port after bare colons could not be
    // told apart from the address.
    QTest::newRow("GET with a body says its length") << QByteArray("GET") << QByteArray(1234, 'b') << false
                                                     << "::1" << 80
                                                     << "GET /p?q=1 HTTP/1.1\r\nHost: [::1]\r\n" + tail +
                                                            "Content-Length: 1234\r\n\r\n" + QByteArray(1234, 'b');
}

void TestNetClient::request_bytes() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(bool, tls);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, expected);
    HttpConnection::Request r;
    r.method = method;
    r.target = "/p?q=1";
    r.headers.emplaceBack("Content-Type", "application/json");
    r.headers.emplaceBack("Authorization", "Bearer t");
    r.body = body;
    // serialize() takes the endpoint as an argument, so TLS and default ports can be tested
    // without opening a connection.
    QCOMPARE(HttpConnection::serialize(r, {tls, host, quint16(port)}), expected);
}

// One channel carries requests of every shape in turn; none may keep a piece
// of the one before (a longer path, a longer body, a body at all).
void TestNetClient::each_request_on_a_connection_is_its_own_data() {
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QList<QByteArray>>("bodies");  // "-" for no payload
    QTest::newRow("long then short path")
        << QStringList{"GET", "GET"} << QStringList{"/ball-sort/game/12345/board", "/b"}
        << QList<QByteArray>{"-", "-"};
    // The stated lengths are 29, then 7, then 0 for the POST without payload, and the last request
    // has no Content-Length at all.
    QTest::newRow("long then short body, then none")
        << QStringList{"POST", "POST", "POST", "GET"} << QStringList{"/m", "/m", "/m", "/m"}
        << QList<QByteArray>{"{\"from_tube\":10,\"to_tube\":11}", "{\"a\":1}", "-", "-"};
    QTest::newRow("no body, then a body") << QStringList{"GET", "POST"} << QStringList{"/a", "/a"}
                                          << QList<QByteArray>{"-", "{\"x\":\"y\"}"};
}

void TestNetClient::each_request_on_a_connection_is_its_own() {
    QFETCH(QStringList, methods);
    QFETCH(QStringList, paths);
    QFETCH(QList<QByteArray>, bodies);
    FakeService service;
    QVERIFY(service.listen());
    service.set_handler([](const FakeRequest &) { return FakeReply::json(BOARD); });
    Channel ch(service.port());
    for (qsizetype i = 0; i < methods.size(); ++i) {
        std::optional<QJsonObject> payload;
        if (bodies[i] != "-") {
            // The bodies in the data rows are compact and their keys sorted, so parsing them and
            // writing them again gives the same bytes, which the check of seen.body relies on.
            payload = QJsonDocument::fromJson(bodies[i]).object();
        }
        QCOMPARE(ch.call(methods[i], paths[i], payload), BOARD);
    }
    // Without this the test could pass on a fresh connection per request, where nothing could be
    // left over.
    QCOMPARE(service.connections_accepted(), 1);
    const QList<FakeRequest> log = service.log();
    QCOMPARE(log.size(), methods.size());
    for (qsizetype i = 0; i < methods.size(); ++i) {
        const FakeRequest &seen = log[i];
        QCOMPARE(seen.method, methods[i].toLatin1());
        QCOMPARE(seen.target, "/api/v1" + paths[i].toLatin1());
        const QByteArray body = bodies[i] == "-" ? QByteArray() : bodies[i];
        QCOMPARE(seen.body, body);
        // A missing header is expected to read as an empty array, which differs from the "0" of a
        // POST with no payload.
        QCOMPARE(seen.header("Content-Length"), methods[i] == "POST" ? QByteArray::number(body.size()) : QByteArray());
        QCOMPARE(seen.header("Authorization"), QByteArray("Bearer tok-123"));
    }
}

// The body of a request is what QJsonDocument would write for its payload,
// byte for byte, whatever the payload holds.
void TestNetClient::body_json_data() {
    QTest::addColumn<QJsonObject>("payload");
    QTest::newRow("empty") << QJsonObject();
    QTest::newRow("move") << QJsonObject{{"from_tube", 0}, {"to_tube", 2}};
    // QJsonObject orders keys by code unit, so capitals come first: Mid, alpha, zeta.
    QTest::newRow("keys in any order") << QJsonObject{{"zeta", 1}, {"alpha", 2}, {"Mid", 3}};
    // These must be written as integers. Passed through a double, the largest value,
    // 9223372036854775807, would come out one higher.
    QTest::newRow("whole numbers") << QJsonObject{{"neg", -7}, {"big", qint64(1) << 60},
                                                  {"min", std::numeric_limits<qint64>::min()},
                                                  {"max", std::numeric_limits<qint64>::max()}};
    // Whole doubles are the delicate part here. 9.3e18 lies above the int64 limit of about
    // 9.22e18, so converting it to an integer for printing would overflow, and the same conversion
    // would lose the sign of -0.0.
    QTest::newRow("other numbers") << QJsonObject{{"tenth", 0.1}, {"huge", 1e300}, {"tiny", 2.5e-8},
                                                  {"whole double", 1e15}, {"past int64", 9.3e18},
                                                  {"negative zero", -0.0}, {"third", 1.0 / 3}};
    // JSON has no spelling for infinity or NaN, and QJsonDocument writes null for them.
    QTest::newRow("not finite") << QJsonObject{{"inf", std::numeric_limits<double>::infinity()},
                                               {"nan", std::numeric_limits<double>::quiet_NaN()}};
    QTest::newRow("bool and null") << QJsonObject{{"t", true}, {"f", false}, {"n", QJsonValue::Null}};
    QTest::newRow("nested") << QJsonObject{
        {"board", QJsonObject{{"tubes", QJsonArray{QJsonArray{1, 2, 3}, QJsonArray{}, QJsonArray{-1}}},
                              {"capacity", 4}}},
        {"list", QJsonArray{true, QJsonValue::Null, "s", 1.5, QJsonObject{}, QJsonArray{QJsonObject{{"k", "v"}}}}}};
    // Collects the 32 code points below 0x20, NUL included. JSON does not allow them raw inside a
    // string, so each needs an escape.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c) {
        controls.append(QChar(c));
    }
    QTest::newRow("escapes") << QJsonObject{{"quote \" back \\ slash /", "tab\tline\nret\r\b\f"},
                                            {"controls", controls},
                                            {"delete", QString(QChar(0x7f))}};
    // The emoji is two UTF-16 units in the QString but a single four-byte sequence in UTF-8, so
    // units cannot be encoded one by one.
    QTest::newRow("non-ASCII value") << QJsonObject{{"name", QString::fromUtf8("Zoë 🎯")}, {"n", 1}};
    QTest::newRow("non-ASCII key") << QJsonObject{{QString::fromUtf8("clé"), 1}};
    // Half of a surrogate pair has no valid UTF-8 form; whatever QJsonDocument puts in its place
    // is what is expected.
    QTest::newRow("lone surrogate") << QJsonObject{{"s", QString(QChar(0xd800))}};
    // The non-ASCII text comes late and is followed by another key, so output already written
    // before it must be neither repeated nor cut off.
    QTest::newRow("non-ASCII deep inside") << QJsonObject{
        {"a", QJsonArray{1, 2, QJsonObject{{"b", "ok"}, {"c", QJsonArray{QString::fromUtf8("ü")}}}}}, {"z", "after"}};
}

void TestNetClient::body_json() {
    QFETCH(QJsonObject, payload);
    // Appended after what the buffer holds, which stays as it was.
    QByteArray out = "kept";
    NetClient::append_json(payload, out);
    // The expected text is computed with the Qt in use and not stored, so the two writers are
    // compared on the same terms.
    QCOMPARE(out, "kept" + QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

void TestNetClient::replies_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("200 object") << FakeReply::json(BOARD) << BOARD;
    // The status alone does not make a failure: a JSON object sent with a 500 reaches the caller
    // as it is, with the service's own message.
    const QJsonObject refused{{"success", false}, {"message", "Invalid move"}};
    QTest::newRow("500 object comes back unchanged") << FakeReply::json(refused, 500) << refused;
    // An empty body cannot be parsed as an object, so even a 200 becomes a failure, one made from
    // the status code.
    QTest::newRow("200 empty body") << FakeReply::text("", 200) << NetClient::not_json_failure(200);
    QTest::newRow("502 html") << FakeReply::text("<html>Bad gateway</html>", 502)
                              << NetClient::not_json_failure(502);
    // This is valid JSON, but a caller is promised an object, so it is treated like a body that is
    // not JSON.
    QTest::newRow("array is not an object") << FakeReply::json(QJsonArray{1, 2}) << NetClient::not_json_failure(200);
    FakeReply chunked = FakeReply::json(BOARD);
    chunked.framing = FakeReply::Framing::Chunked;
    QTest::newRow("chunked") << chunked << BOARD;
    FakeReply close_delimited = FakeReply::json(BOARD);
    close_delimited.framing = FakeReply::Framing::CloseDelimited;
    QTest::newRow("close-delimited") << close_delimited << BOARD;
    FakeReply interim;
    // The 100 reply has no body and ends at its blank line. Parsing has to start over there and
    // take the second head, whose 16 bytes are {"success":true}.
    interim.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n{\"success\":true}";
    QTest::newRow("interim reply skipped") << interim << QJsonObject{{"success", true}};
    FakeReply trickled = FakeReply::json(BOARD);
    // Splitting the reply this finely makes reads end inside the status line, the header names and
    // the body, so the parser has to resume from any of these points.
    trickled.trickle_ms = 1;
    QTest::newRow("a byte at a time") << trickled << BOARD;
    // "Content-Length : 16" would frame the body for one reader and name no
    // header for another: the reply is not read at all.
    FakeReply blank;
    blank.raw = "HTTP/1.1 200 OK\r\nContent-Length : 16\r\n\r\n{\"success\":true}";
    QTest::newRow("blank in a header name") << blank << NetClient::network_failure();
    blank.trickle_ms = 1;
    QTest::newRow("blank in a header name, a byte at a time") << blank << NetClient::network_failure();
    FakeReply tab;
    // Here the framing header is well formed and the fault sits in an unrelated one, yet the whole
    // reply is refused.
    tab.raw = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\nX-Tag\t: 1\r\n\r\n{\"success\":true}";
    QTest::newRow("tab in a header name") << tab << NetClient::network_failure();
}

void TestNetClient::replies() {
    QFETCH(FakeReply, reply);
    QFETCH(QJsonObject, expected);
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/ball-sort/game/7/board", reply);
    Channel ch(service.port());
    QCOMPARE(ch.call("GET", "/ball-sort/game/7/board", {}, true), expected);
    // The request was marked safe to retry and still went out once: on a fresh connection a reply
    // that cannot be used does not lead to a second attempt.
    QCOMPARE(service.count("GET", "/api/v1/ball-sort/game/7/board"), 1);
}

void TestNetClient::keeps_one_connection_for_a_stream_of_moves() {
    FakeService service;
    QVERIFY(service.listen());
    // Echoing the payload ties an answer to its own request, so an answer handed to the wrong move
    // would be noticed.
    service.set_handler([](const FakeRequest &r) { return FakeReply::json(QJsonObject{{"echo", r.json()}}); });
    Channel ch(service.port());
    // Building the client opens nothing; the connection is made for the first request.
    QVERIFY(!ch.client->is_connected());
    for (int i = 0; i < 20; ++i) {
        const QJsonObject move{{"from", i}, {"to", i + 1}};
        QCOMPARE(ch.call("POST", "/ball-sort/game/7/move", move).value("echo").toObject(), move);
        QVERIFY(ch.client->is_connected());
    }
    QCOMPARE(service.connections_accepted(), 1);
}

void TestNetClient::requests_in_one_frame_go_one_after_the_other() {
    FakeService service;
    QVERIFY(service.listen());
    // A held reply keeps the first request open until release(), which gives the test time to look
    // at the queue.
    FakeReply held = FakeReply::json(BOARD);
    held.hold = true;
    service.route("POST", "/api/v1/ball-sort/game/7/move", held);
    service.route("GET", "/api/v1/ball-sort/game/7/board", FakeReply::json(QJsonObject{{"board", 1}}));
    Channel ch(service.port());
    ch.send("POST", "/ball-sort/game/7/move", QJsonObject{{"from", 1}});
    ch.send("GET", "/ball-sort/game/7/board", {}, true);
    // Checked right after sending, before the event loop has run: a request counts as busy from
    // the moment it is accepted.
    QVERIFY(ch.client->is_busy());
    QVERIFY(service.wait_for_requests(1));
    // The second is not on the wire while the first waits for its answer.
    QVERIFY(!service.wait_for_requests(2, 200));
    QCOMPARE(service.log().size(), 1);
    // The body comes from this call and not from the held reply, so the first result is {"move":1}
    // and not BOARD.
    service.release(0, FakeReply::json(QJsonObject{{"move", 1}}));
    QTRY_COMPARE(ch.results.size(), 2);
    QCOMPARE(ch.results[0], (QJsonObject{{"move", 1}}));
    QCOMPARE(ch.results[1], (QJsonObject{{"board", 1}}));
    QCOMPARE(service.log()[0].method, QByteArray("POST"));
    QCOMPARE(service.log()[1].method, QByteArray("GET"));
    QCOMPARE(service.log()[0].connection_id, service.log()[1].connection_id);
    QCOMPARE(service.connections_accepted(), 1);
    // With both answers delivered, nothing is open or queued any more.
    QVERIFY(!ch.client->is_busy());
}

void TestNetClient::completion_may_queue_the_next_request() {
    FakeService service;
    QVERIFY(service.listen());
    service.set_handler([](const FakeRequest &) { return FakeReply::json(BOARD); });
    Channel ch(service.port());
    int answers = 0;
    // The function object refers to itself, so it needs a name that outlives the requests; a bare
    // lambda could not pass itself on. Answers 1 and 2 each ask for another request and answer 3
    // stops, which makes 3 requests.
    std::function<void(const QJsonObject &)> again = [&](const QJsonObject &) {
        if (++answers < 3) {
            ch.client->request("GET", "/ball-sort/game/7/board", {}, true, again);
        }
    };
    ch.client->request("GET", "/ball-sort/game/7/board", {}, true, again);
    QTRY_COMPARE(answers, 3);
    QCOMPARE(service.log().size(), 3);
    QCOMPARE(service.connections_accepted(), 1);
}

void TestNetClient::close_delimited_reply_ends_the_connection() {
    FakeService service;
    QVERIFY(service.listen());
    FakeReply reply = FakeReply::json(BOARD);
    // With this framing the end of the connection is what marks the end of the body, so the
    // connection can carry no further request.
    reply.framing = FakeReply::Framing::CloseDelimited;
    service.route("GET", "/api/v1/b", reply);
    service.route("GET", "/api/v1/c", FakeReply::json(BOARD));
    Channel ch(service.port());
    QCOMPARE(ch.call("GET", "/b"), BOARD);
    // The client must already know this when the answer has been delivered, or the next request
    // would be written to a dead connection.
    QVERIFY(!ch.client->is_connected());
    QCOMPARE(ch.call("GET", "/c"), BOARD);
    QCOMPARE(service.connections_accepted(), 2);
}

void TestNetClient::bytes_past_the_reply_end_the_connection() {
    FakeService service;
    QVERIFY(service.listen());
    // A reply followed by bytes nobody asked for: the connection is out of
    // step, and the next request must not read them as its answer.
    FakeReply extra;
    // Content-Length 2 covers just the {} of the first reply. The second reply, with its 16-byte
    // body, is left over.
    extra.raw = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"
                "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n{\"success\":true}";
    service.route("GET", "/api/v1/b", extra);
    service.route("GET", "/api/v1/c", FakeReply::json(BOARD));
    Channel ch(service.port());
    QCOMPARE(ch.call("GET", "/b"), QJsonObject());
    // Had the connection been kept, the leftover {"success":true} would have been returned here
    // instead of BOARD.
    QCOMPARE(ch.call("GET", "/c"), BOARD);
    QCOMPARE(service.connections_accepted(), 2);
}

// Each row: whether the request goes out on a kept-open connection (made by
// an earlier request), whether the service then drops that connection while
// it is idle, the request, what the service does on the first and on any
// later attempt, what the caller gets and how often the service saw it.
void TestNetClient::fault_matrix_data() {
    QTest::addColumn<bool>("reused");
    QTest::addColumn<bool>("idle_close");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("retry_safe");
    QTest::addColumn<FakeReply>("first");
    QTest::addColumn<FakeReply>("again");
    QTest::addColumn<bool>("succeeds");
    // Counts requests for the path under test; the priming request is not included. The
    // connections column does include the one that priming opened.
    QTest::addColumn<int>("seen");
    QTest::addColumn<int>("connections");

    const FakeReply ok = FakeReply::json(BOARD);
    FakeReply silent;
    silent.close_without_reply = true;
    // The padding makes the body long enough to be broken off in the middle.
    FakeReply reset = FakeReply::json(QJsonObject{{"pad", QString(2000, 'x')}});
    reset.reset_mid_body = true;
    FakeReply short_body = FakeReply::json(BOARD);
    short_body.truncate_body_to = 5;
    FakeReply bad_chunk;
    // The size line xyz is not a hexadecimal number, so there is no telling where the chunk ends.
    bad_chunk.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n{}\r\n0\r\n\r\n";
    bad_chunk.close_after = true;
    FakeReply no_last_chunk;
    // The one chunk, {}, is complete and would parse as an object, but without the closing chunk
    // of size 0 the body cannot be taken as whole.
    no_last_chunk.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n";
    no_last_chunk.close_after = true;
    FakeReply late = FakeReply::json(BOARD);
    late.header_delay_ms = 900;  // past the fresh budget of the test (0.5 s)
    FakeReply late_for_reused = FakeReply::json(BOARD);
    late_for_reused.header_delay_ms = 350;  // past 0.25 s, inside 0.5 s

    // The first attempt is lost on the closed connection before the service reads it. Only the
    // retry is seen, hence 1 request on 2 connections.
    QTest::newRow("idle close: GET retried once") << true << true << "GET" << true << ok << ok << true << 1 << 2;
    // A POST may change the game, and a failed connection does not tell whether it was carried
    // out, so the caller gets the failure and nothing is sent again.
    QTest::newRow("idle close: POST fails, not resent") << true << true << "POST" << false << ok << ok << false << 0 << 1;
    QTest::newRow("POST read, closed unanswered") << false << false << "POST" << false << silent << ok << false << 1 << 1;
    QTest::newRow("reused: POST read, closed unanswered") << true << false << "POST" << false << silent << ok << false << 1 << 1;
    // The service did read the first attempt here, so it sees 2. Repeating is allowed because the
    // connection was reused and the request marked safe to retry.
    QTest::newRow("reused: GET read, closed, retried") << true << false << "GET" << true << silent << ok << true << 2 << 2;
    QTest::newRow("reset mid body") << false << false << "GET" << true << reset << ok << false << 1 << 1;
    // The retry runs on a fresh connection, so when it fails as well there is no third attempt.
    QTest::newRow("reused: reset twice") << true << false << "GET" << true << reset << reset << false << 2 << 2;
    QTest::newRow("body shorter than Content-Length") << false << false << "GET" << true << short_body << ok << false << 1 << 1;
    QTest::newRow("bad chunk size") << false << false << "GET" << true << bad_chunk << ok << false << 1 << 1;
    QTest::newRow("missing last chunk") << false << false << "GET" << true << no_last_chunk << ok << false << 1 << 1;
    QTest::newRow("headers after the deadline") << false << false << "POST" << false << late << ok << false << 1 << 1;
    // The answer due after 350 ms misses the 250 ms budget of a reused connection. The retry gets
    // a fresh connection and the ready reply, so the call succeeds.
    QTest::newRow("reused budget passed: GET retried fresh") << true << false << "GET" << true << late_for_reused << ok << true << 2 << 2;
    QTest::newRow("reused budget passed: POST fails") << true << false << "POST" << false << late_for_reused << ok << false << 1 << 1;
}

// One timer watches every exchange on a connection and is left running
// between them: a later exchange must neither inherit the earlier one's
// deadline nor outlive its own.
void TestNetClient::each_exchange_keeps_its_own_deadline_data() {
    QTest::addColumn<double>("fresh_budget");
    QTest::addColumn<double>("reused_budget");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("succeeds");
    FakeReply late = FakeReply::json(BOARD);
    late.delay_ms = 400;
    // The first exchange sets a deadline of 150 ms and the second answer takes 400 ms. A timer
    // still running for the first would end the second too early, although its own budget is 5
    // seconds.
    QTest::newRow("answer after the first deadline") << 0.15 << 5.0 << late << true;
    // The other way round: the first exchange leaves a deadline 30 seconds away, and the second
    // must still fail after its own 0.2 seconds.
    QTest::newRow("no answer, shorter deadline") << 30.0 << 0.2 << FakeReply::held() << false;
}

void TestNetClient::each_exchange_keeps_its_own_deadline() {
    QFETCH(double, fresh_budget);
    QFETCH(double, reused_budget);
    QFETCH(FakeReply, reply);
    QFETCH(bool, succeeds);
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/api/v1/prime", FakeReply::json(QJsonObject{{"primed", true}}));
    service.route("GET", "/api/v1/ball-sort/game/7/board", reply);
    Channel ch(service.port());
    ch.client->set_budgets(fresh_budget, reused_budget);
    // This exchange runs on the fresh budget and leaves the connection open, so the next one falls
    // under the reused budget.
    QCOMPARE(ch.call("GET", "/prime"), (QJsonObject{{"primed", true}}));
    QElapsedTimer clock;
    clock.start();
    // Sent without leave to retry: a second attempt would run on a fresh connection with its 30
    // second budget and hide the short deadline.
    const QJsonObject result = ch.call("GET", "/ball-sort/game/7/board");
    if (succeeds) {
        QCOMPARE(result, BOARD);
    } else {
        QCOMPARE(result, NetClient::network_failure());
        // The bound is far above 0.2 seconds, to allow for a slow machine, and well below the 30
        // seconds of the older deadline.
        QVERIFY2(clock.elapsed() < 10000, "failed on an older, longer deadline");
    }
}

void TestNetClient::fault_matrix() {
    QFETCH(bool, reused);
    QFETCH(bool, idle_close);
    QFETCH(QString, method);
    QFETCH(bool, retry_safe);
    QFETCH(FakeReply, first);
    QFETCH(FakeReply, again);
    QFETCH(bool, succeeds);
    QFETCH(int, seen);
    QFETCH(int, connections);

    FakeService service;
    QVERIFY(service.listen());
    // Priming has its own route, so it does not use up the first reply of in_turn.
    service.route("GET", "/api/v1/prime", FakeReply::json(QJsonObject{{"primed", true}}));
    const QByteArray path = "/api/v1/ball-sort/game/7/x";
    service.route(method.toLatin1(), path, in_turn(first, again));
    Channel ch(service.port());
    // Seconds for a fresh and for a reused connection. The delays of 900 and 350 ms in the data
    // are chosen around these two values, so they have to change together.
    ch.client->set_budgets(0.5, 0.25);
    int primed_connections = 0;
    if (reused) {
        QCOMPARE(ch.call("GET", "/prime"), (QJsonObject{{"primed", true}}));
        QVERIFY(ch.client->is_connected());
        primed_connections = 1;
    }
    if (idle_close) {
        // In the same turn of the loop as the request: the client cannot have
        // seen the close yet, as with a service that drops idle connections.
        service.close_idle_connections();
        QVERIFY(ch.client->is_connected());  // so the request takes the reused path
    }
    const QJsonObject result = ch.call(method, "/ball-sort/game/7/x", QJsonObject{{"n", 1}}, retry_safe);
    if (succeeds) {
        QCOMPARE(result, BOARD);
    } else {
        QCOMPARE(result, NetClient::network_failure());
    }
    QCOMPARE(service.count(method.toLatin1(), path), seen);
    QCOMPARE(service.connections_accepted(), qMax(primed_connections, connections));
    QCOMPARE(ch.results.size(), reused ? 2 : 1);  // exactly one answer per request
}

void TestNetClient::fresh_failure_is_never_retried() {
    FakeService service;
    QVERIFY(service.listen());
    FakeReply silent;
    silent.close_without_reply = true;
    service.route("GET", "/api/v1/b", silent);
    Channel ch(service.port());
    // The request is marked safe to retry, but a fresh connection that fails says the service
    // itself is in trouble, not that an idle connection went stale.
    QCOMPARE(ch.call("GET", "/b", {}, true), NetClient::network_failure());
    QCOMPARE(service.count("GET", "/api/v1/b"), 1);
    QVERIFY(!ch.client->is_connected());
    // The failure left it closed: the next request starts fresh and works.
    service.route("GET", "/api/v1/c", FakeReply::json(BOARD));
    QCOMPARE(ch.call("GET", "/c", {}, true), BOARD);
    QCOMPARE(service.connections_accepted(), 2);
}

void TestNetClient::cannot_connect() {
    // No service is started in this test, so the connection attempt itself has to fail, and it has
    // to be reported once like any other network failure.
    Channel ch(closed_port());
    QCOMPARE(ch.call("GET", "/b", {}, true), NetClient::network_failure());
    QCOMPARE(ch.results.size(), 1);
}

void TestNetClient::never_answers_from_inside_request() {
    // An unusable base address is a failure that is known before any socket is opened, which makes
    // it the likeliest case to be answered too early.
    Channel ch(QStringLiteral("not an address"), QString());
    ch.send("GET", "/b");
    // No completion may run before request() has returned, so a caller can finish its own setup
    // after sending without being called back in the middle of it.
    QVERIFY(ch.results.isEmpty());
    QTRY_COMPARE(ch.results.size(), 1);
    QCOMPARE(ch.results.first(), NetClient::network_failure());
}

// Each row breaks the shape of the request. A space would end the target in the request line, and
// a line break in the path or the token would begin a header line of its own.
void TestNetClient::refuses_what_cannot_go_on_the_wire_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");
    QTest::newRow("path without slash") << "GET" << "board" << "tok";
    QTest::newRow("space in path") << "GET" << "/a b" << "tok";
    QTest::newRow("line break in path") << "GET" << "/a\r\nX-Evil: 1" << "tok";
    QTest::newRow("unknown method") << "DELETE" << "/a" << "tok";
    QTest::newRow("line break in token") << "GET" << "/a" << "tok\r\nX-Evil: 1";
}

void TestNetClient::refuses_what_cannot_go_on_the_wire() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, token);
    FakeService service;
    QVERIFY(service.listen());
    service.set_handler([](const FakeRequest &) { return FakeReply::json(BOARD); });
    Channel ch(service.port());
    // Set after the client was built. The row with a line break and the good token further down
    // both take effect, so the client reads the session's token again for later requests.
    ch.session->set_auth_token(token);
    QCOMPARE(ch.call(method, path), NetClient::network_failure());
    // The channel goes on serving the next request.
    ch.session->set_auth_token("tok");
    QCOMPARE(ch.call("GET", "/fine"), BOARD);
    // The one request in the log is /fine; the refused one never reached the service.
    QCOMPARE(service.log().size(), 1);
}

void TestNetClient::discarding_drops_queued_completions() {
    FakeService service;
    QVERIFY(service.listen());
    FakeReply held = FakeReply::json(BOARD);
    held.hold = true;
    // Since the reply is held, the first request stays unanswered and the other two have to wait
    // behind it.
    service.set_handler([held](const FakeRequest &) { return held; });
    auto ch = std::make_unique<Channel>(service.port());
    int answers = 0;
    for (int i = 0; i < 3; ++i) {
        ch->client->request("POST", "/move", QJsonObject{{"i", i}}, false, [&](const QJsonObject &) { ++answers; });
    }
    // Waits until one request is on the wire, so that destroying the client meets both an open
    // exchange and queued ones.
    QVERIFY(service.wait_for_requests(1));
    ch->client.reset();
    QTRY_COMPARE(service.open_connections(), 0);  // the connection went with it
    // The answer is released after the client is gone and must not reach a completion. The short
    // wait that follows gives the two queued requests time to show up if they had been sent after
    // all.
    service.release(0, FakeReply::json(BOARD));
    QVERIFY(!service.wait_for_requests(2, 200));
    QCOMPARE(answers, 0);
}

void TestNetClient::tls_data() {
    QTest::addColumn<bool>("served_by_our_ca");
    QTest::addColumn<bool>("pin_our_ca");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("leaf of the pinned CA") << true << true << true;
    // The pinned CA loads but did not sign this leaf, so the handshake has to fail.
    QTest::newRow("leaf of another CA") << false << true << false;
    // No pinned CA loads: the system store, which does not know the test CA.
    QTest::newRow("no pinned CA, default store") << true << false << false;
}

void TestNetClient::tls() {
    QFETCH(bool, served_by_our_ca);
    QFETCH(bool, pin_our_ca);
    QFETCH(bool, succeeds);
    FakeService service;
    const TestCa::Leaf &leaf = tls_.leaf(served_by_our_ca);
    // TLS is switched on before listen(), so the first connection already meets it.
    service.enable_tls(leaf.certificate, leaf.key);
    QVERIFY(service.listen());
    service.set_handler([](const FakeRequest &) { return FakeReply::json(BOARD); });
    // The constructor with a base address is used because the plain one turns TLS off.
    Channel ch(service.base_url(), pin_our_ca ? tls_.ca().certificate_path() : tls_.file_path("absent.crt"));
    if (!succeeds) {
        // Marked safe to retry, and a refused certificate still ends in the ordinary network
        // failure.
        QCOMPARE(ch.call("GET", "/b", {}, true), NetClient::network_failure());
        QVERIFY(service.log().isEmpty());  // no request, token included, went out
        return;
    }
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ch.call("POST", "/move", QJsonObject{{"i", i}}), BOARD);
    }
    QCOMPARE(service.log().size(), 3);
    QCOMPARE(service.connections_accepted(), 1);  // one handshake for the stream
    // The counterpart of the failing rows: once the certificate has been accepted, the token does
    // go out.
    QCOMPARE(service.log().first().header("Authorization"), QByteArray("Bearer tok-123"));
}

QTEST_MAIN(TestNetClient)
#include "test_net_client.moc"
