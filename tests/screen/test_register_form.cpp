/*
 * Checks the registration form's rules as plain functions, with no window: the picker texts, the
 * checks made before sending, the JSON body, and the reading of a reply into an Outcome. Most
 * tests are table-driven: a slot ending in _data fills the rows, and Qt Test runs the slot of the
 * same name once per row. Tests of a single field start from valid_input() and replace just that
 * field, so the message that comes back can be put down to it. Messages are compared as whole
 * strings, so a change of wording in the form has to be made here too.
 */
#include "core/global_translations.h"
#include "core/http_request.h"
#include "screen/register_form.h"
#include "support/other_languages.h"

#include <QJsonDocument>
#include <QtTest>

using register_form::Input;
using register_form::Outcome;

namespace {

// The fields are filled by position: picker text, phone, email, password, referral. The form must
// pass every check as it stands, because checks() replaces one field and blames the result on it.
// The phone is +50937123456 without its separators, 12 characters with the plus, so it lies inside
// the range of 7 to 15.
Input valid_input() {
    return Input{QStringLiteral("Haiti (+509)"), QStringLiteral("+509 3712-3456"), QStringLiteral("ana@tovi.test"),
                 QStringLiteral("secret1"), QString()};
}

}  // namespace

// Qt Test finds the tests through the meta-object, so a new one has to be a private slot to be
// run.
class TestRegisterForm : public QObject {
    Q_OBJECT

private slots:
    // An Input carries just the picker's text, and the request body needs the name and the prefix
    // apart. Both must therefore come back unchanged from the text that picker_text() builds, for
    // each country offered.
    void picker_texts_round_trip() {
        for (const register_form::Country &country : register_form::countries()) {
            const QString text = register_form::picker_text(country);
            QCOMPARE(register_form::dial_prefix_of(text), country.dial_prefix);
            QCOMPARE(register_form::country_name_of(text), country.name);
        }
        // Pins the place in the list as well as the format: a country inserted before Haiti moves
        // it away from index 5 and fails here.
        QCOMPARE(register_form::picker_text(register_form::countries().at(5)), QStringLiteral("Haiti (+509)"));
        // A name with a blank in it must come back whole; cutting at the first blank would give
        // "Dominican".
        QCOMPARE(register_form::country_name_of(QStringLiteral("Dominican Republic (+1)")),
                 QStringLiteral("Dominican Republic"));
    }

