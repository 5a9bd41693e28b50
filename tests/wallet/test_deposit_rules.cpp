/*
 * Checks the deposit_rules functions and the way DepositMethod reads its JSON record: which step
 * the deposit button leads to, when a transfer is refused, and how methods, statuses, history
 * records and numbers are worded. The slots ending in _data hold tables, with the inputs of a row
 * first and the expected results after them, and the slot of the same name runs once per row. The
 * slots share no state, and those that need translated texts make their own.
 */
#include "wallet/deposit_rules.h"
#include "core/global_translations.h"

#include <QJsonDocument>
#include <QTest>

using deposit_rules::Step;

namespace {

// Text that does not parse gives an empty object and no error, so a mistake in a literal would
// show up as defaults.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

// Makes Step a type that QVariant can hold, for the Step column of the table. The macro
// specializes a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Step)

class TestDepositRules : public QObject {
    Q_OBJECT
private slots:
    void deposit_button_checks_in_order_data();
    void deposit_button_checks_in_order();
    void transfer_is_checked_against_the_withdrawable_balance_data();
    void transfer_is_checked_against_the_withdrawable_balance();
    void methods_query_and_location();
    void method_record_defaults();
    void status_looks_data();
    void status_looks();
    void history_lines_data();
    void history_lines();
    void plain_numbers_data();
    void plain_numbers();
};

// Several rows break two rules at once, which pins down the order of the checks: personal address,
// empty amount, amount not positive, no method. A change of that order changes the step these rows
// expect.
void TestDepositRules::deposit_button_checks_in_order_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("method");
    QTest::addColumn<Step>("step");
    // The amount passed on with the step; it is 0 wherever the amount was refused or not looked
    // at.
    QTest::addColumn<double>("sent");
    const QString personal = R"({"name": "p", "method_type": "crypto", "personal_address": true})";
    // The three records below differ only in auto_confirm, apart from the name: true leads to a
    // payment intent, false or absent to a transaction hash.
    const QString intent = R"({"name": "i", "method_type": "crypto", "auto_confirm": true})";
    const QString hash = R"({"name": "h", "method_type": "crypto", "auto_confirm": false})";
    const QString hash_no_flag = R"({"name": "h", "method_type": "crypto"})";
    const QString card = R"({"name": "card", "method_type": "card"})";
    // A personal address needs no amount, so neither an empty field nor nonsense stops this step.
    QTest::newRow("personal address, empty amount") << "" << "p" << personal << Step::PersonalAddress << 0.0;
    QTest::newRow("personal address, nonsense amount") << "abc" << "p" << personal << Step::PersonalAddress << 0.0;
    // Blanks are trimmed first, so this is an empty amount and not a bad number.
    QTest::newRow("only blanks") << "   " << "card" << card << Step::EmptyAmount << 0.0;
    QTest::newRow("empty before no method") << "" << "" << "" << Step::EmptyAmount << 0.0;
    QTest::newRow("zero") << "0" << "card" << card << Step::AmountNotPositive << 0.0;
    QTest::newRow("negative") << "-5" << "card" << card << Step::AmountNotPositive << 0.0;
    QTest::newRow("not a number") << "ten" << "card" << card << Step::AmountNotPositive << 0.0;
    QTest::newRow("not finite") << "inf" << "card" << card << Step::AmountNotPositive << 0.0;
    // Both the amount and the method are wrong here, and the amount is reported.
    QTest::newRow("amount before method") << "-1" << "" << "" << Step::AmountNotPositive << 0.0;
    QTest::newRow("nothing chosen") << "10" << "" << "" << Step::NoMethod << 0.0;
    // The transfer has no method record: the selected name alone decides. The blanks around 12.5
    // are ignored.
    QTest::newRow("transfer") << " 12.5 " << "withdraw_balance" << "" << Step::Transfer << 12.5;
    QTest::newRow("intent") << "250" << "i" << intent << Step::PaymentIntent << 250.0;
    QTest::newRow("hash") << "250" << "h" << hash << Step::TransactionHash << 250.0;
    QTest::newRow("hash, flag absent") << "1" << "h" << hash_no_flag << Step::TransactionHash << 1.0;
    QTest::newRow("external") << "25" << "card" << card << Step::External << 25.0;
    // The flag matters only for crypto methods, so mobile money stays external despite it.
    QTest::newRow("auto_confirm on an external method")
        << "25" << "m" << R"({"name": "m", "method_type": "mobile_money", "auto_confirm": true})"
        << Step::External << 25.0;
}

