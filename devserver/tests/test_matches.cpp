/*
 * Plays head-to-head matches against a running service through its HTTP calls and checks turns,
 * endings and, above all, where the stakes go. Most cases pair two players in a fresh
 * ServiceFixture, act with one player's token at a time, then read the match record and the
 * balances; some also look into the database. Time moves when a case advances the fixture's clock,
 * and sweep() lets the service act on it unasked. The grid rule is tested on GridBoard alone.
 * Balances are compared in cents, and ledger_problems() must come back empty where it is asked.
 */
#include "match_fixture.h"
#include "service_fixture.h"

#include "database.h"
#include "grid_board.h"
#include "matches.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

// Plays X on `x_cells` and O on `o_cells`, alternating, X first; the O
// list must be at least as long as X's less one. Returns the last status.
int play(ServiceFixture &f, const PairedMatch &m, const std::vector<int> &x_cells,
         const std::vector<int> &o_cells) {
    // Stays 0 when x_cells is empty, so no move made is not mistaken for a 200.
    int status = 0;
    for (size_t i = 0; i < x_cells.size(); ++i) {
        status = http_move(f, m, m.x_id, x_cells[i]);
        // Ends after X's last move, so O's list may be one shorter, and at the first refusal,
        // whose status is then returned.
        if (status != 200 || i + 1 == x_cells.size())
            break;
        status = http_move(f, m, m.o_id, o_cells[i]);
        if (status != 200)
            break;
    }
    return status;
}

// row_cells(10, 45, 5) gives columns 45 to 49 of row 10.
std::vector<int> row_cells(int row, int from, int count) {
    std::vector<int> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back(cell(row, from + i));
    return cells;
}

}  // namespace

class TestMatches : public QObject {
    Q_OBJECT
private slots:
    void grid_rule_data();
    void grid_rule();
    void record_is_for_its_two_players_only();
    void move_refusals();
    void five_in_a_row_found_by_the_service_settles_once();
    void six_in_a_row_is_no_win();
    void a_win_the_board_does_not_show_is_refused();
    void draw_needs_the_other_players_offer();
    void quit_is_the_callers_whatever_the_body_says();
    void a_late_turn_passes_to_the_opponent();
    void silence_crashes_the_match_and_refunds_both();
    void end_and_leave_are_harmless_to_repeat();
    void opponent_lookup_is_masked_and_limited();
    void boards_in_play_survive_a_restart();
    void boards_in_play_are_written_a_slice_at_a_time();
};

void TestMatches::grid_rule_data() {
    // Cells as (row, col) pairs of one symbol; whether they hold a line of
    // exactly five, and whether the last cell completes one.
    QTest::addColumn<QList<QPoint>>("cells");
    QTest::addColumn<bool>("five");
    // line(0, 4, 1, -1, 5) gives (0,4), (1,3), (2,2), (3,1), (4,0).
    auto line = [](int row, int col, int d_row, int d_col, int count) {
        QList<QPoint> out;
        for (int i = 0; i < count; ++i)
            out << QPoint(row + i * d_row, col + i * d_col);
        return out;
    };
    QTest::newRow("five across the middle") << line(20, 20, 0, 1, 5) << true;
    // Exactly five wins; a longer line does not.
    QTest::newRow("six across") << line(20, 20, 0, 1, 6) << false;
    QTest::newRow("four") << line(20, 20, 0, 1, 4) << false;
    QTest::newRow("five down") << line(10, 3, 1, 0, 5) << true;
    QTest::newRow("five on the right edge") << line(7, 45, 0, 1, 5) << true;
    QTest::newRow("five down-right from the corner") << line(0, 0, 1, 1, 5) << true;
    QTest::newRow("five down-left from column 4") << line(0, 4, 1, -1, 5) << true;
    QTest::newRow("five down-left ending on the bottom row") << line(45, 30, 1, -1, 5) << true;
    QTest::newRow("seven down-left") << line(10, 20, 1, -1, 7) << false;
    // Rows do not wrap: 48, 49 of one row and 0, 1, 2 of the next.
    QTest::newRow("no wrap across rows") << (line(5, 48, 0, 1, 2) + line(6, 0, 0, 1, 3)) << false;
}

