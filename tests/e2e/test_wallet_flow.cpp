// The withdraw, history and ranking screens against a started reference
// service on loopback: a withdrawal asked for, seen pending, cancelled and
// refunded; another paid out by the operator; a played game in the history
// and on the leaderboard.
#include "service_fixture.h"

#include "database.h"
#include "ledger.h"
#include "payout_desk.h"
#include "tournaments.h"

#include "core/global_session.h"
#include "support/app_fixture.h"
#include "support/shown_texts.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using devserver::testing::ServiceFixture;

namespace {

constexpr int WAIT_MS = 20'000;

// The message the withdraw screen shows now, closed once read.
QString take_message(QWidget *screen) {
    // Stays empty if no message opens in time, so the caller's comparison fails and shows the
    // missing text.
    QString text;
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
            // Dialogs are drawn inside the window: an opened one is not
            // hidden, even while the test's window is not on screen.
            for (QMessageBox *box : screen->findChildren<QMessageBox *>(QStringLiteral("withdraw_message"))) {
                // A box closed earlier can still be a child of the screen under the same name, so
                // hidden ones are passed over.
                if (!box->isHidden()) {
                    text = box->text();
                    // Closing it here keeps the next call from reading this message again.
                    box->done(QMessageBox::Ok);
                    return true;
                }
            }
            return false;
        },
        WAIT_MS);
    return text;
}

// Zero-width spaces are taken out of the shown text, so the expected strings can be written
// plainly.
QString label(QWidget *in, const char *name) {
    return text_named(in, QString::fromLatin1(name)).remove(QChar(0x200B));
}

// Looks at any depth and gives an empty list when nothing matches. Callers check for that before
// first(), which must not be called on an empty list.
QList<QWidget *> named(QWidget *screen, const char *name) {
    return screen->findChildren<QWidget *>(QString::fromLatin1(name));
}

}  // namespace

// One long scenario in a single slot: each step starts from the balances, withdrawals and games
// the earlier ones left, so steps cannot be reordered or dropped without reworking the numbers
// after them.
class TestWalletFlow : public QObject {
    Q_OBJECT
private slots:
    void withdraw_cancel_pay_out_play_and_rank();
};

