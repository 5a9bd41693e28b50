/*
 * Drives a BallSortClient against a fake service and checks three things: the board it shows, the
 * signals it emits and the requests the service logs. Tests queue replies in script_ before the
 * call that will trigger the request, act on the client, then spin the event loop until the answer
 * has been handled. A held reply freezes a request in flight, so a test can look at the client's
 * predictions before releasing the answer by its log index. Most tests start from load(), which
 * leaves one GET in the log, so the first move or undo after it is request number two.
 */
#include "ballsort/ball_sort_client.h"
#include "core/net_client.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "support/reply_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Test rows store FakeReply columns in the Qt meta-type system, and QFETCH reads them back from
// there. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(FakeReply)

namespace {
// The paths below spell out the same 77, so the number and the paths must change together.
constexpr qint64 GAME = 77;
const QByteArray BOARD = "/api/v1/ball-sort/game/77/board";
const QByteArray MOVE = "/api/v1/ball-sort/game/77/move";
const QByteArray UNDO = "/api/v1/ball-sort/game/77/undo";
const QByteArray QUIT = "/api/v1/ball-sort/game/77/quit";

// `extra` goes to the game object itself, which is where tests put "level", "elapsed", "capacity",
// "finished" and "my_time". `can_undo` defaults to false, so a reply meant to leave undo available
// has to say so.
QJsonObject game(const BallTubes &tubes, bool can_undo = false, const QJsonObject &extra = {}) {
    return game_json(tubes, can_undo, 3, extra);
}

// Here `extra` belongs to the reply around the game object: "waiting", "completed", "result" and
// "your_time" are passed at this level, while "my_time" goes through game().
FakeReply ok(const QJsonObject &game_object, const QJsonObject &extra = {}) {
    return FakeReply::json(game_reply_json(game_object, extra));
}

// A refusal is told by "success": false in the body. The message key is left out only for a null
// QString, so refused(QString()) exercises the client's fallback text, while an empty but non-null
// string would still be sent. Without a game object the client has no board to fall back on in the
// reply.
FakeReply refused(const QString &message, const std::optional<QJsonObject> &game_object = std::nullopt) {
    QJsonObject body{{QStringLiteral("success"), false}};
    if (!message.isNull()) {
        body.insert(QStringLiteral("message"), message);
    }
    if (game_object) {
        body.insert(QStringLiteral("game"), *game_object);
    }
    return FakeReply::json(body);
}

// Matches on the path alone, whatever the method, and keeps the order of the log, so first() and
// at(1) mean first and second sent.
QList<FakeRequest> requests_to(const FakeService &service, const QByteArray &path) {
    QList<FakeRequest> found;
    for (const FakeRequest &request : service.log()) {
        if (request.path() == path) {
            found.append(request);
        }
    }
    return found;
}

// Returns the index the request itself carries, which release() takes, not its position among the
// requests to this path. Wait for the request to reach the service first: before that the answer
// is -1 or an earlier request to the same path.
int index_of_last(const FakeService &service, const QByteArray &path) {
    const QList<FakeRequest> found = requests_to(service, path);
    return found.isEmpty() ? -1 : found.last().index;
}
}  // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and the slots ending in _data,
// which supply rows to the slot of the same name. init and cleanup run around each row as well, so
// no row inherits a board or a queued reply from the one before.
class TestBallSortClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void load_applies_the_board();
    void load_failure_data();
    void load_failure();
    void finished_board_on_load();
    void predicted_move_shows_at_once();
    void local_refusal_sends_nothing_data();
    void local_refusal_sends_nothing();
    void unpredicted_move_blocks_later_moves();
    void refusal_drops_later_moves_data();
    void refusal_drops_later_moves();
    void transport_failure_is_not_resent();
    void unconfirmed_board_blocks_moves_until_the_service_answers();
    void only_the_last_answer_redraws();
    void waiting_ends_play_and_drops_the_queue();
    void completed_reply_reaches_the_result();
    void refusal_that_decides_the_game_ends_play();
    void undo_disabled_while_anything_is_queued();
    void undo_answer_data();
    void undo_answer();
    void moves_ignored_while_undo_in_flight();
    void quit_accepted_or_refused_data();
    void quit_accepted_or_refused();
    void quit_stops_unsent_moves_and_refetches_on_failure();
    void close_ignores_late_answers();
    void showing_game();
    void result_notice_ends_the_wait_data();
    void result_notice_ends_the_wait();

private:
    // Loads `tubes` into a fresh client; answers whether the board arrived.
    bool load(const BallTubes &tubes, bool can_undo = false, const QJsonObject &extra = {});

    // The script is built on the fixture's service, and the client on its config, session and
    // translations. The fixture is declared first so that it is destroyed last.
    std::unique_ptr<AppFixture> fixture_;
    std::unique_ptr<ReplyScript> script_;
    std::unique_ptr<BallSortClient> client_;
};

void TestBallSortClient::init() {
    fixture_ = std::make_unique<AppFixture>();
    // A failed check here makes Qt Test skip the test function, so no test runs on a fixture that
    // did not start.
    QVERIFY(fixture_->ok());
    // load_applies_the_board looks for this token in the Authorization header.
    fixture_->sign_in({}, QStringLiteral("tok-77"));
    script_ = std::make_unique<ReplyScript>(fixture_->service);
    client_ = std::make_unique<BallSortClient>(*fixture_->config, *fixture_->session, *fixture_->translations, GAME, 1);
}

