// Peers that do not play by the rules: silent, dripping, non-reading and
// half-closed connections, and floods of them. Each test bounds its own
// load and waits on sockets, never on the clock alone.
#include "service_fixture.h"

#include "http_front.h"
#include "support/test_ca.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace devserver;
using namespace devserver::testing;

namespace {

// A complete request of 33 bytes without a body. HTTP/1.1 keeps the connection open by default, so
// copies can be sent back to back.
const QByteArray HEALTH = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";

// A front answering every request with a small fixed reply.
struct EchoFront {
    // Port 0 lets the system pick a free port, which tests read back from front.port(). A failure
    // ends the program, since QVERIFY cannot stop a test from inside a constructor.
    explicit EchoFront(HttpLimits limits = {}) : front(
        [](const HttpRequestData &request, HttpResponder respond) {
            HttpResponseData response;
            response.body = "{\"success\":true,\"path\":\"" + request.path.toUtf8() + "\"}";
            respond(response);
        },
        limits) {
        if (!front.listen(QHostAddress::LocalHost, 0, std::nullopt, nullptr))
            qFatal("front did not listen");
    }
    HttpFront front;
};

// Reads the resident size of this process from Linux's /proc: a line such as "VmRSS:   1234 kB"
// gives 1234. Returns -1 if the file or the line is missing.
qint64 resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Enough descriptors for both ends of `connections` loopback connections.
bool raise_descriptor_limit(rlim_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    // A process may raise its soft limit only as far as the hard one without extra rights, so a
    // lower hard limit is reported as failure.
    if (limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Opens `count` connections (from `sources` loopback addresses in turn)
// and waits until each is connected or refused.
std::vector<std::unique_ptr<QTcpSocket>> open_many(quint16 port, int count,
                                                   const QList<QHostAddress> &sources) {
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // Sources are used in rotation: 1000 connections over 5 addresses make 200 from each. The
        // list must not be empty, as its size is the divisor.
        socket->bind(sources.at(i % sources.size()));
        socket->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(socket));
    }
    // An unconnected socket counts as settled because a refusal is an expected outcome. Callers
    // have to check the state before they write.
    auto settled = [&] {
        return std::all_of(sockets.begin(), sockets.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState ||
                   socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    QElapsedTimer waited;
    waited.start();
    // After 20 seconds the sockets are returned as they are, even if some are still connecting.
    while (!settled() && !waited.hasExpired(20'000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return sockets;
}

// One request from its own loopback address; the status it got, or 0.
int ask_health(quint16 port, const QHostAddress &source, int wait_ms) {
    QTcpSocket socket;
    socket.bind(source);
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray reply;
    // The request goes out from the connected signal, so connecting, sending and reading all fall
    // under the one deadline.
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(HEALTH); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    QElapsedTimer waited;
    waited.start();
    while (!reply.contains("\r\n\r\n") && !waited.hasExpired(wait_ms) &&
           socket.state() != QAbstractSocket::UnconnectedState)
        ready.wait(static_cast<int>(std::max<qint64>(1, wait_ms - waited.elapsed())));
    // "HTTP/1.1 " is nine characters long, so the three after it are the status: "HTTP/1.1 200 OK"
    // gives 200.
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

QByteArray read_until_closed(QTcpSocket &socket, int wait_ms) {
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    while (socket.state() == QAbstractSocket::ConnectedState && !waited.hasExpired(wait_ms)) {
        received += socket.readAll();
        // Short waits let the loop look at the connection state and the deadline again even when
        // no data arrives.
        ready.wait(200);
    }
    // Picks up what came in between the last read and the close.
    return received + socket.readAll();
}

}  // namespace

// The two slots ending in _data fill the rows for the tests of the same name, which Qt Test then
// runs once per row.
class TestHostileClients : public QObject {
    Q_OBJECT
private slots:
    void tls_keeps_accepting_after_silent_connections();
    void tls_pipelined_requests_are_all_answered();
    void a_peer_that_does_not_read_holds_bounded_memory();
    void slow_connections_run_out_of_time_data();
    void slow_connections_run_out_of_time();
    void a_normal_client_is_served_beside_a_flood_data();
    void a_normal_client_is_served_beside_a_flood();
    void half_closed_peer_gets_its_answers();
    void expect_continue_is_answered_in_order();
};

void TestHostileClients::tls_keeps_accepting_after_silent_connections() {
    QTemporaryDir dir;
    TestCa ca(dir.path());
    QVERIFY2(ca.ok(), qPrintable(ca.error()));
    const TestCa::Leaf leaf = ca.issue_leaf();
    QVERIFY(leaf.ok());
    ServiceSettings settings;
    settings.tls_cert_file = leaf.certificate_path;
    settings.tls_key_file = leaf.key_path;
    ServiceFixture f(settings);

    // Makes one health request over TLS and returns the first twelve characters of the reply,
    // enough for "HTTP/1.1 200". Only the test's own CA is accepted, so a certificate that fails
    // verification leaves the result empty.
    auto encrypted_health = [&] {
        QSslSocket socket;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates({ca.certificate()});
        socket.setSslConfiguration(config);
        QByteArray reply;
        QObject::connect(&socket, &QSslSocket::encrypted, &socket, [&] { socket.write(HEALTH); });
        QObject::connect(&socket, &QSslSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
        QSignalSpy ready(&socket, &QSslSocket::readyRead);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.service().port());
        // At most 20 waits of 500 ms, so about ten seconds before giving up.
        for (int i = 0; i < 20 && !reply.contains("\r\n\r\n"); ++i)
            ready.wait(500);
        return reply.left(12);
    };

    // Connections that never start their handshake, held open and then
    // dropped: the listener goes on accepting through both.
    std::vector<std::unique_ptr<QTcpSocket>> silent =
        open_many(f.service().port(), 200, {QHostAddress::LocalHost});
    QCOMPARE(encrypted_health(), QByteArray("HTTP/1.1 200"));
    // Destroying the sockets closes all 200 connections at once, still without a handshake.
    silent.clear();
    QCOMPARE(encrypted_health(), QByteArray("HTTP/1.1 200"));
}

void TestHostileClients::tls_pipelined_requests_are_all_answered() {
    // The socket's read buffer is bounded; answers must still flow when a
    // TLS peer sends more than it holds in one go.
    QTemporaryDir dir;
    TestCa ca(dir.path());
    const TestCa::Leaf leaf = ca.issue_leaf();
    QVERIFY(leaf.ok());
    ServiceSettings settings;
    settings.tls_cert_file = leaf.certificate_path;
    settings.tls_key_file = leaf.key_path;
    ServiceFixture f(settings);
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({ca.certificate()});
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.service().port());
    QVERIFY(QSignalSpy(&socket, &QSslSocket::encrypted).wait(10'000));
    // 4000 requests of 33 bytes come to 132,000 bytes, written in one call.
    const int count = 4000;
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += HEALTH;
    socket.write(all);
    QByteArray received;
    QSignalSpy ready(&socket, &QSslSocket::readyRead);
    // Ends when the last answer is in or when five seconds pass without data, so answers that stop
    // flowing fail the count below instead of hanging the test.
    while (received.count("HTTP/1.1 200") < count && ready.wait(5000))
        received += socket.readAll();
    QCOMPARE(received.count("HTTP/1.1 200"), count);
}

void TestHostileClients::a_peer_that_does_not_read_holds_bounded_memory() {
    // The front lives in this process, so the memory it holds for the connection shows up in
    // resident_kib().
    EchoFront echo;
    // A raw socket with small buffers: once the service stops reading,
    // a non-blocking send soon finds no room.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    QVERIFY(fd >= 0);
    const int small = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(echo.front.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // 512 requests make 16,896 bytes, slightly more than the 16 KiB asked for as buffer size.
    QByteArray burst;
    for (int i = 0; i < 512; ++i)
        burst += HEALTH;

    const qint64 before = resident_kib();
    // 256 MiB, far more than the socket buffers could take in, so reaching it means the front kept
    // on reading.
    const qint64 cap = 256LL * 1024 * 1024;
    qint64 sent = 0;
    int stalled_rounds = 0;
    // Bounded either way: by the bytes sent, or by rounds in which neither
    // the service nor the peer moved a byte.
    while (sent < cap && stalled_rounds < 50) {
        const ssize_t n = ::send(fd, burst.constData(), static_cast<size_t>(burst.size()), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            // Only rounds in a row count as a stall; one successful send starts the count again.
            stalled_rounds = 0;
        } else if (n < 0 && errno == EAGAIN) {
            ++stalled_rounds;
        } else {
            // Any other error, such as a connection closed by the front, ends the sending too.
            break;
        }
        // Gives the front its turn to read and answer between sends.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const qint64 grown_kib = resident_kib() - before;
    ::close(fd);
    // Comes before the skip below, so this check also runs under the address sanitizer.
    QVERIFY2(sent < cap, "the service read everything a non-reading peer sent");
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory back and pads every block,
    // so the resident size no longer tells what the service keeps.
    QSKIP("resident size means nothing under the address sanitizer");
#endif
    // The bound is 32 MiB, while the peer may have tried to send up to 256 MiB.
    QVERIFY2(grown_kib < 32 * 1024, qPrintable(QStringLiteral("resident size grew by %1 KiB").arg(grown_kib)));
}

void TestHostileClients::slow_connections_run_out_of_time_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<bool>("drip");
    QTest::addColumn<bool>("crowded");
    QTest::addColumn<QByteArray>("answer");
    // A request sent a byte at a time is due from its first byte, however
    // lively the drip.
    QTest::newRow("dripped request") << QByteArray("G") << true << false << QByteArray("HTTP/1.1 408");
    // Line breaks between requests do not keep a connection alive.
    QTest::newRow("blank lines") << QByteArray("\r\n") << true << false << QByteArray();
    // Sends nothing at all: with the connection limit reached, the shorter idle time has to apply.
    QTest::newRow("silent when crowded") << QByteArray() << false << true << QByteArray();
}

void TestHostileClients::slow_connections_run_out_of_time() {
    QFETCH(QByteArray, first);
    QFETCH(bool, drip);
    QFETCH(bool, crowded);
    QFETCH(QByteArray, answer);
    HttpLimits limits;
    limits.request_timeout_ms = 300;
    // In the crowded row the ordinary idle time is a full minute, so a close within the five
    // seconds allowed below can only come from the crowded limit.
    limits.idle_timeout_ms = crowded ? 60'000 : 300;
    limits.crowded_idle_timeout_ms = 300;
    EchoFront echo(limits);
    // Two connections against a limit of two make the front crowded; one against 100 does not.
    echo.front.set_max_connections(crowded ? 2 : 100);
    std::vector<std::unique_ptr<QTcpSocket>> peers =
        open_many(echo.front.port(), crowded ? 2 : 1, {QHostAddress::LocalHost});
    QTcpSocket &peer = *peers.front();
    QCOMPARE(peer.state(), QAbstractSocket::ConnectedState);
    peer.write(first);
    // Continues the "G" already sent into "GET / HTTP/1.1". At one byte per 50 ms these 1023 bytes
    // would take about 51 seconds, so the header cannot be complete before the test is over.
    const QByteArray rest = "ET / HTTP/1.1\r\nX-Drip: " + QByteArray(1000, 'a');
    int next = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (drip && peer.state() == QAbstractSocket::ConnectedState)
            peer.write(first == "\r\n" ? first : rest.mid(next++ % rest.size(), 1));
        // Checks the limits on every tick, so a limit of 300 ms is noticed within about 50 ms of
        // running out.
        echo.front.check_timeouts();
    });
    ticker.start(50);
    QElapsedTimer took;
    took.start();
    const QByteArray received = read_until_closed(peer, 10'000);
    QCOMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(took.elapsed() < 5000, "the connection outlived its limit by far");
    // Only a request that had begun gets a 408. In the rows with an empty answer the connection is
    // closed without a word.
    QCOMPARE(received.left(12), answer);
}

void TestHostileClients::a_normal_client_is_served_beside_a_flood_data() {
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("max_connections");
    // One address may not take the whole limit.
    QTest::newRow("one address") << 1 << 1024;
    // Many addresses fill the limit: the longest stalled make room.
    QTest::newRow("five addresses at the limit") << 5 << 600;
}

void TestHostileClients::a_normal_client_is_served_beside_a_flood() {
    QFETCH(int, addresses);
    QFETCH(int, max_connections);
    const int flood = 1000;
    // Both ends of 1000 connections are in this process and take 2000 descriptors; 256 more are
    // kept for everything else.
    if (!raise_descriptor_limit(2 * flood + 256))
        QSKIP("the descriptor limit does not allow the flood");
    ServiceSettings settings;
    // With one address the limit of 1024 leaves room for 24 more, so there the share per address
    // is tested. With five addresses 1000 connections meet a limit of 600, so places have to be
    // freed.
    settings.max_connections = max_connections;
    ServiceFixture f(settings);
    QList<QHostAddress> sources;
    for (int i = 1; i <= addresses; ++i)
        sources << QHostAddress(QStringLiteral("127.0.1.%1").arg(i));
    std::vector<std::unique_ptr<QTcpSocket>> dripping = open_many(f.service().port(), flood, sources);
    // The header is left without its closing blank line, so these requests stay unfinished and
    // hold their places. Refused connections are passed over.
    for (const auto &socket : dripping)
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write("GET /health HTTP/1.1\r\nX-Slow: ");
    QCoreApplication::processEvents();
    // These clients use addresses outside the flood's 127.0.1.x range, so a limit on the flooding
    // addresses does not count against them.
    QCOMPARE(ask_health(f.service().port(), QHostAddress(QStringLiteral("127.0.0.2")), 5000), 200);
    QCOMPARE(ask_health(f.service().port(), QHostAddress(QStringLiteral("127.0.0.3")), 5000), 200);
}

void TestHostileClients::half_closed_peer_gets_its_answers() {
    ServiceFixture f;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, f.service().port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(HEALTH + "GET /api/v1/version HTTP/1.1\r\nHost: x\r\n\r\n");
    // Qt buffers writes, and the shutdown below acts on the descriptor beneath that buffer.
    // Requests still waiting in it could no longer be sent.
    QVERIFY(socket.waitForBytesWritten(5000));
    // Done sending: the peer shuts its side, and still reads.
    QCOMPARE(::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR), 0);
    const QByteArray received = read_until_closed(socket, 10'000);
    // Both requests were sent before the shutdown, so both need an answer, and the service then
    // closes the connection.
    QCOMPARE(received.count("HTTP/1.1 200"), 2);
    QVERIFY(received.contains("current_version"));
}

void TestHostileClients::expect_continue_is_answered_in_order() {
    ServiceFixture f;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, f.service().port());
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray body = R"({"identifier":"nobody@tovi.test","password":"whatever"})";
    // The answer to the request before comes first, then the go-ahead.
    socket.write(HEALTH + "POST /api/v1/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                          "Expect: 100-continue\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n");
    QByteArray received;
    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    while (!received.contains("100 Continue\r\n\r\n") && ready.wait(5000))
        received += socket.readAll();
    QVERIFY2(received.startsWith("HTTP/1.1 200 OK"), received.left(40).constData());
    // Nothing may follow the go-ahead yet, because the sign-in cannot be answered before its body
    // is there.
    QVERIFY(received.endsWith("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write(body);
    received.clear();
    while (!received.contains("Invalid credentials") && ready.wait(5000))
        received += socket.readAll();
    // A failed sign-in is answered with status 200, and the refusal is in the body.
    QVERIFY2(received.startsWith("HTTP/1.1 200 OK"), received.left(40).constData());
}

QTEST_MAIN(TestHostileClients)
#include "test_hostile_clients.moc"
