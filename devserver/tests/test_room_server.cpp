/*
 * Plays matches through the room's WebSocket with real clients, beside the HTTP calls that act on
 * the same matches. A test pairs two players, opens a room connection under a player's own room
 * name and joins with that player's id; after that, moves and draw messages go in, and snapshots,
 * endings and errors come out. Tests wait for the snapshot of one move before sending the next,
 * because the turn must have passed first. Results are checked against the match record and the
 * money in the ledger.
 */
#include "match_fixture.h"
#include "room_client.h"
#include "service_fixture.h"

#include "database.h"
#include "public_identity.h"
#include "room_server.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace devserver;
using namespace devserver::testing;

namespace {

QJsonObject move_message(int cell_index, qint64 claimed_player) {
    // The client's own move message, with a board and ids the room ignores.
    QJsonArray board;
    // The board has 50 rows of 50 cells, so cell 1275 gives row 25 and column 25 below. The symbol
    // is 2 even when O sends the message, and O's stones still count as 1.
    for (int i = 0; i < 2500; ++i)
        board.append(QString());
    return QJsonObject{{"type", "move"},     {"cell_index", cell_index}, {"row", cell_index / 50},
                       {"col", cell_index % 50}, {"symbol", 2},          {"board_state", board},
                       {"player_id", claimed_player}};
}

// Snapshots are told apart by their players member; the other messages looked for in these tests
// are known by their type.
bool is_snapshot(const QJsonObject &m) { return m.contains("players"); }
bool is_ending(const QJsonObject &m) { return m.value("type") == QLatin1String("game_ended"); }

// Stands in for the disk: syncs (on the service's syncing thread) wait
// while the test holds the gate.
class SyncGate {
public:
    bool sync() {
        std::unique_lock lock(mutex_);
        // The predicate is tested under the lock before waiting, so a release that comes before
        // the sync is not missed, and a spurious wake-up does not let it through.
        changed_.wait(lock, [this] { return open_; });
        return true;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void release() {
        {
            // The inner block gives up the mutex before notifying, so a woken sync does not run
            // straight into a lock still held here.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_, as the test and the syncing thread both use it. It starts open so that
    // pairing and the early moves can commit before a test calls hold().
    bool open_ = true;
};

// The entry of `user` in a snapshot's players.
QJsonObject player_entry(const QJsonObject &snapshot, qint64 user) {
    // The entries are searched by their userId value and not by their key. A user who is not in
    // the snapshot gives an empty object, whose members then read as zero or false.
    const QJsonObject players = snapshot.value("players").toObject();
    for (auto it = players.begin(); it != players.end(); ++it)
        if (it.value().toObject().value("userId").toInteger() == user)
            return it.value().toObject();
    return QJsonObject();
}

}  // namespace

class TestRoomServer : public QObject {
    Q_OBJECT
private slots:
    void a_match_played_through_the_room_settles_once();
    void room_and_http_act_on_one_match();
    void a_snapshot_shows_the_match_as_the_record_has_it();
    void a_result_is_told_once_on_disk_while_other_matches_play_on();
    void room_names_admit_their_own_player_only_data();
    void room_names_admit_their_own_player_only();
    void draw_offer_and_answer_through_the_room();
    void oversized_message_closes_the_connection_without_harm();
    void a_flood_of_messages_closes_the_connection();
    void a_connection_that_never_joins_is_closed();
    void the_turn_timeout_is_announced();
    void http_keeps_working_beside_the_room();
};

void TestRoomServer::a_match_played_through_the_room_settles_once() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("room"), 5000, 2, false);
    RoomClient x, o;
    QVERIFY(x.open(f.service().base_url(), m.x_room));
    QVERIFY(o.open(f.service().base_url(), m.o_room));
    QVERIFY(x.join(m.x_id));
    QVERIFY(o.join(m.o_id));

    // The oldest message is X's first snapshot. It fixes the symbols: X is 2, O is 1, and X has
    // the first turn.
    const QJsonObject first = x.received().front();
    QCOMPARE(player_entry(first, m.x_id).value("symbol").toInt(), 2);
    QCOMPARE(player_entry(first, m.o_id).value("symbol").toInt(), 1);
    QCOMPARE(first.value("currentTurnSymbol").toInt(), 2);