void TestMatches::grid_rule() {
    QFETCH(QList<QPoint>, cells);
    QFETCH(bool, five);
    // The last cell placed in each order: the rule through a move and the
    // rule over the board agree.
    for (const bool reversed : {false, true}) {
        GridBoard board;
        QList<QPoint> order = cells;
        if (reversed)
            std::reverse(order.begin(), order.end());
        // A QPoint's x is the row and its y the column. On the board of 50 columns the no-wrap
        // case becomes indices 298 to 302, which follow one another although they lie on two rows.
        for (const QPoint &p : order)
            QVERIFY(board.place(p.x() * GridBoard::SIZE + p.y(), GridBoard::X));
        const QPoint last = order.back();
        QCOMPARE(board.has_exact_five(GridBoard::X), five);
        QCOMPARE(board.has_exact_five(GridBoard::O), false);
        // Asked from the last cell placed. The two orders put that cell at opposite ends of the
        // line, so the rule has to count in both directions.
        QCOMPARE(board.exact_five_through(last.x() * GridBoard::SIZE + last.y()), five);
    }
}

void TestMatches::record_is_for_its_two_players_only() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("rec"));
    const QString stranger = f.player(QStringLiteral("c@tovi.test"), 5000);
    const QJsonObject game = record(f, m, m.o_id);
    QCOMPARE(game.value("player1_id").toInteger(), m.x_id);
    QCOMPARE(game.value("player2_id").toInteger(), m.o_id);
    QCOMPARE(game.value("current_turn_user_id").toInteger(), m.x_id);
    QCOMPARE(game.value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(game.value("draw_offer_pending").toBool(), false);
    const QJsonArray board = game.value("board_state").toArray();
    QCOMPARE(board.size(), 2500);
    // The default of -1 keeps an entry that is not a number from passing as an empty cell.
    QVERIFY(std::all_of(board.begin(), board.end(), [](const QJsonValue &v) { return v.toInt(-1) == 0; }));

    QCOMPARE(http_move(f, m, m.x_id, cell(3, 7)), 200);
    QCOMPARE(record(f, m, m.o_id).value("board_state").toArray().at(cell(3, 7)).toInt(), 2);

    // A player outside the match gets the same 404 as for a match that does not exist, so the
    // answer does not reveal that there is one; without a token it is 401.
    for (const char *action : {"move", "quit", "draw_offer", "win"})
        QCOMPARE(f.post(m.path(action), {{"cell_index", 1}}, stranger).status, 404);
    QCOMPARE(f.get(m.path(), stranger).status, 404);
    QCOMPARE(f.get(m.path()).status, 401);
    QCOMPARE(f.get(QStringLiteral("/games/%1").arg(m.id + 99), m.x_token).status, 404);
}

void TestMatches::move_refusals() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("mv"));
    struct Step {
        qint64 user;
        qint64 cell;
        int status;
        const char *why;
    };
    // The steps build on one another, so their order matters. 400 is for a cell off the board, 409
    // for a move the state of play forbids. A player's own last move sent again answers 200, so a
    // client that lost the answer can repeat it.
    const Step steps[] = {
        {m.o_id, cell(0, 0), 409, "O may not open"},
        {m.x_id, 2500, 400, "past the last cell"},
        {m.x_id, -1, 400, "before the first cell"},
        {m.x_id, cell(25, 25), 200, "X opens"},
        {m.x_id, cell(25, 26), 409, "X twice"},
        {m.x_id, cell(25, 25), 200, "X's own move sent again is no new move"},
        {m.o_id, cell(25, 25), 409, "O on X's cell"},
        {m.o_id, cell(24, 24), 200, "O answers"},
        {m.o_id, cell(24, 24), 200, "O's move sent again"},
    };
    for (const Step &step : steps) {
        const Reply reply = f.post(m.path("move"), {{"cell_index", step.cell}}, m.token_of(step.user));
        QVERIFY2(reply.status == step.status, step.why);
    }
    const QJsonObject game = record(f, m, m.x_id);
    // Nine requests, two counted moves: X's and O's, so it is X's turn again.
    QCOMPARE(game.value("current_turn_user_id").toInteger(), m.x_id);
    QCOMPARE(game.value("moves").toInt(), 2);
    // A board in place of a cell_index is refused: the client cannot set the board.
    QCOMPARE(f.post(m.path("move"), {{"board_state", QJsonArray()}}, m.x_token).status, 400);

    QVERIFY(f.post(m.path("quit"), {}, m.o_token).success());
    QCOMPARE(http_move(f, m, m.x_id, cell(1, 1)), 409);
    QCOMPARE(record(f, m, m.x_id).value("moves").toInt(), 2);
}

