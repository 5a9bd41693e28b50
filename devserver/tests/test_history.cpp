/*
 * Plays games and moves money through a running service, then checks what the transaction history
 * tells each player about it. Most steps go over HTTP as a player would take them; payouts are
 * settled through payout_desk, and the long past is written straight into the ledger. The history
 * is compared with a hand-written list of rows, with the balances the fixture reads, and with the
 * row limit in History::LIMIT. Amounts travel as coins in JSON but are compared as whole cents
 * wherever they are summed.
 */
#include "service_fixture.h"

#include "database.h"
#include "history.h"
#include "ledger.h"
#include "payout_desk.h"

#include <QJsonArray>
#include <QTest>
#include <cmath>

using namespace devserver;
using namespace devserver::testing;

namespace {

// Rounds rather than truncates, because a coin value times 100 may land just below the whole cent:
// 0.29 * 100 gives 28.999999999999996, which must become 29.
qint64 cents(const QJsonValue &coins_value) { return std::llround(coins_value.toDouble() * 100.0); }

// The amount is in coins, unlike the starting balances given to f.player, which are in cents.
QJsonObject withdrawal(double amount) {
    return {{"method_name", "cash_agent"}, {"amount", amount}, {"phone_number", "+50937002222"}};
}

}  // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void every_movement_appears_once_newest_first();
    void sums_per_balance_match_the_balances();
    void a_long_past_is_cut_to_the_newest();
    void needs_a_signed_in_player();
};

// Deposit, stake, winnings, a cancelled and a paid-out withdrawal: what a
// player would recognise, in the order it happened, newest first.
void TestHistory::every_movement_appears_once_newest_first() {
    // By the rows expected below, the first player goes from 10 coins to 5 with the stake, to 14
    // with the winnings, to 13 and back to 14 with the cancelled withdrawal, then to 11.5 and 8.5.
    ServiceFixture f;
    qint64 a = 0;
    const QString ta = f.player(QStringLiteral("ha@tovi.test"), 1000, &a);
    const QString tb = f.player(QStringLiteral("hb@tovi.test"), 1000);
    const qint64 game = play_decided_game(f, ta, tb, 2);
    QVERIFY(game != 0);
    const qint64 cancelled = f.post(QStringLiteral("/withdraws/request"), withdrawal(1), ta).json["withdrawal_id"].toInteger();
    QVERIFY(f.post(QStringLiteral("/withdraws/cancel/%1").arg(cancelled), {}, ta).success());
    const qint64 paid = f.post(QStringLiteral("/withdraws/request"), withdrawal(2.5), ta).json["withdrawal_id"].toInteger();
    // Completing a payout is the desk's step and not the player's, so it is called directly
    // instead of over HTTP.
    QVERIFY(payout_desk::run(f.service().database(), f.service().payouts(), {{"command", "complete"}, {"id", paid}})["ok"].toBool());
    const qint64 pending = f.post(QStringLiteral("/withdraws/request"), withdrawal(3), ta).json["withdrawal_id"].toInteger();
    QVERIFY(pending != 0);

    const Reply reply = f.get(QStringLiteral("/transactions/history"), ta);
    QCOMPARE(reply.status, 200);
    const QJsonArray items = reply.json["transactions"].toArray();
    QCOMPARE(reply.json["count"].toInt(), static_cast<int>(items.size()));
    QCOMPARE(reply.json["has_more"].toBool(), false);

    struct Expected {
        const char *type;
        double amount;
        const char *status;  // nullptr: no status member
        const char *words;   // part of the description
    };
    // A cancelled withdrawal takes two rows: its own, now marked cancelled, and the one that gives
    // the coin back. A paid one keeps its single row, and only the status changes.
    const Expected expected[] = {
        {"withdraw", 3, "pending", "Withdrawal #"},
        {"withdraw", 2.5, "completed", "Cash Agent"},
        {"cancellation", 1, nullptr, "cancelled"},
        {"withdraw", 1, "cancelled", "Withdrawal #"},
        {"game", 9, nullptr, "Won"},  // the pot of 10 less the fee of 10%
        {"game", -5, nullptr, "Stake"},
        {"deposit", 10, "completed", "deposit"},
    };
    // Must come before the loop: QCOMPARE leaves the test on a mismatch, so expected[i] stays
    // within the array.
    QCOMPARE(items.size(), qsizetype(std::size(expected)));
    // Starts at the largest value so that the first row passes. The strict comparison then rejects
    // rows out of order as well as a row listed twice.
    qint64 previous_id = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        const Expected &want = expected[i];
        QCOMPARE(item["type"].toString(), QString::fromLatin1(want.type));
        QCOMPARE(item["amount"].toDouble(), want.amount);
        QCOMPARE(item.contains("status"), want.status != nullptr);
        if (want.status)
            QCOMPARE(item["status"].toString(), QString::fromLatin1(want.status));
        QVERIFY2(item["description"].toString().contains(QLatin1String(want.words), Qt::CaseInsensitive),
                 qPrintable(item["description"].toString()));
        // The "T" is what ISO 8601 puts between date and time.
        QVERIFY(item["created_at"].toString().contains(QLatin1Char('T')));
        QVERIFY(item["id"].toInteger() < previous_id);
        previous_id = item["id"].toInteger();
    }
}

