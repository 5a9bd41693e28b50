/*
 * Checks how a running match follows what the service and the room tell it. Each test builds a
 * MatchState, and a TransportState where polling or the queue matters, passes JSON or a cell to a
 * match_sync, room_messages or offline_queue function, then compares the result and the changed
 * state. Several tests call twice on the same state, because the functions remember the last turn
 * holder, the ending and the draw dialog already shown. In the numeric boards, 0 is an empty cell,
 * 1 is O and 2 is X, on a grid of 2500 cells.
 */
#include "core/global_translations.h"
#include "match/match_state.h"
#include "match/match_sync.h"
#include "match/offline_queue.h"
#include "match/room_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two distinct ids, neither of them zero, because 0 stands for no turn holder and for a draw. The
// raw JSON in poll_failures_change_nothing_data spells ME out as 7, so the two must change
// together.
constexpr qint64 ME = 7;
constexpr qint64 THEM = 9;

// A poll reply of status 200 with the record's members.
match_sync::PollReply poll(const QJsonObject &game, int status = 200) {
    // The reply passes each check that the failure rows probe: the transport worked, success is a
    // real boolean and the record sits under game. What a test puts into the record therefore
    // decides the outcome.
    match_sync::PollReply reply;
    reply.transport_ok = true;
    reply.status = status;
    reply.body = QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game"), game}};
    return reply;
}

// A board in numeric code with the given cells set.
QJsonArray numeric_board(const QList<QPair<int, int>> &cells, int size = 2500) {
    // The array is filled first, because assigning through operator[] on a QJsonArray needs an
    // index that already exists. A cell must therefore lie below size: {1, 1} with size 3 gives
    // [0,1,0].
    QJsonArray board;
    for (int i = 0; i < size; ++i) {
        board.append(0);
    }
    for (const auto &[index, code] : cells) {
        board[index] = code;
    }
    return board;
}

// The compact form gives the same text for equal boards. same_board_text_still_takes_the_turn
// depends on that when it stores a board as already known.
QString text_of(const QJsonArray &board) { return QString::fromUtf8(QJsonDocument(board).toJson(QJsonDocument::Compact)); }

// The player holds X, which makes code 1 on a board the opponent's and code 2 the player's own.
// The turn is not set here, so a test that needs it sets is_my_turn itself.
MatchState playing_as_x() {
    MatchState state;
    state.game_id = 42;
    state.current_player_id = ME;
    state.opponent_id = THEM;
    state.set_my_symbol(QStringLiteral("X"));
    // A 404 ends the session only when this is set, so a test of a match still loading has to
    // clear it again.
    state.markers.game_fully_loaded = true;
    return state;
}

}  // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data is no
// test itself: it fills a table, and the slot of the same name without the ending runs once per
// row. Match state is built inside the slots, so no test leans on another.
class TestMatchSync : public QObject {
    Q_OBJECT
private slots:
    void seats_data();
    void seats();
    void load_data();
    void load();
    void load_ignores_a_board_that_is_not_exactly_2500();
    void poll_failures_change_nothing_data();
    void poll_failures_change_nothing();
    void poll_404_before_and_after_loading();
    void poll_endings_data();
    void poll_endings();
    void poll_ending_only_once();
    void poll_draw_offer_data();
    void poll_draw_offer();
    void same_board_text_still_takes_the_turn();
    void two_opponent_cells_highlight_the_higher();
    void own_cells_are_no_opponent_move();
    void short_and_long_poll_boards();
    void new_opponent_cell_without_a_turn_holder_gives_the_turn();
    void room_messages_told_apart_data();
    void room_messages_told_apart();
    void snapshot_players_and_board();
    void snapshot_without_turn_symbol_keeps_the_entries();
    void snapshot_results_data();
    void snapshot_results();
    void server_messages();
    void move_message_members();
    void opponent_names_data();
    void opponent_names();
    void queue_holds_two();
    void queue_accepts_in_any_order();
    void one_retry_at_a_time();
    void flush_drops_a_taken_cell();

private:
    // The texts as an English-speaking player reads them; no data
    // directory, so nothing is stored.
    const GlobalTranslations texts_{QString(), QStringLiteral("en_US")};
};

void TestMatchSync::seats_data() {
    QTest::addColumn<int>("seat");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<bool>("my_turn");
    QTest::newRow("seat 1") << 1 << "X" << "O" << true;
    QTest::newRow("seat 2") << 2 << "O" << "X" << false;
    // The rows for 0 and 3 lie on either side of the valid seats 1 and 2. Outside these, both
    // symbols stay empty and no turn is given.
    QTest::newRow("no seat") << 0 << "" << "" << false;
    QTest::newRow("seat 3") << 3 << "" << "" << false;
}

