#include "service_fixture.h"

#include "credentials.h"
#include "database.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

// Many players doing everything at once, in a bounded randomized run: the
// money the service holds (balances, stakes in play, fees) must always
// equal what came in from outside, and no request may fail the service.
class TestMoneyInvariant : public QObject {
    Q_OBJECT
private slots:
    void randomized_concurrent_run();
};

void TestMoneyInvariant::randomized_concurrent_run() {
    constexpr int PLAYERS = 8;
    constexpr int ROUNDS = 40;
    constexpr int IN_FLIGHT = 16;
    const quint32 seed = 20260101;
    QRandomGenerator random(seed);

    ServiceSettings settings;
    settings.practice_opponent_seconds = 20;
    settings.match_timeout_seconds = 60;
    settings.time_limit_seconds = 120;
    ServiceFixture f(settings);
    std::vector<QString> tokens;
    for (int i = 0; i < PLAYERS; ++i)
        tokens.push_back(f.player(QStringLiteral("p%1@tovi.test").arg(i), 2000 + 700 * i));
    const qint64 brought_in = f.money_brought_in();
    QCOMPARE(f.money_held(), brought_in);

    int statuses_5xx = 0;
    int accepted_moves = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<QNetworkReply *> replies;
        for (int i = 0; i < IN_FLIGHT; ++i) {
            const int who = static_cast<int>(random.bounded(PLAYERS));
            const QString &token = tokens[static_cast<size_t>(who)];
            const qint64 game = f.service().database()
                                    .scalar("SELECT game_id FROM game_players WHERE user_id = "
                                            "(SELECT user_id FROM tokens WHERE token_hash = ?) "
                                            "ORDER BY random() LIMIT 1",
                                            {Credentials::token_hash(token)})
                                    .toLongLong();
            const QString path = QStringLiteral("/ball-sort/game/%1/").arg(game);
            switch (random.bounded(10)) {
            case 0:
            case 1:
                replies.push_back(f.send("POST", QStringLiteral("/ball-sort/start"),
                                         {{"play_price_id", static_cast<int>(1 + random.bounded(3))}}, token));
                break;
            case 2:
                replies.push_back(f.send("POST", path + "quit", {}, token));
                break;
            case 3:
                replies.push_back(f.send("POST", path + "undo", {}, token));
                break;
            case 4:
                replies.push_back(f.send("GET", path + "board", {}, token));
                break;
            default:
                replies.push_back(f.send("POST", path + "move",
                                         {{"from", static_cast<int>(random.bounded(6))},
                                          {"to", static_cast<int>(random.bounded(6))}},
                                         token));
            }
        }
        for (QNetworkReply *reply : replies)
            if (!reply->isFinished())
                QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
        for (QNetworkReply *reply : replies) {
            const bool is_move = reply->url().path().endsWith(QLatin1String("/move"));
            const Reply r = ServiceFixture::read(reply);
            statuses_5xx += r.status >= 500 ? 1 : 0;
            accepted_moves += is_move && r.success() ? 1 : 0;
        }
        // Now and then somebody actually solves a board, and time passes.
        if (round % 5 == 4) {
            const qint64 open = f.service().database()
                                    .scalar("SELECT game_id FROM game_players WHERE finished_ms IS NULL "
                                            "ORDER BY random() LIMIT 1")
                                    .toLongLong();
            const qint64 owner = f.service().database()
                                     .scalar("SELECT user_id FROM game_players WHERE game_id = ? AND "
                                             "finished_ms IS NULL LIMIT 1", {open})
                                     .toLongLong();
            for (const QString &token : tokens)
                if (f.service().database().scalar("SELECT user_id FROM tokens WHERE token_hash = ?",
                                                  {Credentials::token_hash(token)}).toLongLong() == owner)
                    solve_game(f, open, token);
        }
        f.clock().advance_seconds(random.bounded(30));
        f.service().sweep();
        QCOMPARE(f.money_held(), f.money_brought_in());
        const QString problems = f.ledger_problems();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problems)));
    }
    QCOMPARE(statuses_5xx, 0);
    QVERIFY(accepted_moves > 0);

    // Let every clock run out: everything settles and all stakes come home.
    f.clock().advance_seconds(3600);
    f.service().sweep();
    f.service().sweep();
    Database &db = f.service().database();
    QCOMPARE(db.scalar("SELECT COALESCE(SUM(escrow_cents), 0) FROM games").toLongLong(), 0);
    QVERIFY(db.scalar("SELECT COUNT(*) FROM games WHERE status = 'completed'").toInt() > 0);
    // The only money added after the start is the practice opponent's
    // bankroll, booked as a deposit; the rest of the total never moved.
    const qint64 bankroll = db.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE "
                                      "kind = 'house_bankroll' AND account = 'played'").toLongLong();
    QCOMPARE(f.money_brought_in(), brought_in + bankroll);
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

QTEST_MAIN(TestMoneyInvariant)
#include "test_money_invariant.moc"
