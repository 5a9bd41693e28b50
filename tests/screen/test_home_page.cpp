/*
 * Drives the home screen inside a whole app fixture with a fake service, and checks what the
 * player sees together with what ends up in the session, the settings file and the request log.
 * Tests set routes and files first, then sign in, then open the screen, because opening already
 * sends a profile request and reads the session record. Replies are held where a test needs the
 * state before an answer, and released by their index in the service's log. The refresh timer is
 * fired by hand, so no test waits for its interval. Later tests cover the settings overlay, the
 * two ways of logging out, and the floating decoration before and after a resize.
 */
#include "build_settings.h"
#include "core/http_request.h"
#include "core/sound_setting.h"
#include "screen/home_page.h"
#include "services/tovi_notices.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/fake_push_addon.h"
#include "support/find_child.h"
#include "support/test_files.h"
#include "widgets/floating_signs.h"

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineF>
#include <QPushButton>
#include <QtTest>

namespace {

const QByteArray PROFILE_PATH = "/api/v1/users/profile";

// A record with both balances and the identity fields, so a test can tell whether a refresh
// changed only the balances.
QJsonObject player(double played, double real) {
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("7")},
                       {QStringLiteral("phone"), QStringLiteral("+50937000000")},
                       {QStringLiteral("country"), QStringLiteral("HT")},
                       {QStringLiteral("played_balance"), played},
                       {QStringLiteral("real_balance"), real}};
}

QString played_text(QWidget *page) { return child<QLabel>(page, "played_balance_label")->text(); }
QString real_text(QWidget *page) { return child<QLabel>(page, "real_balance_label")->text(); }

// True once no profile request of the screen is still waiting for its reply.
bool refreshes_done(QWidget *page) { return page->findChildren<HttpRequest *>().isEmpty(); }

// A file that is absent or does not parse gives an empty object. Compared with an object that has
// a member, that fails the test instead of passing quietly.
QJsonObject read_json(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

class TestHomePage : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each of its data rows, so standard locations point at the
    // test directories before any fixture is built.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void format_balance_data();
    void format_balance();
    void top_bar_from_the_session_record_data();
    void top_bar_from_the_session_record();
    void no_player_goes_to_login();
    void refresh_reply_data();
    void refresh_reply();
    void one_refresh_at_opening_then_one_per_tick();
    void slow_replies_apply_in_arrival_order();
    void menu_buttons_lead_to_their_screens_data();
    void menu_buttons_lead_to_their_screens();
    void settings_button_opens_and_closes_the_overlay();
    void settings_overlay_geometry_data();
    void settings_overlay_geometry();
    void sound_button_flips_the_stored_setting_data();
    void sound_button_flips_the_stored_setting();
    void logout_withdraws_push_token_first();
    void logout_without_notices_service();
    void decoration_data();
    void decoration();
};

// Two decimals in each case: 2.456 rounds to 2.46, 12.5 is padded to 12.50, and the large amount
// gets no thousands separators.
void TestHomePage::format_balance_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << 7.0 << "7.00";
    QTest::newRow("rounds up") << 2.456 << "2.46";
    QTest::newRow("one decimal") << 12.5 << "12.50";
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("large") << 1234567.891 << "1234567.89";
}

void TestHomePage::format_balance() {
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QCOMPARE(HomePage::format_balance(amount), shown);
}

// Absent balances count as zero. The email row has no phone, so the email stands in as the name,
// and it is cut to its first 20 characters, which here ends just after the @ sign.
void TestHomePage::top_bar_from_the_session_record_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("played");
    QTest::addColumn<QString>("real");
    QTest::newRow("session form after sign-in") << player(7, 2.456) << "+50937000000" << "🎮 7.00" << "💵 2.46";
    QTest::newRow("fields absent") << QJsonObject{{QStringLiteral("phone"), QStringLiteral("+1555")}} << "+1555"
                                   << "🎮 0.00" << "💵 0.00";
    QTest::newRow("registration record with email")
        << QJsonObject{{QStringLiteral("email"), QStringLiteral("a.very.long.address@example.com")},
                       {QStringLiteral("played_balance"), 3}}
        << "a.very.long.address@" << "🎮 3.00" << "💵 0.00";
    QTest::newRow("markup in the name stays text")
        << QJsonObject{{QStringLiteral("phone"), QStringLiteral("<b>x</b>")}} << "<b>x</b>" << "🎮 0.00" << "💵 0.00";
}