void TestMatchSync::seats() {
    QFETCH(int, seat);
    MatchState state;
    state.take_seat(seat);
    // QTEST compares with the named column of the current row, so only the input has to be
    // fetched.
    QTEST(state.my_symbol, "mine");
    QTEST(state.opponent_symbol, "theirs");
    QTEST(state.is_my_turn, "my_turn");
}

void TestMatchSync::load_data() {
    QTest::addColumn<qint64>("player1");
    QTest::addColumn<qint64>("turn");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<qint64>("opponent");
    QTest::addColumn<bool>("my_turn");
    QTest::addColumn<QString>("status");
    // With turn holder 0, player 1 begins. If ME is player 1, that gives X and the turn; if THEM
    // is, ME gets O and waits, with a text of its own for the first move. The zero is written
    // qint64(0) because a streamed value must have the exact type of its column.
    QTest::newRow("player 1, no turn holder") << ME << qint64(0) << "X" << THEM << true << "▶ Your turn to play!";
    QTest::newRow("player 2, no turn holder")
        << THEM << qint64(0) << "O" << THEM << false << "⏳ Waiting for opponent's first move...";
    // A known turn holder outranks the seat: player 2 has the turn here and player 1 lacks it in
    // the next row, while the symbols still follow the seats.
    QTest::newRow("player 2 holding the turn") << THEM << ME << "O" << THEM << true << "▶ Your turn to play!";
    QTest::newRow("player 1 after moving") << ME << THEM << "X" << THEM << false << "⏳ Waiting for opponent's move...";
}

void TestMatchSync::load() {
    QFETCH(qint64, player1);
    QFETCH(qint64, turn);
    MatchState state;
    state.current_player_id = ME;
    // Both clocks start nearly run down, so the last check fails unless apply_load refills the one
    // that counts.
    state.my_time_remaining = 3.0;
    state.opponent_time_remaining = 3.0;
    MatchRecord record;
    record.player1_id = player1;
    // The other player takes the free seat, so ME sits in one of the two in each row: player1 = 9
    // gives player2 = 7.
    record.player2_id = player1 == ME ? THEM : ME;
    record.current_turn_user_id = turn;
    const match_sync::LoadResult result = match_sync::apply_load(state, record, texts_);
    QTEST(state.my_symbol, "symbol");
    QTEST(state.opponent_id, "opponent");
    QTEST(state.is_my_turn, "my_turn");
    QTEST(result.status, "status");
    QVERIFY(state.markers.game_fully_loaded);
    // The clock of whoever moves starts full.
    QCOMPARE(state.is_my_turn ? state.my_time_remaining : state.opponent_time_remaining, MatchState::TURN_TIME);
}

void TestMatchSync::load_ignores_a_board_that_is_not_exactly_2500() {
    // Loading takes a board only at its exact length. One cell fewer or more and the whole board
    // is left out, neither padded nor cut. Polls are looser, as short_and_long_poll_boards shows.
    for (int size : {2499, 2500, 2501}) {
        MatchState state;
        state.current_player_id = ME;
        MatchRecord record;
        record.player1_id = ME;
        record.board_state = numeric_board({{0, 1}}, size);
        const match_sync::LoadResult result = match_sync::apply_load(state, record, texts_);
        QCOMPARE(result.board_replaced, size == 2500);
        // Code 1 becomes O when the board is taken. When it is not, cell 0 stays empty and the
        // state keeps its own 2500 cells.
        QCOMPARE(state.board[0], size == 2500 ? QStringLiteral("O") : QString());
        QCOMPARE(int(state.board.size()), 2500);
    }
    // Text holding the list counts as the list.
    MatchState state;
    MatchRecord record;
    // Cell 2499 is the last of the grid, so this covers the upper end of the copy as well as the
    // text form.
    record.board_state = text_of(numeric_board({{2499, 2}}));
    QVERIFY(match_sync::apply_load(state, record, texts_).board_replaced);
    QCOMPARE(state.board[2499], QStringLiteral("X"));
}

void TestMatchSync::poll_failures_change_nothing_data() {
    QTest::addColumn<bool>("transport_ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hides_banner");
    QTest::newRow("no answer") << false << 0 << QByteArray() << false;
    // The bodies with a game in them name ME as turn holder. Applying one by mistake would hand
    // over the turn and fail the checks on is_my_turn and last_server_turn_id.
    QTest::newRow("500") << true << 500 << QByteArray(R"({"success":true,"game":{"current_turn_user_id":7}})") << false;
    // A 200 hides the banner even when its body is of no use, while no answer or a 500 leaves it
    // up.
    QTest::newRow("not json") << true << 200 << QByteArray("<html>") << true;
    QTest::newRow("success false") << true << 200 << QByteArray(R"({"success":false,"game":{"current_turn_user_id":7}})")
                                   << true;
    // The text "true" does not pass for the boolean, so a loose conversion of success would fail
    // this row.
    QTest::newRow("success as text") << true << 200 << QByteArray(R"({"success":"true","game":{"current_turn_user_id":7}})")
                                     << true;
}

