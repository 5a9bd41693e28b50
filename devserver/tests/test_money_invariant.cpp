/*
 * Throws randomized load at the service and checks after each round that the money held equals the
 * money brought in. One run mixes ball-sort games, withdrawals, a tournament and the operator's
 * payouts; the other mixes transfers, payment pages, crypto arrivals and referral bonuses. Each
 * round sends a batch of requests without waiting in between, collects the answers, does the steps
 * that bypass HTTP, moves the clock and only then compares the totals. At the end, counts of
 * completed, cancelled or paid rows prove that the interesting paths were really taken.
 */
#include "service_fixture.h"

#include "credentials.h"
#include "database.h"
#include "ledger.h"
#include "payout_desk.h"
#include "tournaments.h"
#include "accounts.h"
#include "deposits.h"
#include "ledger.h"

#include <QJsonArray>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

// Many players doing everything at once, in a bounded randomized run: the
// money the service holds (balances, stakes in play, fees) must always
// equal what came in from outside, and no request may fail the service.
class TestMoneyInvariant : public QObject {
    Q_OBJECT
private slots:
    void randomized_concurrent_run_data();
    void randomized_concurrent_run();
    void deposits_in_a_randomized_run();
};

void TestMoneyInvariant::randomized_concurrent_run_data() {
    QTest::addColumn<bool>("in_file");
    QTest::newRow("database in memory") << false;
    // Commits synced in groups, answers held until theirs is on disk.
    QTest::newRow("database in a file") << true;
}

