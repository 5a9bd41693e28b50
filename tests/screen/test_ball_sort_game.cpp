/*
 * Plays games on the ball sort screen against a scripted service: loading the board, choosing and
 * moving, the clock, undo, quit and back, the result dialog, tones and the debug hook. init()
 * builds a fresh app and reply script for every run and cleanup() takes them down again. A test
 * pushes the reply for a path before the action that sends the request, and open_loaded() gives it
 * a screen whose board has arrived. A held reply freezes a request on its way, so the screen can
 * be examined before the answer is released. Counts of requests include the board request that
 * opening the screen sends.
 */
#include "ballsort/ball_sort_client.h"
#include "ballsort/ball_sort_result.h"
#include "core/net_client.h"
#include "debug_test_hook.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "support/console_capture.h"
#include "support/reply_script.h"
#include "support/screen_pictures.h"
#include "support/shown_texts.h"
#include "widgets/ball_sort_result_dialog.h"
#include "widgets/screen_kit.h"
#include "widgets/space_backdrop.h"
#include "widgets/tube_view.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets the "moves" column of the tap table hold a list of points. It has to stand outside the
// namespace.
Q_DECLARE_METATYPE(QList<QPoint>)

namespace {
constexpr qint64 GAME = 5;
// The 5 in these four paths is the id in GAME; changing one means changing the others, or the
// scripted replies no longer meet the requests.
const QByteArray BOARD = "/api/v1/ball-sort/game/5/board";
const QByteArray MOVE = "/api/v1/ball-sort/game/5/move";
const QByteArray UNDO = "/api/v1/ball-sort/game/5/undo";
const QByteArray QUIT = "/api/v1/ball-sort/game/5/quit";
const QString STAKE_SCREEN = QStringLiteral("screen/ball_sort_before_play");
// The common ending of two texts: the one for a board that was already finished on opening, and
// the one for a solved game whose opponent is still playing.
const QString WAITING_TAIL = QStringLiteral("Waiting for opponent...\nCheck Recent Games later for results.");

// Mid-game: runs to move, a hidden ball under a run and one under a single
// ball, and room to move into.
const BallTubes START{{1, 1, 2, 2}, {0, 2}, {}, {-1, 3, 3}, {4, 4, 4, -1}, {0, 5, 5}, {5}, {}};

// The service's level is 12 while the tests open the screen with level 2, so a label reading
// "Level 12" shows that the figure came from the board reply. The extra keys go inside the game
// object.
QJsonObject game(const BallTubes &tubes, const QJsonObject &extra = {}) {
    return game_json(tubes, true, 12, extra);
}

// The extra keys here go beside the game object, not into it. A finished move, for example, has
// my_time inside the game and completed outside.
FakeReply ok(const QJsonObject &game_object, const QJsonObject &extra = {}) {
    return FakeReply::json(game_reply_json(game_object, extra));
}

// A refusal in the body of a reply with normal status, as opposed to a failed connection or an
// error status.
FakeReply failure(const QString &message) {
    return FakeReply::json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}});
}

// Delivers the event directly and returns when the widget has handled it, so a test can check the
// result on the next line. The position is relative to the widget. On release no button is held
// any more, hence the empty button set.
void send_mouse(QWidget *widget, QEvent::Type type, const QPoint &at) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Press and release at the same point, which is a tap by the rule that tap_rule() checks.
void tap(QWidget *widget) {
    const QPoint centre = widget->rect().center();
    send_mouse(widget, QEvent::MouseButtonPress, centre);
    send_mouse(widget, QEvent::MouseButtonRelease, centre);
}

// A label that does not exist gives a marker text instead of a crash, so the comparison fails and
// names the label.
QString label_text(QWidget *screen, const char *name) {
    auto *label = screen->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

// Gives null for an unknown name, and callers use the result directly.
QPushButton *button(QWidget *screen, const char *name) {
    return screen->findChild<QPushButton *>(QLatin1String(name));
}

// Finds a button by the words a player reads, so "Submit & Go Back" is written with a single
// ampersand. Gives null when no caption matches; callers click the result at once.
QAbstractButton *dialog_button(QMessageBox *box, const QString &caption) {
    for (QAbstractButton *b : box->buttons()) {
        if (screen_kit::caption_of(b) == caption) {
            return b;
        }
    }
    return nullptr;
}

// The window as the player sees it, with an open dialog drawn where it is.
QImage composite(QWidget *window, QWidget *dialog) {
    QImage picture = window->grab().toImage();
    // Grabbing the window does not include a dialog that is a window of its own. It is painted on
    // top at its real place, found by going through global coordinates. Without an open dialog the
    // picture is the bare window.
    if (dialog && dialog->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
    }
    return picture;
}

// A snapshot to compare with a later one through repainted(). Positions in the list are tube
// numbers.
QList<int> paint_counts(const QList<TubeView *> &views) {
    QList<int> counts;
    for (TubeView *view : views) {
        counts.append(view->paint_count());
    }
    return counts;
}

// Gives the numbers of the tubes painted between two snapshots: {3, 3, 3} and then {4, 3, 4} gives
// {0, 2}. Both lists must come from the same views, as the second is read at every position of the
// first.
QList<int> repainted(const QList<int> &before, const QList<int> &after) {
    QList<int> tubes;
    for (int i = 0; i < before.size(); ++i) {
        if (after.at(i) != before.at(i)) {
            tubes.append(i);
        }
    }
    return tubes;
}

// Waits out the entrance animation, stops the backdrop's motion and paints
// everything once, so that later paints are the ones a test causes.
void settle_paints(BallSortGame *screen) {
    // A failure here leaves only this helper; the test is marked as failed but carries on.
    QTRY_VERIFY(!screen->graphicsEffect());
    screen->findChild<SpaceBackdrop *>()->set_animated(false);
    // repaint() paints at once, and processing events afterwards clears updates that were already
    // queued, so they are not counted later.
    screen->window()->repaint();
    QCoreApplication::processEvents();
}

// Time moved by hand. The function it gives out reads the current value of now on each call, so
// adding to now lets game time pass without waiting for it.
class TestClock {
public:
    double now = 1000.0;
    BallSortGame::Clock clock() {
        return [this] { return now; };
    }
};
}  // namespace