void TestWalletFlow::withdraw_cancel_pay_out_play_and_rank() {
    ServiceFixture service;
    qint64 me = 0;
    // The id is needed for the ledger and balance checks; the two opponents are used through their
    // tokens alone.
    const QString token = service.player(QStringLiteral("wallet-me@tovi.test"), 1000, &me);
    const QString rival = service.player(QStringLiteral("rival@tovi.test"), 1000);
    const QString third = service.player(QStringLiteral("third@tovi.test"), 1000);
    {
        // The deposit and the pool are committed together, before the app signs in, so the profile
        // read below already holds the 30 coins.
        devserver::Transaction transaction(service.service().database());
        service.service().ledger().move(devserver::Pocket::external(), devserver::Pocket::real(me), 3000,
                                        QStringLiteral("deposit"), 0, QStringLiteral("Winnings brought along"));
        // The pool opens at the service clock's present time and ends 3'600'000 later, so the
        // games played below fall inside it.
        service.service().tournaments().start_pool(2, QStringLiteral("Flow Cup"), service.clock().now,
                                                   service.clock().now + 3'600'000, 1000);
        transaction.commit();
    }
    AppFixture app(QStringLiteral("en_US"), service.service().port());
    QVERIFY(app.ok());
    // The session starts from the profile the service itself returns, so both sides begin with the
    // same balances.
    app.sign_in(service.get(QStringLiteral("/users/profile"), token).json, token);

    // Withdraw 10 of 30, see it pending.
    QWidget *screen = app.open(QStringLiteral("screen/withdrawPage"));
    QVERIFY(screen);
    // The method buttons appear some time after the screen opens, and there is nothing to click
    // until then.
    QTRY_VERIFY_WITH_TIMEOUT(!named(screen, "method_button").isEmpty(), WAIT_MS);
    QCOMPARE(label(screen, "balance_label"), QStringLiteral("Available: 30.0 coins"));
    qobject_cast<QPushButton *>(named(screen, "method_button").first())->click();
    screen->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(QStringLiteral("10"));
    // The blanks around the number are deliberate: the listed withdrawal must show it without them
    // but with the inner ones kept.
    screen->findChild<QLineEdit *>(QStringLiteral("phone_field"))->setText(QStringLiteral(" +509 3700 1111 "));
    screen->findChild<QPushButton *>(QStringLiteral("withdraw_button"))->click();
    QCOMPARE(take_message(screen), QStringLiteral("Withdrawal request submitted!\nStatus: Pending"));
    QTRY_COMPARE_WITH_TIMEOUT(label(screen, "balance_label"), QStringLiteral("Available: 20.0 coins"), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(named(screen, "withdrawal_item").size(), 1, WAIT_MS);
    QWidget *item = named(screen, "withdrawal_item").first();
    QCOMPARE(label(item, "item_status"), QStringLiteral("⌛ Pending"));
    QCOMPARE(label(item, "item_phone"), QStringLiteral("📞 +509 3700 1111"));
    // The money leaves the balance when the withdrawal is asked for, not when it is paid: 3000
    // less 1000 cents is 2000.
    QCOMPARE(service.real_cents(me), qint64{2000});

    // Cancel it: refunded once, in the balance line, the record and the service.
    item->findChild<QPushButton *>(QStringLiteral("cancel_button"))->click();
    QCOMPARE(take_message(screen), QStringLiteral("Withdrawal cancelled!\n10 coins refunded"));
    QTRY_COMPARE_WITH_TIMEOUT(label(screen, "balance_label"), QStringLiteral("Available: 30.0 coins"), WAIT_MS);
    // The item is looked up again on each try instead of through the earlier pointer, because
    // reloading the list may replace its widgets.
    QTRY_VERIFY_WITH_TIMEOUT(!named(screen, "withdrawal_item").isEmpty() &&
                                 label(named(screen, "withdrawal_item").first(), "item_status") ==
                                     QStringLiteral("❌ Cancelled"),
                             WAIT_MS);
    // The session's own record must follow the refund as well, not just the label.
    QCOMPARE(app.session->get_user()->value(QStringLiteral("real_balance")).toDouble(), 30.0);
    QCOMPARE(service.real_cents(me), qint64{3000});

    // Another one, paid out by the operator.
    qobject_cast<QPushButton *>(named(screen, "method_button").last())->click();
    screen->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(QStringLiteral("5"));
    screen->findChild<QLineEdit *>(QStringLiteral("phone_field"))->setText(QStringLiteral("+50937002222"));
    screen->findChild<QPushButton *>(QStringLiteral("withdraw_button"))->click();
    QCOMPARE(take_message(screen), QStringLiteral("Withdrawal request submitted!\nStatus: Pending"));
    QTRY_COMPARE_WITH_TIMEOUT(named(screen, "withdrawal_item").size(), 2, WAIT_MS);
    // Two withdrawals exist by now, but the cancelled one must not be offered for payment, so the
    // list holds one.
    const QJsonArray pending = devserver::payout_desk::run(service.service().database(), service.service().payouts(),
                                                           {{"command", "list"}})["pending"]
                                   .toArray();
    QCOMPARE(pending.size(), 1);
    QVERIFY(devserver::payout_desk::run(service.service().database(), service.service().payouts(),
                                        {{"command", "complete"}, {"id", pending.first()["id"]}})["ok"]
                .toBool());
    // The payout happened outside the screen, so it is opened anew to load the current statuses.
    screen = app.open(QStringLiteral("screen/withdrawPage"));
    QTRY_COMPARE_WITH_TIMEOUT(named(screen, "withdrawal_item").size(), 2, WAIT_MS);
    // The list is newest first: the 5 coins just paid stand above the cancelled 10.
    QCOMPARE(label(named(screen, "withdrawal_item").first(), "item_status"), QStringLiteral("✅ Completed"));

    // Before playing: someone else leads and the player is not on the board.
    QVERIFY(devserver::testing::play_decided_game(service, rival, third));
    screen = app.open(QStringLiteral("screen/rankingPage"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(QStringLiteral("own_rank_row")), WAIT_MS);
    // A player without a place gets a separate row with a question mark for the rank.
    QCOMPARE(label(screen->findChild<QWidget *>(QStringLiteral("own_rank_row")), "row_rank"), QStringLiteral("?"));
    QCOMPARE(label(screen, "title"), QStringLiteral("🏆 Flow Cup 🏆"));

    // Two wins take the player to the top.
    QVERIFY(devserver::testing::play_decided_game(service, token, rival));
    QVERIFY(devserver::testing::play_decided_game(service, token, third));
    screen = app.open(QStringLiteral("screen/rankingPage"));
    QTRY_VERIFY_WITH_TIMEOUT(!named(screen, "leaderboard_row").isEmpty(), WAIT_MS);
    QWidget *top = named(screen, "leaderboard_row").first();
    QVERIFY(top->property("own").toBool());
    QCOMPARE(label(top, "row_rank"), QStringLiteral("🥇"));
    QCOMPARE(label(top, "row_name"), QStringLiteral("👤 wallet-me@tovi.test"));
    // Once the player has a place on the board, the separate row must be gone.
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("own_rank_row")));
    // The player's own row shows the full address, but the rival's must not appear in any row.
    for (QWidget *row : named(screen, "leaderboard_row"))
        QVERIFY(!label(row, "row_name").contains(QStringLiteral("rival@")));

    // The history tells it all, newest first, with the service's balances.
    screen = app.open(QStringLiteral("screen/historyPage"));
    // The two games alone give four entries, a stake and a prize each; the deposit and the
    // withdrawals bring the rest.
    QTRY_VERIFY_WITH_TIMEOUT(named(screen, "history_item").size() >= 8, WAIT_MS);
    const QList<QWidget *> items = named(screen, "history_item");
    // The prize of game 3 comes first, with its stake right below. Two stakes of 1.0 make a pot of
    // 2.0, and 1.8 of it is paid out.
    QCOMPARE(label(items[0], "item_description"), QStringLiteral("Won ball sort game #3"));
    QCOMPARE(label(items[0], "item_amount"), QStringLiteral("+1.8 coins"));
    QCOMPARE(label(items[1], "item_amount"), QStringLiteral("-1.0 coins"));
    QStringList amounts;
    QStringList statuses;
    for (QWidget *entry : items) {
        amounts << label(entry, "item_amount");
        statuses << label(entry, "item_status");
    }
    // From here the entries are looked for anywhere in the list, so their exact places are not
    // fixed by the test.
    QVERIFY(amounts.contains(QStringLiteral("-5.0 coins")));
    QVERIFY(amounts.contains(QStringLiteral("+10.0 coins")));
    QVERIFY(statuses.contains(QStringLiteral("✅ Completed")));
    QVERIFY(statuses.contains(QStringLiteral("❌ Cancelled")));
    // The expected text is worked out from the service's cents, to one decimal: 2500 cents would
    // read 25.0.
    QCOMPARE(label(screen, "real_balance_label"),
             QStringLiteral("💰 Withdraw: %1 coins").arg(QString::number(service.real_cents(me) / 100.0, 'f', 1)));
    // The closing check on the whole scenario: after a refund, a payout and three games the ledger
    // reports no problem, and the money held still equals the money brought in.
    QCOMPARE(service.ledger_problems(), QString());
    QCOMPARE(service.money_held(), service.money_brought_in());
}

QTEST_MAIN(TestWalletFlow)
#include "test_wallet_flow.moc"
