/*
 * Drives the stake-choosing screen against a fake service, from loading the stake list through the
 * confirmation question to the hand-over to the game screen. A test sets up an AppFixture, gives
 * the service a reply by method and path, opens the screen and clicks its real widgets, which are
 * found by object name. open_with_stakes() brings the screen to the point where its list is in,
 * and confirm_stake() goes on from there to the start request. A route has to be in place before
 * the step that sends its request. Results are read from label texts, button states, the service's
 * request log and the screens asked for.
 */
#include "screen/ball_sort_before_play.h"
#include "screen/ball_sort_game.h"

#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/screen_pictures.h"
#include "support/shown_texts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

// Lets a FakeReply travel inside a QVariant, which the "reply" columns of the two failure tables
// need. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/ball_sort_before_play");
const QByteArray PRICES_PATH = "/api/v1/play-prices";
const QByteArray START_PATH = "/api/v1/ball-sort/start";

// One entry of the play_prices array. The id given here is what the start request later sends back
// as play_price_id, while the tests pick stakes by position in the list.
QJsonObject stake(qint64 id, const QString &name, double price) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("price"), price}};
}

QJsonObject prices_reply(const QJsonArray &stakes) {
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("play_prices"), stakes}};
}

// Prices on both sides of the balance of 10 that most tests use: one below, one equal, one above.
// Position and id differ by one, so the button at index 1 is Silver with id 2, and mixing the two
// up shows in the request body.
const QJsonArray THREE_STAKES{stake(1, QStringLiteral("Bronze"), 5), stake(2, QStringLiteral("Silver"), 10),
                              stake(3, QStringLiteral("Gold"), 20)};

// The stake buttons share one object name and are told apart by position. Tests index into the
// result, so they rely on the screen creating its buttons in the order of the service's list.
QList<QPushButton *> stake_buttons(QWidget *screen) {
    return screen->findChildren<QPushButton *>(QStringLiteral("stake_button"));
}

// Callers use the result without checking it for null, so the name has to belong to a QLabel that
// exists on the screen from the start.
QLabel *label(QWidget *screen, const char *name) { return screen->findChild<QLabel *>(QString::fromLatin1(name)); }

// The dialog of that name on display; a closed one is on its way out.
QMessageBox *open_dialog(QWidget *screen, const QString &name) {
    for (QMessageBox *box : screen->findChildren<QMessageBox *>(name)) {
        if (!box->isHidden()) {  // opened, on the screen (shown or not)
            return box;
        }
    }
    return nullptr;
}

// Counts open boxes whatever their name, so a dialog under an unexpected name is noticed too.
int open_dialog_count(QWidget *screen) {
    int n = 0;
    for (QMessageBox *box : screen->findChildren<QMessageBox *>()) {
        n += box->isHidden() ? 0 : 1;
    }
    return n;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestBallSortBeforePlay : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and points QStandardPaths at test locations, so that files
    // written below those paths stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void stakes_above_the_balance_are_disabled();
    void empty_list_shows_nothing();
    void list_failures_data();
    void list_failures();
    void list_request_that_cannot_be_sent();
    void signed_out_player_goes_to_login();
    void confirmation_then_start_request();
    void cancelled_confirmation_starts_nothing();
    void no_second_start_while_one_is_on_its_way();
    void started_game_opens_data();
    void started_game_opens();
    void start_failures_data();
    void start_failures();
    void start_request_that_cannot_be_sent();
    void service_texts_are_shown_literally();
    void texts_read_alike_in_every_language_data();
    void texts_read_alike_in_every_language();
    void back_goes_home();
    void picture();

private:
    // A signed-in player with this playable balance, the stake screen open
    // and its list shown.
    static BallSortBeforePlay *open_with_stakes(AppFixture &f, double balance, const QJsonArray &stakes,
                                                const QString &token = QStringLiteral("test-token"));
    // Picks the stake and says OK; false when no confirmation came up.
    [[nodiscard]] static bool confirm_stake(QWidget *screen, int index);
};