    // Taken once the match is paired, so the only change expected by the end is the payout.
    const qint64 x_real = f.real_cents(m.x_id);
    int filled = 0;
    for (int i = 0; i < 5; ++i) {
        // The message claims O's id although X sends it. The move must still count as X's, since
        // the connection says who is playing and not the message.
        x.send(move_message(cell(20, 20 + i), m.o_id));
        ++filled;
        const QJsonObject seen = o.wait_for_board(filled);
        QVERIFY2(!seen.isEmpty(), "O sees X's move");
        // X's fifth stone is the ninth on the board and completes the row, so O gets no answering
        // move.
        if (i == 4)
            break;
        QCOMPARE(player_entry(seen, m.o_id).value("isMyTurn").toBool(), true);
        o.send(move_message(cell(30, 20 + i), m.o_id));
        ++filled;
        QVERIFY(!x.wait_for_board(filled).isEmpty());
    }
    // The fifth X ends the match for both, with no report from anyone.
    for (RoomClient *client : {&x, &o}) {
        const QJsonObject ended = client->wait_for(
            [](const QJsonObject &msg) { return msg.value("type") == QLatin1String("game_ended"); });
        QCOMPARE(ended.value("winnerId").toInteger(), m.x_id);
    }
    // No waiting here: the snapshot with the finished state must be among the messages O already
    // has.
    const auto final_state = std::find_if(o.received().begin(), o.received().end(), [](const QJsonObject &msg) {
        return msg.value("gameStatus") == QLatin1String("finished");
    });
    QVERIFY(final_state != o.received().end());
    QCOMPARE(final_state->value("winnerId").toInteger(), m.x_id);
    // No symbol has the turn once the match is over.
    QCOMPARE(final_state->value("currentTurnSymbol").toInt(), 0);

    // Both clients' own reports come after, over the room and over HTTP.
    x.send(QJsonObject{{"type", "win"}, {"winner_id", m.x_id}});
    // X's own report is accepted with 200, but the balance below shows that it does not pay a
    // second time.
    QCOMPARE(f.post(m.path("win"), {{"winner_id", m.x_id}}, m.x_token).status, 200);
    // The match is already settled, so O's quit is answered with an error and cannot turn the
    // result around.
    o.send(QJsonObject{{"type", "quit"}, {"user_id", m.o_id}, {"with_draw_offer", false}});
    QVERIFY(!o.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("error"); })
                 .isEmpty());
    // The winner gets both stakes less a tenth of the pot. With stakes of 1000 cents the pot is
    // 2000, the fee 200, and X gains 1800.
    const qint64 pot = 2 * m.stake_cents;
    QCOMPARE(f.real_cents(m.x_id), x_real + pot - pot / 10);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestRoomServer::room_and_http_act_on_one_match() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("both"));
    // Just X has a room connection. O's side goes through HTTP, which shows that a match needs
    // neither player to be in the room.
    RoomClient x;
    QVERIFY(x.open(f.service().base_url(), m.x_room));
    QVERIFY(x.join(m.x_id));
    // O moves over HTTP only; X sees it in the room.
    QCOMPARE(http_move(f, m, m.x_id, cell(0, 0)), 200);
    QVERIFY(!x.wait_for_board(1).isEmpty());
    QCOMPARE(http_move(f, m, m.o_id, cell(1, 1)), 200);
    const QJsonObject seen = x.wait_for_board(2);
    // O's stone shows as symbol 1 in the room although it was placed over HTTP.
    QCOMPARE(seen.value("board").toObject().value(QString::number(cell(1, 1))).toInt(), 1);
    QCOMPARE(player_entry(seen, m.x_id).value("isMyTurn").toBool(), true);
    // X's room move is the same one the HTTP call then repeats.
    x.send(move_message(cell(2, 2), m.x_id));
    QVERIFY(!x.wait_for_board(3).isEmpty());
    // Repeating a move that already stands is answered as done, not refused. The count stays at
    // three, so a client that sends the same move both ways places one stone.
    const Reply again = f.post(m.path("move"), {{"cell_index", cell(2, 2)}}, m.x_token);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json.value("already_placed").toBool(), true);
    QCOMPARE(record(f, m, m.o_id).value("moves").toInt(), 3);
    // Out of turn over the room: refused with the service's state.
    x.send(move_message(cell(3, 3), m.x_id));
    QVERIFY(!x.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("error"); })
                 .isEmpty());
    // The count is read from the record again, because an error message alone would not prove that
    // the stone was left out.
    QCOMPARE(record(f, m, m.o_id).value("moves").toInt(), 3);
}

