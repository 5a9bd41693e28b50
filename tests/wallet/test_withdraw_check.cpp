/*
 * Fills a withdraw form from a table row, runs the check on it and compares the one message it
 * gives. The rules apply in a fixed order: method, amount, phone, balance. Rows that break several
 * rules at once expect the message of the first one broken, and an empty message means that the
 * form passes.
 */
#include "wallet/withdraw_check.h"
#include "core/global_translations.h"

#include <QtTest>

class TestWithdrawCheck : public QObject {
    Q_OBJECT
private slots:
    void checks_in_order_data();
    void checks_in_order();
};

void TestWithdrawCheck::checks_in_order_data() {
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("message");
    const QString method = QStringLiteral("Please select a withdraw method");
    const QString amount = QStringLiteral("Please enter a valid amount");
    const QString phone = QStringLiteral("Please enter your phone number");
    const QString balance = QStringLiteral("Insufficient balance");
    QTest::newRow("nothing chosen, empty fields: the method first") << false << "" << "" << 25.0 << method;
    QTest::newRow("nothing chosen, all else fine") << false << "5" << "+509" << 25.0 << method;
    QTest::newRow("no amount") << true << "" << "" << 25.0 << amount;
    QTest::newRow("not a number counts as 0") << true << "ten" << "+509" << 25.0 << amount;
    QTest::newRow("zero") << true << "0" << "+509" << 25.0 << amount;
    QTest::newRow("negative") << true << "-3" << "+509" << 25.0 << amount;
    // Text such as "inf" parses as a number above zero, so it has to be refused as an amount
    // before the balance is looked at.
    QTest::newRow("not finite") << true << "inf" << "+509" << 25.0 << amount;
    QTest::newRow("blanks-only phone") << true << "5" << "   " << 25.0 << phone;
    QTest::newRow("amount checked before the balance") << true << "0" << "" << 0.0 << amount;
    // 500 is more than the balance of 25, yet the blank phone is reported, since it comes earlier
    // in the order.
    QTest::newRow("phone checked before the balance") << true << "500" << "" << 25.0 << phone;
    QTest::newRow("0.01 above the balance") << true << "25.01" << "+509" << 25.0 << balance;
    QTest::newRow("equal to the balance") << true << "25" << "+509" << 25.0 << "";
    QTest::newRow("hundredths equal to the balance") << true << "0.3" << "+509" << 0.3 << "";
    QTest::newRow("surrounding blanks") << true << " 12.5 " << " +509 3700 " << 25.0 << "";
}

void TestWithdrawCheck::checks_in_order() {
    QFETCH(bool, chosen);
    QFETCH(QString, amount);
    QFETCH(QString, phone);
    QFETCH(double, balance);
    QFETCH(QString, message);
    WithdrawCheck::Form form;
    // Otherwise the field keeps the value a new Form has, which must count as nothing chosen.
    if (chosen)
        form.selected_method = 2;
    form.amount_text = amount;
    form.phone_text = phone;
    form.balance = balance;
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const WithdrawCheck check = WithdrawCheck::of(form, texts);
    QCOMPARE(check.message, message);
    QCOMPARE(check.ok(), message.isEmpty());
    // Amount and phone are compared only for a form that passes. Outer blanks go and inner ones
    // stay: " 12.5 " gives 12.5, and " +509 3700 " gives "+509 3700".
    if (check.ok()) {
        QCOMPARE(check.amount, amount.trimmed().toDouble());
        QCOMPARE(check.phone, phone.trimmed());
    }
}

QTEST_GUILESS_MAIN(TestWithdrawCheck)
#include "test_withdraw_check.moc"
