/*
 * Checks the crypto_rules functions, which turn deposit records, dates and amounts into request
 * paths, decisions and lines for the player. Where a slot has a partner ending in _data, the
 * partner fills a table and Qt Test runs the slot once for each row. initTestCase() runs before
 * them all and sets the time zone and the texts that later slots share. Record dates are counted
 * from one fixed instant, so the results do not depend on the day of the run.
 */
#include "core/global_translations.h"
#include "wallet/crypto_rules.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// Text that is not a JSON object gives an empty object and no error, so a typo in a record would
// quietly test absent fields.
QJsonObject object(const QString &json) { return QJsonDocument::fromJson(json.toUtf8()).object(); }

// 2026-12-30T12:00:00Z
constexpr qint64 OPENED = 1798632000;

// Positive numbers lie before the opening and negative ones after it: at(60) is
// 2026-12-30T11:59:00Z and at(-40) is 2026-12-30T12:00:40Z.
QString at(qint64 seconds_before_opening) {
    return QDateTime::fromSecsSinceEpoch(OPENED - seconds_before_opening, Qt::UTC).toString(Qt::ISODate);
}

}  // namespace

class TestCryptoRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void address_request_is_percent_encoded_data();
    void address_request_is_percent_encoded();
    void dates_are_read_as_utc_data();
    void dates_are_read_as_utc();
    void look_back_decides_data();
    void look_back_decides();
    void arrival_status_lines();
    void rule_placeholders_are_all_filled();
    void amount_divided_by_rate_data();
    void amount_divided_by_rate();
    void send_line_data();
    void send_line();
    void hash_length_data();
    void hash_length();
    void intent_defaults();

private:
    // Declared before texts_ so that it is destroyed after it: the directory outlives the object
    // that was given its path.
    QTemporaryDir dir_;
    std::unique_ptr<GlobalTranslations> texts_;
};

void TestCryptoRules::initTestCase() {
    // A zone with a clock change, so that an hour that does not exist
    // there must still read as the UTC time it names.
    qputenv("TZ", "America/New_York");
    // Makes the C library take up the new TZ now; its time functions need not all look at the
    // variable again by themselves.
    tzset();
    // The directory is new and empty, so no text from an earlier run can change the lines expected
    // below.
    texts_ = std::make_unique<GlobalTranslations>(dir_.path(), QStringLiteral("en_US"));
}

void TestCryptoRules::address_request_is_percent_encoded_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("path");
    // A blank becomes %20 and not a plus sign, and an empty country still keeps its parameter.
    QTest::newRow("blank in the name") << "USDT personal" << "" << "/deposits/crypto/address?method=USDT%20personal&country=";
    // Left as they are, the & would end the method and start a parameter named b.
    QTest::newRow("query characters") << "a&b=c" << "ZZ" << "/deposits/crypto/address?method=a%26b%3Dc&country=ZZ";
    // The è is two bytes in UTF-8, C3 and A8, and each byte is escaped.
    QTest::newRow("non-ASCII") << "pièce" << "HT" << "/deposits/crypto/address?method=pi%C3%A8ce&country=HT";
}

void TestCryptoRules::address_request_is_percent_encoded() {
    QFETCH(QString, method);
    QFETCH(QString, country);
    QFETCH(QString, path);
    QCOMPARE(crypto_rules::address_path(method, country), path);
}

void TestCryptoRules::dates_are_read_as_utc_data() {
    QTest::addColumn<QString>("text");
    // Here -1 stands for a text that is refused.
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("Z") << "2026-12-30T12:00:00Z" << OPENED;
    // The offset is dropped, not applied: applied, +05:00 would give 07:00 UTC, 18000 seconds
    // earlier. The fraction is cut off, not rounded up.
    QTest::newRow("fraction and offset ignored") << "2026-12-30T12:00:00.750+05:00" << OPENED;
    QTest::newRow("no zone") << "2026-12-30T11:59:00" << OPENED - 60;
    // New York clocks jump from 02:00 to 03:00 on this day, so a reading in local time would shift
    // this one or refuse it.
    QTest::newRow("hour skipped locally") << "2026-03-08T02:30:00Z" << 1772937000LL;
    // This row and the next need both a date and a time, with a T between them.
    QTest::newRow("date only") << "2026-12-30" << -1LL;
    QTest::newRow("blank for T") << "2026-12-30 12:00:00" << -1LL;
    QTest::newRow("month 13") << "2026-13-30T12:00:00" << -1LL;
    QTest::newRow("garbage") << "yesterday at noon!" << -1LL;
}

