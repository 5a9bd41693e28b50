/*
 * Plays the ball-sort game through the service's HTTP routes and checks the answers against the
 * balances, the notices and the database. The usual path is a player with a balance and a token, a
 * start that opens or joins a game, a first board fetch that starts that player's clock, and moves
 * or a quit that end their part. Tests move time forward through the fixture's clock and call
 * sweep() for work that no request triggers. Each test builds its own ServiceFixture, so none
 * depends on another having run. The fixture counts money in cents while the JSON answers give
 * coins, so 500 there is 5.0 here.
 */
#include "service_fixture.h"

#include "database.h"
#include "games.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

const QString START = QStringLiteral("/ball-sort/start");

// Game 7 with "move" gives "/ball-sort/game/7/move". The number goes in first and holds no percent
// sign, so the second arg() can fill just the marker left over.
QString game_path(qint64 id, const char *action) {
    return QStringLiteral("/ball-sort/game/%1/%2").arg(id).arg(QLatin1String(action));
}

// Opens a game or joins a waiting one, so callers learn which by comparing ids. A refused start
// has no "game_id" member, which reads as 0, and callers that depend on the start check for that.
// The default stake, id 2, costs 500 cents.
qint64 start_game(ServiceFixture &f, const QString &token, int price_id = 2) {
    const Reply reply = f.post(START, {{"play_price_id", price_id}}, token);
    return reply.json.value("game_id").toInteger();
}

}  // namespace

class TestGames : public QObject {
    Q_OBJECT
private slots:
    void stake_list();
    void start_refusals_data();
    void start_refusals();
    void second_player_joins_the_waiting_game();
    void clock_runs_from_the_first_board_fetch();
    void a_decided_board_tells_the_outcome();
    void illegal_moves_are_refused_with_the_board();
    void someone_elses_game_is_not_found();
    void full_game_is_settled_with_fee_and_notices();
    void equal_times_draw_and_refund();
    void quit_counts_as_the_slowest_time();
    void time_limit_counts_as_quit();
    void undo_rule();
    void practice_opponent_joins_and_finishes();
    void unmatched_finished_game_is_called_off();
    void moves_on_one_game_apply_one_after_the_other();
    void boards_in_play_survive_a_join_and_a_restart();
    void each_game_draws_its_own_board();
    void a_file_from_before_board_seeds_keeps_its_games();
};

void TestGames::stake_list() {
    ServiceFixture f;
    const Reply list = f.get(QStringLiteral("/play-prices?rulo_id=2"));
    QVERIFY(list.success());
    const QJsonArray prices = list.json["play_prices"].toArray();
    QCOMPARE(prices.size(), 5);
    for (const QJsonValue &price : prices) {
        const QJsonObject entry = price.toObject();
        // keys() returns the names sorted, so this comparison is exact: a further member in the
        // entry would fail it as well as a missing one.
        QCOMPARE(entry.keys(), (QStringList{"id", "name", "price"}));
        QVERIFY(entry["price"].toDouble() > 0);
    }
    QCOMPARE(prices[1].toObject()["price"].toDouble(), 5.0);
    // A whole number that names no list is 404, while text or a missing parameter is 400. The list
    // itself is served without a token, unlike the recent games below.
    QCOMPARE(f.get(QStringLiteral("/play-prices?rulo_id=3")).status, 404);
    QCOMPARE(f.get(QStringLiteral("/play-prices?rulo_id=two")).status, 400);
    QCOMPARE(f.get(QStringLiteral("/play-prices")).status, 400);
    QCOMPARE(f.get(QStringLiteral("/ball-sort/recent-games")).status, 401);
}

void TestGames::start_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("with_token");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A stake the player cannot pay is an ordinary answer with status 200 and success false. The
    // rows after it are faulty requests and carry a 4xx status.
    QTest::newRow("stake above balance") << QJsonObject{{"play_price_id", 5}} << true << 200
                                         << QStringLiteral("Insufficient balance for this stake");
    QTest::newRow("unknown stake") << QJsonObject{{"play_price_id", 99}} << true << 404
                                   << QStringLiteral("Unknown stake");
    // Ids are not converted: the text "2" is refused although it spells a known stake, and 2.5 is
    // not rounded.
    QTest::newRow("stake id as text") << QJsonObject{{"play_price_id", "2"}} << true << 400
                                      << QStringLiteral("Member \"play_price_id\" must be a whole number");
    QTest::newRow("fractional id") << QJsonObject{{"play_price_id", 2.5}} << true << 400
                                   << QStringLiteral("Member \"play_price_id\" must be a whole number");
    QTest::newRow("missing id") << QJsonObject{} << true << 400
                                << QStringLiteral("Missing member \"play_price_id\"");
    QTest::newRow("no token") << QJsonObject{{"play_price_id", 2}} << false << 401
                              << QStringLiteral("Sign-in required");
}

