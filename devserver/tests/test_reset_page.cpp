/*
 * Drives the password reset page over HTTP, from the mailed link to the changed password.
 * ResetCase starts a service that writes its mails into a temporary folder, makes a player, asks
 * for a reset and picks the link out of the mail. The tests then open the link, post forms that
 * carry its token, and sign in to see which password holds. A successful change spends the token,
 * while a refused form leaves it usable.
 */
#include "service_fixture.h"

#include "reset_page.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace devserver;
using namespace devserver::testing;

namespace {

QByteArray form(const QList<QPair<QString, QString>> &fields) {
    QUrlQuery query;
    // QUrlQuery leaves a plus sign as it is and the page reads a plus as a space, so values are
    // percent-encoded first: a+b goes out as a%2Bb.
    for (const auto &field : fields)
        query.addQueryItem(field.first, QString::fromLatin1(QUrl::toPercentEncoding(field.second)));
    return query.toString(QUrl::FullyEncoded).toUtf8();
}

// The one mail in the outbox; its reset link.
QUrl reset_link(const QString &outbox) {
    const QStringList mails = QDir(outbox).entryList(QDir::Files);
    // No mail, or more than one, gives an empty URL, which fails the validity check on the link.
    if (mails.size() != 1)
        return {};
    QFile mail(QDir(outbox).filePath(mails.first()));
    if (!mail.open(QIODevice::ReadOnly))
        return {};
    // The token is taken up to the next white space, so the mail must not put punctuation right
    // behind the link.
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("(http://\\S+/reset\\?token=\\S+)")).match(QString::fromUtf8(mail.readAll()));
    return link.hasMatch() ? QUrl(link.captured(1), QUrl::StrictMode) : QUrl();
}

QString token_of(const QUrl &link) { return QUrlQuery(link).queryItemValue(QStringLiteral("token")); }

// Someone with a reset link in the outbox: the service, the link, and the
// player's session token from before the reset.
struct ResetCase {
    // Declared before outbox, whose initializer calls it, and before f, so that the service is
    // destroyed before its folder is removed.
    QTemporaryDir dir;
    QString outbox = dir.filePath(QStringLiteral("outbox/mails"));  // missing: the service makes it
    std::unique_ptr<ServiceFixture> f;
    QString session;
    QUrl link;

    ResetCase() {
        ServiceSettings settings;
        settings.outbox_dir = outbox;
        f = std::make_unique<ServiceFixture>(settings);
        session = f->player(QStringLiteral("a@tovi.test"), 0);
        f->post(QStringLiteral("/reset_password"), {{"email", "a@tovi.test"}});
        // Read straight after the post, so the mail has to be in the outbox by the time the reply
        // is back.
        link = reset_link(outbox);
    }
    Reply open() { return f->call_url("GET", link); }
    // The token travels in the body and not in the address, as the page's hidden field sends it.
    // The two passwords are separate so that a test can make them differ.
    Reply send(const QString &fresh, const QString &again, const QString &token) {
        return f->call_url("POST", QUrl(f->service().base_url() + QStringLiteral("/reset")),
                           form({{"token", token}, {"new_password", fresh}, {"new_password_again", again}}));
    }
    bool signs_in_with(const QString &password) {
        return f->post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", password}}).success();
    }
};

}  // namespace

class TestResetPage : public QObject {
    Q_OBJECT
private slots:
    void form_fields_read_as_browsers_send_them_data();
    void form_fields_read_as_browsers_send_them();
    void the_mailed_link_sets_a_new_password();
    void refused_forms_data();
    void refused_forms();
    void addresses_that_carry_no_usable_token_data();
    void addresses_that_carry_no_usable_token();
};

void TestResetPage::form_fields_read_as_browsers_send_them_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");  // "new_password", or null when absent

    QTest::newRow("plus is a space") << QByteArray("token=t&new_password=two+words") << "two words";
    QTest::newRow("escaped plus") << QByteArray("new_password=a%2Bb") << "a+b";
    QTest::newRow("escaped text") << QByteArray("new_password=%C3%A9t%C3%A9%26%3D") << QStringLiteral("été&=");
    // A null QString marks the field as absent; an empty one would mean present but without text.
    QTest::newRow("absent") << QByteArray("token=t") << QString();
}

void TestResetPage::form_fields_read_as_browsers_send_them() {
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    const std::optional<QString> read = ResetPage::form_field(body, QStringLiteral("new_password"));
    // Null and empty strings compare equal in Qt, so the value alone could not tell a missing
    // field from an empty one.
    QCOMPARE(read.has_value(), !field.isNull());
    QCOMPARE(read.value_or(QString()), field.isNull() ? QString() : field);
}

