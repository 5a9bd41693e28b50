/*
 * Exercises accounts over real HTTP: registration, sign-in, bearer tokens, the lock after failed
 * sign-ins, password change and reset, the referral bonus and the demo accounts. Each test builds
 * its own ServiceFixture, so it starts with a fresh service and an in-memory database and relies
 * on nothing another test left behind. Requests go in through the fixture's post and get; results
 * are read from the JSON reply and, where a reply cannot show them, from the database, the ledger
 * or the mail directory. Expiry and lock periods pass when a test advances the fixture's clock,
 * not by waiting.
 */
#include "service_fixture.h"

#include "database.h"
#include "ledger.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace devserver;
using namespace devserver::testing;

namespace {

// A body the service accepts as it is. Tests replace or remove one member to provoke one refusal,
// so the rest has to stay valid. The later sign-ins depend on this password, and the explicit null
// referral code counts as having none.
QJsonObject registration(const QString &email, const QString &phone) {
    return QJsonObject{{"phone", phone},          {"email", email},      {"password", "secret-pass"},
                       {"country_code", "+509"},  {"country", "Haiti"}, {"referral_code", QJsonValue::Null}};
}

// Shared by the registration reply's "user" object and the profile reply. The tests look for
// presence alone, so an added member breaks nothing while a removed or renamed one fails by name.
const QStringList USER_MEMBERS = {"id",       "username",      "email",        "phone",
                                  "country_code", "country",   "created_at",   "last_login",
                                  "wins",     "losses",        "draws",        "real_balance",
                                  "played_balance", "pt_competition"};

}  // namespace

// Qt Test finds the tests through the meta-object: a function runs as a test because it is a
// private slot, and a slot ending in _data supplies the rows for the slot it is named after.
// Q_OBJECT in a .cpp file also needs the generated .moc included after the class, as the last line
// does.
class TestAccounts : public QObject {
    Q_OBJECT
private slots:
    void register_and_sign_in_by_email_or_phone();
    void registration_refusals_data();
    void registration_refusals();
    void referral_bonus_waits_for_the_first_deposit();
    void bonus_paid_at_sign_up_before_is_not_paid_again();
    void token_checks_data();
    void token_checks();
    void tokens_expire();
    void repeated_failed_sign_ins_lock_the_identifier();
    void profile_has_every_member();
    void change_password();
    void password_reset();
    void reset_limit_holds_for_every_spelling_of_a_phone();
    void demo_accounts();
};

// Follows one account from registration to sign-in: what the reply holds, what the database keeps,
// which spellings of the identifier are accepted, and how a refusal looks.
void TestAccounts::register_and_sign_in_by_email_or_phone() {
    ServiceFixture f;
    const Reply reg = f.post(QStringLiteral("/register"), registration("Ana@Tovi.test", "+50937123456"));
    QCOMPARE(reg.status, 201);
    QVERIFY(reg.success());
    // At 6 bits a character, 256 bits take 42.7 characters, so 43 without padding.
    QCOMPARE(reg.json["token"].toString().size(), 43);  // 256 bits, base64url
    const QJsonObject user = reg.json["user"].toObject();
    for (const QString &member : USER_MEMBERS)
        QVERIFY2(user.contains(member), qPrintable(member));
    QVERIFY(!user.contains("password"));
    QCOMPARE(user["email"].toString(), QStringLiteral("ana@tovi.test"));
    QCOMPARE(user["played_balance"].toDouble(), 0.0);

    // Never stored in the clear: the database holds an Argon2id hash and
    // token hashes only.
    Database &db = f.service().database();
    QVERIFY(db.scalar("SELECT password_hash FROM users WHERE email = 'ana@tovi.test'")
                .toString().startsWith(QStringLiteral("$argon2id$")));
    // Searches the hash column for the token exactly as the client received it; a match would mean
    // it had been stored unhashed.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM tokens WHERE token_hash = ?", {reg.json["token"].toString()}).toInt(), 0);

    // Two cases of the email and two spellings of the phone. Without its separators "509
    // 3712-3456" is 50937123456, the registered number less its plus sign, so the four must lead
    // to the same user id.
    for (const QString &identifier : {QStringLiteral("ana@tovi.test"), QStringLiteral("ANA@tovi.test"),
                                      QStringLiteral("+50937123456"), QStringLiteral("509 3712-3456")}) {
        const Reply login = f.post(QStringLiteral("/login"), {{"identifier", identifier}, {"password", "secret-pass"}});
        QVERIFY2(login.success(), qPrintable(identifier));
        QCOMPARE(login.json["user"].toObject()["id"], user["id"]);
        // A sign-in issues a new token instead of handing back the one from registration.
        QVERIFY(login.json["token"].toString() != reg.json["token"].toString());
    }
    // Wrong password, unknown email and unknown phone must be answered alike; a different status
    // or message for one of them would tell a stranger which accounts exist.
    for (const QJsonObject &body : {QJsonObject{{"identifier", "ana@tovi.test"}, {"password", "wrong-pass"}},
                                    QJsonObject{{"identifier", "nobody@tovi.test"}, {"password", "secret-pass"}},
                                    QJsonObject{{"identifier", "+1555"}, {"password", "secret-pass"}}}) {
        const Reply refused = f.post(QStringLiteral("/login"), body);
        // A refused sign-in is a normal answer with status 200 and success false. Clients have to
        // look at the body, not the status.
        QCOMPARE(refused.status, 200);
        QCOMPARE(refused.success(), false);
        QCOMPARE(refused.message(), QStringLiteral("Invalid credentials"));
        QVERIFY(!refused.json.contains("user"));
    }
    // Here the password member is absent altogether, which is a malformed request and so 400,
    // unlike a wrong password.
    QCOMPARE(f.post(QStringLiteral("/login"), {{"identifier", "ana@tovi.test"}}).status, 400);
}

