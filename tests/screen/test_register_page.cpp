/*
 * Drives the real register page inside an app built by AppFixture, whose service is a fake one. A
 * test opens the page, fills its fields, clicks the button, and then looks at the error line, the
 * session, the logged requests and the requested screens. The fake reply has to be set before the
 * click. Replies arrive through the event loop, so their effects are awaited with the QTRY macros,
 * while the form's own checks show their result at once. Each test and each row builds its own
 * fixture and shares no page or session with another.
 */
#include "core/global_session.h"
#include "screen/register_page.h"
#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/screen_pictures.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Used both to set the replies and to count the requests. With two separate spellings, a count of
// 0 could come from a wrong path and not from a form that was held back.
const QByteArray REGISTER_PATH = "/api/v1/register";
const QString HOME = QStringLiteral("screen/homePage");

// The cast gives null if the screen that opened is of another class; opening() is the test that
// checks for this.
RegisterPage *open_register(AppFixture &f) {
    return qobject_cast<RegisterPage *>(f.open(QStringLiteral("screen/registerPage")));
}

// Sets all four text fields, so a referral left out is cleared. The country is not touched: it
// stays as the page chose it from the fixture's locale.
void fill(RegisterPage *page, const QString &phone, const QString &email, const QString &password,
          const QString &referral = {}) {
    child<QLineEdit>(page, "phone_field")->setText(phone);
    child<QLineEdit>(page, "email_field")->setText(email);
    child<QLineEdit>(page, "password_field")->setText(password);
    child<QLineEdit>(page, "referral_field")->setText(referral);
}

// Sends a mouse click to the button and does not call into the page, so the button's connection is
// tested as well.
void press_register(RegisterPage *page) {
    QTest::mouseClick(child<QPushButton>(page, "register_button"), Qt::LeftButton);
}

// Gives an empty string while the line is hidden, even if it still holds an old text.
// isVisibleTo() asks whether the line would show along with the page, so it works when the window
// itself is not on screen, where isVisible() would be false.
QString error_text(RegisterPage *page) {
    auto *line = child<QLabel>(page, "error_label");
    return line->isVisibleTo(page) ? line->text() : QString();
}

}  // namespace