void TestResetPage::the_mailed_link_sets_a_new_password() {
    ResetCase c;
    QVERIFY(c.link.isValid());
    // The outbox was made for the mails, and only its owner reads them.
    QCOMPARE(QFile::permissions(c.outbox) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());

    const Reply page = c.open();
    QCOMPARE(page.status, 200);
    const QString text = QString::fromUtf8(page.body);
    QVERIFY(text.contains(QStringLiteral("<form method=\"post\" action=\"/reset\">")));
    QVERIFY(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // The token rides along unseen, once, and nowhere on the page.
    const QString token = token_of(c.link);
    QCOMPARE(text.count(token), 1);
    QVERIFY(text.contains(QStringLiteral("type=\"hidden\" name=\"token\" value=\"%1\"").arg(token)));

    const Reply done = c.send(QStringLiteral("brand new pass"), QStringLiteral("brand new pass"), token);
    QCOMPARE(done.status, 200);
    QVERIFY(QString::fromUtf8(done.body).contains(QStringLiteral("Password changed")));
    QVERIFY(!QString::fromUtf8(done.body).contains(token));
    QVERIFY(c.signs_in_with(QStringLiteral("brand new pass")));
    // The change also ends sessions opened before it: the old session token is now refused.
    QCOMPARE(c.f->get(QStringLiteral("/auth/verify"), c.session).status, 401);

    // The link works once.
    const Reply again = c.send(QStringLiteral("another-one"), QStringLiteral("another-one"), token);
    QVERIFY(QString::fromUtf8(again.body).contains(QStringLiteral("invalid or has expired")));
    QVERIFY(!c.signs_in_with(QStringLiteral("another-one")));
}

void TestResetPage::refused_forms_data() {
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("note");

    QTest::newRow("typed differently") << "brand-new-1" << "brand-new-2" << "The two passwords differ";
    // Both entries are the same, so the form passes the comparison and is refused for its three
    // characters.
    QTest::newRow("too short") << "abc" << "abc" << "New password must be 6 to 128 characters";
    // The two texts differ, so that note is due, and their tags would show in the page if it
    // echoed what was typed.
    QTest::newRow("markup as a password") << "<b>x</b>" << "<i>x</i>" << "The two passwords differ";
}

void TestResetPage::refused_forms() {
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    QFETCH(QString, note);
    ResetCase c;
    const QString token = token_of(c.link);
    const Reply page = c.send(fresh, again, token);
    const QString text = QString::fromUtf8(page.body);
    QVERIFY2(text.contains(note), qPrintable(text));
    // The form comes back for another try; nothing typed is echoed.
    QVERIFY(text.contains(QStringLiteral("name=\"token\" value=\"%1\"").arg(token)));
    QVERIFY(!text.contains(fresh) && !text.contains(again));
    // The refused form left the player's first password in force.
    QVERIFY(c.signs_in_with(QStringLiteral("secret-pass")));
    // The refusal did not use the link up.
    QVERIFY(QString::fromUtf8(c.send(QStringLiteral("fine-pass"), QStringLiteral("fine-pass"), token).body)
                .contains(QStringLiteral("Password changed")));
}

void TestResetPage::addresses_that_carry_no_usable_token_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");

    QTest::newRow("no token") << QByteArray("GET") << QByteArray("/reset") << 400;
    QTest::newRow("empty token") << QByteArray("GET") << QByteArray("/reset?token=") << 400;
    QTest::newRow("markup for a token") << QByteArray("GET")
                                        << QByteArray("/reset?token=%22%3E%3Cscript%3Ealert(1)%3C/script%3E") << 400;
    // Two hundred equal letters, so the test can look for a run of ten to see whether the token
    // came back in the page.
    QTest::newRow("a token too long") << QByteArray("GET") << QByteArray("/reset?token=") + QByteArray(200, 'a')
                                      << 400;
    // The token is short and plain here; the method decides, and the answer is 405 rather than
    // 400.
    QTest::newRow("not a reading") << QByteArray("PUT") << QByteArray("/reset?token=abc") << 405;
}

void TestResetPage::addresses_that_carry_no_usable_token() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    ServiceFixture f;
    // fromEncoded takes the target as already percent-encoded, so %3C stays one escape and is not
    // turned into %253C on the way.
    const Reply page =
        f.call_url(method, QUrl::fromEncoded(f.service().base_url().toUtf8() + target, QUrl::StrictMode));
    QCOMPARE(page.status, status);
    const QString text = QString::fromUtf8(page.body);
    // None of these answers may offer the form, since there is no usable token for it to carry.
    QVERIFY(!text.contains(QStringLiteral("<form")));
    QVERIFY(!text.contains(QStringLiteral("<script")) && !text.contains(QStringLiteral("alert(1)")));
    QVERIFY(!text.contains(QStringLiteral("aaaaaaaaaa")));
}

QTEST_MAIN(TestResetPage)
#include "test_reset_page.moc"