void TestMoneyInvariant::randomized_concurrent_run() {
    QFETCH(bool, in_file);
    constexpr int PLAYERS = 8;
    constexpr int ROUNDS = 40;
    constexpr int IN_FLIGHT = 16;
    // A fixed seed repeats the draws made from this generator. The ORDER BY random() picks below
    // are made by the database and are not governed by it, so two runs need not be identical.
    const quint32 seed = 20260101;
    QRandomGenerator random(seed);

    ServiceSettings settings;
    // Short limits let games run into them during the run: the rounds move the clock by 0 to 29
    // seconds each, about 580 seconds over 40 rounds.
    settings.practice_opponent_seconds = 20;
    settings.match_timeout_seconds = 60;
    settings.time_limit_seconds = 120;
    // Declared before the fixture so that it is destroyed after it; the directory must outlive the
    // service that has its database open there.
    QTemporaryDir dir;
    if (in_file)
        settings.db_path = dir.filePath(QStringLiteral("service.sqlite"));
    ServiceFixture f(settings);
    std::vector<QString> tokens;
    for (int i = 0; i < PLAYERS; ++i)
        tokens.push_back(f.player(QStringLiteral("p%1@tovi.test").arg(i), 2000 + 700 * i));
    // A tournament runs through the whole run and ends with it; its prize
    // pool is fed by the fees. Everyone has something to withdraw.
    {
        // The block ends the transaction before the first request goes out. Moves made through the
        // ledger directly are kept only if commit() is reached.
        Transaction transaction(f.service().database());
        // Tokens are stored as hashes, so the user is found by hashing the token held here. Each
        // player gets 1500 cents in the real pocket, next to the played balance of 2000 to 6900.
        for (const QString &token : tokens)
            f.service().ledger().move(Pocket::external(),
                                      Pocket::real(f.service().database()
                                                       .scalar("SELECT user_id FROM tokens WHERE token_hash = ?",
                                                               {Credentials::token_hash(token)})
                                                       .toLongLong()),
                                      1500, QStringLiteral("deposit"), 0, QStringLiteral("Test winnings"));
        // The end lies 1,800 seconds ahead. The rounds step the clock by at most 40 * 29 = 1,160
        // seconds, so the tournament stays open through them and finishes in the closing passes.
        f.service().tournaments().start_pool(2, QStringLiteral("Invariant Cup"), f.clock().now,
                                             f.clock().now + 1'800'000, 0);
        transaction.commit();
    }
    // Read after the setup deposits, so that the closing sum has to explain only what happened
    // during the run.
    const qint64 brought_in = f.money_brought_in();
    QCOMPARE(f.money_held(), brought_in);
    // Counted here independently of the ledger, to be set against it at the end.
    qint64 paid_out = 0;

    int statuses_5xx = 0;
    int accepted_moves = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<QNetworkReply *> replies;
        for (int i = 0; i < IN_FLIGHT; ++i) {
            const int who = static_cast<int>(random.bounded(PLAYERS));
            const QString &token = tokens[static_cast<size_t>(who)];
            // A player without games gives 0, and the path then names a game that does not exist.
            // Finished games are drawn as well; such requests may be refused but must not produce
            // a 5xx.
            const qint64 game = f.service().database()
                                    .scalar("SELECT game_id FROM game_players WHERE user_id = "
                                            "(SELECT user_id FROM tokens WHERE token_hash = ?) "
                                            "ORDER BY random() LIMIT 1",
                                            {Credentials::token_hash(token)})
                                    .toLongLong();
            const QString path = QStringLiteral("/ball-sort/game/%1/").arg(game);
            const qint64 withdrawal = f.service().database()
                                          .scalar("SELECT id FROM withdrawals WHERE user_id = "
                                                  "(SELECT user_id FROM tokens WHERE token_hash = ?) "
                                                  "ORDER BY random() LIMIT 1",
                                                  {Credentials::token_hash(token)})
                                          .toLongLong();
            // Thirteen equally likely draws: 0 and 1 start a game, 2 to 4 and 10 to 12 have one
            // action each, and the default takes 5 to 9, so five in thirteen are moves. Adding a
            // case means raising the bound too.
            switch (random.bounded(13)) {
            case 10:
                replies.push_back(f.send("POST", QStringLiteral("/withdraws/request"),
                                         {{"method_name", "mobile_wallet"},
                                          {"amount", 0.5 * (1 + random.bounded(8))},
                                          {"phone_number", "+50937001234"}},
                                         token));
                break;
            case 11:
                replies.push_back(f.send("POST", QStringLiteral("/withdraws/cancel/%1").arg(withdrawal), {}, token));
                break;
            case 12:
                replies.push_back(f.send("GET", QStringLiteral("/transactions/history"), {}, token));
                break;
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
        // isFinished() is asked first because a spy set up after the signal has fired would wait
        // the full 20 seconds and fail. Waiting for one reply runs the event loop, so the others
        // progress meanwhile.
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
            // With no open game both lookups give 0, which belongs to no token, and the round goes
            // on without a solve. Otherwise this happens in rounds 4, 9, ... 39, eight times at
            // most.
            const qint64 open = f.service().database()
                                    .scalar("SELECT game_id FROM game_players WHERE finished_ms IS NULL "
                                            "ORDER BY random() LIMIT 1")
                                    .toLongLong();
            const qint64 owner = f.service().database()
                                     .scalar("SELECT user_id FROM game_players WHERE game_id = ? AND "
                                             "finished_ms IS NULL LIMIT 1", {open})
                                     .toLongLong();
            // The database holds only token hashes, so the owner's usable token is found by
            // comparing users one by one.
            for (const QString &token : tokens)
                if (f.service().database().scalar("SELECT user_id FROM tokens WHERE token_hash = ?",
                                                  {Credentials::token_hash(token)}).toLongLong() == owner)
                    solve_game(f, open, token);
        }
        // The operator pays one pending withdrawal out and refuses another.
        for (const char *verb : {"complete", "reject"}) {
            Database &db = f.service().database();
            const qint64 pending = db.scalar("SELECT id FROM withdrawals WHERE status = 'pending' "
                                             "ORDER BY random() LIMIT 1").toLongLong();
            // Read before the desk acts, while the row is still the pending one that was picked.
            const qint64 amount = db.scalar("SELECT amount_cents FROM withdrawals WHERE id = ?", {pending}).toLongLong();
            // The order of the conditions matters. The coin is tossed only if something is
            // pending, the desk runs for either verb, and the verb is looked at last, so a
            // rejection is carried out but not added to paid_out. Testing the verb earlier would
            // stop rejections from running.
            if (pending != 0 && random.bounded(2) == 0 &&
                payout_desk::run(db, f.service().payouts(), {{"command", verb}, {"id", pending}})["ok"].toBool() &&
                verb[0] == 'c')
                paid_out += amount;
        }
        f.clock().advance_seconds(random.bounded(30));
        f.service().sweep();
        // Compared with the current figure, not the one from the start, because completed
        // withdrawals and the practice opponent's bankroll change what came in during the run.
        QCOMPARE(f.money_held(), f.money_brought_in());
        const QString problems = f.ledger_problems();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problems)));
    }
    QCOMPARE(statuses_5xx, 0);
    // Without this the run could pass with every move refused and so prove little.
    QVERIFY(accepted_moves > 0);

    // Let every clock run out: everything settles and all stakes come home.
    // A practice opponent who joins in the first sweep finishes on its own
    // clock, so time passes once more after it.
    for (int pass = 0; pass < 2; ++pass) {
        // One hour is more than the tournament's 30 minutes and any of the limits set above, so
        // the first pass already brings everything due.
        f.clock().advance_seconds(3600);
        f.service().sweep();
        f.service().sweep();
    }
    Database &db = f.service().database();
    // COALESCE turns the NULL that SUM gives over no rows into 0. Any remainder would be a stake
    // stuck in a game nobody can finish.
    QCOMPARE(db.scalar("SELECT COALESCE(SUM(escrow_cents), 0) FROM games").toLongLong(), 0);
    QVERIFY(db.scalar("SELECT COUNT(*) FROM games WHERE status = 'completed'").toInt() > 0);
    // The only money added after the start is the practice opponent's
    // bankroll, booked as a deposit; the rest of the total never moved.
    const qint64 bankroll = db.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE "
                                      "kind = 'house_bankroll' AND account = 'played'").toLongLong();
    // Paid-out withdrawals left for the outside world; nothing else did.
    QCOMPARE(f.money_brought_in(), brought_in + bankroll - paid_out);
    // These checks make sure that payouts, cancellations, rejections and prizes each occurred at
    // least once, so the balance above was tested with them in it.
    QVERIFY(paid_out > 0);
    QVERIFY(db.scalar("SELECT COUNT(*) FROM withdrawals WHERE status = 'cancelled'").toInt() > 0);
    QVERIFY(db.scalar("SELECT COUNT(*) FROM withdrawals WHERE status = 'rejected'").toInt() > 0);
    QCOMPARE(db.scalar("SELECT status FROM tournaments").toString(), QStringLiteral("finished"));
    QVERIFY(db.scalar("SELECT COUNT(*) FROM ledger_txns WHERE kind = 'prize'").toInt() > 0);
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