void TestBallSortClient::cleanup() {
    // Takes things down in the reverse order of init, so the client goes while the objects it was
    // built from still exist.
    client_.reset();
    script_.reset();
    fixture_.reset();
}

// Also answers false when the board shown differs from `tubes`, so a caller that verifies the
// result can count on its starting position. The spy is set up before the request starts, so the
// signal cannot slip past it.
bool TestBallSortClient::load(const BallTubes &tubes, bool can_undo, const QJsonObject &extra) {
    script_->push(BOARD, ok(game(tubes, can_undo, extra)));
    QSignalSpy loaded(client_.get(), &BallSortClient::board_loaded);
    client_->initialize_puzzle();
    return loaded.wait(5000) && client_->view_tubes() == tubes;
}

void TestBallSortClient::load_applies_the_board() {
    QSignalSpy views(client_.get(), &BallSortClient::view_changed);
    QSignalSpy levels(client_.get(), &BallSortClient::level_changed);
    QSignalSpy loaded(client_.get(), &BallSortClient::board_loaded);
    script_->push(BOARD, ok(game({{1, 2}, {}, {-1, 3}}, true,
                                 {{QStringLiteral("level"), 9}, {QStringLiteral("elapsed"), 12.5},
                                  {QStringLiteral("capacity"), 5}})));
    client_->initialize_puzzle();
    // No event loop has run since the call, so the reply cannot have been handled yet and the
    // loading state is still visible.
    QCOMPARE(client_->status(), QStringLiteral("Loading..."));
    QCOMPARE(client_->state(), BallSortClient::State::Loading);
    QVERIFY(loaded.wait(5000));

    // The signal's argument is the "elapsed" value of the game object, 12.5 here.
    QCOMPARE(loaded.first().first().toDouble(), 12.5);
    QCOMPARE(levels.last().first().toInt(), 9);
    QCOMPARE(client_->level(), 9);
    QCOMPARE(client_->view_tubes(), (BallTubes{{1, 2}, {}, {-1, 3}}));
    QCOMPARE(client_->balls_per_tube(), 5);
    QVERIFY(client_->can_undo());
    QVERIFY(client_->undo_enabled());
    QCOMPARE(client_->status(), QString());
    QCOMPARE(client_->state(), BallSortClient::State::PlayingIdle);
    // A freshly loaded board is announced as a whole redraw; moves name the changed tubes instead.
    QVERIFY(views.last().first().value<ViewChange>().whole);

    const QList<FakeRequest> requests = requests_to(fixture_->service, BOARD);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer tok-77"));
    QVERIFY(client_->channel());
}

// The rows cover the three sources of the status text: the service's own message, a plain fallback
// when there is none, and the fallback with the HTTP status when an answer came but was not JSON.
// A cut connection has no HTTP status, so its row expects none.
void TestBallSortClient::load_failure_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("status");

    QTest::newRow("refused with message") << refused(QStringLiteral("Game not found")) << QStringLiteral("Game not found");
    QTest::newRow("refused without message") << refused(QString()) << QStringLiteral("Connection error");
    FakeReply dropped;
    dropped.close_without_reply = true;
    QTest::newRow("connection dropped") << dropped << QStringLiteral("Connection error");
    QTest::newRow("not json") << FakeReply::text("<html>oops</html>", 502) << QStringLiteral("Connection error (502)");
}

void TestBallSortClient::load_failure() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, status);
    script_->push(BOARD, reply);
    QSignalSpy statuses(client_.get(), &BallSortClient::status_changed);
    client_->initialize_puzzle();
    QTRY_COMPARE(client_->status(), status);
    QCOMPARE(client_->state(), BallSortClient::State::LoadFailed);
    QVERIFY(client_->view_tubes().isEmpty());
    // No retry: the fresh connection's failure is the answer.
    QCOMPARE(requests_to(fixture_->service, BOARD).size(), 1);
    // With no board loaded there is nothing to play on, so the move must not reach the service.
    client_->move_ball(0, 1);
    QCOMPARE(fixture_->service.count("POST", MOVE), 0);
}

void TestBallSortClient::finished_board_on_load() {
    QSignalSpy finished(client_.get(), &BallSortClient::finished_on_load);
    // The board is loaded with undo allowed, so undo being off below follows from the finished
    // game and not from a missing "can_undo".
    QVERIFY(load({{1}, {}}, true, {{QStringLiteral("finished"), true}}));
    QCOMPARE(finished.size(), 1);
    QVERIFY(client_->is_completed());
    QVERIFY(client_->game_terminated());
    QVERIFY(!client_->undo_enabled());
    QCOMPARE(client_->state(), BallSortClient::State::Finished);
    QCOMPARE(client_->status(),
             QStringLiteral("Score submitted! Waiting for opponent...\nCheck Recent Games later for results."));
    client_->move_ball(0, 1);
    client_->_on_undo_pressed();
    QCOMPARE(client_->view_tubes(), (BallTubes{{1}, {}}));
    // The single request is the load itself: neither the move nor the undo press sent anything.
    QCOMPARE(fixture_->service.log().size(), 1);
}