void TestRoomServer::a_snapshot_shows_the_match_as_the_record_has_it() {
    ServiceFixture f;
    // Names a message must escape, masked as every public name is.
    const QString prefix = QStringLiteral("\"\\é");
    const PairedMatch m = pair_players(f, prefix);
    RoomClient x, o;
    QVERIFY(x.open(f.service().base_url(), m.x_room) && x.join(m.x_id));
    QVERIFY(o.open(f.service().base_url(), m.o_room) && o.join(m.o_id));
    // The cells include two opposite corners of the board, so a slip at the first or last index
    // would show. X has three and O two, which leaves O to move in the last snapshot.
    const std::vector<int> x_cells{cell(0, 0), cell(49, 49), cell(25, 1)};
    const std::vector<int> o_cells{cell(0, 1), cell(12, 40)};
    QJsonObject seen;
    for (size_t i = 0; i < x_cells.size(); ++i) {
        x.send(move_message(x_cells[i], m.x_id));
        // Before X's move number i, counted from 0, there are 2 * i stones on the board; with it
        // there are 2 * i + 1. For i = 2 that is the fifth and last.
        seen = o.wait_for_board(int(2 * i + 1));
        QVERIFY(!seen.isEmpty());
        if (i < o_cells.size()) {
            o.send(move_message(o_cells[i], m.o_id));
            QVERIFY(!x.wait_for_board(int(2 * i + 2)).isEmpty());
        }
    }
    const QJsonObject game = record(f, m, m.o_id);
    // The record lists the whole board with 0 for an empty cell, while the snapshot names just the
    // filled ones by index, so the two are matched cell by cell.
    const QJsonArray stored = game.value("board_state").toArray();
    const QJsonObject board = seen.value("board").toObject();
    int filled = 0;
    for (int i = 0; i < stored.size(); ++i) {
        if (stored.at(i).toInt() == 0)
            continue;
        ++filled;
        QCOMPARE(board.value(QString::number(i)).toInt(), stored.at(i).toInt());
    }
    // The loop proves that no stored stone is missing from the snapshot; equal sizes prove that
    // the snapshot has none extra.
    QCOMPARE(board.size(), filled);
    QCOMPARE(seen.value("lastMove").toInt(), x_cells.back());
    QCOMPARE(seen.value("currentTurnSymbol").toInt(), 1);
    QCOMPARE(seen.value("gameStatus").toString(), QStringLiteral("playing"));
    // While the match runs the member is left out altogether, so a client cannot mistake a zero
    // for a draw.
    QVERIFY(!seen.contains("winnerId"));
    const QJsonObject x_entry = player_entry(seen, m.x_id);
    const QJsonObject o_entry = player_entry(seen, m.o_id);
    QCOMPARE(x_entry.value("username").toString(), masked_email(prefix + QStringLiteral("-x@tovi.test")));
    QCOMPARE(o_entry.value("username").toString(), masked_email(prefix + QStringLiteral("-o@tovi.test")));
    QCOMPARE(x_entry.value("symbol").toInt(), 2);
    QCOMPARE(o_entry.value("isMyTurn").toBool(), true);
    QCOMPARE(x_entry.value("isMyTurn").toBool(), false);
    // The clock of the player to move runs; the other's waits full.
    QCOMPARE(x_entry.value("timeRemaining").toDouble(), double(f.service().settings().match_turn_seconds));
    QVERIFY(o_entry.value("timeRemaining").isDouble());
    QVERIFY(o_entry.value("timeRemaining").toDouble() <= f.service().settings().match_turn_seconds);
    QVERIFY(o_entry.value("timeRemaining").toDouble() > 0);
}

