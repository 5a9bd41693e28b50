/*
 * Plays a signed-in player on the withdraw screen against a scripted service and checks what is
 * sent, what the player is told and what the screen shows afterwards. The tests go through
 * open_screen, which signs in, scripts the methods and the list and waits for the method buttons;
 * most then use fill and a click to send a request. The list answer is read from the shared
 * variable listed at the time of each request, so a test changes that variable before the action
 * that should reload the list. Held answers keep a request open while repeated clicks are tried.
 */
#include "screen/withdraw_page.h"

#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/screen_pictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Lets a FakeReply be stored in a QVariant, which the data column in refusals_data needs. It has
// to stand at global scope and ahead of that use.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/withdrawPage");
const QByteArray METHODS = "/api/v1/withdraws/methods";
const QByteArray REQUEST = "/api/v1/withdraws/request";
const QByteArray LIST = "/api/v1/withdraws/list";
const QByteArray PROFILE = "/api/v1/users/profile";

// The position here is the index passed to fill and method_buttons. Choosing index 1 must send the
// name "cash_agent", not the display name or the id.
const QJsonArray TWO_METHODS{
    QJsonObject{{"id", 1}, {"name", "mobile_wallet"}, {"display_name", "Mobile Wallet"}},
    QJsonObject{{"id", 2}, {"name", "cash_agent"}, {"display_name", "Cash Agent"}},
};

// Makes one entry as the service lists it. The creation time is fixed so that the date on the
// screen can be compared, and the default amount of 12.5 is also the refund in the cancel test.
QJsonObject withdrawal(qint64 id, const QString &status, double amount = 12.5) {
    return {{"id", id},         {"method_name", "mobile_wallet"},      {"amount", amount},
            {"phone_number", "+50937001111"}, {"created_at", "2026-12-30T07:21:14Z"}, {"status", status}};
}

// Gives null when no message is open, so tests wait on the result before they read the text.
QMessageBox *message(QWidget *screen) {
    // Dialogs are drawn inside the window: one that was opened is not
    // hidden, even while the test's window itself is not on screen.
    for (QMessageBox *box : screen->findChildren<QMessageBox *>(QStringLiteral("withdraw_message")))
        if (!box->isHidden())
            return box;
    return nullptr;
}

QList<QPushButton *> method_buttons(QWidget *screen) {
    return screen->findChildren<QPushButton *>(QStringLiteral("method_button"));
}

// What the scripted service answers for the withdrawals list right now.
QJsonArray listed;

// Searches the screen anew on each call, so entries rebuilt by a reload are found without keeping
// old pointers.
QList<QWidget *> items(QWidget *screen) { return screen->findChildren<QWidget *>(QStringLiteral("withdrawal_item")); }

// A signed-in player with 25 coins to withdraw, on the withdraw screen with
// the two methods and `list` as the withdrawals.
QWidget *open_screen(AppFixture &f, const QJsonArray &list = {}) {
    // The sign-in must come before the screen opens. The real balance alone sets the limit: 25.01
    // is refused although 25 and 3 make 28.
    f.sign_in(QJsonObject{{"id", 7}, {"real_balance", 25}, {"played_balance", 3}});
    f.service.route("GET", METHODS, FakeReply::json(TWO_METHODS));
    // The variable outlives a single test, so it is set here each time; otherwise the entries of
    // the previous test would be served.
    listed = list;
    // A function instead of a fixed reply, so the list is read when the request arrives and can
    // change while the screen is open.
    f.service.route("GET", LIST, [](const FakeRequest &) { return FakeReply::json(listed); });
    QWidget *screen = f.open(SCREEN);
    // Waits for the method buttons but not for the withdrawals, which is why tests that need
    // entries wait for those themselves. A timeout gives null, which callers check first.
    if (screen && !QTest::qWaitFor([&] { return method_buttons(screen).size() == 2; }))
        return nullptr;
    return screen;
}

// A negative method leaves the choice untouched, which is how the row with nothing chosen is
// played.
void fill(QWidget *screen, int method, const QString &amount, const QString &phone) {
    if (method >= 0)
        method_buttons(screen).at(method)->click();
    child<QLineEdit>(screen, "amount_field")->setText(amount);
    child<QLineEdit>(screen, "phone_field")->setText(phone);
}
}  // namespace

