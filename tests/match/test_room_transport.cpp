/*
 * Checks the life of a room connection over real loopback sockets, from dialling through open to
 * closed. Dialled joins a LoopbackRoom with a RoomTransport and spies on its signals, while the
 * tests of failed connections dial addresses where no room answers. The sockets work through the
 * event loop, so a test dials and then waits on a spy or a QTRY macro before it looks at the
 * outcome. Together the tests pin down that text leaves only while the room is open and that a
 * closed room stays closed.
 */
#include "core/config.h"
#include "match/room_limits.h"
#include "match/room_transport.h"
#include "support/fake_service.h"
#include "support/loopback_room.h"
#include "support/tls_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// An upper limit and not a delay: the waits return as soon as their condition holds.
constexpr int WAIT_MS = 10000;

// A transport and a room on loopback for it, with spies on what the
// transport tells.
struct Dialled {
    // The order of the members matters. The spies take the address of transport, so it must be
    // built before them, and since destruction runs backwards the transport goes before the room
    // it is connected to.
    LoopbackRoom room;
    RoomTransport transport;
    QSignalSpy opened{&transport, &RoomTransport::opened};
    QSignalSpy closed{&transport, &RoomTransport::closed};
    QSignalSpy text{&transport, &RoomTransport::text_received};

    // Returns a bool for the test to verify, because a failing QVERIFY in a helper would leave
    // only the helper and let the test run on.
    bool dial() {
        if (!room.listen()) {
            return false;
        }
        transport.connect_to(room.url());
        return true;
    }
    // Dialled, open, and held by the room as its one peer.
    bool open() {
        // Two waits are needed: the client may report the room open before the server side has
        // taken its end into peers, and peer() relies on that entry.
        return dial() && QTest::qWaitFor([this] { return opened.size() == 1; }, WAIT_MS) &&
               QTest::qWaitFor([this] { return room.peers.size() == 1; }, WAIT_MS);
    }
    // Needs a connected peer, since first() must not be called on an empty list.
    QWebSocket *peer() const { return room.peers.first(); }
};

// A room address on a port of this machine that is not a room.
QUrl not_a_room(quint16 port) {
    return QUrl(QStringLiteral("ws://127.0.0.1:") + QString::number(port) + QStringLiteral("/r"));
}

ConfigSettings tls_settings(const QString &pinned_ca_path) {
    ConfigSettings s;
    s.use_network_ip = false;
    s.use_ssl = true;
    s.port = QStringLiteral("1");
    s.pinned_ca_path = pinned_ca_path;
    return s;
}

}  // namespace

class TestRoomTransport : public QObject {
    Q_OBJECT
private slots:
    void opens_and_carries_text_both_ways();
    void nothing_is_sent_before_the_room_opens();
    void a_room_that_never_answers_times_out();
    void a_refused_room_counts_as_closed();
    void a_closed_room_is_never_dialled_again();
    void a_start_that_fails_is_tried_once_more();
    void an_oversized_message_closes_the_room();
    void close_is_final_and_quiet();
    void tls_trusts_the_pinned_ca_only_data();
    void tls_trusts_the_pinned_ca_only();
    void room_hint_keeps_the_name_out();
};

void TestRoomTransport::opens_and_carries_text_both_ways() {
    Dialled d;
    QVERIFY(d.dial());
    // Connecting takes the event loop, which has not run since the call, so the state cannot be
    // open yet.
    QCOMPARE(d.transport.state(), RoomTransport::State::Connecting);
    QVERIFY(d.opened.wait(WAIT_MS));
    QVERIFY(d.transport.is_open());
    QVERIFY(d.transport.send(QJsonObject{{QStringLiteral("userId"), 7}}));
    QTRY_COMPARE_WITH_TIMEOUT(d.room.received.size(), 1, WAIT_MS);
    QCOMPARE(d.room.received_objects().first().value(QStringLiteral("userId")).toInt(), 7);
    QCOMPARE(d.room.peers.size(), 1);
    d.peer()->sendTextMessage(QStringLiteral("{\"type\":\"turn_timeout\"}"));
    // The second text is no JSON. The transport hands on texts as they come and in order, without
    // reading them.
    d.peer()->sendTextMessage(QStringLiteral("second"));
    QTRY_COMPARE_WITH_TIMEOUT(d.text.size(), 2, WAIT_MS);
    QCOMPARE(d.text.at(0).at(0).toString(), QStringLiteral("{\"type\":\"turn_timeout\"}"));
    QCOMPARE(d.text.at(1).at(0).toString(), QStringLiteral("second"));
    QCOMPARE(d.transport.start_attempts(), 1);
}

