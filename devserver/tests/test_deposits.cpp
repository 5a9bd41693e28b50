/*
 * Exercises the deposit side of the development service over HTTP: method lists, transfers, hosted
 * payment pages, crypto arrivals and the command that reports an arrival. A typical test starts
 * its own service fixture, registers players, opens a deposit by request, and then completes it
 * through a page form or a simulated arrival. It then checks balances in cents, the stored status
 * and the books. Refusals are checked as carefully as successes, since a repeated, late or
 * malformed payment must leave the balances unchanged.
 */
#include "service_fixture.h"

#include "database.h"
#include "deposits.h"
#include "dev_command.h"
#include "ledger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

using namespace devserver;
using namespace devserver::testing;

namespace {

// Accepts only whole seconds and a literal Z, as in 2024-05-01T09:30:00Z. The anchors reject a
// fraction of a second or a numeric offset, so a change in the date format sent to clients fails
// here.
const QRegularExpression UTC_DATE(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));

// Gives a player withdrawable money straight through the ledger, from the external pocket, so that
// the money counts as brought in from outside. The kind is "deposit", but the text "Test winnings"
// keeps it out of ledger_deposit_cents, which looks for descriptions starting with "Deposit ".
void give_real(ServiceFixture &f, qint64 user_id, qint64 cents) {
    Transaction transaction(f.service().database());
    f.service().ledger().move(Pocket::external(), Pocket::real(user_id), cents, QStringLiteral("deposit"),
                              0, QStringLiteral("Test winnings"));
    transaction.commit();
}

// Reports a crypto payment to the deposit code directly, without HTTP. The destination may be a
// personal address, the shared wallet or an intent's reference; tx is left out for an arrival
// without a hash. It commits whatever the reply says, because some arrivals, such as one below the
// minimum, are recorded without being credited.
QJsonObject arrive(ServiceFixture &f, const QString &to, const QString &amount, const QString &tx = {}) {
    Transaction transaction(f.service().database());
    const QJsonObject reply = f.service().deposits().crypto_arrive(to, amount, tx);
    transaction.commit();
    return reply;
}

// An unknown name yields an empty object, whose fields read as empty text, false or 0. Callers
// should therefore first check a field that must have a value, or a missing method could pass the
// checks that expect false.
QJsonObject method_named(const QJsonArray &methods, const QString &name) {
    for (const QJsonValue &method : methods)
        if (method.toObject().value("name").toString() == name)
            return method.toObject();
    return {};
}

// Keeps the order of the reply, so comparing the result with a list also checks the order in which
// methods are offered.
QStringList names_of(const QJsonArray &methods) {
    QStringList names;
    for (const QJsonValue &method : methods)
        names << method.toObject().value("name").toString();
    return names;
}

// The form actions of a payment page, in page order.
QStringList form_actions(const QByteArray &page) {
    QStringList actions;
    // Matches only when the method attribute comes directly before the action, so a change in the
    // page's markup shows up as an empty list. Being static, the expression is built once for all
    // calls.
    static const QRegularExpression form(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\""));
    auto it = form.globalMatch(QString::fromUtf8(page));
    while (it.hasNext())
        actions << it.next().captured(1);
    return actions;
}

// SUM over no rows is NULL in SQL; COALESCE turns that into 0, so the total can be compared even
// when nothing was completed.
qint64 completed_deposit_cents(ServiceFixture &f) {
    return f.service().database()
        .scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM deposits WHERE status = 'completed'")
        .toLongLong();
}

// Counts the playable side of the ledger only, so that one movement between two pockets is not
// added up from both ends. Tests compare this total with completed_deposit_cents: a deposit marked
// completed without its ledger entry, or credited twice, makes the two differ.
qint64 ledger_deposit_cents(ServiceFixture &f) {
    return f.service().database()
        .scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM ledger WHERE kind = 'deposit' AND "
                "account = 'played' AND description LIKE 'Deposit %'")
        .toLongLong();
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it supplies the rows for the slot of the same name without the suffix, which then runs once per
// row. No state is kept in the class, so the tests do not depend on their order.
class TestDeposits : public QObject {
    Q_OBJECT
private slots:
    void methods_per_country_data();
    void methods_per_country();
    void crypto_methods_say_which_flow_and_test_network();
    void bad_country_is_refused();
    void transfer_data();
    void transfer();
    void concurrent_transfers_never_overdraw();
    void external_deposit_is_paid_once();
    void cancelled_page_pays_nothing();
    void waiting_page_expires();
    void external_refusals_data();
    void external_refusals();
    void payment_page_escapes_what_it_shows();
    void unknown_page_is_not_found();
    void personal_address_is_derived_from_the_secret();
    void personal_address_arrivals();
    void intent_is_identified_by_its_decimals();
    void intent_expires_and_a_late_payment_waits_for_review();
    void submitted_hash_is_credited_once();
    void one_hash_whatever_the_flow();
    void endpoints_refuse_missing_tokens_data();
    void endpoints_refuse_missing_tokens();
    void foreign_references_are_not_found();
    void malformed_bodies_are_4xx_data();
    void malformed_bodies_are_4xx();
    void simulation_endpoint_only_when_asked_for();
    void arrival_command_on_a_database_file();
    void arrival_command_reaches_a_running_service();
};

// A non-empty query decides the country, otherwise the account's country does. "Haiti" with
// ?country=US therefore gives US and no mobile_wallet, while "Chile" with an empty ?country= still
// gives CL. An account country that cannot be resolved gives an empty code and the list used
// elsewhere, not an error.
void TestDeposits::methods_per_country_data() {
    QTest::addColumn<QString>("account_country");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("decided");
    QTest::addColumn<QStringList>("names");
    // The crypto methods are in every expected list, and after the local ones; only mobile_wallet
    // depends on the country.
    const QStringList crypto{"crypto_address", "crypto_exact", "crypto_hash"};
    const QStringList local = QStringList{"mobile_wallet", "bank_card"} + crypto;
    const QStringList elsewhere = QStringList{"bank_card"} + crypto;
    QTest::newRow("account in Haiti, no query") << "Haiti" << "" << "HT" << local;
    QTest::newRow("query wins over the account") << "Haiti" << "?country=US" << "US" << elsewhere;
    QTest::newRow("Dominican Republic") << "France" << "?country=DO" << "DO" << local;
    QTest::newRow("lower-case code") << "France" << "?country=ht" << "HT" << local;
    // ZZ has the form of a country code and is accepted as it stands. Only malformed codes are
    // refused, which bad_country_is_refused covers.
    QTest::newRow("other country") << "Haiti" << "?country=ZZ" << "ZZ" << elsewhere;
    QTest::newRow("empty query is automatic") << "Chile" << "?country=" << "CL" << elsewhere;
    QTest::newRow("unknown account country") << "Atlantis" << "" << "" << elsewhere;
}

