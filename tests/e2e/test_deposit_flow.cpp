// The deposit screen, its crypto dialogs and the client's session against
// a started reference service on loopback: a transfer, an external deposit
// paid on the service's own page by an HTTP client that follows its form,
// a payment arriving at the player's personal address and seen by the
// address dialog's check, and a payment intent verified as completed.
// After each, the screen, the session and the service agree on the money.
#include "service_fixture.h"

#include "accounts.h"
#include "database.h"
#include "dev_service.h"
#include "ledger.h"

#include "screen/crypto_address_dialog.h"
#include "screen/crypto_payment_dialog.h"
#include "screen/deposit_page.h"
#include "support/service_phone.h"
#include "widgets/choice_card.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using devserver::testing::Reply;
using devserver::testing::ServiceFixture;

namespace {

constexpr int WAIT_MS = 20'000;

ChoiceCard *choice(DepositPage *page, const QString &name) {
    if (name == QLatin1String("withdraw_balance"))
        return page->findChild<ChoiceCard *>(QStringLiteral("transfer_choice"));
    for (ChoiceCard *card : page->findChildren<ChoiceCard *>(QStringLiteral("method_choice")))
        if (card->property("method_name").toString() == name)
            return card;
    return nullptr;
}

void press(DepositPage *page, const QString &amount) {
    page->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(amount);
    page->findChild<QPushButton *>(QStringLiteral("deposit_button"))->click();
}

// Waits for the success dialog, answers its text and closes it (without
// its OK, which would leave the screen).
QString take_success(DepositPage *page) {
    QMessageBox *box = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                for (QMessageBox *b : page->findChildren<QMessageBox *>(QStringLiteral("success_dialog")))
                    if (b->isVisible())
                        return (box = b) != nullptr;
                for (QMessageBox *b : page->findChildren<QMessageBox *>(QStringLiteral("error_dialog")))
                    if (b->isVisible())
                        return (box = b) != nullptr;
                return false;
            },
            WAIT_MS))
        return QStringLiteral("<no dialog>");
    const QString text = (box->objectName() == QLatin1String("error_dialog") ? QStringLiteral("error: ") : QString()) +
                         box->text();
    box->close();
    box->deleteLater();
    return text;
}

int completed_cards(DepositPage *page) {
    int completed = 0;
    for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("deposit_card")))
        if (const QLabel *status = card->findChild<QLabel *>(QStringLiteral("status_label")))
            completed += status->text().startsWith(QStringLiteral("✅")) ? 1 : 0;
    return completed;
}

}  // namespace

class TestDepositFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void every_way_in_credits_once_and_everyone_agrees();
};