void TestDepositRules::deposit_button_checks_in_order() {
    QFETCH(QString, amount);
    QFETCH(QString, selected);
    QFETCH(QString, method);
    QFETCH(Step, step);
    QFETCH(double, sent);
    // An empty method column leaves this unset, and decide() then gets a null pointer, as when no
    // record matches the selection.
    std::optional<DepositMethod> chosen;
    if (!method.isEmpty())
        chosen = DepositMethod::from_json(QJsonDocument::fromJson(method.toUtf8()).object());
    const deposit_rules::Decision decision = deposit_rules::decide(amount, selected, chosen ? &*chosen : nullptr);
    QCOMPARE(decision.step, step);
    QCOMPARE(decision.amount, sent);
}

void TestDepositRules::transfer_is_checked_against_the_withdrawable_balance_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("refusal");
    // The whole balance may be moved; only an amount above it is refused.
    QTest::newRow("exactly the balance") << 25.0 << 25.0 << "";
    QTest::newRow("below") << 10.0 << 12.5 << "";
    // One hundredth too much is enough for a refusal. The balance is printed without needless
    // decimals, 25 and not 25.00.
    QTest::newRow("a hundredth above") << 25.01 << 25.0 << "Insufficient withdraw balance. Available: 25 coins";
    QTest::newRow("above a fraction") << 13.0 << 12.5 << "Insufficient withdraw balance. Available: 12.5 coins";
    QTest::newRow("nothing held") << 1.0 << 0.0 << "Insufficient withdraw balance. Available: 0 coins";
}

void TestDepositRules::transfer_is_checked_against_the_withdrawable_balance() {
    QFETCH(double, amount);
    QFETCH(double, balance);
    QFETCH(QString, refusal);
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    // An allowed transfer gives no value at all, which the table writes as empty text.
    QCOMPARE(deposit_rules::transfer_refusal(amount, balance, texts).value_or(QString()), refusal);
}

void TestDepositRules::methods_query_and_location() {
    // Without a country the whole query is left out, not sent with an empty value.
    QCOMPARE(deposit_rules::methods_path(QString()), QStringLiteral("/deposits/methods"));
    QCOMPARE(deposit_rules::methods_path(QStringLiteral("ZZ")), QStringLiteral("/deposits/methods?country=ZZ"));
    QCOMPARE(deposit_rules::location_text(QStringLiteral("HT")), QStringLiteral("📍 HT  "));
    // An unknown country shows a question mark. The two blanks at the end belong to the text in
    // both cases.
    QCOMPARE(deposit_rules::location_text(QString()), QStringLiteral("📍 ?  "));
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    // A default QJsonValue is null, and the message then counts 0 coins.
    QCOMPARE(deposit_rules::transfer_success_text(QJsonValue(), texts),
             QStringLiteral("Transfer successful! 0 coins moved to played balance."));
    QCOMPARE(deposit_rules::transfer_success_text(7.5, texts),
             QStringLiteral("Transfer successful! 7.5 coins moved to played balance."));
}

void TestDepositRules::method_record_defaults() {
    // Only the name is usable here: label() falls back to it, the null rate reads as 0, and the
    // currency becomes USDT while the network stays empty.
    const DepositMethod bare = DepositMethod::from_json(object(R"({"name": "x", "exchange_rate": null})"));
    QCOMPARE(bare.label(), QStringLiteral("x"));
    QCOMPARE(bare.exchange_rate, 0.0);
    QCOMPARE(bare.currency, QStringLiteral("USDT"));
    QCOMPARE(bare.network, QString());
    QCOMPARE(bare.minimum_deposit.toDouble(), 0.0);
    // Without a method_type the method is not treated as crypto, whatever its default currency.
    QVERIFY(!bare.is_crypto());
    const DepositMethod full = DepositMethod::from_json(
        object(R"({"name": "x", "display_name": "Crypto X", "method_type": "crypto", "exchange_rate": 100,
                   "currency": "ABC", "network": "NET", "minimum_deposit": 5, "maximum_deposit": 9.5})"));
    QCOMPARE(full.label(), QStringLiteral("Crypto X"));
    QCOMPARE(full.exchange_rate, 100.0);
    QVERIFY(full.is_crypto());
    QCOMPARE(deposit_rules::plain_number(full.maximum_deposit), QStringLiteral("9.5"));
}