void TestGames::start_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(bool, with_token);
    QFETCH(int, status);
    QFETCH(QString, message);
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 1000, &id);
    // The player exists in every row, and just the token is held back, so the 401 row differs from
    // a good request in nothing else.
    const Reply reply = f.post(START, body, with_token ? token : QString());
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.success(), false);
    QCOMPARE(reply.message(), message);
    // A refusal must leave no trace: the balance is still the full 1000 cents and no game row was
    // written.
    QCOMPARE(f.played_cents(id), 1000);
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM games").toInt(), 0);
}

void TestGames::second_player_joins_the_waiting_game() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 2000, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 2000, &b);

    const Reply first = f.post(START, {{"play_price_id", 2}}, ta);
    QVERIFY(first.success());
    QCOMPARE(first.json.value("matched").toBool(), false);
    QCOMPARE(first.json.value("level").toInt(), 1);
    // The stake is taken when the game is opened, before any opponent is there: 2000 less 500.
    QCOMPARE(f.played_cents(a), 1500);

    // The same player never meets themself: a second start opens a new game.
    const Reply again = f.post(START, {{"play_price_id", 2}}, ta);
    QVERIFY(again.json.value("game_id").toInteger() != first.json.value("game_id").toInteger());

    // Another stake does not match either.
    const Reply other_stake = f.post(START, {{"play_price_id", 1}}, tb);
    QCOMPARE(other_stake.json.value("matched").toBool(), false);

    const Reply joined = f.post(START, {{"play_price_id", 2}}, tb);
    QVERIFY(joined.success());
    QCOMPARE(joined.json.value("matched").toBool(), true);
    // Two games of the first player wait at this stake by now, and the newcomer gets the one
    // opened first.
    QCOMPARE(joined.json.value("game_id").toInteger(), first.json.value("game_id").toInteger());
    QCOMPARE(joined.json.value("level").toInt(), first.json.value("level").toInt());
    QCOMPARE(f.played_cents(b), 2000 - 100 - 500);

    // A waiting game staked before a price change is not joined at the new
    // price: the newcomer opens a game of their own.
    const qint64 old_price = start_game(f, ta);
    // The price is changed in the table behind the running service, so the next start must work
    // with the stored price and not with one remembered from before.
    f.service().database().run("UPDATE play_prices SET price_cents = 700 WHERE id = 2").finish();
    const Reply at_new_price = f.post(START, {{"play_price_id", 2}}, tb);
    // No match at all is the stronger check here, since the first player's second game from above
    // also still waits at the old price.
    QCOMPARE(at_new_price.json.value("matched").toBool(), false);
    QVERIFY(at_new_price.json.value("game_id").toInteger() != old_price);
    // The newcomer has paid three stakes by now, 100, 500 and the new 700, which leaves 700 of
    // 2000 cents.
    QCOMPARE(f.played_cents(b), 2000 - 100 - 500 - 700);

    const qint64 game = first.json.value("game_id").toInteger();
    const QJsonObject board_a = f.get(game_path(game, "board"), ta).json.value("game").toObject();
    const QJsonObject board_b = f.get(game_path(game, "board"), tb).json.value("game").toObject();
    // Both players of a game must get the same starting board, or their times could not be
    // compared.
    QCOMPARE(board_a.value("tubes"), board_b.value("tubes"));
    QCOMPARE(board_a.value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(f.ledger_problems(), QString());
}

void TestGames::clock_runs_from_the_first_board_fetch() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 1000);
    const qint64 game = start_game(f, token);
    f.clock().advance_seconds(100);  // waiting before looking costs nothing
    // This fetch is what starts the clock, so it reads 0 although the game is 100 seconds old.
    QCOMPARE(f.get(game_path(game, "board"), token).json["game"].toObject()["elapsed"].toDouble(), 0.0);
    f.clock().advance_seconds(42.5);
    const QJsonObject board = f.get(game_path(game, "board"), token).json["game"].toObject();
    // The second fetch reads the running clock and does not start it again. Half seconds are kept,
    // and 42.5 has an exact binary form.
    QCOMPARE(board.value("elapsed").toDouble(), 42.5);
    QCOMPARE(board.value("finished").toBool(), false);
    // A player's own time stays null until their part has ended, while elapsed is there from the
    // first fetch.
    QVERIFY(board.value("my_time").isNull());
    QCOMPARE(board.value("capacity").toInt(), 4);
}

void TestGames::a_decided_board_tells_the_outcome() {
    ServiceFixture f;
    const QString winner = f.player(QStringLiteral("w@tovi.test"), 1000);
    const QString loser = f.player(QStringLiteral("l@tovi.test"), 1000);
    const qint64 game = play_decided_game(f, winner, loser);
    QVERIFY(game > 0);
    const Reply won = f.get(game_path(game, "board"), winner);
    QCOMPARE(won.json.value("completed").toBool(), true);
    // The outcome is told from the side of whoever asks: the same game reads "win" here and "loss"
    // for the other token below.
    QCOMPARE(won.json.value("result").toString(), QStringLiteral("win"));
    QCOMPARE(won.json.value("your_time").toDouble(), 5.0);
    QCOMPARE(won.json.value("opponent_time").toDouble(), 10.0);
    QVERIFY(won.json.value("winnings").toDouble() > 0.0);
    QCOMPARE(f.get(game_path(game, "board"), loser).json.value("result").toString(), QStringLiteral("loss"));

    // Before the other player is done, the board says nothing of an end.
    const qint64 open = start_game(f, winner, 1);
    // Nobody has joined this game, so solving it ends just the player's own part and leaves the
    // game waiting.
    QVERIFY(solve_game(f, open, winner).json.value("waiting").toBool());
    const Reply waiting = f.get(game_path(open, "board"), winner);
    // The member must be absent, not merely null, while the game is undecided. The player's own
    // board is already marked finished all the same.
    QVERIFY(!waiting.json.contains("result"));
    QCOMPARE(waiting.json.value("game").toObject().value("finished").toBool(), true);
}

