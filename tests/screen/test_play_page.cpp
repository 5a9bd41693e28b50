/*
 * Plays whole matches on the play screen with a scripted HTTP service, a WebSocket room on
 * loopback and endings that merely write down what they were asked. The Match helper prepares the
 * session, opens the screen with shortened waits and gives the tests access to labels, state and
 * requests. Moves and records take three ways, which the tests take apart: the open room, polling
 * over HTTP, and a queue of at most two moves for a loaded match without a room. State is
 * sometimes written directly to reach a case quickly, so the order of setting it, tapping and
 * checking matters. What depends on replies or timers is awaited; what a tap must do at once is
 * compared directly.
 */
#include "screen/play_page.h"

#include "match/match_cells.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/loopback_room.h"
#include "core/service_request.h"
#include "match/room_transport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QtTest>

#include "widgets/global_theme.h"
#include "widgets/match_grid.h"
#include "widgets/match_grid_view.h"

Q_DECLARE_METATYPE(FakeReply)

namespace {

// These ids are also spelled out in the paths below: 42 in the record, move and win paths, 9 in
// the opponent's. Changing one means changing the other, or the routes no longer fit.
constexpr qint64 ME = 7;
constexpr qint64 THEM = 9;
constexpr qint64 GAME = 42;
const QByteArray RECORD = "/api/v1/games/42";
const QByteArray MOVE = "/api/v1/games/42/move";
const QByteArray WIN = "/api/v1/games/42/win";
const QByteArray OPPONENT = "/api/v1/users/9";

// What the endings were asked to do, in order.
// The log outlives the screen, so a test can read what was asked last.
class RecordingEndings : public QObject, public MatchEndingsPort {
public:
    // The screen is the parent, so Qt deletes this object with it. The list is held by reference
    // and has to live longer, since "leaving" is written while the screen goes away.
    RecordingEndings(QObject *parent, QStringList &log) : QObject(parent), calls(log) {}
    void create_menu_button() override { calls << QStringLiteral("menu"); }
    void start_win_ending() override { calls << QStringLiteral("win"); }
    // The winner's id becomes part of the entry, so one comparison covers both: "end 9" is a win
    // for THEM and "end 0" a draw.
    void end_from_poll(qint64 winner_id) override { calls << QStringLiteral("end ") + QString::number(winner_id); }
    void show_crash_ending() override { calls << QStringLiteral("crash"); }
    void open_draw_dialog() override { calls << QStringLiteral("draw dialog"); }
    void return_to_menu() override { calls << QStringLiteral("return"); }
    void screen_leaving() override { calls << QStringLiteral("leaving"); }
    QStringList &calls;
};

// Builds a full board of zeros and then sets the given cells as index and code pairs. On the grid
// code 1 shows as O and 2 as X. An index has to lie below CELL_COUNT; if one is listed twice, the
// later code stays.
QJsonArray board_with(const QList<QPair<int, int>> &cells) {
    QJsonArray board;
    for (int i = 0; i < match_cells::CELL_COUNT; ++i) {
        board.append(0);
    }
    for (const auto &[index, code] : cells) {
        board[index] = code;
    }
    return board;
}

// The match record as the service answers it.
QJsonObject record(qint64 player1, qint64 player2, qint64 turn, const QJsonValue &board = QJsonValue::Null,
                   const QJsonObject &extra = {}) {
    // With no board given the match gets an empty one of full size. The seats matter: whoever is
    // player1 has X, player2 has O.
    QJsonObject game{{QStringLiteral("player1_id"), player1},
                     {QStringLiteral("player2_id"), player2},
                     {QStringLiteral("current_turn_user_id"), turn},
                     {QStringLiteral("board_state"), board.isNull() ? QJsonValue(board_with({})) : board},
                     {QStringLiteral("status"), QStringLiteral("active")}};
    // Inserting replaces a key that is already there, so an extra status of "completed" takes the
    // place of "active" instead of standing beside it.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        game.insert(it.key(), it.value());
    }
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game"), game}};
}

// The screen's waits, short enough for a test and still in their order.
PlayPage::Options quick() {
    // Fields not named here keep the class defaults. The poll of 40 ms is well below the 150 ms
    // after which a pending move is released, so several polls fit into one such wait.
    PlayPage::Options o;
    o.load_backoff_ms = 30;
    o.room_delay_ms = 10;
    o.connect_limit_ms = 2000;
    o.poll_ms = 40;
    o.pending_release_ms = 150;
    o.win_return_ms = 60;
    return o;
}

// The record `first` for the load, `after` for every poll that follows.
FakeService::Handler loaded_then(const QJsonObject &first, const QJsonObject &after) {
    // The counter lives inside the closure, which is why the lambda is mutable. It reaches 1 on
    // the first request, which gets the load's record; from 2 on the other one is returned.
    return [first, after, asked = 0](const FakeRequest &) mutable {
        return FakeReply::json(++asked == 1 ? first : after);
    };
}

// The order of the members is part of the design. They are destroyed from last to first, so the
// fixture, and the screen with it, goes before the servers and the list of endings it still uses.
struct Match {
    QStringList endings;  // what the screen asked of its endings; outlives the screen
    // The screen's room, where a test gives it one: a room on loopback, or
    // a port that takes the connection and never answers. Both outlive the
    // screen.
    LoopbackRoom room;
    // Listens but never picks up a connection, so the client's TCP connect succeeds while its
    // WebSocket upgrade stays unanswered.
    QTcpServer silent;
    AppFixture f;
    // Null until open() has returned, and not cleared when the screen is replaced. A test that
    // leaves the screen has to watch it through a QPointer.
    PlayPage *page = nullptr;

