#include "service_fixture.h"

#include "database.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace devserver;
using namespace devserver::testing;

namespace {

const QString START = QStringLiteral("/ball-sort/start");

// Stands in for the disk: a sync the test holds until it lets it go, and
// one that fails when asked to. It runs on the service's syncing thread.
class DiskGate {
public:
    bool sync() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        ++completed_;
        return !failing_;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void fail() {
        std::lock_guard lock(mutex_);
        failing_ = true;
    }
    int entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    int completed() {
        std::lock_guard lock(mutex_);
        return completed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool failing_ = false;
    int entered_ = 0;
    int completed_ = 0;
};

ServiceSettings file_settings(const QTemporaryDir &dir) {
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("service.sqlite"));
    // No timer writes behind the test's back.
    settings.sweep_interval_ms = 3'600'000;
    return settings;
}

qint64 games_in_file(ServiceFixture &f) {
    return f.service().database().scalar("SELECT COUNT(*) FROM games").toLongLong();
}

// An answer that reads nothing from the file.
int health(ServiceFixture &f) {
    return f.call_url("GET", QUrl(f.service().base_url() + QStringLiteral("/health"))).status;
}

}  // namespace

// Answers wait for the sync of the commit they tell of, while the service
// goes on answering what does not depend on it; commits written while a
// sync runs share the next one.
class TestGroupCommit : public QObject {
    Q_OBJECT
private slots:
    void an_answer_waits_for_the_sync_of_its_commit();
    void what_waits_while_a_commit_is_unsynced_data();
    void what_waits_while_a_commit_is_unsynced();
    void commits_written_during_a_sync_share_the_next();
    void a_failed_sync_answers_nothing_as_done();
    void answered_games_are_in_the_file_after_a_restart();
    void a_second_service_on_the_file_is_turned_away();
};

void TestGroupCommit::an_answer_waits_for_the_sync_of_its_commit() {
    QTemporaryDir dir;
    ServiceFixture f(file_settings(dir));
    const QString token = f.player(QStringLiteral("a@tovi.test"), 1000);
    DiskGate gate;
    f.service().database().set_sync_function([&gate] { return gate.sync(); });
    const auto open_gate = qScopeGuard([&gate] { gate.release(); });

    gate.hold();
    QNetworkReply *start = f.send("POST", START, {{"play_price_id", 1}}, token);
    // Written, and the sync that covers it under way.
    QTRY_COMPARE_WITH_TIMEOUT(gate.entered(), 1, 20'000);
    QCOMPARE(games_in_file(f), 1);
    QCOMPARE(f.service().database().answers_waiting(), 1);
    // The service is not waiting on the disk: an answer that tells of no
    // commit goes out meanwhile.
    QCOMPARE(health(f), 200);
    QVERIFY(!start->isFinished());

    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(start->isFinished(), 20'000);
    const Reply reply = ServiceFixture::read(start);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.success());
    QVERIFY(reply.json.value("game_id").toInteger() > 0);
}

void TestGroupCommit::what_waits_while_a_commit_is_unsynced_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("waits");
    // Read the file, which holds the unsynced commit: it may tell of it.
    QTest::newRow("the unsynced player's profile") << QStringLiteral("own profile") << true;
    QTest::newRow("another player's profile") << QStringLiteral("other profile") << true;
    QTest::newRow("the unsynced game's board") << QStringLiteral("new board") << true;
    // Served from a seat in memory whose last commit is on disk.
    QTest::newRow("a move on a game synced before") << QStringLiteral("old move") << false;
    QTest::newRow("an undo on a game synced before") << QStringLiteral("old undo") << false;
}

