/*
 * Opens the history screen against a fake service whose reply to the history request is chosen by
 * each test, then reads the result back from labels found by object name. The helpers build the
 * reply bottom up: single records go into a body with or without balances, and one function signs
 * in, sets the route, opens the screen and waits for its request. That wait does not cover the
 * reply, so the tests poll for the rows or the console line before they compare. Good replies are
 * checked label by label, failures by console output and an untouched screen, and a last test
 * keeps pictures at two phone sizes.
 */
#include "screen/history_page.h"

#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/find_child.h"
#include "support/screen_pictures.h"

#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

// Lets a whole prepared reply be a column of the test table, so a row can differ in status code as
// well as in body.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/historyPage");
const QByteArray HISTORY = "/api/v1/transactions/history";

// A record without a status must lack the member altogether, not carry a null. A default
// QJsonValue is null, so leaving the argument out skips the insert below.
QJsonObject record(const QString &type, double amount, const QString &description, const QJsonValue &status = {},
                   const QString &created_at = QStringLiteral("2026-12-30T07:21:14Z")) {
    QJsonObject item{{"type", type}, {"amount", amount}, {"description", description}, {"created_at", created_at}};
    if (!status.isNull())
        item.insert("status", status);
    return item;
}

// Passing Undefined for the balances leaves the member out of the body. A null would still be sent
// as a null, which is a different reply. By default the balances are 12.5 to play and 40 real.
QJsonObject reply(const QJsonArray &transactions, const QJsonValue &balances = QJsonObject{{"played_balance", 12.5},
                                                                                           {"real_balance", 40}}) {
    QJsonObject body{{"transactions", transactions}};
    if (!balances.isUndefined())
        body.insert("current_balances", balances);
    return body;
}

QList<QWidget *> items(QWidget *screen) { return screen->findChildren<QWidget *>(QStringLiteral("history_item")); }

// A label that is not there reads as an empty string, so a comparison fails with a readable
// message instead of crashing. Absent and empty look alike here, which is why a test for absence
// has to call findChild itself.
QString line(QWidget *item, const char *name) {
    const QLabel *label = item->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// The route is set before the screen opens because opening is what sends the request. The session
// starts with balances 1 and 2, unlike any in the replies, so a label shows which source it was
// written from. Returns null when the screen does not open or no request comes in.
QWidget *open_with(AppFixture &f, const FakeReply &answer) {
    f.sign_in(QJsonObject{{"id", 7}, {"real_balance", 1}, {"played_balance", 2}});
    f.service.route("GET", HISTORY, answer);
    QWidget *screen = f.open(SCREEN);
    if (screen && !f.service.wait_for_requests(1))
        return nullptr;
    return screen;
}
}  // namespace

class TestHistoryPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void items_in_reply_order();
    void empty_list_still_writes_the_balances();
    void missing_balances_are_zero();
    void failures_stay_on_the_console_data();
    void failures_stay_on_the_console();
    void pictures_data();
    void pictures();
};

// One record of each kind pins the sign, the status and the date. A withdrawal of 50 shows as
// -50.0 and a game of 20 as +20.0. The date with a T is cut to its day, while "2026-12-29 10:00"
// has none and is shown whole. The game record carries no status, so its row must have no status
// label at all.
void TestHistoryPage::items_in_reply_order() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with(f, FakeReply::json(reply({
                                       record("withdraw", 50, "Withdrawal #3 via Mobile Wallet", "pending"),
                                       record("game", 20, "Won ball sort game #8"),
                                       record("deposit", 15, "Deposit", "completed", "2026-12-29 10:00"),
                                   })));
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 3);
    const QList<QWidget *> shown = items(screen);
    QCOMPARE(line(shown[0], "item_amount"), QStringLiteral("-50.0 coins"));
    QCOMPARE(line(shown[0], "item_icon"), QStringLiteral("↓"));
    QCOMPARE(line(shown[0], "item_status"), QStringLiteral("⌛ Pending"));
    QCOMPARE(line(shown[0], "item_date"), QStringLiteral("📅 2026-12-30"));
    QCOMPARE(line(shown[1], "item_amount"), QStringLiteral("+20.0 coins"));
    QCOMPARE(line(shown[1], "item_description"), QStringLiteral("Won ball sort game #8"));
    QVERIFY(!shown[1]->findChild<QLabel *>(QStringLiteral("item_status")));
    QCOMPARE(line(shown[2], "item_date"), QStringLiteral("📅 2026-12-29 10:00"));
    QCOMPARE(child<QLabel>(screen, "played_balance_label")->text(), QStringLiteral("🪙 Play: 12.5 coins"));
    QCOMPARE(child<QLabel>(screen, "real_balance_label")->text(), QStringLiteral("💰 Withdraw: 40.0 coins"));
    // The lines are the history's; the session's record keeps its own.
    QCOMPARE(f.session->get_user()->value("real_balance").toDouble(), 1.0);
}