// Money coming in from every side at once (transfers racing each other,
// payment pages paid twice at the same moment or cancelled, arrivals at
// personal addresses and intents, replayed hashes, referral bonuses):
// whatever entered from outside is exactly what the completed deposits
// and bonuses say, and the service holds all of it.
void TestMoneyInvariant::deposits_in_a_randomized_run() {
    constexpr int PLAYERS = 6;
    constexpr int ROUNDS = 25;
    QRandomGenerator random(20261230);
    ServiceFixture f;
    // A separate client for the payment pages, which are posted to by their URL alone, without a
    // player's token.
    QNetworkAccessManager pages;
    std::vector<QString> tokens;
    std::vector<qint64> ids;
    for (int i = 0; i < PLAYERS; ++i) {
        qint64 id = 0;
        tokens.push_back(f.player(QStringLiteral("d%1@tovi.test").arg(i), 500, &id));
        ids.push_back(id);
        Transaction transaction(f.service().database());
        // Real balances run from 1000 cents for the first player to 2500 for the last, on top of
        // 500 played each.
        f.service().ledger().move(Pocket::external(), Pocket::real(id), 1000 + 300 * i,
                                  QStringLiteral("deposit"), 0, QStringLiteral("Test winnings"));
        transaction.commit();
    }
    // Half of them were referred by the first player.
    for (int i = 1; i < PLAYERS; i += 2)
        f.service().database().run("UPDATE users SET referred_by = ? WHERE id = ?", {ids[0], ids[static_cast<size_t>(i)]});
    // Taken after the setup deposits, which have no row in the deposits table as far as the sum
    // below goes, so they must be part of the starting figure.
    const qint64 start_in = f.money_brought_in();
    std::vector<QString> seen_hashes;
    Database &db = f.service().database();

    for (int round = 0; round < ROUNDS; ++round) {
        const size_t who = random.bounded(PLAYERS);
        const QString &token = tokens[who];
        // Transfers are sent first and left unanswered while the deposit request is made, so they
        // race each other and the payment posts below for the same player. Amounts run from 0.00
        // to 7.99, zero included.
        std::vector<QNetworkReply *> replies;
        for (int i = 0; i < 4; ++i)
            replies.push_back(f.send("POST", QStringLiteral("/deposits/transfer"),
                                     {{"amount", static_cast<double>(random.bounded(800)) / 100.0}}, token));
        const Reply request = f.post(QStringLiteral("/deposits/request"),
                                     {{"method_name", "bank_card"}, {"amount", 5 + static_cast<int>(random.bounded(50))}},
                                     token);
        // The request is waited for because its answer carries the page address needed next.
        const QUrl page(request.json["payment_url"].toString());
        // One page in four is cancelled, the others paid. Either action is then posted twice
        // without waiting, and two payments must still count as one deposit.
        const QString action = random.bounded(4) == 0 ? QStringLiteral("/cancel") : QStringLiteral("/pay");
        for (int i = 0; i < 2; ++i)
            replies.push_back(pages.post(QNetworkRequest(page.resolved(QUrl(page.path() + action))), QByteArray("x=1")));
        const QString address = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                                    .json["address"].toString();
        const Reply intent = f.post(QStringLiteral("/deposits/crypto/intent"),
                                    {{"method_name", "crypto_exact"}, {"amount", 100 + static_cast<int>(random.bounded(100))}},
                                    token);
        // Every answer is collected before the transaction below opens, so the arrivals don't mix
        // with requests still under way. A refusal is fine here, a 5xx is not.
        for (QNetworkReply *reply : replies) {
            if (!reply->isFinished())
                QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
            QVERIFY(ServiceFixture::read(reply).status < 500);
        }
        // Arrivals, some of them replays of a hash seen before.
        Transaction transaction(db);
        Deposits &deposits = f.service().deposits();
        QString hash = CryptoWallet::random_hash();
        // From the second round on, about one arrival in three reuses an earlier hash, usually
        // with another amount and often for another player.
        if (!seen_hashes.empty() && random.bounded(3) == 0)
            hash = seen_hashes[random.bounded(static_cast<quint32>(seen_hashes.size()))];
        seen_hashes.push_back(hash);
        deposits.crypto_arrive(address, QString::number(random.bounded(300)) + QStringLiteral(".5"), hash);
        const QString pay = intent.json["pay_amount"].toString();
        // The intent is paid at its address with the exact amount it asked for. Half the time the
        // same amount then arrives under its reference id as well, a second payment for one
        // intent.
        deposits.crypto_arrive(intent.json["wallet_address"].toString(), pay, QString());
        if (random.bounded(2) == 0)
            deposits.crypto_arrive(intent.json["reference_id"].toString(), pay, QString());
        transaction.commit();

        f.clock().advance_seconds(random.bounded(600));
        QCOMPARE(f.money_held(), f.money_brought_in());
        QCOMPARE(f.ledger_problems(), QString());
        const qint64 completed =
            db.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM deposits WHERE status = 'completed'").toLongLong();
        const qint64 bonuses = db.scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE "
                                         "kind = 'referral_bonus' AND account = 'played'")
                                   .toLongLong();
        // Transfers don't appear in the sum because they only move money between a player's own
        // pockets. A completed deposit of 2000 cents, for instance, must raise the left side by
        // 2000 and no more, plus any bonus booked.
        QCOMPARE(f.money_brought_in(), start_in + completed + bonuses);
        // Players 1, 3 and 5 were referred, so at most 6 / 2 = 3 bonuses may ever be paid, however
        // many deposits each of them makes.
        QVERIFY(bonuses <= (PLAYERS / 2) * Accounts::REFERRAL_BONUS_CENTS);
    }
    QVERIFY(db.scalar("SELECT COUNT(*) FROM deposits WHERE status = 'completed'").toInt() > 0);
    QVERIFY(db.scalar("SELECT COUNT(*) FROM ledger WHERE kind = 'transfer'").toInt() > 0);
    // Racing transfers that each saw the same balance would show up here as a negative one.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM users WHERE real_cents < 0 OR played_cents < 0").toInt(), 0);
}

// Supplies main(), which runs each private slot, once per data row where a _data function exists.
QTEST_MAIN(TestMoneyInvariant)
#include "test_money_invariant.moc"
