/*
 * Drives the login screen through its widgets against a fake HTTP service, then checks what the
 * player sees, what was sent and what is left on disk. Each test builds its own AppFixture, puts
 * files, languages or routes in place before the step that uses them, opens the page and finds
 * widgets by object name. A slot ending in `_data` supplies the rows that the slot of the same
 * name reads with QFETCH. Replies come in through the event loop, so results that depend on one
 * are awaited with QTRY macros, while effects of the click itself are checked straight away.
 */
#include "build_settings.h"
#include "core/http_request.h"
#include "screen/login_page.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/find_child.h"
#include "support/test_files.h"
#include "widgets/floating_signs.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

namespace {

// Both paths serve to register fake routes and to check where the page posted, so an endpoint
// changed in the page must be changed here too.
const QByteArray LOGIN_PATH = "/api/v1/login";
const QByteArray RESET_PATH = "/api/v1/reset_password";
// The searches through console lines and files mean something only while no other test data
// contains this text. It has no outer blanks, so trimming a padded copy gives it back, and no
// character that JSON escapes, so JSON text would hold it byte for byte.
const QString PASSWORD = QStringLiteral("Zq7!secret-pass");

// The id is a number here, while the session is expected to hold it as the text "42". Email and
// phone are both present, which lets a test see that the session drops the email.
QJsonObject account(const QString &country) {
    return QJsonObject{
        {QStringLiteral("id"), 42},
        {QStringLiteral("username"), QStringLiteral("jo")},
        {QStringLiteral("email"), QStringLiteral("jo@example.com")},
        {QStringLiteral("phone"), QStringLiteral("+50937000000")},
        {QStringLiteral("country"), country},
        {QStringLiteral("played_balance"), 10},
        {QStringLiteral("real_balance"), 2.5},
    };
}

// The default token "tok-1" is the one the sign-in test expects to find in the session, so the two
// must change together.
FakeReply login_ok(const QString &country = QStringLiteral("Haiti"), const QString &token = QStringLiteral("tok-1")) {
    return FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                       {QStringLiteral("user"), account(country)},
                                       {QStringLiteral("token"), token}});
}

// The text goes in raw rather than through QSettings, so a row can hold a file just as it would
// lie on disk, for instance `email=` with nothing after it.
void write_saved_login(const QString &path, const QStringList &lines) {
    write_file(path, lines.join(QLatin1Char('\n')).toUtf8() + "\n");
}

// Every byte of every file under `dir` that holds `needle`, by file name.
QStringList files_holding(const QString &dir, const QByteArray &needle) {
    QStringList found;
    // QDirIterator leaves out hidden files and does not descend unless told to, so both flags are
    // needed for the search to cover the whole tree.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            // QFile::fileName() returns the path the object was built with, directory included, so
            // a failed comparison shows where the text was found.
            found << file.fileName();
        }
    }
    return found;
}

// A request setup whose addresses no request accepts, so `request` refuses
// to start: the path where no completion follows.
std::unique_ptr<Config> unsendable_config() {
    ConfigSettings s = AppFixture::local_settings(1);
    s.debug_build = true;
    // The second argument answers lookups by name: TOVI_API_BASE gets an ftp address, which is not
    // an HTTP scheme, and other names get a null string.
    return std::make_unique<Config>(s, [](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? QStringLiteral("ftp://127.0.0.1") : QString();
    });
}

}  // namespace

// Qt Test finds the tests through the meta-object, so a new one must be declared as a private slot
// to run at all. The class has no fields, so nothing passes from one test to the next through it.
class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and again before each data row. Test mode
    // moves the writable QStandardPaths locations aside, so code that asks for them does not touch
    // the real user's files.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void opening_texts_and_fields();
    void blank_input_is_refused_data();
    void blank_input_is_refused();
    void error_line_hides_after_its_time();
    void sign_in_sends_trimmed_and_goes_home_data();
    void sign_in_sends_trimmed_and_goes_home();
    void failed_sign_in_shows_one_text_data();
    void failed_sign_in_shows_one_text();
    void password_never_logged_or_stored();
    void saved_login_is_loaded_and_loses_password_data();
    void saved_login_is_loaded_and_loses_password();
    void show_hide_toggles_masking();
    void reset_overlay_built_once_and_prefilled();
    void reset_needs_a_contact();
    void reset_sends_phone_under_email();
    void reset_reply_data();
    void reset_reply();
    void reset_that_cannot_start_frees_the_button();
    void navigation_buttons_data();
    void navigation_buttons();
};

