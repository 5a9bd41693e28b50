// The scripted service is what every other test leans on, so it is checked
// here from the wire with plain sockets, not through the client's own code.
#include "support/fake_service.h"
#include "support/test_ca.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// Lets a FakeReply travel as a column of test data. The macro has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// A bare client socket that collects everything the service sends.
struct Wire {
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;

    explicit Wire(quint16 port) {
        // The handlers are connected before the connection starts, so no byte or close can be
        // missed. They capture this, so a Wire has to stay where it was built.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // May be called straight after construction: Qt buffers the bytes until the connection is up.
    void send(const QByteArray &bytes) { socket.write(bytes); }
};

}  // namespace

class TestFakeService : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and moves Qt's standard paths to test locations, away from
    // the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void keep_alive_answers_in_order_on_one_connection();
    void logs_method_target_headers_and_body();
    void connection_close_is_honoured();
    void framing_data();
    void framing();
    void default_reply_is_404_json();
    void hold_and_release();
    void delay_answers_later();
    void close_idle_spares_busy_connections();
    void faults_data();
    void faults();
    void reset_mid_body_aborts();
    void tls_with_test_ca();
    void closed_port_refuses_and_stays_taken();
};

// Shows that one connection can carry several requests, that replies keep the order of the
// requests, and that the connection stays open afterwards.
void TestFakeService::keep_alive_answers_in_order_on_one_connection() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/a", FakeReply::text("first"));
    service.route("GET", "/b", FakeReply::text("second"));
    Wire wire(service.port());
    // Both requests in one write: the second waits for the first's reply.
    wire.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY(wire.received.contains("second"));
    QVERIFY(wire.received.indexOf("first") < wire.received.indexOf("second"));
    QCOMPARE(service.log().size(), 2);
    // Connection ids start at 1, and the same id on both requests shows that no second connection
    // was opened.
    QCOMPARE(service.log()[0].connection_id, 1);
    QCOMPARE(service.log()[1].connection_id, 1);
    QCOMPARE(service.connections_accepted(), 1);
    QVERIFY(!wire.closed);
    QCOMPARE(service.open_connections(), 1);
}

void TestFakeService::logs_method_target_headers_and_body() {
    FakeService service;
    QVERIFY(service.listen());
    // The spy has to be in place before the request is sent, or the signal would go uncounted.
    QSignalSpy seen(&service, &FakeService::request_received);
    Wire wire(service.port());
    // The body {"tube":3} is exactly ten bytes, matching Content-Length; a larger number would
    // leave the service waiting for more.
    wire.send("POST /api/v1/move?x=1&y=2 HTTP/1.1\r\nHost: x\r\nZ-Last: 1\r\nA-First: 2\r\n"
              "Content-Type: application/json\r\nContent-Length: 10\r\n\r\n{\"tube\":3}");
    QVERIFY(service.wait_for_requests(1));
    const FakeRequest r = service.log().first();
    // Requests are numbered from 0, unlike connections, which start at 1.
    QCOMPARE(r.index, 0);
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, QByteArray("/api/v1/move?x=1&y=2"));
    QCOMPARE(r.path(), QByteArray("/api/v1/move"));
    QCOMPARE(r.query(), QByteArray("x=1&y=2"));
    // Host is header 0, so these two are 1 and 2. They keep the order of arrival; sorting by name
    // would put A-First ahead.
    QCOMPARE(r.headers[1].first, QByteArray("Z-Last"));
    QCOMPARE(r.headers[2].first, QByteArray("A-First"));
    // The lookup ignores case, since the header was sent as Content-Type. A header that was not
    // sent gives an empty value.
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QCOMPARE(r.header("absent"), QByteArray());
    QCOMPARE(r.json().value("tube").toInt(), 3);
    QCOMPARE(service.count("POST", "/api/v1/move"), 1);
    QCOMPARE(seen.size(), 1);
}

void TestFakeService::connection_close_is_honoured() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/", FakeReply::text("bye"));
    Wire wire(service.port());
    wire.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QTRY_VERIFY(wire.closed);
    QVERIFY(wire.received.contains("Connection: close\r\n"));
    QVERIFY(wire.received.endsWith("bye"));
    // The two ends notice the close separately, so the service's count is polled instead of read
    // once.
    QTRY_COMPARE(service.open_connections(), 0);
}