// Each row names the one member to alter in a valid body and the value to give it. Rows with
// status 200 break a rule about the content; rows with 400 have a body of the wrong shape.
void TestAccounts::registration_refusals_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("duplicate email") << "email" << QJsonValue("taken@tovi.test") << 200
                                     << "An account with this email already exists";
    // Reduces to the digits 50937000099, the number the test registers beforehand, so uniqueness
    // must be judged on the normalised phone and not on the text sent.
    QTest::newRow("duplicate phone, other spelling") << "phone" << QJsonValue("509-3700 0099") << 200
                                                     << "An account with this phone number already exists";
    // Five digits, under the minimum of seven.
    QTest::newRow("short phone") << "phone" << QJsonValue("+12345") << 200
                                 << "Please enter a valid phone number (7 to 15 digits)";
    // Ten digits remain once the letter is taken out, a permitted length, so it must be the letter
    // that gets this refused and not the count.
    QTest::newRow("letters in phone") << "phone" << QJsonValue("+5093700a000") << 200
                                      << "Please enter a valid phone number (7 to 15 digits)";
    // The domain has no dot.
    QTest::newRow("bad email") << "email" << QJsonValue("ana@tovi") << 200
                               << "Please enter a valid email address";
    QTest::newRow("short password") << "password" << QJsonValue("12345") << 200
                                    << "Password must be at least 6 characters";
    QTest::newRow("unknown referral") << "referral_code" << QJsonValue("NOPE1234") << 200
                                      << "Referral code not found";
    // As text these eleven digits would be a permitted length; the JSON type alone makes it a 400.
    QTest::newRow("phone as number") << "phone" << QJsonValue(50937000000.0) << 400
                                     << "Member \"phone\" must be text";
    // Undefined cannot be sent in JSON. It tells the test to leave the member out.
    QTest::newRow("missing email") << "email" << QJsonValue(QJsonValue::Undefined) << 400
                                   << "Missing member \"email\"";
}

void TestAccounts::registration_refusals() {
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(int, status);
    QFETCH(QString, message);
    ServiceFixture f;
    // Takes the email and phone that the two duplicate rows collide with. It must succeed, or
    // those rows would meet no conflict.
    QVERIFY(f.post(QStringLiteral("/register"), registration("taken@tovi.test", "+50937000099")).success());
    // Differs from the first account in both email and phone, so in the other rows nothing but the
    // altered member can cause the refusal.
    QJsonObject body = registration("new@tovi.test", "+50937000100");
    if (value.isUndefined())
        body.remove(member);
    else
        body.insert(member, value);
    const Reply reply = f.post(QStringLiteral("/register"), body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.success(), false);
    QCOMPARE(reply.message(), message);
    // Just the account registered first: a refused registration leaves no user row behind.
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM users").toInt(), 1);
}