void TestCryptoRules::dates_are_read_as_utc() {
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(crypto_rules::utc_seconds(text).value_or(-1), seconds);
}

void TestCryptoRules::look_back_decides_data() {
    QTest::addColumn<QString>("deposits");
    QTest::addColumn<int>("decider");  // index in the list, -1 for none
    // Only the status and the date differ between records, so nothing else can explain which one
    // is chosen.
    auto record = [](const char *status, qint64 before) {
        return QStringLiteral(R"({"status": "%1", "created_at": "%2", "amount": 250, "crypto_amount": 2.5})")
            .arg(QLatin1String(status), at(before));
    };
    QTest::newRow("completed 60 s before") << "[" + record("completed", 60) + "]" << 0;
    QTest::newRow("completed 180 s before") << "[" + record("completed", 180) + "]" << -1;
    // The look back includes its limit: 120 seconds still counts and 121 does not.
    QTest::newRow("exactly 120 s") << "[" + record("completed", 120) + "]" << 0;
    QTest::newRow("121 s") << "[" + record("completed", 121) + "]" << -1;
    // Created 40 seconds after the opening, and it counts too.
    QTest::newRow("after opening") << "[" + record("completed", -40) + "]" << 0;
    // The first record is 600 seconds old and is skipped, so the search goes on to index 1.
    QTest::newRow("old first, recent second")
        << "[" + record("completed", 600) + "," + record("pending", 10) + "]" << 1;
    // List order decides, not closeness or status: the pending record at 30 seconds wins over the
    // completed one at 10.
    QTest::newRow("first recent one decides")
        << "[" + record("pending", 30) + "," + record("completed", 10) + "]" << 0;
    QTest::newRow("unreadable date passed over")
        << R"([{"status": "completed", "created_at": "soon"},)" + record("completed", 5) + "]" << 1;
    QTest::newRow("empty") << "[]" << -1;
}

void TestCryptoRules::look_back_decides() {
    QFETCH(QString, deposits);
    QFETCH(int, decider);
    const QJsonArray list = QJsonDocument::fromJson(deposits.toUtf8()).array();
    const std::optional<QJsonObject> found = crypto_rules::deciding_deposit(list, OPENED);
    // A mismatch ends the slot here, so below this line a found deposit means that decider is a
    // valid index.
    QCOMPARE(found.has_value(), decider >= 0);
    if (found)
        QCOMPARE(*found, list[decider].toObject());
}

void TestCryptoRules::arrival_status_lines() {
    const QString below = QStringLiteral("below the minimum, support will review it");
    // Only the completed record is shown in coins, from "amount"; the other two statuses show
    // "crypto_amount" with the currency and the reason passed in.
    QCOMPARE(crypto_rules::arrival_status(object(R"({"status": "completed", "amount": 250})"), "USDT", below, *texts_),
             QStringLiteral("✅ +250 coins"));
    QCOMPARE(crypto_rules::arrival_status(object(R"({"status": "pending", "crypto_amount": 0.4})"), "USDT", below, *texts_),
             QStringLiteral("⚠ 0.4 USDT: below the minimum, support will review it"));
    // Such a small number must be written out in full and not as 1e-06.
    QCOMPARE(crypto_rules::arrival_status(object(R"({"status": "below_minimum", "crypto_amount": 0.000001})"),
                                          "ABC", below, *texts_),
             QStringLiteral("⚠ 0.000001 ABC: below the minimum, support will review it"));
}

void TestCryptoRules::rule_placeholders_are_all_filled() {
    // {c} occurs three times, so filling in only the first one would fail.
    const QString rule = QStringLiteral("Send only {c} on {n}. 1 {c} = {r} coins. Minimum {m} {c}.");
    QCOMPARE(crypto_rules::fill_rule(rule, object(R"({"currency": "USDT", "network": "TRC20",
                                                      "exchange_rate": 100, "minimum_crypto": 0.5})")),
             QStringLiteral("Send only USDT on TRC20. 1 USDT = 100 coins. Minimum 0.5 USDT."));
    // Absent values: the currency's default, empty text for the others.
    QCOMPARE(crypto_rules::fill_rule(rule, QJsonObject()),
             QStringLiteral("Send only USDT on . 1 USDT =  coins. Minimum  USDT."));
}