void TestDeposits::methods_per_country() {
    QFETCH(QString, account_country);
    QFETCH(QString, query);
    QFETCH(QString, decided);
    QFETCH(QStringList, names);
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("m@tovi.test"), 0, &id);
    // Blanks the stored code along with setting the name, so the code in the reply must come from
    // the query or be worked out from the country's name.
    f.service().database().run("UPDATE users SET country = ?, country_code = '' WHERE id = ?",
                               {account_country, id});
    const Reply reply = f.get(QStringLiteral("/deposits/methods") + query, token);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.success());
    QCOMPARE(reply.json["country"].toString(), decided);
    QCOMPARE(names_of(reply.json["methods"].toArray()), names);
}

void TestDeposits::crypto_methods_say_which_flow_and_test_network() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("c@tovi.test"), 0);
    const QJsonArray methods = f.get(QStringLiteral("/deposits/methods"), token).json["methods"].toArray();
    // The flags that tell a client which of the three crypto flows a method uses: whether the
    // player gets an address of their own, whether an arrival confirms by itself, and whether
    // there is a shared wallet to show.
    struct Expected {
        const char *name;
        bool personal;
        bool auto_confirm;
        bool has_wallet;
    };
    for (const Expected &e : {Expected{"crypto_address", true, true, false},
                              Expected{"crypto_exact", false, true, true},
                              Expected{"crypto_hash", false, false, true}}) {
        const QJsonObject m = method_named(methods, QLatin1String(e.name));
        // Also guards the checks below: for a missing method the object is empty and this
        // comparison fails before any expected false can match by accident.
        QCOMPARE(m["method_type"].toString(), QStringLiteral("crypto"));
        QCOMPARE(m["personal_address"].toBool(), e.personal);
        QCOMPARE(m["auto_confirm"].toBool(), e.auto_confirm);
        // Tests for the presence of the key, not its value: crypto_address must leave the wallet
        // out altogether, because its address is fetched per player from another endpoint.
        QCOMPARE(m.contains("wallet_address"), e.has_wallet);
        QVERIFY(m["test_network"].toBool());
        QVERIFY(m["network"].toString().contains(QLatin1String("testnet")));
        QVERIFY(m["exchange_rate"].toDouble() > 0);
        if (e.has_wallet)
            QVERIFY(m["wallet_address"].toString().startsWith(QLatin1String("tovitest1")));
    }
    // The card method is the contrast: it must carry a usable range and must not be marked as
    // having a personal address.
    const QJsonObject card = method_named(methods, QStringLiteral("bank_card"));
    QVERIFY(card["minimum_deposit"].toDouble() > 0);
    QVERIFY(card["maximum_deposit"].toDouble() > card["minimum_deposit"].toDouble());
    QVERIFY(!card["personal_address"].toBool());
}

void TestDeposits::bad_country_is_refused() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("b@tovi.test"), 0);
    // One code with a digit, one with three letters, and one that decodes to a quote, a space and
    // "OR 1". Each must be refused as a bad request instead of falling back to the account's
    // country.
    for (const char *query : {"?country=H1", "?country=HTI", "?country=%27%20OR%201"}) {
        const Reply reply = f.get(QStringLiteral("/deposits/methods") + QLatin1String(query), token);
        QCOMPARE(reply.status, 400);
        QVERIFY(!reply.success());
    }
}

// Amounts are sent in coins and checked in cents: 10.5 coins are 1050 cents, which leaves 2500 -
// 1050 = 1450. A readable amount that cannot be moved gets status 200 with success false, while
// one that is not a valid amount of money gets 400. Every refused row keeps the full 2500.
void TestDeposits::transfer_data() {
    QTest::addColumn<QJsonValue>("amount");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("real_after");
    // The player holds 25 withdrawable and 3 playable coins.
    QTest::newRow("part") << QJsonValue(10.5) << 200 << true << 1450LL;
    QTest::newRow("exactly the balance") << QJsonValue(25) << 200 << true << 0LL;
    // One cent over the withdrawable balance. The player's 3 playable coins would cover it, so
    // this row also shows that they do not count towards a transfer.
    QTest::newRow("a hundredth above") << QJsonValue(25.01) << 200 << false << 2500LL;
    QTest::newRow("zero") << QJsonValue(0) << 200 << false << 2500LL;
    QTest::newRow("negative") << QJsonValue(-5) << 200 << false << 2500LL;
    // 1.005 coins would be 100.5 cents. It must be refused, not rounded, since balances are whole
    // cents.
    QTest::newRow("three decimals") << QJsonValue(1.005) << 400 << false << 2500LL;
    QTest::newRow("text") << QJsonValue("10") << 400 << false << 2500LL;
    // Far beyond what a 64-bit count of cents can hold, so it has to be turned away before any
    // conversion to an integer.
    QTest::newRow("huge") << QJsonValue(1e300) << 400 << false << 2500LL;
}