// Takes a referred friend through sign-up, an unpaid deposit, a first paid deposit and a second
// one. The bonus of 50 coins must arrive with the first paid deposit and not before or again.
void TestAccounts::referral_bonus_waits_for_the_first_deposit() {
    ServiceFixture f;
    const Reply referrer = f.post(QStringLiteral("/register"), registration("ref@tovi.test", "+50937000001"));
    const QString referrer_token = referrer.json["token"].toString();
    const QString code = f.get(QStringLiteral("/users/profile"), referrer_token).json["referral_code"].toString();
    QCOMPARE(code.size(), 8);
    QJsonObject body = registration("friend@tovi.test", "+50937000002");
    // Codes are accepted in lower case too.
    body.insert("referral_code", code.toLower());
    const Reply friend_reply = f.post(QStringLiteral("/register"), body);
    QVERIFY(friend_reply.success());
    QVERIFY(friend_reply.message().contains(QLatin1String("first deposit")));
    // Nothing to play with, and nothing counted, before money of their own.
    QCOMPARE(friend_reply.json["user"].toObject()["played_balance"].toDouble(), 0.0);
    // The referrer's count stays at 0 until the friend has paid, so sign-ups alone do not raise
    // it.
    QCOMPARE(f.get(QStringLiteral("/users/profile"), referrer_token).json["referral_count"].toInt(), 0);

    const QString friend_token = friend_reply.json["token"].toString();
    // Makes and pays one deposit for the friend. The request returns the address of a payment
    // page, and posting to that path with "/pay" added completes the payment. Resolving against
    // the page keeps its host and port, which matter because the system picks the port.
    auto deposit = [&](double coins) {
        const Reply request = f.post(QStringLiteral("/deposits/request"),
                                     {{"method_name", "bank_card"}, {"amount", coins}}, friend_token);
        const QUrl page(request.json["payment_url"].toString());
        return f.call_url("POST", page.resolved(QUrl(page.path() + QStringLiteral("/pay"))), "x=1");
    };
    // A deposit that is never paid brings nothing either.
    f.post(QStringLiteral("/deposits/request"), {{"method_name", "bank_card"}, {"amount", 10}}, friend_token);
    QCOMPARE(f.get(QStringLiteral("/users/profile"), friend_token).json["played_balance"].toDouble(), 0.0);

    QCOMPARE(deposit(10).status, 200);
    // 10 coins paid plus the bonus of 50. The unpaid request for another 10 adds nothing.
    QCOMPARE(f.get(QStringLiteral("/users/profile"), friend_token).json["played_balance"].toDouble(), 60.0);
    QCOMPARE(f.get(QStringLiteral("/users/profile"), referrer_token).json["referral_count"].toInt(), 1);
    // The referrer is counted and notified but gets no coins; the bonus goes to the new player.
    QCOMPARE(f.get(QStringLiteral("/users/profile"), referrer_token).json["played_balance"].toDouble(), 0.0);
    const QJsonArray referrer_notices =
        f.get(QStringLiteral("/notifications/pending"), referrer_token).json["notifications"].toArray();
    QCOMPARE(referrer_notices.size(), 1);
    QCOMPARE(referrer_notices[0]["data"]["type"].toString(), QStringLiteral("referral"));
    // The friend may have other notices as well, so the list is searched instead of expecting a
    // fixed size or position.
    bool told = false;
    for (const QJsonValue &notice : f.get(QStringLiteral("/notifications/pending"), friend_token)
                                        .json["notifications"].toArray())
        told = told || notice["data"]["type"].toString() == QLatin1String("referral_bonus");
    QVERIFY(told);

    // The second deposit is only a deposit.
    deposit(10);
    // 60 plus 10, with no second bonus.
    QCOMPARE(f.get(QStringLiteral("/users/profile"), friend_token).json["played_balance"].toDouble(), 70.0);
    QCOMPARE(f.get(QStringLiteral("/users/profile"), referrer_token).json["referral_count"].toInt(), 1);
    // The friend's 70 coins include 50 that no payment brought in, so the two sums agree only if
    // both take account of the bonus.
    QCOMPARE(f.money_held(), f.money_brought_in());
    QCOMPARE(f.ledger_problems(), QString());
}