void TestBallSortClient::predicted_move_shows_at_once() {
    // The last ball of a list is the top one, and a move takes the whole run of equal balls at the
    // top. Moving 0 to 1 therefore turns {1, 1, 2, 2} and {} into {1, 1} and {2, 2}.
    QVERIFY(load({{1, 1, 2, 2}, {}, {3}}));
    script_->push(MOVE, ok(game({{1, 1}, {2, 2}, {3}}, true)));
    // The spies start after the load, so its own redraw is not counted.
    QSignalSpy views(client_.get(), &BallSortClient::view_changed);
    QSignalSpy sounds(client_.get(), &BallSortClient::match_sound_due);

    client_->move_ball(0, 1);
    // Shown before any answer: the prediction is the board on screen.
    QCOMPARE(client_->view_tubes(), (BallTubes{{1, 1}, {2, 2}, {3}}));
    QCOMPARE(views.size(), 1);
    const ViewChange change = views.first().first().value<ViewChange>();
    QVERIFY(!change.whole);
    QCOMPARE(change.changed_tubes, (QList<int>{0, 1}));
    QCOMPARE(sounds.size(), 1);
    // A move stays in the queue until its answer arrives, even though the screen already shows its
    // effect.
    QCOMPARE(client_->pending_moves().size(), std::size_t(1));
    QVERIFY(client_->pending_moves().front().predicted);
    QVERIFY(client_->sending_moves());
    QCOMPARE(client_->state(), BallSortClient::State::PlayingSending);

    // The move is answered only once the event loop runs, which this wait does; the checks above
    // all saw the state before the answer.
    QTRY_VERIFY(!client_->sending_moves());
    const QList<FakeRequest> moves = requests_to(fixture_->service, MOVE);
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.first().method, QByteArray("POST"));
    QCOMPARE(moves.first().json(), (QJsonObject{{QStringLiteral("from"), 0}, {QStringLiteral("to"), 1}}));
    QVERIFY(client_->pending_moves().empty());
    // The load said undo was not possible, so this comes from the "can_undo" in the move's reply
    // together with the emptied queue.
    QVERIFY(client_->undo_enabled());
    // The accepted prediction matched the service: nothing more to draw.
    QCOMPARE(views.size(), 1);
    QCOMPARE(sounds.size(), 1);
}

void TestBallSortClient::local_refusal_sends_nothing_data() {
    QTest::addColumn<BallTubes>("tubes");
    QTest::addColumn<QString>("status");
    // Both reasons apply here, since tube 1 holds four balls and its colour differs. The full tube
    // must win, which fixes the order of the two checks.
    QTest::newRow("full before colours") << BallTubes{{2, 2, 2, 2}, {1, 1, 1, 1}} << QStringLiteral("Tube is full");
    QTest::newRow("colours") << BallTubes{{3}, {1}} << QStringLiteral("Colors must match");
}

void TestBallSortClient::local_refusal_sends_nothing() {
    QFETCH(BallTubes, tubes);
    QFETCH(QString, status);
    QVERIFY(load(tubes));
    QSignalSpy views(client_.get(), &BallSortClient::view_changed);
    client_->move_ball(0, 1);
    QCOMPARE(client_->status(), status);
    QVERIFY(client_->pending_moves().empty());
    QVERIFY(views.isEmpty());
    // Out-of-range and same-tube moves are not moves at all.
    client_->move_ball(-1, 1);
    // The board has two tubes, so 7 is past the end, just as -1 is before the start.
    client_->move_ball(0, 7);
    client_->move_ball(1, 1);
    QVERIFY(client_->pending_moves().empty());
    QCOMPARE(fixture_->service.log().size(), 1);
}

void TestBallSortClient::unpredicted_move_blocks_later_moves() {
    // The -1 marks a ball whose colour the client does not know. Moving the two 2s away would
    // bring it to the top, so the client cannot work out the resulting board and has to wait for
    // the service.
    QVERIFY(load({{-1, 2, 2}, {}, {3}, {}}));
    script_->push(MOVE, FakeReply::held());
    QSignalSpy sounds(client_.get(), &BallSortClient::match_sound_due);
    QSignalSpy views(client_.get(), &BallSortClient::view_changed);

    client_->move_ball(0, 1);
    // The screen stays as it was, yet the move is queued and sent; only the drawing and the sound
    // wait for the answer.
    QCOMPARE(client_->view_tubes(), (BallTubes{{-1, 2, 2}, {}, {3}, {}}));
    QCOMPARE(client_->pending_moves().size(), std::size_t(1));
    QVERIFY(!client_->pending_moves().front().predicted);
    QVERIFY(sounds.isEmpty());
    // One request is the load and the other is the held move.
    QVERIFY(fixture_->service.wait_for_requests(2));

    // The board after the move is unknown: nothing more is played on it.
    client_->move_ball(2, 3);
    // Moving {3} into an empty tube would otherwise be legal, so the move is dropped only because
    // an unpredicted one is pending.
    QCOMPARE(client_->pending_moves().size(), std::size_t(1));
    QCOMPARE(client_->view_tubes().at(2), (BallTube{3}));

    // The answer reveals the hidden ball as 5. Tubes 0 and 1 now differ from the screen, and these
    // are the two the redraw names below.
    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game({{5}, {2, 2}, {3}, {}})));
    QTRY_VERIFY(!client_->sending_moves());
    QCOMPARE(client_->view_tubes(), (BallTubes{{5}, {2, 2}, {3}, {}}));
    QCOMPARE(sounds.size(), 1);
    QCOMPARE(views.last().first().value<ViewChange>().changed_tubes, (QList<int>{0, 1}));

    script_->push(MOVE, ok(game({{5}, {2, 2}, {}, {3}})));
    // The same move that was ignored above is now accepted and drawn at once, because the board is
    // fully known again.
    client_->move_ball(2, 3);
    QCOMPARE(client_->view_tubes(), (BallTubes{{5}, {2, 2}, {}, {3}}));
    QTRY_VERIFY(!client_->sending_moves());
    QCOMPARE(fixture_->service.count("POST", MOVE), 2);
}