void TestDeposits::transfer() {
    QFETCH(QJsonValue, amount);
    QFETCH(int, status);
    QFETCH(bool, success);
    QFETCH(qint64, real_after);
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("t@tovi.test"), 300, &id);
    give_real(f, id, 2500);
    const Reply reply = f.post(QStringLiteral("/deposits/transfer"), {{"amount", amount}}, token);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.success(), success);
    QCOMPARE(f.real_cents(id), real_after);
    // What leaves one balance must reach the other. After the 10.5 transfer this is 300 + 2500 -
    // 1450 = 1350 cents, and after a refusal it is the original 300.
    QCOMPARE(f.played_cents(id), 300 + 2500 - real_after);
    if (success) {
        QCOMPARE(reply.json["new_real_balance"].toDouble(), real_after / 100.0);
        // Both balances together are always 2800 cents here, so the playable one is the rest,
        // turned back into coins: 1350 cents are reported as 13.5.
        QCOMPARE(reply.json["new_played_balance"].toDouble(), (2800 - real_after) / 100.0);
        QCOMPARE(reply.json["amount"].toDouble(), amount.toDouble());
    } else {
        QVERIFY(!reply.message().isEmpty());
    }
    // Holds for refused transfers too: moving money between a player's own pockets must not create
    // or lose any. An empty text from ledger_problems means that it found nothing to report.
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

void TestDeposits::concurrent_transfers_never_overdraw() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("race@tovi.test"), 0, &id);
    give_real(f, id, 1000);
    std::vector<QNetworkReply *> replies;
    // Sends all 24 requests before reading any reply, so that they overlap. Together they ask for
    // 36 coins while the player has 10.
    for (int i = 0; i < 24; ++i)
        replies.push_back(f.send("POST", QStringLiteral("/deposits/transfer"), {{"amount", 1.5}}, token));
    int accepted = 0;
    for (QNetworkReply *reply : replies) {
        // A reply may have finished while an earlier one was being waited for. Its signal will not
        // come again, so waiting for it then would run into the timeout.
        if (!reply->isFinished())
            QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
        const Reply r = ServiceFixture::read(reply);
        // A transfer refused for lack of money is still a 200, so the accepted ones have to be
        // counted by the success field.
        QCOMPARE(r.status, 200);
        accepted += r.success() ? 1 : 0;
    }
    // Six transfers of 150 cents use 900 of the 1000, and the remaining 100 cannot pay for a
    // seventh. More than six would mean that two requests had spent the same balance; fewer, that
    // one was refused without need.
    QCOMPARE(accepted, 6);
    QCOMPARE(f.real_cents(id), 100LL);
    QCOMPARE(f.played_cents(id), 900LL);
    QCOMPARE(f.ledger_problems(), QString());
}

void TestDeposits::external_deposit_is_paid_once() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("pay@tovi.test"), 0, &id);
    const Reply request = f.post(QStringLiteral("/deposits/request"),
                                 {{"method_name", "bank_card"}, {"amount", 25}, {"country", ""}}, token);
    QVERIFY(request.success());
    const QString reference = request.json["reference_id"].toString();
    const QUrl page_url(request.json["payment_url"].toString());
    QVERIFY(page_url.toString().startsWith(f.service().base_url() + QStringLiteral("/pay/")));
    // The page has an identifier of its own, so its address does not give away the reference that
    // the verify endpoint takes.
    QVERIFY(!page_url.toString().contains(reference));

    const Reply page = f.call_url("GET", page_url);
    QCOMPARE(page.status, 200);
    const QString text = QString::fromUtf8(page.body);
    QVERIFY(text.contains(QLatin1String("25.00 coins")));
    QVERIFY(text.contains(reference));
    QVERIFY(text.contains(QLatin1String("Development and demo page")));
    QVERIFY(!text.contains(QLatin1String("<script")));
    // The tests rely on the page order of the forms: the first pays, the second cancels.
    const QStringList actions = form_actions(page.body);
    QCOMPARE(actions.size(), 2);
    // Neither requesting the deposit nor opening its page may credit anything; only the pay form
    // does.
    QCOMPARE(f.played_cents(id), 0LL);

    // Resolving against the page's address works whether the form's action is relative or
    // absolute, as a browser would treat it.
    const QUrl pay = page_url.resolved(QUrl(actions[0]));
    const Reply paid = f.call_url("POST", pay, "x=1");
    QCOMPARE(paid.status, 200);
    QVERIFY(QString::fromUtf8(paid.body).contains(QLatin1String("Payment completed")));
    QCOMPARE(f.played_cents(id), 2500LL);
    // Paying again, or cancelling afterwards, changes nothing.
    QVERIFY(QString::fromUtf8(f.call_url("POST", pay, "x=1").body).contains(QLatin1String("no longer open")));
    // The cancel form is posted although the deposit is already paid. The balance after it and the
    // "completed" status below show that a finished deposit cannot be turned back.
    f.call_url("POST", page_url.resolved(QUrl(actions[1])), "x=1");
    QCOMPARE(f.played_cents(id), 2500LL);

    const Reply verify = f.post(QStringLiteral("/deposits/verify"), {{"reference_id", reference}}, token);
    QCOMPARE(verify.json["status"].toString(), QStringLiteral("completed"));
    QCOMPARE(verify.json["amount"].toDouble(), 25.0);
    const QJsonArray list = f.get(QStringLiteral("/deposits/list"), token).json["deposits"].toArray();
    // One request leaves one record, however many times its page was posted.
    QCOMPARE(list.size(), 1);
    const QJsonObject record = list[0].toObject();
    QCOMPARE(record["method_name"].toString(), QStringLiteral("bank_card"));
    QCOMPARE(record["status"].toString(), QStringLiteral("completed"));
    QCOMPARE(record["amount"].toDouble(), 25.0);
    QVERIFY2(UTC_DATE.match(record["created_at"].toString()).hasMatch(),
             qPrintable(record["created_at"].toString()));
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
    // The balance could be right while the records disagree, so the deposits marked completed are
    // also compared with what the ledger says was paid in.
    QCOMPARE(ledger_deposit_cents(f), completed_deposit_cents(f));
}

