/*
 * Plays out prize pools end to end: decided games run on a ServiceFixture, the pool, the
 * leaderboard and the caller's rank are read from `/pools/active-pool`, and the balances behind
 * them are checked in the ledger. Time is the fixture's clock, which the tests move by hand,
 * calling `sweep()` once it has reached a pool's end. A test that needs the service builds its own
 * fixture, so users and balances do not carry over, save where the demo pool test opens one
 * database file twice. Replies give amounts in coins, while the tests compare whole cents.
 */
#include "service_fixture.h"

#include "database.h"
#include "ledger.h"
#include "tournaments.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace devserver;
using namespace devserver::testing;

namespace {

// Rounds instead of casting, because decimal coins are rarely exact in binary: 1.15 * 100.0 comes
// out just below 115 and a cast would cut it to 114. A null or missing value reads as 0.
qint64 cents(const QJsonValue &coins_value) { return std::llround(coins_value.toDouble() * 100.0); }

// A pool over the next hour, funded from outside.
qint64 open_pool(ServiceFixture &f, qint64 funding_cents, double starts_in_s = 0, const QString &name = "Test Cup") {
    Transaction transaction(f.service().database());
    const qint64 now = f.clock().now;
    // The clock counts in milliseconds, so a start of 600 s becomes now + 600'000. The end is one
    // hour after the start, not after now.
    const qint64 start = now + static_cast<qint64>(starts_in_s * 1000);
    // The 2 is the number the tests send as `rulo_id`, so both have to change together.
    const qint64 id = f.service().tournaments().start_pool(2, name, start, start + 3'600'000, funding_cents);
    transaction.commit();
    return id;
}

// A missing email becomes an empty string instead of being dropped, so the list keeps the
// leaderboard's length and order and can be used to count its rows.
QStringList emails_of(const QJsonArray &leaderboard) {
    QStringList emails;
    for (const QJsonValue &entry : leaderboard)
        emails << entry["email"].toString();
    return emails;
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in `_data` is no test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class TestTournaments : public QObject {
    Q_OBJECT
private slots:
    void no_pool_is_null();
    void ranked_by_the_stated_rule();
    void fees_feed_the_running_pool();
    void prizes_split_over_the_ranked_data();
    void prizes_split_over_the_ranked();
    void the_end_pays_one_transaction_per_winner();
    void a_pool_nobody_played_goes_back_to_the_house();
    void a_scheduled_pool_starts_by_the_clock();
    void top_fifteen_and_my_rank_below_them();
    void the_demo_pool_is_started_once();
    void no_reply_hands_out_another_players_contact();
};

void TestTournaments::no_pool_is_null() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("n@tovi.test"), 0);
    const Reply reply = f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), token);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.success());
    // isNull() is false for an absent key, so both keys must be in the reply with an explicit
    // null.
    QVERIFY(reply.json["pool"].isNull());
    QVERIFY(reply.json["my_rank"].isNull());
    QCOMPARE(reply.json["leaderboard"].toArray().size(), 0);
    // Without a token the answer is 401; with a good token but no `rulo_id` it is 400.
    QCOMPARE(f.get(QStringLiteral("/pools/active-pool?rulo_id=2")).status, 401);
    QCOMPARE(f.get(QStringLiteral("/pools/active-pool"), token).status, 400);
}