// Each test opens the screen on a fixture of its own; the shared list variable is reset by
// open_screen.
class TestWithdrawPage : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and keeps standard paths away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void local_refusals_send_nothing_data();
    void local_refusals_send_nothing();
    void accepted_withdrawal_clears_and_reloads();
    void a_double_tap_sends_one_request();
    void refusals_data();
    void refusals();
    void list_items_and_cancel_buttons();
    void empty_list_says_so();
    void cancel_sends_once_and_reports_the_refund();
    void cancel_refused();
    void pictures_data();
    void pictures();
};

// The first row breaks several rules at once and expects the message about the method, which fixes
// that check as the first. Blanks count as no phone number, and the last row exceeds the balance
// of 25 by the smallest step of two decimals.
void TestWithdrawPage::local_refusals_send_nothing_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing chosen, empty fields") << -1 << "" << "" << "Please select a withdraw method";
    QTest::newRow("no amount") << 0 << "" << "+509" << "Please enter a valid amount";
    QTest::newRow("blanks-only phone") << 1 << "5" << "   " << "Please enter your phone number";
    QTest::newRow("0.01 above the balance") << 0 << "25.01" << "+509" << "Insufficient balance";
}

void TestWithdrawPage::local_refusals_send_nothing() {
    QFETCH(int, method);
    QFETCH(QString, amount);
    QFETCH(QString, phone);
    QFETCH(QString, text);
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f);
    QVERIFY(screen);
    fill(screen, method, amount, phone);
    child<QPushButton>(screen, "withdraw_button")->click();
    QTRY_VERIFY(message(screen));
    QCOMPARE(message(screen)->text(), text);
    QCOMPARE(message(screen)->windowTitle(), QStringLiteral("Withdraw"));
    // Counted once the message is up, when the screen has already decided not to send.
    QCOMPARE(f.service.count("POST", REQUEST), 0);
}

// Follows one accepted request through its effects: the message, the cleared form, the balances
// fetched from the service and saved, and the reloaded list.
void TestWithdrawPage::accepted_withdrawal_clears_and_reloads() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f);
    QVERIFY(screen);
    // The first list request has to be answered before listed changes below, or the opening load
    // could already show the new entry.
    QTRY_COMPARE(f.service.count("GET", LIST), 1);
    f.service.route("POST", REQUEST, FakeReply::json(QJsonObject{{"success", true}, {"withdrawal_id", 31}}));
    f.service.route("GET", PROFILE, FakeReply::json(QJsonObject{{"success", true}, {"real_balance", 0}, {"played_balance", 3}}));
    // Created after the sign-in, so it counts saves that follow from the withdrawal.
    QSignalSpy saved(f.session.get(), &GlobalSession::session_saved);

    fill(screen, 1, "25", "  +509 3700 1111 ");
    QVERIFY(method_buttons(screen).at(1)->property("chosen").toBool());
    // Changed before the click because the reload follows the accepted request without a further
    // step by the test.
    listed = QJsonArray{withdrawal(31, "pending", 25)};
    child<QPushButton>(screen, "withdraw_button")->click();

    QTRY_VERIFY(message(screen));
    QCOMPARE(message(screen)->text(), QStringLiteral("Withdrawal request submitted!\nStatus: Pending"));
    QJsonObject body;
    // The log also holds the requests for methods and list, so the body is picked out by path.
    for (const FakeRequest &request : f.service.log())
        if (request.path() == REQUEST)
            body = request.json();
    // The blanks around the phone number are gone while those inside it stay, and the amount is
    // sent as a number and not as the typed text.
    QCOMPARE(body, (QJsonObject{{"method_name", "cash_agent"}, {"amount", 25}, {"phone_number", "+509 3700 1111"}}));

    QVERIFY(child<QLineEdit>(screen, "amount_field")->text().isEmpty());
    QVERIFY(child<QLineEdit>(screen, "phone_field")->text().isEmpty());
    for (QPushButton *button : method_buttons(screen))
        QVERIFY(!button->property("chosen").toBool());
    // The balances come from the service, into the record and the file.
    QTRY_COMPARE(saved.size(), 1);
    QCOMPARE(f.session->get_user()->value("real_balance").toDouble(), 0.0);
    QCOMPARE(child<QLabel>(screen, "balance_label")->text(), QStringLiteral("Available: 0.0 coins"));
    // The list was empty at opening, so one entry proves that it was loaded again.
    QTRY_COMPARE(items(screen).size(), 1);
    QVERIFY(items(screen).first()->findChild<QPushButton *>(QStringLiteral("cancel_button")));
}