void TestGames::illegal_moves_are_refused_with_the_board() {
    ServiceFixture f;
    // 5000 cents pay for ten games at 500, which leaves plenty for the fresh games that the colour
    // check further down may need.
    const QString token = f.player(QStringLiteral("a@tovi.test"), 5000);
    const qint64 game = start_game(f, token);
    const QJsonArray tubes = f.get(game_path(game, "board"), token).json["game"].toObject()["tubes"].toArray();
    // The last tube of a new board is empty, which serves as a source with nothing to take and
    // later as a place to put a ball.
    const int empty = static_cast<int>(tubes.size()) - 1;

    Reply reply = f.post(game_path(game, "move"), {{"from", empty}, {"to", 0}}, token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.success(), false);
    QCOMPARE(reply.message(), QStringLiteral("Empty tube"));
    // A refusal carries the current board, so a client can redraw from it. It must equal the board
    // from before the move.
    QCOMPARE(reply.json["game"].toObject()["tubes"].toArray(), tubes);

    // Level 1 starts with every coloured tube full.
    reply = f.post(game_path(game, "move"), {{"from", 0}, {"to", 1}}, token);
    // The two top colours differ from board to board, so this message holds only because a full
    // target is reported ahead of a colour mismatch.
    QCOMPARE(reply.message(), QStringLiteral("Tube is full"));
    QCOMPARE(reply.json["game"].toObject()["tubes"].toArray(), tubes);

    // Make room in tube 0, then put a top of another colour on tube 0 or
    // on the ball just moved. Every game draws its own board, and on a rare
    // one every top is the same colour: play on in a fresh game then.
    bool mismatch_tried = false;
    // Each further round pays for a new game. Once the balance is used up start_game gives 0, and
    // the check below then ends the test, so the search cannot go on for ever.
    for (qint64 g = game; !mismatch_tried; g = start_game(f, token)) {
        QVERIFY(g != 0);
        reply = f.post(game_path(g, "move"), {{"from", 0}, {"to", empty}}, token);
        QVERIFY(reply.success());
        const QJsonArray now = reply.json["game"].toObject()["tubes"].toArray();
        // Only these two tubes can have room after the move above. Every other target would be
        // refused as full before its colour mattered.
        for (int to : {0, empty}) {
            for (int from = 0; from < empty && !mismatch_tried; ++from) {
                const QJsonArray source = now[from].toArray();
                // The last entry of a tube is its top ball. Pairs with equal tops are passed over
                // because such a move would be legal and would change the board.
                if (from == to || source.isEmpty() || source.last() == now[to].toArray().last())
                    continue;
                reply = f.post(game_path(g, "move"), {{"from", from}, {"to", to}}, token);
                QCOMPARE(reply.message(), QStringLiteral("Colors must match"));
                // The comparison is with the board after the room-making move, not with the first
                // board of the game.
                QCOMPARE(reply.json["game"].toObject()["tubes"].toArray(), now);
                mismatch_tried = true;
            }
        }
    }

    // A tube number outside the board, a number sent as text and a missing body are faulty
    // requests and get 400. The moves refused above were well formed and got 200.
    reply = f.post(game_path(game, "move"), {{"from", 0}, {"to", 99}}, token);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.message(), QStringLiteral("No such tube"));
    reply = f.post(game_path(game, "move"), {{"from", "0"}, {"to", 1}}, token);
    QCOMPARE(reply.status, 400);
    reply = f.call("POST", game_path(game, "move"), {}, token);
    QCOMPARE(reply.status, 400);
}

void TestGames::someone_elses_game_is_not_found() {
    ServiceFixture f;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 1000);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 1000);
    const qint64 game = start_game(f, ta);
    // Each route must give a stranger the same 404 and message as an unknown game, so the answer
    // does not reveal that the game exists.
    for (const char *action : {"board", "move", "undo", "quit"}) {
        // The board is read with GET and the other actions are posted. The QByteArray makes this a
        // comparison of text, where two char pointers would compare addresses.
        const Reply reply = QByteArray(action) == "board"
                                ? f.get(game_path(game, action), tb)
                                : f.post(game_path(game, action), {{"from", 0}, {"to", 1}}, tb);
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.message(), QStringLiteral("Game not found"));
    }
    QCOMPARE(f.get(game_path(game + 1000, "board"), ta).status, 404);
    // In the path a malformed or negative id is simply a game that is not there, so it gets 404,
    // unlike the malformed query parameter of the stake list, which gets 400.
    QCOMPARE(f.get(QStringLiteral("/ball-sort/game/abc/board"), ta).status, 404);
    QCOMPARE(f.get(QStringLiteral("/ball-sort/game/-1/board"), ta).status, 404);
}

