/*
 * Drives the matchmaking pool through its HTTP requests and compares the answers with the money on
 * the books. A join either leaves the player waiting or pairs them with somebody already in the
 * pool, and the one who waited learns of the match by asking for the status. Stakes leave the
 * balances at pairing, not at joining, so the cases read the balances around both steps. Every
 * test builds its own ServiceFixture, so no player or match carries over, and where time matters
 * the fixture's clock is moved by hand.
 */
#include "match_fixture.h"
#include "service_fixture.h"

#include "database.h"
#include "matchmaking.h"

#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

const QString JOIN = QStringLiteral("/matchmaking/join");
const QString STATUS = QStringLiteral("/matchmaking/status");
const QString LEAVE = QStringLiteral("/matchmaking/leave");

}  // namespace

class TestMatchmaking : public QObject {
    Q_OBJECT
private slots:
    void two_players_are_paired_and_staked_at_the_match();
    void join_refusals_data();
    void join_refusals();
    void waiting_costs_nothing_whichever_way_it_ends_data();
    void waiting_costs_nothing_whichever_way_it_ends();
    void a_player_short_of_the_stake_at_pairing_is_taken_out();
    void a_player_with_a_match_in_play_is_sent_back_to_it();
    void a_match_nobody_opens_is_refunded_in_full();
    void notifications_flag_is_stored();
};

void TestMatchmaking::two_players_are_paired_and_staked_at_the_match() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 2000, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 2000, &b);
    // Taken before any stake moves, as the figure the total held must still match once the stakes
    // sit in the match.
    const qint64 brought_in = f.money_brought_in();

    const Reply waiting = f.post(JOIN, {{"play_price_id", 2}}, ta);
    QCOMPARE(waiting.status, 200);
    QVERIFY(waiting.success());
    QCOMPARE(waiting.json.value("matched").toBool(), false);
    // Nothing is taken while a player waits.
    QCOMPARE(f.played_cents(a), 2000);
    QCOMPARE(f.get(STATUS, ta).json.value("status").toString(), QStringLiteral("waiting"));

    const Reply matched = f.post(JOIN, {{"play_price_id", 2}}, tb);
    QVERIFY(matched.success());
    QCOMPARE(matched.json.value("matched").toBool(), true);
    const qint64 game = matched.json.value("game_id").toInteger();
    QVERIFY(game > 0);
    QCOMPARE(matched.json.value("player_number").toInt(), 2);
    QCOMPARE(matched.json.value("opponent").toObject().value("user_id").toInteger(), a);
    const QString room_b = matched.json.value("room_name").toString();

    // The first player gets no push here: the pairing happened inside the other player's join, and
    // this status request is how it is found out. The one who waited is player 1, the one who
    // completed the pair is player 2.
    const Reply found = f.get(STATUS, ta);
    QCOMPARE(found.json.value("status").toString(), QStringLiteral("matched"));
    QCOMPARE(found.json.value("game_id").toInteger(), game);
    QCOMPARE(found.json.value("player_number").toInt(), 1);
    const QString room_a = found.json.value("room_name").toString();
    // Each player's room name is their own and carries at least 128
    // random bits (base64: 6 bits a character).
    QVERIFY(room_a != room_b);
    // 22 characters are the least that pass, since 22 * 6 = 132 while 21 * 6 = 126.
    QVERIFY(room_a.size() * 6 >= 128 && room_b.size() * 6 >= 128);

    QCOMPARE(f.played_cents(a), 1500);
    QCOMPARE(f.played_cents(b), 1500);
    // Both stakes of 500 cents now sit in the match: 2000 - 500 = 1500 is left to each player and
    // 500 + 500 = 1000 is in escrow. The total held therefore stays what was brought in.
    QCOMPARE(f.service().database().scalar("SELECT escrow_cents FROM matches WHERE id = ?", {game}).toLongLong(),
             1000);
    QCOMPARE(f.money_held(), brought_in);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatchmaking::join_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("with_token");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("stake above the balance") << QJsonObject{{"play_price_id", 3}} << true << 400
                                             << QStringLiteral("Insufficient balance for this stake");
    QTest::newRow("unknown stake") << QJsonObject{{"play_price_id", 77}} << true << 400
                                   << QStringLiteral("Unknown stake");
    QTest::newRow("stake id as text") << QJsonObject{{"play_price_id", "2"}} << true << 400
                                      << QStringLiteral("Member \"play_price_id\" must be a whole number");
    // The body is a valid one, so the missing token is the only ground for refusal.
    QTest::newRow("no token") << QJsonObject{{"play_price_id", 2}} << false << 401
                              << QStringLiteral("Sign-in required");
}

void TestMatchmaking::join_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(bool, with_token);
    QFETCH(int, status);
    QFETCH(QString, message);
    ServiceFixture f;
    qint64 a = 0;
    // 950 cents cover stake 2, which costs 500, but not stake 3. The rows with a bad stake id or
    // no token therefore can't be refused for want of money.
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 950, &a);
    const Reply reply = f.post(JOIN, body, with_token ? ta : QString());
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.success(), false);
    QCOMPARE(reply.message(), message);
    QCOMPARE(f.played_cents(a), 950);
    // A refusal must leave no trace in the pool either, or a later player could be paired with
    // someone who was told no.
    QCOMPARE(f.service().matchmaking().waiting_count(), 0);
}

void TestMatchmaking::waiting_costs_nothing_whichever_way_it_ends_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("status_after");
    // Leaving on purpose ends as idle, while both ways of being dropped by the pool end as
    // expired, so a client can tell them apart.
    QTest::newRow("leaves") << QStringLiteral("leave") << QStringLiteral("idle");
    QTest::newRow("waits out the pool") << QStringLiteral("time") << QStringLiteral("expired");
    QTest::newRow("stops asking") << QStringLiteral("silence") << QStringLiteral("expired");
}