void TestMatchSync::poll_failures_change_nothing() {
    QFETCH(bool, transport_ok);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    MatchState state = playing_as_x();
    TransportState transport;
    transport.use_polling = true;
    match_sync::PollReply reply;
    reply.transport_ok = transport_ok;
    reply.status = status;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is no JSON object leaves reply.body empty, so the "not json" row reaches
    // apply_poll as a reply without a success member.
    if (document.isObject()) {
        reply.body = document.object();
    }
    const match_sync::PollResult result = match_sync::apply_poll(state, transport, reply, texts_);
    QCOMPARE(result.action, match_sync::PollResult::Action::Ignored);
    QTEST(result.hide_banner, "hides_banner");
    QVERIFY(!state.is_my_turn);
    // The turn holder of an ignored reply must not be remembered. Otherwise the next good reply
    // naming the same holder would count as no news, and the player would never get the turn.
    QCOMPARE(transport.last_server_turn_id, qint64(0));
    QVERIFY(transport.use_polling);
}

void TestMatchSync::poll_404_before_and_after_loading() {
    MatchState state = playing_as_x();
    // While the match is still loading, a 404 is ignored and polling goes on. The same reply after
    // loading ends the session and stops polling.
    state.markers.game_fully_loaded = false;
    TransportState transport;
    transport.use_polling = true;
    match_sync::PollReply gone;
    gone.transport_ok = true;
    gone.status = 404;
    QCOMPARE(match_sync::apply_poll(state, transport, gone, texts_).action, match_sync::PollResult::Action::Ignored);
    QVERIFY(transport.use_polling);

    state.markers.game_fully_loaded = true;
    const match_sync::PollResult result = match_sync::apply_poll(state, transport, gone, texts_);
    QCOMPARE(result.action, match_sync::PollResult::Action::SessionEnded);
    QCOMPARE(result.status, QStringLiteral("❌ Game session has ended. Please return to menu."));
    QVERIFY(!transport.use_polling);
}

void TestMatchSync::poll_endings_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QJsonValue>("winner");
    QTest::addColumn<int>("action");
    QTest::addColumn<qint64>("winner_id");
    using A = match_sync::PollResult::Action;
    // The action travels through the table as an int, and the test casts the result the same way
    // before comparing.
    QTest::newRow("won") << "completed" << QJsonValue(ME) << int(A::Completed) << ME;
    QTest::newRow("lost") << "completed" << QJsonValue(THEM) << int(A::Completed) << THEM;
    QTest::newRow("draw") << "completed" << QJsonValue(0) << int(A::Completed) << qint64(0);
    // A null winner reads as 0, so both forms of a draw end as Completed with winner_id 0.
    QTest::newRow("draw by null") << "completed" << QJsonValue(QJsonValue::Null) << int(A::Completed) << qint64(0);
    QTest::newRow("crash") << "crash" << QJsonValue(QJsonValue::Null) << int(A::Crashed) << qint64(0);
    QTest::newRow("running") << "active" << QJsonValue(QJsonValue::Null) << int(A::Applied) << qint64(0);
}

void TestMatchSync::poll_endings() {
    QFETCH(QString, status);
    QFETCH(QJsonValue, winner);
    QFETCH(int, action);
    MatchState state = playing_as_x();
    TransportState transport;
    transport.use_polling = true;
    // A board that would otherwise count as an opponent move: an ending
    // stops before the board.
    const match_sync::PollResult result = match_sync::apply_poll(
        state, transport,
        poll({{QStringLiteral("status"), status},
              {QStringLiteral("winner_id"), winner},
              {QStringLiteral("board_state"), numeric_board({{5, 1}})}}), texts_);
    QCOMPARE(int(result.action), action);
    QTEST(result.winner_id, "winner_id");
    const bool ending = result.action != match_sync::PollResult::Action::Applied;
    // An ending marks the game as over, stops polling and leaves cell 5 empty. The running row
    // turns all three round: no mark, polling goes on, and cell 5 holds the O from the reply.
    QCOMPARE(state.markers.game_over_shown, ending);
    QCOMPARE(transport.use_polling, !ending);
    QCOMPARE(state.board[5].isEmpty(), ending);
    QVERIFY(result.hide_banner);
}

void TestMatchSync::poll_ending_only_once() {
    MatchState state = playing_as_x();
    TransportState transport;
    const QJsonObject done{{QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("winner_id"), THEM}};
    // The first ending sets game_over_shown. From then on a reply with an ending is merely
    // Applied, even one of the other kind like the crash below, so the player is not told twice
    // that the match is over.
    QCOMPARE(match_sync::apply_poll(state, transport, poll(done), texts_).action, match_sync::PollResult::Action::Completed);
    QCOMPARE(match_sync::apply_poll(state, transport, poll(done), texts_).action, match_sync::PollResult::Action::Applied);
    const QJsonObject crash{{QStringLiteral("status"), QStringLiteral("crash")}};
    QCOMPARE(match_sync::apply_poll(state, transport, poll(crash), texts_).action, match_sync::PollResult::Action::Applied);
}

