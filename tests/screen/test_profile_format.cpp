/*
 * Checks, with no window and no service, how profile JSON becomes the text shown for names,
 * countries, dates, numbers and referrals, and how a password change is judged before it is sent
 * and after the reply. Qt Test calls a slot ending in _data first to fill a table, then runs the
 * slot of the same base name once per row, and that slot fetches the columns by name. Profiles
 * stand in the tables as raw JSON bytes and are parsed inside the test. The rows share no state,
 * so a single one can be run alone.
 */
#include "core/global_translations.h"
#include "core/http_request.h"
#include "screen/password_change.h"
#include "screen/profile_format.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Bad JSON gives a null document, whose object() is empty. A typo in a row therefore doesn't stop
// the test here; the row just behaves like {}.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

}  // namespace

// Qt Test finds tests among the private slots, so a new one has to be declared there, and its
// table must have the same name plus _data.
class TestProfileFormat : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the order of fallbacks: the phone, then the part of the e-mail before the
    // at-sign, then the id, then a question mark. Empty and null values are passed over just like
    // missing ones.
    void display_name_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("name");
        QTest::newRow("phone first") << QByteArray(R"({"id":7,"phone":"+50937000000","email":"ana@tovi.test"})")
                                     << "+50937000000";
        QTest::newRow("e-mail before the at-sign") << QByteArray(R"({"id":7,"email":"ana.b@tovi.test"})") << "ana.b";
        QTest::newRow("empty phone") << QByteArray(R"({"id":7,"phone":"","email":"ana@tovi.test"})") << "ana";
        QTest::newRow("phone null") << QByteArray(R"({"id":7,"phone":null,"email":"ana@tovi.test"})") << "ana";
        // The four letters null inside quotes count as no value, otherwise the player would be
        // greeted as "null".
        QTest::newRow("phone the text null") << QByteArray(R"({"id":7,"phone":"null","email":"ana@tovi.test"})")
                                             << "ana";
        QTest::newRow("neither") << QByteArray(R"({"id":7})") << "Player #7";
        // The id may arrive as a number or as text, and both give the same name.
        QTest::newRow("id as text") << QByteArray(R"({"id":"42","email":"null"})") << "Player #42";
        QTest::newRow("nothing at all") << QByteArray("{}") << "Player #?";
        // An address with nothing before the at-sign yields no name, so the id 3 is used instead
        // of an empty string.
        QTest::newRow("nothing before the at-sign") << QByteArray(R"({"id":3,"email":"@tovi.test"})") << "Player #3";
    }

    void display_name() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, name);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        QCOMPARE(profile_format::display_name(object(profile), texts), name);
    }

    // The separator appears when both halves are there. One half stands alone without it, and a
    // lone dash means neither is known.
    void country_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("row");
        QTest::newRow("both") << QByteArray(R"({"country_code":"+509","country":"Haiti"})") << "+509 - Haiti";
        QTest::newRow("name alone") << QByteArray(R"({"country":"Haiti","country_code":""})") << "Haiti";
        QTest::newRow("code alone") << QByteArray(R"({"country_code":"+509","country":null})") << "+509";
        QTest::newRow("neither") << QByteArray("{}") << "-";
        QTest::newRow("both the text null") << QByteArray(R"({"country_code":"null","country":"null"})") << "-";
    }

    void country() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, row);
        QCOMPARE(profile_format::country(object(profile)), row);
    }

    // The shown form is day/month/year, two spaces, then the hour on a twelve-hour clock; minutes
    // are dropped, not rounded. So 13:45 becomes 13 - 12 = 1 and reads 1hpm.
    void date_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown");
        // Hour 0 has to read 12 in the morning, and hour 12 stays 12 but in the afternoon. These
        // two are where a plain subtraction of 12 goes wrong.
        QTest::newRow("just after midnight") << QJsonValue("2023-11-30 00:05:00") << "30/11/2023  12ham";
        QTest::newRow("noon") << QJsonValue("2023-11-30 12:00:00") << "30/11/2023  12hpm";
        // The trailing Z causes no shift to local time: 13 stays 1 in the afternoon. With a shift
        // this row would depend on the time zone of the machine running it.
        QTest::newRow("afternoon, ISO with fraction") << QJsonValue("2024-05-01T13:45:10.123Z") << "01/05/2024  1hpm";
        QTest::newRow("ISO without fraction, as the service sends it") << QJsonValue("2024-05-01T23:59:59Z")
                                                                       << "01/05/2024  11hpm";
        QTest::newRow("morning without seconds") << QJsonValue("2024-05-01 09:30") << "01/05/2024  9ham";
        // From here to the out-of-range hour, text that doesn't fit the expected form comes back
        // unchanged, so the player still sees what the service sent.
        QTest::newRow("no time part") << QJsonValue("2023-11-30") << "2023-11-30";
        QTest::newRow("time without minutes") << QJsonValue("2023-11-30 14") << "2023-11-30 14";
        QTest::newRow("date in another form") << QJsonValue("30/11/2023 10:00") << "30/11/2023 10:00";
        QTest::newRow("hour out of range") << QJsonValue("2023-11-30 25:00") << "2023-11-30 25:00";
        // An undefined value is what QJsonObject gives for a missing key, so this row stands for a
        // profile without the field.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "-";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "-";
        QTest::newRow("the text null") << QJsonValue("null") << "-";
    }

    void date() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        QCOMPARE(profile_format::date(value), shown);
    }

    void numbers_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("played");
        // A given total wins over the sum: 9 is shown although 1 + 1 + 1 is 3. The rate 11.111 is
        // cut to one decimal, and the balance 12.5 is filled up to two.
        QTest::newRow("total given") << QByteArray(R"({"wins":1,"losses":1,"draws":1,"total_games":9,"win_rate":11.111,)"
                                                   R"("played_balance":12.5})")
                                     << "9" << "11.1%" << "12.50 coins";
        // Without a total the three results are added: 3 + 2 + 1 = 6. A whole rate has no decimal,
        // and a missing balance counts as zero.
        QTest::newRow("total missing: the sum") << QByteArray(R"({"wins":3,"losses":2,"draws":1,"win_rate":50})")
                                                << "6" << "50%" << "0.00 coins";
        // A null total is treated as missing, and so are the absent losses and draws, which leaves
        // the 2 wins. The balance is accepted as text too.
        QTest::newRow("total null: the sum") << QByteArray(R"({"wins":2,"total_games":null,"played_balance":"7"})")
                                             << "2" << "0%" << "7.00 coins";
        QTest::newRow("nothing") << QByteArray("{}") << "0" << "0%" << "0.00 coins";
    }

    void numbers() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, total);
        QFETCH(QString, rate);
        QFETCH(QString, played);
        const QJsonObject p = object(profile);
        QCOMPARE(profile_format::total_games(p), total);
        QCOMPARE(profile_format::win_rate(p.value("win_rate")), rate);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        QCOMPARE(profile_format::coins(p.value("played_balance"), texts), played);
    }

    // A missing id leaves the bare number sign. A missing code gives an empty string, not a dash,
    // and QCOMPARE treats a null and an empty QString as equal.
    void ids_and_referrals() {
        QCOMPARE(profile_format::user_id(object(R"({"id":12})")), QStringLiteral("#12"));
        QCOMPARE(profile_format::user_id(object("{}")), QStringLiteral("#"));
        QCOMPARE(profile_format::referral_code(object(R"({"referral_code":null})")), QString());
        QCOMPARE(profile_format::referral_code(object(R"({"referral_code":"null"})")), QString());
        QCOMPARE(profile_format::referral_code(object(R"({"referral_code":"AB2C"})")), QStringLiteral("AB2C"));
        // Appended as is: the link shows the code the player hands out.
        QCOMPARE(profile_format::referral_link(QStringLiteral("https://play.tovi.test"), QStringLiteral("AB 2C")),
                 QStringLiteral("https://play.tovi.test/join?ref=AB 2C"));
    }

    // The rules are tried in a fixed order: all fields filled, then the length, then the match.
    // The first one broken gives the toast, and an empty toast means there is no problem.
    void password_checks_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("toast");
        QTest::newRow("all empty") << "" << "" << "" << "⚠️ All password fields are required";
        QTest::newRow("current blank") << "   " << "abcdef" << "abcdef" << "⚠️ All password fields are required";
        QTest::newRow("confirmation empty, new too short") << "old-pass" << "abc" << ""
                                                           << "⚠️ All password fields are required";
        QTest::newRow("three characters, confirmed") << "old-pass" << "abc" << "abc"
                                                     << "⚠️ New password must be at least 6 characters";
        // Eight characters are typed, but five remain once the blanks around them are gone, which
        // is under six. The confirmation differs as well, yet the length is reported first.
        QTest::newRow("short inside blanks, mismatching") << "old-pass" << "  abcde " << "zzzzz"
                                                          << "⚠️ New password must be at least 6 characters";
        QTest::newRow("one character differs") << "old-pass" << "abcdef" << "abcdeg" << "❌ New passwords do not match";
        QTest::newRow("same but for blanks") << "old-pass" << " abcdef" << "abcdef  " << "";
        QTest::newRow("fine") << "old-pass" << "abcdef" << "abcdef" << "";
    }

    void password_checks() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QString, toast);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        QCOMPARE(password_change::first_problem(current, fresh, confirm, texts), toast);
    }

    // The result column is the outcome of the request itself, and the status column is the HTTP
    // code. A change counts with status 200 and success true together.
    void password_replies_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("toast");
        QTest::newRow("changed") << 0 << 200 << QByteArray(R"({"success":true})") << true
                                 << "✅ Password changed successfully!";
        QTest::newRow("refused") << 0 << 200 << QByteArray(R"({"success":false,"message":"Current password is incorrect"})")
                                 << false << "❌ Current password is incorrect";
        QTest::newRow("401 with a message") << 0 << 401 << QByteArray(R"({"success":false,"message":"Sign-in required"})")
                                            << false << "❌ Sign-in required";
        // A success flag under status 500 is not believed. The body is readable but has no
        // message, so the general text appears, with the cross in front.
        QTest::newRow("success on another status") << 0 << 500 << QByteArray(R"({"success":true})") << false
                                                   << "❌ Failed to change password";
        // When no JSON can be read, the general text has no cross, the same as when no connection
        // was made.
        QTest::newRow("not JSON") << 0 << 502 << QByteArray("Bad gateway") << false << "Failed to change password";
        QTest::newRow("no connection") << int(HttpRequest::RESULT_CANT_CONNECT) << 0 << QByteArray() << false
                                       << "Failed to change password";
    }

    void password_replies() {
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, changed);
        QFETCH(QString, toast);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        const password_change::Outcome outcome = password_change::read_reply(result, status, body, texts);
        QCOMPARE(outcome.changed, changed);
        QCOMPARE(outcome.toast, toast);
    }
};

// The guiless main creates a QCoreApplication, so a test that needs a widget can't be added here.
QTEST_GUILESS_MAIN(TestProfileFormat)
#include "test_profile_format.moc"