void TestMatchmaking::waiting_costs_nothing_whichever_way_it_ends() {
    QFETCH(QString, ending);
    QFETCH(QString, status_after);
    ServiceFixture f;
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 2000, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 2000, &b);
    QVERIFY(f.post(JOIN, {{"play_price_id", 2}}, ta).success());
    if (ending == QLatin1String("leave")) {
        QVERIFY(f.post(LEAVE, {}, ta).success());
        // Leaving a second time must succeed too, so a repeated request does no harm.
        QVERIFY(f.post(LEAVE, {}, ta).success());
    } else if (ending == QLatin1String("time")) {
        // Still asking, but past the pool's time.
        for (int second = 0; second < 121; second += 10) {
            // The loop runs for second = 0, 10, ... 120, which is 13 steps or 130 seconds. Asking
            // at each step keeps the player from being dropped for silence, so only the pool's
            // time can end the wait.
            f.clock().advance_seconds(10);
            f.get(STATUS, ta);
        }
    } else {
        // Twenty seconds without a status request are enough here, far less than the 130 of the
        // case above, so it is the silence that ends the wait.
        f.clock().advance_seconds(20);
        f.service().sweep();
    }
    QCOMPARE(f.get(STATUS, ta).json.value("status").toString(), status_after);
    // The next player to come is not paired with someone who has gone.
    const Reply b_join = f.post(JOIN, {{"play_price_id", 2}}, tb);
    QCOMPARE(b_join.json.value("matched").toBool(), false);
    QCOMPARE(f.played_cents(a), 2000);
    QCOMPARE(f.played_cents(b), 2000);
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM matches").toInt(), 0);
}

void TestMatchmaking::a_player_short_of_the_stake_at_pairing_is_taken_out() {
    ServiceFixture f;
    qint64 a = 0, b = 0, c = 0;
    // 600 cents pay for one stake of 500 but not two, so the join is accepted and the ball-sort
    // game then leaves 100.
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 600, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 2000, &b);
    const QString tc = f.player(QStringLiteral("c@tovi.test"), 2000, &c);
    QVERIFY(f.post(JOIN, {{"play_price_id", 2}}, ta).success());
    // While waiting, a spends the coins on a ball-sort game.
    QVERIFY(f.post(QStringLiteral("/ball-sort/start"), {{"play_price_id", 2}}, ta).success());
    QCOMPARE(f.played_cents(a), 100);
    // This join finds a in the pool, but a can no longer pay. It must drop a and leave b waiting,
    // not fail b's request or start a match with one stake.
    QCOMPARE(f.post(JOIN, {{"play_price_id", 2}}, tb).json.value("matched").toBool(), false);
    QCOMPARE(f.get(STATUS, ta).json.value("status").toString(), QStringLiteral("expired"));
    // c is paired at once, which shows that b kept a place in the pool after a was taken out.
    QCOMPARE(f.post(JOIN, {{"play_price_id", 2}}, tc).json.value("matched").toBool(), true);
    QCOMPARE(f.played_cents(b), 1500);
    QCOMPARE(f.played_cents(a), 100);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatchmaking::a_player_with_a_match_in_play_is_sent_back_to_it() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("back"));
    // The stake asked for differs from the one in play. The answer must still be the running
    // match, with the same id, room and player number, and the balance must show one stake taken,
    // not two.
    const Reply again = f.post(JOIN, {{"play_price_id", 1}}, m.x_token);
    QCOMPARE(again.json.value("matched").toBool(), true);
    QCOMPARE(again.json.value("game_id").toInteger(), m.id);
    QCOMPARE(again.json.value("room_name").toString(), m.x_room);
    QCOMPARE(again.json.value("player_number").toInt(), 1);
    QCOMPARE(f.played_cents(m.x_id), 5000 - m.stake_cents);
}

void TestMatchmaking::a_match_nobody_opens_is_refunded_in_full() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("absent"), 5000, 2, false);
    // One player comes, the other never does.
    QCOMPARE(f.get(m.path(), m.x_token).status, 200);
    // One side has even moved, yet that earns no win: with the other player absent, both get the
    // whole 5000 back.
    QCOMPARE(http_move(f, m, m.x_id, cell(10, 10)), 200);
    // Moving the clock is not enough by itself to rely on; the sweep is what settles matches whose
    // time has run out.
    f.clock().advance_seconds(61);
    f.service().sweep();
    const QJsonObject game = record(f, m, m.x_id);
    QCOMPARE(game.value("status").toString(), QStringLiteral("crash"));
    QCOMPARE(f.played_cents(m.x_id), 5000);
    QCOMPARE(f.played_cents(m.o_id), 5000);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatchmaking::notifications_flag_is_stored() {
    ServiceFixture f;
    qint64 a = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 0, &a);
    const QString path = QStringLiteral("/toggle-notifications");
    // Switching on and back off checks the stored column in both directions, not just the first
    // write.
    for (const bool enabled : {false, true, false}) {
        const Reply reply = f.post(path, {{"enabled", enabled}}, ta);
        QVERIFY(reply.success());
        QCOMPARE(f.service().database().scalar("SELECT notifications FROM match_settings WHERE user_id = ?", {a})
                     .toInt(),
                 enabled ? 1 : 0);
    }
    // Text is refused, not read as true or false, and without a token there is no user to store
    // the flag for.
    QCOMPARE(f.post(path, {{"enabled", "no"}}, ta).status, 400);
    QCOMPARE(f.post(path, {{"enabled", true}}).status, 401);
}

// Supplies main() for this test program. The moc include after it is needed because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestMatchmaking)
#include "test_matchmaking.moc"