// The helpers below split opening into two stages: open_game() returns while the board is still on
// its way, for tests of what shows before it, and open_loaded() returns once it is in.
class TestBallSortGame : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opening();
    void tap_rule_data();
    void tap_rule();
    void selection_and_its_texts();
    void tapped_move_redraws_two_tubes();
    void service_board_redraws_only_changed_tubes();
    void finished_board_on_opening();
    void timer_continues_from_elapsed();
    void clock_runs_by_itself();
    void waiting_reply_shows_text_and_ok();
    void result_dialog_data();
    void result_dialog();
    void continue_leaves_with_cleared_labels();
    void quit_flow_data();
    void quit_flow();
    void back_flow();
    void back_while_quitting_data();
    void back_while_quitting();
    void back_after_the_end_leaves_at_once();
    void undo_button();
    void tones_follow_the_sound_setting_data();
    void tones_follow_the_sound_setting();
    void service_text_stays_plain();
    void texts_read_alike_in_every_language_data();
    void texts_read_alike_in_every_language();
    void test_hook_takes_the_picture();
    void test_hook_only_in_debug_builds();
    void pictures();

private:
    BallSortGame *open_game(const QJsonObject &board_game, int level = 2);
    BallSortGame *open_loaded(const BallTubes &tubes = START);

    // The script works on the service inside the app, so the app must outlive it. Members are
    // destroyed in reverse order of declaration, which fits this order, and cleanup() does the
    // same by hand.
    std::unique_ptr<AppFixture> app_;
    std::unique_ptr<ReplyScript> script_;
};

// Runs before every test function and every table row. When a check in here fails, Qt Test skips
// the test body, so the bodies can use app_ and script_ without checking them.
void TestBallSortGame::init() {
    app_ = std::make_unique<AppFixture>();
    QVERIFY(app_->ok());
    app_->sign_in();
    script_ = std::make_unique<ReplyScript>(app_->service);
    // The window has to be on screen: several tests wait for visible dialogs, and paint counts
    // only grow when the tubes are really painted.
    app_->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_->window.get()));
}

// Runs after failed tests as well, so no app is carried over into the next run.
void TestBallSortGame::cleanup() {
    script_.reset();
    app_.reset();
}

// Returns before the reply has been handled, because the event loop has not run. A caller can
// still replace the clock or check the loading texts.
BallSortGame *TestBallSortGame::open_game(const QJsonObject &board_game, int level) {
    script_->push(BOARD, ok(board_game));
    // After the game id come the level, the stake's id and the matched flag, as the log line
    // checked in opening() confirms.
    auto *screen = new BallSortGame(*app_->context, GAME, level, 3, true);
    // The app takes the screen over here and deletes it once it has been left, so tests do not
    // delete it.
    app_->session->present_screen(screen);
    return screen;
}

BallSortGame *TestBallSortGame::open_loaded(const BallTubes &tubes) {
    BallSortGame *screen = open_game(game(tubes));
    // The spy can be set up after opening because the reply needs the event loop, which first runs
    // inside wait().
    QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
    // Null tells the caller that the board did not arrive within five seconds.
    if (!loaded.wait(5000)) {
        return nullptr;
    }
    return screen;
}

// Checks the screen twice: with what it was told when it was created, and again after the
// service's board has replaced that. Nothing up to the first waiting check runs the event loop, so
// the early state cannot slip by.
void TestBallSortGame::opening() {
    ConsoleCapture console;
    BallSortGame *screen = open_game(game(START));
    QVERIFY(console.contains(QStringLiteral("[BALL_SORT] Game initialized with game_id=5, level=2, play_price_id=3")));
    QCOMPARE(app_->window->current_screen(), screen);
    QCOMPARE(screen->objectName(), QStringLiteral("screen/ball_sort_game"));
    QCOMPARE(label_text(screen, "level_label"), QStringLiteral("Level 2"));
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Loading..."));
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 0.0 s"));
    QVERIFY(button(screen, "ok_button")->isHidden());
    // There is nothing to undo on a board that has not arrived; the button opens together with it.
    QVERIFY(!button(screen, "undo_button")->isEnabled());
    QCOMPARE(button(screen, "undo_button")->text(), QStringLiteral("UNDO"));
    QVERIFY(button(screen, "quit_button")->isVisible());
    QVERIFY(screen->matched());

    QTRY_COMPARE(screen->tube_views().size(), START.size());
    QCOMPARE(label_text(screen, "level_label"), QStringLiteral("Level 12"));
    QCOMPARE(label_text(screen, "status_label"), QString());
    QVERIFY(button(screen, "undo_button")->isEnabled());
    for (int i = 0; i < START.size(); ++i) {
        TubeView *view = screen->tube_views().at(i);
        QCOMPARE(view->balls(), START.at(i));
        // The height comes to 168 + 20 + 30 = 218, the figure used again for the row distance
        // below.
        QCOMPARE(view->size(), QSize(70, 4 * 42 + 20 + 30));
    }
    // Six to a row.
    QCOMPARE(screen->tube_views().at(6)->y(), screen->tube_views().at(0)->y() + 218 + 8);
    // Tubes are 70 wide and stand 72 apart, which leaves a gap of 2.
    QCOMPARE(screen->tube_views().at(1)->x(), screen->tube_views().at(0)->x() + 72);
    auto *backdrop = screen->findChild<SpaceBackdrop *>();
    QVERIFY(backdrop);
    QCOMPARE(backdrop->star_count(), 100);
    QCOMPARE(backdrop->particle_count(), 30);

    // Asks through the GameScreenInfo base rather than the screen's own class, as code that knows
    // only this interface would do.
    const GameScreenInfo *info = screen;
    QVERIFY(info->showing_game(GAME));
    QVERIFY(!info->showing_game(GAME + 1));
}

// Two limits at 15 px behave differently: movement of exactly 15 is still a tap, while a release
// at exactly 15 is not. Once the pointer has gone further than that, coming back does not make it
// a tap again.
void TestBallSortGame::tap_rule_data() {
    QTest::addColumn<QList<QPoint>>("moves");  // pointer motion after the press, from the press
    QTest::addColumn<QPoint>("release");       // from the press
    QTest::addColumn<bool>("is_tap");

    QTest::newRow("still") << QList<QPoint>{} << QPoint(0, 0) << true;
    QTest::newRow("release 14 px away") << QList<QPoint>{QPoint(14, 0)} << QPoint(14, 0) << true;
    QTest::newRow("release 15 px away") << QList<QPoint>{} << QPoint(0, 15) << false;
    // Ten across and ten down is about 14.1 in a straight line and within reach; adding the two
    // distances would give 20 and refuse it.
    QTest::newRow("diagonal within reach") << QList<QPoint>{} << QPoint(10, 10) << true;
    QTest::newRow("dragged out and back") << QList<QPoint>{QPoint(0, 16), QPoint(0, 2)} << QPoint(0, 1) << false;
    QTest::newRow("dragged to exactly 15 px") << QList<QPoint>{QPoint(15, 0)} << QPoint(3, 0) << true;
}