void TestBallSortClient::refusal_drops_later_moves_data() {
    QTest::addColumn<bool>("reply_has_board");
    QTest::newRow("board in the refusal") << true;
    QTest::newRow("board fetched again") << false;
}

void TestBallSortClient::refusal_drops_later_moves() {
    QFETCH(bool, reply_has_board);
    // Each move uses a pair of tubes of its own, so all three can be predicted without waiting for
    // one another.
    const BallTubes start{{1}, {2}, {3}, {}, {}, {}};
    QVERIFY(load(start, true));
    const BallTubes after_first{{}, {2}, {3}, {1}, {}, {}};
    // The 9 in the last tube could not come from any of the moves. Seeing it on screen proves the
    // client took the service's board and did not merely roll back its own predictions.
    const BallTubes service_board{{}, {2}, {3}, {1}, {}, {9}};

    script_->push(MOVE, FakeReply::held());
    client_->move_ball(0, 3);
    client_->move_ball(1, 4);
    client_->move_ball(2, 5);
    // Three moves are queued but only the first is in flight; the next one goes out when its
    // predecessor has been answered.
    QCOMPARE(client_->pending_moves().size(), std::size_t(3));
    QCOMPARE(client_->view_tubes(), (BallTubes{{}, {}, {}, {1}, {2}, {3}}));
    QVERIFY(!client_->undo_enabled());

    QVERIFY(fixture_->service.wait_for_requests(2));
    // The replies to the second move and to a possible board fetch must be queued before the first
    // move is released, because its answer makes the client send the next request.
    if (reply_has_board) {
        script_->push(MOVE, refused(QStringLiteral("Tube mismatch"), game(service_board)));
    } else {
        // With neither message nor board the client has to supply its own text, "Move refused",
        // and ask for the board.
        script_->push(MOVE, refused(QString()));
        script_->push(BOARD, ok(game(service_board)));
    }
    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game(after_first)));

    QTRY_VERIFY(!client_->sending_moves());
    QCOMPARE(client_->status(), reply_has_board ? QStringLiteral("Tube mismatch") : QStringLiteral("Move refused"));
    QCOMPARE(client_->view_tubes(), service_board);
    QVERIFY(client_->pending_moves().empty());

    // The third move was never sent.
    const QList<FakeRequest> moves = requests_to(fixture_->service, MOVE);
    QCOMPARE(moves.size(), 2);
    QCOMPARE(moves.at(1).json(), (QJsonObject{{QStringLiteral("from"), 1}, {QStringLiteral("to"), 4}}));
    // The load accounts for one board request; the second appears only when the refusal brought no
    // board.
    QCOMPARE(requests_to(fixture_->service, BOARD).size(), reply_has_board ? 1 : 2);
    QCOMPARE(client_->state(), BallSortClient::State::PlayingIdle);
}

void TestBallSortClient::transport_failure_is_not_resent() {
    QVERIFY(load({{1}, {}}));
    FakeReply dropped;
    dropped.close_without_reply = true;
    script_->push(MOVE, dropped);
    // After the cut the client asks for the board instead of repeating the move, since a lost
    // answer does not tell whether the service carried the move out.
    script_->push(BOARD, ok(game({{1}, {}})));
    client_->move_ball(0, 1);
    QCOMPARE(client_->view_tubes(), (BallTubes{{}, {1}}));
    QTRY_VERIFY(!client_->sending_moves());
    // The board fetch that follows succeeds, but it must not wipe the reason for the failure from
    // the status.
    QCOMPARE(client_->status(), QStringLiteral("Connection error"));
    QCOMPARE(fixture_->service.count("POST", MOVE), 1);
    // The prediction is gone: the board is the service's again.
    QCOMPARE(client_->view_tubes(), (BallTubes{{1}, {}}));
}