// Equal scores: fewer games first, then the earlier last game.
void TestTournaments::ranked_by_the_stated_rule() {
    ServiceFixture f;
    open_pool(f, 0);
    QStringList names = {"a", "b", "c", "d", "e"};
    std::map<QString, QString> tokens;
    for (const QString &name : names)
        tokens[name] = f.player(name + QStringLiteral("lice@tovi.test"), 1000);
    // The first player named wins. a and c end with one game and 3 points each, a's game being the
    // earlier. b and d have 3 points from two games each; b's last game is the third, d's the
    // fourth, so b ranks ahead. e loses twice and comes last with 0.
    QVERIFY(play_decided_game(f, tokens["a"], tokens["b"]));
    QVERIFY(play_decided_game(f, tokens["c"], tokens["e"]));
    QVERIFY(play_decided_game(f, tokens["b"], tokens["d"]));
    QVERIFY(play_decided_game(f, tokens["d"], tokens["e"]));

    const Reply reply = f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), tokens["b"]);
    const QJsonArray board = reply.json["leaderboard"].toArray();
    QCOMPARE(board.size(), 5);
    const qint64 order[] = {f.user_id_of("alice@tovi.test"), f.user_id_of("clice@tovi.test"),
                            f.user_id_of("blice@tovi.test"), f.user_id_of("dlice@tovi.test"),
                            f.user_id_of("elice@tovi.test")};
    const int games[] = {1, 1, 2, 2, 2};
    const double scores[] = {3, 3, 3, 3, 0};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(board[i]["rank"].toInt(), i + 1);
        QCOMPARE(board[i]["user_id"].toInteger(), order[i]);
        QCOMPARE(board[i]["games_played"].toInt(), games[i]);
        QCOMPARE(board[i]["tournament_score"].toDouble(), scores[i]);
    }
    QCOMPARE(board[0]["wins"].toInt(), 1);
    // The reply was fetched with b's token, so `my_rank` has to agree with the third row of the
    // board: two games, one of them won.
    const QJsonObject mine = reply.json["my_rank"].toObject();
    QCOMPARE(mine["rank"].toInt(), 3);
    QCOMPARE(mine["games_played"].toInt(), 2);
    QCOMPARE(mine["wins"].toInt(), 1);
    const QJsonObject pool = reply.json["pool"].toObject();
    QCOMPARE(pool["status"].toString(), QStringLiteral("active"));
    QCOMPARE(pool["name"].toString(), QStringLiteral("Test Cup"));
    QVERIFY(pool["end_time"].toString().contains(QLatin1Char('T')));
    QVERIFY(!pool["score_rule"].toString().isEmpty());
}

void TestTournaments::fees_feed_the_running_pool() {
    ServiceSettings settings;
    settings.prize_share_percent = 50;
    ServiceFixture f(settings);
    const qint64 pool = open_pool(f, 1000);
    const QString ta = f.player(QStringLiteral("fa@tovi.test"), 5000);
    const QString tb = f.player(QStringLiteral("fb@tovi.test"), 5000);
    // Read after the pool was funded and before the game, so the later difference holds only what
    // the game added.
    const qint64 fees_before = f.service().ledger().balance(Pocket::fees());
    // A pot of 20 coins: the fee of 10% is 2 coins, half of it feeds the pool.
    QVERIFY(play_decided_game(f, ta, tb, 3));
    // In cents, the fee is 200: 100 goes on top of the 1000 the pool was funded with, and the
    // other 100 stays with the fees.
    QCOMPARE(f.service().ledger().balance(Pocket::prize(pool)), qint64{1000 + 100});
    QCOMPARE(f.service().ledger().balance(Pocket::fees()), fees_before + 100);
    QCOMPARE(cents(f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), ta).json["pool"].toObject()["prize_pool_total"]),
             qint64{1100});
    // Feeding the pool only moves money between pockets, so the total held must still equal what
    // came in. Comparing the problems with an empty string makes a failure print their text.
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

void TestTournaments::prizes_split_over_the_ranked_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("ranked");
    // Apart from 0, the totals are no multiples of 100, so percentage shares can leave fractions
    // of a cent that the split has to place somewhere. One percent of 10001, for instance, is
    // 100.01.
    QTest::newRow("one takes all") << qint64{10001} << 1;
    QTest::newRow("two") << qint64{10001} << 2;
    QTest::newRow("all places") << qint64{9999} << 7;
    QTest::newRow("more players than places") << qint64{12345} << 20;
    QTest::newRow("nothing to split") << qint64{0} << 3;
}

void TestTournaments::prizes_split_over_the_ranked() {
    QFETCH(qint64, total);
    QFETCH(int, ranked);
    const std::vector<qint64> prizes = Tournaments::prize_split(total, ranked);
    QCOMPARE(int(prizes.size()), std::min(ranked, Tournaments::PRIZE_PLACES));
    qint64 sum = 0;
    double percent = 0;
    for (size_t i = 0; i < prizes.size(); ++i) {
        sum += prizes[i];
        percent += Tournaments::prize_percent(int(i) + 1, ranked);
        // Neighbouring places may get the same amount, but a lower place never more than the one
        // above it.
        if (i > 0)
            QVERIFY(prizes[i] <= prizes[i - 1]);
    }
    // Every hundredth of the pool goes to a player.
    QCOMPARE(sum, total);
    // Percentages are doubles and may miss 100 by a rounding error, hence the tolerance; the cents
    // above are integers and must add up exactly. Places count from 1, while the vector counts
    // from 0.
    QVERIFY(std::fabs(percent - 100.0) < 1e-9);
    QCOMPARE(Tournaments::prize_percent(Tournaments::PRIZE_PLACES + 1, 20), 0.0);
}