void TestGames::full_game_is_settled_with_fee_and_notices() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 1000, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 1000, &b);
    // Taken after both players were funded and before any stake, so it is the sum that the whole
    // game must leave unchanged.
    const qint64 held = f.money_held();
    const qint64 game = start_game(f, ta);
    QCOMPARE(start_game(f, tb), game);

    // Both fetches happen at the same clock reading, so the times later differ only by the
    // advances: 10 seconds for the first player and 10 + 5 = 15 for the second.
    f.get(game_path(game, "board"), ta);
    f.get(game_path(game, "board"), tb);
    f.clock().advance_seconds(10);
    const Reply waiting = solve_game(f, game, ta);
    QVERIFY(waiting.success());
    QCOMPARE(waiting.json.value("waiting").toBool(), true);
    QCOMPARE(waiting.json.value("completed").toBool(), false);
    QCOMPARE(waiting.json["game"].toObject()["my_time"].toDouble(), 10.0);
    QCOMPARE(waiting.json["game"].toObject()["finished"].toBool(), true);

    // Once done, the board is closed to further play.
    const Reply late = f.post(game_path(game, "move"), {{"from", 0}, {"to", 1}}, ta);
    // Moves are refused once the player's own part is over, even though the opponent is still
    // playing.
    QCOMPARE(late.success(), false);
    QCOMPARE(late.message(), QStringLiteral("This game is already over"));
    QCOMPARE(f.get(game_path(game, "board"), ta).json["game"].toObject()["finished"].toBool(), true);

    f.clock().advance_seconds(5);
    const Reply done = solve_game(f, game, tb);
    QVERIFY(done.success());
    // The player who finishes last gets the decision in the answer to the final move; no sweep is
    // needed for it.
    QCOMPARE(done.json.value("completed").toBool(), true);
    QCOMPARE(done.json.value("result").toString(), QStringLiteral("loss"));
    QCOMPARE(done.json.value("your_time").toDouble(), 15.0);
    QCOMPARE(done.json.value("opponent_time").toDouble(), 10.0);
    QCOMPARE(done.json.value("winnings").toDouble(), 0.0);

    // Pot 10 coins, fee 10%: the winner gets 9 on the withdrawable balance.
    QCOMPARE(f.played_cents(a), 500);
    // The stakes make 2 x 500 = 1000 cents, and 100 go to the house. The winnings land on the real
    // balance, so the played balance above shows just the paid stake.
    QCOMPARE(f.real_cents(a), 900);
    QCOMPARE(f.played_cents(b), 500);
    QCOMPARE(f.real_cents(b), 0);
    // The players now hold 500 + 900 + 500 = 1900 of the 2000 cents, so the total only matches
    // because the fee of 100 is counted too.
    QCOMPARE(f.money_held(), held);
    QCOMPARE(f.ledger_problems(), QString());

    const Reply notices_a = f.get(QStringLiteral("/notifications/pending"), ta);
    const QJsonObject notice = notices_a.json["notifications"].toArray().first().toObject();
    QCOMPARE(notice["data"].toObject()["type"].toString(), QStringLiteral("game_result"));
    QCOMPARE(notice["data"].toObject()["game_id"].toInteger(), game);
    // Each player has a notice of their own with the result from their side, as the check on the
    // other player's list below shows.
    QCOMPARE(notice["data"].toObject()["result"].toString(), QStringLiteral("win"));
    const Reply notices_b = f.get(QStringLiteral("/notifications/pending"), tb);
    QCOMPARE(notices_b.json["notifications"].toArray()[0].toObject()["data"].toObject()["result"].toString(), QStringLiteral("loss"));

    const QJsonObject recent = f.get(QStringLiteral("/ball-sort/recent-games"), ta)
                                   .json["games"].toArray().first().toObject();
    QCOMPARE(recent["id"].toInteger(), game);
    QCOMPARE(recent["status"].toString(), QStringLiteral("completed"));
    // The card names players by position, and player 1 is the one who opened the game. It reads
    // the same for both, apart from the addresses.
    QCOMPARE(recent["winner_id"].toInteger(), a);
    QCOMPARE(recent["player1_id"].toInteger(), a);
    QCOMPARE(recent["player2_id"].toInteger(), b);
    QCOMPARE(recent["player1_time"].toDouble(), 10.0);
    QCOMPARE(recent["player2_time"].toDouble(), 15.0);
    QCOMPARE(recent["stake"].toDouble(), 5.0);
    // Each player reads their own address whole and only a mask of the
    // other's.
    QCOMPARE(recent["player1_username"].toString(), QStringLiteral("a@tovi.test"));
    QCOMPARE(recent["player2_username"].toString(), QStringLiteral("b**@tovi.test"));
    const QJsonObject seen_by_b = f.get(QStringLiteral("/ball-sort/recent-games"), tb)
                                      .json["games"].toArray().first().toObject();
    QCOMPARE(seen_by_b["player1_username"].toString(), QStringLiteral("a**@tovi.test"));
    QCOMPARE(seen_by_b["player2_username"].toString(), QStringLiteral("b@tovi.test"));

    const QJsonObject profile = f.get(QStringLiteral("/users/profile"), ta).json;
    QCOMPARE(profile["wins"].toInt(), 1);
    QCOMPARE(profile["total_games"].toInt(), 1);
    // The rate is a percentage, so one win in one game gives 100. The balance below is in coins:
    // 900 cents read as 9.0.
    QCOMPARE(profile["win_rate"].toDouble(), 100.0);
    QCOMPARE(profile["real_balance"].toDouble(), 9.0);
}