// Most expected texts come from the translation table, so this checks which key feeds which widget
// and not the wording. Widget and key names can differ: `register_button` shows `register_link`.
// The forgot button is compared with fixed English text although the page is in French.
void TestLoginPage::opening_texts_and_fields() {
    AppFixture f(QStringLiteral("fr_FR"));
    QVERIFY(f.ok());
    QWidget *page = f.open(QStringLiteral("screen/loginPage"));
    QVERIFY(page);
    const GlobalTranslations &tr = *f.translations;
    // The locale "fr_FR" must come down to the language "fr" first, or the comparisons below would
    // be made against another language's texts.
    QCOMPARE(tr.current_language(), QStringLiteral("fr"));
    QCOMPARE(child<QLabel>(page, "title")->text(), tr.t(QStringLiteral("title")));
    QCOMPARE(child<QLabel>(page, "login_subtitle")->text(), tr.t(QStringLiteral("login_subtitle")));
    QCOMPARE(child<QLabel>(page, "email_label")->text(), tr.t(QStringLiteral("email")));
    QCOMPARE(child<QLabel>(page, "password_label")->text(), tr.t(QStringLiteral("password")));
    // The escapes are an envelope and a variation selector that asks for its emoji form. The
    // selector is invisible but counts in the comparison.
    QCOMPARE(child<QLineEdit>(page, "identifier_field")->placeholderText(),
             QStringLiteral("\u2709\uFE0F ") + tr.t(QStringLiteral("email_placeholder")));
    QCOMPARE(child<QLineEdit>(page, "password_field")->placeholderText(),
             QStringLiteral("🔒 ") + tr.t(QStringLiteral("password_placeholder")));
    QCOMPARE(child<QPushButton>(page, "login_button")->text(), tr.t(QStringLiteral("login_button")));
    QCOMPARE(child<QPushButton>(page, "register_button")->text(), tr.t(QStringLiteral("register_link")));
    QCOMPARE(child<QPushButton>(page, "back_button")->text(), tr.t(QStringLiteral("back")));
    QCOMPARE(child<QPushButton>(page, "forgot_button")->text(), QStringLiteral("Forgot Password?"));
    QVERIFY(child<QPushButton>(page, "forgot_button")->isFlat());
    // isHidden() looks at the widget's own state, so the answer does not depend on whether the
    // page's window is on screen.
    QVERIFY(child<QLabel>(page, "error_label")->isHidden());
    QCOMPARE(child<QLineEdit>(page, "password_field")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(page, "identifier_field")->text(), QString());
    // With PlainText a label shows tags as letters. QLabel's default would guess the format from
    // the content and could render markup.
    for (const char *name : {"title", "login_subtitle", "error_label"}) {
        QCOMPARE(child<QLabel>(page, name)->textFormat(), Qt::PlainText);
    }
    const QList<FloatingSigns *> signs = page->findChildren<FloatingSigns *>();
    QCOMPARE(signs.size(), 1);
    QCOMPARE(signs.first()->sprite_count(), 15);
}

// The `key` column names the expected message instead of spelling it out, so the same key can be
// checked in several languages. The first row fixes the order of the checks: with both fields
// empty, the identifier is the one complained about.
void TestLoginPage::blank_input_is_refused_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    const QString email = QStringLiteral("error_empty_email");
    const QString password = QStringLiteral("error_empty_password");
    // Bare literals such as "en_US" fit a QString column because Qt Test turns a `const char *`
    // into a QString when it is streamed into a row.
    QTest::newRow("both empty: identifier first") << QString() << QString() << email << "en_US";
    QTest::newRow("identifier of blanks") << QStringLiteral("  \t ") << PASSWORD << email << "en_US";
    QTest::newRow("password of blanks") << QStringLiteral("jo@example.com") << QStringLiteral("   ") << password
                                        << "en_US";
    QTest::newRow("french") << QStringLiteral(" ") << QString() << email << "fr_FR";
    // "+509" counts as a filled identifier, so the check moves on to the password, which is only a
    // blank, and the password message is expected.
    QTest::newRow("creole") << QStringLiteral("+509") << QStringLiteral(" ") << password << "ht_HT";
    QTest::newRow("spanish") << QString() << PASSWORD << email << "es_MX";
}