    // Signed in as ME, in match GAME at `seat`, the room `room_name` ("" for none).
    explicit Match(int seat = 1, const QString &room_name = {}, bool signed_in = true) {
        // Without signing in there is no token in the session, which
        // without_a_token_nothing_is_loaded needs. The match values are stored either way.
        if (signed_in) {
            f.sign_in(QJsonObject{{QStringLiteral("id"), ME}, {QStringLiteral("email"), QStringLiteral("me@tovi.ht")}});
        }
        // The screen reads these three values while it opens, so a test that wants another value
        // has to set it between this constructor and open().
        f.session->set_session_meta(QStringLiteral("current_game_id"), GAME);
        f.session->set_session_meta(QStringLiteral("player_number"), seat);
        f.session->set_session_meta(QStringLiteral("room_name"), room_name);
    }
    // Opens the screen with `options` (the endings are always recorded).
    PlayPage *open(PlayPage::Options options = quick()) {
        // Behind whatever the test routed (the first route that fits answers).
        f.service.route("POST", MOVE, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
        // The factory captures this Match and runs when the screen is built, so the object must
        // stay in place until then. The new recorder belongs to the screen passed in.
        options.endings = [this](PlayPage &screen) -> MatchEndingsPort * {
            return new RecordingEndings(&screen, endings);
        };
        // Registered before f.open() so that the screen is built with these options. They are
        // copied into the builder, and changing the caller's own afterwards has no effect.
        f.registry.add(screen_ids::MATCH, [options](AppContext &context) -> QWidget * {
            return new PlayPage(context, options);
        });
        // A failed cast leaves page null, which the QVERIFY around open() catches before a test
        // reads a label.
        page = qobject_cast<PlayPage *>(f.open(QStringLiteral("screen/playPage")));
        return page;
    }
    // Opens the screen with its room on `room` (listening from here on,
    // unless the test has it listening already).
    PlayPage *open_with_room(PlayPage::Options options = quick()) {
        // A test may have started the server itself, as the flush test does to pause it first;
        // listening twice on one server would fail.
        if (!room.server().isListening() && !room.listen()) {
            return nullptr;
        }
        // The address is made when the screen asks for it, by which time the server is listening
        // and its port is known.
        options.room_url = [this](const QString &name) { return room.url(name).toString(); };
        return open(options);
    }
    // Opens the screen with a room that is still connecting when it is
    // given up (after `connect_limit_ms`).
    PlayPage *open_with_silent_room(PlayPage::Options options) {
        // With no port given the system picks a free one, so parallel runs do not collide. The
        // port is read back when the address is built.
        if (!silent.listen(QHostAddress::LocalHost)) {
            return nullptr;
        }
        options.room_url = [this](const QString &name) {
            return QStringLiteral("ws://127.0.0.1:") + QString::number(silent.serverPort()) + QStringLiteral("/x/") +
                   name;
        };
        return open(options);
    }
    // The turn back with no move waiting, as once the service has the last one.
    void my_turn_again() {
        // Both flags are needed: a tap is refused when it is not the player's turn, and also while
        // an earlier move is still pending.
        page->match_state().is_my_turn = true;
        page->match_state().move_pending = false;
    }
    QString status() const { return page->findChild<QLabel *>(QStringLiteral("status_label"))->text(); }
    QString label(const char *name) const { return page->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QColor colour(const char *name) const {
        return page->findChild<QLabel *>(QString::fromLatin1(name))->palette().color(QPalette::WindowText);
    }
    // Keeps the order of arrival, which the queue test relies on when it compares the first and
    // second move. Method and path must both fit, so a GET never counts as a POST.
    QList<FakeRequest> requests(const QByteArray &method, const QByteArray &path) const {
        QList<FakeRequest> found;
        for (const FakeRequest &r : f.service.log()) {
            if (r.method == method && r.path() == path) {
                found.append(r);
            }
        }
        return found;
    }
};

}  // namespace

class TestPlayPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void without_a_match_id_nothing_happens();
    void opening_builds_the_seat_and_asks_for_the_record();
    void load_ladder_data();
    void load_ladder();
    void load_failures_data();
    void load_failures();
    void without_a_token_nothing_is_loaded();
    void opponent_name_on_the_panel_data();
    void opponent_name_on_the_panel();
    void taps_data();
    void taps();
    void a_move_online();
    void pending_move_is_released();
    void five_in_a_row_starts_the_win();
    void poll_404_after_loading_ends_polling();
    void polled_endings_data();
    void polled_endings();
    void polled_opponent_move_highlights_and_gives_the_turn();
    void queue_takes_two_and_refuses_a_third();
    void queued_moves_are_retried_one_at_a_time();
    void room_opens_joins_and_polls_once();
    void room_snapshot_and_messages();
    void room_finished_brings_the_ending_once();
    void room_close_switches_to_polling_for_good();
    void room_that_never_opens_times_out();
    void room_that_cannot_start_goes_to_polling();
    void room_address_and_the_console();
    void flush_drops_a_cell_the_opponent_took();
    void opponent_expiry_once_and_own_clock_at_zero();
    void inactivity_warning_once();
    void tones_follow_the_sound_setting_data();
    void tones_follow_the_sound_setting();
    void grid_opens_on_its_centre_data();
    void grid_opens_on_its_centre();
    void leaving_tells_the_endings();
};

void TestPlayPage::without_a_match_id_nothing_happens() {
    Match m;
    QVERIFY(m.f.ok());
    // Replaces the id stored by the constructor. Zero is treated as no match, and the screen then
    // builds no grid and does not even ask for the menu button.
    m.f.session->set_session_meta(QStringLiteral("current_game_id"), 0);
    QVERIFY(m.open());
    QCOMPARE(m.status(), QStringLiteral("❌ Invalid game"));
    QVERIFY(!m.page->grid());
    QVERIFY(!m.page->findChild<MatchGrid *>());
    QVERIFY(m.endings.isEmpty());
    QCOMPARE(m.f.tones->played_count(), 0);
    // Nothing is left to run later: no timer, no request, no room.
    for (const QTimer *timer : m.page->findChildren<QTimer *>()) {
        // findChildren searches the whole tree below the screen, so a timer inside a nested widget
        // would be found as well.
        QVERIFY(!timer->isActive());
    }
    QVERIFY(!m.page->findChild<ServiceRequest *>());
    QVERIFY(!m.page->findChild<RoomTransport *>());
    QCOMPARE(m.f.service.log().size(), 0);
    // The one way on: back to the stakes.
    m.page->findChild<QPushButton *>(QStringLiteral("back_button"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(m.f.current_screen_id(), QStringLiteral("screen/beforePlayPage"), 10000);
}

void TestPlayPage::opening_builds_the_seat_and_asks_for_the_record() {
    // Seat 2 plays O, and X begins, so the screen has to open with the turn on the other side.
    Match m(2);
    QVERIFY(m.f.ok());
    // The record is held back, so the values checked below come from the seat alone. That is why
    // the opponent is still shown as three dots.
    m.f.service.route("GET", RECORD, FakeReply::held());
    QVERIFY(m.open());
    QCOMPARE(m.page->state().my_symbol, QStringLiteral("O"));
    QVERIFY(!m.page->state().is_my_turn);
    QCOMPARE(m.label("my_name"), QStringLiteral("👤 You [O]"));
    QCOMPARE(m.label("opponent_name"), QStringLiteral("👤 ... [X]"));
    QCOMPARE(m.colour("my_name"), GlobalTheme::COLOR_PLAY_O);
    QCOMPARE(m.label("turn_label"), QStringLiteral("⏳ Waiting for opponent..."));
    QCOMPARE(m.page->grid()->cell(1275), QString());
    QCOMPARE(m.endings, QStringList{QStringLiteral("menu")});
    QCOMPARE(m.f.tones->last_tone(), QStringLiteral("match_opening"));
    // Not in the constructor: after the first frame.
    QCOMPARE(m.f.service.log().size(), 0);
    QVERIFY(m.f.service.wait_for_requests(1, 10000));
    QCOMPARE(m.f.service.log().first().path(), RECORD);
    QCOMPARE(m.f.service.log().first().header("Authorization"), QByteArray("Bearer test-token"));
}

// The ladder has five attempts. Four 404 answers still leave one for the record; with five, none
// is left and the screen gives up.
void TestPlayPage::load_ladder_data() {
    QTest::addColumn<int>("not_found");
    QTest::addColumn<QString>("status");
    QTest::newRow("found on the fifth") << 4 << "▶ Your turn to play!";
    QTest::newRow("gone for good") << 5 << "❌ Game session expired. Please try again.";
}

void TestPlayPage::load_ladder() {
    QFETCH(int, not_found);
    QFETCH(QString, status);
    // A room that is still connecting: nothing polls beside the load.
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    // The route below fills both lists, one with the time of each request and one with the status
    // shown at that moment, which is the text announcing that very attempt.
    QList<qint64> arrivals;
    QStringList statuses;
    QElapsedTimer clock;
    clock.start();
    PlayPage *page = nullptr;
    // The page variable is null until open_with_silent_room() returns, so the handler checks it.
    // The arrival is added before the size is compared: with not_found at 4, sizes 1 to 4 give a
    // 404 and size 5 the record.
    m.f.service.route("GET", RECORD, [&](const FakeRequest &) {
        arrivals.append(clock.elapsed());
        if (page) {
            statuses.append(page->findChild<QLabel *>(QStringLiteral("status_label"))->text());
        }
        return arrivals.size() <= not_found ? FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 404)
                                            : FakeReply::json(record(ME, THEM, ME));
    });
    PlayPage::Options options = quick();
    // The ladder's waits add up to 30 + 60 + 120 + 240 = 450 ms. A room that timed out within that
    // time would start polling, and the polls would be counted as load attempts.
    options.connect_limit_ms = 60000;
    page = m.open_with_silent_room(options);
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), status, 20000);
    QCOMPARE(arrivals.size(), 5);
    QCOMPARE(m.page->load_attempt(), 5);
    // The status at the first request announces no numbered attempt, so mid(1) drops it and four
    // texts remain.
    QCOMPARE(statuses.mid(1), (QStringList{QStringLiteral("🔄 Loading game (attempt 2/5)..."),
                                          QStringLiteral("🔄 Loading game (attempt 3/5)..."),
                                          QStringLiteral("🔄 Loading game (attempt 4/5)..."),
                                          QStringLiteral("🔄 Loading game (attempt 5/5)...")}));
    // Each wait at least doubles the one before (1, 2, 4, 8 times the first).
    for (int i = 1; i < 5; ++i) {
        // The shift doubles the least wait from step to step: 30 ms for i = 1, then 60, 120 and
        // 240. Only the lower bound is checked, since a busy machine can make a wait longer but
        // not shorter.
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= 30 * (1 << (i - 1)), qPrintable(QString::number(i)));
    }
    // True for the row with 4 and false for the one with 5: the marker is set by a record that
    // arrived, not by reaching the last attempt.
    QCOMPARE(m.page->state().markers.game_fully_loaded, not_found < 5);
}