void TestHomePage::top_bar_from_the_session_record() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, name);
    QFETCH(QString, played);
    QFETCH(QString, real);

    AppFixture f;
    QVERIFY(f.ok());
    // The profile reply is held back, so the top bar can only show what came from the session
    // record.
    f.service.route("GET", PROFILE_PATH, FakeReply::held());
    f.sign_in(record);
    QWidget *page = f.open(QStringLiteral("screen/homePage"));
    QVERIFY(page);
    auto *name_label = child<QLabel>(page, "name_label");
    QCOMPARE(name_label->text(), name);
    // A name is the player's own text. As plain text "<b>x</b>" is shown letter for letter; with
    // automatic format detection the label could render it as bold.
    QCOMPARE(name_label->textFormat(), Qt::PlainText);
    QCOMPARE(played_text(page), played);
    QCOMPARE(real_text(page), real);
}

// Nobody signs in here, so the screen must hand over to login, and it must do so without asking
// for a profile first.
void TestHomePage::no_player_goes_to_login() {
    AppFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.open(QStringLiteral("screen/homePage")));
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
    QCOMPARE(f.service.count("GET", PROFILE_PATH), 0);
}

// The table fixes where balances are read from. If the reply has a user object, only that object
// counts, so a top-level 99 beside it is ignored. Each balance stands alone: one that is absent,
// null or not a number keeps its old value, while the string "12.5" is accepted as 12.50. An error
// status changes nothing, even with readable balances in its body.
void TestHomePage::refresh_reply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("played");
    QTest::addColumn<QString>("real");
    QTest::addColumn<bool>("changed");

    // The player starts with 25.00 and 4.50; a reply that carries no
    // balance leaves these on show.
    const QString played_before = QStringLiteral("🎮 25.00");
    const QString real_before = QStringLiteral("💵 4.50");
    QTest::newRow("top level") << 200 << QByteArray(R"({"success":true,"played_balance":30,"real_balance":8.456})")
                               << "🎮 30.00" << "💵 8.46" << true;
    QTest::newRow("wrapped in user") << 200
                                     << QByteArray(R"({"success":true,"user":{"played_balance":1.5,"real_balance":0}})")
                                     << "🎮 1.50" << "💵 0.00" << true;
    QTest::newRow("real alone") << 200 << QByteArray(R"({"real_balance":9})") << played_before << "💵 9.00" << true;
    QTest::newRow("played alone, wrapped") << 200 << QByteArray(R"({"user":{"played_balance":"12.5"}})")
                                           << "🎮 12.50" << real_before << true;
    QTest::newRow("neither balance") << 200 << QByteArray(R"({"success":true,"wins":3})") << played_before
                                     << real_before << false;
    QTest::newRow("user wrapper without balances, top level ignored")
        << 200 << QByteArray(R"({"user":{"id":7},"played_balance":99})") << played_before << real_before << false;
    QTest::newRow("balance not a number") << 200 << QByteArray(R"({"played_balance":"lots","real_balance":null})")
                                          << played_before << real_before << false;
    QTest::newRow("401") << 401 << QByteArray(R"({"played_balance":0,"real_balance":0})") << played_before
                         << real_before << false;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << played_before << real_before << false;
    QTest::newRow("array") << 200 << QByteArray("[1,2]") << played_before << real_before << false;
}