void TestCryptoRules::amount_divided_by_rate_data() {
    QTest::addColumn<double>("coins");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("amount");
    // Trailing zeros are dropped: 2.5 and not 2.500000.
    QTest::newRow("250 at 100") << 250.0 << 100.0 << "2.5";
    QTest::newRow("six decimals") << 1.0 << 3.0 << "0.333333";
    QTest::newRow("rounded up") << 2.0 << 3.0 << "0.666667";
    // One millionth is the last place kept. The next row gives 0.0000001, which rounds to 0.
    QTest::newRow("tiny") << 1.0 << 1e6 << "0.000001";
    QTest::newRow("below a millionth") << 1.0 << 1e7 << "0";
    // A rate of zero or less gives 0 in place of an infinite or negative amount.
    QTest::newRow("rate 0") << 250.0 << 0.0 << "0";
    QTest::newRow("negative rate") << 250.0 << -100.0 << "0";
}

void TestCryptoRules::amount_divided_by_rate() {
    QFETCH(double, coins);
    QFETCH(double, rate);
    QFETCH(QString, amount);
    QCOMPARE(crypto_rules::plain_decimal(crypto_rules::crypto_amount(coins, rate)), amount);
}

void TestCryptoRules::send_line_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("line");
    QTest::newRow("rate 100") << R"({"exchange_rate": 100, "currency": "USDT", "network": "TRC20"})"
                              << "Send 2.5 USDT on TRC20 to:\n(250 coins)";
    // Without a usable rate the crypto amount is left out, while the coins stay in the second
    // line.
    QTest::newRow("rate 0") << R"({"exchange_rate": 0, "currency": "USDT", "network": "TRC20"})"
                            << "Send USDT on TRC20 to:\n(250 coins)";
    QTest::newRow("rate absent") << R"({"network": "TRC20"})" << "Send USDT on TRC20 to:\n(250 coins)";
    // A null rate counts as an absent one, and without a network the words "on ..." disappear as
    // well.
    QTest::newRow("rate null") << R"({"exchange_rate": null, "currency": "ABC"})" << "Send ABC to:\n(250 coins)";
    QTest::newRow("no network") << R"({"exchange_rate": 100})" << "Send 2.5 USDT to:\n(250 coins)";
}

void TestCryptoRules::send_line() {
    QFETCH(QString, method);
    QFETCH(QString, line);
    QCOMPARE(crypto_rules::send_line(DepositMethod::from_json(object(method)), 250.0, *texts_), line);
}

void TestCryptoRules::hash_length_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("63") << QString(63, QLatin1Char('a')) << false;
    QTest::newRow("64 hex") << QString(64, QLatin1Char('f')) << true;
    // Any characters will do, and they are counted as characters: é and a blank plus 62 make 64,
    // though UTF-8 needs 65 bytes. The blank is inside the text, so trimming keeps it.
    QTest::newRow("64 of any kind") << QStringLiteral("é ") + QString(62, QLatin1Char('#')) << true;
    // 68 characters as typed but 63 once trimmed, so the length is taken after trimming.
    QTest::newRow("63 padded with blanks") << QStringLiteral("   ") + QString(63, QLatin1Char('a')) + "  " << false;
}

void TestCryptoRules::hash_length() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<QString> hash = crypto_rules::accepted_hash(text);
    QCOMPARE(hash.has_value(), accepted);
    if (hash)
        QCOMPARE(*hash, text.trimmed());
}

void TestCryptoRules::intent_defaults() {
    // The record lacks currency, network and expiry, so the three checks below show their
    // defaults.
    const crypto_rules::Intent bare = crypto_rules::read_intent(object(R"({"pay_amount": "2.500137", "coins": 250})"));
    QCOMPARE(bare.currency, QStringLiteral("USDT"));
    QCOMPARE(bare.network, QStringLiteral("TRC20"));
    QCOMPARE(bare.expires_in_minutes, QStringLiteral("60"));
    // The hint is expected in French even though texts_ was made for an English device.
    QVERIFY(crypto_rules::payment_hint(bare, *texts_).endsWith(QStringLiteral("Valable 60 min.")));
    QVERIFY(crypto_rules::payment_hint(bare, *texts_).contains(QStringLiteral("Ton solde (250 coins)")));
    const crypto_rules::Intent full =
        crypto_rules::read_intent(object(R"({"currency": "ABC", "network": "NET", "expires_in_minutes": 15})"));
    // The record holds the number 15, while the field holds text.
    QCOMPARE(full.expires_in_minutes, QStringLiteral("15"));
    QCOMPARE(full.network, QStringLiteral("NET"));
}

QTEST_MAIN(TestCryptoRules)
#include "test_crypto_rules.moc"