void TestPlayPage::load_failures_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("status");
    QTest::newRow("500") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 500)
                         << "❌ Failed to load game: HTTP 500";
    QTest::newRow("not json") << FakeReply::text("<html>") << "❌ Failed to load game data";
    QTest::newRow("success false") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}})
                                   << "❌ Failed to load game data";
    FakeReply cut;
    // The connection is closed with no HTTP answer at all, so there is no status code to show and
    // the text speaks of the connection instead.
    cut.close_without_reply = true;
    QTest::newRow("no answer") << cut << "❌ Cannot connect to server. Check your internet connection.";
}

void TestPlayPage::load_failures() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, status);
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, reply);
    QVERIFY(m.open());
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), status, 20000);
    // One request had gone out when the message appeared: these failures are shown at once and do
    // not climb the ladder that a 404 starts.
    QCOMPARE(m.requests("GET", RECORD).size(), 1);
    QVERIFY(!m.page->state().markers.game_fully_loaded);
}

// The missing token is noticed before anything is sent, so the record is never asked for and the
// player is told to log in.
void TestPlayPage::without_a_token_nothing_is_loaded() {
    Match m(1, {}, false);
    QVERIFY(m.f.ok());
    QVERIFY(m.open());
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("❌ Authentication required. Please log in again."), 10000);
    QCOMPARE(m.requests("GET", RECORD).size(), 0);
}

// Long names are cut to 12 characters plus dots: abcdefghij0123456789 becomes abcdefghij01... with
// the dots added. The phone number has exactly 12 characters and stays whole. Its row also holds
// an email, so the phone goes first.
void TestPlayPage::opponent_name_on_the_panel_data() {
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("panel");
    QTest::newRow("20 characters") << QJsonObject{{QStringLiteral("email"), QStringLiteral("abcdefghij0123456789")}}
                                   << "👤 abcdefghij01...";
    QTest::newRow("phone") << QJsonObject{{QStringLiteral("email"), QStringLiteral("a@b.c")},
                                          {QStringLiteral("phone"), QStringLiteral("+50937111111")}}
                           << "👤 +50937111111";
}

void TestPlayPage::opponent_name_on_the_panel() {
    QFETCH(QJsonObject, user);
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::json(record(ME, THEM, ME)));
    m.f.service.route("GET", OPPONENT,
                      FakeReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("user"), user}}));
    QVERIFY(m.open());
    // The label first shows dots, so the test has to wait for the name. The text waited for is
    // picked by the row's tag, and any tag but "phone" expects the shortened email; a further row
    // needs its own case here.
    QTRY_COMPARE_WITH_TIMEOUT(m.label("opponent_name"), QTest::currentDataTag() == QByteArray("phone")
                                                             ? QStringLiteral("👤 +50937111111")
                                                             : QStringLiteral("👤 abcdefghij01..."),
                              10000);
    QFETCH(QString, panel);
    QCOMPARE(m.label("opponent_name"), panel);
    // The polls keep bringing the record with the same opponent, yet the name is looked up once.
    QCOMPARE(m.requests("GET", OPPONENT).size(), 1);
}

// One row for each reason to refuse a tap. Seat 0 gives no symbol, seat 2 no turn, and the third
// row sets a pending move. The last needs a loaded board, since the cell has to be taken before
// the tap.
void TestPlayPage::taps_data() {
    QTest::addColumn<int>("seat");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("status");
    QTest::newRow("no symbol yet") << 0 << false << false << "⏳ Game loading...";
    QTest::newRow("not my turn") << 2 << false << false << "⏳ Wait for your turn";
    QTest::newRow("move pending") << 1 << false << true << "⏳ Move sent, waiting for server...";
    QTest::newRow("cell taken") << 1 << true << false << "❌ Cell already taken";
}