void TestGames::equal_times_draw_and_refund() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    // 500 cents are exactly one stake, so the balance falls to 0 at the start and the check for
    // 500 at the end proves that it was returned in full.
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 500, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 500, &b);
    const qint64 game = start_game(f, ta);
    QCOMPARE(start_game(f, tb), game);
    f.get(game_path(game, "board"), ta);
    f.get(game_path(game, "board"), tb);
    // One advance serves both players. Solving takes no time on the fixture's clock, so both end
    // with exactly 20 seconds.
    f.clock().advance_seconds(20);
    QCOMPARE(solve_game(f, game, ta).json.value("waiting").toBool(), true);
    const Reply done = solve_game(f, game, tb);
    QCOMPARE(done.json.value("result").toString(), QStringLiteral("draw"));
    // The returned stake is not a win: it goes back to the played balance and winnings stay 0.
    QCOMPARE(done.json.value("winnings").toDouble(), 0.0);
    QCOMPARE(f.played_cents(a), 500);
    QCOMPARE(f.played_cents(b), 500);
    // A draw is free of the fee, so the house account must not have grown.
    QCOMPARE(f.service().database().scalar("SELECT cents FROM house WHERE name = 'fees'").toInt(), 0);
    // toInt() gives 0 for a null or missing member, so this holds for any form of having no
    // winner.
    QCOMPARE(f.get(QStringLiteral("/ball-sort/recent-games"), ta).json["games"].toArray()[0].toObject()["winner_id"].toInt(), 0);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestGames::quit_counts_as_the_slowest_time() {
    ServiceFixture f;
    qint64 a = 0, b = 0;
    // 600 cents pay for the game at 500 and leave 100 for the second one, at stake 1.
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 600, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 600, &b);
    const qint64 game = start_game(f, ta);
    QCOMPARE(start_game(f, tb), game);
    f.get(game_path(game, "board"), ta);
    const Reply quit = f.post(game_path(game, "quit"), {}, ta);
    QVERIFY(quit.success());
    QCOMPARE(quit.json.value("waiting").toBool(), true);
    // The first quit ended this player's part, so a second one is refused rather than counted
    // again.
    QCOMPARE(f.post(game_path(game, "quit"), {}, ta).success(), false);

    // However slow, a solving opponent beats a quit.
    f.get(game_path(game, "board"), tb);
    // 1700 seconds must stay below the default time limit. Past it the solving player would count
    // as a quitter too, and the game would be a draw.
    f.clock().advance_seconds(1700);
    const Reply done = solve_game(f, game, tb);
    QCOMPARE(done.json.value("result").toString(), QStringLiteral("win"));
    QCOMPARE(done.json.value("winnings").toDouble(), 9.0);
    QCOMPARE(f.real_cents(b), 900);

    // Both quitting is a draw: equal (slowest) times.
    const qint64 second = start_game(f, ta, 1);
    // Checked by itself because two refused starts would both give 0 and pass the comparison that
    // follows.
    QVERIFY(second != 0);
    QCOMPARE(start_game(f, tb, 1), second);
    // Neither player has fetched this board, so quitting has to work before the clock was ever
    // started.
    f.post(game_path(second, "quit"), {}, ta);
    const Reply both = f.post(game_path(second, "quit"), {}, tb);
    QCOMPARE(both.json.value("result").toString(), QStringLiteral("draw"));
    QCOMPARE(f.ledger_problems(), QString());
}