void TestBallSortGame::tap_rule() {
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, release);
    QFETCH(bool, is_tap);
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    TubeView *view = screen->tube_views().at(0);
    QSignalSpy taps(view, &TubeView::tapped);
    // A point well inside the tube, which is 70 wide and 218 high. The steps and the release are
    // measured from it.
    const QPoint press(35, 120);
    send_mouse(view, QEvent::MouseButtonPress, press);
    for (const QPoint &step : moves) {
        send_mouse(view, QEvent::MouseMove, press + step);
    }
    send_mouse(view, QEvent::MouseButtonRelease, press + release);
    // The signal and its effect are both checked: a tap selects tube 0, and anything else leaves
    // the selection at -1, which stands for none.
    QCOMPARE(taps.size(), is_tap ? 1 : 0);
    QCOMPARE(screen->selected_tube(), is_tap ? 0 : -1);
}

void TestBallSortGame::selection_and_its_texts() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    // Taken after the board has loaded, so later growth of the log could only come from the taps.
    const int requests = int(app_->service.log().size());

    // Tube 2 is empty. It can receive balls but cannot be chosen as a source.
    tap(screen->tube_views().at(2));
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("This tube is empty!"));
    QCOMPARE(screen->selected_tube(), -1);

    tap(screen->tube_views().at(0));
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Selected! Now choose destination tube"));
    QCOMPARE(screen->selected_tube(), 0);
    QVERIFY(screen->tube_views().at(0)->is_highlighted());

    // The second tap on the same tube takes the selection back instead of trying a move.
    tap(screen->tube_views().at(0));
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Selection cancelled"));
    QCOMPARE(screen->selected_tube(), -1);
    QVERIFY(!screen->tube_views().at(0)->is_highlighted());

    // A local refusal is worded on the status line and sends nothing.
    tap(screen->tube_views().at(0));
    // The top ball is the last in the list: tube 0 ends in 2 and tube 3 in 3, so the move is
    // refused. The refusal also drops the selection, and the player starts again with a source.
    tap(screen->tube_views().at(3));
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Colors must match"));
    QCOMPARE(screen->selected_tube(), -1);
    QVERIFY(!screen->tube_views().at(0)->is_highlighted());
    QVERIFY(!screen->client().channel()->is_busy());
    QCOMPARE(int(app_->service.log().size()), requests);
}

// A move is drawn from the client's own prediction first and confirmed by the service later. The
// test makes sure that only the two tubes involved are painted, and that a matching answer paints
// nothing more.
void TestBallSortGame::tapped_move_redraws_two_tubes() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    settle_paints(screen);
    // The run of two 2s leaves tube 0 for the empty tube 2 in one move. This is the same board the
    // client predicts; a different one would cause further painting.
    script_->push(MOVE, ok(game({{1, 1}, {0, 2}, {2, 2}, {-1, 3, 3}, {4, 4, 4, -1}, {0, 5, 5}, {5}, {}})));
    const QList<TubeView *> views = screen->tube_views();
    tap(views.at(0));
    // Selecting tube 0 causes a paint of its own. It must be over before the baseline is taken, or
    // it would be counted as part of the move.
    QTRY_VERIFY(views.at(0)->paint_count() > 1);  // the highlight is on screen
    QCoreApplication::processEvents();
    const QList<int> before = paint_counts(views);

    tap(views.at(2));
    // The prediction is drawn before any answer.
    QCOMPARE(views.at(0)->balls(), (BallTube{1, 1}));
    QCOMPARE(views.at(2)->balls(), (BallTube{2, 2}));
    QVERIFY(!views.at(0)->is_highlighted());
    // Waits until both tubes have been painted, then lets other pending paints happen, so that the
    // exact comparison can catch a third tube.
    QTRY_VERIFY(views.at(0)->paint_count() > before.at(0) && views.at(2)->paint_count() > before.at(2));
    QCoreApplication::processEvents();
    QCOMPARE(repainted(before, paint_counts(views)), (QList<int>{0, 2}));

    QTRY_VERIFY(!screen->client().sending_moves());
    // Two balls moved, but the service gets one request that names only the source and the target.
    QCOMPARE(app_->service.count("POST", MOVE), 1);
    QCOMPARE(app_->service.log().last().json(),
             (QJsonObject{{QStringLiteral("from"), 0}, {QStringLiteral("to"), 2}}));
    // The answer matched the prediction: the same widgets, nothing redrawn.
    QCoreApplication::processEvents();
    // Comparing the pointers shows that the views were kept and not rebuilt.
    QCOMPARE(screen->tube_views(), views);
    QCOMPARE(repainted(before, paint_counts(views)), (QList<int>{0, 2}));
}

// Uses undo to bring in a board the screen did not predict, and checks that it is compared tube by
// tube with what is shown.
void TestBallSortGame::service_board_redraws_only_changed_tubes() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    settle_paints(screen);
    const QList<TubeView *> views = screen->tube_views();
    const QList<int> before = paint_counts(views);

    BallTubes undone = START;
    // One 3 goes from tube 3 to tube 7; the other six tubes are as before, so exactly these two
    // may be painted.
    undone[3] = {-1, 3};
    undone[7] = {3};
    script_->push(UNDO, ok(game(undone)));
    // Set up before the click so the signal cannot be missed. Its arrival marks the point where
    // the undo has been answered.
    QSignalSpy sound(&screen->client(), &BallSortClient::select_sound_due);
    button(screen, "undo_button")->click();
    QVERIFY(sound.wait(5000));
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Move undone!"));
    QCOMPARE(screen->tube_views(), views);
    QCOMPARE(views.at(3)->balls(), (BallTube{-1, 3}));
    QTRY_VERIFY(views.at(3)->paint_count() > before.at(3) && views.at(7)->paint_count() > before.at(7));
    QCoreApplication::processEvents();
    QCOMPARE(repainted(before, paint_counts(views)), (QList<int>{3, 7}));

    // A board with another number of tubes is drawn anew.
    BallTubes more = undone;
    // Nine tubes instead of eight cannot be matched to the existing views. They are replaced, so
    // the pointers collected earlier are no longer used after this.
    more.append(BallTube{7});
    script_->push(UNDO, ok(game(more)));
    button(screen, "undo_button")->click();
    QTRY_COMPARE(screen->tube_views().size(), more.size());
    QCOMPARE(screen->tube_views().last()->balls(), (BallTube{7}));
}

void TestBallSortGame::finished_board_on_opening() {
    // The finished mark is inside the game object, as for a player who comes back to a game
    // already played. No time is given, so the text has none.
    BallSortGame *screen = open_game(game(START, {{QStringLiteral("finished"), true}}));
    QTRY_COMPARE(label_text(screen, "status_label"),
                 QStringLiteral("Score submitted! ") + WAITING_TAIL);
    QVERIFY(button(screen, "ok_button")->isVisible());
    QCOMPARE(button(screen, "ok_button")->text(), QStringLiteral("OK"));
    QVERIFY(button(screen, "quit_button")->isHidden());
    QVERIFY(!button(screen, "undo_button")->isEnabled());
    // Taps must have no effect once the game is over, although the board is still shown.
    tap(screen->tube_views().at(0));
    QCOMPARE(screen->selected_tube(), -1);
}