void TestBallSortClient::unconfirmed_board_blocks_moves_until_the_service_answers() {
    QVERIFY(load({{1}, {}, {}}));
    // Small delays keep the test short; the wait below needs the interval to grow to 40.
    client_->set_resync_delays(10, 40);
    // The service stops: every exchange is cut without an answer.
    bool service_up = false;
    const BallTubes service_board{{1}, {}, {}};  // the move never arrived
    // Routes serve better than queued replies here, because the number of fetches while the
    // service is down is not fixed. The flag is captured by reference, so setting it later
    // switches both paths at once.
    const auto answer = [&](const FakeRequest &request) {
        if (!service_up) {
            FakeReply cut;
            cut.close_without_reply = true;
            return cut;
        }
        return request.path() == BOARD ? ok(game(service_board)) : ok(game({{}, {}, {1}}));
    };
    fixture_->service.route("POST", MOVE, answer);
    fixture_->service.route("GET", BOARD, answer);

    client_->move_ball(0, 1);
    QTRY_COMPARE(client_->status(), QString::fromLatin1(BallSortClient::OFFLINE_STATUS));
    QVERIFY(client_->resyncing());
    QVERIFY(!client_->undo_enabled());
    // The guess stays drawn, but nothing more is played on it.
    QCOMPARE(client_->view_tubes(), (BallTubes{{}, {1}, {}}));
    // On the drawn guess this move would be legal, as the ball lies in tube 1 and tube 2 is empty.
    // It is refused because that guess is unconfirmed.
    client_->move_ball(1, 2);
    QCOMPARE(client_->view_tubes(), (BallTubes{{}, {1}, {}}));
    QCOMPARE(fixture_->service.count("POST", MOVE), 1);
    // The board is asked for again and again, less often each time.
    QTRY_COMPARE(client_->resync_timer().interval(), 40);
    // The load's request is among the four, so at least three more were made while the service was
    // down.
    QVERIFY(fixture_->service.count("GET", BOARD) >= 4);
    QCOMPARE(client_->status(), QString::fromLatin1(BallSortClient::OFFLINE_STATUS));

    service_up = true;
    QTRY_COMPARE(client_->view_tubes(), service_board);
    QVERIFY(!client_->resyncing());
    QCOMPARE(client_->status(), QString());
    QVERIFY(!client_->resync_timer().isActive());
    // Tube 0 holds the ball only on the service's board; on the old guess it was empty. That the
    // move goes out shows play resumed from the confirmed board.
    client_->move_ball(0, 2);
    QTRY_COMPARE(fixture_->service.count("POST", MOVE), 2);
}

void TestBallSortClient::only_the_last_answer_redraws() {
    QVERIFY(load({{1}, {2}, {}, {}}));
    script_->push(MOVE, FakeReply::held());
    client_->move_ball(0, 2);
    client_->move_ball(1, 3);
    const BallTubes predicted{{}, {}, {1}, {2}};
    QCOMPARE(client_->view_tubes(), predicted);
    // Starts after both predictions were drawn, so any signal caught here comes from an answer.
    QSignalSpy views(client_.get(), &BallSortClient::view_changed);
    QVERIFY(fixture_->service.wait_for_requests(2));

    // The service's board after the first move lags behind the screen.
    script_->push(MOVE, FakeReply::held());
    // This board still has ball 2 in tube 1, while the screen already shows it in tube 3. Drawing
    // it would make the ball jump back until the second answer came.
    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game({{}, {2}, {1}, {}})));
    QVERIFY(fixture_->service.wait_for_requests(3));
    QCOMPARE(client_->pending_moves().size(), std::size_t(1));
    QCOMPARE(client_->view_tubes(), predicted);
    QVERIFY(views.isEmpty());

    // Differs from the prediction only by the extra -1 in tube 3, so the last answer must cause
    // exactly one redraw, naming that tube.
    const BallTubes final_board{{}, {}, {1}, {2, -1}};
    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game(final_board)));
    QTRY_VERIFY(!client_->sending_moves());
    QCOMPARE(client_->view_tubes(), final_board);
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.first().first().value<ViewChange>().changed_tubes, QList<int>{3});
}

void TestBallSortClient::waiting_ends_play_and_drops_the_queue() {
    QVERIFY(load({{1}, {2}, {}, {}}, true));
    script_->push(MOVE, FakeReply::held());
    client_->move_ball(0, 2);
    client_->move_ball(1, 3);
    QVERIFY(fixture_->service.wait_for_requests(2));
    QSignalSpy finished(client_.get(), &BallSortClient::game_finished);
    QSignalSpy victory(client_.get(), &BallSortClient::victory_sound_due);

    const QJsonObject reply_game = game({{}, {2}, {1}, {}}, false, {{QStringLiteral("my_time"), 33.25}});
    fixture_->service.release(index_of_last(fixture_->service, MOVE),
                              ok(reply_game, {{QStringLiteral("waiting"), true}}));
    QVERIFY(finished.wait(5000));
    // The signal hands on the service's reply, so its listeners can read "waiting" and the result
    // fields from it.
    QCOMPARE(finished.first().first().toJsonObject().value(QStringLiteral("waiting")).toBool(), true);
    QCOMPARE(victory.size(), 1);
    QVERIFY(client_->is_completed());
    QVERIFY(client_->game_terminated());
    QCOMPARE(client_->completion_time(), 33.25);
    QVERIFY(client_->pending_moves().empty());
    // The second move was drawn ahead but never sent, so ball 2 is back in tube 1 as the reply has
    // it.
    QCOMPARE(client_->view_tubes(), (BallTubes{{}, {2}, {1}, {}}));
    QCOMPARE(client_->state(), BallSortClient::State::Finished);

    client_->move_ball(1, 3);
    client_->_on_undo_pressed();
    QVERIFY(client_->pending_moves().empty());
    QVERIFY(!client_->busy());
    // An idle channel shows that nothing from the dropped queue is still on its way when the
    // counts are taken.
    QVERIFY(!client_->channel()->is_busy());
    QCOMPARE(fixture_->service.count("POST", MOVE), 1);
    QCOMPARE(fixture_->service.count("POST", UNDO), 0);
}