void TestHomePage::refresh_reply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, played);
    QFETCH(QString, real);
    QFETCH(bool, changed);

    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("GET", PROFILE_PATH, FakeReply::text(body, status));
    f.sign_in(player(25, 4.5), QStringLiteral("tok-h"));
    // Read after the sign-in wrote the file and before the screen opens, so the comparison at the
    // end can show that the refresh left the file alone.
    const QByteArray file_before = [&] {
        QFile file(f.session->session_file_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    ConsoleCapture console;
    QWidget *page = f.open(QStringLiteral("screen/homePage"));
    QVERIFY(page);
    QVERIFY(f.service.wait_for_requests(1));
    // Several rows expect the old balances to stay, and those labels are right even before the
    // reply is handled. Waiting until the request object is gone makes sure the checks look at the
    // state after the reply.
    QTRY_VERIFY(refreshes_done(page));

    const FakeRequest sent = f.service.log().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path(), PROFILE_PATH);
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-h"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));

    QCOMPARE(played_text(page), played);
    QCOMPARE(real_text(page), real);
    // The line is expected exactly when at least one balance was taken over, so a useless reply
    // must not be reported as a refresh.
    QCOMPARE(console.any_contains(QStringLiteral("Balance refreshed: played=")), changed);
    // The live record carries the new balances, the other fields untouched.
    const QJsonObject *user = f.session->get_user();
    // The record is compared through the same formatting as the label, since it may hold more
    // digits: 8.456 in the record and 8.46 on show agree.
    QCOMPARE(QStringLiteral("🎮 ") + HomePage::format_balance(user->value(QStringLiteral("played_balance")).toDouble()),
             played);
    QCOMPARE(QStringLiteral("💵 ") + HomePage::format_balance(user->value(QStringLiteral("real_balance")).toDouble()),
             real);
    QCOMPARE(user->value(QStringLiteral("phone")).toString(), QStringLiteral("+50937000000"));
    QCOMPARE(user->value(QStringLiteral("country")).toString(), QStringLiteral("HT"));
    // Holds for the 401 row as well: a refused refresh does not sign the player out or drop the
    // token.
    QVERIFY(f.session->is_user_logged_in());
    QCOMPARE(f.session->get_token(), QStringLiteral("tok-h"));
    // Memory only: the file still holds the balances of the sign-in.
    QFile file(f.session->session_file_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), file_before);
}

// Counts requests exactly: one at opening and one for each of three ticks, four in all. Waiting
// for each refresh to end before the next tick keeps a late request from being counted under the
// wrong tick.
void TestHomePage::one_refresh_at_opening_then_one_per_tick() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("GET", PROFILE_PATH, FakeReply::json(QJsonObject{{QStringLiteral("played_balance"), 1}}));
    f.sign_in();
    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    QVERIFY(page);
    QTimer *timer = page->balance_refresh_timer();
    QCOMPARE(timer->interval(), 30000);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(timer->isActive());
    // As a child of the screen the timer is destroyed with it, so it cannot tick for a screen that
    // is gone.
    QCOMPARE(timer->parent(), page);

    QVERIFY(f.service.wait_for_requests(1));
    QTRY_VERIFY(refreshes_done(page));
    QCOMPARE(f.service.count("GET", PROFILE_PATH), 1);
    for (int tick = 2; tick <= 4; ++tick) {
        // Invoking the signal by name runs whatever is connected to it at once, without waiting
        // the 30 seconds.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(f.service.wait_for_requests(tick));
        QTRY_VERIFY(refreshes_done(page));
        QCOMPARE(f.service.count("GET", PROFILE_PATH), tick);
    }

    // After logout the ticks send nothing.
    f.session->clear_session();
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    // Gives a request that was wrongly sent the chance to show up. The whole log is counted, so a
    // request to some other path would fail the test too.
    QCoreApplication::processEvents();
    QCOMPARE(f.service.log().size(), 4);
}

// Two refreshes are out at once and are answered in reverse. The label follows whichever reply
// arrives last, not whichever request was sent last: 40 from the second request, then 30 from the
// first.
void TestHomePage::slow_replies_apply_in_arrival_order() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("GET", PROFILE_PATH, FakeReply::held());
    f.sign_in(player(25, 4.5));
    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    QVERIFY(f.service.wait_for_requests(1));
    // The next tick does not wait for the slow first reply.
    QVERIFY(QMetaObject::invokeMethod(page->balance_refresh_timer(), "timeout"));
    QVERIFY(f.service.wait_for_requests(2));
    QCOMPARE(f.service.count("GET", PROFILE_PATH), 2);

    // The index is the request's place in the log, so 1 is the one sent by the tick and 0 the one
    // sent at opening.
    f.service.release(1, FakeReply::json(QJsonObject{{QStringLiteral("played_balance"), 40}}));
    QTRY_COMPARE(played_text(page), QStringLiteral("🎮 40.00"));
    f.service.release(0, FakeReply::json(QJsonObject{{QStringLiteral("played_balance"), 30}}));
    QTRY_COMPARE(played_text(page), QStringLiteral("🎮 30.00"));
    QTRY_VERIFY(refreshes_done(page));
}