// Returns null when another screen came up, when the list was not asked for exactly once, or when
// the loading label is still there at the end of the wait. Callers must check the result before
// they use it.
BallSortBeforePlay *TestBallSortBeforePlay::open_with_stakes(AppFixture &f, double balance, const QJsonArray &stakes,
                                                             const QString &token) {
    // Signing in has to come before opening: a signed-out player is sent to the login page and no
    // list is requested.
    f.sign_in(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("played_balance"), balance}},
              token);
    // Opening the screen sends the list request, so its reply must be known by then.
    f.service.route("GET", PRICES_PATH, FakeReply::json(prices_reply(stakes)));
    auto *screen = qobject_cast<BallSortBeforePlay *>(f.open(SCREEN));
    // qWaitFor() runs the event loop, so the request and its reply get through. The request count
    // alone would not show that the reply was handled, hence the second condition. isHidden() asks
    // about the label itself; isVisible() would also be false for a label in a window that is not
    // shown, and the wait could end too early.
    const bool shown = screen && QTest::qWaitFor([&] {
        return f.service.count("GET", PRICES_PATH) == 1 && label(screen, "loading_label")->isHidden();
    });
    return shown ? screen : nullptr;
}

// The index is the position of the button, not the stake's id, and must lie within the list. A
// click on a disabled button does nothing, so a stake above the balance gives false. The dialog is
// looked up straight after the click, which requires the screen to open it within the click
// without blocking.
bool TestBallSortBeforePlay::confirm_stake(QWidget *screen, int index) {
    stake_buttons(screen).at(index)->click();
    QMessageBox *confirm = open_dialog(screen, QStringLiteral("stake_confirm_dialog"));
    if (!confirm) {
        return false;
    }
    // Returns before the service has answered; the caller waits for the outcome itself.
    confirm->button(QMessageBox::Ok)->click();
    return true;
}

// With a balance of 10 the stakes at 5 and 10 can be played and the one at 20 cannot. Amounts are
// written with one decimal, so 10 reads "10.0 coins".
void TestBallSortBeforePlay::stakes_above_the_balance_are_disabled() {
    AppFixture f;
    QVERIFY(f.ok());
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
    QVERIFY(screen);

    QCOMPARE(label(screen, "balance_label")->text(), QStringLiteral("Available Balance: 10.0 coins"));
    const QList<QPushButton *> buttons = stake_buttons(screen);
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Bronze\n5.0 coins"));
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Silver\n10.0 coins"));
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("Gold\n20.0 coins"));
    QVERIFY(buttons.at(0)->isEnabled());
    QVERIFY(buttons.at(1)->isEnabled());  // a price equal to the balance is playable
    QVERIFY(!buttons.at(2)->isEnabled());
    for (QPushButton *button : buttons) {
        QVERIFY(button->minimumHeight() >= BallSortBeforePlay::STAKE_BUTTON_MIN_HEIGHT);
    }

    // The stake list is public: no token goes with it.
    const FakeRequest request = f.service.log().first();
    QCOMPARE(request.query(), QByteArray("rulo_id=2"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // A null and an empty QByteArray compare equal, so this holds whether the lookup gives back
    // one or the other.
    QCOMPARE(request.header("Authorization"), QByteArray());

    // The balance is the one at opening; the screen does not follow it.
    (*f.session->get_user())[QStringLiteral("played_balance")] = 50.0;
    // The session now says 50, which would cover Gold at 20. The old text and the disabled button
    // show that the screen works with the figure it took when it opened.
    QCOMPARE(label(screen, "balance_label")->text(), QStringLiteral("Available Balance: 10.0 coins"));
    QVERIFY(!buttons.at(2)->isEnabled());
}

// An empty list in a successful reply is not an error: no buttons, no dialog, and the loading
// label still goes away.
void TestBallSortBeforePlay::empty_list_shows_nothing() {
    AppFixture f;
    QVERIFY(f.ok());
    BallSortBeforePlay *screen = open_with_stakes(f, 10, {});
    QVERIFY(screen);
    QVERIFY(stake_buttons(screen).isEmpty());
    QCOMPARE(open_dialog_count(screen), 0);
    QVERIFY(!label(screen, "loading_label")->isVisible());
}

// A well-formed refusal has its own wording; a bad status, an unreadable body and a dropped
// connection share "Server error".
void TestBallSortBeforePlay::list_failures_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}})
                             << QStringLiteral("Failed to load prices");
    // The body is a perfectly good list of three stakes, so this row shows that the status alone
    // decides.
    QTest::newRow("status 500") << FakeReply::json(prices_reply(THREE_STAKES), 500) << QStringLiteral("Server error");
    QTest::newRow("not json") << FakeReply::text("<html>gateway</html>") << QStringLiteral("Server error");
    FakeReply dropped;
    dropped.close_without_reply = true;
    QTest::newRow("no reply") << dropped << QStringLiteral("Server error");
}

