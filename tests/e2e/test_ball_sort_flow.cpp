// The client's own code (records, session, one-shot requests, the board
// client over its keep-alive channel, the notices service) against a
// started reference service on loopback: one staked game from sign-in to
// settled balances.
#include "service_fixture.h"

#include "accounts.h"
#include "ball_sort_solver.h"
#include "database.h"
#include "ledger.h"

#include "ballsort/ball_sort_client.h"
#include "core/config.h"
#include "core/http_request.h"
#include "services/tovi_notices.h"
#include "support/service_phone.h"
#include "widgets/notice_banner.h"
#include "widgets/overlay_layer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using devserver::testing::ServiceFixture;

namespace {

constexpr int WAIT_MS = 20'000;

// One player's phone, with the notices service the app runs over its
// overlay.
struct Phone : ServicePhone {
    explicit Phone(quint16 port) : ServicePhone(port), notices(context, overlay) {}

    OverlayLayer overlay;
    ToviNotices notices;

    // A one-shot call set up the way every screen sets up its own.
    QJsonObject call(HttpRequest::Method method, const QString &path, const QJsonObject &body = {}) {
        HttpRequest request;
        config.configure_http_request(request);
        QStringList headers{QStringLiteral("Content-Type: application/json")};
        if (!session.get_token().isEmpty())
            headers << QStringLiteral("Authorization: Bearer ") + session.get_token();
        QSignalSpy done(&request, &HttpRequest::request_completed);
        const QByteArray bytes =
            method == HttpRequest::Method::POST ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray();
        if (request.request(config.get_api_url(path), headers, method, bytes) != HttpRequest::OK)
            return {};
        if (!done.wait(WAIT_MS))
            return {};
        const QList<QVariant> args = done.takeFirst();
        if (args.at(1).toInt() != 200)
            return {{"status", args.at(1).toInt()}};
        return QJsonDocument::fromJson(args.at(3).toByteArray()).object();
    }
};

// Plays the whole board through the board client: the moves of a solver
// applied to the board as the client shows it, one after the other, each
// left to settle (sent and answered) before the next is played.
QJsonObject play_to_the_end(BallSortClient &client) {
    std::vector<std::vector<int>> tubes;
    for (const BallTube &tube : client.view_tubes())
        tubes.emplace_back(tube.begin(), tube.end());
    const auto moves = devserver::BallSortSolver::solve(tubes, client.balls_per_tube());
    if (!moves)
        return {};
    QSignalSpy finished(&client, &BallSortClient::game_finished);
    for (const devserver::BallSortSolver::Move &move : *moves) {
        client.move_ball(move.from, move.to);
        if (!QTest::qWaitFor([&] { return !client.sending_moves() && client.pending_moves().empty(); },
                             WAIT_MS))
            return {};
    }
    if (finished.isEmpty() && !finished.wait(WAIT_MS))
        return {};
    return finished.takeFirst().at(0).toJsonObject();
}

}  // namespace

class TestBallSortFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<NoticeBanner *>();
    }
    void staked_game_from_sign_in_to_settled_balances();
};