void TestPlayPage::taps() {
    QFETCH(int, seat);
    QFETCH(bool, loaded);
    QFETCH(bool, pending);
    QFETCH(QString, status);
    Match m(seat);
    QVERIFY(m.f.ok());
    // The cell taken in the record: X at 1000.
    m.f.service.route("GET", RECORD, loaded ? FakeReply::json(record(ME, THEM, ME, board_with({{1000, 1}})))
                                            : FakeReply::held());
    QVERIFY(m.open());
    // Loading has to finish before the tap, or the cell would still be empty and the tap would
    // count as a move.
    if (loaded) {
        QTRY_VERIFY_WITH_TIMEOUT(m.page->state().markers.game_fully_loaded, 10000);
    }
    // Written straight into the state, so the pending row needs no earlier tap that would send a
    // request and spoil the count below.
    m.page->match_state().move_pending = pending;
    const QString before = m.page->grid()->cell(1000);
    m.page->tap_cell(1000);
    QCOMPARE(m.status(), status);
    // Compared with the content before the tap, so the check fits both the empty and the taken
    // cell: a refused tap changes nothing on the grid and sends nothing.
    QCOMPARE(m.page->grid()->cell(1000), before);
    QCOMPARE(m.requests("POST", MOVE).size(), 0);
}

void TestPlayPage::a_move_online() {
    // Without the record the move still goes out, and never to the queue.
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    QVERIFY(m.open());
    // Both values are moved away from what the tap should leave behind. Idle time 50 must drop to
    // 0 and the opponent's clock must rise from 3 to above 40, so an unchanged value cannot pass.
    m.page->match_state().game_inactivity_timer = 50.0;
    m.page->match_state().opponent_time_remaining = 3.0;
    // The opening tone has been counted already, so the move is measured as one more than this.
    const int tones = m.f.tones->played_count();
    m.page->tap_cell(1275);
    // Placed at once, before the service has answered: the grid does not wait for the reply.
    QCOMPARE(m.page->grid()->cell(1275), QStringLiteral("X"));
    QCOMPARE(m.page->grid()->last_move(), 1275);
    QCOMPARE(m.status(), QStringLiteral("✅ Move saved"));
    QCOMPARE(m.label("turn_label"), QStringLiteral("⏳ Waiting for opponent..."));
    QVERIFY(m.page->state().move_pending);
    QCOMPARE(m.page->state().game_inactivity_timer, 0.0);
    QVERIFY(m.page->state().opponent_time_remaining > 40.0);
    QVERIFY(m.page->transport().queued_offline_moves.isEmpty());
    QCOMPARE(m.f.tones->played_count(), tones + 1);
    QCOMPARE(m.f.tones->last_tone(), QStringLiteral("match_move"));
    QTRY_COMPARE_WITH_TIMEOUT(m.requests("POST", MOVE).size(), 1, 10000);
    const QJsonObject body = m.requests("POST", MOVE).first().json();
    QCOMPARE(body.value(QStringLiteral("cell_index")).toInt(), 1275);
    const QJsonArray board = body.value(QStringLiteral("board_state")).toArray();
    // A move carries the whole board of 50 by 50 cells with it, not just the cell index.
    QCOMPARE(board.size(), 2500);
    // The player's X travels as code 2, and the cell beside it stays 0, so the mark has not
    // slipped by one index.
    QCOMPARE(board.at(1275).toInt(), 2);
    QCOMPARE(board.at(1276).toInt(), 0);
}

// No record and no room confirm this move, so the flag is cleared by the release timer of
// pending_release_ms, 150 ms here. Without it a lost answer would block the player's taps.
void TestPlayPage::pending_move_is_released() {
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    QVERIFY(m.open());
    m.page->tap_cell(10);
    QVERIFY(m.page->state().move_pending);
    QTRY_VERIFY_WITH_TIMEOUT(!m.page->state().move_pending, 10000);
    // The release gives no turn back.
    QVERIFY(!m.page->state().is_my_turn);
}

void TestPlayPage::five_in_a_row_starts_the_win() {
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    QVERIFY(m.open());
    // Cells are numbered row * 50 + column, so this fills 1270 to 1273 in row 25. The tap on 1274
    // below makes the fifth. Only the state's board is written, as that is where the win is looked
    // for.
    for (int column = 20; column < 24; ++column) {
        m.page->match_state().board[size_t(25 * 50 + column)] = QStringLiteral("X");
    }
    m.page->tap_cell(25 * 50 + 24);
    QVERIFY(m.page->state().markers.game_over_shown);
    QCOMPARE(m.endings, (QStringList{QStringLiteral("menu"), QStringLiteral("win")}));
    // The third entry comes from a timer, win_return_ms after the win, which quick() sets to 60
    // ms.
    QTRY_COMPARE_WITH_TIMEOUT(m.endings.size(), 3, 10000);
    QCOMPARE(m.endings.last(), QStringLiteral("return"));
    // A board the endings disabled takes nothing more.
    m.page->set_cells_enabled(false);
    // The turn is given back on purpose. Otherwise the tap could be refused for the turn, and the
    // test would say nothing about the disabled cells.
    m.page->match_state().is_my_turn = true;
    m.page->tap_cell(0);
    QCOMPARE(m.page->grid()->cell(0), QString());
    // Turned on again (a declined offer), a taken cell says so.
    m.page->set_cells_enabled(true);
    m.my_turn_again();
    // The taken cell is tapped because its message proves that the tap got through to the board
    // check without changing the board.
    m.page->tap_cell(25 * 50 + 24);
    QCOMPARE(m.status(), QStringLiteral("❌ Cell already taken"));
}

void TestPlayPage::poll_404_after_loading_ends_polling() {
    Match m(1);
    QVERIFY(m.f.ok());
    int asked = 0;
    m.f.service.route("GET", RECORD, [&](const FakeRequest &) {
        ++asked;
        // Requests 1 and 2 are the load and one good poll. The 404 from the third on therefore
        // meets a loaded match, where it means the match is over and is not retried as during
        // loading.
        return asked <= 2 ? FakeReply::json(record(ME, THEM, ME)) : FakeReply::json(QJsonObject{}, 404);
    });
    QVERIFY(m.open());
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("❌ Game session has ended. Please return to menu."), 10000);
    QVERIFY(!m.page->polling_on());
    // The flag in the transport is cleared as well as the timer, so that no later step takes
    // polling for wanted.
    QVERIFY(!m.page->transport().use_polling);
}

// These fields are laid over an active record. The draw offer leaves the status active and names
// THEM as the sender, so it is an offer to answer and not an ending.
void TestPlayPage::polled_endings_data() {
    QTest::addColumn<QJsonObject>("game");
    QTest::addColumn<QString>("call");
    QTest::newRow("won") << QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("winner_id"), ME}}
                         << "end 7";
    QTest::newRow("lost") << QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                                         {QStringLiteral("winner_id"), THEM}}
                          << "end 9";
    QTest::newRow("draw") << QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("winner_id"), 0}}
                          << "end 0";
    QTest::newRow("crash") << QJsonObject{{QStringLiteral("status"), QStringLiteral("crash")}} << "crash";
    QTest::newRow("draw offer") << QJsonObject{{QStringLiteral("draw_offer_pending"), true},
                                               {QStringLiteral("draw_offer_from"), THEM}}
                                << "draw dialog";
}