void TestLoginPage::blank_input_is_refused() {
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, key);
    QFETCH(QString, language);

    AppFixture f(language);
    QVERIFY(f.ok());
    QWidget *page = f.open(QStringLiteral("screen/loginPage"));
    child<QLineEdit>(page, "identifier_field")->setText(identifier);
    child<QLineEdit>(page, "password_field")->setText(password);
    // Capturing starts once the page is open and just before the click, so a matching line comes
    // from handling the click and not from opening the screen.
    ConsoleCapture console;
    QTest::mouseClick(child<QPushButton>(page, "login_button"), Qt::LeftButton);

    const QString expected = LoginPage::own_text(key, f.translations->current_language());
    // If the lookup handed the key back, the label and the expected text could both be the bare
    // key and still match. This rules that out.
    QVERIFY(expected != key);
    auto *error = child<QLabel>(page, "error_label");
    // isVisibleTo() asks whether the label would show if the page did, so it works without a
    // visible window.
    QVERIFY(error->isVisibleTo(page));
    QCOMPARE(error->text(), expected);
    QVERIFY(console.contains(expected));
    QVERIFY(child<QPushButton>(page, "login_button")->isEnabled());
    // A request started by mistake would need the event loop to get to the service, so the loop
    // gets a turn before the log is checked for being empty.
    QCoreApplication::processEvents();
    QCOMPARE(f.service.log().size(), 0);
}

// Both fields are left blank, so each click on the login button is refused locally and shows the
// error line without any network traffic.
void TestLoginPage::error_line_hides_after_its_time() {
    AppFixture f;
    QVERIFY(f.ok());
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    QVERIFY(page);
    auto *error = child<QLabel>(page, "error_label");
    QTimer *timer = page->error_hide_timer();
    QCOMPARE(timer->interval(), 4000);
    QVERIFY(timer->isSingleShot());
    QVERIFY(!timer->isActive());

    QTest::mouseClick(child<QPushButton>(page, "login_button"), Qt::LeftButton);
    QVERIFY(error->isVisibleTo(page));
    QVERIFY(timer->isActive());
    // Each showing gets its own full time.
    const int left_before = timer->remainingTime();
    QTest::mouseClick(child<QPushButton>(page, "login_button"), Qt::LeftButton);
    QVERIFY(timer->isActive());
    QVERIFY(timer->remainingTime() >= left_before - 50);

    // The test fires the timer's signal itself instead of waiting four seconds. QTimer::timeout is
    // a private signal that outside code cannot emit directly, so it is invoked by name. Timer and
    // test share a thread, so the connected code has run by the next line.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QVERIFY(error->isHidden());
}

// An empty `stored_language` means the player has made no choice, and then the account's country
// decides: "Haiti" gives "ht", "FR" gives "fr" and no country leaves "en". With "es" stored, the
// same "Haiti" account stays in Spanish.
void TestLoginPage::sign_in_sends_trimmed_and_goes_home_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("stored_language");
    QTest::addColumn<QString>("language");

    QTest::newRow("phone, Haiti switches to Creole")
        << QStringLiteral("  +50937000000 ") << QStringLiteral(" ") + PASSWORD + QStringLiteral("\t") << "Haiti"
        << QString() << "ht";
    // Only the outer blanks go: "  a b  " is expected to be sent as "a b".
    QTest::newRow("email, inner blanks kept") << QStringLiteral("jo@example.com") << QStringLiteral("  a b  ")
                                              << "FR" << QString() << "fr";
    QTest::newRow("no country stays English") << QStringLiteral("jo@example.com") << PASSWORD << "" << QString()
                                              << "en";
    QTest::newRow("stored choice wins over Haiti") << QStringLiteral("jo@example.com") << PASSWORD << "Haiti"
                                                   << "es" << "es";
}