void TestMatchSync::poll_draw_offer_data() {
    QTest::addColumn<bool>("pending");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<bool>("already_received");
    QTest::addColumn<bool>("dialog_up");
    QTest::addColumn<bool>("declined_since_sent");
    QTest::addColumn<bool>("opens");
    // The dialog opens for an offer that is pending, comes from the other player, is not yet
    // known, has no dialog up and was not answered since the poll went out. Each row after this
    // one breaks a single condition.
    QTest::newRow("opponent's offer") << true << THEM << false << false << false << true;
    QTest::newRow("own offer") << true << ME << false << false << false << false;
    QTest::newRow("no offer") << false << THEM << false << false << false << false;
    QTest::newRow("known from the room") << true << THEM << true << false << false << false;
    QTest::newRow("dialog already up") << true << THEM << false << true << false << false;
    // Sent before the decline's clearing reached the service: the same old offer.
    QTest::newRow("declined since the poll went out") << true << THEM << false << false << true << false;
}

void TestMatchSync::poll_draw_offer() {
    QFETCH(bool, pending);
    QFETCH(qint64, from);
    QFETCH(bool, already_received);
    QFETCH(bool, dialog_up);
    QFETCH(bool, declined_since_sent);
    QFETCH(bool, opens);
    MatchState state = playing_as_x();
    // The offer being known and the dialog being up are two separate marks, and either one alone
    // keeps the dialog shut.
    state.draw_received = already_received;
    state.markers.draw_dialog_shown = dialog_up;
    TransportState transport;
    match_sync::PollReply reply =
        poll({{QStringLiteral("draw_offer_pending"), pending}, {QStringLiteral("draw_offer_from"), from}});
    // This is set on the reply and not read from its body: the service's record cannot tell that
    // the player answered while the poll was under way.
    reply.offer_answered_since_sent = declined_since_sent;
    const match_sync::PollResult result = match_sync::apply_poll(state, transport, reply, texts_);
    QCOMPARE(result.open_draw_dialog, opens);
    if (opens) {
        // Opening sets both marks, so the next poll carrying the same offer does not open a second
        // dialog.
        QVERIFY(state.draw_received);
        QVERIFY(state.markers.draw_dialog_shown);
    }
}

void TestMatchSync::same_board_text_still_takes_the_turn() {
    MatchState state = playing_as_x();
    state.is_my_turn = false;
    // A pending move and a clock at 12 give the change of turn something to clear and to refill.
    state.move_pending = true;
    state.my_time_remaining = 12.0;
    TransportState transport;
    const QJsonArray board = numeric_board({{100, 2}});
    state.board[100] = QStringLiteral("X");
    // The reply's board now equals the last known text, so the board step has nothing to do. The
    // turn holder is judged apart from it: last_server_turn_id goes from 0 to 7, and that change
    // hands over the turn.
    transport.last_known_board_state = text_of(board);
    state.board[200] = QStringLiteral("O");  // a local cell the poll would overwrite
    const match_sync::PollResult result = match_sync::apply_poll(
        state, transport, poll({{QStringLiteral("board_state"), text_of(board)}, {QStringLiteral("current_turn_user_id"), ME}}), texts_);
    QVERIFY(result.turn_taken);
    QVERIFY(!result.board_replaced);
    QVERIFY(result.status.isEmpty());
    QVERIFY(state.is_my_turn);
    QVERIFY(!state.move_pending);
    QCOMPARE(state.my_time_remaining, MatchState::TURN_TIME);
    // The reply has 0 at cell 200, so this O would be gone if the board had been copied.
    QCOMPARE(state.board[200], QStringLiteral("O"));
    QCOMPARE(transport.last_server_turn_id, ME);

    // The same turn holder again is no news.
    state.is_my_turn = false;
    // The turn follows a change of holder and not the holder as such. A reply that still names the
    // player after they have moved therefore does not give the turn back.
    QVERIFY(!match_sync::apply_poll(state, transport, poll({{QStringLiteral("current_turn_user_id"), ME}}), texts_).turn_taken);
    QVERIFY(!state.is_my_turn);
}

void TestMatchSync::two_opponent_cells_highlight_the_higher() {
    MatchState state = playing_as_x();
    state.game_inactivity_timer = 100.0;
    TransportState transport;
    // Cells 40 and 1300 are both new O cells, and a board does not tell which was played later, so
    // the higher index becomes the last move. The X at 1250 is the player's own: it is copied but
    // not counted as an opponent move.
    const match_sync::PollResult result = match_sync::apply_poll(
        state, transport, poll({{QStringLiteral("board_state"), numeric_board({{1300, 1}, {40, 1}, {1250, 2}})}}), texts_);
    QVERIFY(result.opponent_moved);
    QVERIFY(result.board_replaced);
    QCOMPARE(state.last_move_index, 1300);
    // An opponent move counts as activity, so it sets the inactivity count from 100 back to zero.
    QCOMPARE(state.game_inactivity_timer, 0.0);
    QCOMPARE(state.board[1250], QStringLiteral("X"));
    // No turn holder, and the opponent moved: the turn is the player's.
    QVERIFY(state.is_my_turn);
    QCOMPARE(result.status, QStringLiteral("✅ Board synced — opponent moved!"));
}