// Opens the screen by hand, because open_with_stakes() would answer the list request with a proper
// list.
void TestBallSortBeforePlay::list_failures() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    f.service.route("GET", PRICES_PATH, reply);
    QWidget *screen = f.open(SCREEN);
    QVERIFY(screen);

    // The reply arrives through the event loop, so the dialog has to be waited for. The lookup is
    // repeated below because the macro yields no pointer.
    QTRY_VERIFY(open_dialog(screen, QStringLiteral("error_dialog")));
    QMessageBox *box = open_dialog(screen, QStringLiteral("error_dialog"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->text(), message);
    QVERIFY(box->button(QMessageBox::Ok));
    // In the status 500 row the body did hold three stakes; none of them may be offered.
    QVERIFY(stake_buttons(screen).isEmpty());
    QVERIFY(!label(screen, "loading_label")->isVisible());
}

void TestBallSortBeforePlay::list_request_that_cannot_be_sent() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    // An address the request refuses to send to: nothing goes out, and no
    // answer will ever come.
    ConfigSettings settings = AppFixture::local_settings(f.service.port());
    // The second argument stands in for the environment. It answers one name with an ftp address
    // and the others with a null string, so only the base address departs from the local settings.
    Config unusable(settings, [](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? QStringLiteral("ftp://127.0.0.1") : QString();
    });
    AppContext context = *f.context;
    // Everything but the configuration is shared with the fixture. The new Config and context are
    // declared before the screen and therefore outlive it, as locals are destroyed in reverse
    // order.
    AppContext broken{unusable,       context.session, context.translations, context.tones,
                      context.device, context.urls,    context.data_dir,     nullptr,
                      nullptr};
    BallSortBeforePlay screen(broken);

    // Checked without running the event loop: the failure has to be on the label by the time the
    // constructor returns. The label stays visible here because it carries the message.
    QLabel *loading = label(&screen, "loading_label");
    QCOMPARE(loading->text(), QStringLiteral("Failed to load prices"));
    QVERIFY(!loading->isHidden());
    QVERIFY(stake_buttons(&screen).isEmpty());
    QCOMPARE(f.service.log().size(), 0);

    // The player must still be able to leave. The screen shares the fixture's session, so the
    // request for the home page ends up in the fixture's list.
    screen.findChild<QPushButton *>(QStringLiteral("back_button"))->click();
    QCOMPARE(f.requested_screens, QStringList{QStringLiteral("screen/homePage")});
}

// No sign_in() here. The screen itself opens, then asks for the login page, and the stake list is
// not requested.
void TestBallSortBeforePlay::signed_out_player_goes_to_login() {
    AppFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.open(SCREEN));
    QTRY_COMPARE(f.requested_screens, QStringList{QStringLiteral("screen/loginPage")});
    QCOMPARE(f.service.count("GET", PRICES_PATH), 0);
}