void TestDepositRules::status_looks_data() {
    QTest::addColumn<QString>("status");
    // Only the three known statuses have a key; for other words it is empty and the text in the
    // next column is derived from the status itself.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sign");
    QTest::newRow("completed") << "completed" << "completed" << "Completed" << "✅ ";
    QTest::newRow("pending") << "pending" << "pending" << "Pending" << "⌛ ";
    QTest::newRow("failed") << "failed" << "failed" << "Failed" << "❌ ";
    // Underscores become blanks and each word gets a capital: below_minimum reads Below Minimum.
    QTest::newRow("other word") << "below_minimum" << "" << "Below Minimum" << "🔄 ";
    // The remaining letters are made small, so a status in capitals reads like the others.
    QTest::newRow("shouted word") << "UNDER_REVIEW" << "" << "Under Review" << "🔄 ";
    QTest::newRow("one word") << "processing" << "" << "Processing" << "🔄 ";
}

void TestDepositRules::status_looks() {
    QFETCH(QString, status);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, sign);
    const deposit_rules::StatusLook look = deposit_rules::status_look(status);
    QCOMPARE(look.key, key);
    QCOMPARE(look.fallback, text);
    QCOMPARE(look.sign, sign);
    // The colour alone tells the four kinds apart.
    const QColor others[] = {deposit_rules::status_look(QStringLiteral("completed")).colour,
                             deposit_rules::status_look(QStringLiteral("pending")).colour,
                             deposit_rules::status_look(QStringLiteral("failed")).colour,
                             deposit_rules::status_look(QStringLiteral("x")).colour};
    // Counts how many of the four kinds have this row's colour. Exactly one must match: none would
    // mean that an unknown word has a colour other than that of "x", and two that a pair of kinds
    // look the same.
    int same = 0;
    for (const QColor &colour : others)
        same += colour == look.colour ? 1 : 0;
    QCOMPARE(same, 1);
}

void TestDepositRules::history_lines_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("date");
    // The method name is put in capitals with its underscore kept, and the date is cut to its
    // first ten characters, which drops the time.
    QTest::newRow("full") << R"({"method_name": "bank_card", "amount": 25, "created_at": "2026-12-30T07:21:14Z"})"
                          << "💳 BANK_CARD" << "+25 💰" << "🗓 2026-12-30";
    // An empty record still gives three lines: UNKNOWN, a zero amount, and the date sign with
    // nothing after it.
    QTest::newRow("nothing") << "{}" << "💳 UNKNOWN" << "+0 💰" << "🗓 ";
    // Seven characters are fewer than the ten kept, so the date stays as it is.
    QTest::newRow("short date") << R"({"method_name": "x", "amount": 2.5, "created_at": "2026-12"})"
                                << "💳 X" << "+2.5 💰" << "🗓 2026-12";
}

void TestDepositRules::history_lines() {
    QFETCH(QString, record);
    QFETCH(QString, method);
    QFETCH(QString, amount);
    QFETCH(QString, date);
    const deposit_rules::HistoryLines lines =
        deposit_rules::history_lines(QJsonDocument::fromJson(record.toUtf8()).object());
    QCOMPARE(lines.method, method);
    QCOMPARE(lines.amount, amount);
    QCOMPARE(lines.date, date);
}

void TestDepositRules::plain_numbers_data() {
    // The column holds JSON values, so one table can carry both numbers and text.
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << QJsonValue(25) << "25";
    QTest::newRow("half") << QJsonValue(12.5) << "12.5";
    // In binary floating point this sum is 0.30000000000000004; the noise must not reach the
    // player.
    QTest::newRow("wire noise") << QJsonValue(0.1 + 0.2) << "0.3";
    QTest::newRow("hundredths") << QJsonValue(1234.05) << "1234.05";
    // Large numbers are written out in full and not as 1e+07.
    QTest::newRow("large") << QJsonValue(1e7) << "10000000";
    // A value that is already text is returned as it came.
    QTest::newRow("text stays") << QJsonValue("7") << "7";
}

void TestDepositRules::plain_numbers() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(deposit_rules::plain_number(value), text);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
QTEST_MAIN(TestDepositRules)
#include "test_deposit_rules.moc"