void TestLoginPage::sign_in_sends_trimmed_and_goes_home() {
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, country);
    QFETCH(QString, stored_language);
    QFETCH(QString, language);

    AppFixture f;
    QVERIFY(f.ok());
    // The choice is stored before the page opens and before sign-in, so it is already there when
    // the account's country comes in.
    if (!stored_language.isEmpty()) {
        f.translations->set_language(stored_language);
    }
    FakeReply reply = login_ok(country);
    // Holding the reply keeps the request open until `release`, which gives the test time to look
    // at the busy button and to press Enter.
    reply.hold = true;
    f.service.route("POST", LOGIN_PATH, reply);
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    QVERIFY(page);
    child<QLineEdit>(page, "identifier_field")->setText(identifier);
    child<QLineEdit>(page, "password_field")->setText(password);
    auto *button = child<QPushButton>(page, "login_button");
    QTest::mouseClick(button, Qt::LeftButton);

    // The log is filled only when the request reaches the service, so this wait must come before
    // `log().first()` below.
    QVERIFY(f.service.wait_for_requests(1));
    QVERIFY(page->is_signing_in());
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("..."));
    // Enter in the password field while the request is out sends nothing.
    QTest::keyClick(child<QLineEdit>(page, "password_field"), Qt::Key_Return);

    const FakeRequest sent = f.service.log().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path(), LOGIN_PATH);
    QCOMPARE(sent.json().value(QStringLiteral("identifier")).toString(), identifier.trimmed());
    QCOMPARE(sent.json().value(QStringLiteral("password")).toString(), password.trimmed());
    // Nobody is signed in yet, so the request must go out without a token.
    QVERIFY(sent.header("Authorization").isEmpty());

    // Index 0 is the first request received. The page changes screen later, from the event loop,
    // hence the retrying comparison.
    f.service.release(0, login_ok(country));
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/homePage"));
    // Counted after the home screen is reached, so a second request caused by the Enter key would
    // have had event loop time to show up.
    QCOMPARE(f.service.count("POST", LOGIN_PATH), 1);
    QVERIFY(f.session->is_user_logged_in());
    QCOMPARE(f.session->get_token(), QStringLiteral("tok-1"));
    // The session form: no "email", so the name on the home screen is the phone.
    QVERIFY(!f.session->get_user()->contains(QStringLiteral("email")));
    // The service sent the number 42. QJsonValue::toString() gives an empty string for a number,
    // so this passes only if the session holds the id as text.
    QCOMPARE(f.session->get_user()->value(QStringLiteral("id")).toString(), QStringLiteral("42"));
    QCOMPARE(f.translations->current_language(), language);
    // The account country is not a choice of the player's.
    QCOMPARE(f.translations->load_language_preference(), stored_language);

    QSettings saved(f.data_file(QStringLiteral("saved_login.cfg")), QSettings::IniFormat);
    // Comparing the full key list, and not just looking for the email, also shows that neither
    // password nor token was written beside it.
    QCOMPARE(saved.allKeys(), QStringList{QStringLiteral("credentials/email")});
    QCOMPARE(saved.value(QStringLiteral("credentials/email")).toString(), identifier.trimmed());
}

// Different kinds of failure must end in the same text. The first row carries a server message
// with markup, which must not be shown. The second has a success flag and a token but no user, and
// that still counts as a failure. In the last row the connection closes without an answer, so its
// status and body play no part.
void TestLoginPage::failed_sign_in_shows_one_text_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("no_reply");
    QTest::newRow("401 with message") << 401 << QByteArray(R"({"success":false,"message":"Wrong <b>password</b>"})")
                                      << false;
    QTest::newRow("200 without user") << 200 << QByteArray(R"({"success":true,"token":"x"})") << false;
    QTest::newRow("200 not json") << 200 << QByteArray("<html>") << false;
    QTest::newRow("500") << 500 << QByteArray("oops") << false;
    QTest::newRow("no network") << 0 << QByteArray() << true;
}

void TestLoginPage::failed_sign_in_shows_one_text() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, no_reply);

    // Spanish makes the expected sentence differ from any text in the replies, so a match shows
    // that the page used its own wording.
    AppFixture f(QStringLiteral("es_ES"));
    QVERIFY(f.ok());
    FakeReply reply = FakeReply::text(body, status);
    reply.close_without_reply = no_reply;
    f.service.route("POST", LOGIN_PATH, reply);
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    child<QLineEdit>(page, "identifier_field")->setText(QStringLiteral("jo@example.com"));
    child<QLineEdit>(page, "password_field")->setText(PASSWORD);
    QTest::mouseClick(child<QPushButton>(page, "login_button"), Qt::LeftButton);

    auto *error = child<QLabel>(page, "error_label");
    QTRY_VERIFY(!page->is_signing_in());
    QVERIFY(error->isVisibleTo(page));
    QCOMPARE(error->text(), QStringLiteral("No se pudo iniciar sesión. Revisa tus datos."));
    auto *button = child<QPushButton>(page, "login_button");
    // The button must get back both its enabled state and its label, since signing in changes the
    // two together.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("ENTRAR"));
    QVERIFY(page->error_hide_timer()->isActive());
    QCOMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
    QVERIFY(!f.session->is_user_logged_in());
    // The identifier is remembered only after a successful sign-in, so a failed one must not
    // create the file.
    QVERIFY(!QFile::exists(f.data_file(QStringLiteral("saved_login.cfg"))));
}