void TestBallSortBeforePlay::confirmation_then_start_request() {
    AppFixture f;
    QVERIFY(f.ok());
    // A held reply keeps the start request open until release(), which gives time to look at the
    // screen while it waits.
    f.service.route("POST", START_PATH, FakeReply::held());
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES, QStringLiteral("secret-token"));
    QVERIFY(screen);

    stake_buttons(screen).at(1)->click();
    QMessageBox *confirm = open_dialog(screen, QStringLiteral("stake_confirm_dialog"));
    QVERIFY(confirm);
    QCOMPARE(confirm->windowTitle(), QStringLiteral("Confirm"));
    QCOMPARE(confirm->text(), QStringLiteral("Play Ball Sort Puzzle with Silver stake?\nLevel will be chosen automatically."));
    // The question alone must not cost anything: nothing is sent until OK is pressed.
    QCOMPARE(f.service.count("POST", START_PATH), 0);
    confirm->button(QMessageBox::Ok)->click();

    QLabel *loading = label(screen, "loading_label");
    // The text and the flag change within the click, before the request can reach the service.
    // Only the arrival of the request needs waiting for.
    QCOMPARE(loading->text(), QStringLiteral("Finding match..."));
    QVERIFY(!loading->isHidden());
    QVERIFY(screen->starting_game());
    QTRY_COMPARE(f.service.held_count(), 1);

    const FakeRequest start = f.service.log().last();
    QCOMPARE(start.method, QByteArray("POST"));
    QCOMPARE(start.path(), START_PATH);
    QCOMPARE(start.header("Authorization"), QByteArray("Bearer secret-token"));
    QCOMPARE(start.header("Content-Type"), QByteArray("application/json"));
    // The whole body is compared, so a further key would fail the test. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(start.json(), (QJsonObject{{QStringLiteral("play_price_id"), 2}}));

    ConsoleCapture console;
    // A refusal is used so that the stake screen stays open and its return to rest can be checked.
    // The index ties the answer to the request being held. The capture above has to exist already,
    // since the log lines come with the answer.
    f.service.release(start.index, FakeReply::json(QJsonObject{{QStringLiteral("success"), false},
                                                                {QStringLiteral("message"), QStringLiteral("Busy")}}));
    QTRY_VERIFY(!screen->starting_game());
    QVERIFY(loading->isHidden());
    QVERIFY(console.contains(QStringLiteral("[START_GAME] Response code: 200")));
    QVERIFY(console.any_contains(QStringLiteral("[START_GAME] Body: {")));
}

void TestBallSortBeforePlay::cancelled_confirmation_starts_nothing() {
    AppFixture f;
    QVERIFY(f.ok());
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
    QVERIFY(screen);
    stake_buttons(screen).at(0)->click();
    QMessageBox *confirm = open_dialog(screen, QStringLiteral("stake_confirm_dialog"));
    QVERIFY(confirm);
    confirm->button(QMessageBox::Cancel)->click();
    // The closed box may still be a child of the screen; open_dialog() passes over it because it
    // is hidden.
    QVERIFY(!open_dialog(screen, QStringLiteral("stake_confirm_dialog")));
    QVERIFY(!screen->starting_game());
    QVERIFY(label(screen, "loading_label")->isHidden());
    QCOMPARE(f.service.count("POST", START_PATH), 0);
}

void TestBallSortBeforePlay::no_second_start_while_one_is_on_its_way() {
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", START_PATH, FakeReply::held());
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
    QVERIFY(screen);
    QVERIFY(confirm_stake(screen, 0));
    QTRY_COMPARE(f.service.held_count(), 1);

    // Every stake waits for the answer: a second game would cost a second stake.
    const QList<QPushButton *> buttons = stake_buttons(screen);
    for (QPushButton *button : buttons) {
        QVERIFY(!button->isEnabled());
    }
    // click() has no effect on a disabled button, so a dialog here would mean that the stake was
    // still open to play.
    buttons.at(1)->click();
    QVERIFY(!open_dialog(screen, QStringLiteral("stake_confirm_dialog")));

    f.service.release(f.service.log().last().index, FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}));
    QTRY_VERIFY(!screen->starting_game());
    // Enabling the buttons again has to apply the balance rule anew: 5 and 10 come back, while 20
    // stays disabled at a balance of 10.
    QVERIFY(buttons.at(0)->isEnabled());
    QVERIFY(buttons.at(1)->isEnabled());
    QVERIFY(!buttons.at(2)->isEnabled());
    QCOMPARE(f.service.count("POST", START_PATH), 1);
}