void TestBallSortClient::completed_reply_reaches_the_result() {
    QVERIFY(load({{1}, {}}));
    // "your_time" is given at reply level on purpose: the client's own completion time must not be
    // taken from it.
    const QJsonObject extra{{QStringLiteral("completed"), true},
                            {QStringLiteral("result"), QStringLiteral("draw")},
                            {QStringLiteral("your_time"), 20.5},
                            {QStringLiteral("winnings"), 0}};
    script_->push(MOVE, ok(game({{}, {1}}), extra));
    QSignalSpy finished(client_.get(), &BallSortClient::game_finished);
    client_->move_ball(0, 1);
    QVERIFY(finished.wait(5000));
    const QJsonObject reply = finished.first().first().toJsonObject();
    QCOMPARE(reply.value(QStringLiteral("result")).toString(), QStringLiteral("draw"));
    // A game object without "my_time" gives no time of its own.
    QCOMPARE(client_->completion_time(), 0.0);
}

// The clock ran out: the service refuses the move and tells the outcome.
// Play ends there, without the sound of a solved board, and nothing queued
// behind the move goes out.
void TestBallSortClient::refusal_that_decides_the_game_ends_play() {
    QVERIFY(load({{1}, {2}, {}, {}}));
    QJsonObject body = game_reply_json(game({{1}, {2}, {}, {}}, false, {{QStringLiteral("my_time"), 1800.0}}),
                                       {{QStringLiteral("completed"), true},
                                        {QStringLiteral("result"), QStringLiteral("loss")},
                                        {QStringLiteral("your_time"), 1800.0},
                                        {QStringLiteral("opponent_time"), 95.5}});
    // insert() replaces an existing key, so whatever the helper put under "success" becomes a
    // refusal while the outcome fields stay.
    body.insert(QStringLiteral("success"), false);
    body.insert(QStringLiteral("message"), QStringLiteral("Time is up: counted as the slowest time"));
    script_->push(MOVE, FakeReply::json(body));
    QSignalSpy finished(client_.get(), &BallSortClient::game_finished);
    QSignalSpy victory(client_.get(), &BallSortClient::victory_sound_due);
    client_->move_ball(0, 2);
    client_->move_ball(1, 3);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toJsonObject().value(QStringLiteral("result")).toString(),
             QStringLiteral("loss"));
    // This is what sets the case apart from a solved board: game_finished is emitted but the
    // victory sound is not.
    QCOMPARE(victory.size(), 0);
    QVERIFY(client_->is_completed());
    QVERIFY(client_->game_terminated());
    QCOMPARE(client_->completion_time(), 1800.0);
    // Both predictions are withdrawn, since the refused move changed nothing and the second one
    // was never sent.
    QCOMPARE(client_->view_tubes(), (BallTubes{{1}, {2}, {}, {}}));
    QTRY_VERIFY(!client_->sending_moves());
    QCOMPARE(fixture_->service.count("POST", MOVE), 1);
}

void TestBallSortClient::undo_disabled_while_anything_is_queued() {
    QVERIFY(load({{1}, {2}, {}, {}}, true));
    QVERIFY(client_->undo_enabled());
    QSignalSpy enabled(client_.get(), &BallSortClient::undo_enabled_changed);

    script_->push(MOVE, FakeReply::held());
    client_->move_ball(0, 2);
    client_->move_ball(1, 3);
    QVERIFY(!client_->undo_enabled());
    // Two moves were queued, but the signal comes only when the value changes, so once.
    QCOMPARE(enabled.size(), 1);
    QCOMPARE(enabled.first().first().toBool(), false);
    QVERIFY(fixture_->service.wait_for_requests(2));

    // The service still says "can_undo" after the first move; the second
    // is still queued, so undo stays off.
    script_->push(MOVE, FakeReply::held());
    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game({{}, {2}, {1}, {}}, true)));
    QVERIFY(fixture_->service.wait_for_requests(3));
    // can_undo() repeats the service's latest word, while undo_enabled() also needs an empty
    // queue; here the two disagree.
    QVERIFY(client_->can_undo());
    QVERIFY(!client_->undo_enabled());
    // Pressing the button in this state must do nothing, even if the press gets past a disabled
    // control.
    client_->_on_undo_pressed();
    QVERIFY(!client_->busy());

    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game({{}, {}, {1}, {2}}, true)));
    QTRY_VERIFY(client_->undo_enabled());
    QCOMPARE(enabled.last().first().toBool(), true);
    QCOMPARE(fixture_->service.count("POST", UNDO), 0);
}

void TestBallSortClient::undo_answer_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<BallTubes>("board");

    const BallTubes start{{1}, {}};
    // Holds one ball more than the start, so the test can tell whether the board in the reply was
    // applied.
    const BallTubes undone{{1, 1}, {}};
    QTest::newRow("undone") << ok(game(undone, false)) << QStringLiteral("Move undone!") << undone;
    // A refusal that carries a board still updates the screen with it, next to the service's
    // message.
    QTest::newRow("refused with a board") << refused(QStringLiteral("Nothing to undo"), game(undone, false))
                                          << QStringLiteral("Nothing to undo") << undone;
    QTest::newRow("refused without message or board") << refused(QString()) << QString() << start;
}

void TestBallSortClient::undo_answer() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, status);
    QFETCH(BallTubes, board);
    QVERIFY(load({{1}, {}}, true));
    // Gives the status some old text, so the row expecting an empty status proves that an undo
    // clears it.
    client_->set_status(QStringLiteral("before"));
    script_->push(UNDO, reply);
    QSignalSpy started(client_.get(), &BallSortClient::undo_started);
    QSignalSpy sound(client_.get(), &BallSortClient::select_sound_due);
    client_->_on_undo_pressed();
    QCOMPARE(started.size(), 1);
    QVERIFY(client_->busy());
    QCOMPARE(client_->state(), BallSortClient::State::PlayingUndoing);
    QTRY_VERIFY(!client_->busy());
    QCOMPARE(client_->status(), status);
    QCOMPARE(client_->view_tubes(), board);
    // The sound is due once in each row, whether the service undid the move or refused.
    QCOMPARE(sound.size(), 1);
    const QList<FakeRequest> undos = requests_to(fixture_->service, UNDO);
    QCOMPARE(undos.size(), 1);
    QCOMPARE(undos.first().body, QByteArray("{}"));
}