// Guards against a double bonus for players who received theirs at sign-up: the ledger entry is
// written by hand first, then the player makes a first deposit.
void TestAccounts::bonus_paid_at_sign_up_before_is_not_paid_again() {
    ServiceFixture f;
    const Reply referrer = f.post(QStringLiteral("/register"), registration("old@tovi.test", "+50937000003"));
    const QString code = f.get(QStringLiteral("/users/profile"), referrer.json["token"].toString())
                             .json["referral_code"].toString();
    QJsonObject body = registration("oldfriend@tovi.test", "+50937000004");
    body.insert("referral_code", code);
    const Reply friend_reply = f.post(QStringLiteral("/register"), body);
    // The id is needed as an integer to address the player's pocket in the ledger directly.
    const qint64 friend_id = friend_reply.json["user"].toObject()["id"].toInteger();
    // As a file written under the old rule holds it: the bonus already booked.
    {
        Transaction transaction(f.service().database());
        // 5000 cents are 50 coins. This entry is the sole trace of the earlier bonus, so it is
        // what must stop the deposit from paying another.
        f.service().ledger().move(Pocket::external(), Pocket::played(friend_id), 5000,
                                  QStringLiteral("referral_bonus"), 0, QStringLiteral("Referral bonus"));
        // Committed before the deposit is requested, so the service finds the bonus already
        // booked.
        transaction.commit();
    }
    const Reply request = f.post(QStringLiteral("/deposits/request"), {{"method_name", "bank_card"}, {"amount", 10}},
                                 friend_reply.json["token"].toString());
    const QUrl page(request.json["payment_url"].toString());
    f.call_url("POST", page.resolved(QUrl(page.path() + QStringLiteral("/pay"))), "x=1");
    // 5000 from the earlier bonus plus 1000 deposited. A second bonus would make it 11000.
    QCOMPARE(f.played_cents(friend_id), 6000LL);
}

// A header that is just a scheme and a space gets the valid token appended by the test; one that
// already carries a token is sent as it stands.
void TestAccounts::token_checks_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("status");
    QTest::newRow("valid") << QByteArray("Bearer ") << 200;
    QTest::newRow("scheme in lower case") << QByteArray("bearer ") << 200;
    QTest::newRow("no header") << QByteArray() << 401;
    // Looks the same as the "valid" row, so the test tells it apart by its tag. Renaming this row
    // would make the test append a token and the expected 401 fail.
    QTest::newRow("empty token") << QByteArray("Bearer ") + "" << 401;
    QTest::newRow("unknown token") << QByteArray("Bearer AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << 401;
    // The valid token is appended here too, so it is the scheme that must be refused.
    QTest::newRow("other scheme") << QByteArray("Basic ") << 401;
}

void TestAccounts::token_checks() {
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
    // The fixture's calls take a token, not a whole header, so a malformed Authorization header
    // needs a request built by hand.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(f.base() + QStringLiteral("/auth/verify")));
    const bool append_token = header.endsWith(' ') && (header.startsWith("Bearer") || header.startsWith("bearer") ||
                                                       header.startsWith("Basic")) &&
                              QByteArray(QTest::currentDataTag()) != "empty token";
    // With an empty value the header is left out entirely, which is a different case from a header
    // without a token.
    if (!header.isEmpty())
        request.setRawHeader("Authorization", append_token ? header + token.toLatin1() : header);
    QNetworkReply *reply = network.get(request);
    // The wait runs the event loop, which the reply needs to make progress, and gives up after 10
    // seconds instead of hanging.
    QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(10'000));
    const Reply r = ServiceFixture::read(reply);
    QCOMPARE(r.status, status);
    QCOMPARE(r.success(), status == 200);
    if (status == 200)
        QCOMPARE(r.json["user"].toObject()["email"].toString(), QStringLiteral("a@tovi.test"));
}

// Brackets the token's life between 29 and 31 days without fixing the exact length. The successful
// check on day 29 also shows that using a token does not start a new full term.
void TestAccounts::tokens_expire() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
    // 2,505,600 seconds fit an int, but as milliseconds they would not; the clock does that
    // conversion in 64 bits.
    f.clock().advance_seconds(29 * 24 * 3600);
    QCOMPARE(f.get(QStringLiteral("/auth/verify"), token).status, 200);
    f.clock().advance_seconds(2 * 24 * 3600);
    const Reply expired = f.get(QStringLiteral("/auth/verify"), token);
    QCOMPARE(expired.status, 401);
    QCOMPARE(expired.message(), QStringLiteral("Invalid or expired token"));
}