void TestHomePage::menu_buttons_lead_to_their_screens_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("screen");
    QTest::newRow("play") << "play_button" << "screen/ball_sort_before_play";
    QTest::newRow("deposit") << "deposit_button" << "screen/depositPage";
    QTest::newRow("withdraw") << "withdraw_button" << "screen/withdrawPage";
    QTest::newRow("history") << "history_button" << "screen/historyPage";
    QTest::newRow("leaderboard") << "leaderboard_button" << "screen/rankingPage";
    QTest::newRow("recent games") << "recent_games_button" << "screen/recent_games";
    QTest::newRow("profile") << "profile_button" << "screen/profilePage";
}

// Every request is held, so neither home nor the screen it leads to can react to a reply while the
// click is checked.
void TestHomePage::menu_buttons_lead_to_their_screens() {
    QFETCH(QString, button);
    QFETCH(QString, screen);

    AppFixture f;
    QVERIFY(f.ok());
    const FakeReply never = FakeReply::held();
    f.service.set_handler([never](const FakeRequest &) { return never; });
    f.sign_in();
    QWidget *page = f.open(QStringLiteral("screen/homePage"));
    QVERIFY(page);
    // Opening home may have been recorded here as well. After clearing, the list must hold the
    // click's target and nothing else.
    f.requested_screens.clear();
    ConsoleCapture console;
    QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(f.requested_screens, QStringList{screen});
    if (!f.registry.contains(screen)) {
        // A screen nobody built yet: the switch says so, and home stays.
        QVERIFY(console.any_contains(screen));
        QCOMPARE(f.current_screen_id(), QStringLiteral("screen/homePage"));
    }
}

// The overlay is built on the first press and taken down on the second, not merely hidden. The
// third press shows that a fresh one can be opened and that just one exists.
void TestHomePage::settings_button_opens_and_closes_the_overlay() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    auto *settings = child<QPushButton>(page, "settings_button");
    QVERIFY(!page->settings_panel());

    QTest::mouseClick(settings, Qt::LeftButton);
    // A guarded pointer turns null when the widget is destroyed, which is how the end of the panel
    // can be observed below.
    QPointer<QWidget> panel = page->settings_panel();
    QVERIFY(panel);
    // Asks whether the panel would show if the page did. Plain isVisible would also depend on the
    // window being on screen, and this test never shows it.
    QVERIFY(panel->isVisibleTo(page));
    QCOMPARE(child<QLabel>(panel, "settings_title")->text(), QStringLiteral("⚙ Paramètres"));
    QCOMPARE(child<QPushButton>(panel, "logout_button")->text(), QStringLiteral("🚪 Déconnexion"));
    // Above everything else on the screen.
    QCOMPARE(page->children().last(), panel.data());

    QTest::mouseClick(settings, Qt::LeftButton);
    // The page forgets the panel at once, but the widget itself may be deleted only when events
    // are next handled, hence the polling on the guarded pointer.
    QVERIFY(!page->settings_panel());
    QTRY_VERIFY(!panel);
    QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("settings_panel")).size(), 0);

    QTest::mouseClick(settings, Qt::LeftButton);
    QVERIFY(page->settings_panel());
    QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("settings_panel")).size(), 1);
}

// The panel is centred, 300 wide at most, with at least 16 on each side, and ends 90 above the
// bottom. On 720 x 1280 that gives x = (720 - 300) / 2 = 210 and y = 1280 - 90 - 190 = 1000. At a
// width of 320 only 320 - 2 * 16 = 288 is left.
void TestHomePage::settings_overlay_geometry_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("panel");
    QTest::newRow("phone") << QSize(720, 1280) << QRect(210, 1000, 300, 190);
    QTest::newRow("narrow") << QSize(320, 640) << QRect(16, 360, 288, 190);
}

void TestHomePage::settings_overlay_geometry() {
    QFETCH(QSize, screen);
    QFETCH(QRect, panel);
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(screen);
    f.sign_in();
    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    QTest::mouseClick(child<QPushButton>(page, "settings_button"), Qt::LeftButton);
    // Checked first because the panel's place follows from the page's size; a page that did not
    // fill the window would make the next failure misleading.
    QCOMPARE(page->size(), screen);
    QCOMPARE(page->settings_panel()->geometry(), panel);
}