void TestLoginPage::password_never_logged_or_stored() {
    AppFixture f;
    QVERIFY(f.ok());
    // Capturing begins before the page is opened, so lines written while it is built are searched
    // too.
    ConsoleCapture console;
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    child<QLineEdit>(page, "identifier_field")->setText(QStringLiteral("jo@example.com"));
    child<QLineEdit>(page, "password_field")->setText(PASSWORD);
    // First a refused attempt, then a good one from a service that echoes
    // what it was sent.
    f.service.route("POST", LOGIN_PATH, FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 401));
    QTest::mouseClick(child<QPushButton>(page, "login_button"), Qt::LeftButton);
    QTRY_VERIFY(!page->is_signing_in());
    // The refusing route is removed before the accepting one is added, so the second click cannot
    // get the 401 again. The request log is not reset by this, which is why the count below is 2.
    f.service.clear_routes();
    // The reply is built from the request, so it carries the typed password back inside `echo`. It
    // has no `success` field, and the page is still expected to sign in from the user and the
    // token.
    f.service.route("POST", LOGIN_PATH, [](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{QStringLiteral("user"), account(QStringLiteral("HT"))},
                                           {QStringLiteral("token"), QStringLiteral("tok-9")},
                                           {QStringLiteral("echo"), request.json()}});
    });
    QTest::mouseClick(child<QPushButton>(page, "login_button"), Qt::LeftButton);
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/homePage"));
    QCOMPARE(f.service.count("POST", LOGIN_PATH), 2);

    for (const QString &line : console.lines()) {
        QVERIFY2(!line.contains(PASSWORD), qPrintable(line));
    }
    // Without this check, the search below could pass simply because nothing had been saved.
    QVERIFY(QFile::exists(f.data_file(QStringLiteral("saved_login.cfg"))));
    QCOMPARE(files_holding(f.data.path(), PASSWORD.toUtf8()), QStringList());
    // The session file is encrypted, so look inside it as well.
    GlobalSession reader(f.data.path(), GlobalSession::session_pass_phrase(f.device.unique_id(), f.device.app_name(),
                                                                           QString::fromUtf8(build_settings::session_word)));
    QVERIFY(reader.load_session());
    QVERIFY(!QJsonDocument(*reader.get_user()).toJson().contains(PASSWORD.toUtf8()));
}

// `keys_after` uses the "section/key" form of QSettings. When a password is removed the
// identifier's key stays, even with an empty value, as the third row shows. An email under another
// section is neither shown nor touched.
void TestLoginPage::saved_login_is_loaded_and_loses_password_data() {
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("keys_after");

    QTest::newRow("identifier only") << QStringList{"[credentials]", "email=jo@example.com"} << "jo@example.com"
                                     << QStringList{"credentials/email"};
    QTest::newRow("old file with password")
        << QStringList{"[credentials]", "email=+50937000000", "password=hunter2"} << "+50937000000"
        << QStringList{"credentials/email"};
    QTest::newRow("password without identifier") << QStringList{"[credentials]", "email=", "password=hunter2"}
                                                 << "" << QStringList{"credentials/email"};
    // An empty `file` list means that no file is written beforehand, and opening the page must not
    // create one.
    QTest::newRow("no file") << QStringList() << "" << QStringList();
    QTest::newRow("other section only") << QStringList{"[other]", "email=x@y.z"} << "" << QStringList{"other/email"};
}

void TestLoginPage::saved_login_is_loaded_and_loses_password() {
    QFETCH(QStringList, file);
    QFETCH(QString, shown);
    QFETCH(QStringList, keys_after);

    AppFixture f;
    QVERIFY(f.ok());
    const QString path = f.data_file(QStringLiteral("saved_login.cfg"));
    // The file must exist before the page opens, because the test takes no other step to have it
    // loaded.
    if (!file.isEmpty()) {
        write_saved_login(path, file);
    }
    QWidget *page = f.open(QStringLiteral("screen/loginPage"));
    QCOMPARE(child<QLineEdit>(page, "identifier_field")->text(), shown);
    QCOMPARE(child<QLineEdit>(page, "password_field")->text(), QString());
    QCOMPARE(QFile::exists(path), !file.isEmpty());
    QSettings saved(path, QSettings::IniFormat);
    QStringList keys = saved.allKeys();
    // Sorting makes the comparison independent of the order in which QSettings lists the keys.
    keys.sort();
    QCOMPARE(keys, keys_after);
    // This looks at raw bytes in the whole data directory, so it also finds an old password left
    // somewhere QSettings would not list. The text must match the one used in the rows.
    QCOMPARE(files_holding(f.data.path(), "hunter2"), QStringList());
}