void TestAccounts::repeated_failed_sign_ins_lock_the_identifier() {
    ServiceFixture f;
    f.player(QStringLiteral("a@tovi.test"), 0);
    // The fifth failure still gets the ordinary message. The lock shows from the sixth attempt on.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "guess"}}).message(),
                 QStringLiteral("Invalid credentials"));
    // Locked now, even with the right password, and whatever the spelling.
    const Reply locked = f.post(QStringLiteral("/login"), {{"identifier", "A@tovi.test"}, {"password", "secret-pass"}});
    QCOMPARE(locked.success(), false);
    QCOMPARE(locked.message(), QStringLiteral("Too many failed attempts. Please try again later."));
    // Exactly 15 minutes on, the lock has already ended, so the end of the period is not counted
    // as locked.
    f.clock().advance_seconds(15 * 60);
    QVERIFY(f.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "secret-pass"}}).success());
}

void TestAccounts::profile_has_every_member() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 1250);
    const Reply profile = f.get(QStringLiteral("/users/profile"), token);
    QCOMPARE(profile.status, 200);
    // The profile carries its members at the top level, not under "user" as registration does, and
    // adds these five to the shared list.
    for (const QString &member : USER_MEMBERS + QStringList{"total_games", "win_rate", "referral_code",
                                                             "referral_count", "referral_earnings"})
        QVERIFY2(profile.json.contains(member), qPrintable(member));
    // Balances are booked in cents and reported in coins: 1250 becomes 12.5.
    QCOMPARE(profile.json["played_balance"].toDouble(), 12.5);
    QCOMPARE(profile.json["win_rate"].toDouble(), 0.0);
    QCOMPARE(f.get(QStringLiteral("/users/profile")).status, 401);
}

// Uses two sessions of one player to show that refused changes leave both alone, while a
// successful one ends the other session and keeps the one that asked.
void TestAccounts::change_password() {
    ServiceFixture f;
    const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
    const QString other_device = f.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"},
                                                                   {"password", "secret-pass"}})
                                     .json["token"].toString();
    // Sends from the first session each time, so that session's token is the one expected to
    // survive.
    auto change = [&](const char *current, const char *fresh, const char *confirm) {
        return f.post(QStringLiteral("/users/change-password"),
                      {{"current_password", current}, {"new_password", fresh}, {"confirm_password", confirm}},
                      token);
    };
    QCOMPARE(change("wrong-pass", "newpass1", "newpass1").message(), QStringLiteral("Current password is incorrect"));
    // The confirmation matches here, leaving the length as the one thing wrong.
    QCOMPARE(change("secret-pass", "abc", "abc").message(), QStringLiteral("New password must be at least 6 characters"));
    QCOMPARE(change("secret-pass", "newpass1", "newpass2").message(), QStringLiteral("New passwords do not match"));
    // Checked before the successful change, so the 401 further down can be put down to that change
    // and not to the refused attempts.
    QCOMPARE(f.get(QStringLiteral("/auth/verify"), other_device).status, 200);

    const Reply changed = change("secret-pass", "newpass1", "newpass1");
    QVERIFY(changed.success());
    QCOMPARE(f.get(QStringLiteral("/auth/verify"), token).status, 200);
    QCOMPARE(f.get(QStringLiteral("/auth/verify"), other_device).status, 401);
    QVERIFY(!f.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "secret-pass"}}).success());
    QVERIFY(f.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "newpass1"}}).success());
}