void TestGames::time_limit_counts_as_quit() {
    ServiceSettings settings;
    // A short limit makes the numbers easy to follow: the first player solves at 30 seconds, and
    // the second reaches 60 without finishing.
    settings.time_limit_seconds = 60;
    ServiceFixture f(settings);
    qint64 a = 0, b = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 600, &a);
    const QString tb = f.player(QStringLiteral("b@tovi.test"), 600, &b);
    const qint64 game = start_game(f, ta);
    QCOMPARE(start_game(f, tb), game);
    f.get(game_path(game, "board"), ta);
    f.get(game_path(game, "board"), tb);
    f.clock().advance_seconds(30);
    QCOMPARE(solve_game(f, game, ta).json.value("waiting").toBool(), true);

    // b never finishes: at the limit the move is refused and b has lost.
    f.clock().advance_seconds(30);
    // 30 + 30 is exactly 60, so reaching the limit already counts as over it. This late request
    // itself decides the game, and its refusal carries the result.
    const Reply late = f.post(game_path(game, "move"), {{"from", 0}, {"to", 1}}, tb);
    QCOMPARE(late.success(), false);
    QCOMPARE(late.message(), QStringLiteral("Time is up: counted as the slowest time"));
    QCOMPARE(late.json.value("result").toString(), QStringLiteral("loss"));
    QCOMPARE(f.real_cents(a), 900);

    // The sweep decides the same without any request from the slow player.
    const qint64 second = start_game(f, ta, 1);
    QVERIFY(second != 0);
    QCOMPARE(start_game(f, tb, 1), second);
    // Just the first player looks at this board. The limit must also catch an opponent who never
    // fetched it, or the winner would wait without end.
    f.get(game_path(second, "board"), ta);
    QCOMPARE(solve_game(f, second, ta).json.value("waiting").toBool(), true);
    f.clock().advance_seconds(61);
    QVERIFY(f.service().sweep() >= 1);
    QCOMPARE(f.service().database().scalar("SELECT status FROM games WHERE id = ?", {second}).toString(),
             QStringLiteral("completed"));
    // The second pot is 2 x 100 = 200 cents. Less the fee of 10% it pays 180, on top of the 900
    // from the first game.
    QCOMPARE(f.real_cents(a), 900 + 180);
    // b's next move is refused with the outcome, so b's screen can end.
    const Reply after_sweep = f.post(game_path(second, "move"), {{"from", 0}, {"to", 1}}, tb);
    QCOMPARE(after_sweep.success(), false);
    QCOMPARE(after_sweep.message(), QStringLiteral("This game is already over"));
    QCOMPARE(after_sweep.json.value("completed").toBool(), true);
    QCOMPARE(after_sweep.json.value("result").toString(), QStringLiteral("loss"));
    QCOMPARE(f.ledger_problems(), QString());
}

void TestGames::undo_rule() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 500);
    const qint64 game = start_game(f, token);
    const QJsonObject start = f.get(game_path(game, "board"), token).json["game"].toObject();
    QCOMPARE(start["can_undo"].toBool(), false);
    QCOMPARE(f.post(game_path(game, "undo"), {}, token).message(), QStringLiteral("Nothing to undo"));

    // Shuttle the top run between the two empty tubes: always legal.
    const int n = static_cast<int>(start["tubes"].toArray().size());
    // The last tube is empty at the start and each undo below restores that board, so the same
    // move from tube 0 is legal in every round.
    int from = 0, to = n - 1;
    for (int undo = 0; undo < Games::UNDO_LIMIT; ++undo) {
        const Reply moved = f.post(game_path(game, "move"), {{"from", from}, {"to", to}}, token);
        QVERIFY2(moved.success(), qPrintable(moved.message()));
        QCOMPARE(moved.json["game"].toObject()["can_undo"].toBool(), true);
        const Reply undone = f.post(game_path(game, "undo"), {}, token);
        QVERIFY(undone.success());
        // The whole board is compared with the starting one, so the undo must put back everything
        // the move took.
        QCOMPARE(undone.json["game"].toObject()["tubes"], start["tubes"]);
        // Counts down to 0 over the loop: the first round leaves UNDO_LIMIT - 1, and the last one
        // has undo equal to UNDO_LIMIT - 1.
        QCOMPARE(undone.json["game"].toObject()["undos_left"].toInt(), Games::UNDO_LIMIT - undo - 1);
    }
    const Reply moved = f.post(game_path(game, "move"), {{"from", from}, {"to", to}}, token);
    // There is a move to take back here, but the undos belong to the game as a whole and new moves
    // do not renew them.
    QCOMPARE(moved.json["game"].toObject()["can_undo"].toBool(), false);
    const Reply refused = f.post(game_path(game, "undo"), {}, token);
    QCOMPARE(refused.success(), false);
    QCOMPARE(refused.message(), QStringLiteral("No undos left"));
    // The refused undo must leave the last move in place, so the comparison is with the board
    // after it and not with the start.
    QCOMPARE(refused.json["game"].toObject()["tubes"], moved.json["game"].toObject()["tubes"]);
}