void TestPlayPage::polled_endings() {
    QFETCH(QJsonObject, game);
    QFETCH(QString, call);
    Match m(1);
    QVERIFY(m.f.ok());
    // The first record is plain, so the screen loads a running match and the ending has to come
    // from a poll.
    m.f.service.route("GET", RECORD, loaded_then(record(ME, THEM, ME), record(ME, THEM, ME, QJsonValue::Null, game)));
    QVERIFY(m.open());
    // Entry 0 is the menu button from the opening, so the call under test is entry 1.
    QTRY_VERIFY_WITH_TIMEOUT(m.endings.size() > 1, 10000);
    QCOMPARE(m.endings.at(1), call);
    // A draw offer is the one row where the match goes on: the cells stay open, polling continues
    // and the game-over marker stays off.
    const bool ending = call != QLatin1String("draw dialog");
    QCOMPARE(m.page->grid()->cells_enabled(), !ending);
    QCOMPARE(m.page->polling_on(), !ending);
    QCOMPARE(m.page->state().markers.game_over_shown, ending);
    // The service said so: the screen reports no win of its own.
    QCOMPARE(m.requests("POST", WIN).size(), 0);
    // Further polls bring neither a second ending nor a second dialog.
    const int polls = m.requests("GET", RECORD).size();
    // After an ending polling is off, so there are no further polls to wait for. With an offer
    // still pending, at least two more have to pass to show that the dialog is not opened again.
    if (!ending) {
        QTRY_VERIFY_WITH_TIMEOUT(m.requests("GET", RECORD).size() > polls + 1, 10000);
    }
    QCOMPARE(m.endings.size(), 2);
}

void TestPlayPage::polled_opponent_move_highlights_and_gives_the_turn() {
    Match m(2);
    QVERIFY(m.f.ok());
    // THEM sits in seat 1 here, so the codes 2 on the second board are the opponent's X. Two new
    // marks arrive in one poll, and the one with the higher index, 1700, ends up as the last move.
    m.f.service.route("GET", RECORD,
                      loaded_then(record(THEM, ME, THEM), record(THEM, ME, ME, board_with({{400, 2}, {1700, 2}}))));
    QVERIFY(m.open());
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("✅ Board synced — opponent moved!"), 10000);
    QCOMPARE(m.page->grid()->last_move(), 1700);
    QCOMPARE(m.page->grid()->cell(400), QStringLiteral("X"));
    QVERIFY(m.page->state().is_my_turn);
    QCOMPARE(m.label("turn_label"), QStringLiteral("▶ YOUR TURN  O"));
    QCOMPARE(m.f.tones->last_tone(), QStringLiteral("match_move"));
    QVERIFY(m.page->grid()->accessibleDescription().contains(QStringLiteral("Your turn")));
}

// A loaded match without an open room puts moves in the queue, whereas a_move_online taps before
// the record is there and bypasses it. The mark is drawn at once in both cases.
void TestPlayPage::queue_takes_two_and_refuses_a_third() {
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::json(record(ME, THEM, ME)));
    // The service keeps every queued move waiting.
    m.f.service.route("POST", MOVE, FakeReply::held());
    QVERIFY(m.open());
    // Needed before the first tap: without the record the move would be sent directly and the
    // queue would stay empty.
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().markers.game_fully_loaded, 10000);
    m.page->tap_cell(100);
    QCOMPARE(m.status(), QStringLiteral("📡 Coup envoyé (1/2 en attente)..."));
    QVERIFY(m.page->banner_visible());
    QCOMPARE(m.page->findChild<QLabel *>(QStringLiteral("connection_banner"))->text(),
             QStringLiteral("📡 Connexion instable — coup en attente de sync"));
    QCOMPARE(m.page->grid()->cell(100), QStringLiteral("X"));
    // The first tap gave the turn away and set the pending flag; both have to be taken back before
    // a second tap is accepted.
    m.my_turn_again();
    m.page->tap_cell(101);
    QCOMPARE(m.status(), QStringLiteral("📡 Coup envoyé (2/2 en attente)..."));
    m.my_turn_again();
    m.page->tap_cell(102);
    QCOMPARE(m.status(), QStringLiteral("📡 Maximum 2 coups en attente — reconnexion requise"));
    // The refused third move must not be drawn either, or the grid would show a mark that is not
    // in the queue and is never sent.
    QCOMPARE(m.page->grid()->cell(102), QString());
    QCOMPARE(m.page->transport().queued_offline_moves, (QList<int>{100, 101}));
    // Both queued moves reach the service in the order they were tapped, although the first is
    // still unanswered.
    QTRY_VERIFY_WITH_TIMEOUT(m.requests("POST", MOVE).size() >= 2, 10000);
    QCOMPARE(m.requests("POST", MOVE).at(0).json().value(QStringLiteral("cell_index")).toInt(), 100);
    QCOMPARE(m.requests("POST", MOVE).at(1).json().value(QStringLiteral("cell_index")).toInt(), 101);
}

void TestPlayPage::queued_moves_are_retried_one_at_a_time() {
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::json(record(ME, THEM, ME)));
    int moves = 0;
    // Refused twice, held on the first retry, then taken.
    m.f.service.route("POST", MOVE, [&](const FakeRequest &) {
        ++moves;
        // The first send gets a 503, which keeps the move in the queue; the next gets a 201, which
        // counts as success just as a 200 does.
        if (moves == 1) {
            return FakeReply::json(QJsonObject{}, 503);
        }
        FakeReply reply = FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}, 201);
        // A reply after 200 ms spans five polling ticks of 40 ms. A tick that did not see the
        // retry still running would send the same move again.
        reply.delay_ms = 200;
        return reply;
    });
    QVERIFY(m.open());
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().markers.game_fully_loaded, 10000);
    m.page->tap_cell(300);
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("✅ Tous les coups synchronisés!"), 10000);
    QVERIFY(!m.page->banner_visible());
    QVERIFY(!m.page->state().move_pending);
    QVERIFY(m.page->transport().queued_offline_moves.isEmpty());
    // The slow retry was in flight over several polling ticks: only one went out.
    QCOMPARE(m.requests("POST", MOVE).size(), 2);
}