// Cancels first and then posts the pay form of the same page, the reverse order of
// external_deposit_is_paid_once. Whichever comes first settles the deposit, and the other has no
// effect.
void TestDeposits::cancelled_page_pays_nothing() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("cancel@tovi.test"), 0, &id);
    const Reply request = f.post(QStringLiteral("/deposits/request"),
                                 {{"method_name", "mobile_wallet"}, {"amount", 12.5}, {"country", "HT"}}, token);
    const QUrl page_url(request.json["payment_url"].toString());
    const QStringList actions = form_actions(f.call_url("GET", page_url).body);
    QCOMPARE(actions.size(), 2);
    f.call_url("POST", page_url.resolved(QUrl(actions[1])), "x=1");
    const Reply late_pay = f.call_url("POST", page_url.resolved(QUrl(actions[0])), "x=1");
    QVERIFY(QString::fromUtf8(late_pay.body).contains(QLatin1String("Cancelled")));
    QCOMPARE(f.played_cents(id), 0LL);
    // Players see a cancelled deposit as "failed"; the word "Cancelled" appears only on the page
    // itself.
    QCOMPARE(f.get(QStringLiteral("/deposits/list"), token).json["deposits"][0]["status"].toString(),
             QStringLiteral("failed"));
    // A settled page is still served, but without forms, so there is nothing left to press.
    QVERIFY(form_actions(f.call_url("GET", page_url).body).isEmpty());
}

void TestDeposits::waiting_page_expires() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("late@tovi.test"), 0, &id);
    const Reply request = f.post(QStringLiteral("/deposits/request"),
                                 {{"method_name", "bank_card"}, {"amount", 30}}, token);
    const QUrl page_url(request.json["payment_url"].toString());
    // The forms are read while the page is still open, so that paying can be tried after it has
    // expired.
    const QStringList actions = form_actions(f.call_url("GET", page_url).body);
    // One second past the limit, on the fixture's clock, so the test does not have to wait in real
    // time.
    f.clock().advance_seconds(Deposits::PAGE_MINUTES * 60 + 1);
    const Reply page = f.call_url("GET", page_url);
    QVERIFY(QString::fromUtf8(page.body).contains(QLatin1String("Expired")));
    // value(0) gives an empty string for an empty list where [0] would be out of range. The post
    // must be refused even though its address came from a page that was open at the time.
    f.call_url("POST", page_url.resolved(QUrl(actions.value(0))), "x=1");
    QCOMPARE(f.played_cents(id), 0LL);
    const Reply verify = f.post(QStringLiteral("/deposits/verify"),
                                {{"reference_id", request.json["reference_id"]}}, token);
    QCOMPARE(verify.json["status"].toString(), QStringLiteral("failed"));
}

// These requests are well formed but cannot be served, so the reply is a 200 with a message for
// the player. The range rows sit one cent outside the limits, 4.99 and 10000.01, and zero gets a
// message of its own instead of the range one.
void TestDeposits::external_refusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("below the range") << QJsonObject{{"method_name", "bank_card"}, {"amount", 4.99}}
                                     << "Amount must be between 5 and 10000 coins";
    QTest::newRow("above the range") << QJsonObject{{"method_name", "bank_card"}, {"amount", 10000.01}}
                                     << "Amount must be between 5 and 10000 coins";
    QTest::newRow("zero") << QJsonObject{{"method_name", "bank_card"}, {"amount", 0}}
                          << "Amount must be greater than 0";
    QTest::newRow("unknown method") << QJsonObject{{"method_name", "nope"}, {"amount", 10}}
                                    << "This deposit method is not available";
    QTest::newRow("not offered in the country")
        << QJsonObject{{"method_name", "mobile_wallet"}, {"amount", 10}, {"country", "US"}}
        << "This deposit method is not available";
    // The method exists and is offered, but it is paid through the crypto endpoints, so it needs a
    // different message from an unknown one.
    QTest::newRow("a crypto method") << QJsonObject{{"method_name", "crypto_exact"}, {"amount", 150}}
                                     << "This method is paid in crypto currency";
}

void TestDeposits::external_refusals() {
    QFETCH(QJsonObject, body);
    QFETCH(QString, message);
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("r@tovi.test"), 0);
    const Reply reply = f.post(QStringLiteral("/deposits/request"), body, token);
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.success());
    QCOMPARE(reply.message(), message);
    // A refusal must not leave a row behind, or the player would find a deposit in the list that
    // was never opened.
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM deposits").toInt(), 0);
}

void TestDeposits::payment_page_escapes_what_it_shows() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("methods.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The raw string keeps the backslashes for the JSON parser, which turns them into plain
    // quotes. The display name thus holds all five characters that matter in HTML: both angle
    // brackets, the ampersand and both kinds of quote.
    file.write(R"({"methods": [{"name": "card", "display_name": "<b onclick='x'>Card & \"Co\"</b>",
                 "method_type": "card", "minimum_deposit": 1, "maximum_deposit": 100}]})");
    // Closing writes the buffered text to disk, which must happen before the service below reads
    // the file.
    file.close();
    ServiceSettings settings;
    settings.deposit_methods_file = file.fileName();
    ServiceFixture f(settings);
    const QString token = f.player(QStringLiteral("e@tovi.test"), 0);
    // An amount of 3 is below the 5 coins that bank_card asks for but within this file's range of
    // 1 to 100, so success also shows that the configured methods are in use.
    const Reply request = f.post(QStringLiteral("/deposits/request"), {{"method_name", "card"}, {"amount", 3}}, token);
    QVERIFY(request.success());
    const QString page = QString::fromUtf8(f.call_url("GET", QUrl(request.json["payment_url"].toString())).body);
    // The name must appear escaped exactly once. The check after it makes sure that the raw tag is
    // not also shown somewhere else on the page.
    QVERIFY(page.contains(QLatin1String("&lt;b onclick=&#39;x&#39;&gt;Card &amp; &quot;Co&quot;&lt;/b&gt;")));
    QVERIFY(!page.contains(QLatin1String("<b onclick")));
}

void TestDeposits::unknown_page_is_not_found() {
    ServiceFixture f;
    // Covers an unknown identifier, an empty one, a path with a part too many and an action that
    // does not exist. All get a plain 404 without a form.
    for (const char *path : {"/pay/nothing", "/pay/", "/pay/x/pay/more", "/pay/x/steal"}) {
        const Reply reply = f.call_url("GET", QUrl(f.service().base_url() + QLatin1String(path)));
        QCOMPARE(reply.status, 404);
        QVERIFY(!QString::fromUtf8(reply.body).contains(QLatin1String("<form")));
    }
    const Reply post = f.call_url("POST", QUrl(f.service().base_url() + QStringLiteral("/pay/nothing/pay")), "x=1");
    QCOMPARE(post.status, 404);
}