void TestRoomTransport::nothing_is_sent_before_the_room_opens() {
    RoomTransport idle;
    QVERIFY(!idle.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("move")}}));
    Dialled d;
    QVERIFY(d.dial());
    // The move is refused while connecting and is not kept for later: after opening, the room
    // receives one message, and it is the win.
    QVERIFY(!d.transport.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("move")}}));
    QVERIFY(d.opened.wait(WAIT_MS));
    QVERIFY(d.transport.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("win")}}));
    QTRY_COMPARE_WITH_TIMEOUT(d.room.received.size(), 1, WAIT_MS);
    QVERIFY(d.room.received.first().contains(QStringLiteral("win")));
}

void TestRoomTransport::a_room_that_never_answers_times_out() {
    // Takes the connection and never answers the handshake.
    QTcpServer silent;
    // Listening is enough for the TCP connection to succeed, so what runs out is the wait for the
    // handshake and not a refused connection.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    RoomTransport transport;
    transport.set_connect_limit_ms(150);
    QSignalSpy timed_out(&transport, &RoomTransport::timed_out);
    QSignalSpy closed(&transport, &RoomTransport::closed);
    QSignalSpy opened(&transport, &RoomTransport::opened);
    transport.connect_to(not_a_room(silent.serverPort()));
    QVERIFY(timed_out.wait(WAIT_MS));
    QCOMPARE(transport.state(), RoomTransport::State::Closed);
    // Given up for good: the socket is gone, so no late close or open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Gives a late signal its chance to arrive before the counts are checked.
    QCoreApplication::processEvents();
    QCOMPARE(closed.size(), 0);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(timed_out.size(), 1);
}

void TestRoomTransport::a_refused_room_counts_as_closed() {
    RoomTransport transport;
    QSignalSpy closed(&transport, &RoomTransport::closed);
    QSignalSpy timed_out(&transport, &RoomTransport::timed_out);
    QSignalSpy start_failed(&transport, &RoomTransport::start_failed);
    // The address itself is valid, so the start succeeds. The refusal arrives through the event
    // loop and is told as closed, not as timed_out.
    transport.connect_to(not_a_room(closed_port()));
    QVERIFY(closed.wait(WAIT_MS));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(timed_out.size(), 0);
    // Refused later, not at the start: no second attempt.
    QCOMPARE(start_failed.size(), 0);
    QCOMPARE(transport.start_attempts(), 1);
}

void TestRoomTransport::a_closed_room_is_never_dialled_again() {
    Dialled d;
    QVERIFY(d.open());
    d.peer()->close();
    QVERIFY(d.closed.wait(WAIT_MS));
    QCOMPARE(d.transport.state(), RoomTransport::State::Closed);
    QVERIFY(!d.transport.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("move")}}));
    QCoreApplication::processEvents();
    // Dialling again would add a second peer to the room.
    QCOMPARE(d.room.peers.size(), 1);
    QCOMPARE(d.closed.size(), 1);
}

void TestRoomTransport::a_start_that_fails_is_tried_once_more() {
    RoomTransport transport;
    QSignalSpy start_failed(&transport, &RoomTransport::start_failed);
    QSignalSpy closed(&transport, &RoomTransport::closed);
    transport.connect_to(QUrl(QStringLiteral("not a url at all")));
    // Both attempts take place inside connect_to, and start_failed is told once and not for each
    // of them.
    QCOMPARE(transport.start_attempts(), 2);
    QCOMPARE(start_failed.size(), 1);
    // The room counts as closed a moment later, not inside the call.
    QCOMPARE(closed.size(), 0);
    QVERIFY(closed.wait(WAIT_MS));
    QCOMPARE(closed.size(), 1);
}