    // The rows compare the whole picker text because the prefix alone is ambiguous: the United
    // States, Canada and the Dominican Republic all have +1.
    void device_country_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("picker");
        QTest::newRow("Haiti") << "HT" << "Haiti (+509)";
        QTest::newRow("Haiti, lower case") << "ht" << "Haiti (+509)";
        QTest::newRow("Dominican Republic") << "DO" << "Dominican Republic (+1)";
        QTest::newRow("Canada") << "CA" << "Canada (+1)";
        // A country that is not in the list falls back to the United States, and so does an empty
        // code in the next row.
        QTest::newRow("France is not offered") << "FR" << "United States (+1)";
        QTest::newRow("no country") << "" << "United States (+1)";
    }

    void device_country() {
        QFETCH(QString, iso);
        QFETCH(QString, picker);
        // The index goes straight into the list, so an unknown country must still give a valid
        // position and not a marker such as -1.
        const int index = register_form::index_for_device_country(iso);
        QCOMPARE(register_form::picker_text(register_form::countries().at(index)), picker);
    }

    // The first column names the field of valid_input() to replace, the second its new value. Rows
    // with an empty message mark the accepted side of a limit, next to rows that are just outside
    // it.
    void checks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");  // "" when the form may be sent
        QTest::newRow("valid") << "" << "" << "";
        QTest::newRow("no country") << "country" << "" << "Please select a country";
        QTest::newRow("no phone") << "phone" << "" << "Please enter your phone number";
        // Blanks alone count as nothing typed, while "-- ()" below counts as typed but without
        // digits. Emptiness is thus judged on the trimmed text, before the other separators are
        // dropped.
        QTest::newRow("blank phone") << "phone" << "   " << "Please enter your phone number";
        QTest::newRow("letter among digits") << "phone" << "509 37a2 3456" << "Phone number must contain only digits";
        // A plus is accepted at the very front and nowhere else.
        QTest::newRow("plus inside") << "phone" << "509+3712345" << "Phone number must contain only digits";
        QTest::newRow("plus alone") << "phone" << "+" << "Phone number must contain only digits";
        QTest::newRow("separators only") << "phone" << "-- ()" << "Phone number must contain only digits";
        // Blanks, hyphens, dots and parentheses are dropped as separators; a slash is not one of
        // them and is refused like a letter.
        QTest::newRow("slash") << "phone" << "509/3712345" << "Phone number must contain only digits";
        QTest::newRow("six digits") << "phone" << "123456" << "Phone number must be at least 7 digits";
        // The leading plus counts towards the length. "+12345" is 6 characters and too short,
        // while "+123456" is 7 and passes with six digits, although the message speaks of digits.
        QTest::newRow("plus and five digits") << "phone" << "+12345" << "Phone number must be at least 7 digits";
        QTest::newRow("seven digits") << "phone" << "1234567" << "";
        QTest::newRow("plus and six digits counts seven") << "phone" << "+123456" << "";
        // The length is taken after the separators are dropped: 21 characters are typed here, 15
        // digits remain, and that is the longest number allowed.
        QTest::newRow("fifteen digits with separators") << "phone" << "(123) 456-789.012 345" << "";
        QTest::newRow("plus and fourteen digits") << "phone" << "+12345678901234" << "";
        // The plus counts at the upper limit too: 1 + 15 = 16 is too long, whereas 1 + 14 = 15 in
        // the row above still fits.
        QTest::newRow("plus and fifteen digits") << "phone" << "+123456789012345"
                                                 << "Phone number is too long (max 15 digits)";
        QTest::newRow("sixteen digits") << "phone" << "1234567890123456" << "Phone number is too long (max 15 digits)";
        QTest::newRow("no email") << "email" << "  " << "Please enter your email";
        QTest::newRow("no dot after the at-sign") << "email" << "ana@tovi" << "Please enter a valid email address";
        QTest::newRow("one letter after the last dot") << "email" << "ana@tovi.t" << "Please enter a valid email address";
        QTest::newRow("no at-sign") << "email" << "ana.tovi.test" << "Please enter a valid email address";
        QTest::newRow("two at-signs") << "email" << "ana@b@tovi.test" << "Please enter a valid email address";
        QTest::newRow("blank inside") << "email" << "an a@tovi.test" << "Please enter a valid email address";
        QTest::newRow("dots, hyphen, percent, plus before the at-sign") << "email" << "a.n-a%b+c@tovi.test" << "";
        // Blanks around the address are trimmed before the check, but a blank inside it, as two
        // rows above, is refused.
        QTest::newRow("blanks around the address") << "email" << "  ana@mail.tovi.test " << "";
        QTest::newRow("no password") << "password" << "    " << "Please enter a password";
        // Nine characters are typed, but five are left once the blanks around them are trimmed, so
        // the limit of six is not met.
        QTest::newRow("five characters and blanks") << "password" << "  abcde  " << "Password must be at least 6 characters";
        QTest::newRow("six characters") << "password" << "abcdef" << "";
        // Each of these emoji takes two UTF-16 units in a QString, so size() would give 10 and let
        // the password pass. The check has to count whole characters, which gives 5.
        QTest::newRow("emoji count once") << "password" << "🔑🔑🔑🔑🔑" << "Password must be at least 6 characters";
    }

    // Puts the row's value into one field and asks for the first problem. An empty field name
    // matches no branch and leaves the form valid, which the "valid" row relies on.
    void checks() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Input input = valid_input();
        if (field == "country") {
            input.picker_text = value;
        } else if (field == "phone") {
            input.phone = value;
        } else if (field == "email") {
            input.email = value;
        } else if (field == "password") {
            input.password = value;
        }
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        QCOMPARE(register_form::first_problem(input, texts), message);
    }

    // The first failing check wins, in the order the form runs them.
    void checks_run_in_order() {
        // Four fields are wrong at once, so the message that comes back shows which check runs
        // first.
        Input input{QString(), QStringLiteral("12a"), QStringLiteral("bad"), QStringLiteral("1"), QString()};
        const QStringList expected{"Please select a country", "Phone number must contain only digits",
                                   "Please enter a valid email address", "Password must be at least 6 characters", ""};
        QStringList seen;
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        // Each pass notes the message and then repairs the field it was about, so the next pass
        // reaches the next check. The fifth pass finds nothing left to repair and gives the empty
        // string that ends the expected list.
        for (int step = 0; step < expected.size(); ++step) {
            seen << register_form::first_problem(input, texts);
            if (step == 0) input.picker_text = QStringLiteral("Chile (+56)");
            if (step == 1) input.phone = QStringLiteral("5612345678");
            if (step == 2) input.email = QStringLiteral("a@b.cl");
            if (step == 3) input.password = QStringLiteral("123456");
        }
        QCOMPARE(seen, expected);
    }

    // The rows have to fill a column called "locale", which the test fetches by that name.
    void messages_read_alike_in_every_language_data() {
        add_other_language_rows();
    }

    // The form's checks and the registration's failures are worded in
    // English only: every language reads the same message.
    void messages_read_alike_in_every_language() {
        QFETCH(QString, locale);
        const GlobalTranslations english(QString(), QStringLiteral("en_US"));
        const GlobalTranslations other(QString(), locale);
        // Without this, a locale that fell back to English would compare English with itself and
        // the test would pass without proving anything.
        QVERIFY(other.current_language() != english.current_language());
        // Each form gets one step further than the one before and stops at another check. The nine
        // forms bring up the nine different messages that checks_data() expects.
        const QList<Input> inputs{
            {},
            {QStringLiteral("Chile (+56)"), QString(), QString(), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("12a"), QString(), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("123"), QString(), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("1234567890123456"), QString(), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("5612345678"), QString(), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("5612345678"), QStringLiteral("bad"), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("5612345678"), QStringLiteral("a@b.cl"), QString(), QString()},
            {QStringLiteral("Chile (+56)"), QStringLiteral("5612345678"), QStringLiteral("a@b.cl"), QStringLiteral("1"),
             QString()},
        };
        QStringList in_english;
        QStringList in_other;
        for (const Input &input : inputs) {
            in_english << register_form::first_problem(input, english);
            in_other << register_form::first_problem(input, other);
        }
        // These four results cover the four wordings of a network error: unreachable server,
        // time-out, broken connection, and the bare code used for the rest.
        for (const int result : {int(HttpRequest::RESULT_CANT_CONNECT), int(HttpRequest::RESULT_TIMEOUT),
                                 int(HttpRequest::RESULT_CONNECTION_ERROR), int(HttpRequest::RESULT_NO_RESPONSE)}) {
            in_english << register_form::read_reply(result, 0, {}, QStringLiteral("play.tovi.test"), english).message;
            in_other << register_form::read_reply(result, 0, {}, QStringLiteral("play.tovi.test"), other).message;
        }
        // The first body is not JSON and gives the invalid response text; the second is JSON
        // without a message and gives the default "Registration failed".
        for (const QByteArray &body : {QByteArray("<html>Bad gateway</html>"), QByteArray(R"({"success":false})")}) {
            in_english << register_form::read_reply(0, 500, body, QString(), english).message;
            in_other << register_form::read_reply(0, 500, body, QString(), other).message;
        }
        // Two empty texts would also compare equal, so each call must first be shown to have
        // produced a message. A null QString equals an empty one, so this finds both.
        QVERIFY(!in_english.contains(QString()));
        QCOMPARE(in_other, in_english);
        QCOMPARE(other.unknown_keys(), QStringList());
    }

    // The bodies are compared byte for byte. QJsonObject keeps its keys sorted, which is why they
    // stand in alphabetical order here and not in the order of the form.
    void request_body_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("referral");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("separators dropped, empty referral is null")
            << "  +509 (37) 12-34.56 " << ""
            << QByteArray(R"({"country":"Haiti","country_code":"+509","email":"ana@tovi.test","password":"secret1",)"
                          R"("phone":"+50937123456","referral_code":null})");
        // A number typed without a plus is sent without one: the country's prefix travels in
        // country_code and is not put in front of the phone. The referral key stays in the body
        // even when there is nothing to send, with null as its value.
        QTest::newRow("blank referral is null") << "50937123456" << "   "
                                                << QByteArray(R"({"country":"Haiti","country_code":"+509","email":)"
                                                              R"("ana@tovi.test","password":"secret1","phone":)"
                                                              R"("50937123456","referral_code":null})");
        QTest::newRow("referral trimmed") << "50937123456" << " ABCD2345 "
                                          << QByteArray(R"({"country":"Haiti","country_code":"+509","email":)"
                                                        R"("ana@tovi.test","password":"secret1","phone":)"
                                                        R"("50937123456","referral_code":"ABCD2345"})");
    }

    void request_body() {
        QFETCH(QString, phone);
        QFETCH(QString, referral);
        QFETCH(QByteArray, body);
        Input input = valid_input();
        input.phone = phone;
        input.referral = referral;
        // Email and password get blanks around them in every row, so each expected body also
        // proves that both are trimmed. What is sent is then the same text that the checks
        // measured.
        input.email = QStringLiteral(" ana@tovi.test ");
        input.password = QStringLiteral("  secret1 ");
        QCOMPARE(QJsonDocument(register_form::request_body(input)).toJson(QJsonDocument::Compact), body);
    }

    // "result" is the outcome of the transport and "status" the HTTP status. Rows with result 0
    // stand for an answer that arrived, and there the status and the body decide. The kind travels
    // as an int, which needs no metatype of its own.
    void replies_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int error = int(Outcome::Kind::Error);
        const int signed_in = int(Outcome::Kind::SignedIn);
        const int no_session = int(Outcome::Kind::NoSession);
        const QString net = QStringLiteral("Network error. Please check:\n");
        QTest::newRow("cannot connect") << int(HttpRequest::RESULT_CANT_CONNECT) << 0 << QByteArray() << error
                                        << net + "• Cannot reach server\n• Check your internet connection\n"
                                                 "• Server: play.tovi.test";
        // A name that cannot be resolved reads the same as a refused connection, and both name the
        // host that replies() passes in.
        QTest::newRow("name not resolved") << int(HttpRequest::RESULT_CANT_RESOLVE) << 0 << QByteArray() << error
                                           << net + "• Cannot reach server\n• Check your internet connection\n"
                                                    "• Server: play.tovi.test";
        QTest::newRow("time-out") << int(HttpRequest::RESULT_TIMEOUT) << 0 << QByteArray() << error
                                  << net + "• Connection timeout\n• Server might be down";
        QTest::newRow("broken connection") << int(HttpRequest::RESULT_CONNECTION_ERROR) << 0 << QByteArray() << error
                                           << net + "• Connection failed\n• Check server is running";
        // The codes are what a support person reads back; they must not move.
        QTest::newRow("TLS handshake") << int(HttpRequest::RESULT_TLS_HANDSHAKE_ERROR) << 0 << QByteArray() << error
                                       << net + "• Code: 4";
        QTest::newRow("no answer") << int(HttpRequest::RESULT_NO_RESPONSE) << 0 << QByteArray() << error
                                   << net + "• Code: 5";
        // The status is 200, yet this is an error: a failed transport outranks the status.
        QTest::newRow("body too large") << int(HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED) << 200 << QByteArray()
                                        << error << net + "• Code: 7";
        QTest::newRow("not JSON") << 0 << 502 << QByteArray("<html>Bad gateway</html>") << error
                                  << "Invalid response from server\nResponse: <html>Bad gateway</html>";
        // An empty body is not JSON either, so even a status of 200 does not make it a success.
        QTest::newRow("empty body") << 0 << 200 << QByteArray() << error << "Invalid response from server\nResponse: ";
        // Of the 1000 characters the first 300 are shown, followed by an ellipsis, so that a whole
        // error page does not fill the form.
        QTest::newRow("a huge page is cut") << 0 << 500 << QByteArray(1000, 'x') << error
                                            << "Invalid response from server\nResponse: " + QString(300, 'x') + "…";
        QTest::newRow("201 with a token") << 0 << 201
                                          << QByteArray(R"({"success":true,"token":"tok-1","user":{"id":7,"email":"a@b.cl"}})")
                                          << signed_in << "";
        QTest::newRow("200 with a token") << 0 << 200 << QByteArray(R"({"success":true,"token":"tok-1","user":{"id":7}})")
                                          << signed_in << "";
        // Success without a token is a kind of its own: not an error, hence no message, but
        // nothing to sign in with. An empty token, in the next row, counts as none.
        QTest::newRow("success without a token") << 0 << 201 << QByteArray(R"({"success":true})") << no_session << "";
        QTest::newRow("success with an empty token") << 0 << 200 << QByteArray(R"({"success":true,"token":""})")
                                                     << no_session << "";
        QTest::newRow("refused with a message")
            << 0 << 200 << QByteArray(R"({"success":false,"message":"An account with this email already exists"})")
            << error << "An account with this email already exists";
        // A token alone does not sign anybody in; "success" has to be there and be true.
        QTest::newRow("success missing") << 0 << 200 << QByteArray(R"({"token":"tok-1"})") << error
                                         << "Registration failed";
        QTest::newRow("conflict with a message") << 0 << 409
                                                 << QByteArray(R"({"success":false,"message":"Phone already used"})")
                                                 << error << "Phone already used";
        // The status outranks the body: a 409 is an error even if the body claims success. It
        // brings no message, so the default text is used.
        QTest::newRow("conflict claiming success") << 0 << 409 << QByteArray(R"({"success":true,"token":"t"})")
                                                   << error << "Registration failed";
        QTest::newRow("server error without a message") << 0 << 500 << QByteArray(R"({"success":false})") << error
                                                        << "Registration failed";
    }

    void replies() {
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        const Outcome outcome = register_form::read_reply(result, status, body, QStringLiteral("play.tovi.test"), texts);
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.message, message);
        // Token and user are looked at for signed-in rows alone. Both of those rows carry "tok-1",
        // so a further one has to use the same token.
        if (outcome.kind == Outcome::Kind::SignedIn) {
            QCOMPARE(outcome.token, QStringLiteral("tok-1"));
            // The record is kept exactly as it came.
            const QJsonObject sent = QJsonDocument::fromJson(body).object().value("user").toObject();
            QCOMPARE(outcome.user, sent);
        }
    }
};

// The form's functions need no widgets, so a QCoreApplication is enough and the test runs without
// a display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestRegisterForm)
#include "test_register_form.moc"
