/*
 * Drives the matchmaking screen against a scripted HTTP service and checks the labels, the
 * requests sent and the values left in the session. A test scripts its routes before it opens the
 * screen, so that a reply is in place for the first request. The join reply comes first and may
 * bring a match, a refusal, a retry or a wait; the status poll runs beside it and can find the
 * match later. Either way to a match ends in the same session keys and a request for the play
 * page. Replies and timers need the event loop, so most outcomes are awaited with QTRY macros,
 * while plain checks cover what must already hold.
 */
#include "screen/matchmaking_page.h"

#include "support/app_fixture.h"
#include "support/screen_pictures.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// The join_refusals rows keep a FakeReply in a test data column, and QtTest stores and fetches
// columns through the meta-type system.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/matchmakingPage");
const QByteArray JOIN = "/api/v1/matchmaking/join";
const QByteArray STATUS = "/api/v1/matchmaking/status";
const QByteArray LEAVE = "/api/v1/matchmaking/leave";
const QByteArray TOGGLE = "/api/v1/toggle-notifications";

// An empty room leaves the room_name key out altogether instead of sending an empty text. No
// player_number is ever included, so a seat found in the session after this reply was chosen by
// the screen.
QJsonObject matched_reply(const QJsonValue &game_id, const QString &room, qint64 opponent = 9) {
    QJsonObject reply{{QStringLiteral("success"), true}, {QStringLiteral("matched"), true},
                      {QStringLiteral("game_id"), game_id},
                      {QStringLiteral("opponent"), QJsonObject{{QStringLiteral("user_id"), opponent}}}};
    if (!room.isEmpty()) {
        reply.insert(QStringLiteral("room_name"), room);
    }
    return reply;
}

// The two waiting answers differ in shape: the join says so with matched set to false, the status
// poll with the word "waiting" under status.
const QJsonObject WAITING{{QStringLiteral("success"), true}, {QStringLiteral("matched"), false}};
const QJsonObject STILL_WAITING{{QStringLiteral("success"), true}, {QStringLiteral("status"), QStringLiteral("waiting")}};

// The label must exist under that object name, because the pointer found is used at once.
QString text_of(QWidget *screen, const char *name) {
    return screen->findChild<QLabel *>(QString::fromLatin1(name))->text();
}
QPushButton *cancel_of(QWidget *screen) { return screen->findChild<QPushButton *>(QStringLiteral("cancel_button")); }
}  // namespace

class TestMatchmakingPage : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and moves the standard paths to Qt's test locations, which
    // keeps the user's own settings and data out of the runs.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void without_a_stake_nothing_is_sent_and_the_clock_runs();
    void join_matched_opens_the_match();
    void join_matched_without_a_room_is_refused();
    void join_refusals_data();
    void join_refusals();
    void join_messages_that_retry_data();
    void join_messages_that_retry();
    void the_poll_does_not_wait_for_its_last_answer();
    void poll_finds_the_match();
    void poll_match_without_a_game_id_stays();
    void expired_ends_the_search_early();
    void cancel_leaves_without_waiting();
    void notifications_check_box();
    void the_panel_buzzes_a_phone_once_per_notice_data();
    void the_panel_buzzes_a_phone_once_per_notice();
    void leaving_the_screen_ends_its_work();
    void pictures_data();
    void pictures();

private:
    static MatchmakingPage *open(AppFixture &f, qint64 price_id = 2);
};

// The account and the stake go into the session before the screen opens, since the screen joins
// with them as it starts. The result is null if the registry gives some other widget, hence the
// QVERIFY(screen) after the calls.
MatchmakingPage *TestMatchmakingPage::open(AppFixture &f, qint64 price_id) {
    f.sign_in(QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("played_balance"), 50}});
    // A price_id of 0 stands for "no stake chosen": both keys stay unset, which is not the same as
    // storing a zero.
    if (price_id != 0) {
        f.session->set_session_meta(QStringLiteral("selected_play_price_id"), price_id);
        f.session->set_session_meta(QStringLiteral("selected_play_price_value"), 5.0);
    }
    return qobject_cast<MatchmakingPage *>(f.open(SCREEN));
}