void TestMatchSync::own_cells_are_no_opponent_move() {
    MatchState state = playing_as_x();
    // A last move from earlier in the match: counting the new X by mistake would change it from 3
    // to 2000.
    state.last_move_index = 3;
    TransportState transport;
    const match_sync::PollResult result = match_sync::apply_poll(
        state, transport,
        poll({{QStringLiteral("board_state"), numeric_board({{2000, 2}})}, {QStringLiteral("current_turn_user_id"), THEM}}), texts_);
    QVERIFY(!result.opponent_moved);
    QCOMPARE(state.last_move_index, 3);
    QVERIFY(!state.is_my_turn);
    // The board is copied either way. Only the text, the highlight and opponent_moved depend on
    // whether a new cell is the opponent's.
    QCOMPARE(result.status, QStringLiteral("🔄 Board synced from server"));
    QCOMPARE(state.board[2000], QStringLiteral("X"));
}

void TestMatchSync::short_and_long_poll_boards() {
    // Unlike a loaded board, a polled one may have another length. Missing cells read as empty and
    // cells past the grid are dropped. With 3 cells the list ends long before 2400, with 2600 it
    // holds 0 there, and either way the X at 2400 is cleared.
    for (int size : {3, 2600}) {
        MatchState state = playing_as_x();
        state.board[2400] = QStringLiteral("X");
        TransportState transport;
        QJsonArray board = numeric_board({{1, 1}}, size);
        if (size > 2500) {
            board[2550] = 1;  // beyond the grid: dropped
        }
        const match_sync::PollResult result =
            match_sync::apply_poll(state, transport, poll({{QStringLiteral("board_state"), board}}), texts_);
        QVERIFY(result.board_replaced);
        QCOMPARE(int(state.board.size()), 2500);
        QCOMPARE(state.board[1], QStringLiteral("O"));
        QCOMPARE(state.board[2400], QString());
        // The dropped cell must not count as a move either: with 2550 included, the rule of the
        // higher index would have picked it over 1.
        QCOMPARE(state.last_move_index, 1);
    }
    // Anything but a list is stored and ignored.
    MatchState state = playing_as_x();
    state.board[0] = QStringLiteral("X");
    TransportState transport;
    const match_sync::PollResult result =
        match_sync::apply_poll(state, transport, poll({{QStringLiteral("board_state"), QStringLiteral("{\"0\":1}")}}), texts_);
    QVERIFY(!result.board_replaced);
    QCOMPARE(state.board[0], QStringLiteral("X"));
}

void TestMatchSync::new_opponent_cell_without_a_turn_holder_gives_the_turn() {
    MatchState state = playing_as_x();
    state.my_time_remaining = 4.0;
    state.opponent_time_remaining = 2.0;
    TransportState transport;
    // The turn holder says the opponent, though they moved: the holder wins.
    match_sync::apply_poll(state, transport,
                           poll({{QStringLiteral("board_state"), numeric_board({{9, 1}})},
                                 {QStringLiteral("current_turn_user_id"), THEM}}), texts_);
    QVERIFY(!state.is_my_turn);
    // The new O at cell 9 refills both clocks, from 4 and 2 to the full time, even though the turn
    // stays with the opponent. A new opponent cell hands over the turn only when the reply names
    // no holder.
    QCOMPARE(state.my_time_remaining, MatchState::TURN_TIME);
    QCOMPARE(state.opponent_time_remaining, MatchState::TURN_TIME);
}

void TestMatchSync::room_messages_told_apart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("member");  // one member the object read must have
    using K = room_messages::Kind;
    // What lies under state is unwrapped. In this message board sits one level down, so finding it
    // directly in the object shows that the inner one was handed on.
    QTest::newRow("state wins over players") << R"({"state":{"board":{}},"players":{},"type":"x"})" << int(K::Snapshot)
                                             << "board";
    QTest::newRow("players wins over type") << R"({"players":{},"type":"draw_offer"})" << int(K::Snapshot) << "players";
    QTest::newRow("type") << R"({"type":"turn_timeout"})" << int(K::ServerMessage) << "type";
    QTest::newRow("none of them") << R"({"board":{"1":2}})" << int(K::Ignored) << "";
    // Valid JSON that is no object is Ignored, and so is an empty message. NotJson is left for
    // text that cannot be parsed.
    QTest::newRow("a list") << R"([1,2])" << int(K::Ignored) << "";
    QTest::newRow("empty") << "" << int(K::Ignored) << "";
    QTest::newRow("not json") << "{nope" << int(K::NotJson) << "";
}