void TestPlayPage::room_opens_joins_and_polls_once() {
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::json(record(ME, THEM, ME)));
    QVERIFY(m.open_with_room());
    // The first message in the room is the join, sent by the screen itself once the room is open.
    QTRY_COMPARE_WITH_TIMEOUT(m.room.received.size(), 1, 10000);
    const QJsonObject join = m.room.received_objects().first();
    QCOMPARE(join.value(QStringLiteral("userId")).toInteger(), ME);
    QCOMPARE(join.value(QStringLiteral("username")).toString(), QStringLiteral("me@tovi.ht"));
    // The join is recognised by its fields alone. The flush test depends on this when it picks
    // messages by their type.
    QVERIFY(!join.contains(QStringLiteral("type")));
    QVERIFY(m.page->room_open());
    QVERIFY(!m.page->polling_on());
    QVERIFY(!m.page->banner_visible());
    // The load and the one poll of the opening.
    QTRY_COMPARE_WITH_TIMEOUT(m.requests("GET", RECORD).size(), 2, 10000);

    // A move goes over the room and over HTTP.
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().markers.game_fully_loaded, 10000);
    m.page->tap_cell(1225);
    QTRY_COMPARE_WITH_TIMEOUT(m.room.received.size(), 2, 10000);
    const QJsonObject move = m.room.received_objects().at(1);
    QCOMPARE(move.value(QStringLiteral("type")).toString(), QStringLiteral("move"));
    QCOMPARE(move.value(QStringLiteral("cell_index")).toInt(), 1225);
    QCOMPARE(move.value(QStringLiteral("game_id")).toInteger(), GAME);
    QTRY_COMPARE_WITH_TIMEOUT(m.requests("POST", MOVE).size(), 1, 10000);
    // The "Move saved" text belongs to a move sent over HTTP alone, so it must not appear while
    // the room is open.
    QVERIFY(m.status() != QStringLiteral("✅ Move saved"));
}

void TestPlayPage::room_snapshot_and_messages() {
    // Seat 0 gives the player no symbol, so X can only come from the room's snapshot.
    Match m(0, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    QVERIFY(m.open_with_room());
    QTRY_VERIFY_WITH_TIMEOUT(m.page->room_open(), 10000);
    // The snapshot lists the players by key, and the screen finds its own entry by userId. Symbol
    // 2 is X and is also the current turn, so the turn is the player's. The board arrives as an
    // object from index to code: "5" with 1 becomes an O in cell 5.
    m.room.say(QJsonObject{
        {QStringLiteral("state"),
         QJsonObject{{QStringLiteral("players"),
                      QJsonObject{{QStringLiteral("a"), QJsonObject{{QStringLiteral("userId"), ME}, {QStringLiteral("symbol"), 2}}},
                                  {QStringLiteral("b"), QJsonObject{{QStringLiteral("userId"), THEM}, {QStringLiteral("symbol"), 1}}}}},
                     {QStringLiteral("currentTurnSymbol"), 2},
                     {QStringLiteral("board"), QJsonObject{{QStringLiteral("5"), 1}}}}}});
    QTRY_COMPARE_WITH_TIMEOUT(m.page->grid()->cell(5), QStringLiteral("O"), 10000);
    QCOMPARE(m.page->grid()->last_move(), 5);
    QCOMPARE(m.f.tones->last_tone(), QStringLiteral("match_move"));
    QCOMPARE(m.page->state().my_symbol, QStringLiteral("X"));
    QCOMPARE(m.page->state().opponent_id, THEM);
    QCOMPARE(m.label("turn_label"), QStringLiteral("🎯 YOUR TURN"));
    QCOMPARE(m.colour("turn_label"), GlobalTheme::COLOR_PLAY_YOUR_TURN);
    QVERIFY(m.page->grid()->accessibleDescription().contains(QStringLiteral("Your turn")));

    // A known text to start from, so that the next status can only come from the messages sent
    // below.
    m.page->set_status(QStringLiteral("before"));
    m.room.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("turn_timeout")}, {QStringLiteral("userId"), ME}});
    // A message with no known key is passed over. Messages arrive in order, so once the offer's
    // text shows, the timeout and this one have been handled too.
    m.room.say(QJsonObject{{QStringLiteral("nothing"), 1}});
    m.room.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("draw_offer")}});
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("🤝 Draw offered by opponent"), 10000);
    // The timeout named the player's own id, and the turn is still theirs afterwards.
    QVERIFY(m.page->state().is_my_turn);
    QVERIFY(m.page->state().draw_received);
    // Nothing polls with the room open: the room's offer opens the dialog.
    QCOMPARE(m.endings, (QStringList{QStringLiteral("menu"), QStringLiteral("draw dialog")}));
    // Both marks of the first offer are cleared, otherwise the second offer would count as already
    // shown and could not prove that the room is still being read.
    m.page->match_state().draw_received = false;
    m.page->match_state().markers.draw_dialog_shown = false;
    // Has to be announced before the warning comes. QtTest also fails the test if the message does
    // not appear, so this line checks the warning as well.
    QTest::ignoreMessage(QtWarningMsg, "⚠ Could not parse Colyseus message as JSON");
    m.room.peers.last()->sendTextMessage(QStringLiteral("{broken"));
    m.room.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("draw_offer")}});
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().draw_received, 10000);
    // Menu button, first dialog, second dialog: the broken text in between cost neither the
    // connection nor the next message.
    QCOMPARE(m.endings.size(), 3);
}

void TestPlayPage::room_finished_brings_the_ending_once() {
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::json(record(ME, THEM, ME)));
    QVERIFY(m.open_with_room());
    QTRY_VERIFY_WITH_TIMEOUT(m.page->room_open(), 10000);
    // The end is reported twice, first as a snapshot without the outer state object and then as a
    // game_ended message. The single "end 9" below shows that the second changes nothing.
    m.room.say(QJsonObject{{QStringLiteral("gameStatus"), QStringLiteral("finished")},
                         {QStringLiteral("winnerId"), THEM},
                         {QStringLiteral("players"), QJsonObject{}}});
    m.room.say(QJsonObject{{QStringLiteral("type"), QStringLiteral("game_ended")}, {QStringLiteral("winnerId"), THEM}});
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("😞 YOU LOSE"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m.room.peers.size(), 1, 10000);
    QCOMPARE(m.endings, (QStringList{QStringLiteral("menu"), QStringLiteral("end 9")}));
    QVERIFY(!m.page->grid()->cells_enabled());
    // The room going away after the end starts no polling.
    m.room.peers.first()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m.page->room_open(), 10000);
    // Normally a closed room switches to polling, as the next test shows; after the end there is
    // nothing left to follow.
    QVERIFY(!m.page->polling_on());
    QVERIFY(!m.page->banner_visible());
}

void TestPlayPage::room_close_switches_to_polling_for_good() {
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::json(record(ME, THEM, ME)));
    QVERIFY(m.open_with_room());
    QTRY_COMPARE_WITH_TIMEOUT(m.room.peers.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m.page->room_open(), 10000);
    // Closing only after a record's board has been stored makes the loss fall into a running,
    // loaded match.
    QTRY_VERIFY_WITH_TIMEOUT(!m.page->transport().last_known_board_state.isEmpty(), 10000);
    m.room.peers.first()->close();
    QTRY_VERIFY_WITH_TIMEOUT(m.page->polling_on(), 10000);
    QCOMPARE(m.status(), QStringLiteral("🔄 Reconnexion Colyseus..."));
    QVERIFY(m.page->banner_visible());
    QCOMPARE(m.page->findChild<QLabel *>(QStringLiteral("connection_banner"))->text(),
             QStringLiteral("🔄 Colyseus déconnecté — reconnexion..."));
    // Polls go on; a good reply takes the banner away; nobody dials the room again.
    const int polls = m.requests("GET", RECORD).size();
    // At least three more polls have to arrive, so polling is a running timer and not one last
    // request.
    QTRY_VERIFY_WITH_TIMEOUT(m.requests("GET", RECORD).size() > polls + 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m.page->banner_visible(), 10000);
    // The closed connection still counts as one peer; a second dial would make it two.
    QCOMPARE(m.room.peers.size(), 1);
}