void TestMatchmakingPage::without_a_stake_nothing_is_sent_and_the_clock_runs() {
    AppFixture f;
    QVERIFY(f.ok());
    MatchmakingPage *screen = open(f, 0);
    QVERIFY(screen);
    // Compared without waiting: the refusal must be on the label by the time open() returns, as no
    // reply is needed to reach it.
    QCOMPARE(text_of(screen, "status_label"), QStringLiteral("❌ Invalid play price"));
    QCOMPARE(cancel_of(screen)->text(), QStringLiteral("BACK"));
    // The prefix stops after the first digit of the time, so a second lost while opening does not
    // upset the check.
    QVERIFY(text_of(screen, "timer_label").startsWith(QStringLiteral("⌚ Time remaining: 1")));
    QVERIFY(!screen->polling());
    QTRY_VERIFY(screen->elapsed_seconds() > 1.0);
    QVERIFY(text_of(screen, "timer_label").endsWith(QStringLiteral("s")));
    // Read last, after the clock has passed one second, so that a request sent late by a timer
    // would be counted too.
    QCOMPARE(f.service.log().size(), 0);
}

// Match found by the join itself. The status route is scripted as well, because the poll may ask
// before the join is answered.
void TestMatchmakingPage::join_matched_opens_the_match() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(matched_reply(41, QStringLiteral("room-abc"))));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("✅ Match found!"));
    // Taking the first logged request relies on the join going out before any status poll. The
    // stake id 2 is the default of open().
    const FakeRequest join = f.service.log().first();
    QCOMPARE(join.json().value(QStringLiteral("play_price_id")).toInt(), 2);
    QVERIFY(join.header("Authorization").startsWith("Bearer "));
    QCOMPARE(f.session->get_session_meta(QStringLiteral("room_name")).toString(), QStringLiteral("room-abc"));
    // The join reply names no seat, so 2 is the screen's own choice for a player matched at once.
    // In poll_finds_the_match the seat comes from the reply instead.
    QCOMPARE(f.session->get_session_meta(QStringLiteral("player_number")).toInt(), 2);
    // The reply has no such key; the comparison holds for an empty value and for one never stored.
    QCOMPARE(f.session->get_session_meta(QStringLiteral("colyseus_url")).toString(), QString());
    QCOMPARE(f.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong(), 41);
    QCOMPARE(f.session->get_session_meta(QStringLiteral("in_game")).toBool(), true);
    QVERIFY(!screen->polling());
    // The play page is asked for some time after the message appears, so the list of requested
    // screens is watched until it turns up.
    QTRY_VERIFY_WITH_TIMEOUT(f.requested_screens.contains(QStringLiteral("screen/playPage")), 5000);
}

// The game id 41 is good but the room name is missing, and that alone makes the screen turn the
// match down.
void TestMatchmakingPage::join_matched_without_a_room_is_refused() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(matched_reply(41, QString())));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("❌ Invalid match - missing connection info"));
    QCOMPARE(cancel_of(screen)->text(), QStringLiteral("BACK"));
    // The status poll may still find the match.
    QVERIFY(screen->polling());
    // A refused match must leave no game id behind, otherwise a later screen could take 41 for a
    // running game.
    QVERIFY(f.session->get_session_meta(QStringLiteral("current_game_id")).isNull());
}

// The rows follow how the text is picked. A message from the service wins, both with a 400 and
// with a plain success=false. Without one, a 400 with JSON, a 400 with other text, a 500 and a
// plain refusal have a text of their own.
void TestMatchmakingPage::join_refusals_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("status");
    QTest::newRow("400 with a message")
        << FakeReply::json(QJsonObject{{QStringLiteral("success"), false},
                                       {QStringLiteral("message"), QStringLiteral("Insufficient balance for this stake")}},
                           400)
        << QStringLiteral("❌ Insufficient balance for this stake");
    QTest::newRow("400 without one") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 400)
                                     << QStringLiteral("❌ Invalid request - check your balance");
    QTest::newRow("400 not JSON") << FakeReply::text("nope", 400) << QStringLiteral("❌ Bad request");
    QTest::newRow("500") << FakeReply::json(QJsonObject{}, 500) << QStringLiteral("❌ Server error: 500");
    QTest::newRow("a message shown as it is")
        << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("Pool closed")}})
        << QStringLiteral("❌ Pool closed");
    QTest::newRow("no message") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}})
                                << QStringLiteral("❌ Failed to join");
}

