/*
 * Runs the stake list screen against a fake price service and checks what the player reads, which
 * buttons can be pressed and which screen comes next. The usual path is open_with: it signs a
 * player in, sets the price reply, opens the screen and waits until the loading label has gone.
 * The tests then find labels and buttons by their object names. The failure and signed-out tests
 * set up the application themselves, because there the list never arrives. A picked stake is
 * handed on through the session's meta values, which are read back here.
 */
#include "screen/before_play_page.h"

#include "support/app_fixture.h"
#include "support/screen_pictures.h"
#include "widgets/global_theme.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Makes the type known to Qt's meta-type system, which a test table needs before it can hold a
// FakeReply column and QFETCH can read it back.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/beforePlayPage");
const QByteArray PRICES = "/api/v1/play-prices";

// The name is left out only for an undefined value. A plain QJsonValue() is null, not undefined,
// so stake(2, QJsonValue(), 5) sends "name": null along with the id and the price.
QJsonObject stake(const QJsonValue &id, const QJsonValue &name, const QJsonValue &price) {
    QJsonObject out{{QStringLiteral("id"), id}, {QStringLiteral("price"), price}};
    if (!name.isUndefined()) {
        out.insert(QStringLiteral("name"), name);
    }
    return out;
}

QJsonObject prices(const QJsonArray &stakes) {
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("play_prices"), stakes}};
}

QLabel *label(QWidget *screen, const char *name) { return screen->findChild<QLabel *>(QString::fromLatin1(name)); }

// Collects the text of each label with this object name in the order findChildren meets them in
// the widget tree. The tests compare that with the order of the stakes sent, so a page that sorted
// its rows would fail.
QStringList texts_of(QWidget *screen, const char *name) {
    QStringList out;
    for (QLabel *l : screen->findChildren<QLabel *>(QString::fromLatin1(name))) {
        out << l->text();
    }
    return out;
}
}  // namespace

class TestBeforePlayPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void stakes_listed_and_priced();
    void pick_writes_the_session_and_opens_matchmaking();
    void list_failures_data();
    void list_failures();
    void signed_out_player_goes_to_login();
    void back_goes_home();
    void pictures_data();
    void pictures();

private:
    static QWidget *open_with(AppFixture &f, double balance, const QJsonArray &stakes);
};

// Returns null when the screen did not open or its list did not arrive in time, so callers check
// the pointer before using it. The route has to be set before the screen opens.
QWidget *TestBeforePlayPage::open_with(AppFixture &f, double balance, const QJsonArray &stakes) {
    f.sign_in(QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("played_balance"), balance}});
    f.service.route("GET", PRICES, FakeReply::json(prices(stakes)));
    QWidget *screen = f.open(SCREEN);
    // Exactly one price request is accepted: a page that asked twice would never meet the
    // condition, and the wait would run out.
    const bool shown = screen && QTest::qWaitFor([&] {
        return f.service.count("GET", PRICES) == 1 && label(screen, "loading_label")->isHidden();
    });
    return shown ? screen : nullptr;
}

void TestBeforePlayPage::stakes_listed_and_priced() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with(f, 4.5,
                                {stake(1, QStringLiteral("Starter"), 1), stake(2, QJsonValue(), 5),
                                 stake(3, QStringLiteral("Free"), 0), stake(4, QStringLiteral("Minus"), -2),
                                 stake(5, QStringLiteral(""), 4.5)});
    QVERIFY(screen);
    QCOMPARE(label(screen, "balance_label")->text(), QStringLiteral("Available Balance: 4.5 coins"));
    // Stakes of 0 or less are not offered; a stake without a name is "Game Mode".
    QCOMPARE(texts_of(screen, "stake_name"),
             (QStringList{QStringLiteral("▶ Starter"), QStringLiteral("▶ Game Mode"), QStringLiteral("▶ Game Mode")}));
    QCOMPARE(texts_of(screen, "stake_entry"), (QStringList{QStringLiteral("Entry: 1.0 coins"),
                                                           QStringLiteral("Entry: 5.0 coins"),
                                                           QStringLiteral("Entry: 4.5 coins")}));
    const QList<QPushButton *> buttons = screen->findChildren<QPushButton *>(QStringLiteral("play_button"));
    // Five stakes are sent; those priced 0 and -2 drop out, so three buttons remain, for 1, 5 and
    // 4.5 coins.
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[0]->text(), QStringLiteral("PLAY"));
    QVERIFY(buttons[0]->isEnabled());
    // 4.5 coins do not cover 5.
    QCOMPARE(buttons[1]->text(), QStringLiteral("INSUFFICIENT"));
    QVERIFY(!buttons[1]->isEnabled());
    // The edge case: a balance of 4.5 covers an entry of exactly 4.5.
    QVERIFY(buttons[2]->isEnabled());
    // The list is public: no token with it.
    QCOMPARE(f.service.log().first().header("Authorization"), QByteArray());
    QCOMPARE(f.service.log().first().query(), QByteArray("rulo_id=2"));
}

