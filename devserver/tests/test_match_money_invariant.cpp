#include "match_fixture.h"
#include "room_client.h"
#include "service_fixture.h"

#include "database.h"
#include "matches.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>

using namespace devserver;
using namespace devserver::testing;

// Head-to-head under load, in a bounded randomized run: players join and
// leave pools, play, quit, offer and accept draws, report wins the board
// may or may not show, over HTTP and over the room at once, while time
// passes turns and crashes silent matches. The money the service holds
// must always equal what came in, and every match settles exactly once.
class TestMatchMoneyInvariant : public QObject {
    Q_OBJECT
private slots:
    void randomized_concurrent_matches();
};

namespace {

struct Player {
    qint64 id = 0;
    QString token;
};

// Each seat's favourite line, so that fives do happen.
int line_cell(int seat, int step) { return cell(20 + 2 * seat, 20 + step % 6); }

}  // namespace

void TestMatchMoneyInvariant::randomized_concurrent_matches() {
    constexpr int PLAYERS = 10;
    constexpr int ROUNDS = 60;
    constexpr int IN_FLIGHT = 16;
    QRandomGenerator random(20261230);

    ServiceSettings settings;
    settings.room_messages_per_second = 1000;
    ServiceFixture f(settings);
    std::vector<Player> players;
    for (int i = 0; i < PLAYERS; ++i) {
        Player p;
        p.token = f.player(QStringLiteral("p%1@tovi.test").arg(i), 3000 + 500 * i, &p.id);
        players.push_back(p);
    }
    const qint64 brought_in = f.money_brought_in();
    Database &db = f.service().database();
    // Room connections of a few matches, both players each.
    std::map<qint64, std::pair<std::unique_ptr<RoomClient>, std::unique_ptr<RoomClient>>> rooms;

    int statuses_5xx = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<QNetworkReply *> replies;
        for (int i = 0; i < IN_FLIGHT; ++i) {
            const Player &p = players[random.bounded(PLAYERS)];
            const qint64 match = f.service().database()
                                     .scalar("SELECT id FROM matches WHERE status = 'in_progress' AND "
                                             "(player1_id = ? OR player2_id = ?)",
                                             {p.id, p.id})
                                     .toLongLong();
            if (match == 0) {
                switch (random.bounded(4)) {
                case 0:
                    replies.push_back(f.send("POST", QStringLiteral("/matchmaking/leave"), {}, p.token));
                    break;
                case 1:
                    replies.push_back(f.send("GET", QStringLiteral("/matchmaking/status"), {}, p.token));
                    break;
                default:
                    replies.push_back(f.send("POST", QStringLiteral("/matchmaking/join"),
                                             {{"play_price_id", static_cast<int>(1 + random.bounded(3))}},
                                             p.token));
                }
                continue;
            }
            const int seat = db.scalar("SELECT player1_id FROM matches WHERE id = ?", {match}).toLongLong() == p.id
                                 ? 0
                                 : 1;
            const QString path = QStringLiteral("/games/%1/").arg(match);
            const int pick = static_cast<int>(random.bounded(100));
            if (pick < 50) {
                const int target = random.bounded(10) < 7 ? line_cell(seat, static_cast<int>(random.bounded(6)))
                                                          : cell(18 + random.bounded(8), 18 + random.bounded(8));
                replies.push_back(f.send("POST", path + "move", {{"cell_index", target}}, p.token));
            } else if (pick < 60) {
                replies.push_back(f.send("POST", path + "win", {{"winner_id", p.id}}, p.token));
            } else if (pick < 64) {
                replies.push_back(f.send("POST", path + "quit", {}, p.token));
            } else if (pick < 72) {
                replies.push_back(f.send("POST", path + "draw_offer", {}, p.token));
            } else if (pick < 78) {
                replies.push_back(f.send("POST", path + "draw", {}, p.token));
            } else if (pick < 83) {
                replies.push_back(f.send("POST", path + "draw_offer_clear", {}, p.token));
            } else if (pick < 88) {
                replies.push_back(f.send("POST", path + (random.bounded(2) ? "end" : "leave"), {}, p.token));
            } else {
                replies.push_back(f.send("GET", path.chopped(1), {}, p.token));
            }
            // The same player's room, when open, reports at the same time.
            const auto room = rooms.find(match);
            if (room != rooms.end()) {
                RoomClient &client = seat == 0 ? *room->second.first : *room->second.second;
                if (client.is_open()) {
                    if (pick < 50)
                        client.send(QJsonObject{{"type", "move"}, {"cell_index", line_cell(seat, static_cast<int>(random.bounded(6)))}});
                    else if (pick < 60)
                        client.send(QJsonObject{{"type", "win"}, {"winner_id", p.id}});
                    else if (pick < 64)
                        client.send(QJsonObject{{"type", "quit"}});
                    else if (pick < 78)
                        client.send(QJsonObject{{"type", pick < 72 ? "draw_offer" : "draw_accepted"}});
                }
            }
        }
        for (QNetworkReply *reply : replies)
            if (!reply->isFinished())
                QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
        for (QNetworkReply *reply : replies)
            statuses_5xx += ServiceFixture::read(reply).status >= 500 ? 1 : 0;

        // New matches in play get room connections, up to a few at once.
        if (rooms.size() < 4) {
            const qint64 fresh = db.scalar("SELECT MAX(id) FROM matches WHERE status = 'in_progress'").toLongLong();
            if (fresh > 0 && !rooms.count(fresh)) {
                auto connect_seat = [&](int seat) {
                    auto client = std::make_unique<RoomClient>();
                    const qint64 user = db.scalar(seat == 0 ? "SELECT player1_id FROM matches WHERE id = ?"
                                                            : "SELECT player2_id FROM matches WHERE id = ?",
                                                  {fresh})
                                            .toLongLong();
                    const Player &p = *std::find_if(players.begin(), players.end(),
                                                    [&](const Player &q) { return q.id == user; });
                    const QString room =
                        f.get(QStringLiteral("/matchmaking/status"), p.token).json.value("room_name").toString();
                    if (client->open(f.service().base_url(), room))
                        client->join(user);
                    return client;
                };
                rooms.emplace(fresh, std::make_pair(connect_seat(0), connect_seat(1)));
            }
        }
        for (auto it = rooms.begin(); it != rooms.end();)
            it = f.service().matches().is_running(it->first) ? std::next(it) : rooms.erase(it);

        f.clock().advance_seconds(random.bounded(40));
        f.service().sweep();
        QCOMPARE(f.money_held(), brought_in);
        const QString problems = f.ledger_problems();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problems)));
    }
    QCOMPARE(statuses_5xx, 0);

    // Time runs out for everything still in play; every stake comes home.
    f.clock().advance_seconds(3600);
    f.service().sweep();
    f.service().sweep();
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM matches WHERE status = 'in_progress'").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COALESCE(SUM(escrow_cents), 0) FROM matches").toLongLong(), 0);
    QCOMPARE(f.money_held(), brought_in);
    QCOMPARE(f.ledger_problems(), QString());
    const int matches = db.scalar("SELECT COUNT(*) FROM matches").toInt();
    qInfo("%d matches: %d by five, %d quits, %d draws, %d crashes", matches,
          db.scalar("SELECT COUNT(*) FROM matches WHERE end_reason = 'five'").toInt(),
          db.scalar("SELECT COUNT(*) FROM matches WHERE end_reason = 'quit'").toInt(),
          db.scalar("SELECT COUNT(*) FROM matches WHERE end_reason = 'draw'").toInt(),
          db.scalar("SELECT COUNT(*) FROM matches WHERE status = 'crash'").toInt());
    QVERIFY2(matches >= 5, qPrintable(QStringLiteral("only %1 matches").arg(matches)));
    // The endings the run makes every time happened: quits, draws and
    // crashes. A win by five needs one player's moves to land in order
    // between the other's, which the concurrent requests decide afresh on
    // every run, so it is counted above but not required here; the match
    // tests settle a five deterministically.
    for (const char *reason : {"quit", "draw", "inactivity"})
        QVERIFY2(db.scalar("SELECT COUNT(*) FROM matches WHERE end_reason = ?", {QString::fromLatin1(reason)})
                         .toInt() > 0,
                 reason);
    // Exactly once: each match's escrow took two stakes in and paid them
    // out in one settlement (one or two payments per player, no more).
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM (SELECT owner_id FROM ledger WHERE account = 'match_escrow' "
                       "GROUP BY owner_id HAVING SUM(CASE WHEN amount_cents > 0 THEN 1 ELSE 0 END) <> 2 "
                       "OR SUM(CASE WHEN amount_cents < 0 THEN 1 ELSE 0 END) > 4)")
                 .toInt(),
             0);
}

QTEST_MAIN(TestMatchMoneyInvariant)
#include "test_match_money_invariant.moc"