void TestTournaments::the_end_pays_one_transaction_per_winner() {
    ServiceFixture f;
    const qint64 pool = open_pool(f, 9300);
    std::vector<QString> tokens;
    for (int i = 0; i < 4; ++i)
        tokens.push_back(f.player(QStringLiteral("w%1@tovi.test").arg(i), 1000));
    // w0 wins twice, w2 once, and w1 and w3 lose every game. All four are ranked, and the four
    // prize transactions expected below mean that a score of zero is paid too.
    QVERIFY(play_decided_game(f, tokens[0], tokens[1]));
    QVERIFY(play_decided_game(f, tokens[2], tokens[3]));
    QVERIFY(play_decided_game(f, tokens[0], tokens[3]));
    const QJsonArray board = f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), tokens[0]).json["leaderboard"].toArray();
    QCOMPARE(board.size(), 4);
    // The prizes shown while the pool runs are what its end must pay, to the cent. They have to be
    // read now, as the pool is no longer reported once it has finished.
    std::map<qint64, qint64> promised;
    for (const QJsonValue &entry : board)
        promised[entry["user_id"].toInteger()] = cents(entry["prize_coins"]);
    // Taken after the last game, so that stakes and winnings do not mix with the prize in the
    // difference.
    std::map<qint64, qint64> real_before;
    for (const auto &[user, prize] : promised)
        real_before[user] = f.real_cents(user);

    // The pool started at once and lasts an hour, so 3600 s reaches its end and the next sweep
    // must finish it.
    f.clock().advance_seconds(3600);
    f.service().sweep();
    Database &db = f.service().database();
    QCOMPARE(db.scalar("SELECT status FROM tournaments WHERE id = ?", {pool}).toString(), QStringLiteral("finished"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM ledger_txns WHERE kind = 'prize'").toInt(), 4);
    qint64 paid = 0;
    for (const auto &[user, prize] : promised) {
        QCOMPARE(f.real_cents(user) - real_before[user], prize);
        paid += prize;
    }
    // If every promised prize were 0, the comparisons above would hold with nothing paid.
    QVERIFY(paid > 0);
    QCOMPARE(f.service().ledger().balance(Pocket::prize(pool)), qint64{0});
    // Once only, however often time is swept.
    f.service().sweep();
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM ledger_txns WHERE kind = 'prize'").toInt(), 4);

    // The prize is w0's latest booking, so finding it first also pins the history to newest first.
    const QJsonArray history = f.get(QStringLiteral("/transactions/history"), tokens[0]).json["transactions"].toArray();
    QCOMPARE(history.first()["type"].toString(), QStringLiteral("prize"));
    QCOMPARE(cents(history.first()["amount"]), promised[f.user_id_of("w0@tovi.test")]);
    QVERIFY(f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), tokens[0]).json["pool"].isNull());
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

void TestTournaments::a_pool_nobody_played_goes_back_to_the_house() {
    ServiceFixture f;
    const qint64 pool = open_pool(f, 500);
    // Read once the pool holds its 500 cents, so the same 500 must show up here when the sweep
    // finds nobody to pay.
    const qint64 fees = f.service().ledger().balance(Pocket::fees());
    f.clock().advance_seconds(3601);
    f.service().sweep();
    QCOMPARE(f.service().ledger().balance(Pocket::prize(pool)), qint64{0});
    QCOMPARE(f.service().ledger().balance(Pocket::fees()), fees + 500);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestTournaments::a_scheduled_pool_starts_by_the_clock() {
    ServiceFixture f;
    open_pool(f, 0, 600);
    const QString ta = f.player(QStringLiteral("sa@tovi.test"), 1000);
    const QString tb = f.player(QStringLiteral("sb@tovi.test"), 1000);
    // A pool that has not started yet is already reported, with its own status.
    QCOMPARE(f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), ta).json["pool"].toObject()["status"].toString(),
             QStringLiteral("scheduled"));
    // Games before the start do not count.
    QVERIFY(play_decided_game(f, ta, tb));
    // No sweep is called here: once the start time is reached, the request alone must show the
    // pool as active.
    f.clock().advance_seconds(600);
    const Reply reply = f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), ta);
    QCOMPARE(reply.json["pool"].toObject()["status"].toString(), QStringLiteral("active"));
    // The game played earlier leaves no row, and `rank` is null for a player without a counted
    // game.
    QCOMPARE(reply.json["leaderboard"].toArray().size(), 0);
    QVERIFY(reply.json["my_rank"].toObject()["rank"].isNull());
}