void TestRoomServer::a_result_is_told_once_on_disk_while_other_matches_play_on() {
    // Declared before the service, which calls it from its syncing thread, so that it outlives the
    // service.
    SyncGate gate;
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("room.sqlite"));
    ServiceFixture f(settings);
    f.service().database().set_sync_function([&gate] { return gate.sync(); });
    // A failed check leaves the test early. Without this release the syncing thread would still be
    // waiting at the gate while the service is torn down. The guard is declared after the service
    // and so runs before its destructor.
    const auto let_go = qScopeGuard([&gate] { gate.release(); });
    const PairedMatch a = pair_players(f, QStringLiteral("held"));
    const PairedMatch b = pair_players(f, QStringLiteral("other"));
    RoomClient ax, ao, bx, bo;
    QVERIFY(ax.open(f.service().base_url(), a.x_room) && ax.join(a.x_id));
    QVERIFY(ao.open(f.service().base_url(), a.o_room) && ao.join(a.o_id));
    QVERIFY(bx.open(f.service().base_url(), b.x_room) && bx.join(b.x_id));
    QVERIFY(bo.open(f.service().base_url(), b.o_room) && bo.join(b.o_id));
    // Four stones each, eight in all, leave X one short of a row. The gate is still open, so these
    // moves are not held up.
    for (int i = 0; i < 4; ++i) {
        ax.send(move_message(cell(5, 10 + i), a.x_id));
        QVERIFY(!ao.wait_for_board(2 * i + 1).isEmpty());
        ao.send(move_message(cell(7, 10 + i), a.o_id));
        QVERIFY(!ax.wait_for_board(2 * i + 2).isEmpty());
    }
    const qint64 x_real = f.real_cents(a.x_id);

    // The fifth settles match A; its commit waits for the disk.
    gate.hold();
    ax.send(move_message(cell(5, 14), a.x_id));
    // The match stops running as soon as the win is settled in memory, before the commit is on
    // disk. Waiting for it makes sure that the result exists and is being held back when the
    // checks below look for it.
    QTRY_COMPARE_WITH_TIMEOUT(f.service().matches().is_running(a.id), false, 10'000);
    // Match B plays on meanwhile: a move tells nothing that waits for the disk.
    bx.send(move_message(cell(20, 20), b.x_id));
    QVERIFY(!bo.wait_for_board(1).isEmpty());
    // A refusal in A would tell the result too: it waits as well.
    ao.send(move_message(cell(30, 30), a.o_id));
    // The player who moved gets the snapshot as well, not just the opponent.
    QVERIFY(!bx.wait_for_board(1).isEmpty());
    // While the sync is held, neither player may see the ending, a finished snapshot or an error.
    // A crash at this point could lose the commit, and the players would have been told a result
    // that no longer exists.
    for (const RoomClient *client : {&ax, &ao}) {
        QVERIFY(std::none_of(client->received().begin(), client->received().end(), is_ending));
        QVERIFY(std::none_of(client->received().begin(), client->received().end(), [](const QJsonObject &m) {
            return m.value("gameStatus") == QLatin1String("finished") || m.value("type") == QLatin1String("error");
        }));
    }

    // On disk: both players hear of the result, the refused move of its reason.
    gate.release();
    for (RoomClient *client : {&ax, &ao})
        QCOMPARE(client->wait_for(is_ending).value("winnerId").toInteger(), a.x_id);
    // The order of the error and the ending is not fixed here, so O's whole list of messages is
    // searched.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(ao.received().begin(), ao.received().end(),
                                         [](const QJsonObject &m) { return m.value("type") == QLatin1String("error"); }),
                             10'000);
    // Same sum as for any win: both stakes less a tenth. Holding up the sync must not change it or
    // pay it twice.
    const qint64 pot = 2 * a.stake_cents;
    QCOMPARE(f.real_cents(a.x_id), x_real + pot - pot / 10);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestRoomServer::room_names_admit_their_own_player_only_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("made-up name") << QStringLiteral("made-up");
    QTest::newRow("name of the right length") << QStringLiteral("lookalike");
    QTest::newRow("other player's id in the join") << QStringLiteral("foreign-join");
    QTest::newRow("own id as text still the other's room") << QStringLiteral("swapped");
}

