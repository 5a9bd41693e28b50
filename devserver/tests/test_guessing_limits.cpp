// Limits on guessing passwords and on reset mails: counted per account
// whatever the spelling, per client address over all accounts, for
// guesses sent side by side, and for the current password of a change;
// and sign-ins that never hold up the rest of the service.
#include "service_fixture.h"

#include "database.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

// Sign-in and change-password refusals are compared with this whole text, which keeps them apart
// from a guess that was checked and found wrong ("Invalid credentials", "Current password is
// incorrect").
const QString TOO_MANY = QStringLiteral("Too many failed attempts. Please try again later.");

Reply sign_in(ServiceFixture &f, const QString &identifier, const QString &password) {
    return f.post(QStringLiteral("/login"), {{"identifier", identifier}, {"password", password}});
}

// A sign-in from another loopback address than the fixture's own client.
QJsonObject sign_in_from(quint16 port, const QHostAddress &source, const QString &identifier,
                         const QString &password) {
    QTcpSocket socket;
    // Binding before connecting fixes the source address the service sees, here without naming a
    // port, so the system picks a free one.
    socket.bind(source);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray body = QJsonDocument(QJsonObject{{"identifier", identifier}, {"password", password}})
                                .toJson(QJsonDocument::Compact);
    // "Connection: close" asks the service to hang up after its answer, and that hang-up is what
    // ends the read loop below. Without it the loop would sit out its five-second wait.
    socket.write("POST /api/v1/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
                 "application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    QSignalSpy ready(&socket, &QTcpSocket::readyRead);
    while (socket.state() == QAbstractSocket::ConnectedState && ready.wait(5000))
        reply += socket.readAll();
    // Bytes that arrived together with the close are still in the socket's buffer once the loop
    // has ended.
    reply += socket.readAll();
    // Skips the four bytes of the blank line to reach the body. A reply that is empty or cut short
    // parses to an empty object, so a caller reading "success" gets false.
    return QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object();
}

QString phone_of(ServiceFixture &f, qint64 id) {
    return f.service().database().scalar("SELECT phone FROM users WHERE id = ?", {id}).toString();
}

// Collects the tokens in file name order. A file that cannot be opened or holds no token is passed
// over, so callers compare the size of the list before they index into it.
QStringList reset_tokens(const QString &outbox) {
    QStringList tokens;
    const QDir dir(outbox);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile mail(dir.filePath(name));
        if (!mail.open(QIODevice::ReadOnly))
            continue;
        // The match needs exactly one space after the colon and a token of letters, digits, "-"
        // and "_". A change to the mail's layout would show up here as missing tokens.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("\"token\": \"([A-Za-z0-9_-]+)\"")).match(QString::fromUtf8(mail.readAll()));
        if (match.hasMatch())
            tokens << match.captured(1);
    }
    return tokens;
}

}  // namespace

// Each test builds its own ServiceFixture, so failures counted in one test do not carry over into
// the next.
class TestGuessingLimits : public QObject {
    Q_OBJECT
private slots:
    void one_account_is_one_count_whatever_the_spelling();
    void reset_mails_count_per_account();
    void guesses_sent_side_by_side_cannot_pass_the_limit();
    void one_address_cannot_guess_through_many_accounts();
    void wrong_current_passwords_are_limited();
    void a_reset_or_a_change_revokes_every_other_link();
    void sign_ins_do_not_hold_up_other_requests();
};

void TestGuessingLimits::one_account_is_one_count_whatever_the_spelling() {
    ServiceFixture f;
    qint64 id = 0;
    f.player(QStringLiteral("a@tovi.test"), 0, &id);
    const QString phone = phone_of(f, id);
    // Five guesses in four different spellings: the address in two cases, the stored phone, and
    // the phone without its first character. If each spelling had its own count, none would get
    // past two and the lock would not close.
    const QStringList spellings = {"a@tovi.test", phone, "A@TOVI.test", phone.mid(1), "a@tovi.test"};
    for (const QString &spelling : spellings)
        QCOMPARE(sign_in(f, spelling, QStringLiteral("guess")).message(), QStringLiteral("Invalid credentials"));
    // Five failures over all its spellings lock the account for each.
    QCOMPARE(sign_in(f, phone, QStringLiteral("secret-pass")).message(), TOO_MANY);
    // The password is right here, so only the lock can explain the refusal.
    QCOMPARE(sign_in(f, QStringLiteral("a@tovi.test"), QStringLiteral("secret-pass")).message(), TOO_MANY);
    // Moves the fixture's clock by 900 seconds instead of waiting; after that the right password
    // is accepted again.
    f.clock().advance_seconds(15 * 60);
    QVERIFY(sign_in(f, phone, QStringLiteral("secret-pass")).success());
}