void TestBallSortGame::timer_continues_from_elapsed() {
    TestClock clock;
    BallSortGame *screen = open_game(game(START, {{QStringLiteral("elapsed"), 42.5}}));
    // The clock has to be in place before the board is handled, since the start is worked out at
    // that moment. With 42.5 s already played and now at 1000, the game counts as begun at 957.5.
    screen->set_clock(clock.clock());
    QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 42.5 s"));
    clock.now += 1.3;
    // Called by hand so the label changes at a known moment: 42.5 + 1.3 = 43.8.
    screen->tick();
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 43.8 s"));

    // A failed quit stops the clock while it is out, and it runs on from
    // the same start afterwards.
    script_->push(QUIT, FakeReply::held());
    // Opens the question directly instead of going through the quit button, then confirms it.
    screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog"))->open();
    dialog_button(screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog")), QStringLiteral("Quit"))->click();
    clock.now += 10.0;
    screen->tick();
    // Ten seconds have passed on the clock, but the label stands still while the quit is waiting
    // for its answer.
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 43.8 s"));
    // The board request is the first and the quit the second, so the last entry in the log is the
    // one to release.
    QVERIFY(app_->service.wait_for_requests(2));
    app_->service.release(app_->service.log().last().index, failure(QStringLiteral("busy")));
    QTRY_VERIFY(!screen->client().game_terminated());
    screen->tick();
    // The ten seconds spent waiting count after all: 43.8 + 10 = 53.8. The label was paused, not
    // the game time.
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 53.8 s"));

    // The end of the game freezes the label.
    script_->push(MOVE, ok(game(START), {{QStringLiteral("completed"), true}, {QStringLiteral("result"),
                                                                               QStringLiteral("win")}}));
    // The scripted answer to this move says that the game is completed.
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    QTRY_VERIFY(screen->client().is_completed());
    clock.now += 5.0;
    screen->tick();
    // Five more seconds would read 58.8; the label keeps the last figure from before the end.
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 53.8 s"));
}

// Nobody calls tick(): the screen wakes up for each new figure, and after a
// quit the service turned down the clock goes on without a nudge.
void TestBallSortGame::clock_runs_by_itself() {
    TestClock clock;
    BallSortGame *screen = open_game(game(START, {{QStringLiteral("elapsed"), 42.5}}));
    screen->set_clock(clock.clock());
    QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 42.5 s"));
    clock.now += 1.3;
    // The test clock stands still between the steps, so the expected figure is exact however late
    // the screen wakes up. The long limit only allows for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(label_text(screen, "timer_label"), QStringLiteral("Time: 43.8 s"), 10000);
    clock.now += 1000.0;
    // A jump of 1000 s shows that the wake-up is not tied to small steps: 43.8 + 1000 = 1043.8.
    QTRY_COMPARE_WITH_TIMEOUT(label_text(screen, "timer_label"), QStringLiteral("Time: 1043.8 s"), 10000);

    script_->push(QUIT, FakeReply::held());
    auto *quit_dialog = screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog"));
    quit_dialog->open();
    dialog_button(quit_dialog, QStringLiteral("Quit"))->click();
    QVERIFY(app_->service.wait_for_requests(2));
    QVERIFY(screen->client().game_terminated());
    clock.now += 10.0;
    app_->service.release(app_->service.log().last().index, failure(QStringLiteral("busy")));
    QTRY_VERIFY(!screen->client().game_terminated());
    // The ten seconds were added while the quit was out, and they show up after the refusal
    // without any call from the test: 1043.8 + 10 = 1053.8.
    QTRY_COMPARE_WITH_TIMEOUT(label_text(screen, "timer_label"), QStringLiteral("Time: 1053.8 s"), 10000);
}

// The player has solved the board but the opponent has not finished, so there is no result to show
// yet. Text and an OK button take the place of the result dialog.
void TestBallSortGame::waiting_reply_shows_text_and_ok() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    // Held back so that the quit dialog can be opened before the answer to the move arrives.
    script_->push(MOVE, FakeReply::held());
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    // The quit dialog is open when the answer ends the game: it goes, and
    // its cancel does not overwrite the result's text.
    auto *quit_dialog = screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog"));
    button(screen, "quit_button")->click();
    QTRY_VERIFY(quit_dialog->isVisible());
    QVERIFY(app_->service.wait_for_requests(2));
    // The time is in the game object, while waiting and completed stand beside it. 61.237 is shown
    // rounded to 61.24.
    app_->service.release(app_->service.log().last().index,
                          ok(game(START, {{QStringLiteral("my_time"), 61.237}}),
                             {{QStringLiteral("waiting"), true}, {QStringLiteral("completed"), true}}));
    QTRY_COMPARE(label_text(screen, "status_label"),
                 QStringLiteral("Solved in 61.24 s (timed by the server)!\n") + WAITING_TAIL);
    QVERIFY(button(screen, "ok_button")->isVisible());
    QVERIFY(button(screen, "quit_button")->isHidden());
    QVERIFY(!screen->findChild<BallSortResultDialog *>()->isVisible());
    QVERIFY(!quit_dialog->isVisible());
    // Read once more after the quit dialog has closed. Cancelling it normally writes "Continue
    // playing!", which must not happen here.
    QCOMPARE(label_text(screen, "status_label"),
             QStringLiteral("Solved in 61.24 s (timed by the server)!\n") + WAITING_TAIL);
    QCOMPARE(app_->service.count("POST", QUIT), 0);
    QCOMPARE(app_->tones->last_tone(), QStringLiteral("victory"));

    button(screen, "ok_button")->click();
    // value() gives an empty string for an index outside the list, so the check keeps waiting even
    // while no screen has been asked for.
    QTRY_COMPARE(app_->requested_screens.value(app_->requested_screens.size() - 1), STAKE_SCREEN);
}