// Goes through one full cycle, masked to readable and back, and checks the echo mode, the icon and
// the input method hints at each stage.
void TestLoginPage::show_hide_toggles_masking() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *page = f.open(QStringLiteral("screen/loginPage"));
    auto *field = child<QLineEdit>(page, "password_field");
    auto *toggle = child<QToolButton>(page, "show_password_button");
    QCOMPARE(toggle->text(), QStringLiteral("👁"));
    QVERIFY(field->inputMethodHints() & Qt::ImhHiddenText);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->text(), QStringLiteral("🙈"));
    // QLineEdit adjusts its hints when the echo mode changes, so the readable state needs its own
    // check: the text is still a password, and ImhSensitiveData asks keyboards not to store it.
    QVERIFY(field->inputMethodHints() & Qt::ImhSensitiveData);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(toggle->text(), QStringLiteral("👁"));
    QVERIFY(field->inputMethodHints() & Qt::ImhHiddenText);
}

void TestLoginPage::reset_overlay_built_once_and_prefilled() {
    AppFixture f;
    QVERIFY(f.ok());
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    // The overlay is built on the first click on the forgot button, so until then the accessor
    // returns null.
    QVERIFY(!page->reset_overlay());
    auto *identifier = child<QLineEdit>(page, "identifier_field");
    identifier->setText(QStringLiteral("jo@example.com"));
    auto *forgot = child<QPushButton>(page, "forgot_button");
    QTest::mouseClick(forgot, Qt::LeftButton);

    QWidget *overlay = page->reset_overlay();
    QVERIFY(overlay);
    QVERIFY(overlay->isVisibleTo(page));
    // The overlay has the page's full rectangle, so it covers all of the login form.
    QCOMPARE(overlay->geometry(), page->rect());
    QCOMPARE(child<QLabel>(overlay, "reset_title")->text(), QStringLiteral("🔑 Reset Password"));
    QCOMPARE(child<QLabel>(overlay, "reset_note")->text(),
             QStringLiteral("Enter your email or phone.\nA reset link will be sent to you."));
    auto *contact = child<QLineEdit>(overlay, "reset_contact_field");
    QCOMPARE(contact->placeholderText(), QStringLiteral("✉️ Email or phone number"));
    QCOMPARE(contact->text(), QStringLiteral("jo@example.com"));
    QVERIFY(child<QLabel>(overlay, "reset_status")->isHidden());
    QCOMPARE(child<QPushButton>(overlay, "reset_send_button")->text(), QStringLiteral("📤 Send Reset Link"));
    QCOMPARE(child<QPushButton>(overlay, "reset_close_button")->text(), QStringLiteral("← Back to Login"));
    QVERIFY(child<QPushButton>(overlay, "reset_close_button")->isFlat());
    // Nothing under the overlay takes input meanwhile.
    QVERIFY(!child<QPushButton>(page, "login_button")->isEnabledTo(page));
    QVERIFY(!identifier->isEnabledTo(page));

    // Show a status, then close: both go.
    contact->clear();
    // An empty contact is refused on the spot, which is a way to get a status line without a route
    // or a reply.
    QTest::mouseClick(child<QPushButton>(overlay, "reset_send_button"), Qt::LeftButton);
    QVERIFY(child<QLabel>(overlay, "reset_status")->isVisibleTo(page));
    QTest::mouseClick(child<QPushButton>(overlay, "reset_close_button"), Qt::LeftButton);
    QVERIFY(overlay->isHidden());
    QVERIFY(child<QLabel>(overlay, "reset_status")->isHidden());
    QVERIFY(child<QPushButton>(page, "login_button")->isEnabledTo(page));

    // Again: the same overlay, with the identifier copied in afresh.
    identifier->setText(QStringLiteral("+50937000000"));
    QTest::mouseClick(forgot, Qt::LeftButton);
    QCOMPARE(page->reset_overlay(), overlay);
    // The same pointer alone would not rule out a second set of fields, so they are counted. The
    // `contact` pointer taken at the first opening is used again below and depends on the overlay
    // not being rebuilt.
    QCOMPARE(page->findChildren<QLineEdit *>(QStringLiteral("reset_contact_field")).size(), 1);
    QCOMPARE(contact->text(), QStringLiteral("+50937000000"));
    // An empty identifier leaves what the player typed in the overlay.
    contact->setText(QStringLiteral("typed@example.com"));
    QTest::mouseClick(child<QPushButton>(overlay, "reset_close_button"), Qt::LeftButton);
    identifier->clear();
    QTest::mouseClick(forgot, Qt::LeftButton);
    QCOMPARE(contact->text(), QStringLiteral("typed@example.com"));
}