void TestMatchSync::room_messages_told_apart() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, member);
    const room_messages::Incoming incoming = room_messages::read(text);
    QCOMPARE(int(incoming.kind), kind);
    // The rows without a member are the Ignored and NotJson ones, where no object content is
    // promised.
    if (!member.isEmpty()) {
        QVERIFY(incoming.object.contains(member));
    }
}

void TestMatchSync::snapshot_players_and_board() {
    MatchState state;
    state.current_player_id = ME;
    state.move_pending = true;
    // The player's own entry is found by userId, not by its key under players, which differs
    // between the tests. The board is an object here, from cell index as text to code, and it
    // names only the filled cells.
    const QJsonObject snapshot{
        {QStringLiteral("players"),
         QJsonObject{{QStringLiteral("s1"), QJsonObject{{QStringLiteral("userId"), ME},
                                                        {QStringLiteral("isMyTurn"), true},
                                                        {QStringLiteral("timeRemaining"), 30.5},
                                                        {QStringLiteral("symbol"), 1}}},
                     {QStringLiteral("s2"), QJsonObject{{QStringLiteral("userId"), THEM},
                                                        {QStringLiteral("symbol"), 2},
                                                        {QStringLiteral("timeRemaining"), 45}}}}},
        {QStringLiteral("currentTurnSymbol"), 1},
        {QStringLiteral("board"), QJsonObject{{QStringLiteral("7"), 2}, {QStringLiteral("2499"), 1}}}};
    const match_sync::SnapshotResult result = match_sync::apply_snapshot(state, snapshot, texts_);
    // Symbol 1 makes the player O here, the other way round from playing_as_x, so now the X cells
    // count as the opponent's.
    QCOMPARE(state.my_symbol, QStringLiteral("O"));
    QCOMPARE(state.opponent_symbol, QStringLiteral("X"));
    QCOMPARE(state.opponent_id, THEM);
    QVERIFY(state.is_my_turn);
    QVERIFY(!state.move_pending);
    // The clock comes from the player's own entry with its fraction kept, not from the 45 in the
    // opponent's.
    QCOMPARE(state.my_time_remaining, 30.5);
    QCOMPARE(state.board[7], QStringLiteral("X"));
    QCOMPARE(state.board[2499], QStringLiteral("O"));
    QCOMPARE(state.board[8], QString());
    // O is the player's own: only the X at 7 is the opponent's move.
    QVERIFY(result.opponent_moved);
    QCOMPARE(state.last_move_index, 7);
    QCOMPARE(result.turn_line, QStringLiteral("🎯 YOUR TURN"));
    QVERIFY(result.status.isEmpty());

    // The turn symbol has the last word over the entry's flag; the same
    // board again is no new move.
    QJsonObject theirs = snapshot;
    theirs.insert(QStringLiteral("currentTurnSymbol"), 2);
    // The entry still says isMyTurn, but currentTurnSymbol 2 is X and the player is O, so the turn
    // is the opponent's. The X at 7 already stands in state.board from the first call, so it is no
    // longer new.
    const match_sync::SnapshotResult again = match_sync::apply_snapshot(state, theirs, texts_);
    QCOMPARE(again.turn_line, QStringLiteral("⏳ WAIT FOR YOUR TURN"));
    QVERIFY(!state.is_my_turn);
    QVERIFY(!again.opponent_moved);
}

void TestMatchSync::snapshot_without_turn_symbol_keeps_the_entries() {
    MatchState state;
    state.current_player_id = ME;
    match_sync::apply_snapshot(
        state, {{QStringLiteral("players"),
                 QJsonObject{{QStringLiteral("a"), QJsonObject{{QStringLiteral("userId"), ME}, {QStringLiteral("isMyTurn"), true},
                                                               {QStringLiteral("symbol"), 2}}}}}}, texts_);
    // Without currentTurnSymbol the entry's isMyTurn decides. The entry has no timeRemaining
    // either, and the clock then stands at the full turn time.
    QVERIFY(state.is_my_turn);
    QCOMPARE(state.my_symbol, QStringLiteral("X"));
    QCOMPARE(state.my_time_remaining, MatchState::TURN_TIME);
}

void TestMatchSync::snapshot_results_data() {
    QTest::addColumn<QJsonValue>("winner");
    QTest::addColumn<QString>("status");
    // The winner is compared with the player's own id: 7 is a win, 0 a draw and any other id a
    // loss.
    QTest::newRow("won") << QJsonValue(ME) << "🎉 YOU WIN!";
    QTest::newRow("draw") << QJsonValue(0) << "🤝 DRAW!";
    QTest::newRow("lost") << QJsonValue(THEM) << "😞 YOU LOSE";
}