void TestTournaments::top_fifteen_and_my_rank_below_them() {
    ServiceFixture f;
    open_pool(f, 0);
    std::vector<QString> tokens;
    for (int i = 0; i < 18; ++i)
        tokens.push_back(f.player(QStringLiteral("t%1@tovi.test").arg(i), 1000));
    // Nine games pair t0 with t1 up to t16 with t17. The nine losers all have 0 points from one
    // game, so the time of that game decides, and t17, who lost the last one, ranks 18th of 18.
    for (int i = 0; i < 18; i += 2)
        QVERIFY(play_decided_game(f, tokens[i], tokens[i + 1]));
    const Reply reply = f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), tokens[17]);
    const QJsonArray board = reply.json["leaderboard"].toArray();
    QCOMPARE(board.size(), Tournaments::LEADERBOARD_SIZE);
    for (const QJsonValue &entry : board)
        QVERIFY(entry["user_id"].toInteger() != f.user_id_of(QStringLiteral("t17@tovi.test")));
    QCOMPARE(reply.json["my_rank"].toObject()["rank"].toInt(), 18);
    QCOMPARE(reply.json["my_rank"].toObject()["games_played"].toInt(), 1);
}

void TestTournaments::the_demo_pool_is_started_once() {
    QTemporaryDir dir;
    ServiceSettings settings;
    // A database file outlives the fixture, so the second pass opens what the first one left. The
    // directory is declared outside the loop and is removed only after both.
    settings.db_path = dir.filePath(QStringLiteral("demo.sqlite"));
    settings.demo_pool_minutes = 90;
    settings.demo_pool_prize_cents = 2500;
    QString token;
    for (int run = 0; run < 2; ++run) {
        ServiceFixture f(settings);
        // The player is created in the first pass only; the second reuses the token, so the login
        // has to survive the restart as well.
        if (run == 0)
            token = f.player(QStringLiteral("demo-pool@tovi.test"), 0);
        const QJsonObject pool = f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), token).json["pool"].toObject();
        QCOMPARE(pool["status"].toString(), QStringLiteral("active"));
        QCOMPARE(cents(pool["prize_pool_total"]), qint64{2500});
        QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM tournaments").toInt(), 1);
        QCOMPARE(f.money_held(), f.money_brought_in());
    }
}

// Everything a player can ask for, after others have played, withdrawn
// and ranked: no other player's address or number anywhere in it.
void TestTournaments::no_reply_hands_out_another_players_contact() {
    ServiceFixture f;
    open_pool(f, 1000);
    const QString me = f.player(QStringLiteral("viewer@tovi.test"), 2000);
    const QString them = f.player(QStringLiteral("secretperson@tovi.test"), 2000);
    const QString phone = f.get(QStringLiteral("/users/profile"), them).json["phone"].toString();
    // Without a number the search for its digits below would prove nothing.
    QVERIFY(!phone.isEmpty());
    QVERIFY(play_decided_game(f, them, me));
    QVERIFY(play_decided_game(f, me, them));
    // The withdrawal names a number other than the one in the profile, so a leak from either
    // source can be told apart: `4444` belongs to this one.
    QVERIFY(f.post(QStringLiteral("/withdraws/request"),
                   {{"method_name", "mobile_wallet"}, {"amount", 1}, {"phone_number", "+509 4444 5555"}}, them)
                .success());

    const QStringList paths = {"/pools/active-pool?rulo_id=2", "/transactions/history", "/withdraws/list",
                               "/withdraws/methods", "/ball-sort/recent-games", "/users/profile",
                               "/notifications/pending", "/auth/verify"};
    // The last eight digits are enough to find the number whatever prefix is written before them.
    const QString digits = phone.right(8);
    for (const QString &path : paths) {
        const Reply reply = f.get(path, me);
        QCOMPARE(reply.status, 200);
        // The raw body is searched, not chosen fields, so a leak counts wherever it appears in the
        // reply.
        QVERIFY2(!reply.body.contains("secretperson@"), qPrintable(path));
        QVERIFY2(!reply.body.contains(digits.toUtf8()), qPrintable(path));
        QVERIFY2(!reply.body.contains("4444"), qPrintable(path));
    }
    const QStringList shown = emails_of(f.get(QStringLiteral("/pools/active-pool?rulo_id=2"), me).json["leaderboard"].toArray());
    QVERIFY(shown.contains(QStringLiteral("viewer@tovi.test")));  // one's own, whole
    // The other player still has a row, so the address was absent because it is held back, not
    // because the player was left out.
    QCOMPARE(shown.size(), 2);
}

QTEST_MAIN(TestTournaments)
#include "test_tournaments.moc"