void TestGuessingLimits::reset_mails_count_per_account() {
    QTemporaryDir outbox;
    ServiceSettings settings;
    settings.outbox_dir = outbox.path();
    ServiceFixture f(settings);
    qint64 id = 0;
    f.player(QStringLiteral("a@tovi.test"), 0, &id);
    const QString phone = phone_of(f, id);
    // Five requests that mix address and phone must succeed. Counted per spelling, the highest
    // count would be two and the sixth request below would pass as well.
    for (const QString &contact : {QStringLiteral("a@tovi.test"), phone, QStringLiteral("A@tovi.test"), phone,
                                   QStringLiteral("a@tovi.test")})
        QVERIFY(f.post(QStringLiteral("/reset_password"), {{"email", contact}}).success());
    for (const QString &contact : {phone, QStringLiteral("a@tovi.test")})
        QCOMPARE(f.post(QStringLiteral("/reset_password"), {{"email", contact}}).message(),
                 QStringLiteral("Too many reset requests. Please try again later."));
    // Seven requests were made, and the two refused ones must not have left a mail behind.
    QCOMPARE(QDir(outbox.path()).entryList(QDir::Files).size(), 5);
}

void TestGuessingLimits::guesses_sent_side_by_side_cannot_pass_the_limit() {
    ServiceFixture f;
    f.player(QStringLiteral("a@tovi.test"), 0);
    std::vector<QNetworkReply *> replies;
    // All twelve requests are handed over before the test waits for any answer, so the service has
    // to count guesses that have no result yet. Sending them one after another would not test
    // that.
    for (int i = 0; i < 12; ++i)
        replies.push_back(f.send("POST", QStringLiteral("/login"),
                                 {{"identifier", "a@tovi.test"}, {"password", QStringLiteral("guess-%1").arg(i)}},
                                 {}));
    int invalid = 0;
    int refused = 0;
    for (QNetworkReply *reply : replies) {
        // A reply may finish while the test waits for an earlier one, and its signal does not come
        // twice, so the state is asked first.
        if (!reply->isFinished())
            QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(10'000));
        const QString message = ServiceFixture::read(reply).message();
        invalid += message == QLatin1String("Invalid credentials");
        refused += message == TOO_MANY;
    }
    // Guesses still being checked count: no more than the limit get checked.
    QCOMPARE(invalid, 5);
    // 5 checked and 7 refused make up the 12 sent, so no reply carried a third kind of message.
    QCOMPARE(refused, 7);
}

void TestGuessingLimits::one_address_cannot_guess_through_many_accounts() {
    ServiceFixture f;
    f.player(QStringLiteral("a@tovi.test"), 0);
    // Made-up identifiers, each under its own lock, from one address.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(sign_in(f, QStringLiteral("made-up-%1@tovi.test").arg(i), QStringLiteral("guess")).message(),
                 QStringLiteral("Invalid credentials"));
    // This account has no failure of its own and the password is right. The made-up names had one
    // failure each, far from the five that lock an account, so the refusal comes from the 30
    // failures counted for the address.
    QCOMPARE(sign_in(f, QStringLiteral("a@tovi.test"), QStringLiteral("secret-pass")).message(), TOO_MANY);
    // Another address is not held up by it.
    const QJsonObject elsewhere = sign_in_from(f.service().port(), QHostAddress(QStringLiteral("127.0.0.2")),
                                               QStringLiteral("a@tovi.test"), QStringLiteral("secret-pass"));
    QCOMPARE(elsewhere.value("success").toBool(), true);
}

void TestGuessingLimits::wrong_current_passwords_are_limited() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
    // Only the current password differs between calls; the new one and its confirmation match, so
    // the outcome depends on the check under test.
    auto change = [&](const char *current) {
        return f.post(QStringLiteral("/users/change-password"),
                      {{"current_password", current}, {"new_password", "newpass1"}, {"confirm_password", "newpass1"}},
                      token);
    };
    for (int i = 0; i < 5; ++i)
        QCOMPARE(change("wrong-pass").message(), QStringLiteral("Current password is incorrect"));
    // The right password is refused after five wrong ones, as it is at sign-in.
    QCOMPARE(change("secret-pass").message(), TOO_MANY);
    // The lock is on changing, not on playing: the session still works.
    QCOMPARE(f.get(QStringLiteral("/auth/verify"), token).status, 200);
    f.clock().advance_seconds(15 * 60);
    QVERIFY(change("secret-pass").success());
}