// Sound is off only when the file says so plainly. No file, unreadable text or an absent field all
// mean on, so the first press in those cases turns it off.
void TestHomePage::sound_button_flips_the_stored_setting_data() {
    QTest::addColumn<QByteArray>("stored");  // "" for no file
    QTest::addColumn<bool>("shown_on");
    QTest::addColumn<bool>("after_press");
    QTest::newRow("no file means on") << QByteArray() << true << false;
    QTest::newRow("stored off") << QByteArray(R"({"sound_enabled":false})") << false << true;
    QTest::newRow("unreadable means on") << QByteArray("{{{") << true << false;
    QTest::newRow("field missing means on") << QByteArray(R"({"volume":3})") << true << false;
}

void TestHomePage::sound_button_flips_the_stored_setting() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, shown_on);
    QFETCH(bool, after_press);

    AppFixture f;
    QVERIFY(f.ok());
    const QString path = SoundSetting::file_path(f.data.path());
    // Leaving the file unwritten is itself a case, so nothing is created for the row without
    // content.
    if (!stored.isEmpty()) {
        write_file(path, stored);
    }
    f.sign_in();
    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    QTest::mouseClick(child<QPushButton>(page, "settings_button"), Qt::LeftButton);
    auto *sound = child<QPushButton>(page->settings_panel(), "sound_button");
    const QString on = QStringLiteral("🔊 Son: ACTIVÉ");
    const QString off = QStringLiteral("🔇 Son: DÉSACTIVÉ");
    QCOMPARE(sound->text(), shown_on ? on : off);

    QTest::mouseClick(sound, Qt::LeftButton);
    QCOMPARE(sound->text(), after_press ? on : off);
    QCOMPARE(sound->property("sound_on").toBool(), after_press);
    // The whole object is compared: after a press the file holds this one field, also in the row
    // that started with only a volume.
    QCOMPARE(read_json(path), (QJsonObject{{QStringLiteral("sound_enabled"), after_press}}));
    QCOMPARE(f.config->sound_enabled(), after_press);

    // Someone else changed the file meanwhile: the file is what flips, not
    // the caption on display.
    write_file(path, QJsonDocument(QJsonObject{{QStringLiteral("sound_enabled"), !after_press}}).toJson());
    QTest::mouseClick(sound, Qt::LeftButton);
    // Take the first row: the press left the file at false, then the file was set to true from
    // outside. Flipping the file gives false again, which is expected here. Flipping the caption,
    // which still said off, would have given true.
    QCOMPARE(read_json(path), (QJsonObject{{QStringLiteral("sound_enabled"), after_press}}));
    QCOMPARE(f.config->sound_enabled(), after_press);
    QCOMPARE(sound->text(), after_press ? on : off);
}

