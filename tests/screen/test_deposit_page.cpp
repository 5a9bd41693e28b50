/*
 * Drives the deposit screen and its three crypto dialogs against a fake service, from the list of
 * methods to the history of past deposits. Deposit is the shared set-up: it signs a player in,
 * keeps one replaceable answer for each request and finds widgets by object name. A test sets its
 * answers, opens the page, ticks a choice, presses the button, then compares the request sent, the
 * dialog shown and the balances in the session. An answer has to be in place before the action
 * that asks for it. Replies can also be held back and released later, which is how the tests on
 * overlapping and late answers work.
 */
#include "screen/crypto_address_dialog.h"
#include "screen/crypto_hash_dialog.h"
#include "screen/crypto_payment_dialog.h"
#include "screen/deposit_page.h"

#include "core/encrypted_file.h"
#include "support/app_fixture.h"
#include "support/other_languages.h"
#include "support/shown_texts.h"
#include "support/console_capture.h"
#include "support/screen_pictures.h"
#include "widgets/choice_card.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Needed for the tables that carry a whole reply in a column; QFETCH cannot read back a type
// unknown to the meta-type system.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString SCREEN = QStringLiteral("screen/depositPage");
// Prefix of each service path. Deposit's helpers add it themselves, so tests pass them the short
// form, while a request's path() and target hold the full one.
const QByteArray API = "/api/v1";

// Builds one method record as the service would send it. The display name comes from the name, so
// "bank_card" becomes "BANK CARD". Entries in extra are inserted last and replace a field of the
// same key.
QJsonObject method(const char *name, const char *type, double min, double max, QJsonObject extra = {}) {
    QJsonObject record{{"name", name}, {"display_name", QString::fromLatin1(name).toUpper().replace('_', ' ')},
                       {"method_type", type}, {"minimum_deposit", min}, {"maximum_deposit", max}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// The order counts: tests reach rows by index, 2 for the personal address, 3 for the exact payment
// and 4 for the hash. The flags lead a crypto row to its dialog: personal_address to the address,
// auto_confirm true to the payment, false to the hash. A rate of 100 means 100 coins for 1 USDT,
// so 250 coins are 2.5 USDT.
const QJsonArray METHODS{
    method("mobile_wallet", "mobile_money", 5, 5000),
    method("bank_card", "card", 5, 10000),
    method("crypto_address", "crypto", 100, 100000,
           {{"personal_address", true}, {"currency", "USDT"}, {"network", "TRC20-testnet"}, {"exchange_rate", 100}}),
    method("crypto_exact", "crypto", 100, 100000, {{"auto_confirm", true}, {"exchange_rate", 100}}),
    method("crypto_hash", "crypto", 100, 100000,
           {{"auto_confirm", false}, {"exchange_rate", 100}, {"currency", "USDT"}, {"network", "TRC20-testnet"},
            {"wallet_address", "tovitest1wallet"}, {"instructions", "Test network only."}}),
};

// The country is the one the service claims to have decided on. An empty one is what makes the
// page show "?" in its place.
QJsonObject methods_reply(const QString &country = QStringLiteral("HT"), const QJsonArray &methods = METHODS) {
    return {{"success", true}, {"country", country}, {"methods", methods}};
}

// Gives the form the service's created_at has, in whole seconds and ending in Z, so a test can
// place a deposit a known number of seconds before an event.
QString utc(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate); }

// A signed-in player with the deposit service behind them. Each route's lambda keeps `this`, so a
// Deposit has to stay where it was built and cannot be copied or moved about.
struct Deposit {
    explicit Deposit(const QJsonObject &methods = methods_reply(), double real = 25.0,
                     const QString &locale = QStringLiteral("en_US"))
        : f(locale) {
        // Both answers are set before any page can open, because opening it asks for the methods
        // and for the history.
        answer("GET", "/deposits/methods", FakeReply::json(methods));
        answer("GET", "/deposits/list", FakeReply::json(QJsonObject{{"success", true}, {"deposits", QJsonArray()}}));
        // The played balance starts at 10 and the real one at `real`. Tests that expect no change
        // compare with these same numbers.
        f.sign_in(QJsonObject{{"id", "7"}, {"phone", "+50937000000"}, {"played_balance", 10.0}, {"real_balance", real}});
        f.window->show();
    }
    // The service's answer to `path` from now on (the fake's routes keep the
    // first answer given).
    void answer(const QByteArray &method, const QByteArray &path, const FakeReply &reply) {
        const QByteArray key = method + ' ' + path;
        // The route is registered once for each method and path, and its lambda looks the reply up
        // at every request. A later call with the same key only replaces the entry in `replies`,
        // so the next request gets the new answer.
        if (!replies.contains(key))
            f.service.route(method, API + path, [this, key](const FakeRequest &) { return replies.value(key); });
        replies.insert(key, reply);
    }
    // Opens the page and waits for the transfer choice, whose presence shows that the list of
    // methods has been built. Null means the screen was of another type or the list did not come,
    // so it is no help to a test in which the methods fail.
    DepositPage *open() {
        auto *page = qobject_cast<DepositPage *>(f.open(SCREEN));
        if (page && !QTest::qWaitFor([page] { return page->findChild<ChoiceCard *>(QStringLiteral("transfer_choice")); }))
            return nullptr;
        return page;
    }
    // The transfer card has an object name of its own. The method cards share one and are told
    // apart by their "method_name" property. Returns null for a name not on the page.
    ChoiceCard *choice(DepositPage *page, const QString &name) {
        if (name == QLatin1String("withdraw_balance"))
            return page->findChild<ChoiceCard *>(QStringLiteral("transfer_choice"));
        for (ChoiceCard *card : page->findChildren<ChoiceCard *>(QStringLiteral("method_choice")))
            if (card->property("method_name").toString() == name)
                return card;
        return nullptr;
    }
    // Works as a player would, through the field and the button. click() does nothing on a
    // disabled button, so a press while a deposit is being processed sends nothing.
    void press(DepositPage *page, const QString &amount) {
        page->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(amount);
        page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->click();
    }
    // Skips hidden boxes, since a box that was closed can still be a child of the window for a
    // while. With two of the same name open, the first found wins, so tests close one before
    // waiting for the next.
    QMessageBox *dialog(const char *name) {
        for (QMessageBox *box : f.window->findChildren<QMessageBox *>(QString::fromLatin1(name)))
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Waits up to 5 s for the box. If none comes, the text reads like "<no error_dialog>", so the
    // comparison fails with a readable message instead of a null pointer crash.
    QString dialog_text(const char *name) {
        QMessageBox *box = nullptr;
        if (!QTest::qWaitFor([&] { return (box = dialog(name)) != nullptr; }, 5000))
            return QStringLiteral("<no %1>").arg(QLatin1String(name));
        return box ? box->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    // Waits until the dialog exists and is visible as well, since it may first appear only once a
    // reply has come. When several share the name, findChild gives the first, so an earlier one
    // must be gone before a later one is looked up.
    template <typename T>
    T *overlay(DepositPage *page, const char *name) {
        T *found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (found = page->findChild<T *>(QString::fromLatin1(name))) && found->isVisible(); }, 5000);
        return shown ? found : nullptr;
    }
    int count(const char *method, const QByteArray &path) { return f.service.count(method, API + path); }
    // Walks the whole log and keeps the latest match. path() leaves the query out, so
    // "/deposits/methods" also finds a request that ended in "?country=ZZ"; its target still holds
    // the query. With no match a default FakeRequest comes back.
    FakeRequest last(const QByteArray &path) {
        FakeRequest found;
        for (const FakeRequest &request : f.service.log())
            if (request.path() == API + path)
                found = request;
        return found;
    }
    // A missing label reads as an empty string, so a comparison with real text fails without
    // touching a null pointer.
    QString label(QWidget *in, const char *name) {
        const QLabel *l = in->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }

    AppFixture f;
    QHash<QByteArray, FakeReply> replies;
};

}  // namespace