void TestMatchSync::snapshot_results() {
    QFETCH(QJsonValue, winner);
    MatchState state = playing_as_x();
    // A room can tell of the end by a finished snapshot or by a game_ended message. Both are
    // checked against the same column, so the player reads the same text whichever arrives.
    const match_sync::SnapshotResult result = match_sync::apply_snapshot(
        state, {{QStringLiteral("gameStatus"), QStringLiteral("finished")}, {QStringLiteral("winnerId"), winner}}, texts_);
    QVERIFY(result.finished);
    QTEST(result.status, "status");
    // The result says which parts the snapshot held. This one has neither players nor board and
    // still yields the ending.
    QVERIFY(!result.players);
    QVERIFY(!result.board);
    const match_sync::ServerMessageResult ended = match_sync::apply_server_message(
        state, {{QStringLiteral("type"), QStringLiteral("game_ended")}, {QStringLiteral("winnerId"), winner}}, texts_);
    QVERIFY(ended.game_ended);
    QTEST(ended.status, "status");
}

void TestMatchSync::server_messages() {
    MatchState state = playing_as_x();
    state.is_my_turn = true;
    // The copy serves to show that a turn_timeout, even one naming the player, changes neither the
    // turn, the board nor the clock.
    const MatchState before = state;
    const match_sync::ServerMessageResult timeout =
        match_sync::apply_server_message(state, {{QStringLiteral("type"), QStringLiteral("turn_timeout")}, {QStringLiteral("userId"), ME}}, texts_);
    QVERIFY(timeout.status.isEmpty());
    QVERIFY(!timeout.game_ended);
    QCOMPARE(state.is_my_turn, before.is_my_turn);
    QCOMPARE(state.board, before.board);
    QCOMPARE(state.my_time_remaining, before.my_time_remaining);

    const match_sync::ServerMessageResult offer =
        match_sync::apply_server_message(state, {{QStringLiteral("type"), QStringLiteral("draw_offer")}}, texts_);
    QVERIFY(state.draw_received);
    QCOMPARE(offer.status, QStringLiteral("🤝 Draw offered by opponent"));
    // The first offer opens the dialog (nothing polls while the room is
    // open); a repeat while it is up only shows the text.
    QVERIFY(offer.open_draw_dialog);
    QVERIFY(state.markers.draw_dialog_shown);
    const match_sync::ServerMessageResult again =
        match_sync::apply_server_message(state, {{QStringLiteral("type"), QStringLiteral("draw_offer")}}, texts_);
    // The first message left draw_dialog_shown set and nothing cleared it in between, which holds
    // back a second dialog.
    QVERIFY(!again.open_draw_dialog);
    QCOMPARE(again.status, offer.status);
}

void TestMatchSync::move_message_members() {
    MatchState state = playing_as_x();
    state.board[1234] = QStringLiteral("X");
    // With 50 cells to a row, 1234 = 24 * 50 + 34, hence row 24 and column 34. The symbol goes out
    // as a number, 2 for X.
    const QJsonObject move = room_messages::move(state, 1234);
    QCOMPARE(move.value(QStringLiteral("type")).toString(), QStringLiteral("move"));
    QCOMPARE(move.value(QStringLiteral("row")).toInt(), 24);
    QCOMPARE(move.value(QStringLiteral("col")).toInt(), 34);
    QCOMPARE(move.value(QStringLiteral("symbol")).toInt(), 2);
    QCOMPARE(move.value(QStringLiteral("player_id")).toInteger(), ME);
    // The board in a move carries the cell texts themselves, "X" or nothing, and not the numeric
    // codes that the symbol member uses.
    const QJsonArray board = move.value(QStringLiteral("board_state")).toArray();
    QCOMPARE(board.size(), 2500);
    QCOMPARE(board.at(1234).toString(), QStringLiteral("X"));
    QCOMPARE(board.at(0).toString(), QString());
    // The join has no type: the room tells it apart by that.
    QVERIFY(!room_messages::join(ME, QStringLiteral("me")).contains(QStringLiteral("type")));
}

void TestMatchSync::opponent_names_data() {
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("name");
    QTest::newRow("email") << QJsonObject{{QStringLiteral("email"), QStringLiteral("ana@x.ht")}} << "ana@x.ht";
    // The phone is preferred over the email, but only when it is not empty, as the next row shows.
    QTest::newRow("phone beats email") << QJsonObject{{QStringLiteral("email"), QStringLiteral("ana@x.ht")},
                                                      {QStringLiteral("phone"), QStringLiteral("+50937")}}
                                       << "+50937";
    QTest::newRow("empty phone") << QJsonObject{{QStringLiteral("email"), QStringLiteral("ana@x.ht")},
                                                {QStringLiteral("phone"), QString()}}
                                 << "ana@x.ht";
    QTest::newRow("neither") << QJsonObject{} << "Opponent";
    // Up to 15 characters are shown whole. Longer names keep their first 12 and get three dots,
    // which makes 15 again, so a cut name is never wider than the longest whole one.
    QTest::newRow("15 stays") << QJsonObject{{QStringLiteral("email"), QStringLiteral("abcdefghijklmno")}} << "abcdefghijklmno";
    QTest::newRow("16 is cut") << QJsonObject{{QStringLiteral("email"), QStringLiteral("abcdefghijklmnop")}} << "abcdefghijkl...";
    QTest::newRow("20 is cut") << QJsonObject{{QStringLiteral("phone"), QStringLiteral("12345678901234567890")}}
                               << "123456789012...";
}