// Presses the button three times while the first answer is held, by click() and by a mouse event.
// The button has to be disabled within the first click, as no event loop turn is guaranteed before
// the second.
void TestWithdrawPage::a_double_tap_sends_one_request() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f);
    QVERIFY(screen);
    f.service.route("POST", REQUEST, FakeReply::held());
    fill(screen, 0, "5", "+50937001111");
    auto *button = child<QPushButton>(screen, "withdraw_button");
    button->click();
    button->click();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(f.service.held_count(), 1);
    QVERIFY(!button->isEnabled());
    QCOMPARE(f.service.count("POST", REQUEST), 1);
    // Release needs the request's index in the log, where the opening requests come first, so it
    // is looked up by path.
    int held = -1;
    for (const FakeRequest &request : f.service.log())
        if (request.path() == REQUEST)
            held = request.index;
    f.service.release(held, FakeReply::json(QJsonObject{{"error", "Try again later"}}, 400));
    QTRY_VERIFY(message(screen));
    QVERIFY(button->isEnabled());
    // Counted again after the answer, in case a press had been kept back and sent once the button
    // was enabled.
    QCOMPARE(f.service.count("POST", REQUEST), 1);
}

// The message shown is the body's "error" text, with a general sentence where that is missing. A
// "message" member is not used, and a 200 whose success is false shows nothing.
void TestWithdrawPage::refusals_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("text");  // "" for no message at all
    QTest::newRow("400 with error") << FakeReply::json(QJsonObject{{"success", false}, {"error", "Daily limit reached"}}, 400)
                                    << "Daily limit reached";
    QTest::newRow("400 not JSON") << FakeReply::text("<html>oops</html>", 400) << "Failed to create withdrawal";
    QTest::newRow("500 without error") << FakeReply::json(QJsonObject{{"message", "Service error"}}, 500)
                                       << "Failed to create withdrawal";
    QTest::newRow("200 without success") << FakeReply::json(QJsonObject{{"success", false}}) << "";
}

void TestWithdrawPage::refusals() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, text);
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f);
    QVERIFY(screen);
    f.service.route("POST", REQUEST, reply);
    fill(screen, 0, "5", "+50937001111");
    child<QPushButton>(screen, "withdraw_button")->click();
    QTRY_COMPARE(f.service.count("POST", REQUEST), 1);
    // The button being enabled again marks the answer as handled. Without this wait, the check for
    // no message could pass simply because the answer had not arrived.
    QTRY_VERIFY(child<QPushButton>(screen, "withdraw_button")->isEnabled());
    if (text.isEmpty()) {
        QVERIFY(!message(screen));
    } else {
        QTRY_VERIFY(message(screen));
        QCOMPARE(message(screen)->text(), text);
    }
    // Nothing the player typed is lost to a refusal.
    QCOMPARE(child<QLineEdit>(screen, "amount_field")->text(), QStringLiteral("5"));
    // A refusal changes no balance, so the profile must not be asked for.
    QCOMPARE(f.service.count("GET", PROFILE), 0);
}

// Serves one entry per status and compares the entries by position, so the screen has to keep the
// service's order.
void TestWithdrawPage::list_items_and_cancel_buttons() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f, {withdrawal(4, "pending"), withdrawal(3, "completed"), withdrawal(2, "cancelled"),
                                      withdrawal(1, "processing")});
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 4);
    const QList<QWidget *> shown = items(screen);
    // The status "processing" has no label of its own and shows an empty text. Just the pending
    // entry, index 0, carries a cancel button.
    const char *statuses[] = {"⌛ Pending", "✅ Completed", "❌ Cancelled", ""};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(shown[i]->findChild<QLabel *>(QStringLiteral("item_status"))->text(), QString::fromUtf8(statuses[i]));
        QCOMPARE(shown[i]->findChild<QPushButton *>(QStringLiteral("cancel_button")) != nullptr, i == 0);
    }
    // The method's name is shown in capitals, and of the creation time the date part is left.
    QCOMPARE(shown[0]->findChild<QLabel *>(QStringLiteral("item_method"))->text(), QStringLiteral("📱 MOBILE_WALLET"));
    QCOMPARE(shown[0]->findChild<QLabel *>(QStringLiteral("item_date"))->text(), QStringLiteral("🗓 2026-12-30"));
    QCOMPARE(child<QLabel>(screen, "withdrawals_header")->text(), QStringLiteral("📋 Last 10 Withdrawals"));
}