// Uses three separate database files, so an address that was merely stored the first time could
// not reappear. Within one database the address is stable and differs between players; across
// databases it follows the secret.
void TestDeposits::personal_address_is_derived_from_the_secret() {
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("first.sqlite"));
    settings.crypto_secret = QStringLiteral("demo secret");
    QString first;
    QString other_player;
    {
        ServiceFixture f(settings);
        const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
        const Reply reply = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token);
        QVERIFY(reply.success());
        first = reply.json["address"].toString();
        QVERIFY(first.startsWith(QLatin1String("tovitest1")));
        QVERIFY(reply.json["test_network"].toBool());
        QCOMPARE(f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                     .json["address"].toString(), first);
        other_player = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"),
                             f.player(QStringLiteral("b@tovi.test"), 0))
                           .json["address"].toString();
        QVERIFY(other_player != first);
        // Only methods with a personal address answer here; crypto_exact uses the shared wallet
        // and is refused.
        QVERIFY(!f.get(QStringLiteral("/deposits/crypto/address?method=crypto_exact"), token).success());
    }
    // Another database with the same secret gives the same player the same address.
    settings.db_path = dir.filePath(QStringLiteral("second.sqlite"));
    {
        ServiceFixture f(settings);
        const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
        QCOMPARE(f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                     .json["address"].toString(), first);
    }
    settings.crypto_secret = QStringLiteral("another secret");
    settings.db_path = dir.filePath(QStringLiteral("third.sqlite"));
    // The player is the same and the database is new, as in the second round, so the changed
    // secret is the only thing left to explain a different address.
    ServiceFixture f(settings);
    const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
    QVERIFY(f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                .json["address"].toString() != first);
}

void TestDeposits::personal_address_arrivals() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("addr@tovi.test"), 0, &id);
    const Reply address = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address&country="), token);
    const QString to = address.json["address"].toString();
    const double rate = address.json["exchange_rate"].toDouble();
    // The amounts below depend on this rate: 100 coins per unit makes 2.5 units 250 coins, or
    // 25000 cents. The minimum of 1 unit is what makes 0.4 too small.
    QCOMPARE(rate, 100.0);
    QCOMPARE(address.json["minimum_crypto"].toDouble(), 1.0);

    const QString tx(64, QLatin1Char('a'));
    QCOMPARE(arrive(f, to, QStringLiteral("2.5"), tx)["status"].toString(), QStringLiteral("completed"));
    QCOMPARE(f.played_cents(id), 25000LL);
    // The same transaction again, in another spelling: credited once.
    const QJsonObject replay = arrive(f, to, QStringLiteral("2.5"), QStringLiteral("0x") + tx.toUpper());
    // The hash is repeated with a 0x prefix and in capitals. It has to be brought to one spelling
    // before it is compared, or the same payment would be credited twice.
    QVERIFY(!replay["success"].toBool());
    QCOMPARE(f.played_cents(id), 25000LL);
    // Below the minimum: recorded, not credited.
    QCOMPARE(arrive(f, to, QStringLiteral("0.4"))["status"].toString(), QStringLiteral("below_minimum"));
    QCOMPARE(f.played_cents(id), 25000LL);
    // Amounts the service cannot read are refused outright.
    for (const char *bad : {"-1", "1e3", "1.0000001", "", "abc", "0"})
        QVERIFY2(!arrive(f, to, QLatin1String(bad))["success"].toBool(), bad);
    QVERIFY(!arrive(f, QStringLiteral("tovitest1nobody"), QStringLiteral("5"))["success"].toBool());

    // Two rows, newest first: the payment below the minimum and the credited one. The replay, the
    // unreadable amounts and the arrival at an unknown address must not appear.
    const QJsonArray seen = f.post(QStringLiteral("/deposits/crypto/check"), {}, token).json["deposits"].toArray();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0]["status"].toString(), QStringLiteral("below_minimum"));
    QCOMPARE(seen[0]["crypto_amount"].toDouble(), 0.4);
    // The amount is what was credited, so it is 0 here, while the crypto amount still tells the
    // player what arrived.
    QCOMPARE(seen[0]["amount"].toDouble(), 0.0);
    QCOMPARE(seen[1]["status"].toString(), QStringLiteral("completed"));
    QCOMPARE(seen[1]["amount"].toDouble(), 250.0);
    QCOMPARE(seen[1]["crypto_amount"].toDouble(), 2.5);
    QVERIFY(UTC_DATE.match(seen[1]["created_at"].toString()).hasMatch());
    QCOMPARE(f.money_held(), f.money_brought_in());
    // The payment below the minimum is in the deposits table, but it must count on neither side of
    // this comparison.
    QCOMPARE(ledger_deposit_cents(f), completed_deposit_cents(f));
}