void TestAccounts::password_reset() {
    QTemporaryDir outbox;
    ServiceSettings settings;
    // The service writes its mails as files into this directory, where the test can read the reset
    // token that no reply reveals.
    settings.outbox_dir = outbox.path();
    ServiceFixture f(settings);
    const QString token = f.player(QStringLiteral("a@tovi.test"), 0);
    const Reply known = f.post(QStringLiteral("/reset_password"), {{"email", "a@tovi.test"}});
    const Reply unknown = f.post(QStringLiteral("/reset_password"), {{"email", "nobody@tovi.test"}});
    QVERIFY(known.success());
    // The answer does not tell who has an account.
    QCOMPARE(unknown.json, known.json);
    // Spaces alone count as no contact at all.
    QCOMPARE(f.post(QStringLiteral("/reset_password"), {{"email", "  "}}).success(), false);
    // The known and the unknown address are both recorded; the blank one is not.
    QCOMPARE(f.service().database().scalar("SELECT COUNT(*) FROM password_resets").toInt(), 2);

    const QStringList mails = QDir(outbox.path()).entryList(QDir::Files);
    // Two requests but one mail: the unknown address is sent nothing, a difference the caller
    // cannot see.
    QCOMPARE(mails.size(), 1);
    QFile mail(QDir(outbox.path()).filePath(mails.first()));
    QVERIFY(mail.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(mail.readAll());
    QVERIFY(text.startsWith(QStringLiteral("To: a@tovi.test")));
    // The token exists in plain form in the mail text alone. The character set is that of
    // base64url.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\"token\": \"([A-Za-z0-9_-]+)\"")).match(text);
    QVERIFY(match.hasMatch());

    const Reply confirm = f.post(QStringLiteral("/reset_password/confirm"),
                                 {{"token", match.captured(1)}, {"new_password", "brand-new"}});
    QVERIFY(confirm.success());
    // A reset ends the player's existing session, unlike a password change, which spares the
    // session that made it.
    QCOMPARE(f.get(QStringLiteral("/auth/verify"), token).status, 401);
    QVERIFY(f.post(QStringLiteral("/login"), {{"identifier", "a@tovi.test"}, {"password", "brand-new"}}).success());
    // A reset link works once.
    QVERIFY(!f.post(QStringLiteral("/reset_password/confirm"),
                    {{"token", match.captured(1)}, {"new_password", "again-new"}}).success());

    // Five requests for one contact use up its allowance and the sixth is refused, even though no
    // account has this address. The clock stands still, so no time passes between them.
    for (int i = 0; i < 5; ++i)
        f.post(QStringLiteral("/reset_password"), {{"email", "spam@tovi.test"}});
    QCOMPARE(f.post(QStringLiteral("/reset_password"), {{"email", "spam@tovi.test"}}).message(),
             QStringLiteral("Too many reset requests. Please try again later."));
}

void TestAccounts::reset_limit_holds_for_every_spelling_of_a_phone() {
    QTemporaryDir outbox;
    ServiceSettings settings;
    settings.outbox_dir = outbox.path();
    ServiceFixture f(settings);
    qint64 id = 0;
    f.player(QStringLiteral("a@tovi.test"), 0, &id);
    const QString phone = f.service().database().scalar("SELECT phone FROM users WHERE id = ?", {id}).toString();
    // Drops the leading plus, leaving bare digits to build the spellings from. With +50937000099
    // they include "509 37000099" and "(509) 37000099".
    const QString digits = phone.mid(1);
    // Separators and the plus sign do not make another contact.
    const QStringList spellings = {phone,
                                   digits.left(3) + " " + digits.mid(3),
                                   digits.left(3) + "-" + digits.mid(3),
                                   "(" + digits.left(3) + ") " + digits.mid(3),
                                   digits.left(3) + "." + digits.mid(3)};
    // The member is called "email" but takes a phone too. These five together reach the limit,
    // provided they are counted as one contact.
    for (const QString &spelling : spellings)
        QVERIFY2(f.post(QStringLiteral("/reset_password"), {{"email", spelling}}).success(), qPrintable(spelling));
    // Plus and space together do not occur in the list above, so the refusal cannot come from
    // repeating a spelling.
    const Reply sixth = f.post(QStringLiteral("/reset_password"), {{"email", "+" + digits.left(3) + " " + digits.mid(3)}});
    QCOMPARE(sixth.success(), false);
    QCOMPARE(sixth.message(), QStringLiteral("Too many reset requests. Please try again later."));
    // One mail for each accepted spelling shows that each was matched to the account; the refused
    // sixth sent none.
    QCOMPARE(QDir(outbox.path()).entryList(QDir::Files).size(), 5);
}

void TestAccounts::demo_accounts() {
    ServiceSettings settings;
    settings.demo = true;
    ServiceFixture f(settings);
    // Two accounts, each reached by its email and by its phone.
    for (const char *identifier : {"demo@tovi.test", "+50937000000", "demo2@tovi.test", "+50937000001"}) {
        const Reply login = f.post(QStringLiteral("/login"), {{"identifier", identifier}, {"password", "tovi-demo"}});
        QVERIFY2(login.success(), identifier);
        QVERIFY(login.json["user"].toObject()["played_balance"].toDouble() > 0);
        QVERIFY(login.json["user"].toObject()["real_balance"].toDouble() > 0);
    }
}

// Supplies main with a Qt application object, which the network classes and the waits above need
// for their event loop.
QTEST_MAIN(TestAccounts)
#include "test_accounts.moc"