void TestBallSortClient::moves_ignored_while_undo_in_flight() {
    QVERIFY(load({{1}, {}}, true));
    script_->push(UNDO, FakeReply::held());
    client_->_on_undo_pressed();
    // The second press comes while the first is unanswered and must not send another request, as
    // the count of one below confirms.
    client_->_on_undo_pressed();
    // A legal move on this board, held back only by the undo in flight. It is neither drawn nor
    // queued for later.
    client_->move_ball(0, 1);
    QCOMPARE(client_->view_tubes(), (BallTubes{{1}, {}}));
    QVERIFY(client_->pending_moves().empty());
    QVERIFY(fixture_->service.wait_for_requests(2));
    fixture_->service.release(index_of_last(fixture_->service, UNDO), ok(game({{1}, {}}, false)));
    QTRY_VERIFY(!client_->busy());
    QCOMPARE(fixture_->service.count("POST", UNDO), 1);
    QCOMPARE(fixture_->service.count("POST", MOVE), 0);
}

void TestBallSortClient::quit_accepted_or_refused_data() {
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

void TestBallSortClient::quit_accepted_or_refused() {
    QFETCH(bool, accepted);
    QVERIFY(load({{1}, {}}, true));
    script_->push(QUIT, accepted ? FakeReply::json(QJsonObject{{QStringLiteral("success"), true}})
                                 : refused(QStringLiteral("Try later")));
    QSignalSpy answered(client_.get(), &BallSortClient::quit_answered);
    client_->quit(BallSortClient::QuitKind::Quit);
    // Play stops as soon as quitting is asked for, before the service has agreed, so the move
    // below is ignored.
    QVERIFY(client_->game_terminated());
    QCOMPARE(client_->state(), BallSortClient::State::Quitting);
    client_->move_ball(0, 1);
    QVERIFY(client_->pending_moves().empty());

    QVERIFY(answered.wait(5000));
    // The second argument of the signal tells whether the service accepted.
    QCOMPARE(answered.first().at(1).toBool(), accepted);
    QCOMPARE(requests_to(fixture_->service, QUIT).first().body, QByteArray("{}"));
    if (accepted) {
        QCOMPARE(client_->state(), BallSortClient::State::QuitAccepted);
        QVERIFY(client_->is_completed());
        QVERIFY(!client_->undo_enabled());
    } else {
        // A refused quit gives the game back: undo is available again, and the move below reaches
        // the service.
        QCOMPARE(client_->state(), BallSortClient::State::PlayingIdle);
        QVERIFY(!client_->game_terminated());
        QVERIFY(client_->undo_enabled());
        script_->push(MOVE, ok(game({{}, {1}})));
        client_->move_ball(0, 1);
        QTRY_COMPARE(fixture_->service.count("POST", MOVE), 1);
    }
}

void TestBallSortClient::quit_stops_unsent_moves_and_refetches_on_failure() {
    QVERIFY(load({{1}, {2}, {}, {}}));
    script_->push(MOVE, FakeReply::held());
    client_->move_ball(0, 2);
    client_->move_ball(1, 3);
    QVERIFY(fixture_->service.wait_for_requests(2));
    // The replies for the quit and for the board fetch after its refusal are queued before the
    // quit starts.
    script_->push(QUIT, refused(QStringLiteral("Try later")));
    const BallTubes service_board{{}, {2}, {1}, {}};
    script_->push(BOARD, ok(game(service_board)));
    QSignalSpy answered(client_.get(), &BallSortClient::quit_answered);

    client_->quit(BallSortClient::QuitKind::Quit);
    // The first move is still in flight when the quit is asked for. Its answer is released only
    // now, and the queued second move must not follow it.
    fixture_->service.release(index_of_last(fixture_->service, MOVE), ok(game(service_board)));
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.first().at(1).toBool(), false);
    // The second move was played before the quit but never sent; the game
    // goes on from the service's board, not from that prediction.
    QTRY_COMPARE(client_->view_tubes(), service_board);
    QCOMPARE(fixture_->service.count("POST", MOVE), 1);
    QTRY_COMPARE(client_->state(), BallSortClient::State::PlayingIdle);
}

void TestBallSortClient::close_ignores_late_answers() {
    QVERIFY(load({{1}, {2}, {}, {}}));
    script_->push(MOVE, FakeReply::held());
    client_->move_ball(0, 2);
    client_->move_ball(1, 3);
    QVERIFY(fixture_->service.wait_for_requests(2));
    QSignalSpy views(client_.get(), &BallSortClient::view_changed);
    client_->close();
    // On an open client this refusal would change the status and replace the board; the checks
    // below make sure it does neither after close().
    fixture_->service.release(index_of_last(fixture_->service, MOVE), refused(QStringLiteral("late"), game({})));
    // The answer is still awaited and the sending state ends, although its content is ignored.
    QTRY_VERIFY(!client_->sending_moves());
    // Nothing went out after the answer: no second move, no board fetch.
    QVERIFY(!client_->channel()->is_busy());
    QCOMPARE(fixture_->service.count("POST", MOVE), 1);
    QCOMPARE(fixture_->service.count("GET", BOARD), 1);
    QVERIFY(client_->status() != QStringLiteral("late"));
    QVERIFY(client_->view_tubes().isEmpty());
    for (const QList<QVariant> &args : views) {
        QVERIFY(args.first().value<ViewChange>().whole);  // only the close's clearing
    }
}