void TestRoomServer::room_names_admit_their_own_player_only() {
    QFETCH(QString, which);
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("auth"));
    RoomClient intruder;
    // Names that belong to no match fail at the handshake, before a peer is counted. A real name
    // lets the connection open, and the refusal comes at the join, when the claimed id is compared
    // with the room's owner.
    if (which == QLatin1String("made-up") || which == QLatin1String("lookalike")) {
        // The second kind of name has the length of a true one, so a check on length alone would
        // let it in.
        const QString name = which == QLatin1String("made-up") ? QStringLiteral("room7")
                                                                : QString(m.x_room.size(), QLatin1Char('A'));
        QVERIFY(!intruder.open(f.service().base_url(), name));
        QCOMPARE(f.service().rooms().peer_count(), 0);
    } else {
        // O holds X's room name (learned somehow) and joins as O, or X's
        // room name is used with X's id in the wrong room.
        const QString room = which == QLatin1String("foreign-join") ? m.x_room : m.o_room;
        // Both cases pair a real room with the real id of the opponent: O's id in X's room, or X's
        // id in O's room.
        const qint64 claimed = which == QLatin1String("foreign-join") ? m.o_id : m.x_id;
        QVERIFY(intruder.open(f.service().base_url(), room));
        // The join is sent by hand, because it is meant to end in a close and not in a snapshot.
        intruder.send(QJsonObject{{"userId", claimed}, {"username", "x"}});
        QVERIFY(intruder.wait_closed());
        QCOMPARE(intruder.close_code(), int(QWebSocketProtocol::CloseCodePolicyViolated));
        // The close must come before any snapshot, or the board and the players would leak to
        // someone who was not let in.
        QVERIFY(std::none_of(intruder.received().begin(), intruder.received().end(), is_snapshot));
    }
    // Nothing an intruder sent moved anything.
    QCOMPARE(record(f, m, m.x_id).value("moves").toInt(), 0);
    QCOMPARE(record(f, m, m.x_id).value("status").toString(), QStringLiteral("in_progress"));
}

void TestRoomServer::draw_offer_and_answer_through_the_room() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("rdraw"));
    RoomClient x, o;
    QVERIFY(x.open(f.service().base_url(), m.x_room) && x.join(m.x_id));
    QVERIFY(o.open(f.service().base_url(), m.o_room) && o.join(m.o_id));
    // Accepting before any offer does nothing.
    o.send(QJsonObject{{"type", "draw_accepted"}});
    QVERIFY(!o.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("error"); })
                 .isEmpty());
    // X names O as the one who offers. The message O receives carries X's id, so the sender is
    // filled in from the connection.
    x.send(QJsonObject{{"type", "draw_offer"}, {"from_user_id", m.o_id}});
    const QJsonObject offer =
        o.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("draw_offer"); });
    QCOMPARE(offer.value("from_user_id").toInteger(), m.x_id);
    o.send(QJsonObject{{"type", "draw_declined"}});
    QVERIFY(!x.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("draw_declined"); })
                 .isEmpty());
    // Declining clears the pending offer, which leaves room for the next one, this time from O.
    QCOMPARE(record(f, m, m.o_id).value("draw_offer_pending").toBool(), false);
    o.send(QJsonObject{{"type", "draw_offer"}, {"from_user_id", m.o_id}});
    QVERIFY(!x.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("draw_offer"); })
                 .isEmpty());
    x.send(QJsonObject{{"type", "draw_accepted"}});
    const QJsonObject ended =
        o.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("game_ended"); });
    // A draw is told as winner 0. The default of -1 keeps a missing winnerId from passing as a
    // draw.
    QCOMPARE(ended.value("winnerId").toInteger(-1), 0);
    // In a draw a player gets the stake back less five percent. A stake of 1000 cents returns 950,
    // so 5000 becomes 4950.
    const qint64 back = m.stake_cents - m.stake_cents * 5 / 100;
    QCOMPARE(f.played_cents(m.x_id), 5000 - m.stake_cents + back);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestRoomServer::oversized_message_closes_the_connection_without_harm() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("big"));
    RoomClient x, o;
    QVERIFY(x.open(f.service().base_url(), m.x_room) && x.join(m.x_id));
    QVERIFY(o.open(f.service().base_url(), m.o_room) && o.join(m.o_id));
    // The move in it is valid, and the padding alone is as long as the limit, so the size is the
    // one reason to refuse it. Had it been read, the record would show one move.
    QJsonObject huge = move_message(cell(5, 5), m.x_id);
    huge.insert("padding", QString(RoomServer::MAX_MESSAGE_BYTES, QLatin1Char('x')));
    x.send(huge);
    QVERIFY(x.wait_closed());
    // The other player's room, the match and the service carry on.
    QCOMPARE(record(f, m, m.x_id).value("moves").toInt(), 0);
    QVERIFY(o.is_open());
    // X's connection is gone, but the seat in the match is not: the same move goes through over
    // HTTP and reaches O's room.
    QCOMPARE(http_move(f, m, m.x_id, cell(5, 5)), 200);
    QVERIFY(!o.wait_for_board(1).isEmpty());
}