void TestBallSortFlow::staked_game_from_sign_in_to_settled_balances() {
    ServiceFixture service;
    qint64 id_a = 0, id_b = 0;
    {
        devserver::Database &db = service.service().database();
        devserver::Transaction transaction(db);
        id_a = service.service().accounts().create_account(
            QStringLiteral("ana@tovi.test"), QStringLiteral("+50937110001"), QStringLiteral("ana-secret"),
            QStringLiteral("+509"), QStringLiteral("Haiti"));
        id_b = service.service().accounts().create_account(
            QStringLiteral("ben@tovi.test"), QStringLiteral("+50937110002"), QStringLiteral("ben-secret"),
            QStringLiteral("+509"), QStringLiteral("Haiti"));
        for (qint64 id : {id_a, id_b})
            service.service().ledger().move(devserver::Pocket::external(), devserver::Pocket::played(id), 1000,
                                            QStringLiteral("deposit"), 0, QStringLiteral("Test deposit"));
        transaction.commit();
    }
    const quint16 port = service.service().port();
    Phone a(port);
    Phone b(port);

    // Sign in, once by e-mail and once by phone, as the login screen does.
    QVERIFY(a.sign_in(QStringLiteral("ana@tovi.test"), QStringLiteral("ana-secret")));
    QVERIFY(b.sign_in(QStringLiteral("+50937110002"), QStringLiteral("ben-secret")));
    QCOMPARE(a.session.get_user()->value("played_balance").toDouble(), 10.0);

    // The stake list, then a start at 5 coins.
    const QJsonArray prices = a.call(HttpRequest::Method::GET, QStringLiteral("/play-prices?rulo_id=2"))
                                  .value("play_prices").toArray();
    qint64 stake_id = 0;
    for (const QJsonValue &price : prices)
        if (price.toObject().value("price").toDouble() == 5.0)
            stake_id = price.toObject().value("id").toInteger();
    QVERIFY(stake_id != 0);
    const QJsonObject started = a.call(HttpRequest::Method::POST, QStringLiteral("/ball-sort/start"),
                                       {{"play_price_id", stake_id}});
    QVERIFY(started.value("success").toBool());
    QCOMPARE(started.value("matched").toBool(), false);
    const qint64 game_id = started.value("game_id").toInteger();

    // Player A fetches the board and solves it in 12 s of service time.
    BallSortClient client_a(a.config, a.session, a.translations, game_id, started.value("level").toInt());
    QSignalSpy loaded_a(&client_a, &BallSortClient::board_loaded);
    client_a.initialize_puzzle();
    QVERIFY(loaded_a.wait(WAIT_MS));
    QVERIFY(!client_a.view_tubes().isEmpty());
    service.clock().advance_seconds(12);
    const QJsonObject waiting = play_to_the_end(client_a);
    QCOMPARE(waiting.value("waiting").toBool(), true);
    QVERIFY(client_a.is_completed());
    QCOMPARE(client_a.completion_time(), 12.0);
    QVERIFY(client_a.channel() != nullptr);

    // Player B joins the same game and is slower.
    const QJsonObject joined = b.call(HttpRequest::Method::POST, QStringLiteral("/ball-sort/start"),
                                      {{"play_price_id", stake_id}});
    QCOMPARE(joined.value("matched").toBool(), true);
    QCOMPARE(joined.value("game_id").toInteger(), game_id);
    BallSortClient client_b(b.config, b.session, b.translations, game_id, joined.value("level").toInt());
    QSignalSpy loaded_b(&client_b, &BallSortClient::board_loaded);
    client_b.initialize_puzzle();
    QVERIFY(loaded_b.wait(WAIT_MS));
    QCOMPARE(client_b.level(), client_a.level());
    service.clock().advance_seconds(20);
    const QJsonObject completed = play_to_the_end(client_b);
    QCOMPARE(completed.value("completed").toBool(), true);
    QCOMPARE(completed.value("result").toString(), QStringLiteral("loss"));
    QCOMPARE(completed.value("your_time").toDouble(), 20.0);
    QCOMPARE(completed.value("opponent_time").toDouble(), 12.0);
    QCOMPARE(completed.value("winnings").toDouble(), 0.0);

    // A's notices service shows the result banner and marks it read.
    QSignalSpy banners(&a.notices, &ToviNotices::banner_shown);
    a.notices.poll_notices();
    QVERIFY(banners.wait(WAIT_MS));
    auto *banner = banners.first().at(0).value<NoticeBanner *>();
    QVERIFY(banner->title_label()->text().contains(QStringLiteral("You won")));
    QTRY_COMPARE_WITH_TIMEOUT(service.service().database()
                                  .scalar("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND "
                                          "read_ms IS NULL", {id_a}).toInt(),
                              0, WAIT_MS);

    // The recent games list has the decided game with A as the winner.
    const QJsonObject recent = a.call(HttpRequest::Method::GET, QStringLiteral("/ball-sort/recent-games"))
                                   .value("games").toArray().first().toObject();
    QCOMPARE(recent.value("id").toInteger(), game_id);
    QCOMPARE(recent.value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(recent.value("winner_id").toInteger(), id_a);
    QCOMPARE(recent.value("player1_time").toDouble(), 12.0);
    QCOMPARE(recent.value("player2_time").toDouble(), 20.0);

    // Balances settled: pot 10, fee 1, winner 9 withdrawable.
    const QJsonObject profile_a = a.call(HttpRequest::Method::GET, QStringLiteral("/users/profile"));
    const QJsonObject profile_b = b.call(HttpRequest::Method::GET, QStringLiteral("/users/profile"));
    QCOMPARE(profile_a.value("played_balance").toDouble(), 5.0);
    QCOMPARE(profile_a.value("real_balance").toDouble(), 9.0);
    QCOMPARE(profile_a.value("wins").toInt(), 1);
    QCOMPARE(profile_b.value("played_balance").toDouble(), 5.0);
    QCOMPARE(profile_b.value("real_balance").toDouble(), 0.0);
    QCOMPARE(profile_b.value("losses").toInt(), 1);
    QCOMPARE(service.money_held(), service.money_brought_in());
    QCOMPARE(service.ledger_problems(), QString());
}

QTEST_MAIN(TestBallSortFlow)
#include "test_ball_sort_flow.moc"