// The three ways to mark the end of a body: a length, a closing empty chunk, or the end of the
// connection. Only the last one has to close.
void TestFakeService::framing_data() {
    QTest::addColumn<int>("framing");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("closes");
    QTest::newRow("content-length") << int(FakeReply::Framing::ContentLength)
                                    << QByteArray("Content-Length: 6\r\n\r\nabcdef") << false;
    // The six bytes go out in chunks of two, each with its size in front, and a chunk of size 0
    // ends the body.
    QTest::newRow("chunked") << int(FakeReply::Framing::Chunked)
                             << QByteArray("Transfer-Encoding: chunked\r\n\r\n"
                                           "2\r\nab\r\n2\r\ncd\r\n2\r\nef\r\n0\r\n\r\n")
                             << false;
    QTest::newRow("close-delimited") << int(FakeReply::Framing::CloseDelimited)
                                     << QByteArray("Connection: close\r\n\r\nabcdef") << true;
}

void TestFakeService::framing() {
    QFETCH(int, framing);
    QFETCH(QByteArray, expected);
    QFETCH(bool, closes);
    FakeService service;
    QVERIFY(service.listen());
    FakeReply reply;
    reply.body = "abcdef";
    // The column holds a plain int, so it is cast back to the enum here.
    reply.framing = FakeReply::Framing(framing);
    service.route("GET", "/", reply);
    Wire wire(service.port());
    wire.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // The expected bytes begin with the framing header, so this also requires it to be the last
    // header before the body.
    QTRY_VERIFY(wire.received.endsWith(expected));
    QVERIFY(wire.received.startsWith("HTTP/1.1 200 OK\r\n"));
    if (closes) {
        QTRY_VERIFY(wire.closed);
    } else {
        QVERIFY(!wire.closed);
    }
}

// No route is registered, so the service has to fall back to its own reply.
void TestFakeService::default_reply_is_404_json() {
    FakeService service;
    QVERIFY(service.listen());
    Wire wire(service.port());
    wire.send("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY(wire.received.contains("\"success\":false"));
    QVERIFY(wire.received.startsWith("HTTP/1.1 404 "));
}

// A held request is logged but gets no answer until the test supplies one, which lets a test act
// while a request is pending.
void TestFakeService::hold_and_release() {
    FakeService service;
    QVERIFY(service.listen());
    const FakeReply held = FakeReply::held();
    service.route("GET", "/slow", held);
    Wire wire(service.port());
    wire.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(service.wait_for_requests(1));
    QCOMPARE(service.held_count(), 1);
    // A held reply keeps its connection busy.
    service.close_idle_connections();
    QCOMPARE(service.open_connections(), 1);
    // Not even a status line may go out while the reply is held.
    QVERIFY(wire.received.isEmpty());
    // The 0 is the index of the request in the log; this was the first one.
    service.release(0, FakeReply::text("now"));
    QTRY_VERIFY(wire.received.endsWith("now"));
    QCOMPARE(service.held_count(), 0);
}

void TestFakeService::delay_answers_later() {
    FakeService service;
    QVERIFY(service.listen());
    FakeReply reply = FakeReply::text("late");
    reply.delay_ms = 150;
    service.route("GET", "/", reply);
    Wire wire(service.port());
    QElapsedTimer clock;
    clock.start();
    wire.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY(wire.received.endsWith("late"));
    // The clock starts before the request is sent, so the full delay falls inside the measured
    // time. The limit is 10 ms below the 150 ms delay to allow for a timer that fires slightly
    // early.
    QVERIFY(clock.elapsed() >= 140);
}

void TestFakeService::close_idle_spares_busy_connections() {
    FakeService service;
    QVERIFY(service.listen());
    service.route("GET", "/", FakeReply::text("x"));
    service.route("GET", "/held", FakeReply::held());
    Wire idle(service.port());
    idle.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waiting for the full reply makes this connection truly idle. It also fixes the numbering:
    // this request is 0 and the held one will be 1.
    QTRY_VERIFY(idle.received.endsWith("x"));
    Wire busy(service.port());
    busy.send("GET /held HTTP/1.1\r\nHost: x\r\n\r\n");
    // The count covers both connections, so 2 means the held request has arrived. Closing earlier
    // could catch the second connection before it was busy.
    QVERIFY(service.wait_for_requests(2));
    service.close_idle_connections();
    QTRY_VERIFY(idle.closed);
    QCOMPARE(service.open_connections(), 1);
    // Releasing request 1 shows that the spared connection still works, not merely that it was
    // counted as open.
    service.release(1, FakeReply::text("late"));
    QTRY_VERIFY(busy.received.endsWith("late"));
    QVERIFY(!busy.closed);
}