void TestHistory::sums_per_balance_match_the_balances() {
    ServiceFixture f;
    std::vector<QString> tokens;
    std::vector<qint64> ids;
    for (int i = 0; i < 3; ++i) {
        qint64 id = 0;
        tokens.push_back(f.player(QStringLiteral("s%1@tovi.test").arg(i), 3000, &id));
        ids.push_back(id);
    }
    // Three games in a ring, so each player sits in two of them.
    QVERIFY(play_decided_game(f, tokens[0], tokens[1], 3));
    QVERIFY(play_decided_game(f, tokens[1], tokens[2], 2));
    QVERIFY(play_decided_game(f, tokens[2], tokens[0], 1));
    const Reply w = f.post(QStringLiteral("/withdraws/request"), withdrawal(4), tokens[0]);
    QVERIFY(w.success());
    QVERIFY(f.post(QStringLiteral("/withdraws/request"), withdrawal(2), tokens[1]).success());
    // The first player's withdrawal is rejected, the second's stays pending and the third has
    // none, so the sums are tested in all three situations.
    QVERIFY(payout_desk::run(f.service().database(), f.service().payouts(),
                             {{"command", "reject"}, {"id", w.json["withdrawal_id"]}})["ok"].toBool());

    for (size_t i = 0; i < tokens.size(); ++i) {
        const Reply reply = f.get(QStringLiteral("/transactions/history"), tokens[i]);
        // Adding up from zero works only if the starting deposit is a row too. One movement left
        // out or listed twice would make the sum differ from the balance.
        qint64 played = 0;
        qint64 real = 0;
        for (const QJsonValue &item : reply.json["transactions"].toArray()) {
            played += cents(item["played_change"]);
            real += cents(item["real_change"]);
        }
        QCOMPARE(played, f.played_cents(ids[i]));
        QCOMPARE(real, f.real_cents(ids[i]));
        const QJsonObject balances = reply.json["current_balances"].toObject();
        QCOMPARE(cents(balances["played_balance"]), f.played_cents(ids[i]));
        QCOMPARE(cents(balances["real_balance"]), f.real_cents(ids[i]));
    }
    QCOMPARE(f.ledger_problems(), QString());
}

void TestHistory::a_long_past_is_cut_to_the_newest() {
    ServiceFixture f;
    qint64 id = 0;
    // Starts with nothing, so the deposits written below account for the whole expected list.
    const QString token = f.player(QStringLiteral("long@tovi.test"), 0, &id);
    {
        // One transaction covers all the moves, and the block ends it before the history is
        // requested.
        Transaction transaction(f.service().database());
        // Odd amounts go to the played pocket and even ones to the real pocket, so the cut has to
        // work across both.
        for (int i = 1; i <= History::LIMIT + 20; ++i)
            f.service().ledger().move(Pocket::external(), i % 2 ? Pocket::played(id) : Pocket::real(id), i,
                                      QStringLiteral("deposit"), 0, QStringLiteral("Deposit %1").arg(i));
        transaction.commit();
    }
    const Reply reply = f.get(QStringLiteral("/transactions/history"), token);
    const QJsonArray items = reply.json["transactions"].toArray();
    QCOMPARE(items.size(), qsizetype(History::LIMIT));
    QCOMPARE(reply.json["count"].toInt(), History::LIMIT);
    QCOMPARE(reply.json["has_more"].toBool(), true);
    QCOMPARE(items.first()["description"].toString(), QStringLiteral("Deposit %1").arg(History::LIMIT + 20));
    // Of LIMIT + 20 deposits the oldest 20 are dropped, which leaves number 21 as the last row.
    QCOMPARE(items.last()["description"].toString(), QStringLiteral("Deposit 21"));
}

void TestHistory::needs_a_signed_in_player() {
    ServiceFixture f;
    QCOMPARE(f.get(QStringLiteral("/transactions/history")).status, 401);
    // An unknown token is answered like a missing one.
    QCOMPARE(f.get(QStringLiteral("/transactions/history"), QStringLiteral("not-a-token")).status, 401);
}

QTEST_MAIN(TestHistory)
#include "test_history.moc"