// The push token has to be withdrawn while the session still exists, because that request is
// authorised with the session's token. The test holds the service's answer to look at the state in
// between, then releases it and expects the session and its file to be gone.
void TestHomePage::logout_withdraws_push_token_first() {
    AppFixture f;
    QVERIFY(f.ok());
    FakePushAddon push;
    push.token_on_start = QStringLiteral("push-abc");
    f.context->push = &push;
    ToviNotices notices(*f.context, *f.window->overlay());
    f.context->notices = &notices;

    f.service.route("GET", "/api/v1/notifications/pending",
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("notifications"), QJsonArray()}}));
    f.service.route("POST", "/api/v1/notifications/push-token",
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    f.service.route("GET", PROFILE_PATH, FakeReply::json(QJsonObject{}));
    // Held so that the logout stays in its middle state until the test lets it go on.
    f.service.route("POST", "/api/v1/notifications/push-token/remove", FakeReply::held());

    f.sign_in({}, QStringLiteral("tok-session"));
    notices.poll_notices();  // registers the device's push token for this sign-in
    // Logging out has a push token to withdraw only once it has been registered. The stored push
    // file is the sign that this is done.
    QTRY_VERIFY(QFile::exists(notices.push_file_path()));
    QCOMPARE(notices.push_token(), QStringLiteral("push-abc"));

    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    QTest::mouseClick(child<QPushButton>(page, "settings_button"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page->settings_panel(), "logout_button"), Qt::LeftButton);

    // The overlay closes as soon as logout is pressed, and the page marks itself as logging out
    // while the request is still on its way.
    QVERIFY(!page->settings_panel());
    QVERIFY(page->is_logging_out());
    QTRY_COMPARE(f.service.count("POST", "/api/v1/notifications/push-token/remove"), 1);
    // While the service has not answered, the session is still there.
    QVERIFY(f.session->is_user_logged_in());
    QVERIFY(QFile::exists(f.session->session_file_path()));
    QCOMPARE(f.current_screen_id(), QStringLiteral("screen/homePage"));
    // Nothing else can be started meanwhile.
    QVERIFY(!child<QPushButton>(page, "play_button")->isEnabled());

    // A copy of the log, kept in a variable so that the iterator found in it stays valid below.
    // The count checked above means the search does find an entry.
    const QList<FakeRequest> log = f.service.log();
    const auto remove = std::find_if(log.begin(), log.end(), [](const FakeRequest &r) {
        return r.path() == "/api/v1/notifications/push-token/remove";
    });
    QCOMPARE(remove->header("Authorization"), QByteArray("Bearer tok-session"));
    QCOMPARE(remove->json().value(QStringLiteral("token")).toString(), QStringLiteral("push-abc"));

    f.service.release(remove->index, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
    QVERIFY(!f.session->is_user_logged_in());
    QVERIFY(f.session->get_token().isEmpty());
    QVERIFY(!QFile::exists(f.session->session_file_path()));
    // Both objects are locals declared after the fixture, so they are destroyed before it. The
    // context has to let go of them first, or it would be left pointing at destroyed objects.
    f.context->notices = nullptr;
    f.context->push = nullptr;
}

// Without a notices service in the context there is no token to withdraw, and logout must reach
// the login screen without waiting for such a request.
void TestHomePage::logout_without_notices_service() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    // Shows that the file exists to begin with; otherwise its absence at the end would prove
    // nothing.
    QVERIFY(QFile::exists(f.session->session_file_path()));
    auto *page = qobject_cast<HomePage *>(f.open(QStringLiteral("screen/homePage")));
    QTest::mouseClick(child<QPushButton>(page, "settings_button"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page->settings_panel(), "logout_button"), Qt::LeftButton);
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
    QVERIFY(!f.session->is_user_logged_in());
    QVERIFY(!QFile::exists(f.session->session_file_path()));
}

void TestHomePage::decoration_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("resized");
    QTest::newRow("small phone, then tall") << QSize(360, 640) << QSize(412, 915);
    QTest::newRow("tall phone, then the design size") << QSize(412, 915) << QSize(720, 1280);
}