// Runs one refusal per row. The status route keeps saying "waiting", so the text under test is not
// replaced by a match from the poll.
void TestMatchmakingPage::join_refusals() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, status);
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, reply);
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), status);
    QCOMPARE(cancel_of(screen)->text(), QStringLiteral("BACK"));
    // A refused join never put the player in the queue, so there is nothing to leave. The messages
    // in join_messages_that_retry do send a leave.
    QCOMPARE(f.service.count("POST", LEAVE), 0);
}

// Two refusals that the screen repairs by itself. The wait of 2 s is checked against 1800 ms,
// because the test's clock starts a little after the screen's: first the status text has to be
// noticed.
void TestMatchmakingPage::join_messages_that_retry_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("min_wait_ms");
    QTest::newRow("invalid configuration waits 2 s")
        << QStringLiteral("Invalid match configuration for stake") << QStringLiteral("❌ Match validation failed - please try again")
        << 1800;
    QTest::newRow("already: at once") << QStringLiteral("You are already queued") << QStringLiteral("❌ Cleaning up previous match...")
                                      << 0;
}

// Follows the whole repair: the first join is refused with the message, the screen shows the
// status, sends a leave, joins again and gets WAITING, which brings the normal searching text.
void TestMatchmakingPage::join_messages_that_retry() {
    QFETCH(QString, message);
    QFETCH(QString, status);
    QFETCH(int, min_wait_ms);
    AppFixture f;
    QVERIFY(f.ok());
    int joins = 0;
    // The counter is captured by reference, so the test can read how often the join came in. Only
    // the first call is refused; a second refusal would start the repair again.
    f.service.route("POST", JOIN, [&](const FakeRequest &) {
        ++joins;
        return joins == 1 ? FakeReply::json(QJsonObject{{QStringLiteral("success"), false},
                                                        {QStringLiteral("message"), message}})
                          : FakeReply::json(WAITING);
    });
    f.service.route("POST", LEAVE, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), status);
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.service.count("POST", LEAVE), 1, 5000);
    // In the "already" row the limit is 0, so this line holds at any speed; the 2 s row is the one
    // it measures.
    QVERIFY(clock.elapsed() >= min_wait_ms);
    // One second after the leave is answered, the join goes again.
    QTRY_COMPARE_WITH_TIMEOUT(joins, 2, 5000);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("🔍 Searching for opponent..."));
}

// With the status answers held back, a poll that waited for its reply would stop at one request.
// Three requests prove that the timer goes on regardless.
void TestMatchmakingPage::the_poll_does_not_wait_for_its_last_answer() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS, FakeReply::held());
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(f.service.count("GET", STATUS) >= 3, 5000);
    QVERIFY(screen->polling());
}

// Join says wait, the poll then brings the match. Room, seat and game id are taken from the poll's
// reply, so seat 1 is stored here where a matched join stores 2.
void TestMatchmakingPage::poll_finds_the_match() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS,
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("status"), QStringLiteral("matched")},
                                                {QStringLiteral("room_name"), QStringLiteral("room-x")},
                                                {QStringLiteral("player_number"), 1},
                                                {QStringLiteral("game_id"), 77}}));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("✅ Match found!"));
    QCOMPARE(f.session->get_session_meta(QStringLiteral("room_name")).toString(), QStringLiteral("room-x"));
    QCOMPARE(f.session->get_session_meta(QStringLiteral("player_number")).toInt(), 1);
    QCOMPARE(f.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong(), 77);
    QTRY_VERIFY_WITH_TIMEOUT(f.requested_screens.contains(QStringLiteral("screen/playPage")), 5000);
}