void TestGroupCommit::what_waits_while_a_commit_is_unsynced() {
    QFETCH(QString, request);
    QFETCH(bool, waits);
    QTemporaryDir dir;
    ServiceFixture f(file_settings(dir));
    const QString a = f.player(QStringLiteral("a@tovi.test"), 1000);
    const QString b = f.player(QStringLiteral("b@tovi.test"), 1000);
    // Player b's game is started and looked at, all synced; at another
    // stake than a's, so that a's start does not join it.
    const qint64 old_game = f.post(START, {{"play_price_id", 2}}, b).json.value("game_id").toInteger();
    const Reply board = f.get(QStringLiteral("/ball-sort/game/%1/board").arg(old_game), b);
    QVERIFY(board.success());
    const int tubes = static_cast<int>(board.json.value("game").toObject().value("tubes").toArray().size());
    QVERIFY(tubes >= 3);
    // A legal move to undo later: the first full tube's top onto the last, empty one.
    QVERIFY(f.post(QStringLiteral("/ball-sort/game/%1/move").arg(old_game), {{"from", 0}, {"to", tubes - 1}}, b)
                .success());

    DiskGate gate;
    f.service().database().set_sync_function([&gate] { return gate.sync(); });
    const auto open_gate = qScopeGuard([&gate] { gate.release(); });
    gate.hold();
    QNetworkReply *start = f.send("POST", START, {{"play_price_id", 1}}, a);
    QTRY_COMPARE_WITH_TIMEOUT(gate.entered(), 1, 20'000);
    const qint64 new_game = f.service().database().scalar("SELECT MAX(id) FROM games").toLongLong();
    QVERIFY(new_game > old_game);

    QNetworkReply *asked = nullptr;
    if (request == QLatin1String("own profile"))
        asked = f.send("GET", QStringLiteral("/users/profile"), {}, a);
    else if (request == QLatin1String("other profile"))
        asked = f.send("GET", QStringLiteral("/users/profile"), {}, b);
    else if (request == QLatin1String("new board"))
        asked = f.send("GET", QStringLiteral("/ball-sort/game/%1/board").arg(new_game), {}, a);
    else if (request == QLatin1String("old move"))
        asked = f.send("POST", QStringLiteral("/ball-sort/game/%1/move").arg(old_game),
                       {{"from", tubes - 1}, {"to", tubes - 2}}, b);
    else
        asked = f.send("POST", QStringLiteral("/ball-sort/game/%1/undo").arg(old_game), {}, b);

    if (waits) {
        // Worked out, and held with the start until the sync.
        QTRY_COMPARE_WITH_TIMEOUT(f.service().database().answers_waiting(), 2, 20'000);
        QCOMPARE(health(f), 200);
        QVERIFY(!asked->isFinished());
        QVERIFY(!start->isFinished());
        gate.release();
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(asked->isFinished(), 20'000);
        QVERIFY(!start->isFinished());
        gate.release();
    }
    QTRY_VERIFY_WITH_TIMEOUT(asked->isFinished() && start->isFinished(), 20'000);
    const Reply reply = ServiceFixture::read(asked);
    QCOMPARE(reply.status, 200);
    QVERIFY2(reply.success(), reply.body.constData());
    QVERIFY(ServiceFixture::read(start).success());
}

void TestGroupCommit::commits_written_during_a_sync_share_the_next() {
    QTemporaryDir dir;
    ServiceFixture f(file_settings(dir));
    const QString a = f.player(QStringLiteral("a@tovi.test"), 2000);
    const QString b = f.player(QStringLiteral("b@tovi.test"), 2000);
    const QString c = f.player(QStringLiteral("c@tovi.test"), 2000);
    DiskGate gate;
    f.service().database().set_sync_function([&gate] { return gate.sync(); });
    const auto open_gate = qScopeGuard([&gate] { gate.release(); });

    gate.hold();
    QNetworkReply *first = f.send("POST", START, {{"play_price_id", 1}}, a);
    QTRY_COMPARE_WITH_TIMEOUT(gate.entered(), 1, 20'000);
    // Two more starts on their own connections while that sync is held.
    // At other stakes: each start opens a game of its own.
    QNetworkReply *second = f.send("POST", START, {{"play_price_id", 2}}, b);
    QNetworkReply *third = f.send("POST", START, {{"play_price_id", 3}}, c);
    QTRY_COMPARE_WITH_TIMEOUT(games_in_file(f), 3, 20'000);
    QVERIFY(!first->isFinished() && !second->isFinished() && !third->isFinished());

    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(first->isFinished() && second->isFinished() && third->isFinished(), 20'000);
    // Three commits, two syncs: the one held, and one for both that came
    // while it was held.
    QCOMPARE(gate.completed(), 2);
    for (QNetworkReply *reply : {first, second, third})
        QVERIFY(ServiceFixture::read(reply).success());
}

void TestGroupCommit::a_failed_sync_answers_nothing_as_done() {
    QTemporaryDir dir;
    ServiceFixture f(file_settings(dir));
    const QString a = f.player(QStringLiteral("a@tovi.test"), 1000);
    const QString b = f.player(QStringLiteral("b@tovi.test"), 1000);
    DiskGate gate;
    f.service().database().set_sync_function([&gate] { return gate.sync(); });
    gate.fail();

    const Reply refused = f.post(START, {{"play_price_id", 1}}, a);
    QCOMPARE(refused.status, 503);
    QVERIFY(!refused.success());
    // Nor anything after it, synced or not.
    const Reply later = f.post(START, {{"play_price_id", 1}}, b);
    QCOMPARE(later.status, 503);
    QVERIFY(!later.success());
}

void TestGroupCommit::answered_games_are_in_the_file_after_a_restart() {
    QTemporaryDir dir;
    const ServiceSettings settings = file_settings(dir);
    qint64 game = 0;
    qint64 played = 0;
    {
        ServiceFixture f(settings);
        qint64 user = 0;
        const QString token = f.player(QStringLiteral("a@tovi.test"), 1000, &user);
        const Reply start = f.post(START, {{"play_price_id", 1}}, token);
        QVERIFY(start.success());
        game = start.json.value("game_id").toInteger();
        played = f.played_cents(user);
        QVERIFY(played < 1000);
    }
    ServiceFixture again(settings);
    QCOMPARE(again.service().database().scalar("SELECT COUNT(*) FROM games WHERE id = ?", {game}).toLongLong(), 1);
    QCOMPARE(again.played_cents(again.user_id_of(QStringLiteral("a@tovi.test"))), played);
    QCOMPARE(again.ledger_problems(), QString());
}

void TestGroupCommit::a_second_service_on_the_file_is_turned_away() {
    QTemporaryDir dir;
    const ServiceSettings settings = file_settings(dir);
    ServiceFixture running(settings);
    ServiceSettings second_settings = settings;
    second_settings.listen_address = QHostAddress::LocalHost;
    second_settings.listen_port = 0;
    DevService second(second_settings);
    QString error;
    QVERIFY(!second.start(&error));
    QVERIFY2(error.contains(QLatin1String("in use")), qPrintable(error));
    // The first one serves on.
    QCOMPARE(health(running), 200);
}

QTEST_GUILESS_MAIN(TestGroupCommit)
#include "test_group_commit.moc"