// The expected lines include the empty ones, so spacing is checked along with the wording. Lines
// without a figure behind them are left out.
void TestBallSortGame::result_dialog_data() {
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QStringList>("lines");

    const QString cheer = QStringLiteral("🌟 Amazing work! 🌟");
    // The level the service's game record names, not the one the screen was opened with.
    const QString level_line = QStringLiteral("Level 12 completed!");
    // Both times are given and both are shown with two decimals. There are no winnings in the
    // reply and so no line for them.
    QTest::newRow("loss") << QJsonObject{{QStringLiteral("result"), QStringLiteral("loss")},
                                         {QStringLiteral("your_time"), 80.5},
                                         {QStringLiteral("opponent_time"), 40.25}}
                          << QStringList{QStringLiteral("⏱️"), QString(), QStringLiteral("YOU LOST"), QString(),
                                         level_line, QString(),
                                         QStringLiteral("⏱️ Your time: 80.50 s"),
                                         QStringLiteral("Opponent: 40.25 s"), QString(), cheer};
    // Winnings of 0 are treated like none at all, and no "+0.00 coins" line appears.
    QTest::newRow("draw without winnings")
        << QJsonObject{{QStringLiteral("result"), QStringLiteral("draw")},
                       {QStringLiteral("your_time"), 50},
                       {QStringLiteral("winnings"), 0}}
        << QStringList{QStringLiteral("🤝"), QString(), QStringLiteral("DRAW - STAKE REFUNDED"), QString(),
                       level_line, QString(), QStringLiteral("⏱️ Your time: 50.00 s"),
                       QString(), cheer};
    // No your_time here: the 33.00 comes from my_time in the game object, which result_dialog()
    // adds to every row. The opponent's time is null and its line is dropped.
    QTest::newRow("win") << QJsonObject{{QStringLiteral("result"), QStringLiteral("win")},
                                        {QStringLiteral("opponent_time"), QJsonValue::Null},
                                        {QStringLiteral("winnings"), 18}}
                         << QStringList{QStringLiteral("🏆"), QString(), QStringLiteral("YOU WON!"), QString(),
                                        level_line, QString(),
                                        QStringLiteral("⏱️ Your time: 33.00 s"), QString(),
                                        QStringLiteral("+18.00 coins"), QString(), cheer};
}

void TestBallSortGame::result_dialog() {
    QFETCH(QJsonObject, reply);
    QFETCH(QStringList, lines);
    app_->window->resize(450, 800);  // the narrow phone the app opens at
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    // Puts a text on the status line so that the empty label checked further down proves it was
    // cleared.
    screen->client().set_status(QStringLiteral("something"));
    // The row's keys and the completed mark are put together beside the game object; my_time goes
    // inside it.
    script_->push(MOVE, ok(game(START, {{QStringLiteral("my_time"), 33}}),
                           merged(reply, {{QStringLiteral("completed"), true}})));
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    auto *dialog = screen->findChild<BallSortResultDialog *>();
    QTRY_VERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    // The title is the same in all three rows, also for a loss; the outcome is told by the lines
    // below it.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("🎉 VICTORY! 🎉"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("result_title"))->text(), QStringLiteral("🎉 VICTORY! 🎉"));
    QCOMPARE(dialog->line_texts(), lines);
    QCOMPARE(dialog->continue_button()->text(), QStringLiteral("CONTINUE"));
    QVERIFY(dialog->width() <= app_->window->width());
    // Covers the labels inside the dialog one by one, so a new label left on automatic format
    // would be caught.
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(label_text(screen, "status_label"), QString());
    QVERIFY(button(screen, "ok_button")->isHidden());
    QVERIFY(button(screen, "quit_button")->isHidden());

    // Closed without CONTINUE, the frozen board stays; Back then leaves.
    dialog->reject();
    // Closing the dialog is not the same as leaving: the screen stays, but taps no longer select
    // anything.
    QCOMPARE(app_->window->current_screen(), screen);
    tap(screen->tube_views().at(0));
    QCOMPARE(screen->selected_tube(), -1);
    // The game is over, so Back asks nothing and goes straight to the stake screen.
    button(screen, "back_button")->click();
    QTRY_COMPARE(app_->requested_screens.value(app_->requested_screens.size() - 1), STAKE_SCREEN);
}

void TestBallSortGame::texts_read_alike_in_every_language_data() {
    add_other_language_rows();
}

// The game screen is worded in one language only: its bars, its status
// lines, its two questions and the result read the same whatever the
// player's language.
void TestBallSortGame::texts_read_alike_in_every_language() {
    // The steps below run in an app that the helper hands in, not in app_, and return the texts
    // they met. Failed steps return a marker text, because QVERIFY cannot be used where a value is
    // returned.
    QFETCH(QString, locale);
    // Each step's texts, from the board on to the result.
    const auto play = [](AppFixture &app) {
        QStringList seen;
        app.sign_in();
        app.window->show();
        if (!QTest::qWaitForWindowExposed(app.window.get())) {
            return QStringList{QStringLiteral("no window")};
        }
        ReplyScript script(app.service);
        script.push(BOARD, ok(game(START)));
        auto *screen = new BallSortGame(*app.context, GAME, 2, 3, true);
        // Watching starts before the screen is presented, so the arrival of the board cannot be
        // missed.
        QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
        app.session->present_screen(screen);
        if (!loaded.wait(5000)) {
            return QStringList{QStringLiteral("the board never came")};
        }
        seen << shown_texts(screen);
        // Both questions exist as children of the screen before they are opened, so their texts
        // can be read without clicking anything.
        for (const char *name : {"back_dialog", "quit_dialog"}) {
            seen << shown_texts(screen->findChild<QMessageBox *>(QLatin1String(name)));
        }
        tap(screen->tube_views().at(2));  // empty
        seen << label_text(screen, "status_label");
        // Selecting and then cancelling collects two more status lines and leaves nothing selected
        // for the move that follows.
        tap(screen->tube_views().at(0));
        seen << label_text(screen, "status_label");
        tap(screen->tube_views().at(0));
        seen << label_text(screen, "status_label");
        script.push(MOVE, ok(game(START, {{QStringLiteral("my_time"), 33}}),
                             {{QStringLiteral("completed"), true}, {QStringLiteral("winnings"), 18},
                              {QStringLiteral("opponent_time"), 40.25}}));
        // The answer to this move ends the game and brings up the result dialog, the last thing to
        // be read.
        tap(screen->tube_views().at(0));
        tap(screen->tube_views().at(2));
        auto *dialog = screen->findChild<BallSortResultDialog *>();
        if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 5000)) {
            return QStringList{QStringLiteral("no result")};
        }
        seen << shown_texts(dialog);
        return seen;
    };
    check_reads_alike(locale, play, 3);
}

