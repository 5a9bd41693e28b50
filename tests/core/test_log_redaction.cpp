/*
 * Checks what redact_for_log makes of a reply body: the token it is given and contact values
 * become marks such as [email], and the other text stays as it was.
 */
#include "core/log_redaction.h"

#include <QTest>

class TestLogRedaction : public QObject {
    Q_OBJECT
private slots:
    void hides_token_and_contacts_data();
    void hides_token_and_contacts();
};

void TestLogRedaction::hides_token_and_contacts_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    // The username holds an email address too, so it gets the same mark as the email field.
    QTest::newRow("token check answer")
        << QByteArray(R"({"success":true,"user":{"id":4,"username":"ann@x.test","email":"ann@x.test","phone":"+50937001122"}})")
        << QStringLiteral(R"({"success":true,"user":{"id":4,"username":"[email]","email":"[email]","phone":"[phone]"}})");
    QTest::newRow("echoed token") << QByteArray(R"({"success":false,"token":"tok-123"})")
                                  << QStringLiteral(R"({"success":false,"token":"[token]"})");
    // The raw bytes spell the slash as \/, so a search for the decoded address would not find it
    // in the body.
    QTest::newRow("escaped in the text")
        << QByteArray(R"({"user":{"email":"a\/b@x.test"}})") << QStringLiteral(R"({"user":{"email":"[email]"}})");
    QTest::newRow("inside a list")
        << QByteArray(R"([{"phone":"555 0101"},{"phone":"555 0202"}])")
        << QStringLiteral(R"([{"phone":"[phone]"},{"phone":"[phone]"}])");
    // Without JSON there are no fields to go by, yet the token is still replaced in the plain
    // text.
    QTest::newRow("not JSON") << QByteArray("Bad gateway tok-123") << QStringLiteral("Bad gateway [token]");
    QTest::newRow("nothing to hide") << QByteArray(R"({"success":false,"email":""})")
                                     << QStringLiteral(R"({"success":false,"email":""})");
}

void TestLogRedaction::hides_token_and_contacts() {
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QCOMPARE(redact_for_log(body, QStringLiteral("tok-123")), shown);
}

QTEST_GUILESS_MAIN(TestLogRedaction)
#include "test_log_redaction.moc"