// Each row starts again from a fresh reply, so a fault set for one row does not carry over to the
// next.
void TestFakeService::faults_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QByteArray>("expected");
    FakeReply r = FakeReply::text("0123456789");
    r.close_without_reply = true;
    QTest::newRow("close without reply") << r << QByteArray();
    r = FakeReply::text("0123456789");
    // The header still promises 10 bytes while only 0123 is sent, so a client can tell that the
    // body was cut short.
    r.truncate_body_to = 4;
    QTest::newRow("truncated") << r << QByteArray("Content-Length: 10\r\nConnection: close\r\n\r\n0123");
    r = FakeReply::text("0123456789");
    // The raw bytes are sent in place of a built reply. Here zz stands where a hexadecimal chunk
    // size belongs.
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n";
    QTest::newRow("raw") << r << r.raw;
    r = FakeReply::text("abc");
    // Trickling changes only the pace: the reply arrives complete, and the connection is not
    // expected to close.
    r.trickle_ms = 2;
    QTest::newRow("trickle") << r << QByteArray("Content-Length: 3\r\n\r\nabc");
}

void TestFakeService::faults() {
    QFETCH(FakeReply, reply);
    QFETCH(QByteArray, expected);
    FakeService service;
    QVERIFY(service.listen());
    // The wait below ends on a close, so a raw reply is told to close once it has been sent.
    reply.close_after = reply.close_after || !reply.raw.isEmpty();
    service.route("GET", "/", reply);
    Wire wire(service.port());
    wire.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // A trickled reply leaves the connection open, so for that row the wait ends when the last
    // expected bytes arrive. The other rows wait for the close.
    QTRY_VERIFY(wire.closed || (reply.trickle_ms > 0 && wire.received.endsWith(expected)));
    QVERIFY(wire.received.endsWith(expected));
    // The request is logged even when the connection closes without a reply.
    QCOMPARE(service.count("GET", "/"), 1);
}

void TestFakeService::reset_mid_body_aborts() {
    FakeService service;
    QVERIFY(service.listen());
    FakeReply reply = FakeReply::text(QByteArray(4000, 'x'));
    reply.reset_mid_body = true;
    service.route("GET", "/", reply);
    Wire wire(service.port());
    wire.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY(wire.closed);
    // The connection must end before the full 4000 bytes arrive, so the received data cannot end
    // with the whole body.
    QVERIFY(!wire.received.endsWith(reply.body));
    QTRY_COMPARE(service.open_connections(), 0);
}

// Runs the whole chain: the test CA issues a leaf certificate, the service presents it, and a
// client that trusts just that CA completes the handshake and gets its reply.
void TestFakeService::tls_with_test_ca() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestCa ca(dir.path());
    QVERIFY2(ca.ok(), qPrintable(ca.error()));
    const TestCa::Leaf leaf = ca.issue_leaf();
    QVERIFY2(leaf.ok(), qPrintable(ca.error()));
    FakeService service;
    // TLS is enabled before listening, so the first connection is already encrypted.
    service.enable_tls(leaf.certificate, leaf.key);
    QVERIFY(service.listen());
    QVERIFY(service.base_url().startsWith("https://127.0.0.1:"));
    service.route("GET", "/", FakeReply::text("secret"));

    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // This replaces the default list of CAs, so the handshake succeeds only if the leaf really
    // chains to the test CA.
    tls.setCaCertificates({ca.certificate()});
    socket.setSslConfiguration(tls);
    QByteArray received;
    connect(&socket, &QSslSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    // The request is written once encryption is up, so it goes out only after the handshake has
    // succeeded.
    connect(&socket, &QSslSocket::encrypted, &socket,
            [&] { socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
    // The client also checks the certificate against this address, so the leaf has to be valid for
    // 127.0.0.1.
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.port());
    QTRY_VERIFY(received.endsWith("secret"));
    QVERIFY(socket.sslHandshakeErrors().isEmpty());
}

void TestFakeService::closed_port_refuses_and_stays_taken() {
    const quint16 port = closed_port();
    QVERIFY(port != 0);
    // A second call gives the same port, so tests in one process can share it.
    QCOMPARE(closed_port(), port);

    // Nobody answers on it...
    QTcpSocket socket;
    // Watches for the error before connecting; the wait allows up to ten seconds for the refusal.
    QSignalSpy failed(&socket, &QAbstractSocket::errorOccurred);
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(failed.wait(10000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);

    // ...and no server can take it while the test runs, however it asks.
    for (const auto mode : {QAbstractSocket::DefaultForPlatform, QAbstractSocket::ShareAddress,
                            QAbstractSocket::ReuseAddressHint}) {
        // Each mode gets a fresh socket, so one attempt cannot affect the next. The sharing modes
        // matter because they could otherwise let two sockets use one port.
        QTcpSocket taker;
        QVERIFY(!taker.bind(QHostAddress::LocalHost, port, mode));
    }
    QTcpServer server;
    QVERIFY(!server.listen(QHostAddress::LocalHost, port));
}

QTEST_MAIN(TestFakeService)
#include "test_fake_service.moc"