void TestRoomTransport::an_oversized_message_closes_the_room() {
    Dialled d;
    QVERIFY(d.open());
    // One character above the limit. Each "a" is a single byte in UTF-8, so the length of the
    // string is also its size in bytes.
    d.peer()->sendTextMessage(QString(int(room_limits::MAX_MESSAGE_BYTES) + 1, QLatin1Char('a')));
    QVERIFY(d.closed.wait(WAIT_MS));
    QCOMPARE(d.text.size(), 0);
}

void TestRoomTransport::close_is_final_and_quiet() {
    Dialled d;
    QVERIFY(d.open());
    // Watches the room's end, since closing from this side emits no closed signal: the peer learns
    // of it while the owner of the transport, who asked for it, is not told.
    QSignalSpy gone(d.peer(), &QWebSocket::disconnected);
    d.transport.close();
    QCOMPARE(d.transport.state(), RoomTransport::State::Closed);
    QVERIFY(gone.wait(WAIT_MS));
    QCOMPARE(d.closed.size(), 0);
}

void TestRoomTransport::tls_trusts_the_pinned_ca_only_data() {
    QTest::addColumn<bool>("our_leaf");
    QTest::addColumn<bool>("opens");
    QTest::newRow("signed by the pinned CA") << true << true;
    QTest::newRow("signed by another CA") << false << false;
}

void TestRoomTransport::tls_trusts_the_pinned_ca_only() {
    QFETCH(bool, our_leaf);
    QFETCH(bool, opens);
    TlsFixture tls;
    if (!tls.make()) {
        QSKIP(qPrintable(tls.error()));
    }
    LoopbackRoom room(QWebSocketServer::SecureMode);
    QSslConfiguration server_tls = QSslConfiguration::defaultConfiguration();
    // Only the signer of the room's certificate differs between the rows, so the outcome rests on
    // the client's trust alone.
    server_tls.setLocalCertificate(tls.leaf(our_leaf).certificate);
    server_tls.setPrivateKey(tls.leaf(our_leaf).key);
    // The room asks for no client certificate, as the check under test is the client's.
    server_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    room.server().setSslConfiguration(server_tls);
    QVERIFY(room.listen());

    Config config(tls_settings(tls.ca().certificate_path()), [](const char *) { return QString(); });
    const TlsClientOptions client_tls = RoomTransport::tls_for(config);
    QCOMPARE(client_tls.trusted_cas.size(), 1);
    QCOMPARE(QSslCertificate(client_tls.trusted_cas.first()), tls.ca().certificate());

    RoomTransport transport;
    transport.set_tls_options(client_tls);
    QSignalSpy opened(&transport, &RoomTransport::opened);
    QSignalSpy closed(&transport, &RoomTransport::closed);
    transport.connect_to(room.url(QStringLiteral("room1"), QStringLiteral("wss")));
    // Waits for either outcome, so the row that must not open ends with its closed signal and need
    // not sit out the limit.
    QTRY_VERIFY_WITH_TIMEOUT(opened.size() + closed.size() > 0, 15000);
    QCOMPARE(opened.size() == 1, opens);
    QCOMPARE(closed.size() == 1, !opens);
}

void TestRoomTransport::room_hint_keeps_the_name_out() {
    const QString name = QStringLiteral("Zk3q9f0x_secret-room-name");
    const QString hint = RoomTransport::room_hint(name);
    QVERIFY(!hint.contains(name.mid(4)));
    // The hint begins with the first four characters of the name and must not contain the
    // remainder.
    QVERIFY(hint.startsWith(name.left(4)));
}

QTEST_MAIN(TestRoomTransport)
#include "test_room_transport.moc"