// The header stays when the list is empty; a line of text takes the place of the entries.
void TestWithdrawPage::empty_list_says_so() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f, {});
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("no_withdrawals")));
    QCOMPARE(child<QLabel>(screen, "no_withdrawals")->text(), QStringLiteral("No withdrawals yet"));
    QVERIFY(child<QLabel>(screen, "withdrawals_header"));
    QCOMPARE(items(screen).size(), 0);
}

// Clicks cancel twice while the answer is held, then releases it and follows the refund to the
// message, the balance and the reloaded list.
void TestWithdrawPage::cancel_sends_once_and_reports_the_refund() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f, {withdrawal(9, "pending")});
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 1);
    const QByteArray cancel_path = "/api/v1/withdraws/cancel/9";
    f.service.route("POST", cancel_path, FakeReply::held());
    // The balance after the refund: 25 from the sign-in plus 12.5 makes 37.5.
    f.service.route("GET", PROFILE, FakeReply::json(QJsonObject{{"success", true}, {"real_balance", 37.5}, {"played_balance", 3}}));
    auto *cancel = items(screen).first()->findChild<QPushButton *>(QStringLiteral("cancel_button"));
    cancel->click();
    cancel->click();
    QTRY_COMPARE(f.service.held_count(), 1);
    QCOMPARE(f.service.count("POST", cancel_path), 1);
    QVERIFY(!cancel->isEnabled());
    int held = -1;
    for (const FakeRequest &request : f.service.log())
        if (request.path() == cancel_path)
            held = request.index;
    // The withdrawal is named by the 9 at the end of the path, so the request carries no body.
    QVERIFY(f.service.log().at(held).body.isEmpty());
    // Set before the answer is released, because the reload that follows must find the entry
    // cancelled.
    listed = QJsonArray{withdrawal(9, "cancelled")};
    f.service.release(held, FakeReply::json(QJsonObject{{"success", true}, {"refunded_amount", 12.5}}));
    QTRY_VERIFY(message(screen));
    QCOMPARE(message(screen)->text(), QStringLiteral("Withdrawal cancelled!\n12.5 coins refunded"));
    QTRY_COMPARE(child<QLabel>(screen, "balance_label")->text(), QStringLiteral("Available: 37.5 coins"));
    // The list may be empty for a moment while it is rebuilt, so emptiness is tested before
    // first() is called.
    QTRY_VERIFY(!items(screen).isEmpty() &&
                !items(screen).first()->findChild<QPushButton *>(QStringLiteral("cancel_button")));
    QCOMPARE(f.service.count("POST", cancel_path), 1);
}

// The service's own sentence from the 409 answer is shown, and since nothing was refunded the
// balances are not fetched.
void TestWithdrawPage::cancel_refused() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_screen(f, {withdrawal(9, "pending")});
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 1);
    f.service.route("POST", "/api/v1/withdraws/cancel/9",
                    FakeReply::json(QJsonObject{{"error", "Only a pending withdrawal can be cancelled"}}, 409));
    items(screen).first()->findChild<QPushButton *>(QStringLiteral("cancel_button"))->click();
    QTRY_VERIFY(message(screen));
    QCOMPARE(message(screen)->text(), QStringLiteral("Only a pending withdrawal can be cancelled"));
    QCOMPARE(f.service.count("GET", PROFILE), 0);
}

// Each size has its own file name, so one row's picture does not replace the other's.
void TestWithdrawPage::pictures_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name");
    QTest::newRow("small phone") << QSize(360, 640) << "withdraw_page_360.png";
    QTest::newRow("common phone") << QSize(412, 915) << "withdraw_page.png";
}

// Fills the screen with one entry per labelled status, a chosen method and an amount, then takes
// its picture at the row's size.
void TestWithdrawPage::pictures() {
    QFETCH(QSize, size);
    QFETCH(QString, name);
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(size);
    QWidget *screen = open_screen(f, {withdrawal(31, "pending", 25), withdrawal(30, "completed", 10),
                                      withdrawal(29, "cancelled", 7.5)});
    QVERIFY(screen);
    QTRY_COMPARE(items(screen).size(), 3);
    method_buttons(screen).at(0)->click();
    child<QLineEdit>(screen, "amount_field")->setText(QStringLiteral("12.5"));
    f.window->show();
    // The opening effect has to be over, or the picture would show the screen partway through it.
    QTRY_VERIFY(!screen->graphicsEffect());
    const QImage image = f.window->grab().toImage();
    QCOMPARE(image.size(), size);
    keep_screen_picture(image, name);
}

QTEST_MAIN(TestWithdrawPage)
#include "test_withdraw_page.moc"