// Three blanks must count as no contact: an amber warning appears, the button stays usable and no
// request goes out.
void TestLoginPage::reset_needs_a_contact() {
    AppFixture f;
    QVERIFY(f.ok());
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    QTest::mouseClick(child<QPushButton>(page, "forgot_button"), Qt::LeftButton);
    QWidget *overlay = page->reset_overlay();
    child<QLineEdit>(overlay, "reset_contact_field")->setText(QStringLiteral("   "));
    QTest::mouseClick(child<QPushButton>(overlay, "reset_send_button"), Qt::LeftButton);
    auto *status = child<QLabel>(overlay, "reset_status");
    QCOMPARE(status->text(), QStringLiteral("⚠️ Please enter your email or phone"));
    // The colour is read from the label's palette, so the page has to set it there for these
    // comparisons to hold.
    QCOMPARE(status->palette().color(QPalette::WindowText), LoginPage::STATUS_AMBER);
    QVERIFY(child<QPushButton>(overlay, "reset_send_button")->isEnabled());
    QCoreApplication::processEvents();
    QCOMPARE(f.service.log().size(), 0);
}

void TestLoginPage::reset_sends_phone_under_email() {
    AppFixture f;
    QVERIFY(f.ok());
    // The held reply keeps the first request open, so the busy state and the extra Enter can be
    // checked before an answer comes.
    f.service.route("POST", RESET_PATH, FakeReply::held());
    f.sign_in();  // even with a session about, the reset carries no token
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    QTest::mouseClick(child<QPushButton>(page, "forgot_button"), Qt::LeftButton);
    QWidget *overlay = page->reset_overlay();
    child<QLineEdit>(overlay, "reset_contact_field")->setText(QStringLiteral(" +50937000000 "));
    auto *send = child<QPushButton>(overlay, "reset_send_button");
    QTest::mouseClick(send, Qt::LeftButton);

    auto *status = child<QLabel>(overlay, "reset_status");
    // These four checks come before any wait, so the page must switch to its busy state within the
    // click itself.
    QVERIFY(!send->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("Sending..."));
    QCOMPARE(status->text(), QStringLiteral("📤 Sending..."));
    QCOMPARE(status->palette().color(QPalette::WindowText), LoginPage::STATUS_LIGHT_BLUE);
    QVERIFY(f.service.wait_for_requests(1));
    // Enter in the field while the first is out sends nothing more.
    QTest::keyClick(child<QLineEdit>(overlay, "reset_contact_field"), Qt::Key_Return);

    const FakeRequest sent = f.service.log().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path(), RESET_PATH);
    // Comparing the whole object makes any extra field fail. A phone number travels under "email"
    // too, with its outer blanks removed. The added parentheses keep the macro from splitting the
    // braced list at its comma.
    QCOMPARE(sent.json(), (QJsonObject{{QStringLiteral("email"), QStringLiteral("+50937000000")}}));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(sent.header("Authorization").isEmpty());

    // The service's own message is shown behind the check mark, so "SMS sent" becomes "✅ SMS
    // sent".
    f.service.release(0, FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                                     {QStringLiteral("message"), QStringLiteral("SMS sent")}}));
    QTRY_VERIFY(send->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("📤 Send Reset Link"));
    QCOMPARE(status->text(), QStringLiteral("✅ SMS sent"));
    QCOMPARE(status->palette().color(QPalette::WindowText), LoginPage::STATUS_GREEN);
    QCOMPARE(f.service.count("POST", RESET_PATH), 1);
}

// Green needs both a good status and `success` true: the 429 row claims success and still ends in
// red. A message from the service is shown in either case, and without one the page falls back to
// a fixed text for that outcome.
void TestLoginPage::reset_reply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("no_reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("colour");

    const QColor green = LoginPage::STATUS_GREEN;
    const QColor red = LoginPage::STATUS_RED;
    QTest::newRow("success, no message") << 200 << QByteArray(R"({"success":true})") << false
                                         << "✅ Reset link sent! Check your inbox." << green;
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"success":false,"message":"Unknown account"})")
                                       << false << "❌ Unknown account" << red;
    QTest::newRow("200 success false, no message") << 200 << QByteArray(R"({"success":false})") << false
                                                   << "❌ Failed to send reset link" << red;
    QTest::newRow("429 with message") << 429 << QByteArray(R"({"success":true,"message":"Too many tries"})")
                                      << false << "❌ Too many tries" << red;
    QTest::newRow("not json") << 500 << QByteArray("<html>down</html>") << false << "❌ Failed to send reset link"
                              << red;
    // The status 0 and the empty body are placeholders, because the connection closes before any
    // reply is sent.
    QTest::newRow("no network") << 0 << QByteArray() << true << "❌ Failed to send reset link" << red;
    QTest::newRow("markup stays text") << 400 << QByteArray(R"({"message":"<img src=x><b>no</b>"})") << false
                                       << "❌ <img src=x><b>no</b>" << red;
}