void TestPlayPage::room_that_never_opens_times_out() {
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    PlayPage::Options options = quick();
    // Short enough to run out within the test. The TCP connection itself succeeds, so it is this
    // limit and not a network error that ends the attempt.
    options.connect_limit_ms = 150;
    QVERIFY(m.open_with_silent_room(options));
    QTRY_VERIFY_WITH_TIMEOUT(m.page->polling_on(), 10000);
    // The status and the banner differ from those after a lost room: here the room was never open.
    QCOMPARE(m.status(), QStringLiteral("🔄 Syncing via server..."));
    QCOMPARE(m.page->findChild<QLabel *>(QStringLiteral("connection_banner"))->text(),
             QStringLiteral("⚠️ Weak connection — syncing via server..."));
    QVERIFY(!m.page->room_open());
}

void TestPlayPage::room_that_cannot_start_goes_to_polling() {
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    PlayPage::Options options = quick();
    // The status is read on the next turn of the loop after the connect,
    // before the room's close (queued after it) is handled.
    QString status_at_start;
    // The screen is not stored in m.page until open() has returned, so the address of the pointer
    // is captured and read when the timer fires.
    PlayPage **page = &m.page;
    options.room_url = [&status_at_start, page](const QString &) {
        // Asked for the address, the callback queues the reading with a zero timer. It thus runs
        // after the connect attempt has returned and sees the text that a moment later is
        // replaced.
        QTimer::singleShot(0, [&status_at_start, page] {
            status_at_start = (*page)->findChild<QLabel *>(QStringLiteral("status_label"))->text();
        });
        return QStringLiteral("not a room address");
    };
    QVERIFY(m.open(options));
    QTRY_VERIFY_WITH_TIMEOUT(m.page->polling_on(), 10000);
    QCOMPARE(m.status(), QStringLiteral("🔄 Reconnexion Colyseus..."));
    QVERIFY(m.page->banner_visible());
    QVERIFY(!m.page->room_open());
    // Both starts failed at once: said so, and only then counted as closed.
    QCOMPARE(status_at_start, QStringLiteral("⚠ Real-time disabled (using DB sync)"));
}

void TestPlayPage::room_address_and_the_console() {
    // The app's own address: the scripted service answers the upgrade with
    // a 404, so the room counts as closed and polling takes over.
    const QString room = QStringLiteral("Zq8Lk2Wm_secret-name");
    // The name is long and distinctive, so finding it or its tail in the console output cannot be
    // chance.
    Match m(1, room);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    // Has to exist before the screen opens, since the line about connecting is printed during the
    // start.
    ConsoleCapture console;
    PlayPage::Options options = quick();
    // An empty function makes the screen build its own address; the upgrade then shows up in the
    // service's log as a normal GET.
    options.room_url = {};
    QVERIFY(m.open(options));
    QTRY_VERIFY_WITH_TIMEOUT(m.page->polling_on(), 10000);
    QCOMPARE(m.requests("GET", "/tovi-sort-ball-puzzle/" + room.toLatin1()).size(), 1);
    QVERIFY(console.any_contains(QStringLiteral("Connecting to match room Zq8L")));
    // Four characters of the room name may be printed, here Zq8L. Neither the full name nor the
    // rest after those four may appear.
    QVERIFY(!console.any_contains(room));
    QVERIFY(!console.any_contains(room.mid(4)));
}

void TestPlayPage::flush_drops_a_cell_the_opponent_took() {
    Match m(1, QStringLiteral("room1"));
    QVERIFY(m.f.ok());
    // The load, then the opening poll: the opponent holds 501, the
    // player's 500 still stands.
    m.f.service.route("GET", RECORD,
                      loaded_then(record(ME, THEM, ME), record(ME, THEM, ME, board_with({{500, 2}, {501, 1}}))));
    // Queued moves are refused, so they wait for the room.
    m.f.service.route("POST", MOVE, FakeReply::json(QJsonObject{}, 503));
    // The room stays closed until the test resumes it, so the connect limit is set far above the
    // time that loading and two taps take; running out would switch the match to polling.
    PlayPage::Options options = quick();
    options.connect_limit_ms = 20000;
    // The room takes the connection only when the test lets it.
    QVERIFY(m.room.listen());
    // Pausing leaves the client's connection waiting in the system's queue. The server has to be
    // listening first, and open_with_room() then leaves it as it is.
    m.room.server().pauseAccepting();
    // The two flush waits are taken from the class defaults, so this test runs with the screen's
    // real spacing between sent moves.
    options.flush_first_ms = PlayPage::Options{}.flush_first_ms;
    options.flush_each_ms = PlayPage::Options{}.flush_each_ms;
    QVERIFY(m.open_with_room(options));
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().markers.game_fully_loaded, 10000);
    m.page->tap_cell(500);
    // The second tap comes right after the first, which left the turn with the opponent and a move
    // pending.
    m.my_turn_again();
    m.page->tap_cell(501);
    QCOMPARE(m.page->transport().queued_offline_moves, (QList<int>{500, 501}));
    QVERIFY(!m.page->room_open());
    // From here the room opens and the opening poll brings the second record. Cell 501 now holds
    // the opponent's O, so that queued move is dropped, while 500 still stands as X and is sent.
    m.room.server().resumeAccepting();
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("✅ Coups hors-ligne synchronisés!"), 10000);
    QCOMPARE(m.page->grid()->cell(501), QStringLiteral("O"));
    QList<int> moved;
    // The join is in the same list but has no type, so the filter leaves just the moves.
    for (const QJsonObject &message : m.room.received_objects()) {
        if (message.value(QStringLiteral("type")) == QStringLiteral("move")) {
            moved.append(message.value(QStringLiteral("cell_index")).toInt());
        }
    }
    QCOMPARE(moved, QList<int>{500});
    // The record gives the turn to ME, and with the queue empty nothing is pending any more, so
    // the player can go on at once.
    QVERIFY(m.page->state().is_my_turn);
    QVERIFY(!m.page->state().move_pending);
    QVERIFY(m.page->transport().queued_offline_moves.isEmpty());
    QVERIFY(!m.page->banner_visible());
}