// The tests share no state: each builds its own application. A slot ending in _data fills the
// table for the slot of the same name, which Qt Test then runs once for each row.
class TestDepositPage : public QObject {
    Q_OBJECT
private slots:
    // Sends QStandardPaths to its test locations, so that running the tests leaves the files of
    // the real user alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void methods_follow_the_country_choice();
    void methods_reply_is_judged_by_success_alone_data();
    void methods_reply_is_judged_by_success_alone();
    void signed_out_player_sees_a_note_and_nothing_is_sent();
    void choices_show_their_lines();
    void deposit_button_checks_in_order_data();
    void deposit_button_checks_in_order();
    void transfer_of_the_whole_balance_reaches_the_session_file();
    void transfer_above_the_balance_is_refused_without_a_request();
    void external_deposit_opens_the_payment_page();
    void history_items_data();
    void history_items();
    void personal_address_opens_on_tick_and_on_every_press();
    void address_check_look_back_data();
    void address_check_look_back();
    void payment_dialog_defaults_and_verification();
    void payment_confirmed_by_two_verifications_is_told_once();
    void payment_dialog_reads_alike_in_every_language_data();
    void payment_dialog_reads_alike_in_every_language();
    void hash_dialog_amount_and_length();
    void late_replies_change_nothing_data();
    void late_replies_change_nothing();
    void pictures();
};

void TestDepositPage::methods_follow_the_country_choice() {
    Deposit d(methods_reply(QString()));
    DepositPage *page = d.open();
    QVERIFY(page);
    // The first request names no country, leaving the choice to the service.
    QCOMPARE(d.last("/deposits/methods").target, API + "/deposits/methods");
    QCOMPARE(d.label(page, "location_label"), QStringLiteral("📍 ?  "));
    // "🌍 Autre pays" asks for ZZ; the label shows what the service decided.
    d.answer("GET", "/deposits/methods", FakeReply::json(methods_reply(QStringLiteral("ZZ"))));
    auto *picker = page->findChild<QComboBox *>(QStringLiteral("country_picker"));
    QCOMPARE(picker->count(), 9);
    const int before = d.count("GET", "/deposits/methods");
    // Setting the index from code does not send activated(), which Qt keeps for a choice made by
    // the user, so it is sent by hand. The index comes first, so that a handler reading the picker
    // finds row 8, the last of the nine.
    picker->setCurrentIndex(8);
    emit picker->activated(8);
    QTRY_COMPARE(d.count("GET", "/deposits/methods"), before + 1);
    QCOMPARE(d.last("/deposits/methods").target, API + "/deposits/methods?country=ZZ");
    QTRY_COMPARE(d.label(page, "location_label"), QStringLiteral("📍 ZZ  "));
    QCOMPARE(page->selected_country(), QStringLiteral("ZZ"));
    // The rebuilt picker shows the chosen row, and nothing is ticked.
    QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("country_picker"))->currentText(), QStringLiteral("🌍 Autre pays"));
    QCOMPARE(page->selected_method(), QString());
}

void TestDepositPage::methods_reply_is_judged_by_success_alone_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("console");
    // The status is ignored here: a 500 whose body says success is used, while a 200 without
    // success is refused.
    QTest::newRow("500 with success") << FakeReply::json(methods_reply(), 500) << true << "";
    QTest::newRow("200 without success")
        << FakeReply::json(QJsonObject{{"success", false}, {"message", "Down for maintenance"}}) << false
        << "Failed to load deposit methods: Down for maintenance";
    QTest::newRow("no message") << FakeReply::json(QJsonObject{{"success", false}}) << false
                                << "Failed to load deposit methods: Unknown error";
    // Only the start of the line is given, as the rest is the JSON parser's own wording. The test
    // looks for it with any_contains.
    QTest::newRow("not JSON") << FakeReply::text("<html>oops</html>") << false << "Error parsing deposit methods JSON: ";
}

void TestDepositPage::methods_reply_is_judged_by_success_alone() {
    QFETCH(FakeReply, reply);
    QFETCH(bool, used);
    QFETCH(QString, console);
    Deposit d;
    d.answer("GET", "/deposits/methods", reply);
    // Has to exist before the page opens, or a line written during the first load could be missed.
    ConsoleCapture console_lines;
    // Deposit::open() is passed over because it waits for the choices, and in the refused rows the
    // page is still on its loading note.
    auto *page = qobject_cast<DepositPage *>(d.f.open(SCREEN));
    QVERIFY(page);
    // The two requests are the methods and the history, both sent as the page opens.
    QVERIFY(d.f.service.wait_for_requests(2));
    if (used) {
        QTRY_COMPARE(page->deposit_methods().size(), int(METHODS.size()));
    } else {
        QTRY_VERIFY(console_lines.any_contains(console));
        QCOMPARE(d.label(page, "methods_note"), QStringLiteral("Loading payment methods..."));
        QCOMPARE(page->deposit_methods().size(), 0);
    }
}