// The second row leaves out both level and matched, which gives level 1 and false. Only the game
// id is needed to open a game.
void TestBallSortBeforePlay::started_game_opens_data() {
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("matched");
    QTest::newRow("matched") << QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game_id"), 55},
                                            {QStringLiteral("matched"), true}, {QStringLiteral("level"), 17}}
                             << 17 << true;
    // Without a level the game shows level 1 until its board arrives.
    QTest::newRow("no level") << QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game_id"), 55}} << 1
                              << false;
}

void TestBallSortBeforePlay::started_game_opens() {
    QFETCH(QJsonObject, reply);
    QFETCH(int, level);
    QFETCH(bool, matched);
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", START_PATH, FakeReply::json(reply));
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
    QVERIFY(screen);
    ConsoleCapture console;
    QVERIFY(confirm_stake(screen, 1));

    // The game screen replaces the stake screen, which may be deleted from here on, so the old
    // pointer is not used again.
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/ball_sort_game"));
    auto *game = qobject_cast<BallSortGame *>(f.window->current_screen());
    QVERIFY(game);
    QCOMPARE(game->client().game_id(), qint64(55));
    QCOMPARE(game->client().level(), level);
    QCOMPARE(game->matched(), matched);
    // For the first row the line ends in "matched=true, level=17", for the second in
    // "matched=false, level=1".
    QVERIFY(console.contains(QStringLiteral("[START_GAME] Received game_id=55, matched=%1, level=%2")
                                 .arg(matched ? QStringLiteral("true") : QStringLiteral("false"))
                                 .arg(level)));
    // The stake played reaches the game screen (it only reports it).
    QVERIFY(console.any_contains(QStringLiteral("play_price_id=2")));
}

// The rows fix which text wins. With status 400 the service's message is ignored and the code is
// shown; with 200 the message is shown if there is one, otherwise a fixed text. A body that is not
// JSON gives the code even when it is 200, and a dropped connection counts as code 0.
void TestBallSortBeforePlay::start_failures_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message");
    const QJsonObject with_message{{QStringLiteral("success"), false},
                                   {QStringLiteral("message"), QStringLiteral("Insufficient balance")}};
    QTest::newRow("400 with a message") << FakeReply::json(with_message, 400) << QStringLiteral("Server error: 400");
    QTest::newRow("refused with a message") << FakeReply::json(with_message) << QStringLiteral("Insufficient balance");
    QTest::newRow("refused without a message")
        << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}) << QStringLiteral("Failed to start game");
    QTest::newRow("500 not json") << FakeReply::text("upstream down", 500) << QStringLiteral("Server error: 500");
    QTest::newRow("200 not json") << FakeReply::text("ok") << QStringLiteral("Server error: 200");
    FakeReply dropped;
    dropped.close_without_reply = true;
    QTest::newRow("no reply") << dropped << QStringLiteral("Server error: 0");
    // Success without a game id leaves no game to open, so it is treated like a refusal.
    QTest::newRow("success without a game")
        << FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}) << QStringLiteral("Failed to start game");
}

void TestBallSortBeforePlay::start_failures() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);
    AppFixture f;
    QVERIFY(f.ok());
    f.service.route("POST", START_PATH, reply);
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
    QVERIFY(screen);
    QVERIFY(confirm_stake(screen, 1));

    QTRY_VERIFY(open_dialog(screen, QStringLiteral("error_dialog")));
    QMessageBox *box = open_dialog(screen, QStringLiteral("error_dialog"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->text(), message);
    QVERIFY(label(screen, "loading_label")->isHidden());
    // A failed start must leave the player on this screen rather than open a game.
    QCOMPARE(f.current_screen_id(), SCREEN);

    // The player may pick again.
    box->button(QMessageBox::Ok)->click();
    // Dismissing the error has to leave the screen ready for another try, up to a new confirmation
    // question.
    QVERIFY(stake_buttons(screen).at(0)->isEnabled());
    stake_buttons(screen).at(0)->click();
    QVERIFY(open_dialog(screen, QStringLiteral("stake_confirm_dialog")));
}