void TestMatchSync::opponent_names() {
    QFETCH(QJsonObject, user);
    QTEST(match_sync::opponent_name(user, texts_), "name");
}

void TestMatchSync::queue_holds_two() {
    MatchState state = playing_as_x();
    state.is_my_turn = true;
    TransportState transport;
    // A queued move shows at once, before the service has confirmed it: the symbol is placed and
    // highlighted, the turn is given up and the move is marked as pending.
    QVERIFY(offline_queue::enqueue(state, transport, 10));
    QCOMPARE(state.board[10], QStringLiteral("X"));
    QCOMPARE(state.last_move_index, 10);
    QVERIFY(!state.is_my_turn);
    QVERIFY(state.move_pending);
    // The first move already gave up the turn, yet the second is accepted. What stops the third is
    // the length of the queue and not is_my_turn.
    QVERIFY(offline_queue::enqueue(state, transport, 11));
    QVERIFY(!offline_queue::enqueue(state, transport, 12));
    // A refused move leaves no trace: the cell stays empty and the highlight stays on 11.
    QCOMPARE(state.board[12], QString());
    QCOMPARE(state.last_move_index, 11);
    QCOMPARE(transport.queued_offline_moves, (QList<int>{10, 11}));
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    QCOMPARE(offline_queue::queued_text(2, texts), QStringLiteral("📡 Coup envoyé (2/2 en attente)..."));
}

void TestMatchSync::queue_accepts_in_any_order() {
    MatchState state = playing_as_x();
    TransportState transport;
    offline_queue::enqueue(state, transport, 10);
    offline_queue::enqueue(state, transport, 11);
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    // Moves are taken out by cell and not by position, so 11 may be confirmed before 10.
    // move_pending is cleared only once the queue is empty, since a move is still open until then.
    QCOMPARE(offline_queue::accepted(state, transport, 11, texts), QStringLiteral("✅ Coup synchronisé (1 restant)"));
    QVERIFY(state.move_pending);
    QCOMPARE(offline_queue::accepted(state, transport, 10, texts), QStringLiteral("✅ Tous les coups synchronisés!"));
    QVERIFY(!state.move_pending);
    QVERIFY(transport.queued_offline_moves.isEmpty());
}

void TestMatchSync::one_retry_at_a_time() {
    MatchState state = playing_as_x();
    TransportState transport;
    // -1 means that there is nothing to send now: the queue is empty, as here, or a retry is
    // already under way, as below.
    QCOMPARE(offline_queue::take_retry(transport), -1);
    offline_queue::enqueue(state, transport, 30);
    offline_queue::enqueue(state, transport, 31);
    // The first queued move is handed out but stays in the queue, so 30 comes again in the last
    // check. Taking it also sets move_retry_pending, and no further retry is given out until that
    // flag is cleared.
    QCOMPARE(offline_queue::take_retry(transport), 30);
    QCOMPARE(offline_queue::take_retry(transport), -1);
    transport.move_retry_pending = false;
    QCOMPARE(offline_queue::take_retry(transport), 30);
}

void TestMatchSync::flush_drops_a_taken_cell() {
    MatchState state = playing_as_x();
    state.board[5] = QStringLiteral("X");
    state.board[6] = QStringLiteral("O");  // taken by the opponent meanwhile
    state.board[7] = QStringLiteral("X");
    OfflineFlush flush;
    // Short waits let the real timers finish well within the limit below.
    flush.set_waits(20, 10);
    QList<int> sent;
    bool done = false;
    // The first callback is asked whether a cell still holds the player's symbol. Cell 6 now holds
    // O, so it is skipped without stopping the rest, and 5 and 7 are sent. The callbacks run
    // later, from the event loop, and write to sent and done by reference, so these must live
    // until the flush has finished.
    flush.start({5, 6, 7}, [&](int cell) { return state.board[size_t(cell)] == state.my_symbol; },
                [&](int cell) { sent.append(cell); }, [&] { done = true; });
    QVERIFY(sent.isEmpty());  // the first wait comes before anything
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(sent, (QList<int>{5, 7}));
    QVERIFY(!flush.running());
    QCOMPARE(state.board[6], QStringLiteral("O"));
}

// The class with Q_OBJECT stands in this source file, so its moc output has to be included here,
// or its meta-object would be missing.
QTEST_MAIN(TestMatchSync)
#include "test_match_sync.moc"