void TestGames::practice_opponent_joins_and_finishes() {
    ServiceSettings settings;
    settings.practice_opponent_seconds = 30;
    ServiceFixture f(settings);
    qint64 a = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 500, &a);
    // Only the difference is compared at the end, so any money brought in for the practice
    // opponent's side cancels out.
    const qint64 held_before = f.money_held() - f.money_brought_in();
    const qint64 game = start_game(f, ta);
    f.clock().advance_seconds(29);
    f.service().sweep();
    // One second short of the set time the sweep must not match the game yet. This fetch also
    // starts the player's clock, at 29 seconds.
    QCOMPARE(f.get(game_path(game, "board"), ta).json["game"].toObject()["matched"].toBool(), false);
    // This brings the wait to exactly 30 seconds, which is already enough for the practice
    // opponent to join.
    f.clock().advance_seconds(1);
    f.service().sweep();
    QCOMPARE(f.get(game_path(game, "board"), ta).json["game"].toObject()["status"].toString(),
             QStringLiteral("in_progress"));
    const QJsonObject card = f.get(QStringLiteral("/ball-sort/recent-games"), ta).json["games"].toArray()[0].toObject();
    QVERIFY(card["player2_username"].toString().contains(QStringLiteral("Practice")));

    // The practice opponent finishes within its plausible time.
    f.clock().advance_seconds(10 * 60);
    f.service().sweep();
    // The clock has run since the fetch at 29 seconds, so the player's time is 1 + 600 = 601
    // seconds. That is far above the opponent's bound of 120 checked below, which makes the loss
    // certain.
    const Reply done = solve_game(f, game, ta);
    QCOMPARE(done.json.value("completed").toBool(), true);
    QCOMPARE(done.json.value("result").toString(), QStringLiteral("loss"));
    QVERIFY(done.json.value("opponent_time").toDouble() > 5.0);
    QVERIFY(done.json.value("opponent_time").toDouble() < 120.0);
    QCOMPARE(f.money_held() - f.money_brought_in(), held_before);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestGames::unmatched_finished_game_is_called_off() {
    ServiceSettings settings;
    settings.match_timeout_seconds = 120;
    ServiceFixture f(settings);
    qint64 a = 0;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 500, &a);
    const qint64 game = start_game(f, ta);
    // The player solves the board while nobody has joined, so there is no second time to decide
    // the game by.
    QCOMPARE(solve_game(f, game, ta).json.value("waiting").toBool(), true);
    QCOMPARE(f.played_cents(a), 0);
    // One second past the timeout of 120. The sweep below, and no request, then calls the game
    // off.
    f.clock().advance_seconds(121);
    f.service().sweep();
    // The whole stake comes back, with no fee taken: 0 becomes 500 again.
    QCOMPARE(f.played_cents(a), 500);
    const QJsonObject card = f.get(QStringLiteral("/ball-sort/recent-games"), ta).json["games"].toArray()[0].toObject();
    QCOMPARE(card["status"].toString(), QStringLiteral("cancelled"));
    const QJsonObject notice = f.get(QStringLiteral("/notifications/pending"), ta).json["notifications"].toArray()[0].toObject();
    // The notice has its own word for this case, apart from the "draw" of two players with equal
    // times.
    QCOMPARE(notice["data"].toObject()["result"].toString(), QStringLiteral("refunded"));
    QCOMPARE(f.ledger_problems(), QString());
}

void TestGames::moves_on_one_game_apply_one_after_the_other() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 500);
    const qint64 game = start_game(f, token);
    const QJsonObject start = f.get(game_path(game, "board"), token).json["game"].toObject();
    const int n = static_cast<int>(start["tubes"].toArray().size());
    // Many shuttle moves sent at once over parallel connections: applied one
    // after the other, so every accepted move counts once and no ball is
    // lost or doubled, whatever order they arrive in.
    constexpr int COUNT = 24;
    std::vector<QNetworkReply *> replies;
    // The requests are all handed over before the first answer is awaited, so that they can
    // overlap. Even and odd ones ask for opposite directions between the last two tubes.
    for (int i = 0; i < COUNT; ++i)
        replies.push_back(f.send("POST", game_path(game, "move"),
                                 {{"from", i % 2 == 0 ? n - 2 : n - 1}, {"to", i % 2 == 0 ? n - 1 : n - 2}},
                                 token));
    // A reply may finish while an earlier one is awaited. It has to be skipped, because a spy set
    // up after the signal would wait the full 20 seconds and fail.
    for (QNetworkReply *reply : replies)
        if (!reply->isFinished())
            QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
    int accepted = 0;
    for (QNetworkReply *reply : replies) {
        const Reply r = ServiceFixture::read(reply);
        // An accepted and a refused move both answer 200. Only a request that failed otherwise,
        // such as by a server error, would show here.
        QCOMPARE(r.status, 200);
        accepted += r.success() ? 1 : 0;
    }
    const QJsonObject after = f.get(game_path(game, "board"), token).json["game"].toObject();
    // The stored count must equal the moves that were answered with success: a lost update would
    // make it smaller, and counting a refusal would make it larger.
    QCOMPARE(after["moves"].toInt(), accepted);
    // Balls are neither lost nor duplicated whatever the order.
    int balls = 0;
    // Moves shift balls between tubes, so the sum over all tubes is what must stay the same.
    for (const QJsonValue &tube : after["tubes"].toArray())
        balls += static_cast<int>(tube.toArray().size());
    int start_balls = 0;
    for (const QJsonValue &tube : start["tubes"].toArray())
        start_balls += static_cast<int>(tube.toArray().size());
    QCOMPARE(balls, start_balls);
}

