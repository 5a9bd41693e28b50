/*
 * Talks to a running service over raw TCP and TLS sockets and checks its HTTP behaviour: the order
 * of answers, their status codes, and whether the connection stays open or closes. A typical case
 * starts its own ServiceFixture, connects a RawClient to its port, writes hand-built request text
 * and parses what comes back, which allows malformed requests a normal HTTP client would not send.
 * The routing case uses the fixture's own calls instead, and the HEAD and TLS cases collect bytes
 * from the socket themselves.
 */
#include "service_fixture.h"

#include "support/test_ca.h"

#include <QJsonDocument>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

// `headers` holds the status line too, and stops before the blank line that ends the block.
struct RawResponse {
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// Reads whole responses (status line, headers, Content-Length body) off a
// socket until `count` have arrived or the socket closes.
class RawClient {
public:
    // The wait spins the event loop for up to five seconds. Its result is not looked at, so a
    // connection that never stands shows up later as too few responses from read().
    explicit RawClient(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        if (socket_.state() != QAbstractSocket::ConnectedState)
            QSignalSpy(&socket_, &QTcpSocket::connected).wait(5000);
    }
    QTcpSocket &socket() { return socket_; }
    void write(const QByteArray &bytes) { socket_.write(bytes); }

    // May return fewer than `count`, so callers check the size or index with at(). Bytes past the
    // last wanted response stay in buffer_ for the next call.
    std::vector<RawResponse> read(int count) {
        std::vector<RawResponse> out;
        QSignalSpy ready(&socket_, &QTcpSocket::readyRead);
        QSignalSpy gone(&socket_, &QTcpSocket::disconnected);
        for (int rounds = 0; rounds < 200 && static_cast<int>(out.size()) < count; ++rounds) {
            buffer_ += socket_.readAll();
            while (static_cast<int>(out.size()) < count) {
                const qsizetype end = buffer_.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                RawResponse response;
                response.headers = buffer_.left(end);
                // In "HTTP/1.1 200 OK" the code starts after nine characters, so mid(9, 3) gives
                // 200.
                response.status = response.headers.mid(9, 3).toInt();
                const qsizetype at = response.headers.toLower().indexOf("content-length: ");
                // 16 is the length of "content-length: ". The search runs on a lower-cased copy,
                // whose offsets match the original. Without the header the body counts as empty.
                const int length = at < 0 ? 0 : response.headers.mid(at + 16).split('\r').first().toInt();
                // The 4 is the blank line's \r\n\r\n. With 100 bytes of headers and a 20-byte
                // body, 124 bytes must be there; until then nothing is taken out of the buffer.
                if (buffer_.size() < end + 4 + length)
                    break;
                response.body = buffer_.mid(end + 4, length);
                buffer_.remove(0, end + 4 + length);
                out.push_back(response);
            }
            // Checked after the buffer was parsed, so an answer that arrived together with the
            // close is still returned.
            if (static_cast<int>(out.size()) >= count || socket_.state() != QAbstractSocket::ConnectedState)
                break;
            ready.wait(2000);
        }
        return out;
    }