void TestBeforePlayPage::pick_writes_the_session_and_opens_matchmaking() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with(f, 10, {stake(2, QStringLiteral("Bronze"), 5)});
    QVERIFY(screen);
    screen->findChild<QPushButton *>(QStringLiteral("play_button"))->click();
    // The next screen learns of the choice from these two session values, the id 2 and the price
    // 5, so their key names are shared with it.
    QCOMPARE(f.session->get_session_meta(QStringLiteral("selected_play_price_id")).toLongLong(), 2);
    QCOMPARE(f.session->get_session_meta(QStringLiteral("selected_play_price_value")).toDouble(), 5.0);
    QTRY_VERIFY(f.requested_screens.contains(QStringLiteral("screen/matchmakingPage")));
}

void TestBeforePlayPage::list_failures_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}})
                             << QStringLiteral("Failed to load play prices");
    // The body alone would pass as a good, empty list. It is the status 500 that turns it into
    // "Server error".
    QTest::newRow("status 500") << FakeReply::json(prices({}), 500) << QStringLiteral("Server error");
    QTest::newRow("not json") << FakeReply::text("<html>gateway</html>") << QStringLiteral("Server error");
}

void TestBeforePlayPage::list_failures() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);
    AppFixture f;
    QVERIFY(f.ok());
    // Signs in and routes by itself, since open_with would set a good price list and wait for the
    // loading label to hide.
    f.sign_in(QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("played_balance"), 10}});
    f.service.route("GET", PRICES, reply);
    QWidget *screen = f.open(SCREEN);
    QVERIFY(screen);
    // One label serves for both the loading text and the error, so it is its text that is waited
    // for, not its appearance.
    QLabel *loading = label(screen, "loading_label");
    QTRY_COMPARE(loading->text(), message);
    QVERIFY(!loading->isHidden());
    QCOMPARE(loading->palette().color(QPalette::WindowText), GlobalTheme::COLOR_MATCH_ERROR);
    QVERIFY(screen->findChildren<QPushButton *>(QStringLiteral("play_button")).isEmpty());
    // The error goes by itself after its 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(loading->isHidden(), BeforePlayPage::ERROR_MS + 2000);
}

void TestBeforePlayPage::signed_out_player_goes_to_login() {
    AppFixture f;
    QVERIFY(f.ok());
    QVERIFY(f.open(SCREEN));
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
    // Without a sign-in the page goes to login before asking for anything, not even the public
    // price list.
    QCOMPARE(f.service.log().size(), 0);
}

void TestBeforePlayPage::back_goes_home() {
    AppFixture f;
    QVERIFY(f.ok());
    // An empty list is still a good answer: the loading label hides as usual and open_with returns
    // the screen.
    QWidget *screen = open_with(f, 10, {});
    QVERIFY(screen);
    screen->findChild<QPushButton *>(QStringLiteral("back_button"))->click();
    QTRY_VERIFY(f.requested_screens.contains(QStringLiteral("screen/homePage")));
}

void TestBeforePlayPage::pictures_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("360x640") << QSize(360, 640);
    QTest::newRow("412x915") << QSize(412, 915);
}

void TestBeforePlayPage::pictures() {
    QFETCH(QSize, size);
    AppFixture f;
    QVERIFY(f.ok());
    // With 12.5 coins the stakes of 1, 5 and 10 can be paid and those of 25 and 50 cannot, so one
    // picture holds both kinds of button.
    QWidget *screen = open_with(f, 12.5,
                                {stake(1, QStringLiteral("Starter"), 1), stake(2, QStringLiteral("Bronze"), 5),
                                 stake(3, QStringLiteral("Silver"), 10), stake(4, QStringLiteral("Gold"), 25),
                                 stake(5, QStringLiteral("Diamond"), 50)});
    QVERIFY(screen);
    keep_phone_picture(f.window.get(), screen, size,
                       QStringLiteral("before_play_page_%1x%2.png").arg(size.width()).arg(size.height()));
}

QTEST_MAIN(TestBeforePlayPage)
#include "test_before_play_page.moc"