void TestMatches::five_in_a_row_found_by_the_service_settles_once() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("five"));
    const qint64 x_real = f.real_cents(m.x_id);
    // X builds row 10 from column 45 to the edge; O plays elsewhere. The
    // winner's client never reports: the fifth move decides.
    QCOMPARE(play(f, m, row_cells(10, 45, 5), row_cells(30, 0, 4)), 200);
    const QJsonObject game = record(f, m, m.o_id);
    QCOMPARE(game.value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(game.value("winner_id").toInteger(), m.x_id);
    QVERIFY(game.value("current_turn_user_id").isNull());
    // The fee is a tenth of the pot: with stakes of 200 cents each the pot is 400, the fee 40 and
    // the payout 360.
    const qint64 pot = 2 * m.stake_cents;
    const qint64 payout = pot - pot * 10 / 100;
    QCOMPARE(f.real_cents(m.x_id), x_real + payout);

    // The winner's report afterwards gets the record, and no second payout.
    const Reply win = f.post(m.path("win"), {{"winner_id", m.x_id}}, m.x_token);
    // Reporting a win already settled is harmless for the winner's client, while the loser's
    // claim, a quit and a draw get 409 below.
    QCOMPARE(win.status, 200);
    QCOMPARE(win.json.value("user").toObject().value("real_balance").toDouble(),
             static_cast<double>(x_real + payout) / 100.0);
    QCOMPARE(f.post(m.path("win"), {{"winner_id", m.o_id}}, m.o_token).status, 409);
    QCOMPARE(f.post(m.path("quit"), {}, m.x_token).status, 409);
    QCOMPARE(f.post(m.path("draw"), {}, m.o_token).status, 409);
    QCOMPARE(f.real_cents(m.x_id), x_real + payout);
    QCOMPARE(f.real_cents(m.o_id), 0);
    // Money leaving the escrow is booked as a negative amount, so a second settlement would add
    // lines here.
    QCOMPARE(f.service().database()
                 .scalar("SELECT COUNT(*) FROM ledger WHERE account = 'match_escrow' AND owner_id = ? AND "
                         "amount_cents < 0", {m.id})
                 .toInt(),
             2);  // the fee and the payout, once
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatches::six_in_a_row_is_no_win() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("six"));
    // X: columns 0, 1, 2, 4, 5, then 3 joins them into six.
    const std::vector<int> x = {cell(5, 0), cell(5, 1), cell(5, 2), cell(5, 4), cell(5, 5), cell(5, 3)};
    // O's cells lie in every second row, so they never touch and cannot form a line.
    const std::vector<int> o = {cell(40, 0), cell(42, 0), cell(44, 0), cell(46, 0), cell(48, 0)};
    QCOMPARE(play(f, m, x, o), 200);
    // The last move made a line of six without a five having stood before it: X's longest run
    // until then was three.
    QCOMPARE(record(f, m, m.x_id).value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(f.post(m.path("win"), {}, m.x_token).status, 409);
    QCOMPARE(f.real_cents(m.x_id), 0);
}

void TestMatches::a_win_the_board_does_not_show_is_refused() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("claim"));
    QCOMPARE(play(f, m, row_cells(2, 2, 4), row_cells(3, 2, 3)), 200);
    const qint64 escrow_before = f.service().database()
                                     .scalar("SELECT escrow_cents FROM matches WHERE id = ?", {m.id})
                                     .toLongLong();
    for (const qint64 claimant : {m.x_id, m.o_id}) {
        const Reply claim = f.post(m.path("win"), {{"winner_id", claimant}}, m.token_of(claimant));
        QCOMPARE(claim.status, 409);
        QVERIFY(!claim.success());
    }
    // Naming someone else as the winner is no better.
    QCOMPARE(f.post(m.path("win"), {{"winner_id", m.x_id}}, m.o_token).status, 409);
    QCOMPARE(record(f, m, m.x_id).value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(f.service().database().scalar("SELECT escrow_cents FROM matches WHERE id = ?", {m.id}).toLongLong(),
             escrow_before);
    QCOMPARE(f.real_cents(m.x_id) + f.real_cents(m.o_id), 0);
}