// A game id of 0 counts as no id. The screen stops polling and stays where it is, unlike a join
// without a room, after which polling goes on.
void TestMatchmakingPage::poll_match_without_a_game_id_stays() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS,
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("status"), QStringLiteral("matched")},
                                                {QStringLiteral("game_id"), 0}}));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("❌ Invalid game ID received"));
    QVERIFY(!screen->polling());
    // A seat never stored reads as 0, so this shows that the seat was not written before the id
    // was checked.
    QCOMPARE(f.session->get_session_meta(QStringLiteral("player_number")).toInt(), 0);
    QVERIFY(f.session->get_session_meta(QStringLiteral("current_game_id")).isNull());
    QCOMPARE(f.current_screen_id(), SCREEN);
}

void TestMatchmakingPage::expired_ends_the_search_early() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS,
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("status"), QStringLiteral("expired")}}));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("⏱ No opponent found"));
    QVERIFY(!screen->polling());
    QCOMPARE(cancel_of(screen)->text(), QStringLiteral("BACK"));
    // Time is left: the clock goes on showing it.
    QTRY_VERIFY(text_of(screen, "timer_label").startsWith(QStringLiteral("⌚ Time remaining: 11")));
    QCOMPARE(f.current_screen_id(), SCREEN);
}

// The leave is held without an answer. If the screen waited for that answer before going back, the
// change to beforePlayPage would not come and the test would time out.
void TestMatchmakingPage::cancel_leaves_without_waiting() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    f.service.route("POST", LEAVE, FakeReply::held());
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    // Cancelling only after the join has arrived makes sure there is a place in the queue to give
    // up.
    QTRY_COMPARE(f.service.count("POST", JOIN), 1);
    cancel_of(screen)->click();
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/beforePlayPage"));
    // The leave reaches the service although the screen is gone.
    QTRY_COMPARE(f.service.count("POST", LEAVE), 1);
    const QList<FakeRequest> log = f.service.log();
    // The iterator is used without a check against end(); the count awaited just above guarantees
    // that a leave is in the log.
    const auto leave = std::find_if(log.begin(), log.end(), [](const FakeRequest &r) { return r.path() == LEAVE; });
    // The body is an empty JSON object, not an empty body.
    QCOMPARE(leave->body, QByteArray("{}"));
}

void TestMatchmakingPage::notifications_check_box() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    f.service.route("POST", TOGGLE, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QCheckBox *box = screen->findChild<QCheckBox *>(QStringLiteral("notifications_check"));
    QVERIFY(box->isChecked());
    QVERIFY(screen->notifications_enabled());
    // The click changes the setting at once, before the service has answered; the panel text is
    // awaited separately.
    box->click();
    QVERIFY(!screen->notifications_enabled());
    QLabel *panel = screen->findChild<QLabel *>(QStringLiteral("notification_panel"));
    QTRY_COMPARE(panel->text(), QStringLiteral("Notifications disabled"));
    QVERIFY(!panel->isHidden());
    // The log is copied after the panel has changed, and the lookup below counts on the toggle
    // request being in it by then.
    const QList<FakeRequest> log = f.service.log();
    const auto toggle = std::find_if(log.begin(), log.end(), [](const FakeRequest &r) { return r.path() == TOGGLE; });
    QCOMPARE(toggle->json().value(QStringLiteral("enabled")), QJsonValue(false));
    // The panel goes again by itself.
    QTRY_VERIFY_WITH_TIMEOUT(panel->isHidden(), 5000);
    // The small second argument makes the notice go away soon. The pictures test passes 30.0 to
    // keep it on show.
    screen->show_notification(QStringLiteral("Match ready\nCome back"), 0.1);
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->text(), QStringLiteral("Match ready\nCome back"));
    // A y of 20 is where the panel rests after sliding in. Waiting for it before waiting for the
    // hiding proves that the slide came to its end.
    QTRY_VERIFY_WITH_TIMEOUT(panel->y() == 20, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isHidden(), 3000);
}