void TestBallSortBeforePlay::start_request_that_cannot_be_sent() {
    AppFixture f;
    QVERIFY(f.ok());
    // A token with a line break cannot go into a header; the request
    // refuses it before anything leaves.
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES, QStringLiteral("bad\r\ntoken"));
    // The list still loads with this token because the list request carries none; only the start
    // request puts it into a header.
    QVERIFY(screen);
    ConsoleCapture console;
    QVERIFY(confirm_stake(screen, 0));

    // Looked up without waiting: the refusal comes back within the click on OK, so the dialog is
    // already open.
    QMessageBox *box = open_dialog(screen, QStringLiteral("error_dialog"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Failed to start game"));
    QVERIFY(label(screen, "loading_label")->isHidden());
    QVERIFY(!screen->starting_game());
    QVERIFY(stake_buttons(screen).at(0)->isEnabled());
    QCOMPARE(f.service.count("POST", START_PATH), 0);
    // The bad token contains the word "token", so a log line quoting it would be found here.
    QVERIFY(!console.any_contains(QStringLiteral("token")));
}

void TestBallSortBeforePlay::service_texts_are_shown_literally() {
    AppFixture f;
    QVERIFY(f.ok());
    const QString html = QStringLiteral("<b>Closed</b> <img src=\"http://127.0.0.1:1/x.png\"> &amp; <a href=\"x\">go</a>");
    f.service.route("POST", START_PATH,
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), html}}));
    const QString name = QStringLiteral("<i>Fish & Chips</i>");
    // The price of 1 is below the balance of 10, so the button can be clicked.
    BallSortBeforePlay *screen = open_with_stakes(f, 10, {stake(9, name, 1)});
    QVERIFY(screen);

    QPushButton *button = stake_buttons(screen).at(0);
    // "&&" is how a button shows one "&" rather than a shortcut mark.
    QCOMPARE(button->text(), QStringLiteral("<i>Fish && Chips</i>\n1.0 coins"));
    button->click();
    QMessageBox *confirm = open_dialog(screen, QStringLiteral("stake_confirm_dialog"));
    QVERIFY(confirm);
    // Left to itself, a QMessageBox guesses the format and would render text with tags in it as
    // rich text. The plain format keeps the name and the service's message as they were sent.
    QCOMPARE(confirm->textFormat(), Qt::PlainText);
    QVERIFY(confirm->text().contains(name));
    confirm->button(QMessageBox::Ok)->click();

    QTRY_VERIFY(open_dialog(screen, QStringLiteral("error_dialog")));
    QMessageBox *box = open_dialog(screen, QStringLiteral("error_dialog"));
    QCOMPARE(box->text(), html);
    QCOMPARE(box->textFormat(), Qt::PlainText);
}

void TestBallSortBeforePlay::texts_read_alike_in_every_language_data() {
    // The helper supplies the rows, including the "locale" column fetched below.
    add_other_language_rows();
}