void TestGames::boards_in_play_survive_a_join_and_a_restart() {
    QTemporaryDir dir;
    ServiceSettings settings;
    // Both services open this file in turn. The directory object is declared first and so outlives
    // them; it removes the file when the test ends.
    settings.db_path = dir.filePath(QStringLiteral("service.sqlite"));
    QJsonArray after_moves;
    qint64 game = 0;
    {
        // The inner scope ends this service before the next one opens the file. The expected board
        // and the game id live outside it for that reason.
        ServiceFixture f(settings);
        const QString ta = f.player(QStringLiteral("a@tovi.test"), 500);
        const QString tb = f.player(QStringLiteral("b@tovi.test"), 500);
        game = start_game(f, ta);
        const int n = static_cast<int>(f.get(game_path(game, "board"), ta).json["game"].toObject()["tubes"].toArray().size());
        // The moves here go from tube 0 to the last tube, on to the one before it and back again.
        // Each lands on an empty tube, so they are legal on any drawn board.
        QVERIFY(f.post(game_path(game, "move"), {{"from", 0}, {"to", n - 1}}, ta).success());
        after_moves = f.post(game_path(game, "move"), {{"from", n - 1}, {"to", n - 2}}, ta)
                          .json["game"].toObject()["tubes"].toArray();
        // The opponent joining rewrites the game: the board in play stays.
        QCOMPARE(start_game(f, tb), game);
        QCOMPARE(f.get(game_path(game, "board"), ta).json["game"].toObject()["tubes"].toArray(), after_moves);
        // A further move after the join shows that the game can still be played on, not just
        // displayed.
        QVERIFY(f.post(game_path(game, "move"), {{"from", n - 2}, {"to", n - 1}}, ta).success());
        after_moves = f.get(game_path(game, "board"), ta).json["game"].toObject()["tubes"].toArray();
    }
    // A new service on the same file shows the board as it was left.
    ServiceFixture again(settings);
    // The first token went out of scope with the first service, so the player signs in again. The
    // account itself must therefore have been kept in the file as well.
    const QString ta = again.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "secret-pass"}})
                           .json["token"].toString();
    const QJsonObject board = again.get(game_path(game, "board"), ta).json["game"].toObject();
    QCOMPARE(board["tubes"].toArray(), after_moves);
    // The count is kept along with the tubes: two moves before the opponent joined and one after.
    QCOMPARE(board["moves"].toInt(), 3);
}

// A board seen in one game, or kept by quitting it, says nothing about the
// next game at the same level.
void TestGames::each_game_draws_its_own_board() {
    ServiceFixture f;
    const QString ta = f.player(QStringLiteral("a@tovi.test"), 5000);
    QSet<QString> boards;
    // Four games at 500 cents fit well into the balance of 5000. The player is alone here, so each
    // start opens a new game instead of joining one.
    for (int i = 0; i < 4; ++i) {
        const qint64 game = start_game(f, ta);
        const QJsonObject board = f.get(game_path(game, "board"), ta).json["game"].toObject();
        // The compact JSON text serves as the key, so two boards count as the same only if every
        // tube matches in order.
        boards.insert(QString::fromUtf8(QJsonDocument(board["tubes"].toArray()).toJson(QJsonDocument::Compact)));
    }
    // Two random boards may happen to be alike, so the test asks for more than one different board
    // and not for four.
    QVERIFY2(boards.size() > 1, "four games at one level all had the same board");
}

// A database written before games carried their own board: its game plays
// on with the board it had, and new games draw theirs.
void TestGames::a_file_from_before_board_seeds_keeps_its_games() {
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("service.sqlite"));
    qint64 game = 0;
    QJsonArray tubes;
    {
        ServiceFixture f(settings);
        const QString ta = f.player(QStringLiteral("a@tovi.test"), 1000);
        game = start_game(f, ta);
        // The board is noted while the file still has its present layout; it is what the reopened
        // game must show.
        tubes = f.get(game_path(game, "board"), ta).json["game"].toObject()["tubes"].toArray();
    }
    {
        // The old layout: the same tables without the seed column.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(settings.db_path);
        QVERIFY(old.open());
        QSqlQuery drop(old);
        QVERIFY2(drop.exec(QStringLiteral("ALTER TABLE games DROP COLUMN board_seed")),
                 qPrintable(drop.lastError().text()));
        // The statement is released before the connection closes, so that nothing holds the file
        // when the next service opens it.
        drop.finish();
        old.close();
    }
    // Stands outside the block because Qt wants no QSqlDatabase or QSqlQuery on a connection left
    // alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    ServiceFixture again(settings);
    const QString ta = again.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "secret-pass"}})
                           .json["token"].toString();
    // The game must show its old tubes although its seed is no longer in the file.
    QCOMPARE(again.get(game_path(game, "board"), ta).json["game"].toObject()["tubes"].toArray(), tubes);
    const qint64 next = start_game(again, ta);
    // 500 of the 1000 cents are left for this start. It must open a new game with a higher id,
    // since a player does not join their own waiting game.
    QVERIFY(next > game);
    // The query can succeed only if opening the file put the missing column back. A new game gets
    // a seed above 0, while the old row reads 0, which tells the two kinds apart.
    QVERIFY(again.service().database().scalar("SELECT board_seed FROM games WHERE id = ?", {next}).toLongLong() > 0);
    QCOMPARE(again.service().database().scalar("SELECT board_seed FROM games WHERE id = ?", {game}).toLongLong(), 0);
}

// Supplies main() with an application object, which the network replies the tests wait for need
// for their event loop.
QTEST_MAIN(TestGames)
#include "test_games.moc"