void TestPlayPage::opponent_expiry_once_and_own_clock_at_zero() {
    // Seat 2 starts with the opponent's clock running, so the expiry comes without any move. The
    // held record keeps polls from correcting the turn.
    Match m(2);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    PlayPage::Options options = quick();
    options.clock_speed = 150.0;  // a 45 s turn in 0.3 s
    QVERIFY(m.open(options));
    m.page->match_state().markers.inactivity_warned = true;  // its own test
    QCOMPARE(m.label("opponent_indicator"), QStringLiteral("⏳ Their Turn"));
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("⏰ Opponent time expired — your turn!"), 10000);
    QVERIFY(m.page->state().is_my_turn);
    QCOMPARE(m.label("my_indicator"), QStringLiteral("▶ YOUR TURN"));
    QCOMPARE(m.label("opponent_indicator"), QString());
    QCOMPARE(m.label("turn_label"), QStringLiteral("▶ YOUR TURN  O"));
    // A marker text: if the expiry were handled a second time, it would write over this.
    m.page->set_status(QStringLiteral("after"));
    // The player's own clock starts when the turn arrives and stops at 0. Unlike the opponent's,
    // it hands the turn to nobody.
    QTRY_COMPARE_WITH_TIMEOUT(m.page->state().my_time_remaining, 0.0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m.label("my_clock"), QStringLiteral("⏱ 0s"), 10000);
    QCOMPARE(m.colour("my_clock"), GlobalTheme::COLOR_PLAY_CLOCK_LOW);
    // Nothing else moves: the turn stays, the cells take taps, no second expiry.
    QVERIFY(m.page->state().is_my_turn);
    QVERIFY(m.page->grid()->cells_enabled());
    QCOMPARE(m.status(), QStringLiteral("after"));
    QCOMPARE(m.page->state().opponent_time_remaining, 0.0);
}

void TestPlayPage::inactivity_warning_once() {
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    PlayPage::Options options = quick();
    // The message speaks of 4.5 minutes, which is 270 s; at 600 times the speed that takes 0.45 s.
    options.clock_speed = 600.0;  // 270 s in under half a second
    QVERIFY(m.open(options));
    QTRY_COMPARE_WITH_TIMEOUT(m.status(), QStringLiteral("⚠ No moves for 4.5 min — game will crash in 30s!"), 10000);
    QCOMPARE(m.colour("status_label"), GlobalTheme::COLOR_PLAY_WARNING);
    m.page->set_status(QStringLiteral("after"));
    // The idle time has to pass twice the warning limit with the marker text untouched, so neither
    // a second warning nor a repeat on later ticks has been written.
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().game_inactivity_timer > 2 * PlayPage::INACTIVITY_WARN_TIME, 10000);
    QCOMPARE(m.status(), QStringLiteral("after"));
}

void TestPlayPage::tones_follow_the_sound_setting_data() {
    QTest::addColumn<bool>("sound");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestPlayPage::tones_follow_the_sound_setting() {
    QFETCH(bool, sound);
    Match m(1);
    QVERIFY(m.f.ok());
    // Set before opening, because the first tone is played while the screen opens.
    m.f.config->set_sound_enabled(sound);
    m.f.service.route("GET", RECORD, FakeReply::held());
    QVERIFY(m.open());
    m.page->tap_cell(10);
    // With sound on there are two tones, one for the opening and one for the move; with it off
    // nothing is played.
    QCOMPARE(m.f.tones->played_count(), sound ? 2 : 0);
}

// The second size is optional. A default QSize is invalid, and the test then skips the resize.
void TestPlayPage::grid_opens_on_its_centre_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("then");
    QTest::newRow("small phone") << QSize(360, 640) << QSize();
    QTest::newRow("common phone") << QSize(412, 915) << QSize();
    QTest::newRow("opening size") << QSize(450, 800) << QSize();
    QTest::newRow("large phone") << QSize(1080, 2400) << QSize();
    QTest::newRow("common, then small") << QSize(412, 915) << QSize(360, 640);
    QTest::newRow("small, then large") << QSize(360, 640) << QSize(1080, 2400);
}

// The board's centre sits in the middle of the view once the screen is up,
// the record loaded and the panels filled, and again after the window
// changes size, while the player has not moved the board.
void TestPlayPage::grid_opens_on_its_centre() {
    QFETCH(QSize, size);
    QFETCH(QSize, then);
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, loaded_then(record(ME, THEM, ME), record(ME, THEM, ME)));
    m.f.service.route("GET", OPPONENT, FakeReply::held());
    // The window gets its size and is shown before the screen opens, so the first layout already
    // uses the size under test.
    m.f.window->resize(size);
    m.f.window->show();
    QVERIFY(m.open());
    QVERIFY(QTest::qWaitForWindowExposed(m.f.window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m.page->state().markers.game_fully_loaded, 10000);
    // Waits until the page carries no graphics effect any more, so that the position is measured
    // on a page at rest.
    QTRY_VERIFY_WITH_TIMEOUT(!m.page->graphicsEffect(), 10000);
    MatchGridView *view = m.page->grid_view();
    // Gives the distance between the middle of the visible part and the board's centre, in grid
    // pixels. The middle is the scroll position plus half the viewport: scrolled to 300 with 400
    // visible, it is 500. Both directions are added up.
    const auto off_centre = [view, &m] {
        const QPoint middle(view->horizontalScrollBar()->value() + view->viewport()->width() / 2,
                            view->verticalScrollBar()->value() + view->viewport()->height() / 2);
        return (middle - m.page->grid()->centre()).manhattanLength();
    };
    // Lets layout and scroll events that are still queued run before the position is read.
    QCoreApplication::processEvents();
    // Two pixels are allowed, because halving an odd width or height drops half a pixel in each
    // direction.
    QVERIFY2(off_centre() <= 2, qPrintable(QString::number(off_centre())));
    if (then.isValid()) {
        m.f.window->resize(then);
        QTRY_COMPARE_WITH_TIMEOUT(m.page->size(), then, 10000);
        QCoreApplication::processEvents();
        QVERIFY2(off_centre() <= 2, qPrintable(QString::number(off_centre())));
    }
    // The cells may grow with the window but must not shrink below the base size, even on the 360
    // pixel phone.
    QVERIFY(m.page->grid()->cell_size() >= PlayPage::CELL_SIZE);
}

void TestPlayPage::leaving_tells_the_endings() {
    Match m(1);
    QVERIFY(m.f.ok());
    m.f.service.route("GET", RECORD, FakeReply::held());
    // A QPointer turns null when the screen is destroyed, while m.page would keep the old address.
    QPointer<PlayPage> page = m.open();
    QVERIFY(page);
    QVERIFY(m.f.window->change_screen(QStringLiteral("screen/beforePlayPage")));
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    // Read after the screen is gone, which works because the list belongs to the Match and not to
    // the recorder.
    QCOMPARE(m.endings.last(), QStringLiteral("leaving"));
}

// The widgets need a QApplication, which this macro creates before it runs the slots. The moc
// output follows because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPlayPage)
#include "test_play_page.moc"
