// The service's epoll event loop, installed the way the service installs
// it (before the application object), carrying timers, posted events,
// wake-ups from other threads, many sockets, and the service itself.
#include "epoll_event_dispatcher.h"
#include "service_fixture.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace devserver;
using devserver::testing::Reply;
using devserver::testing::ServiceFixture;

// A slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending. All of them run on the one dispatcher that main() installs.
class TestEpollEventDispatcher : public QObject {
    Q_OBJECT
private slots:
    void is_the_loop_in_use();
    void single_shots_fire_in_due_order_data();
    void single_shots_fire_in_due_order();
    void repeating_timer_repeats_until_stopped();
    void remaining_time_counts_down();
    void another_thread_wakes_a_waiting_loop();
    void many_sockets_echo_data();
    void many_sockets_echo();
    void serves_a_game();
};

// The other tests could pass on Qt's default dispatcher too, so this one proves that they exercise
// the epoll one. The cast gives null for a dispatcher of another class.
void TestEpollEventDispatcher::is_the_loop_in_use() {
    QVERIFY(qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance()));
}

void TestEpollEventDispatcher::single_shots_fire_in_due_order_data() {
    QTest::addColumn<QList<int>>("delays_ms");
    // The delays are known by their start index: 0 ms is index 1, 5 ms is 3, 20 ms is 2 and 30 ms
    // is 0, so the expected firing order is 1, 3, 2, 0.
    QTest::newRow("started out of order") << QList<int>{30, 0, 20, 5};
    QTest::newRow("equal delays keep their start order") << QList<int>{10, 10, 10};
    QTest::newRow("one") << QList<int>{1};
}

void TestEpollEventDispatcher::single_shots_fire_in_due_order() {
    QFETCH(QList<int>, delays_ms);
    QList<int> fired;
    for (int i = 0; i < delays_ms.size(); ++i) {
        // The handler records the index and not the delay, because equal delays could not be told
        // apart afterwards. Precise timers are asked for since coarse ones may be shifted by a few
        // percent, which could change the order under test.
        QTimer::singleShot(delays_ms[i], Qt::PreciseTimer, this, [&fired, i] { fired.append(i); });
    }
    QTRY_COMPARE(fired.size(), delays_ms.size());
    for (int k = 1; k < fired.size(); ++k) {
        const int before = fired[k - 1];
        const int after = fired[k];
        // Each neighbour must come strictly later by delay, then by start index. Together with the
        // matching size this also proves that no timer fired twice and none was left out.
        QVERIFY(delays_ms[before] < delays_ms[after] || (delays_ms[before] == delays_ms[after] && before < after));
    }
}

void TestEpollEventDispatcher::repeating_timer_repeats_until_stopped() {
    QTimer repeating;
    repeating.setInterval(2);
    int ticks = 0;
    connect(&repeating, &QTimer::timeout, this, [&] {
        // The timer is stopped from inside its own timeout, so the loop has to cope with a timer
        // that goes away while it is being delivered.
        if (++ticks == 5) {
            repeating.stop();
        }
    });
    repeating.start();
    QTRY_COMPARE(ticks, 5);
    // A later timer's turn comes: the stopped one stays quiet meanwhile.
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy spy(&later, &QTimer::timeout);
    // 30 ms is room for about fifteen more ticks of 2 ms, so a timer still known to the loop would
    // push the count past 5.
    later.start(30);
    QVERIFY(spy.wait(2000));
    QCOMPARE(ticks, 5);
}

void TestEpollEventDispatcher::remaining_time_counts_down() {
    QTimer timer;
    timer.start(10000);
    // No event loop runs between start and question, so the answer comes from the due time and the
    // clock alone. The lower bound leaves a second for a slow machine.
    QVERIFY(timer.remainingTime() > 9000);
    QVERIFY(timer.remainingTime() <= 10000);
    timer.stop();
    QCOMPARE(timer.remainingTime(), -1);
}