// Two players ask for the same sum at the same wallet, so the destination cannot tell their
// payments apart. Each intent gets its own last decimals, and the exact amount that arrives
// decides whose deposit it is.
void TestDeposits::intent_is_identified_by_its_decimals() {
    ServiceFixture f;
    qint64 a_id = 0;
    qint64 b_id = 0;
    const QString a = f.player(QStringLiteral("ia@tovi.test"), 0, &a_id);
    const QString b = f.player(QStringLiteral("ib@tovi.test"), 0, &b_id);
    const QJsonObject body{{"method_name", "crypto_exact"}, {"amount", 250}, {"country", ""}};
    const Reply first = f.post(QStringLiteral("/deposits/crypto/intent"), body, a);
    const Reply second = f.post(QStringLiteral("/deposits/crypto/intent"), body, b);
    QVERIFY(first.success());
    const QString pay_a = first.json["pay_amount"].toString();
    const QString pay_b = second.json["pay_amount"].toString();
    // 250 coins at 100 per unit are 2.50; the four digits after that identify the intent, as in
    // 2.500137. The amount is compared as text so that no digit is lost to floating point.
    QVERIFY2(QRegularExpression(QStringLiteral("^2\\.50\\d{4}$")).match(pay_a).hasMatch(), qPrintable(pay_a));
    QVERIFY(pay_a != pay_b);
    QCOMPARE(first.json["coins"].toDouble(), 250.0);
    QCOMPARE(first.json["wallet_address"].toString(), second.json["wallet_address"].toString());
    QVERIFY(first.json["expires_in_minutes"].toInt() > 0);

    const QString wallet = first.json["wallet_address"].toString();
    // Opening an intent credits nothing: it stays pending until its amount arrives.
    QCOMPARE(f.post(QStringLiteral("/deposits/verify"), {{"reference_id", first.json["reference_id"]}}, a)
                 .json["status"].toString(), QStringLiteral("pending"));
    // B's exact amount at the shared wallet credits B, and only B.
    QCOMPARE(arrive(f, wallet, pay_b)["status"].toString(), QStringLiteral("completed"));
    // The credit is the 250.00 coins asked for, and A's intent, which differs only in the last
    // decimals, is untouched.
    QCOMPARE(f.played_cents(b_id), 25000LL);
    QCOMPARE(f.played_cents(a_id), 0LL);
    const Reply verified = f.post(QStringLiteral("/deposits/verify"), {{"reference_id", second.json["reference_id"]}}, b);
    QCOMPARE(verified.json["status"].toString(), QStringLiteral("completed"));
    QCOMPARE(verified.json["amount"].toDouble(), 250.0);
    // The same amount again matches nothing that waits; the reference is spent.
    QVERIFY(!arrive(f, wallet, pay_b)["success"].toBool());
    // Naming the reference instead of the wallet must not get round this: a completed intent
    // accepts no second payment by either route.
    QVERIFY(!arrive(f, second.json["reference_id"].toString(), pay_b)["success"].toBool());
    QCOMPARE(f.played_cents(b_id), 25000LL);
    // An amount that matches no intent is not guessed at.
    QVERIFY(!arrive(f, wallet, QStringLiteral("2.5"))["success"].toBool());
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(ledger_deposit_cents(f), completed_deposit_cents(f));
}

void TestDeposits::intent_expires_and_a_late_payment_waits_for_review() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("exp@tovi.test"), 0, &id);
    const Reply intent = f.post(QStringLiteral("/deposits/crypto/intent"),
                                {{"method_name", "crypto_exact"}, {"amount", 120}}, token);
    const QString reference = intent.json["reference_id"].toString();
    // Moves the clock by exactly the advertised time, with no extra second, so an intent already
    // counts as expired at the moment its time is up.
    f.clock().advance_seconds(intent.json["expires_in_minutes"].toInt() * 60);
    QCOMPARE(f.post(QStringLiteral("/deposits/verify"), {{"reference_id", reference}}, token)
                 .json["status"].toString(), QStringLiteral("failed"));
    // The exact amount no longer identifies it at the wallet...
    QVERIFY(!arrive(f, intent.json["wallet_address"].toString(), intent.json["pay_amount"].toString())["success"].toBool());
    // ...and a payment naming it is kept for a person to review, uncredited.
    QCOMPARE(arrive(f, reference, intent.json["pay_amount"].toString())["status"].toString(),
             QStringLiteral("under_review"));
    // One late payment is held for review; a second one for the same reference is refused instead
    // of being added to it.
    QVERIFY(!arrive(f, reference, intent.json["pay_amount"].toString())["success"].toBool());
    QCOMPARE(f.played_cents(id), 0LL);
    // The status has moved from "failed" to "under_review", so the player can see that the late
    // payment was noticed although nothing was credited.
    QCOMPARE(f.post(QStringLiteral("/deposits/verify"), {{"reference_id", reference}}, token)
                 .json["status"].toString(), QStringLiteral("under_review"));
}

// A submitted hash is only a claim: it stays pending and credits nothing until an arrival with the
// same hash confirms it.
void TestDeposits::submitted_hash_is_credited_once() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("hash@tovi.test"), 0, &id);
    // 16 characters and 48 nines make the 64 a hash needs. The mixed case matters, because the
    // second submission uses the lower-case form.
    const QString hash = QStringLiteral("AbCdEf0123456789") + QString(48, QLatin1Char('9'));
    const QJsonObject body{{"method_name", "crypto_hash"}, {"amount", 300}, {"tx_hash", hash}, {"country", ""}};
    const Reply submitted = f.post(QStringLiteral("/deposits/crypto"), body, token);
    QVERIFY(submitted.success());
    QCOMPARE(submitted.json["status"].toString(), QStringLiteral("pending"));
    QCOMPARE(f.played_cents(id), 0LL);
    // The same hash in another spelling is the same transaction.
    QJsonObject again = body;
    again["tx_hash"] = QStringLiteral("0x") + hash.toLower();
    QCOMPARE(f.post(QStringLiteral("/deposits/crypto"), again, token).message(),
             QStringLiteral("This transaction hash has already been submitted"));
    QJsonObject short_hash = body;
    // One character short of 64, so it must be refused for its length; it is also a different text
    // from the hash already taken.
    short_hash["tx_hash"] = hash.left(63);
    QVERIFY(!f.post(QStringLiteral("/deposits/crypto"), short_hash, token).success());

    const QString wallet = method_named(f.get(QStringLiteral("/deposits/methods"), token).json["methods"].toArray(),
                                        QStringLiteral("crypto_hash"))["wallet_address"].toString();
    // The arrival confirms the submission, at what actually arrived.
    QCOMPARE(arrive(f, wallet, QStringLiteral("3"), hash)["status"].toString(), QStringLiteral("completed"));
    // 3 units at 100 coins each are 300 coins, or 30000 cents. The arrival completed the submitted
    // deposit and did not add another beside it.
    QCOMPARE(f.played_cents(id), 30000LL);
    QVERIFY(!arrive(f, wallet, QStringLiteral("3"), hash)["success"].toBool());
    QCOMPARE(f.played_cents(id), 30000LL);
    QCOMPARE(f.get(QStringLiteral("/deposits/list"), token).json["deposits"][0]["status"].toString(),
             QStringLiteral("completed"));
}