// What the player sees of the moving sky: one layer over the whole screen,
// behind every control and never taking their taps; stars and balls whose
// places lie inside the screen; no ball placed over the middle of a menu
// tile's caption; and on a new size the same sky, spread over the new area.
void TestHomePage::decoration() {
    QFETCH(QSize, screen);
    QFETCH(QSize, resized);
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(screen);
    f.sign_in();
    f.window->show();
    QWidget *page = f.open(QStringLiteral("screen/homePage"));
    QCOMPARE(page->size(), screen);
    const QList<FloatingSigns *> layers = page->findChildren<FloatingSigns *>();
    QCOMPARE(layers.size(), 1);
    FloatingSigns *sky = layers.first();
    QCOMPARE(sky->geometry(), page->rect());
    QVERIFY(sky->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QList<QPushButton *> controls = page->findChildren<QPushButton *>();
    QVERIFY(!controls.isEmpty());
    const QList<QWidget *> stacked = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Child widgets are listed in stacking order, bottom first, so being first among the direct
    // children means lying behind them all.
    QCOMPARE(stacked.first(), sky);
    for (QPushButton *control : controls) {
        // A control may sit inside a container, so its middle is translated to the page's
        // coordinates before the page is asked what lies there.
        const QPoint middle = control->mapTo(page, control->rect().center());
        QVERIFY2(page->childAt(middle) != sky, qPrintable(control->objectName()));
    }

    QList<QPushButton *> menu;
    for (const char *name : {"play_button", "deposit_button", "withdraw_button", "history_button",
                             "leaderboard_button"}) {
        menu.append(child<QPushButton>(page, name));
    }
    int balls = 0;
    int stars = 0;
    double ball_size = 0;
    double largest_star = 0;
    for (int i = 0; i < sky->sprite_count(); ++i) {
        const FloatingSigns::Sprite &s = sky->sprites().at(i);
        // A home is a share of the screen, not pixels, and stays strictly between 0 and 1. That is
        // what lets the same sky be spread over any size.
        QVERIFY(s.home.x() > 0 && s.home.x() < 1 && s.home.y() > 0 && s.home.y() < 1);
        // A sprite with a glyph is a star; one without is a ball. The two counts and sizes
        // gathered here are checked after the loop.
        if (!s.glyph.isEmpty()) {
            ++stars;
            largest_star = std::max(largest_star, s.size);
            continue;
        }
        ++balls;
        QVERIFY(ball_size == 0 || s.size == ball_size);  // one size of ball, as on the board
        ball_size = s.size;
        // Placed clear of the menu: no ball's place is over the middle of a
        // menu tile's caption (its sway may take it behind a tile's edge).
        const QPointF place(s.home.x() * page->width(), s.home.y() * page->height());
        for (QPushButton *button : menu) {
            const QPointF caption = QRectF(button->mapTo(page, QPoint()), button->size()).center();
            // Half the size is the ball's radius. On a 360 x 640 page a ball with home (0.5, 0.5)
            // is placed at (180, 320); if its size were 40, a caption's centre would have to be
            // more than 20 away.
            QVERIFY2(QLineF(place, caption).length() > s.size / 2,
                     qPrintable(QStringLiteral("ball %1 over %2").arg(i).arg(button->objectName())));
        }
    }
    QVERIFY(stars > 0);
    QVERIFY(balls > 0);
    QVERIFY(ball_size > largest_star);

    // A new size keeps the same sky: every star stays at its place as a
    // share of the screen, and the layer covers the new area. (The balls
    // are placed around the controls as these are laid out for the new
    // size: the layout check follows them.)
    const QList<FloatingSigns::Sprite> before = sky->sprites();
    // One moment is fixed and used for the poses before and after the resize. The decoration keeps
    // moving in time, and without this its sway would be mixed into the measured shift.
    const double now = sky->seconds();
    QList<QPointF> was;
    for (int i = 0; i < sky->sprite_count(); ++i) {
        was.append(sky->pose_at(i, now).centre);
    }
    f.window->resize(resized);
    // The layout may follow the window only after events are handled, so the page's new size is
    // awaited before any pose is read again.
    QTRY_COMPARE(page->size(), resized);
    QCOMPARE(sky->geometry(), page->rect());
    QCOMPARE(sky->sprite_count(), int(before.size()));
    // How much the screen grew on each side, for example 412 - 360 = 52 by 915 - 640 = 275 in the
    // first row.
    const QSizeF grown = QSizeF(resized - screen);
    for (int i = 0; i < sky->sprite_count(); ++i) {
        const FloatingSigns::Sprite &s = sky->sprites().at(i);
        QCOMPARE(s.home, before.at(i).home);
        // Sprites that keep clear of the controls are placed anew for the new layout, so their
        // shift does not follow from their home alone.
        if (s.keeps_clear) {
            continue;
        }
        // A star should move by its share of the growth. With home (0.5, 0.2) and a growth of 52 x
        // 275 that is 26 across and 55 down; one pixel of difference is allowed on each axis.
        const QPointF moved = sky->pose_at(i, now).centre - was.at(i);
        const QPointF share(s.home.x() * grown.width(), s.home.y() * grown.height());
        QVERIFY2(std::fabs(moved.x() - share.x()) <= 1 && std::fabs(moved.y() - share.y()) <= 1,
                 qPrintable(QString::number(i)));
    }

    // A single timer drives the whole layer, and it must still be running after the resize.
    QCOMPARE(sky->findChildren<QTimer *>().size(), 1);
    QVERIFY(sky->frame_timer()->isActive());
    // The screen's own timers are its children, so leaving stops them all.
    auto *home = qobject_cast<HomePage *>(page);
    QVERIFY(page->findChildren<QTimer *>().contains(home->balance_refresh_timer()));
}

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