void TestDepositFlow::every_way_in_credits_once_and_everyone_agrees() {
    ServiceFixture service;
    // The address dialog reads "created_at" against the phone's own clock.
    service.clock().now = QDateTime::currentMSecsSinceEpoch();
    qint64 id = 0;
    {
        devserver::Transaction transaction(service.service().database());
        id = service.service().accounts().create_account(QStringLiteral("dee@tovi.test"), QStringLiteral("+50937220001"),
                                                         QStringLiteral("dee-secret"), QStringLiteral("+509"),
                                                         QStringLiteral("Haiti"));
        service.service().ledger().move(devserver::Pocket::external(), devserver::Pocket::real(id), 4000,
                                        QStringLiteral("deposit"), 0, QStringLiteral("Test winnings"));
        transaction.commit();
    }
    ServicePhone phone(service.service().port());
    QVERIFY(phone.sign_in(QStringLiteral("dee@tovi.test"), QStringLiteral("dee-secret")));
    auto agree = [&](qint64 played, qint64 real) {
        QCOMPARE(service.played_cents(id), played);
        QCOMPARE(service.real_cents(id), real);
        QCOMPARE(service.money_held(), service.money_brought_in());
        QCOMPARE(service.ledger_problems(), QString());
    };

    auto *page = new DepositPage(phone.context);
    page->resize(412, 915);
    page->show();
    QTRY_VERIFY_WITH_TIMEOUT(choice(page, QStringLiteral("bank_card")), WAIT_MS);
    QCOMPARE(page->detected_country(), QStringLiteral("HT"));
    QVERIFY(choice(page, QStringLiteral("mobile_wallet")));

    // 1. A transfer of part of the withdrawable balance.
    choice(page, QStringLiteral("withdraw_balance"))->click();
    press(page, QStringLiteral("15.5"));
    QCOMPARE(take_success(page), QStringLiteral("Transfer successful! 15.5 coins moved to played balance."));
    agree(1550, 2450);
    QCOMPARE(phone.session.get_user()->value("real_balance").toDouble(), 24.5);
    QCOMPARE(phone.session.get_user()->value("played_balance").toDouble(), 15.5);

    // 2. An external deposit, paid on the service's page by a browser-like
    //    client that follows the page's form.
    choice(page, QStringLiteral("bank_card"))->click();
    press(page, QStringLiteral("25"));
    QCOMPARE(take_success(page),
             QStringLiteral("Payment page opened in browser. Complete the payment and come back to verify."));
    QCOMPARE(phone.urls.opened.size(), 1);
    const QUrl page_url = phone.urls.opened.first();
    agree(1550, 2450);  // nothing until it is paid
    QNetworkAccessManager browser;
    QNetworkReply *shown = browser.get(QNetworkRequest(page_url));
    QVERIFY(QSignalSpy(shown, &QNetworkReply::finished).wait(WAIT_MS));
    const QString html = QString::fromUtf8(shown->readAll());
    shown->deleteLater();
    QVERIFY(html.contains(QStringLiteral("25.00 coins")));
    const QRegularExpressionMatch pay =
        QRegularExpression(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\"><button class=\"pay\"")).match(html);
    QVERIFY2(pay.hasMatch(), qPrintable(html));
    QNetworkRequest form(page_url.resolved(QUrl(pay.captured(1))));
    form.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *paid = browser.post(form, QByteArray());
    QVERIFY(QSignalSpy(paid, &QNetworkReply::finished).wait(WAIT_MS));
    QVERIFY(QString::fromUtf8(paid->readAll()).contains(QStringLiteral("Payment completed")));
    paid->deleteLater();
    agree(4050, 2450);

    // 3. A payment at the player's personal address, seen by the dialog.
    choice(page, QStringLiteral("crypto_address"))->click();
    CryptoAddressDialog *address = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((address = page->findChild<CryptoAddressDialog *>()) && address->isVisible(), WAIT_MS);
    const QString to = address->findChild<QLineEdit *>(QStringLiteral("address_field"))->text();
    QVERIFY(to.startsWith(QStringLiteral("tovitest1")));
    QVERIFY(service.service().crypto_arrive(to, QStringLiteral("1.5"), QString()).value("success").toBool());
    address->check();
    QTRY_COMPARE_WITH_TIMEOUT(address->status_label()->text(), QStringLiteral("✅ +150 coins"), WAIT_MS);
    agree(19050, 2450);
    address->close_button()->click();

    // 4. A payment intent paid to the exact amount, verified as completed.
    choice(page, QStringLiteral("crypto_exact"))->click();
    press(page, QStringLiteral("120"));
    CryptoPaymentDialog *payment = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((payment = page->findChild<CryptoPaymentDialog *>()) && payment->isVisible(), WAIT_MS);
    payment->verify();
    QTRY_COMPARE_WITH_TIMEOUT(payment->status_label()->text(),
                              QStringLiteral("⏳ Pas encore reçu — vérification automatique en cours…"), WAIT_MS);
    // The dialog goes once the payment is confirmed: what it was asked to
    // pay, and the transaction that paid it, are kept here for the
    // arrivals below.
    const auto intent = payment->intent();
    const QString transaction = QStringLiteral("5e") + QString(62, QLatin1Char('c'));
    const QJsonObject arrived =
        service.service().crypto_arrive(intent.wallet_address, intent.pay_amount, transaction);
    QCOMPARE(arrived.value("status").toString(), QStringLiteral("completed"));
    payment->verify();
    QCOMPARE(take_success(page), QStringLiteral("✅ Paiement confirmé ! 120 coins ajoutés."));
    agree(31050, 2450);

    // The same payment seen again (a chain reports a transaction more than
    // once, and its hash may come written another way) is recognised as the
    // transaction already recorded, not taken for a new payment of the same
    // amount into the same wallet.
    const QJsonObject again = service.service().crypto_arrive(intent.wallet_address, intent.pay_amount,
                                                              QStringLiteral("0x") + transaction.toUpper());
    QVERIFY(!again.value("success").toBool());
    QCOMPARE(again.value("message").toString(), QStringLiteral("This transaction has already been recorded"));
    agree(31050, 2450);
    // Another payment naming the credited intent's reference finds it paid.
    const QJsonObject named = service.service().crypto_arrive(intent.reference_id, intent.pay_amount, QString());
    QVERIFY(!named.value("success").toBool());
    QCOMPARE(named.value("message").toString(), QStringLiteral("This payment has already been credited"));
    agree(31050, 2450);
    // Verifying again answers the same completed payment, and credits nothing more.
    const Reply verified = service.post(QStringLiteral("/deposits/verify"),
                                        QJsonObject{{"reference_id", intent.reference_id}},
                                        phone.session.get_token());
    QCOMPARE(verified.json.value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(verified.json.value("amount").toDouble(), 120.0);
    agree(31050, 2450);

    // The history on screen and the service's list agree: three completed
    // deposits (the transfer is not one).
    QTRY_COMPARE_WITH_TIMEOUT(completed_cards(page), 3, WAIT_MS);
    const Reply list = service.get(QStringLiteral("/deposits/list"), phone.session.get_token());
    QCOMPARE(list.json["deposits"].toArray().size(), 3);
    delete page;
}

QTEST_MAIN(TestDepositFlow)
#include "test_deposit_flow.moc"