void TestEpollEventDispatcher::another_thread_wakes_a_waiting_loop() {
    // No timer is due for a minute: only the other thread's post can end the wait.
    QTimer far;
    far.start(60000);
    bool arrived = false;
    QEventLoop loop;
    // The lambda posted here runs on the thread that owns the loop, so arrived is written and read
    // on one thread and needs no lock. If the post comes before exec(), it waits in the queue and
    // ends the loop once exec() starts.
    std::thread poster([&] {
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                arrived = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a bound, never the answer
    loop.exec();
    // The thread must be joined before loop and arrived leave scope, and destroying a std::thread
    // that is still joinable would end the program.
    poster.join();
    QVERIFY(arrived);
}

void TestEpollEventDispatcher::many_sockets_echo_data() {
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("rounds");
    QTest::newRow("one") << 1 << 20;
    // Sixty clients with 5 rounds over two passes make 600 echoed lines.
    QTest::newRow("sixty, connected twice over") << 60 << 5;
}

// Every client sends a line, waits for it back, and sends the next; then
// all close and connect again, so that new sockets get the numbers of
// closed ones while the loop still knows the old.
void TestEpollEventDispatcher::many_sockets_echo() {
    QFETCH(int, clients);
    QFETCH(int, rounds);
    QTcpServer server;
    // Port 0 lets the system choose a free port, which the clients read back through serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [&] {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // drained until it gives null.
        while (QTcpSocket *peer = server.nextPendingConnection()) {
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                // TCP keeps no line borders: one readyRead may bring half a line or several, so
                // just whole lines are echoed and the rest stays buffered.
                while (peer->canReadLine()) {
                    peer->write(peer->readLine());
                }
            });
            connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Counts the lines each client got back in turn. The handler's large negative mark cannot
        // climb to the number of rounds, because every later line then fails the turn check too.
        std::vector<int> echoed(size_t(clients), 0);
        for (int c = 0; c < clients; ++c) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *s = socket.get();
            // Client 7 with 5 rounds sends "7 0", then "7 1" once that is back, and stops after "7
            // 4", when its count reaches 5.
            connect(s, &QTcpSocket::connected, s, [s, c] { s->write(QByteArray::number(c) + " 0\n"); });
            connect(s, &QTcpSocket::readyRead, s, [s, c, rounds, &echoed] {
                while (s->canReadLine()) {
                    const QList<QByteArray> parts = s->readLine().trimmed().split(' ');
                    if (parts.value(0).toInt() != c || parts.value(1).toInt() != echoed[size_t(c)]) {
                        echoed[size_t(c)] = -1000000;  // someone else's line, or out of turn
                        return;
                    }
                    if (++echoed[size_t(c)] < rounds) {
                        s->write(QByteArray::number(c) + ' ' + QByteArray::number(echoed[size_t(c)]) + '\n');
                    }
                }
            });
            s->connectToHost(QHostAddress::LocalHost, server.serverPort());
            // The vector may move its pointers as it grows, but the sockets stay where they are on
            // the heap, so the s held by the handlers remains valid.
            sockets.push_back(std::move(socket));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(echoed.begin(), echoed.end(), [&](int n) { return n == rounds; }),
                                 20000);
        // No event loop runs between these closes and the connects of the next pass, so the
        // server's ends learn of them while new sockets are being set up.
        for (auto &s : sockets) {
            s->disconnectFromHost();
        }
    }
}

// The service's own front, its database and its timers on this loop: a
// player stakes, looks at the board and moves.
void TestEpollEventDispatcher::serves_a_game() {
    ServiceFixture fixture;
    const QString token = fixture.player(QStringLiteral("loop@tovi.test"), 1000);
    const Reply start = fixture.post(QStringLiteral("/ball-sort/start"), {{"play_price_id", 1}}, token);
    QVERIFY2(start.success(), start.body.constData());
    const QString game = QString::number(start.json.value("game_id").toInteger());
    const Reply board = fixture.get(QStringLiteral("/ball-sort/game/%1/board").arg(game), token);
    QVERIFY2(board.success(), board.body.constData());
    // A move from a tube onto itself is well formed but against the rules, hence status 200 with
    // success false.
    const Reply refused = fixture.post(QStringLiteral("/ball-sort/game/%1/move").arg(game),
                                       {{"from", 0}, {"to", 0}}, token);
    QCOMPARE(refused.status, 200);
    QVERIFY(!refused.success());
}

int main(int argc, char **argv) {
    // The dispatcher has to be set before the application object exists, since that object would
    // otherwise install its own. This is why QTEST_MAIN, which builds the application first, is
    // not used. The application takes ownership of the dispatcher.
    auto *dispatcher = new EpollEventDispatcher;
    if (!dispatcher->is_valid()) {
        std::fprintf(stderr, "epoll is not available\n");
        return 1;
    }
    QCoreApplication::setEventDispatcher(dispatcher);
    QCoreApplication app(argc, argv);
    TestEpollEventDispatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_epoll_event_dispatcher.moc"