// A transaction hash is unique across all three crypto flows, not just within one. Otherwise one
// payment could be credited at the personal address and once more through a submission or an
// intent.
void TestDeposits::one_hash_whatever_the_flow() {
    ServiceFixture f;
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("flows@tovi.test"), 0, &id);
    const QString to = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                           .json["address"].toString();
    const QString hash(64, QLatin1Char('7'));
    QVERIFY(arrive(f, to, QStringLiteral("1"), hash)["success"].toBool());
    // Seen at the personal address: it cannot be submitted, nor credited again elsewhere.
    QVERIFY(!f.post(QStringLiteral("/deposits/crypto"),
                    {{"method_name", "crypto_hash"}, {"amount", 100}, {"tx_hash", hash}}, token).success());
    // The intent is fresh, and it is paid under its own reference with its own exact amount, so
    // the hash already used is the only reason left for the refusal.
    const Reply intent = f.post(QStringLiteral("/deposits/crypto/intent"),
                                {{"method_name", "crypto_exact"}, {"amount", 100}}, token);
    QVERIFY(!arrive(f, intent.json["reference_id"].toString(), intent.json["pay_amount"].toString(), hash)["success"].toBool());
    // Only the first arrival counts: 1 unit, which is exactly the minimum, gives 100 coins or
    // 10000 cents.
    QCOMPARE(f.played_cents(id), 10000LL);
    QCOMPARE(ledger_deposit_cents(f), completed_deposit_cents(f));
}

// Lists the deposit endpoints that act for a player. A new one needs a row here to have its token
// check covered.
void TestDeposits::endpoints_refuse_missing_tokens_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("methods") << QByteArray("GET") << "/deposits/methods";
    QTest::newRow("list") << QByteArray("GET") << "/deposits/list";
    QTest::newRow("transfer") << QByteArray("POST") << "/deposits/transfer";
    QTest::newRow("request") << QByteArray("POST") << "/deposits/request";
    QTest::newRow("address") << QByteArray("GET") << "/deposits/crypto/address?method=crypto_address";
    QTest::newRow("check") << QByteArray("POST") << "/deposits/crypto/check";
    QTest::newRow("intent") << QByteArray("POST") << "/deposits/crypto/intent";
    QTest::newRow("verify") << QByteArray("POST") << "/deposits/verify";
    QTest::newRow("hash") << QByteArray("POST") << "/deposits/crypto";
}

void TestDeposits::endpoints_refuse_missing_tokens() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    ServiceFixture f;
    // Covers both a request without a token and one with a token that was never issued; the two
    // must be answered alike.
    for (const QString &token : {QString(), QStringLiteral("not-a-token")}) {
        // A body that would be fine: the token alone decides.
        const Reply reply = f.call(method, path, {{"amount", 10}, {"method_name", "bank_card"},
                                                  {"reference_id", "DEP-X"}, {"tx_hash", QString(64, 'a')}},
                                   token);
        QCOMPARE(reply.status, 401);
        QVERIFY(!reply.success());
    }
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM deposits").toInt(), 0);
}

// A stranger asking for a real reference gets the same 404 as somebody asking for one that does
// not exist, so the status does not reveal whether a reference is in use.
void TestDeposits::foreign_references_are_not_found() {
    ServiceFixture f;
    const QString owner = f.player(QStringLiteral("owner@tovi.test"), 0);
    const QString stranger = f.player(QStringLiteral("stranger@tovi.test"), 0);
    const Reply request = f.post(QStringLiteral("/deposits/request"), {{"method_name", "bank_card"}, {"amount", 10}}, owner);
    const QJsonObject verify{{"reference_id", request.json["reference_id"]}};
    QCOMPARE(f.post(QStringLiteral("/deposits/verify"), verify, stranger).status, 404);
    QCOMPARE(f.post(QStringLiteral("/deposits/verify"), {{"reference_id", "DEP-NOTHING"}}, owner).status, 404);
    QCOMPARE(f.get(QStringLiteral("/deposits/list"), stranger).json["deposits"].toArray().size(), 0);
    // The owner's own request succeeds with the same body, which shows that the 404 above was due
    // to who asked and not to the reference.
    QCOMPARE(f.post(QStringLiteral("/deposits/verify"), verify, owner).status, 200);
}

// The bodies are raw bytes because several of them are not valid JSON and could not be built from
// a QJsonObject. The rest are valid JSON with a field that is missing, of the wrong type or in the
// wrong form.
void TestDeposits::malformed_bodies_are_4xx_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    const QString hash = QString(64, QLatin1Char('b'));
    QTest::newRow("transfer not json") << "/deposits/transfer" << QByteArray("{amount: 5");
    QTest::newRow("transfer array") << "/deposits/transfer" << QByteArray("[5]");
    QTest::newRow("transfer no amount") << "/deposits/transfer" << QByteArray("{}");
    QTest::newRow("transfer null amount") << "/deposits/transfer" << QByteArray("{\"amount\": null}");
    QTest::newRow("request no method") << "/deposits/request" << QByteArray("{\"amount\": 10}");
    QTest::newRow("request method number") << "/deposits/request" << QByteArray("{\"method_name\": 3, \"amount\": 10}");
    QTest::newRow("request amount text") << "/deposits/request" << QByteArray("{\"method_name\": \"bank_card\", \"amount\": \"10\"}");
    // A country has to be a code here: the name "Haiti", which an account may hold, is refused in
    // a request.
    QTest::newRow("request bad country") << "/deposits/request"
                                         << QByteArray("{\"method_name\": \"bank_card\", \"amount\": 10, \"country\": \"Haiti\"}");
    QTest::newRow("request long method") << "/deposits/request"
                                         << ("{\"method_name\": \"" + QByteArray(500, 'm') + "\", \"amount\": 10}");
    QTest::newRow("intent no amount") << "/deposits/crypto/intent" << QByteArray("{\"method_name\": \"crypto_exact\"}");
    QTest::newRow("intent amount object") << "/deposits/crypto/intent"
                                          << QByteArray("{\"method_name\": \"crypto_exact\", \"amount\": {}}");
    QTest::newRow("verify no reference") << "/deposits/verify" << QByteArray("{}");
    QTest::newRow("verify reference number") << "/deposits/verify" << QByteArray("{\"reference_id\": 7}");
    QTest::newRow("hash missing") << "/deposits/crypto" << QByteArray("{\"method_name\": \"crypto_hash\", \"amount\": 100}");
    QTest::newRow("hash as number") << "/deposits/crypto"
                                    << QByteArray("{\"method_name\": \"crypto_hash\", \"amount\": 100, \"tx_hash\": 5}");
    // This endpoint needs no fields, and other tests call it with an empty object, but a body that
    // is not JSON is still an error.
    QTest::newRow("check not json") << "/deposits/crypto/check" << QByteArray("nope");
}