void TestBallSortGame::continue_leaves_with_cleared_labels() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    script_->push(MOVE, ok(game(START), {{QStringLiteral("completed"), true}, {QStringLiteral("result"),
                                                                               QStringLiteral("win")}}));
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    auto *dialog = screen->findChild<BallSortResultDialog *>();
    QTRY_VERIFY(dialog->isVisible());
    // Becomes null when the screen is deleted, which the last check waits for. The plain pointer
    // must not be used after that point.
    QPointer<BallSortGame> alive(screen);
    dialog->continue_button()->click();

    // Cleared at once; the switch follows a frame later.
    QCOMPARE(label_text(screen, "timer_label"), QStringLiteral("Time: 0.0 s"));
    // Back to the starting values: the old level, time and board must not be seen during the
    // change of screens.
    QCOMPARE(label_text(screen, "level_label"), QStringLiteral("Level 1"));
    QCOMPARE(label_text(screen, "status_label"), QString());
    QVERIFY(screen->tube_views().isEmpty());
    // With the buttons disabled, a click in the short time before the switch cannot start a second
    // way out.
    QVERIFY(!button(screen, "back_button")->isEnabled());
    QVERIFY(!button(screen, "ok_button")->isEnabled());
    QVERIFY(!button(screen, "quit_button")->isEnabled());
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("top_bar"))->isHidden());
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("main_area"))->isHidden());
    // The event loop has not run since the click, so the request for the other screen must still
    // be to come.
    QVERIFY(!app_->requested_screens.contains(STAKE_SCREEN));
    QTRY_VERIFY(app_->requested_screens.contains(STAKE_SCREEN));
    QTRY_VERIFY(alive.isNull());
}

void TestBallSortGame::quit_flow_data() {
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// First declines the question, which must send nothing, then confirms it. While the quit is out
// the board is closed to play; afterwards the answer decides whether it stays closed.
void TestBallSortGame::quit_flow() {
    QFETCH(bool, accepted);
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    auto *dialog = screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->textFormat(), Qt::PlainText);

    button(screen, "quit_button")->click();
    QTRY_VERIFY(dialog->isVisible());
    dialog_button(dialog, QStringLiteral("Keep playing"))->click();
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Continue playing!"));
    QCOMPARE(app_->service.count("POST", QUIT), 0);

    // Selects a tube so that it can be seen to lose its selection when the quit is confirmed.
    tap(screen->tube_views().at(0));
    script_->push(QUIT, accepted ? FakeReply::json(QJsonObject{{QStringLiteral("success"), true}})
                                 : failure(QStringLiteral("Not now")));
    // Created before the quit is sent, so that the answer cannot come unnoticed.
    QSignalSpy answered(&screen->client(), &BallSortClient::quit_answered);
    button(screen, "quit_button")->click();
    QTRY_VERIFY(dialog->isVisible());
    dialog_button(dialog, QStringLiteral("Quit"))->click();
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Quitting..."));
    QVERIFY(button(screen, "quit_button")->isHidden());
    QCOMPARE(screen->selected_tube(), -1);
    // The quit has not been answered yet, and taps are already ignored. Otherwise a move could be
    // sent for a game that is being given up.
    tap(screen->tube_views().at(0));
    QCOMPARE(screen->selected_tube(), -1);

    QVERIFY(answered.wait(5000));
    QCOMPARE(app_->service.count("POST", QUIT), 1);
    if (accepted) {
        QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Game quit. Counted as the slowest time."));
        QVERIFY(button(screen, "ok_button")->isVisible());
        QCOMPARE(button(screen, "ok_button")->text(), QStringLiteral("OK"));
        QVERIFY(button(screen, "quit_button")->isHidden());
        tap(screen->tube_views().at(0));
        QCOMPARE(screen->selected_tube(), -1);
    } else {
        // The service's own "Not now" is not shown; the screen uses a fixed text. Play opens
        // again, as the tap at the end shows.
        QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Failed to submit quit. Please try again."));
        QVERIFY(button(screen, "ok_button")->isHidden());
        QVERIFY(button(screen, "quit_button")->isVisible());
        tap(screen->tube_views().at(0));
        QCOMPARE(screen->selected_tube(), 0);
    }
}