void TestMatches::draw_needs_the_other_players_offer() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("draw"));
    // Both players start with the same balance and pay the same stake, so X's figure serves for O
    // as well.
    const qint64 x_played = f.played_cents(m.x_id);
    // No offer: a draw call is refused whatever its body says.
    QCOMPARE(f.post(m.path("draw"), {{"player1_id", m.o_id}, {"player2_id", m.x_id}}, m.x_token).status, 409);
    QVERIFY(f.post(m.path("draw_offer"), {{"from_user_id", m.x_id}}, m.x_token).success());
    QCOMPARE(record(f, m, m.o_id).value("draw_offer_pending").toBool(), true);
    QCOMPARE(record(f, m, m.o_id).value("draw_offer_from").toInteger(), m.x_id);
    // One's own offer is not an acceptance.
    QCOMPARE(f.post(m.path("draw"), {}, m.x_token).status, 409);
    // The answer and the acceptance are separate calls and may arrive in
    // either order: the offer cleared first still counts.
    QVERIFY(f.post(m.path("draw_offer_clear"), {}, m.o_token).success());
    QCOMPARE(record(f, m, m.o_id).value("draw_offer_pending").toBool(), false);
    QCOMPARE(f.post(m.path("draw"), {}, m.o_token).status, 200);
    const QJsonObject game = record(f, m, m.x_id);
    QCOMPARE(game.value("status").toString(), QStringLiteral("completed"));
    // A draw is winner 0; the default of -1 keeps a null from passing as that.
    QCOMPARE(game.value("winner_id").toInteger(-1), 0);
    // Each stake comes back less 5 percent: of 200 cents, 190 return. The integer division rounds
    // the fee down.
    const qint64 back = m.stake_cents - m.stake_cents * 5 / 100;
    QCOMPARE(f.played_cents(m.x_id), x_played + back);
    QCOMPARE(f.played_cents(m.o_id), x_played + back);
    // The repeated acceptance answers 200 again but pays nothing more.
    QCOMPARE(f.post(m.path("draw"), {}, m.o_token).status, 200);
    QCOMPARE(f.played_cents(m.o_id), x_played + back);
    QCOMPARE(f.ledger_problems(), QString());

    // A declined offer followed by play is over: a later draw call fails.
    ServiceFixture g;
    const PairedMatch n = pair_players(g, QStringLiteral("decline"));
    QVERIFY(g.post(n.path("draw_offer"), {}, n.x_token).success());
    QVERIFY(g.post(n.path("draw_offer_clear"), {}, n.o_token).success());
    // This move is what ends the offer; without it the draw call would be accepted as above.
    QCOMPARE(http_move(g, n, n.x_id, cell(1, 1)), 200);
    QCOMPARE(g.post(n.path("draw"), {}, n.o_token).status, 409);
    QCOMPARE(record(g, n, n.x_id).value("status").toString(), QStringLiteral("in_progress"));
}

void TestMatches::quit_is_the_callers_whatever_the_body_says() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("quit"));
    // O quits but names X as the quitter and itself as the winner.
    const Reply quit = f.post(m.path("quit"), {{"quitter_id", m.x_id}, {"winner_id", m.o_id}}, m.o_token);
    QCOMPARE(quit.status, 200);
    const QJsonObject game = record(f, m, m.x_id);
    // The caller's token decides who quit, so X wins although the body names O.
    QCOMPARE(game.value("winner_id").toInteger(), m.x_id);
    QCOMPARE(f.real_cents(m.o_id), 0);
    QVERIFY(f.real_cents(m.x_id) > 0);
    QCOMPARE(f.post(m.path("quit"), {}, m.x_token).status, 409);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatches::a_late_turn_passes_to_the_opponent() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("late"));
    // 44 seconds is inside the 45-second turn, 46 is past it. No sweep is called here, yet the
    // record already names O.
    f.clock().advance_seconds(44);
    QCOMPARE(record(f, m, m.o_id).value("current_turn_user_id").toInteger(), m.x_id);
    f.clock().advance_seconds(2);
    QCOMPARE(record(f, m, m.o_id).value("current_turn_user_id").toInteger(), m.o_id);
    QCOMPARE(http_move(f, m, m.x_id, cell(0, 0)), 409);
    QCOMPARE(http_move(f, m, m.o_id, cell(0, 0)), 200);
    // Two more missed turns: X's, then O's; the sweep finds them unasked.
    f.clock().advance_seconds(45 * 2 + 1);
    f.service().sweep();
    // Of the 91 seconds X loses 45 and O the next 45, which leaves X one second into its turn.
    QCOMPARE(record(f, m, m.o_id).value("current_turn_user_id").toInteger(), m.x_id);
    // Missed turns alone do not end the match; that takes the longer silence tested next.
    QCOMPARE(record(f, m, m.o_id).value("status").toString(), QStringLiteral("in_progress"));
}