// The expected list has one entry per buzz, in order. Two notices give 200 and 200, so the second
// buzzes again even while the first is still showing; without a motor the list stays empty.
void TestMatchmakingPage::the_panel_buzzes_a_phone_once_per_notice_data() {
    QTest::addColumn<bool>("has_motor");
    QTest::addColumn<int>("notices");
    QTest::addColumn<QList<int>>("buzzes");
    QTest::newRow("phone, one notice") << true << 1 << QList<int>{200};
    QTest::newRow("phone, a second notice over the first") << true << 2 << QList<int>{200, 200};
    QTest::newRow("device without a motor") << false << 1 << QList<int>{};
}

void TestMatchmakingPage::the_panel_buzzes_a_phone_once_per_notice() {
    QFETCH(bool, has_motor);
    QFETCH(int, notices);
    QFETCH(QList<int>, buzzes);
    AppFixture f;
    QVERIFY(f.ok());
    f.vibrator.has_motor = has_motor;
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("🔍 Searching for opponent..."));
    // Baseline: a search that is merely running must not have buzzed, or the lists compared later
    // would be off by that entry.
    QVERIFY(f.vibrator.buzzes.isEmpty());
    QLabel *panel = screen->findChild<QLabel *>(QStringLiteral("notification_panel"));
    for (int i = 0; i < notices; ++i) {
        screen->show_notification(QStringLiteral("Ana is online\nStakes from 1 coin"), 0.1);
    }
    // Compared straight after the calls, with no turn of the event loop between: the buzz belongs
    // to show_notification() itself, not to the slide.
    QCOMPARE(f.vibrator.buzzes, buzzes);
    // Sliding in, waiting and sliding away again buzz no more.
    QTRY_VERIFY_WITH_TIMEOUT(panel->isHidden(), 10000);
    QCOMPARE(f.vibrator.buzzes, buzzes);
}

// Join and status are both held, so requests are still open when the screen is replaced. The
// QPointer turns null when the screen is destroyed, which may happen a little after the change,
// hence the wait.
void TestMatchmakingPage::leaving_the_screen_ends_its_work() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::held());
    f.service.route("GET", STATUS, FakeReply::held());
    QPointer<MatchmakingPage> screen = open(f);
    QVERIFY(screen);
    // A poll arrives although the join has no answer yet, so polling does not depend on the join
    // reply.
    QTRY_VERIFY(f.service.count("GET", STATUS) >= 1);
    QVERIFY(f.open(QStringLiteral("screen/homePage")));
    // Its timers and requests were its own: they went with it.
    QTRY_VERIFY(screen.isNull());
}

void TestMatchmakingPage::pictures_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("360x640") << QSize(360, 640);
    QTest::newRow("412x915") << QSize(412, 915);
}

void TestMatchmakingPage::pictures() {
    QFETCH(QSize, size);
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", JOIN, FakeReply::json(WAITING));
    f.service.route("GET", STATUS, FakeReply::json(STILL_WAITING));
    MatchmakingPage *screen = open(f);
    QVERIFY(screen);
    QTRY_COMPARE(text_of(screen, "status_label"), QStringLiteral("🔍 Searching for opponent..."));
    screen->show_notification(QStringLiteral("Ana is online\nStakes from 1 coin"), 30.0);
    // The picture is taken only once the panel rests at y 20; during the slide it would differ
    // from run to run.
    QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QLabel *>(QStringLiteral("notification_panel"))->y() == 20, 3000);
    // The size goes into the file name, for example matchmaking_page_360x640.png, so the two rows
    // do not overwrite each other.
    keep_phone_picture(f.window.get(), screen, size,
                       QStringLiteral("matchmaking_page_%1x%2.png").arg(size.width()).arg(size.height()));
}

// The test class is declared in a .cpp file, so its moc output has to be included here for the
// slots to be found and linked.
QTEST_MAIN(TestMatchmakingPage)
#include "test_matchmaking_page.moc"