void TestRoomServer::a_flood_of_messages_closes_the_connection() {
    ServiceSettings settings;
    // A low limit makes the flood short: 200 messages are forty seconds' worth at this rate.
    settings.room_messages_per_second = 5;
    ServiceFixture f(settings);
    const PairedMatch m = pair_players(f, QStringLiteral("flood"));
    RoomClient x;
    QVERIFY(x.open(f.service().base_url(), m.x_room) && x.join(m.x_id));
    // Sending stops once the client sees the close. If the service answered the flood slowly, the
    // loop would end at 200 and the wait below would take over.
    for (int i = 0; i < 200 && x.is_open(); ++i)
        x.send(QJsonObject{{"type", "draw_offer"}});
    QVERIFY(x.wait_closed());
    QCOMPARE(x.close_code(), int(QWebSocketProtocol::CloseCodePolicyViolated));
}

void TestRoomServer::a_connection_that_never_joins_is_closed() {
    ServiceSettings settings;
    // One second keeps the test short; the wait below allows ten, so a slow machine does not fail
    // it.
    settings.room_idle_seconds = 1;
    ServiceFixture f(settings);
    const PairedMatch m = pair_players(f, QStringLiteral("idle"));
    RoomClient x;
    // The connection opens with a valid room name but no join is sent, so the name by itself does
    // not keep it open.
    QVERIFY(x.open(f.service().base_url(), m.x_room));
    QVERIFY(x.wait_closed(10'000));
    // The closed connection must also be dropped from the count, or silent clients would add up.
    QCOMPARE(f.service().rooms().peer_count(), 0);
}

void TestRoomServer::the_turn_timeout_is_announced() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("tick"));
    RoomClient o;
    QVERIFY(o.open(f.service().base_url(), m.o_room) && o.join(m.o_id));
    // X has the first turn and does nothing. The fixture's clock is moved, so no real time passes,
    // and nothing happens to the turn until sweep() looks at the clock.
    f.clock().advance_seconds(46);
    f.service().sweep();
    const QJsonObject timeout =
        o.wait_for([](const QJsonObject &msg) { return msg.value("type") == QLatin1String("turn_timeout"); });
    // The announcement names the player whose time ran out, not the one who is to move next.
    QCOMPARE(timeout.value("userId").toInteger(), m.x_id);
    // The turn passes to O and the match goes on, which shows in a snapshot and not in the timeout
    // message itself.
    const QJsonObject turn = o.wait_for([&](const QJsonObject &msg) {
        return is_snapshot(msg) && player_entry(msg, m.o_id).value("isMyTurn").toBool();
    });
    QCOMPARE(turn.value("currentTurnSymbol").toInt(), 1);
}

void TestRoomServer::http_keeps_working_beside_the_room() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("front"));
    // An upgrade to any other path is still refused, and a half-sent room
    // handshake does not hold up other requests.
    QTcpSocket half;
    // Both raw sockets use the one port that serves HTTP and rooms alike, so the service must look
    // at the request to know which it has.
    half.connectToHost(QHostAddress::LocalHost, f.service().port());
    QVERIFY(half.waitForConnected(5000));
    // The request stops in the middle of the path, so the service cannot yet tell whether it is
    // for a room and has to keep the connection waiting.
    half.write("GET /tovi-sort-ball-puz");
    QVERIFY(half.waitForBytesWritten(5000));
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, f.service().port());
    QVERIFY(other.waitForConnected(5000));
    other.write("GET /chat HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // A connection closed without an answer also ends the wait, so the status check fails at once
    // instead of after ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(other.bytesAvailable() > 0 || other.state() != QAbstractSocket::ConnectedState,
                             10'000);
    QVERIFY(other.readAll().startsWith("HTTP/1.1 404"));
    // An ordinary request is answered while the half-sent one is still pending.
    QCOMPARE(f.get(m.path(), m.x_token).status, 200);
    // Finishing the half-sent handshake with a made-up room gets a 404.
    half.write("zle/nosuchroom HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(half.bytesAvailable() > 0 || half.state() != QAbstractSocket::ConnectedState,
                             10'000);
    // The rest of the path arrived in a second piece and was joined to the first, and the unknown
    // room name is refused like any unknown path.
    QVERIFY(half.readAll().startsWith("HTTP/1.1 404"));
}

QTEST_MAIN(TestRoomServer)
#include "test_room_server.moc"