void TestLoginPage::reset_reply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, no_reply);
    QFETCH(QString, shown);
    QFETCH(QColor, colour);

    AppFixture f;
    QVERIFY(f.ok());
    FakeReply reply = FakeReply::text(body, status);
    reply.close_without_reply = no_reply;
    f.service.route("POST", RESET_PATH, reply);
    auto *page = qobject_cast<LoginPage *>(f.open(QStringLiteral("screen/loginPage")));
    QTest::mouseClick(child<QPushButton>(page, "forgot_button"), Qt::LeftButton);
    QWidget *overlay = page->reset_overlay();
    child<QLineEdit>(overlay, "reset_contact_field")->setText(QStringLiteral("jo@example.com"));
    QTest::mouseClick(child<QPushButton>(overlay, "reset_send_button"), Qt::LeftButton);

    // The outcome is shown by the time the request counts as finished, so the checks below need no
    // waits of their own.
    QTRY_VERIFY(!page->is_sending_reset());
    auto *status_label = child<QLabel>(overlay, "reset_status");
    QCOMPARE(status_label->text(), shown);
    QCOMPARE(status_label->textFormat(), Qt::PlainText);
    QCOMPARE(status_label->palette().color(QPalette::WindowText), colour);
    auto *send = child<QPushButton>(overlay, "reset_send_button");
    QVERIFY(send->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("📤 Send Reset Link"));
    QVERIFY(overlay->isVisibleTo(page));  // open for another try
}

// The page is built by hand here, from the fixture's parts with only the configuration replaced.
// `config` and `context` are declared before `page`, so the page is destroyed first and can use
// them until its end.
void TestLoginPage::reset_that_cannot_start_frees_the_button() {
    AppFixture f;
    QVERIFY(f.ok());
    std::unique_ptr<Config> config = unsendable_config();
    AppContext context{*config, *f.session, *f.translations, *f.tones, f.device, f.urls, f.data.path()};
    LoginPage page(context);
    QTest::mouseClick(child<QPushButton>(&page, "forgot_button"), Qt::LeftButton);
    QWidget *overlay = page.reset_overlay();
    child<QLineEdit>(overlay, "reset_contact_field")->setText(QStringLiteral("jo@example.com"));
    auto *send = child<QPushButton>(overlay, "reset_send_button");
    QTest::mouseClick(send, Qt::LeftButton);

    // No waiting here: a request that cannot start brings no later completion, so the page must
    // undo its busy state within the click. Otherwise the button would stay disabled for good.
    QVERIFY(!page.is_sending_reset());
    QVERIFY(send->isEnabled());
    QCOMPARE(send->text(), QStringLiteral("📤 Send Reset Link"));
    auto *status = child<QLabel>(overlay, "reset_status");
    QCOMPARE(status->text(), QStringLiteral("❌ Failed to send reset link"));
    QCOMPARE(status->palette().color(QPalette::WindowText), LoginPage::STATUS_RED);
    // The request object that failed to start must not stay behind as a child of the page.
    QVERIFY(page.findChildren<HttpRequest *>().isEmpty());
}

// Each row pairs a button's object name with the id of the screen it must ask for.
void TestLoginPage::navigation_buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("screen");
    QTest::newRow("register") << "register_button" << "screen/registerPage";
    QTest::newRow("back") << "back_button" << "screen/startPage";
}

void TestLoginPage::navigation_buttons() {
    QFETCH(QString, button);
    QFETCH(QString, screen);
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *page = f.open(QStringLiteral("screen/loginPage"));
    QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    // Only the latest request is compared, because opening the login page may have added entries
    // of its own. If the list were empty the index would be -1, and value() then gives an empty
    // string, so the test fails instead of crashing.
    QCOMPARE(f.requested_screens.value(f.requested_screens.size() - 1), screen);
}

// The macro supplies main() with the application object that widgets need. The class is defined in
// a .cpp file, so its moc output has to be included after it for the slots to be found.
QTEST_MAIN(TestLoginPage)
#include "test_login_page.moc"