    // The state is looked at first because the disconnect may have happened during read(); a spy
    // made now would miss that signal and wait in vain.
    bool closed_by_peer() {
        if (socket_.state() == QAbstractSocket::UnconnectedState)
            return true;
        return QSignalSpy(&socket_, &QTcpSocket::disconnected).wait(5000);
    }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

// `extra` takes whole header lines, each with its own \r\n; the last \r\n here closes the header
// block.
QByteArray get(const QByteArray &path, const QByteArray &extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

}  // namespace

class TestHttpFront : public QObject {
    Q_OBJECT
private slots:
    void keep_alive_and_pipelining();
    void split_and_chunked_requests();
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once per
    // row.
    void connection_close_is_honoured_data();
    void connection_close_is_honoured();
    void bad_requests_are_refused_data();
    void bad_requests_are_refused();
    void unknown_routes_and_methods();
    void head_answers_with_headers_only();
    void tls_with_a_test_ca();
};

void TestHttpFront::keep_alive_and_pipelining() {
    ServiceFixture f;
    RawClient client(f.service().port());
    // Three requests in one write: three answers, in the order asked.
    client.write(get("/api/v1/play-prices?rulo_id=2") + get("/api/v1/version") +
                 get("/api/v1/nothing-here"));
    const std::vector<RawResponse> responses = client.read(3);
    QCOMPARE(responses.size(), size_t(3));
    QCOMPARE(responses[0].status, 200);
    QVERIFY(responses[0].body.contains("play_prices"));
    QCOMPARE(responses[1].status, 200);
    QVERIFY(responses[1].body.contains("current_version"));
    QCOMPARE(responses[2].status, 404);
    QVERIFY(responses[0].headers.contains("Connection: keep-alive"));
    // The same connection serves the next request.
    client.write(get("/api/v1/version"));
    QCOMPARE(client.read(1).at(0).status, 200);
    QCOMPARE(client.socket().state(), QAbstractSocket::ConnectedState);
}

void TestHttpFront::split_and_chunked_requests() {
    ServiceFixture f;
    RawClient client(f.service().port());
    // This test creates no player, so the login must fail; the service still answers 200, with the
    // refusal in the message.
    const QByteArray body = R"({"identifier":"nobody@tovi.test","password":"whatever"})";
    const QByteArray request = "POST /api/v1/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // Byte by byte: the parser waits for the rest without answering early.
    for (char c : request) {
        client.write(QByteArray(1, c));
        // Without the flush Qt could gather the bytes and send them together, and the split would
        // not be tested.
        client.socket().flush();
    }
    RawResponse response = client.read(1).at(0);
    QCOMPARE(response.status, 200);
    QCOMPARE(QJsonDocument::fromJson(response.body)["message"].toString(), QStringLiteral("Invalid credentials"));

    // The same body as one chunk: its 55 bytes are announced in hex as 37, and the 0 chunk ends
    // it. It goes over the same connection, so the first request must have been consumed to its
    // last byte.
    client.write("POST /api/v1/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
    response = client.read(1).at(0);
    QCOMPARE(response.status, 200);
    QVERIFY(response.body.contains("Invalid credentials"));
}

void TestHttpFront::connection_close_is_honoured_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("close header") << get("/api/v1/version", "Connection: close\r\n");
    // HTTP/1.0 closes by default, so no Connection header is needed here.
    QTest::newRow("HTTP/1.0") << QByteArray("GET /api/v1/version HTTP/1.0\r\n\r\n");
}

void TestHttpFront::connection_close_is_honoured() {
    QFETCH(QByteArray, request);
    ServiceFixture f;
    RawClient client(f.service().port());
    client.write(request);
    const std::vector<RawResponse> responses = client.read(1);
    QCOMPARE(responses.size(), size_t(1));
    QCOMPARE(responses[0].status, 200);
    QVERIFY(responses[0].headers.contains("Connection: close"));
    QVERIFY(client.closed_by_peer());
}

void TestHttpFront::bad_requests_are_refused_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("not HTTP") << QByteArray("HELLO THERE\r\n\r\n") << 400;
    QTest::newRow("headers too large")
        << get("/api/v1/version", "X-Filler: " + QByteArray(20000, 'a') + "\r\n") << 431;
    // No body follows: the declared length alone must bring the refusal.
    QTest::newRow("declared body too large")
        << QByteArray("POST /api/v1/login HTTP/1.1\r\nContent-Length: 100000\r\n\r\n") << 413;
    QTest::newRow("unknown version") << QByteArray("GET /health HTTP/9.9\r\nHost: x\r\n\r\n") << 505;
    QTest::newRow("HTTP/2 over plain text") << QByteArray("GET /health HTTP/2.0\r\nHost: x\r\n\r\n") << 505;
    // Read as "Host" by some servers and as an unknown header by others.
    QTest::newRow("blank before the colon")
        << QByteArray("GET /health HTTP/1.1\r\nHost : x\r\n\r\n") << 400;
    QTest::newRow("blank inside a header name")
        << QByteArray("POST /api/v1/login HTTP/1.1\r\nContent Length: 5\r\n\r\nhello") << 400;
    // 100-continue is the expectation HTTP defines; this other one gets 417.
    QTest::newRow("unknown expectation")
        << QByteArray("POST /api/v1/login HTTP/1.1\r\nExpect: 200-ok\r\nContent-Length: 2\r\n\r\n") << 417;
    QTest::newRow("websocket upgrade") << get("/api/v1/version",
                                              "Connection: Upgrade\r\nUpgrade: websocket\r\n"
                                              "Sec-WebSocket-Version: 13\r\n"
                                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n")
                                       << 404;
}

void TestHttpFront::bad_requests_are_refused() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    ServiceFixture f;
    RawClient client(f.service().port());
    client.write(request);
    const std::vector<RawResponse> responses = client.read(1);
    QCOMPARE(responses.size(), size_t(1));
    QCOMPARE(responses[0].status, status);
    // The default of true makes an answer without a boolean "success" fail, as does one that is
    // not JSON.
    QCOMPARE(QJsonDocument::fromJson(responses[0].body)["success"].toBool(true), false);
    QVERIFY(client.closed_by_peer());
    // The service goes on serving others.
    QCOMPARE(f.get(QStringLiteral("/version")).status, 200);
}

void TestHttpFront::unknown_routes_and_methods() {
    ServiceFixture f;
    QCOMPARE(f.get(QStringLiteral("/no/such/thing")).status, 404);
    const Reply wrong_method = f.get(QStringLiteral("/login"));
    QCOMPARE(wrong_method.status, 405);
    QCOMPARE(wrong_method.success(), false);
    // No token is passed, yet the answer is about the method and not about the missing login.
    QCOMPARE(f.call("DELETE", QStringLiteral("/users/profile")).status, 405);
    // A body without credentials is a 400, unlike wrong credentials, which get 200.
    const Reply not_json = f.call("POST", QStringLiteral("/login"), {});
    QCOMPARE(not_json.status, 400);
}

void TestHttpFront::head_answers_with_headers_only() {
    ServiceFixture f;
    RawClient client(f.service().port());
    QByteArray received;
    // Collects raw bytes, because read() would wait for a body if the HEAD answer's Content-Length
    // announces one, and that body never comes.
    QObject::connect(&client.socket(), &QTcpSocket::readyRead, &client.socket(),
                     [&] { received += client.socket().readAll(); });
    // A body after a HEAD answer would be read as the start of the next
    // answer on the same connection.
    client.write("HEAD /api/v1/version HTTP/1.1\r\nHost: x\r\n\r\n" +
                 get("/api/v1/version", "Connection: close\r\n"));
    // The second request asks for the close, so the close marks that both answers are complete.
    QVERIFY(client.closed_by_peer());
    received += client.socket().readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    QVERIFY(end > 0);
    QVERIFY(received.startsWith("HTTP/1.1 "));
    // Straight after the HEAD answer's blank line the GET's status line must begin.
    const QByteArray rest = received.mid(end + 4);
    QVERIFY2(rest.startsWith("HTTP/1.1 200 "), rest.left(80).constData());
    QVERIFY(rest.contains("current_version"));
}

void TestHttpFront::tls_with_a_test_ca() {
    QTemporaryDir dir;
    TestCa ca(dir.path());
    QVERIFY2(ca.ok(), qPrintable(ca.error()));
    const TestCa::Leaf leaf = ca.issue_leaf();
    QVERIFY(leaf.ok());
    ServiceSettings settings;
    settings.tls_cert_file = leaf.certificate_path;
    settings.tls_key_file = leaf.key_path;
    ServiceFixture f(settings);
    QVERIFY(f.service().base_url().startsWith(QStringLiteral("https://127.0.0.1:")));

    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({ca.certificate()});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(config);
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.service().port());
    QVERIFY(encrypted.wait(10'000));
    socket.write(get("/api/v1/version"));
    QByteArray reply;
    QSignalSpy ready(&socket, &QSslSocket::readyRead);
    while (!reply.contains("current_version") && ready.wait(5000))
        reply += socket.readAll();
    QVERIFY(reply.startsWith("HTTP/1.1 200"));

    // A client that does not trust the CA gets no answer at all.
    QSslSocket stranger;
    // The default configuration does not know the test CA. Nothing calls ignoreSslErrors(), so Qt
    // drops the connection once this signal has been handled.
    QSignalSpy failed(&stranger, &QSslSocket::sslErrors);
    stranger.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.service().port());
    QVERIFY(failed.wait(10'000));
}

QTEST_MAIN(TestHttpFront)
#include "test_http_front.moc"