void TestDepositPage::signed_out_player_sees_a_note_and_nothing_is_sent() {
    // A bare AppFixture, because Deposit would sign a player in.
    AppFixture f;
    f.window->show();
    QWidget *page = f.open(SCREEN);
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("methods_note"))->text(), QStringLiteral("Please login first"));
    // Lets queued work run first; otherwise a request about to be sent would not be in the count
    // of 0 yet.
    QCoreApplication::processEvents();
    QCOMPARE(f.service.count("GET", API + "/deposits/methods"), 0);
}

void TestDepositPage::choices_show_their_lines() {
    Deposit d(methods_reply(), 1234.5);
    DepositPage *page = d.open();
    QVERIFY(page);
    QCOMPARE(d.choice(page, "withdraw_balance")->lines(), QStringLiteral("  💰 Withdraw Balance\n  Available: 1234.5 coins"));
    QCOMPARE(d.choice(page, "withdraw_balance")->accent(), QColor(255, 215, 64));
    QCOMPARE(d.choice(page, "bank_card")->lines(), QStringLiteral("  💳 BANK CARD\n  Range: 5 - 10000 coins"));
    // Crypto choices are framed in another colour than the others.
    QVERIFY(d.choice(page, "crypto_hash")->accent() != d.choice(page, "bank_card")->accent());
    QVERIFY(d.choice(page, "crypto_hash")->lines().startsWith(QStringLiteral("  🪙 CRYPTO HASH")));
    // With no methods, the transfer choice stays and a note says so.
    d.answer("GET", "/deposits/methods", FakeReply::json(methods_reply("HT", {})));
    // Asks again on the open page, so the full list has to be replaced by the empty one.
    page->load_deposit_methods();
    QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("no_methods_label")));
    QVERIFY(d.choice(page, "withdraw_balance"));
    QCOMPARE(page->findChildren<ChoiceCard *>(QStringLiteral("method_choice")).size(), 0);
}

void TestDepositPage::deposit_button_checks_in_order_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("error");
    QTest::newRow("blanks, nothing chosen") << "   " << "" << "Please enter an amount";
    // Two things are wrong in this row, the amount and the missing choice. The message shows that
    // the amount is checked first.
    QTest::newRow("zero before the method") << "0" << "" << "Amount must be greater than 0";
    QTest::newRow("negative") << "-5" << "bank_card" << "Amount must be greater than 0";
    // Text that is no number is treated like an amount of 0 and gets the same message.
    QTest::newRow("not a number") << "lots" << "bank_card" << "Amount must be greater than 0";
    QTest::newRow("nothing chosen") << "10" << "" << "Please select a deposit method";
}

void TestDepositPage::deposit_button_checks_in_order() {
    QFETCH(QString, amount);
    QFETCH(QString, choice);
    QFETCH(QString, error);
    Deposit d;
    DepositPage *page = d.open();
    QVERIFY(page);
    if (!choice.isEmpty())
        d.choice(page, choice)->click();
    // The whole log is counted, not one path, so a refused press may not send a request of any
    // kind.
    const int before = d.f.service.log().size();
    d.press(page, amount);
    QCOMPARE(d.dialog_text("error_dialog"), error);
    QCOMPARE(d.dialog("error_dialog")->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(d.f.service.log().size(), before);
}

void TestDepositPage::transfer_of_the_whole_balance_reaches_the_session_file() {
    Deposit d(methods_reply(), 25.0);
    // The full 25 coins move: the real balance goes from 25 to 0 and the played one from 10 to 35.
    d.answer("POST", "/deposits/transfer",
                      FakeReply::json(QJsonObject{{"success", true}, {"amount", 25}, {"new_real_balance", 0},
                                                  {"new_played_balance", 35}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "withdraw_balance")->click();
    QCOMPARE(page->selected_method(), QStringLiteral("withdraw_balance"));
    d.press(page, QStringLiteral("25"));
    // Read straight after the click, before the event loop has run again, so the reply cannot have
    // been handled yet and the button must still show its busy text.
    QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->text(), QStringLiteral("Processing..."));
    QCOMPARE(d.dialog_text("success_dialog"), QStringLiteral("Transfer successful! 25 coins moved to played balance."));
    QCOMPARE(d.last("/deposits/transfer").json().value("amount").toDouble(), 25.0);
    QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->text(), QStringLiteral("Deposit"));
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->isEnabled());
    // The session, in memory and in its file, holds the new balances.
    QCOMPARE(d.f.session->get_user()->value("real_balance").toDouble(), 0.0);
    // A second session object over the same folder and with the same pass phrase reads what is on
    // disk. Asking the live session alone would not show that the balances had been saved.
    GlobalSession reread(d.f.data.path(),
                         GlobalSession::session_pass_phrase(d.f.device.unique_id(), d.f.device.app_name(),
                                                            QStringLiteral("rulotov")));
    QVERIFY(reread.load_session());
    QCOMPARE(reread.get_user()->value("real_balance").toDouble(), 0.0);
    QCOMPARE(reread.get_user()->value("played_balance").toDouble(), 35.0);
    // The list is rebuilt with the new balance and nothing chosen; the
    // amount is emptied and the history reloaded.
    QTRY_COMPARE(d.choice(page, "withdraw_balance")->lines(), QStringLiteral("  💰 Withdraw Balance\n  Available: 0 coins"));
    QCOMPARE(page->selected_method(), QString());
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("amount_field"))->text(), QString());
    // One request came from opening the page, the second from the finished transfer.
    QTRY_COMPARE(d.count("GET", "/deposits/list"), 2);
    // OK leads home.
    d.dialog("success_dialog")->buttons().first()->click();
    QTRY_COMPARE(d.f.current_screen_id(), QStringLiteral("screen/homePage"));
}