void TestMatches::silence_crashes_the_match_and_refunds_both() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("quiet"));
    QCOMPARE(http_move(f, m, m.x_id, cell(9, 9)), 200);
    QVERIFY(f.post(m.path("draw_offer"), {}, m.o_token).success());
    // The last action was O's offer. 299 seconds later the match still stands, at 301 it is over,
    // and reading the record in between did not restart the count.
    f.clock().advance_seconds(299);
    f.service().sweep();
    QCOMPARE(record(f, m, m.x_id).value("status").toString(), QStringLiteral("in_progress"));
    f.clock().advance_seconds(2);
    f.service().sweep();
    const QJsonObject game = record(f, m, m.o_id);
    QCOMPARE(game.value("status").toString(), QStringLiteral("crash"));
    // Both get the full 5000 back: a crash takes no fee, unlike a draw.
    QCOMPARE(f.played_cents(m.x_id), 5000);
    QCOMPARE(f.played_cents(m.o_id), 5000);
    // O had offered a draw before the crash, but accepting it now must not pay the stakes a second
    // time.
    QCOMPARE(f.post(m.path("draw"), {}, m.x_token).status, 409);
    QCOMPARE(f.played_cents(m.x_id), 5000);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatches::end_and_leave_are_harmless_to_repeat() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("leave"));
    QCOMPARE(http_move(f, m, m.x_id, cell(4, 4)), 200);
    // Neither call ends a match in play, whichever player makes it and however often it is
    // repeated here; the quit further down does.
    for (int round = 0; round < 3; ++round)
        for (const char *action : {"end", "leave"}) {
            QCOMPARE(f.post(m.path(action), {}, m.x_token).status, 200);
            QCOMPARE(f.post(m.path(action), {}, m.o_token).status, 200);
        }
    QCOMPARE(record(f, m, m.x_id).value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(http_move(f, m, m.o_id, cell(4, 5)), 200);
    QVERIFY(f.post(m.path("quit"), {}, m.x_token).success());
    QCOMPARE(f.post(m.path("end"), {}, m.x_token).status, 200);
    QCOMPARE(f.post(m.path("leave"), {}, m.o_token).status, 200);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatches::opponent_lookup_is_masked_and_limited() {
    ServiceFixture f;
    const PairedMatch m = pair_players(f, QStringLiteral("alice"));
    const QString stranger = f.player(QStringLiteral("mallory@tovi.test"), 0);
    const Reply seen = f.get(QStringLiteral("/users/%1").arg(m.o_id), m.x_token);
    QCOMPARE(seen.status, 200);
    const QJsonObject user = seen.json.value("user").toObject();
    // Of the name before the @ the first two letters and the last remain, and the two stars do not
    // give away its length.
    QCOMPARE(user.value("email").toString(), QStringLiteral("al**o@tovi.test"));
    QCOMPARE(user.value("phone").toString(), QString());
    // Searches the whole answer, in case another field carries the full address.
    QVERIFY(!seen.body.contains("alice-o@"));
    QCOMPARE(f.get(QStringLiteral("/users/%1").arg(m.o_id), stranger).status, 404);
    QCOMPARE(f.get(QStringLiteral("/users/%1").arg(m.o_id)).status, 401);
    QCOMPARE(f.get(QStringLiteral("/users/abc"), m.x_token).status, 404);
}

void TestMatches::boards_in_play_survive_a_restart() {
    QTemporaryDir dir;
    ServiceSettings settings;
    // A file on disk, so the second service opens what the first one stored.
    settings.db_path = dir.filePath(QStringLiteral("tovi.sqlite"));
    // Outlives the first service: its id and tokens must still work with the second.
    PairedMatch m;
    {
        ServiceFixture f(settings);
        m = pair_players(f, QStringLiteral("restart"));
        QCOMPARE(play(f, m, {cell(1, 1), cell(1, 2)}, {cell(2, 1)}), 200);
    }
    // By now the first service is gone, so what the second one knows of the match it read from the
    // file.
    ServiceFixture f(settings);
    // Room names are handed out afresh; tokens and the match stay.
    const Reply status = f.get(QStringLiteral("/matchmaking/status"), m.o_token);
    QCOMPARE(status.json.value("game_id").toInteger(), m.id);
    QVERIFY(status.json.value("room_name").toString() != m.o_room);
    const QJsonObject game = record(f, m, m.o_id);
    QCOMPARE(game.value("moves").toInt(), 3);
    QCOMPARE(game.value("board_state").toArray().at(cell(1, 2)).toInt(), 2);
    QCOMPARE(game.value("current_turn_user_id").toInteger(), m.o_id);
    QCOMPARE(http_move(f, m, m.o_id, cell(2, 2)), 200);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestMatches::boards_in_play_are_written_a_slice_at_a_time() {
    ServiceFixture f;
    // Three matches begun a little apart, each with a move since.
    std::vector<PairedMatch> matches;
    for (const char *name : {"slice-a", "slice-b", "slice-c"}) {
        matches.push_back(pair_players(f, QString::fromLatin1(name)));
        QCOMPARE(http_move(f, matches.back(), matches.back().x_id, cell(10, 10)), 200);
        // Sets the matches' start times apart, so which board has waited longest is clear.
        f.clock().advance_seconds(0.1);
    }
    Database &db = f.service().database();
    Matches &service_matches = f.service().matches();
    // Reads the column in the database, which lags behind the moves the service has accepted until
    // a slice is written.
    auto stored_moves = [&](const PairedMatch &m) {
        return db.scalar("SELECT moves FROM matches WHERE id = ?", {m.id}).toInt();
    };
    // Writes at most `limit` changed boards that have waited BOARD_WRITE_MS, and returns how many;
    // -1 sets no limit. The writes of one slice are committed together in the transaction opened
    // here.
    auto write_slice = [&](int limit) {
        Transaction transaction(db);
        const int written = service_matches.flush_progress(Matches::BOARD_WRITE_MS, limit);
        transaction.commit();
        return written;
    };
    // Nothing is due while the boards are younger than the interval.
    QCOMPARE(write_slice(2), 0);
    QCOMPARE(stored_moves(matches[0]), 0);

    // Written no more than the slice allows, the longest unwritten first,
    // then the rest, and an unchanged board not again.
    f.clock().advance_seconds(Matches::BOARD_WRITE_MS / 1000.0);
    // Three boards are due: two go in the first slice, the third in the next, and then none is
    // left.
    QCOMPARE(write_slice(2), 2);
    QCOMPARE(stored_moves(matches[0]), 1);
    QCOMPARE(stored_moves(matches[1]), 1);
    QCOMPARE(stored_moves(matches[2]), 0);
    QCOMPARE(write_slice(2), 1);
    QCOMPARE(stored_moves(matches[2]), 1);
    QCOMPARE(write_slice(2), 0);

    // A board written a moment ago waits for its turn again after a move.
    QCOMPARE(http_move(f, matches[0], matches[0].o_id, cell(11, 11)), 200);
    // Not the limit but the age holds it back: the clock has not moved since its last write.
    QCOMPARE(write_slice(-1), 0);
    f.clock().advance_seconds(Matches::BOARD_WRITE_MS / 1000.0);
    // One, not three: the other two have not changed since they were written.
    QCOMPARE(write_slice(-1), 1);
    QCOMPARE(stored_moves(matches[0]), 2);
    QCOMPARE(f.ledger_problems(), QString());
}

QTEST_MAIN(TestMatches)
#include "test_matches.moc"