void TestGuessingLimits::a_reset_or_a_change_revokes_every_other_link() {
    QTemporaryDir outbox;
    ServiceSettings settings;
    settings.outbox_dir = outbox.path();
    ServiceFixture f(settings);
    f.player(QStringLiteral("a@tovi.test"), 0);
    // Returns only the links of this call: the outbox is emptied after reading, or the next call
    // would hand back the old tokens too. Both calls together ask for 3 + 2 = 5 mails, within the
    // five that one account is granted.
    auto request_links = [&](int count) {
        for (int i = 0; i < count; ++i)
            f.post(QStringLiteral("/reset_password"), {{"email", "a@tovi.test"}});
        const QStringList tokens = reset_tokens(outbox.path());
        for (const QString &name : QDir(outbox.path()).entryList(QDir::Files))
            QFile::remove(QDir(outbox.path()).filePath(name));
        return tokens;
    };
    auto confirm = [&](const QString &link, const char *fresh) {
        return f.post(QStringLiteral("/reset_password/confirm"), {{"token", link}, {"new_password", fresh}});
    };

    const QStringList first = request_links(3);
    QCOMPARE(first.size(), 3);
    // Spends the middle link by file name, so that one link on either side of it is left to be
    // refused.
    QVERIFY(confirm(first[1], "brand-new").success());
    QCOMPARE(confirm(first[0], "older-link").success(), false);
    QCOMPARE(confirm(first[2], "later-link").success(), false);
    // Shows that neither refused link changed the password after all.
    QVERIFY(sign_in(f, QStringLiteral("a@tovi.test"), QStringLiteral("brand-new")).success());

    const QString session = sign_in(f, QStringLiteral("a@tovi.test"), QStringLiteral("brand-new")).json["token"].toString();
    // These links have to exist before the password change, since the change is what must revoke
    // them.
    const QStringList second = request_links(2);
    QCOMPARE(second.size(), 2);
    QVERIFY(f.post(QStringLiteral("/users/change-password"),
                   {{"current_password", "brand-new"}, {"new_password", "changed-1"}, {"confirm_password", "changed-1"}},
                   session)
                .success());
    for (const QString &link : second)
        QCOMPARE(confirm(link, "from-a-mail").success(), false);
    // Still the password set by the change, not the one the revoked links tried to set.
    QVERIFY(sign_in(f, QStringLiteral("a@tovi.test"), QStringLiteral("changed-1")).success());
}

void TestGuessingLimits::sign_ins_do_not_hold_up_other_requests() {
    // Real Argon2id costs: each check takes a sizeable part of a second.
    ServiceFixture f({}, true);
    std::vector<QNetworkReply *> sign_ins;
    for (int i = 0; i < 6; ++i)
        sign_ins.push_back(f.send("POST", QStringLiteral("/login"),
                                  {{"identifier", QStringLiteral("nobody-%1@tovi.test").arg(i)}, {"password", "guess"}},
                                  {}));
    // Once the first sign-in is answered, the service is known to be at work on the batch when the
    // health request goes out.
    QVERIFY(QSignalSpy(sign_ins.front(), &QNetworkReply::finished).wait(20'000));
    // The others are being checked now; a request beside them is answered
    // without waiting for them.
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, f.service().port());
    QVERIFY(other.waitForConnected(5000));
    other.write("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    QSignalSpy ready(&other, &QTcpSocket::readyRead);
    while (!answer.contains("\r\n\r\n") && ready.wait(20'000))
        answer += other.readAll();
    QVERIFY(answer.startsWith("HTTP/1.1 200"));
    // Counted right after the health answer. Had that request queued behind the sign-ins, the
    // count would be zero.
    const auto unfinished = std::count_if(sign_ins.begin(), sign_ins.end(),
                                          [](QNetworkReply *reply) { return !reply->isFinished(); });
    QVERIFY2(unfinished > 0, "the answer waited for every sign-in");
    // Lets the remaining sign-ins finish before the fixture goes out of scope.
    for (QNetworkReply *reply : sign_ins)
        if (!reply->isFinished())
            QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(20'000));
}

// Runs the tests with an event loop but no GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGuessingLimits)
#include "test_guessing_limits.moc"