// Going back from a running game means handing it in first. Cancel keeps the game, and confirming
// sends the same quit request as the quit button does.
void TestBallSortGame::back_flow() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    auto *dialog = screen->findChild<QMessageBox *>(QStringLiteral("back_dialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), QStringLiteral("Submit your current score before going back?"));

    button(screen, "back_button")->click();
    QTRY_VERIFY(dialog->isVisible());
    dialog_button(dialog, QStringLiteral("Cancel"))->click();
    QCOMPARE(app_->service.count("POST", QUIT), 0);
    QCOMPARE(app_->window->current_screen(), screen);

    // Held so the test can see that the screen stays put while the answer is outstanding.
    script_->push(QUIT, FakeReply::held());
    button(screen, "back_button")->click();
    QTRY_VERIFY(dialog->isVisible());
    dialog_button(dialog, QStringLiteral("Submit & Go Back"))->click();
    QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Submitting score..."));
    QVERIFY(app_->service.wait_for_requests(2));
    // Not before the answer, whatever it says.
    QVERIFY(!app_->requested_screens.contains(STAKE_SCREEN));
    // Even a refusal lets the player leave. Someone who chose to go back must not be kept on the
    // screen by the service.
    app_->service.release(app_->service.log().last().index, failure(QStringLiteral("refused")));
    QTRY_VERIFY(app_->requested_screens.contains(STAKE_SCREEN));
    QCOMPARE(app_->service.count("POST", QUIT), 1);
}

// The quit is already on its way when Back is pressed. The rows differ in whether the player
// confirms before the answer comes and in what that answer is.
void TestBallSortGame::back_while_quitting_data() {
    QTest::addColumn<bool>("submit_before_answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("submitted, quit refused") << true << false;
    QTest::newRow("submitted, quit accepted") << true << true;
    QTest::newRow("still asking, quit accepted") << false << true;
}

void TestBallSortGame::back_while_quitting() {
    QFETCH(bool, submit_before_answer);
    QFETCH(bool, accepted);
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    auto *quit_dialog = screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog"));
    auto *back_dialog = screen->findChild<QMessageBox *>(QStringLiteral("back_dialog"));
    QVERIFY(quit_dialog && back_dialog);

    script_->push(QUIT, FakeReply::held());
    button(screen, "quit_button")->click();
    QTRY_VERIFY(quit_dialog->isVisible());
    dialog_button(quit_dialog, QStringLiteral("Quit"))->click();
    QVERIFY(app_->service.wait_for_requests(2));
    // Noted right after the quit arrives, so the release further down is sure to answer this
    // request.
    const int quit_index = app_->service.log().last().index;

    button(screen, "back_button")->click();
    QTRY_VERIFY(back_dialog->isVisible());
    if (submit_before_answer) {
        dialog_button(back_dialog, QStringLiteral("Submit & Go Back"))->click();
        QCOMPARE(label_text(screen, "status_label"), QStringLiteral("Submitting score..."));
    }
    QSignalSpy answered(&screen->client(), &BallSortClient::quit_answered);
    // Starts after "Submitting score..." has been set, so it records only the status texts that
    // come with the answer or later.
    QSignalSpy statuses(&screen->client(), &BallSortClient::status_changed);
    app_->service.release(quit_index, accepted ? FakeReply::json(QJsonObject{{QStringLiteral("success"), true}})
                                               : failure(QStringLiteral("Not now")));
    QVERIFY(answered.wait(5000));
    if (submit_before_answer) {
        QTRY_VERIFY(app_->requested_screens.contains(STAKE_SCREEN));
        // Play never reopened on the way out.
        for (const QList<QVariant> &status : std::as_const(statuses)) {
            // The first argument of the signal is the text. This one belongs to a refused quit
            // with the player staying, and would mean the board had been opened again.
            QVERIFY(status.first().toString() != QStringLiteral("Failed to submit quit. Please try again."));
        }
    } else {
        // The answer ended the game, so the question whether to submit has lost its point and
        // closes by itself. Pressing Back once more then leaves without asking.
        QVERIFY(!back_dialog->isVisible());
        button(screen, "back_button")->click();
        QTRY_VERIFY(app_->requested_screens.contains(STAKE_SCREEN));
    }
    // Confirming Back joins the quit that is already out and does not send a second one.
    QCOMPARE(app_->service.count("POST", QUIT), 1);
}

// A finished game has nothing left to submit: no question comes up and no quit is sent.
void TestBallSortGame::back_after_the_end_leaves_at_once() {
    BallSortGame *screen = open_game(game(START, {{QStringLiteral("finished"), true}}));
    QTRY_VERIFY(screen->client().is_completed());
    button(screen, "back_button")->click();
    QTRY_VERIFY(app_->requested_screens.contains(STAKE_SCREEN));
    QCOMPARE(app_->service.count("POST", QUIT), 0);
}

void TestBallSortGame::undo_button() {
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    QPushButton *undo = button(screen, "undo_button");
    QVERIFY(undo->isEnabled());

    script_->push(MOVE, FakeReply::held());
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    // Undo closes as soon as a move is on its way and opens again with the answer.
    QVERIFY(!undo->isEnabled());
    QVERIFY(app_->service.wait_for_requests(2));
    app_->service.release(app_->service.log().last().index,
                          ok(game({{1, 1}, {0, 2}, {2, 2}, {-1, 3, 3}, {4, 4, 4, -1}, {0, 5, 5}, {5}, {}})));
    QTRY_VERIFY(undo->isEnabled());

    // An undo cancels the selection.
    tap(screen->tube_views().at(1));
    QCOMPARE(screen->selected_tube(), 1);
    // The refusal text of the service goes to the status line as it is, unlike the one for a
    // refused quit.
    script_->push(UNDO, failure(QStringLiteral("Nothing to undo")));
    undo->click();
    QCOMPARE(screen->selected_tube(), -1);
    QVERIFY(!screen->tube_views().at(1)->is_highlighted());
    QTRY_COMPARE(label_text(screen, "status_label"), QStringLiteral("Nothing to undo"));
    // The tone of an undo is played even though the service refused it.
    QCOMPARE(app_->tones->last_tone(), QStringLiteral("select"));
}

void TestBallSortGame::tones_follow_the_sound_setting_data() {
    QTest::addColumn<bool>("sound");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestBallSortGame::tones_follow_the_sound_setting() {
    QFETCH(bool, sound);
    // Set before the screen is opened, so that the whole game runs with it.
    app_->config->set_sound_enabled(sound);
    BallSortGame *screen = open_loaded();
    QVERIFY(screen);
    QSignalSpy tones(app_->tones.get(), &ToneOutput::tone_started);

    script_->push(MOVE, ok(game({{1, 1}, {0, 2}, {2, 2}, {-1, 3, 3}, {4, 4, 4, -1}, {0, 5, 5}, {5}, {}})));
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    QTRY_VERIFY(!screen->client().sending_moves());
    // The undo returns to the starting board, so the same two taps can make the same move again,
    // this time as the last one.
    script_->push(UNDO, ok(game(START)));
    button(screen, "undo_button")->click();
    QTRY_COMPARE(label_text(screen, "status_label"), QStringLiteral("Move undone!"));
    script_->push(MOVE, ok(game(START), {{QStringLiteral("completed"), true}}));
    tap(screen->tube_views().at(0));
    tap(screen->tube_views().at(2));
    QTRY_VERIFY(screen->client().is_completed());

    QStringList names;
    for (const QList<QVariant> &args : tones) {
        names.append(args.first().toString());
    }
    // Choosing a tube makes no tone of its own. The two moves give "match", the undo gives
    // "select", and the end adds "victory" after the last "match".
    QCOMPARE(names, sound ? (QStringList{QStringLiteral("match"), QStringLiteral("select"), QStringLiteral("match"),
                                         QStringLiteral("victory")})
                          : QStringList{});
    // The rest is the same either way.
    QTRY_VERIFY(screen->findChild<BallSortResultDialog *>()->isVisible());
}

// The board request is refused with a message full of tags, which must appear letter by letter.
// The second half shows that a game without a board can still be given up.
void TestBallSortGame::service_text_stays_plain() {
    const QString html = QStringLiteral("<b>bold</b><img src=x>");
    script_->push(BOARD, failure(html));
    auto *screen = new BallSortGame(*app_->context, GAME, 2, 3, false);
    app_->session->present_screen(screen);
    QTRY_COMPARE(label_text(screen, "status_label"), html);
    // Empty labels are passed over: their format does not matter as long as nothing is shown.
    for (QLabel *label : screen->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    for (QMessageBox *box : screen->findChildren<QMessageBox *>()) {
        QCOMPARE(box->textFormat(), Qt::PlainText);
    }
    // The board never came; back and quit still work.
    QVERIFY(screen->tube_views().isEmpty());
    // A refused board has a state of its own, and quitting from it goes through the same dialog
    // and request as usual.
    QCOMPARE(screen->client().state(), BallSortClient::State::LoadFailed);
    script_->push(QUIT, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    button(screen, "quit_button")->click();
    auto *dialog = screen->findChild<QMessageBox *>(QStringLiteral("quit_dialog"));
    QTRY_VERIFY(dialog->isVisible());
    dialog_button(dialog, QStringLiteral("Quit"))->click();
    QTRY_COMPARE(label_text(screen, "status_label"), QStringLiteral("Game quit. Counted as the slowest time."));
}

void TestBallSortGame::test_hook_takes_the_picture() {
    qputenv("TOVI_TEST_GAME", "91");
    qputenv("TOVI_TEST_TOKEN", "hook-token");
    qputenv("TOVI_TEST_MOVE", "0,2");
    // Clears the variables however the test ends. The check macros return early on failure, and
    // leftover values would still be set for later tests in this process.
    const auto unset = qScopeGuard([] {
        qunsetenv("TOVI_TEST_GAME");
        qunsetenv("TOVI_TEST_TOKEN");
        qunsetenv("TOVI_TEST_MOVE");
    });
    // The hook opens game 91, so the paths for game 5 at the top of the file do not fit.
    const QByteArray board = "/api/v1/ball-sort/game/91/board";
    const QByteArray move = "/api/v1/ball-sort/game/91/move";
    script_->push(board, ok(game(START)));
    script_->push(move, ok(game({{1, 1}, {0, 2}, {2, 2}, {-1, 3, 3}, {4, 4, 4, -1}, {0, 5, 5}, {5}, {}})));

    ConsoleCapture console;
    DebugTestHook *hook = DebugTestHook::open_from_environment(*app_->context);
    QVERIFY(hook);
    auto *screen = qobject_cast<BallSortGame *>(app_->window->current_screen());
    QVERIFY(screen);
    QCOMPARE(hook->screen(), screen);
    QVERIFY(hook->active());
    QVERIFY(screen->showing_game(91));
    int quits = 0;
    // Counts the request to quit instead of carrying it out, so the test can look at the result
    // and goes on running.
    hook->set_quit_handler([&quits] { ++quits; });
    hook->set_delays(400, 400);
    // The hook works through the event loop, so a handler, delays and spy set up here are in place
    // before it saves anything.
    QSignalSpy shot(hook, &DebugTestHook::shot_saved);
    QVERIFY(shot.wait(10000));

    const QString path = app_->data_file(QStringLiteral("ballsort_test.png"));
    // The signal carries the file's path and the status text. The same two make up the "SHOT" line
    // on the console.
    QCOMPARE(shot.first().at(0).toString(), path);
    const QString status = shot.first().at(1).toString();
    QVERIFY(console.contains(QStringLiteral("SHOT ") + path + QStringLiteral(" | ") + status));
    QCOMPARE(quits, 1);
    // The token from the environment has replaced the one init() signed in with, and the first
    // request, the one for the board, already carries it.
    QCOMPARE(app_->session->get_token(), QStringLiteral("hook-token"));
    QCOMPARE(app_->service.count("GET", board), 1);
    QCOMPARE(app_->service.log().at(0).header("Authorization"), QByteArray("Bearer hook-token"));
    QCOMPARE(app_->service.count("POST", move), 1);
    // The "0,2" from the environment means from tube 0 to tube 2, so the two 2s have arrived
    // there.
    QCOMPARE(screen->tube_views().at(2)->balls(), (BallTube{2, 2}));
    for (const QString &line : console.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("hook-token")), "the token must not reach the console");
    }

    // Read back from disk, so this checks the saved file and not just what was on screen.
    const QImage picture(path);
    QCOMPARE(picture.size(), QSize(720, 1280));
    // The board is in the picture: the bottom ball of the first tube has
    // its palette colour.
    TubeView *first = screen->tube_views().at(0);
    // Half of the width of 70, and 218 - 10 - 8 - 20 = 180 from the top, which is inside the
    // lowest ball.
    const QPoint ball = first->mapTo(app_->window.get(), QPoint(35, first->height() - 10 - 8 - 20));
    const QColor seen = picture.pixelColor(ball);
    // Limits instead of an exact colour leave room for shading: little red and plenty of blue.
    QVERIFY2(seen.red() < 80 && seen.blue() > 200, qPrintable(seen.name()));
    keep_screen_picture(picture, QStringLiteral("ball_sort_game_test_hook.png"));
}

void TestBallSortGame::test_hook_only_in_debug_builds() {
    qputenv("TOVI_TEST_GAME", "91");
    const auto unset = qScopeGuard([] { qunsetenv("TOVI_TEST_GAME"); });
    ConfigSettings release = AppFixture::local_settings(app_->service.port());
    release.debug_build = false;
    // Repeats the fixture's settings with only the debug mark taken away. The variable for the
    // game is set, so the null result comes from the build kind alone.
    Config release_config(release, [](const char *) { return QString(); });
    AppContext context = *app_->context;
    AppContext release_context{release_config, context.session, context.translations, context.tones,
                               context.device,  context.urls,    context.data_dir};
    QVERIFY(!DebugTestHook::open_from_environment(release_context));

    // A variable that is set but empty counts as no request for the hook, here with the debug
    // settings that allow it.
    qputenv("TOVI_TEST_GAME", "");
    QVERIFY(!DebugTestHook::open_from_environment(*app_->context));
}

// Twelve tubes fill two rows of six and show the colours 0 to 11 as well as hidden balls, so one
// picture covers them. The pictures are kept for looking at and are not compared with anything
// here.
void TestBallSortGame::pictures() {
    BallSortGame *screen = open_loaded({{1, 1, 2, 2}, {0, 2}, {}, {-1, 3, 3}, {4, 4, 4, -1}, {0, 5, 5}, {5}, {},
                                        {6, 7, 8, 9}, {-1, -1, 10}, {11}, {3}});
    QVERIFY(screen);
    // Leaves the first tube highlighted, so the first picture shows a selection. It also serves as
    // the first half of the move made below.
    tap(screen->tube_views().at(0));
    QTRY_VERIFY(!screen->graphicsEffect());
    keep_screen_picture(composite(app_->window.get(), nullptr), QStringLiteral("ball_sort_game.png"));

    // Both times and the winnings are given, so the dialog in the picture has its optional lines
    // filled.
    script_->push(MOVE, ok(game(START), {{QStringLiteral("completed"), true},
                                         {QStringLiteral("result"), QStringLiteral("win")},
                                         {QStringLiteral("your_time"), 48.31},
                                         {QStringLiteral("opponent_time"), 63.9},
                                         {QStringLiteral("winnings"), 18}}));
    tap(screen->tube_views().at(2));
    auto *dialog = screen->findChild<BallSortResultDialog *>();
    QTRY_VERIFY(dialog->isVisible());
    keep_screen_picture(composite(app_->window.get(), dialog), QStringLiteral("ball_sort_game_result.png"));
    dialog->reject();

    // The narrow window the desktop build opens at.
    app_->window->resize(450, 800);
    // Opened again after the window has become smaller, so the dialog is placed anew for the
    // narrow size.
    dialog->open_centred();
    QTRY_VERIFY(dialog->isVisible());
    keep_screen_picture(composite(app_->window.get(), dialog), QStringLiteral("ball_sort_game_result_narrow.png"));
}

QTEST_MAIN(TestBallSortGame)
#include "test_ball_sort_game.moc"