void TestDeposits::malformed_bodies_are_4xx() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("bad@tovi.test"), 0);
    // The request is put together by hand because the fixture's post takes a JSON object and could
    // not send a broken body. It carries a valid token, so the body is the only thing wrong with
    // it.
    QNetworkRequest request(QUrl(f.base() + path));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(request, body);
    // Waiting for the signal runs the event loop, which the service in this thread needs in order
    // to answer. A plain blocking wait would stop both sides.
    QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
    const Reply r = ServiceFixture::read(reply);
    // Any 4xx will do, since the rule is that a bad body is the client's error and never a 5xx.
    // The reply must still be readable, with success false and a message.
    QVERIFY2(r.status >= 400 && r.status < 500, qPrintable(QString::number(r.status)));
    QVERIFY(!r.success());
    QVERIFY(!r.message().isEmpty());
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM deposits").toInt(), 0);
}

void TestDeposits::simulation_endpoint_only_when_asked_for() {
    const QUrl path(QStringLiteral("/dev/crypto-arrive"));
    {
        // With default settings the path answers 404 like an unknown one. The body names a real
        // address and a valid amount, so the refusal can only come from the switch being off.
        ServiceFixture f;
        const QString token = f.player(QStringLiteral("off@tovi.test"), 0);
        const QString to = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                               .json["address"].toString();
        const Reply reply = f.call_url("POST", QUrl(f.service().base_url()).resolved(path),
                                       QJsonDocument(QJsonObject{{"to", to}, {"amount", "5"}}).toJson(),
                                       "application/json");
        QCOMPARE(reply.status, 404);
        QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM deposits").toInt(), 0);
    }
    ServiceSettings settings;
    settings.simulate_crypto = true;
    ServiceFixture f(settings);
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("on@tovi.test"), 0, &id);
    const QString to = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                           .json["address"].toString();
    // The amount travels as text, like the amounts given to arrive(), so its decimals reach the
    // service unchanged.
    const QByteArray body = QJsonDocument(QJsonObject{{"to", to}, {"amount", "1.25"}, {"tx", QString(64, 'c')}}).toJson();
    const QUrl url = QUrl(f.service().base_url()).resolved(path);
    const Reply first = f.call_url("POST", url, body, "application/json");
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json["status"].toString(), QStringLiteral("completed"));
    // The identical body carries the same hash, so it is reported as a conflict. A wrong HTTP
    // method and broken JSON have statuses of their own, 405 and 400.
    QCOMPARE(f.call_url("POST", url, body, "application/json").status, 409);
    QCOMPARE(f.call_url("GET", url).status, 405);
    QCOMPARE(f.call_url("POST", url, "{", "application/json").status, 400);
    // 1.25 units give 125 coins, or 12500 cents, credited once although the request was sent
    // twice.
    QCOMPARE(f.played_cents(id), 12500LL);
}

void TestDeposits::arrival_command_on_a_database_file() {
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("file.sqlite"));
    QString to;
    qint64 id = 0;
    {
        // This fixture exists only to create the database, the player and the address. It ends
        // with its block, so the command below finds a file that no service is using.
        ServiceFixture f(settings);
        const QString token = f.player(QStringLiteral("cli@tovi.test"), 0, &id);
        to = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token).json["address"].toString();
    }
    // The command's words are its name, the destination and the amount; the hash is given
    // separately in command_tx.
    settings.command = QStringList{QStringLiteral("crypto-arrive"), to, QStringLiteral("3.5")};
    settings.command_tx = QString(64, QLatin1Char('d'));
    QCOMPARE(run_dev_command(settings), 0);
    QCOMPARE(run_dev_command(settings), 1);  // the same hash again
    settings.command[1] = QStringLiteral("tovitest1unknown");
    // Without clearing the used hash, the next run could fail as a duplicate and say nothing about
    // the unknown address.
    settings.command_tx.clear();
    QCOMPARE(run_dev_command(settings), 1);
    settings.command.clear();
    // Opens the same file again to read what the command left there. One arrival of 3.5 units is
    // 350 coins, or 35000 cents; the two failed runs added nothing.
    ServiceFixture f(settings);
    QCOMPARE(f.played_cents(id), 35000LL);
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

void TestDeposits::arrival_command_reaches_a_running_service() {
    QTemporaryDir dir;
    ServiceSettings settings;
    settings.db_path = dir.filePath(QStringLiteral("running.sqlite"));
    ServiceFixture f(settings);
    qint64 id = 0;
    const QString token = f.player(QStringLiteral("live@tovi.test"), 0, &id);
    const QString to = f.get(QStringLiteral("/deposits/crypto/address?method=crypto_address"), token)
                           .json["address"].toString();
    // command_tx stays empty, so this also covers an arrival reported without a hash.
    settings.command = QStringList{QStringLiteral("crypto-arrive"), to, QStringLiteral("2")};
    // The command blocks on its socket as the command line does; the
    // service answers from this thread's event loop meanwhile.
    std::future<int> exit_code = std::async(std::launch::async, [settings] { return run_dev_command(settings); });
    // The command runs on its own thread with its own copy of the settings. This macro keeps
    // processing events between its checks, and the zero wait only polls. Calling get() right away
    // would block the very thread that has to answer the command, and neither would finish.
    QTRY_VERIFY_WITH_TIMEOUT(exit_code.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 20'000);
    QCOMPARE(exit_code.get(), 0);
    // 2 units are 200 coins, or 20000 cents. The balance is read through the running service,
    // which therefore sees the arrival without being restarted.
    QCOMPARE(f.played_cents(id), 20000LL);
    QCOMPARE(f.post(QStringLiteral("/deposits/crypto/check"), {}, token).json["deposits"][0]["status"].toString(),
             QStringLiteral("completed"));
}

// Supplies main() and the application object that the network classes and event loops here depend
// on. The moc file is included afterwards because the test class is declared in a source file and
// not in a header.
QTEST_MAIN(TestDeposits)
#include "test_deposits.moc"