void TestBallSortClient::showing_game() {
    // No board has been loaded here: the game number given at construction is enough for the
    // answer.
    QVERIFY(client_->showing_game(GAME));
    QVERIFY(!client_->showing_game(GAME + 1));
    QVERIFY(!client_->showing_game(0));
}

void TestBallSortClient::result_notice_ends_the_wait_data() {
    QTest::addColumn<bool>("waiting");       // the board is solved and waits for the opponent
    QTest::addColumn<FakeReply>("board");    // the board fetched on the notice
    QTest::addColumn<QString>("notice");     // the notice's result
    QTest::addColumn<QString>("told");       // "result:<word>", "refunded", or "" for nothing

    const QJsonObject decided{{QStringLiteral("completed"), true}, {QStringLiteral("waiting"), false},
                              {QStringLiteral("result"), QStringLiteral("win")},
                              {QStringLiteral("your_time"), 31.5}, {QStringLiteral("opponent_time"), 40.0},
                              {QStringLiteral("winnings"), 18.0}};
    // Both boards are finished, but only `told` carries the outcome in its reply. With `silent`
    // the client has to fall back on the word in the notice.
    const FakeReply told = ok(game({{1}, {}}, false, {{QStringLiteral("finished"), true}}), decided);
    const FakeReply silent = ok(game({{1}, {}}, false, {{QStringLiteral("finished"), true}}));
    FakeReply cut;
    cut.close_without_reply = true;

    QTest::newRow("the board tells the outcome") << true << told << "win" << "result:win";
    QTest::newRow("the board tells nothing: the notice's word") << true << silent << "loss" << "result:loss";
    QTest::newRow("no board: the notice's word") << true << cut << "draw" << "result:draw";
    QTest::newRow("called off") << true << silent << "refunded" << "refunded";
    // An unknown word ends nothing: no signal is emitted and the client goes on waiting.
    QTest::newRow("a word nobody knows") << true << silent << "bogus" << "";
    // The board would name a winner, but a client that is not waiting must not even fetch it.
    QTest::newRow("still playing: nothing to end") << false << told << "win" << "";
}

void TestBallSortClient::result_notice_ends_the_wait() {
    QFETCH(bool, waiting);
    QFETCH(FakeReply, board);
    QFETCH(QString, notice);
    QFETCH(QString, told);
    QVERIFY(load({{1}, {}}));
    if (waiting) {
        // Solves the board while the opponent is still playing. The time of 31.5 is given here as
        // "my_time", and the notice's result must report it again later.
        script_->push(MOVE, ok(game({{}, {1}}, false, {{QStringLiteral("my_time"), 31.5}}),
                               {{QStringLiteral("waiting"), true}, {QStringLiteral("completed"), true}}));
        client_->move_ball(0, 1);
        QTRY_VERIFY(client_->awaiting_result());
    }
    QSignalSpy finished(client_.get(), &BallSortClient::game_finished);
    QSignalSpy refunded(client_.get(), &BallSortClient::game_refunded);
    // Taken before the notice, so the load's own fetch is not mistaken for the one the notice
    // causes.
    const int boards = fixture_->service.count("GET", BOARD);
    script_->push(BOARD, board);
    script_->push(BOARD, board);  // a cut exchange may be tried twice
    client_->take_result_notice(notice);
    if (!waiting) {
        QCOMPARE(fixture_->service.count("GET", BOARD), boards);
        QVERIFY(!client_->awaiting_result());
        return;
    }
    QTRY_VERIFY(fixture_->service.count("GET", BOARD) > boards);
    if (told.startsWith(QStringLiteral("result:"))) {
        QTRY_COMPARE(finished.size(), 1);
        const QJsonObject reply = finished.first().first().toJsonObject();
        // mid(7) cuts off the seven characters of "result:", so "result:win" leaves "win".
        QCOMPARE(reply.value(QStringLiteral("result")).toString(), told.mid(7));
        QCOMPARE(reply.value(QStringLiteral("completed")).toBool(), true);
        // Where the fetched board tells the outcome, 31.5 is its "your_time". In the other rows it
        // can only come from the "my_time" of the solving move, so the client has to remember it.
        QCOMPARE(reply.value(QStringLiteral("your_time")).toDouble(), 31.5);
        QVERIFY(!client_->awaiting_result());
    } else if (told == QStringLiteral("refunded")) {
        QTRY_COMPARE(refunded.size(), 1);
        QVERIFY(finished.isEmpty());
    } else {
        // A check that nothing happened means something only after the fetch has ended and pending
        // events have run; before that a late signal could still come.
        QTRY_VERIFY(!client_->channel()->is_busy());
        QCoreApplication::processEvents();
        QVERIFY(finished.isEmpty() && refunded.isEmpty());
        QVERIFY(client_->awaiting_result());
    }
}

// Supplies main() with the application object that the event loop waits need. The .moc include
// after it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestBallSortClient)
#include "test_ball_sort_client.moc"