void TestDepositPage::transfer_above_the_balance_is_refused_without_a_request() {
    Deposit d(methods_reply(), 12.5);
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "withdraw_balance")->click();
    // One hundredth above the balance of 12.5, so the page itself must refuse it.
    d.press(page, QStringLiteral("12.51"));
    QCOMPARE(d.dialog_text("error_dialog"), QStringLiteral("Insufficient withdraw balance. Available: 12.5 coins"));
    QCOMPARE(d.count("POST", "/deposits/transfer"), 0);
    // A refusal by the service shows its message and changes nothing.
    d.dialog("error_dialog")->close();
    // From here the amount equals the balance exactly. The page lets it through and the refusal
    // comes from the service, whose text is shown in place of the page's own.
    d.answer("POST", "/deposits/transfer",
                      FakeReply::json(QJsonObject{{"success", false}, {"message", "Insufficient withdraw balance. Available: 3 coins"}}));
    d.press(page, QStringLiteral("12.5"));
    QCOMPARE(d.dialog_text("error_dialog"), QStringLiteral("Insufficient withdraw balance. Available: 3 coins"));
    QCOMPARE(d.f.session->get_user()->value("real_balance").toDouble(), 12.5);
}

void TestDepositPage::external_deposit_opens_the_payment_page() {
    Deposit d;
    d.answer("POST", "/deposits/request",
                      FakeReply::json(QJsonObject{{"success", true}, {"message", "Deposit request created"},
                                                  {"reference_id", "DEP-7"},
                                                  {"payment_url", "http://127.0.0.1:9/pay/abc"}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "bank_card")->click();
    d.press(page, QStringLiteral("25"));
    QCOMPARE(d.dialog_text("success_dialog"),
             QStringLiteral("Payment page opened in browser. Complete the payment and come back to verify."));
    // The fixture keeps the addresses the page asked to open, so the test can check the exact one.
    QCOMPARE(d.f.urls.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/pay/abc"))});
    const QJsonObject sent = d.last("/deposits/request").json();
    // The country is empty although the methods reply said "HT": what is sent is the country
    // picked by the player, and nothing was picked.
    QCOMPARE(sent, (QJsonObject{{"method_name", "bank_card"}, {"amount", 25}, {"country", ""}}));
    // The choice is cleared, the amount emptied and the history reloaded;
    // the balances wait for the service.
    QCOMPARE(page->selected_method(), QString());
    QVERIFY(!d.choice(page, "bank_card")->isChecked());
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("amount_field"))->text(), QString());
    QTRY_COMPARE(d.count("GET", "/deposits/list"), 2);
    QCOMPARE(d.f.session->get_user()->value("played_balance").toDouble(), 10.0);

    // A page that is not a web address is not opened, nor claimed to be.
    d.dialog("success_dialog")->close();
    // A successful reply is not enough: its file: address must lead to the error dialog. The list
    // of opened addresses still has one entry afterwards, the one from the first deposit.
    d.answer("POST", "/deposits/request",
                      FakeReply::json(QJsonObject{{"success", true}, {"payment_url", "file:///etc/passwd"}}));
    d.choice(page, "bank_card")->click();
    d.press(page, QStringLiteral("25"));
    QCOMPARE(d.dialog_text("error_dialog"), QStringLiteral("The payment page could not be opened"));
    QCOMPARE(d.f.urls.opened.size(), 1);
}

void TestDepositPage::history_items_data() {
    QTest::addColumn<QJsonObject>("deposit");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("date");
    QTest::newRow("failed") << QJsonObject{{"method_name", "bank_card"}, {"amount", 25}, {"status", "failed"},
                                           {"created_at", "2026-12-30T07:21:14Z"}}
                            << "💳 BANK_CARD" << "+25 💰" << "❌ Failed" << "🗓 2026-12-30";
    // A status the page has no wording for is made readable from the word itself: "below_minimum"
    // turns into "Below Minimum". The date keeps its day only, even a second before midnight.
    QTest::newRow("unknown word") << QJsonObject{{"method_name", "crypto_address"}, {"amount", 0}, {"status", "below_minimum"},
                                                 {"created_at", "2026-12-29T23:59:59Z"}}
                                  << "💳 CRYPTO_ADDRESS" << "+0 💰" << "🔄 Below Minimum" << "🗓 2026-12-29";
    // An empty record must still give a card: the method reads UNKNOWN, the amount 0, and the
    // status and the date only keep their signs.
    QTest::newRow("nothing known") << QJsonObject{} << "💳 UNKNOWN" << "+0 💰" << "🔄 " << "🗓 ";
}

void TestDepositPage::history_items() {
    QFETCH(QJsonObject, deposit);
    QFETCH(QString, method);
    QFETCH(QString, amount);
    QFETCH(QString, status);
    QFETCH(QString, date);
    Deposit d;
    d.answer("GET", "/deposits/list",
                      FakeReply::json(QJsonObject{{"success", true}, {"deposits", QJsonArray{deposit}}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    QWidget *card = nullptr;
    // The pointer is assigned inside the condition, so once the check passes it holds the card
    // just found.
    QTRY_VERIFY((card = page->findChild<QWidget *>(QStringLiteral("deposit_card"))));
    QCOMPARE(d.label(card, "method_label"), method);
    QCOMPARE(d.label(card, "amount_label"), amount);
    QCOMPARE(d.label(card, "status_label"), status);
    QCOMPARE(d.label(card, "date_label"), date);
    // A failing history request keeps what is shown.
    d.answer("GET", "/deposits/list", FakeReply::json(QJsonObject{{"success", false}}, 500));
    page->load_deposit_history();
    QTRY_COMPARE(d.count("GET", "/deposits/list"), 2);
    QTRY_COMPARE(d.f.service.open_connections(), 0);  // answered and read
    // The connection being closed does not mean the page has dealt with the failure, so pending
    // events run before the card is looked for.
    QCoreApplication::processEvents();
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("deposit_card")));
}

void TestDepositPage::personal_address_opens_on_tick_and_on_every_press() {
    QJsonArray methods = METHODS;
    // The blank in the name shows that it is encoded in the address, as "USDT%20personal".
    // toObject() returns a copy, so the changed record has to be put back into the array.
    QJsonObject spaced = methods[2].toObject();
    spaced["name"] = QStringLiteral("USDT personal");
    methods[2] = spaced;
    Deposit d(methods_reply("HT", methods));
    d.answer("GET", "/deposits/crypto/address",
                      FakeReply::json(QJsonObject{{"success", true}, {"address", "tovitest1abc"}, {"currency", "USDT"},
                                                  {"network", "TRC20-testnet"}, {"exchange_rate", 100},
                                                  {"minimum_crypto", 1}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    // The tick alone sends the request; the deposit button has not been pressed yet.
    d.choice(page, "USDT personal")->click();
    QTRY_COMPARE(d.count("GET", "/deposits/crypto/address"), 1);
    QCOMPARE(d.last("/deposits/crypto/address").target, API + "/deposits/crypto/address?method=USDT%20personal&country=");
    auto *dialog = d.overlay<CryptoAddressDialog>(page, "crypto_address_dialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->title_label()->text(), QStringLiteral("🪙 USDT · TRC20-testnet"));
    QCOMPARE(d.label(dialog, "rule_label"),
             QStringLiteral("Send only USDT on TRC20-testnet. Any amount is credited automatically: 1 USDT = 100 coins. "
                            "Minimum 1 USDT."));
    // Pressing the deposit button with no amount opens it again.
    d.press(page, QString());
    QTRY_COMPARE(d.count("GET", "/deposits/crypto/address"), 2);
    // The second dialog opens beside the first and does not replace it. `dialog` still points to
    // the first, which is the one used and closed below.
    QTRY_COMPARE(page->findChildren<CryptoAddressDialog *>().size(), 2);
    QVERIFY(!d.dialog("error_dialog"));
    // Copy puts the address on the clipboard and says so.
    auto *copy = dialog->findChild<QPushButton *>(QStringLiteral("copy_button"));
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("tovitest1abc"));
    QCOMPARE(copy->text(), QStringLiteral("✓"));
    // Closing removes it with its timer and reloads the history.
    const int lists = d.count("GET", "/deposits/list");
    dialog->close_button()->click();
    QTRY_COMPARE(page->findChildren<CryptoAddressDialog *>().size(), 1);
    QTRY_COMPARE(d.count("GET", "/deposits/list"), lists + 1);

    // A refusal shows the service's message.
    d.answer("GET", "/deposits/crypto/address",
                      FakeReply::json(QJsonObject{{"success", false}, {"message", "Not in your country"}}));
    // Calls the page directly with row 2, the personal address, so neither a tick nor the button
    // is involved in this last request.
    page->request_personal_address(page->deposit_methods()[2]);
    QCOMPARE(d.dialog_text("error_dialog"), QStringLiteral("Not in your country"));
}

void TestDepositPage::address_check_look_back_data() {
    QTest::addColumn<qint64>("seconds_before");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("reloads");
    const QString waiting = QStringLiteral("⏳ Waiting for your transfer (credited 1–3 min after confirmation)…");
    // A deposit completed shortly before the dialog opened still counts as the player's: 60 s
    // before is told, 180 s before is not and the waiting line stays. The limit lies somewhere
    // between the two.
    QTest::newRow("completed 60 s before") << 60LL << "completed" << "✅ +250 coins" << true;
    QTest::newRow("completed 180 s before") << 180LL << "completed" << waiting << false;
    // A pending deposit is shown as below the minimum, with its amount in crypto instead of coins,
    // and does not reload the history.
    QTest::newRow("pending, recent") << 10LL << "pending" << "⚠ 2.5 USDT: below the minimum, support will review it" << false;
}

void TestDepositPage::address_check_look_back() {
    QFETCH(qint64, seconds_before);
    QFETCH(QString, status);
    QFETCH(QString, line);
    QFETCH(bool, reloads);
    Deposit d;
    d.answer("GET", "/deposits/crypto/address",
                      FakeReply::json(QJsonObject{{"success", true}, {"address", "tovitest1abc"}, {"currency", "USDT"}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "crypto_address")->click();
    auto *dialog = d.overlay<CryptoAddressDialog>(page, "crypto_address_dialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->check_timer().interval(), 30'000);
    QVERIFY(dialog->check_timer().isActive());
    // Set only now because created_at is counted back from the moment this dialog opened, which is
    // unknown before then.
    d.answer("POST", "/deposits/crypto/check",
                      FakeReply::json(QJsonObject{{"deposits", QJsonArray{QJsonObject{
                                                      {"status", status}, {"amount", 250}, {"crypto_amount", 2.5},
                                                      {"created_at", utc(dialog->opened_at() - seconds_before)}}}}}));
    const int lists = d.count("GET", "/deposits/list");
    dialog->findChild<QPushButton *>(QStringLiteral("check_button"))->click();
    QTRY_COMPARE(d.count("POST", "/deposits/crypto/check"), 1);
    // The check names neither an address nor a method; its body is an empty object.
    QCOMPARE(d.last("/deposits/crypto/check").body, QByteArray("{}"));
    QTRY_COMPARE(dialog->status_label()->text(), line);
    if (reloads)
        QTRY_COMPARE(d.count("GET", "/deposits/list"), lists + 1);
    // The timer checks as well; the dialog stays open.
    dialog->check_timer().setInterval(1);
    // The button was clicked once, so a second check can only come from the timer. Cutting its
    // interval from 30 s to 1 ms spares the test the wait.
    QTRY_VERIFY(d.count("POST", "/deposits/crypto/check") >= 2);
    QVERIFY(dialog->isVisible());
}

void TestDepositPage::payment_dialog_defaults_and_verification() {
    Deposit d;
    // The reply leaves out the currency, the network and the time allowed, so the title and the
    // hint checked below must come from the dialog's defaults: USDT, TRC20 and 60 minutes.
    d.answer("POST", "/deposits/crypto/intent",
                      FakeReply::json(QJsonObject{{"success", true}, {"pay_amount", "2.500137"},
                                                  {"wallet_address", "tovitest1shared"}, {"reference_id", "INT-1"},
                                                  {"coins", 250}}));
    d.answer("POST", "/deposits/verify", FakeReply::json(QJsonObject{{"success", true}, {"status", "failed"}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "crypto_exact")->click();
    d.press(page, QStringLiteral("250"));
    // Read before any event has run: the button is off while the intent is on its way, and on
    // again once the dialog is up.
    QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->isEnabled());
    auto *dialog = d.overlay<CryptoPaymentDialog>(page, "crypto_payment_dialog");
    QVERIFY(dialog);
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->isEnabled());
    QCOMPARE(d.last("/deposits/crypto/intent").json(),
             (QJsonObject{{"method_name", "crypto_exact"}, {"amount", 250}, {"country", ""}}));
    QCOMPARE(dialog->title_label()->text(), QStringLiteral("🪙 USDT (TRC20)"));
    QVERIFY(d.label(dialog, "hint_label").endsWith(QStringLiteral("Valable 60 min.")));
    // The amount to pay is shown exactly as the service wrote it. All six decimals have to
    // survive, so it must not be rounded.
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("amount_field"))->text(), QStringLiteral("2.500137"));
    QCOMPARE(dialog->verify_timer().interval(), 20'000);

    // "failed": told, kept open, still verifying.
    dialog->findChild<QPushButton *>(QStringLiteral("verify_button"))->click();
    QTRY_COMPARE(dialog->status_label()->text(), QStringLiteral("❌ Délai expiré. Si tu as payé, contacte le support."));
    QCOMPARE(d.last("/deposits/verify").json(), (QJsonObject{{"reference_id", "INT-1"}}));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->verify_timer().isActive());
    dialog->verify_timer().setInterval(1);
    // From here the timer verifies every millisecond, so the answers set below are picked up
    // without another press.
    QTRY_VERIFY(d.count("POST", "/deposits/verify") >= 2);
    // Another word: not seen yet.
    d.answer("POST", "/deposits/verify", FakeReply::json(QJsonObject{{"status", "waiting"}}));
    QTRY_COMPARE(dialog->status_label()->text(), QStringLiteral("⏳ Pas encore reçu — vérification automatique en cours…"));
    // "completed" closes it and tells the player; OK leads home.
    QPointer<CryptoPaymentDialog> watched(dialog);
    d.answer("POST", "/deposits/verify",
                      FakeReply::json(QJsonObject{{"success", true}, {"status", "completed"}, {"amount", 250}}));
    QCOMPARE(d.dialog_text("success_dialog"), QStringLiteral("✅ Paiement confirmé ! 250 coins ajoutés."));
    // The QPointer turns null when the dialog is deleted, so this waits for it to be really gone
    // and not just hidden.
    QTRY_VERIFY(!watched);
    d.dialog("success_dialog")->buttons().first()->click();
    QTRY_COMPARE(d.f.current_screen_id(), QStringLiteral("screen/homePage"));
}

void TestDepositPage::payment_dialog_reads_alike_in_every_language_data() { add_other_language_rows(); }

// The payment is told in French whatever the player's language: the whole
// dialog, and its line once the payment has expired, read as on an English
// device.
void TestDepositPage::payment_dialog_reads_alike_in_every_language() {
    QFETCH(QString, locale);
    // Plays the whole payment on a device of the given language and returns the texts seen. Each
    // call has its own Deposit, so the two runs share nothing. A step that fails returns a list of
    // one line naming it, which the comparison then prints.
    const auto look = [](const QString &device) {
        Deposit d(methods_reply(), 25.0, device);
        d.answer("POST", "/deposits/crypto/intent",
                 FakeReply::json(QJsonObject{{"success", true}, {"pay_amount", "2.500137"},
                                             {"wallet_address", "tovitest1shared"}, {"reference_id", "INT-1"},
                                             {"coins", 250}}));
        d.answer("POST", "/deposits/verify", FakeReply::json(QJsonObject{{"success", true}, {"status", "failed"}}));
        DepositPage *page = d.open();
        if (!page)
            return QStringList{QStringLiteral("no page")};
        d.choice(page, "crypto_exact")->click();
        d.press(page, QStringLiteral("250"));
        auto *dialog = d.overlay<CryptoPaymentDialog>(page, "crypto_payment_dialog");
        if (!dialog)
            return QStringList{QStringLiteral("no dialog")};
        QStringList seen = shown_texts(dialog);
        const QString waiting = dialog->status_label()->text();
        dialog->findChild<QPushButton *>(QStringLiteral("verify_button"))->click();
        // The expired line is recognised only by differing from the waiting one, whatever its
        // wording. The wait is longer than elsewhere, up to 20 s.
        if (!QTest::qWaitFor([&] { return dialog->status_label()->text() != waiting; }, 20000))
            return QStringList{QStringLiteral("no answer")};
        seen << dialog->status_label()->text();
        // An unknown translation key adds a line of its own, so a language with keys missing that
        // English has cannot compare equal.
        if (!d.f.translations->unknown_keys().isEmpty())
            seen << QStringLiteral("unknown keys: ") + d.f.translations->unknown_keys().join(QLatin1Char(' '));
        return seen;
    };
    const QStringList in_english = look(QStringLiteral("en_US"));
    // Failed runs return a single line. Without this check, two runs that failed in the same way
    // would be equal and the test would pass.
    QVERIFY2(in_english.size() > 4, qPrintable(in_english.join(QLatin1Char('\n'))));
    QCOMPARE(look(locale), in_english);
}

// A press while the timer's verification is on its way: both come back
// "completed", and the player is told once.
void TestDepositPage::payment_confirmed_by_two_verifications_is_told_once() {
    Deposit d;
    d.answer("POST", "/deposits/crypto/intent",
             FakeReply::json(QJsonObject{{"success", true}, {"pay_amount", "1.000001"}, {"reference_id", "INT-3"}}));
    // A held reply keeps its request open until release() is called, which lets both verifications
    // be under way at once.
    d.answer("POST", "/deposits/verify", FakeReply::held());
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "crypto_exact")->click();
    d.press(page, QStringLiteral("100"));
    auto *dialog = d.overlay<CryptoPaymentDialog>(page, "crypto_payment_dialog");
    QVERIFY(dialog);
    QPointer<CryptoPaymentDialog> watched(dialog);
    dialog->verify();
    dialog->findChild<QPushButton *>(QStringLiteral("verify_button"))->click();
    // Both requests must have reached the service before either is answered; otherwise the first
    // could close the dialog before the second was sent.
    QTRY_COMPARE(d.f.service.held_count(), 2);
    // release() goes by a request's index in the log, so the indexes of the two verifications are
    // gathered first.
    QList<int> held;
    for (const FakeRequest &request : d.f.service.log())
        if (request.path() == API + "/deposits/verify")
            held << request.index;
    QCOMPARE(held.size(), 2);
    const FakeReply completed =
        FakeReply::json(QJsonObject{{"success", true}, {"status", "completed"}, {"amount", 100}});
    for (int index : held)
        d.f.service.release(index, completed);
    QCOMPARE(d.dialog_text("success_dialog"), QStringLiteral("✅ Paiement confirmé ! 100 coins ajoutés."));
    QTRY_VERIFY(!watched);
    // Waits until both connections have closed, then lets pending events run, so a second message
    // would be on screen by the time the boxes are counted.
    QTRY_COMPARE(d.f.service.open_connections(), 0);
    QCoreApplication::processEvents();
    int told = 0;
    for (QMessageBox *box : d.f.window->findChildren<QMessageBox *>(QStringLiteral("success_dialog")))
        told += box->isVisible() ? 1 : 0;
    QCOMPARE(told, 1);
}

void TestDepositPage::hash_dialog_amount_and_length() {
    Deposit d;
    d.answer("POST", "/deposits/crypto",
                      FakeReply::json(QJsonObject{{"success", true}, {"message", "Crypto deposit submitted for review"}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    d.choice(page, "crypto_hash")->click();
    d.press(page, QStringLiteral("250"));
    auto *dialog = d.overlay<CryptoHashDialog>(page, "crypto_hash_dialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->title_label()->text(), QStringLiteral("🪙 CRYPTO HASH"));
    // At a rate of 100, 250 coins come to 250 / 100 = 2.5 USDT.
    QCOMPARE(d.label(dialog, "send_label"), QStringLiteral("Send 2.5 USDT on TRC20-testnet to:\n(250 coins)"));
    QCOMPARE(d.label(dialog, "instructions_label"), QStringLiteral("Test network only."));
    // 63 characters: refused in place.
    dialog->hash_field()->setText(QString(63, QLatin1Char('a')));
    dialog->findChild<QPushButton *>(QStringLiteral("submit_button"))->click();
    // The refusal is told in the field itself: it is emptied so that its placeholder, now holding
    // the message, can be seen.
    QCOMPARE(dialog->hash_field()->text(), QString());
    QCOMPARE(dialog->hash_field()->placeholderText(), QStringLiteral("Paste the full transaction hash"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(d.count("POST", "/deposits/crypto"), 0);
    // 64 of any kind, with blanks around: sent trimmed, the dialog gone.
    const QString hash = QStringLiteral("é#") + QString(62, QLatin1Char('x'));
    // The hash is 2 + 62 = 64 characters and the three blanks make the field 67 long. What is sent
    // must be the 64 alone. The pointer tells when the dialog has been deleted.
    QPointer<CryptoHashDialog> watched(dialog);
    dialog->hash_field()->setText(QStringLiteral("  ") + hash + QStringLiteral(" "));
    dialog->findChild<QPushButton *>(QStringLiteral("submit_button"))->click();
    QTRY_VERIFY(!watched);
    QCOMPARE(d.dialog_text("success_dialog"), QStringLiteral("Crypto deposit submitted for review"));
    QCOMPARE(d.last("/deposits/crypto").json(),
             (QJsonObject{{"method_name", "crypto_hash"}, {"amount", 250}, {"tx_hash", hash}, {"country", ""}}));
    QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("amount_field"))->text(), QString());

    // With no rate, the currency alone; closing sends nothing.
    QJsonObject no_rate = METHODS[4].toObject();
    no_rate.remove("exchange_rate");
    // Opens the dialog directly from a changed record, so the page's own list of methods stays as
    // it was.
    page->show_crypto_dialog(DepositMethod::from_json(no_rate), 250);
    auto *second = d.overlay<CryptoHashDialog>(page, "crypto_hash_dialog");
    QCOMPARE(d.label(second, "send_label"), QStringLiteral("Send USDT on TRC20-testnet to:\n(250 coins)"));
    second->close_button()->click();
    QCoreApplication::processEvents();
    // The 1 is the submission made earlier in this test; closing the second dialog has added none.
    QCOMPARE(d.count("POST", "/deposits/crypto"), 1);
}

void TestDepositPage::late_replies_change_nothing_data() {
    QTest::addColumn<QString>("owner");  // what goes away while its request is held
    // Each value names the owner to delete and the request held for it, parted by a colon. The
    // test compares the whole string, and its last branch takes whatever the others do not match,
    // so a new row needs its own branch.
    QTest::newRow("screen, methods") << "screen:methods";
    QTest::newRow("screen, transfer") << "screen:transfer";
    QTest::newRow("screen, intent") << "screen:intent";
    QTest::newRow("address dialog, check") << "address:check";
    QTest::newRow("payment dialog, verify") << "payment:verify";
}

void TestDepositPage::late_replies_change_nothing() {
    QFETCH(QString, owner);
    Deposit d;
    // Good answers that let both dialogs open. The branches below hold back only the one request
    // they are about, and the intent branch replaces its answer with a held one.
    d.answer("GET", "/deposits/crypto/address",
                      FakeReply::json(QJsonObject{{"success", true}, {"address", "tovitest1abc"}}));
    d.answer("POST", "/deposits/crypto/intent",
                      FakeReply::json(QJsonObject{{"success", true}, {"pay_amount", "1.000001"}, {"reference_id", "INT-2"}}));
    DepositPage *page = d.open();
    QVERIFY(page);
    QPointer<QWidget> gone;
    QByteArray held;
    if (owner == QLatin1String("screen:methods")) {
        held = "/deposits/methods";
        d.answer("GET", held, FakeReply::held());
        page->load_deposit_methods();
        gone = page;
    } else if (owner == QLatin1String("screen:transfer")) {
        held = "/deposits/transfer";
        d.answer("POST", held, FakeReply::held());
        d.choice(page, "withdraw_balance")->click();
        d.press(page, QStringLiteral("5"));
        gone = page;
    } else if (owner == QLatin1String("screen:intent")) {
        held = "/deposits/crypto/intent";
        d.answer("POST", held, FakeReply::held());
        d.choice(page, "crypto_exact")->click();
        d.press(page, QStringLiteral("100"));
        gone = page;
    } else if (owner == QLatin1String("address:check")) {
        held = "/deposits/crypto/check";
        d.answer("POST", held, FakeReply::held());
        d.choice(page, "crypto_address")->click();
        auto *dialog = d.overlay<CryptoAddressDialog>(page, "crypto_address_dialog");
        QVERIFY(dialog);
        dialog->check();
        gone = dialog;
    } else {
        held = "/deposits/verify";
        d.answer("POST", held, FakeReply::held());
        // Goes straight to the intent for row 3, the exact payment, without the amount field or
        // the button.
        page->request_crypto_intent(page->deposit_methods()[3], 100);
        auto *dialog = d.overlay<CryptoPaymentDialog>(page, "crypto_payment_dialog");
        QVERIFY(dialog);
        dialog->verify();
        gone = dialog;
    }
    // The request must have reached the service before its owner is deleted, or there would be no
    // late reply to test.
    QTRY_COMPARE(d.f.service.held_count(), 1);
    const int held_index = d.f.service.log().last().index;
    // Has to be worked out before the delete: afterwards `gone` is null and would not equal the
    // page.
    const bool screen_goes = gone == page;
    delete gone.data();
    QVERIFY(!gone);
    // One answer with the fields of several replies: the new balances for the transfer, pay_amount
    // for the intent, the deposits for the check and the status for the verification. Whichever
    // handler still ran would find what it needs to change something.
    const QJsonObject answer{{"success", true}, {"status", "completed"}, {"amount", 100}, {"new_real_balance", 0},
                             {"new_played_balance", 99}, {"pay_amount", "1.000001"},
                             {"deposits", QJsonArray{QJsonObject{{"status", "completed"}, {"amount", 5},
                                                                 {"created_at", utc(QDateTime::currentSecsSinceEpoch())}}}}};
    d.f.service.release(held_index, FakeReply::json(answer));
    // The request went with its owner: its connection closes, and whatever
    // the service still sends is read by nobody.
    QTRY_COMPARE(d.f.service.open_connections(), 0);
    QCoreApplication::processEvents();
    // Nothing was shown, and the player's record is as it was.
    QVERIFY(!d.dialog("success_dialog"));
    QVERIFY(!d.dialog("error_dialog"));
    // The transfer's reply would have set this to 0, so 25 shows it was not applied.
    QCOMPARE(d.f.session->get_user()->value("real_balance").toDouble(), 25.0);
    if (!screen_goes)
        QCOMPARE(page->findChildren<OverlayDialog *>().size(), 0);
}

void TestDepositPage::pictures() {
    const QJsonArray history{
        QJsonObject{{"method_name", "bank_card"}, {"amount", 25}, {"status", "completed"}, {"created_at", "2026-12-30T07:21:14Z"}},
        QJsonObject{{"method_name", "crypto_exact"}, {"amount", 250}, {"status", "pending"}, {"created_at", "2026-12-29T18:02:40Z"}},
        QJsonObject{{"method_name", "mobile_wallet"}, {"amount", 12.5}, {"status", "failed"}, {"created_at", "2026-12-28T09:15:00Z"}},
        QJsonObject{{"method_name", "crypto_address"}, {"amount", 0}, {"status", "below_minimum"}, {"created_at", "2026-12-27T11:40:03Z"}},
    };
    Deposit d(methods_reply(), 9842.5);
    d.answer("GET", "/deposits/list", FakeReply::json(QJsonObject{{"success", true}, {"deposits", history}}));
    d.answer("GET", "/deposits/crypto/address",
                      FakeReply::json(QJsonObject{{"success", true}, {"address", "tovitest13f9a0c2b71d84e56a90b3c7d12e4f5a6b8c9d0e1"},
                                                  {"currency", "USDT"}, {"network", "TRC20-testnet"}, {"exchange_rate", 100},
                                                  {"minimum_crypto", 1}}));
    d.answer("POST", "/deposits/crypto/intent",
                      FakeReply::json(QJsonObject{{"success", true}, {"pay_amount", "2.504169"},
                                                  {"wallet_address", "tovitest1a4c9e0b7d2f5a8c1e3b6d9f0a2c4e6b8d0f1a3c5"},
                                                  {"currency", "USDT"}, {"network", "TRC20-testnet"},
                                                  {"reference_id", "INT-7Q2M"}, {"coins", 250}, {"expires_in_minutes", 30}}));
    // The variable holds width and height parted by an x: "360x640" is cut into 360 and 640. A
    // text without an x would give a height of 0. When it is not set, the pictures are 720 by
    // 1280.
    const QSize size = qEnvironmentVariableIsSet("TOVI_PICTURE_SIZE")
                           ? QSize(qEnvironmentVariable("TOVI_PICTURE_SIZE").section('x', 0, 0).toInt(),
                                   qEnvironmentVariable("TOVI_PICTURE_SIZE").section('x', 1, 1).toInt())
                           : QSize(720, 1280);
    // The window gets its size before the page opens, so the page is laid out for it from the
    // start.
    d.f.window->resize(size);
    DepositPage *page = d.open();
    QVERIFY(page);
    QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("deposit_card")));
    QTRY_VERIFY(!page->graphicsEffect());  // the entrance is over
    page->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(QStringLiteral("250"));
    // setChecked() shows the tick without sending clicked(), so only what follows from the tick
    // itself can happen.
    d.choice(page, "bank_card")->setChecked(true);
    // Pending events run first so that the layout is up to date in the picture. A failed QCOMPARE
    // returns from this lambda only: the test is marked as failed but goes on to the next picture.
    // The size is compared in device pixels, so it holds at a display scale of 1.
    auto keep = [&](const QString &name) {
        QCoreApplication::processEvents();
        const QImage image = d.f.window->grab().toImage();
        QCOMPARE(image.size(), size);
        keep_screen_picture(image, name);
    };
    keep(QStringLiteral("deposit_page.png"));

    d.choice(page, "crypto_address")->click();
    auto *address = d.overlay<CryptoAddressDialog>(page, "crypto_address_dialog");
    QVERIFY(address);
    keep(QStringLiteral("deposit_crypto_address.png"));
    // Each dialog is closed before the next one opens, so it does not show up in the next picture.
    address->close_button()->click();

    page->request_crypto_intent(page->deposit_methods()[3], 250);
    auto *payment = d.overlay<CryptoPaymentDialog>(page, "crypto_payment_dialog");
    QVERIFY(payment);
    keep(QStringLiteral("deposit_crypto_payment.png"));
    payment->close_button()->click();

    // This dialog is made from the method record and the amount alone, so unlike the other two it
    // needs no answer set beforehand.
    page->show_crypto_dialog(page->deposit_methods()[4], 250);
    auto *hash = d.overlay<CryptoHashDialog>(page, "crypto_hash_dialog");
    QVERIFY(hash);
    keep(QStringLiteral("deposit_crypto_hash.png"));
}

QTEST_MAIN(TestDepositPage)
#include "test_deposit_page.moc"