class TestRegisterPage : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every row, so the standard paths point to test directories before
    // a fixture is built, and the user's own files are left alone.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // Language and region act separately. fr_FR gives the French caption, but France is not in the
    // list, so the picker falls back to the United States.
    void opening_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("register_caption");
        QTest::newRow("Haiti") << "ht_HT" << "Haiti (+509)" << "+509" << "ENSKRI";
        QTest::newRow("France") << "fr_FR" << "United States (+1)" << "+1" << "S'INSCRIRE";
        QTest::newRow("Mexico") << "es_MX" << "Mexico (+52)" << "+52" << "REGISTRARSE";
    }

    void opening() {
        QFETCH(QString, locale);
        QFETCH(QString, picker);
        QFETCH(QString, prefix);
        QFETCH(QString, register_caption);
        AppFixture f(locale);
        QVERIFY(f.ok());
        RegisterPage *page = open_register(f);
        QVERIFY(page);
        auto *countries = child<QComboBox>(page, "country_picker");
        QCOMPARE(countries->count(), 7);
        // The first entry is also the fallback that the France row expects.
        QCOMPARE(countries->itemText(0), QStringLiteral("United States (+1)"));
        QCOMPARE(countries->currentText(), picker);
        QCOMPARE(child<QLabel>(page, "prefix_box")->text(), prefix);
        QVERIFY(child<QLabel>(page, "prefix_box")->isVisibleTo(page));
        QCOMPARE(child<QPushButton>(page, "register_button")->text(), register_caption);
        // In the field, or above it where the field is too narrow for it.
        QVERIFY(child<QLineEdit>(page, "phone_field")->accessibleDescription().startsWith(QStringLiteral("📱 ")));
        QVERIFY(child<QLineEdit>(page, "email_field")->accessibleDescription().startsWith(QStringLiteral("✉️ ")));
        QCOMPARE(child<QLineEdit>(page, "password_field")->echoMode(), QLineEdit::Password);
        QVERIFY(!child<QLabel>(page, "error_label")->isVisibleTo(page));

        // Another country: the box follows; the phone field is left alone.
        countries->setCurrentIndex(3);
        // QComboBox signals a change made from code just as it does a user's choice. None of the
        // three rows starts with +55, so a box that failed to follow would be noticed.
        QCOMPARE(child<QLabel>(page, "prefix_box")->text(), QStringLiteral("+55"));
        QVERIFY(child<QLineEdit>(page, "phone_field")->text().isEmpty());
    }

    // One row for each kind of refusal is enough here, since the rules themselves are tested
    // without the page. The expected texts include the warning sign, which the page puts in front
    // of the form's message.
    void bad_input_is_not_sent_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter in the phone") << "509 37a0 0000" << "a@tovi.test" << "secret1"
                                             << "⚠ Phone number must contain only digits";
        QTest::newRow("sixteen digits") << "1234567890123456" << "a@tovi.test" << "secret1"
                                        << "⚠ Phone number is too long (max 15 digits)";
        QTest::newRow("no dot after the at-sign") << "50937000000" << "a@tovi" << "secret1"
                                                  << "⚠ Please enter a valid email address";
        QTest::newRow("five characters and blanks") << "50937000000" << "a@tovi.test" << "  12345  "
                                                    << "⚠ Password must be at least 6 characters";
    }

    void bad_input_is_not_sent() {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        AppFixture f;
        QVERIFY(f.ok());
        RegisterPage *page = open_register(f);
        fill(page, phone, email, password);
        press_register(page);
        QCOMPARE(error_text(page), shown);
        // The refusal takes place during the click, so there is nothing to wait for.
        QVERIFY(!page->is_sending());
        // The form keeps what was typed, and nothing went out.
        QCOMPARE(child<QLineEdit>(page, "phone_field")->text(), phone);
        QCOMPARE(f.service.count("POST", REGISTER_PATH), 0);
    }

    void error_line_hides_after_its_time() {
        AppFixture f;
        QVERIFY(f.ok());
        RegisterPage *page = open_register(f);
        QTimer *timer = page->error_hide_timer();
        QCOMPARE(timer->interval(), 5000);
        // The form is still empty, but the page has already chosen a country, so the first
        // complaint is about the phone.
        press_register(page);
        QCOMPARE(error_text(page), QStringLiteral("⚠ Please enter your phone number"));
        QVERIFY(timer->isActive());
        // Fires the timer's signal at once and spares the test the five seconds. QTimer::timeout
        // is a private signal that code outside the class cannot emit directly, so it is invoked
        // by name.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(error_text(page), QString());
    }

    // The whole send: caption and button while waiting, the body exactly
    // as the service reads it, then the session and the home screen.
    void registration_stores_the_session_and_opens_home() {
        AppFixture f(QStringLiteral("ht_HT"));
        QVERIFY(f.ok());
        // The fake service takes the request but holds back the answer until release(), so the
        // waiting state lasts long enough to be looked at.
        f.service.route("POST", REGISTER_PATH, FakeReply::held());
        RegisterPage *page = open_register(f);
        fill(page, QStringLiteral(" +509 (37) 12-34.56 "), QStringLiteral(" ana@tovi.test "),
             QStringLiteral("  secret-pass "));
        press_register(page);
        QVERIFY(f.service.wait_for_requests(1));
        auto *button = child<QPushButton>(page, "register_button");
        // With the button disabled, a second click cannot send the registration twice.
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("N AP KREYE..."));

        const FakeRequest sent = f.service.log().first();
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // No session exists yet, so the request must go out without an Authorization header.
        QCOMPARE(sent.header("Authorization"), QByteArray());
        // The country comes from the ht_HT locale, as fill() does not set it. The blanks around
        // email and password are gone, and the phone keeps its plus and digits alone.
        QCOMPARE(QJsonDocument(sent.json()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"country":"Haiti","country_code":"+509","email":"ana@tovi.test",)"
                            R"("password":"secret-pass","phone":"+50937123456","referral_code":null})"));

        // "extra" is a field that the form knows nothing about; it shows that the user record
        // reaches the session whole and not copied field by field.
        const QJsonObject user{{"id", 77}, {"email", "ana@tovi.test"}, {"phone", "+50937123456"}, {"extra", "kept"}};
        // The index ties the answer to the very request that was logged above.
        f.service.release(sent.index, FakeReply::json(QJsonObject{{"success", true}, {"token", "tok-new"}, {"user", user}},
                                                      201));
        QTRY_COMPARE(f.session->get_token(), QStringLiteral("tok-new"));
        // Compared without waiting: once the token can be read, the user has to be there too.
        QCOMPARE(*f.session->get_user(), user);
        QTRY_VERIFY(f.requested_screens.contains(HOME));
        // Registering does not change the language.
        QCOMPARE(f.translations->current_language(), QStringLiteral("ht"));
    }

    // The "fault" column breaks the connection on purpose, so these rows pass through the real
    // network code and not just through the reading of a reply.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fault");  // "close": no answer; "reset": cut in the body
        QTest::addColumn<QString>("shown");  // "" when home opens
        QTest::newRow("conflict with a message")
            << 409 << QByteArray(R"({"success":false,"message":"Phone already used"})") << ""
            << "⚠ Phone already used";
        QTest::newRow("refused without a message") << 200 << QByteArray(R"({"success":false})") << ""
                                                   << "⚠ Registration failed";
        QTest::newRow("not JSON") << 502 << QByteArray("Bad gateway") << ""
                                  << "⚠ Invalid response from server\nResponse: Bad gateway";
        // Our engine's number for a connection that ended before an answer.
        QTest::newRow("closed without an answer") << 200 << QByteArray() << "close"
                                                  << "⚠ Network error. Please check:\n• Code: 5";
        // The body would be a complete success if it arrived. Cut off halfway, it must end as a
        // network error and sign nobody in.
        QTest::newRow("broken in the middle of the body") << 200 << QByteArray(R"({"success":true,"token":"abcdefgh"})")
                                                          << "reset"
                                                          << "⚠ Network error. Please check:\n• Connection failed\n"
                                                             "• Check server is running";
        QTest::newRow("success without a token") << 201 << QByteArray(R"({"success":true})") << "" << "";
    }

    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        AppFixture f;
        QVERIFY(f.ok());
        FakeReply reply = FakeReply::text(body, status);
        // An empty fault leaves both flags false and gives an ordinary answer. With "close", the
        // row's status and body never reach the page.
        reply.close_without_reply = fault == "close";
        reply.reset_mid_body = fault == "reset";
        f.service.route("POST", REGISTER_PATH, reply);
        RegisterPage *page = open_register(f);
        fill(page, QStringLiteral("50937000000"), QStringLiteral("a@tovi.test"), QStringLiteral("secret1"));
        press_register(page);
        // A success without a token still opens home, but with nobody logged in. The checks
        // further down are for failures, so the row ends here.
        if (shown.isEmpty()) {
            QTRY_VERIFY(f.requested_screens.contains(HOME));
            QVERIFY(!f.session->is_user_logged_in());
            return;
        }
        // The end of sending shows that the reply has been handled, and only then is the error
        // line worth reading.
        QTRY_VERIFY(!page->is_sending());
        QCOMPARE(error_text(page), shown);
        auto *button = child<QPushButton>(page, "register_button");
        // After a failure the button is enabled again and gets its caption back, so the user can
        // correct the form and try once more.
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("REGISTER"));
        QVERIFY(!f.session->is_user_logged_in());
        QVERIFY(!f.requested_screens.contains(HOME));
    }

    // A service nobody listens for: the host the app talks to is named.
    void unreachable_service() {
        AppFixture f;
        QVERIFY(f.ok());
        // Points the settings at a local port where nothing listens, so the connection is refused
        // quickly and no outside network is needed.
        Config unreachable(AppFixture::local_settings(closed_port()), [](const char *) { return QString(); });
        AppContext context = *f.context;
        // Takes over the fixture's session, translations and other parts and replaces the
        // configuration alone.
        AppContext elsewhere{unreachable, context.session, context.translations, context.tones,
                             context.device, context.urls, context.data_dir};
        // Built by hand because opening it through the fixture would give a page that talks to the
        // fake service.
        auto *page = new RegisterPage(elsewhere);
        f.session->present_screen(page);
        fill(page, QStringLiteral("50937000000"), QStringLiteral("a@tovi.test"), QStringLiteral("secret1"));
        press_register(page);
        QTRY_VERIFY(!page->is_sending());
        // The host is named without its port.
        QCOMPARE(error_text(page), QStringLiteral("⚠ Network error. Please check:\n• Cannot reach server\n"
                                                  "• Check your internet connection\n• Server: 127.0.0.1"));
    }

    void back_opens_login() {
        AppFixture f;
        QVERIFY(f.ok());
        RegisterPage *page = open_register(f);
        QTest::mouseClick(child<QPushButton>(page, "back_button"), Qt::LeftButton);
        QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
    }

    // Keeps an image of the page with its error line showing, in Haitian Creole. Apart from that
    // error, what the page looks like is not compared with anything.
    void picture() {
        AppFixture f(QStringLiteral("ht_HT"));
        QVERIFY(f.ok());
        // A fixed size keeps the layout the same from one run to the next.
        f.window->resize(720, 1280);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        RegisterPage *page = open_register(f);
        // The page carries a graphics effect for a while after it opens; waiting for its removal
        // keeps the effect out of the image.
        QTRY_VERIFY(!page->graphicsEffect());
        // The address has no dot after the at-sign, so the click brings up the error line and
        // sends nothing.
        fill(page, QStringLiteral("3712 3456"), QStringLiteral("ana@tovi"), QStringLiteral("secret1"));
        press_register(page);
        QVERIFY(!error_text(page).isEmpty());
        keep_screen_picture(f.window->grab().toImage(), QStringLiteral("register_page.png"));
    }
};

// Widgets need a full QApplication, so this main is used and not the one without a GUI.
QTEST_MAIN(TestRegisterPage)
#include "test_register_page.moc"