// The stake screen is worded in English only, but for the balance label
// and the back button, which come from the shared table: a player of any
// language reads the rest, and the question, as an English-speaking player
// does.
void TestBallSortBeforePlay::texts_read_alike_in_every_language() {
    QFETCH(QString, locale);
    const QStringList translated{QStringLiteral("balance_label"), QStringLiteral("back_button")};
    // Opens the screen in the given app and returns the texts read there. QVERIFY cannot be used,
    // since it returns without a value; a failed step yields a marker text instead.
    const auto look = [&translated](AppFixture &f) {
        BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
        if (!screen) {
            return QStringList{QStringLiteral("no stakes")};
        }
        QStringList seen = shown_texts(screen, translated);
        // The balance: the translated label, then what follows it.
        const QString balance = label(screen, "balance_label")->text();
        // Cutting off the translated label leaves the amount, which has to match between
        // languages. If the label does not come first, the whole text is kept and takes part in
        // the comparison.
        const QString label_text = f.translations->t(QStringLiteral("available_balance"));
        seen << (balance.startsWith(label_text) ? balance.mid(label_text.size()) : balance);
        stake_buttons(screen).at(1)->click();
        const QStringList question = shown_texts(open_dialog(screen, QStringLiteral("stake_confirm_dialog")));
        return question.isEmpty() ? QStringList{QStringLiteral("no question")} : seen + question;
    };
    check_reads_alike(locale, look);
}

void TestBallSortBeforePlay::back_goes_home() {
    AppFixture f;
    QVERIFY(f.ok());
    BallSortBeforePlay *screen = open_with_stakes(f, 10, THREE_STAKES);
    QVERIFY(screen);
    screen->findChild<QPushButton *>(QStringLiteral("back_button"))->click();
    // last() needs a list that is not empty, so the click itself must have asked for the home
    // page.
    QCOMPARE(f.requested_screens.last(), QStringLiteral("screen/homePage"));
}

// The screen as a player sees it at phone size.
void TestBallSortBeforePlay::picture() {
    AppFixture f;
    QVERIFY(f.ok());
    // At a balance of 30 the first three stakes are covered and the last two are not. Pro at 25
    // and Elite at 50 sit next to each other across that border and are compared below.
    const QJsonArray stakes{stake(1, QStringLiteral("Starter"), 5), stake(2, QStringLiteral("Classic"), 10),
                            stake(3, QStringLiteral("Pro"), 25), stake(4, QStringLiteral("Elite"), 50),
                            stake(5, QStringLiteral("Champion"), 100)};
    BallSortBeforePlay *screen = open_with_stakes(f, 30, stakes);
    QVERIFY(screen);
    f.window->show();
    QTRY_VERIFY(!screen->graphicsEffect());  // the entrance is over

    const QImage image = f.window->grab().toImage();
    QCOMPARE(image.size(), QSize(720, 1280));
    // A stake the balance does not cover is visibly dimmer than one it does.
    const QList<QPushButton *> buttons = stake_buttons(screen);
    // Reads one pixel 24 px in from the button's left edge, halfway down. The window position is
    // used as an image position, which requires one image pixel per window unit.
    auto brightness = [&](QPushButton *button) {
        const QPoint centre = button->mapTo(f.window.get(), QPoint(24, button->height() / 2));
        return image.pixelColor(centre).lightness();
    };
    // The uncovered stake must be at least 30 percent darker: if Pro reads 100, Elite has to stay
    // below 70.
    QVERIFY(brightness(buttons.at(3)) < brightness(buttons.at(2)) * 0.7);

    buttons.at(1)->click();
    QMessageBox *confirm = open_dialog(screen, QStringLiteral("stake_confirm_dialog"));
    QVERIFY(confirm);
    // Painting on this copy leaves the plain picture as it was, so both can be kept.
    QImage with_dialog = image;
    {
        // The painter lives in its own block so that it has finished before the image is handed
        // on.
        QPainter painter(&with_dialog);
        painter.fillRect(with_dialog.rect(), QColor(0, 0, 0, 110));
        const QImage box = confirm->grab().toImage();
        // Centres the box by hand, since it is grabbed on its own: a box 400 px wide starts at x =
        // 160.
        painter.drawImage(QPoint((720 - box.width()) / 2, (1280 - box.height()) / 2), box);
    }
    keep_screen_picture(image, QStringLiteral("ball_sort_before_play.png"));
    keep_screen_picture(with_dialog, QStringLiteral("stake_confirm.png"));
}

// Provides main() with a QApplication. The generated include that follows is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestBallSortBeforePlay)
#include "test_ball_sort_before_play.moc"