void TestHistoryPage::empty_list_still_writes_the_balances() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with(f, FakeReply::json(reply({})));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("no_transactions")));
    QCOMPARE(child<QLabel>(screen, "no_transactions")->text(), QStringLiteral("No transactions yet"));
    QCOMPARE(child<QLabel>(screen, "played_balance_label")->text(), QStringLiteral("🪙 Play: 12.5 coins"));
}

// With no balances in the reply both lines must read 0.0, not the 1 and 2 the session holds. The
// record also has a negative amount, and it must still become a row.
void TestHistoryPage::missing_balances_are_zero() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with(f, FakeReply::json(reply({record("game", -10, "Stake")}, QJsonValue::Undefined)));
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 1);
    QCOMPARE(child<QLabel>(screen, "played_balance_label")->text(), QStringLiteral("🪙 Play: 0.0 coins"));
    QCOMPARE(child<QLabel>(screen, "real_balance_label")->text(), QStringLiteral("💰 Withdraw: 0.0 coins"));
}

// The expected text is searched for inside the console lines, so the 401 row pins the code and the
// dash but not what follows. Valid JSON without the transactions member must be reported just as
// text that does not parse.
void TestHistoryPage::failures_stay_on_the_console_data() {
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<QString>("console");
    QTest::newRow("401") << FakeReply::json(QJsonObject{{"success", false}, {"message", "Unauthorized"}}, 401)
                         << "❌ Failed to load history: 401 - ";
    QTest::newRow("not JSON") << FakeReply::text("oops") << "❌ History JSON parse failed or missing 'transactions' key";
    QTest::newRow("no transactions member") << FakeReply::json(QJsonObject{{"success", true}})
                                            << "❌ History JSON parse failed or missing 'transactions' key";
}

void TestHistoryPage::failures_stay_on_the_console() {
    QFETCH(FakeReply, answer);
    QFETCH(QString, console);
    AppFixture f;
    QVERIFY(f.ok());
    // Capturing starts before the screen opens, so that nothing written while it opens and loads
    // is lost.
    ConsoleCapture capture;
    QWidget *screen = open_with(f, answer);
    QVERIFY(screen);
    QTRY_VERIFY(capture.any_contains(console));
    QVERIFY(capture.any_contains(QStringLiteral("📜 History response: code=")));
    // The console line has been seen by now, so the failure is handled and these checks are not
    // merely early. A failed load must not look like an empty history: no rows, no "No
    // transactions yet", no message box, and a dash where the balance would be.
    QCOMPARE(items(screen).size(), 0);
    QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("no_transactions")));
    QVERIFY(screen->findChildren<QMessageBox *>().isEmpty());
    QVERIFY(child<QLabel>(screen, "played_balance_label")->text().contains(QStringLiteral("—")));
}

void TestHistoryPage::pictures_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name");
    QTest::newRow("small phone") << QSize(360, 640) << "history_page_360.png";
    QTest::newRow("common phone") << QSize(412, 915) << "history_page.png";
}

void TestHistoryPage::pictures() {
    QFETCH(QSize, size);
    QFETCH(QString, name);
    AppFixture f;
    QVERIFY(f.ok());
    // Sized before the screen opens, so the rows are built for the width in the picture.
    f.window->resize(size);
    QWidget *screen = open_with(
        f, FakeReply::json(reply({
               record("withdraw", 25, "Withdrawal #31 via Mobile Wallet", "pending"),
               record("cancellation", 7.5, "Withdrawal #29 cancelled: refunded"),
               record("game", 18, "Won ball sort game #44"),
               record("game", -10, "Stake for ball sort game #44"),
               record("deposit", 50, "Deposit by bank card", "completed"),
               record("game", 0, "Stake refunded, then lost"),
           })));
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 6);
    f.window->show();
    // The screen carries a graphics effect while it enters. Grabbing before that is gone would
    // keep a half-faded picture.
    QTRY_VERIFY(!screen->graphicsEffect());
    const QImage image = f.window->grab().toImage();
    // A grabbed image is measured in device pixels, so this equality holds at a pixel ratio of 1.
    QCOMPARE(image.size(), size);
    keep_screen_picture(image, name);
}

QTEST_MAIN(TestHistoryPage)
#include "test_history_page.moc"
