/*
 * Drives the start page inside a fixture that supplies a scripted service, a session, translations
 * and a window, and checks the page from outside through object names, console lines, requests and
 * the current screen. Two paths run through the tests: a signed-in player's token is sent for
 * checking at opening, while a signed-out player gets the menu and the check waits for the start
 * button. The fixture's service and session have to be set up before the page opens, because
 * opening it is what reads them. Further tests cover the language picker, the moving signs and how
 * partial repaints add up. Most results arrive through the event loop, so the checks wait for them
 * with the QTRY macros.
 */
#include "build_settings.h"
#include "screen/start_page.h"
#include "support/app_fixture.h"
#include "support/console_capture.h"
#include "support/layout_check.h"
#include "support/paint_counter.h"
#include "widgets/floating_signs.h"
#include "widgets/tinted_label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {

// Used both to script the answer and to match the logged request, so a page that asked another
// path would fail the comparison in token_check_outcomes.
const QByteArray VERIFY_PATH = "/api/v1/auth/verify";

// One of the three inputs of the session pass phrase, decoded from UTF-8 because the phrase is
// built from strings.
QString session_word() { return QString::fromUtf8(build_settings::session_word); }

// The seven texts of the menu, in the order the checks name them.
QStringList menu_texts(QWidget *screen) {
    // The object names are a contract with the page: findChild gives null for a name that is not
    // there, and the result is dereferenced at once. The order has to match the keys in
    // expected_texts, as the two lists are compared position by position.
    return {
        screen->findChild<QLabel *>(QStringLiteral("title"))->text(),
        screen->findChild<QLabel *>(QStringLiteral("subtitle"))->text(),
        screen->findChild<QLabel *>(QStringLiteral("cash_prize"))->text(),
        screen->findChild<QLabel *>(QStringLiteral("language_label"))->text(),
        screen->findChild<QPushButton *>(QStringLiteral("start_button"))->text(),
        screen->findChild<QPushButton *>(QStringLiteral("settings_button"))->text(),
        screen->findChild<QPushButton *>(QStringLiteral("exit_button"))->text(),
    };
}

// Builds the list that menu_texts should return for one language. Keys are not object names: the
// fourth key, "language", belongs to the label "language_label", and the fifth, "start_game", to
// "start_button".
QStringList expected_texts(const GlobalTranslations &tr, const QString &lang) {
    QStringList out;
    for (const char *key : {"title", "subtitle", "cash_prize", "language", "start_game", "settings", "exit"}) {
        out << tr.text(QString::fromLatin1(key), lang);
    }
    return out;
}

}  // namespace

// Qt Test runs a slot ending in _data first and then calls its partner once per row. Each test
// function builds its own AppFixture, so no session, route or request count carries over from one
// row to the next.
class TestStartPage : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. Test mode points QStandardPaths at
    // separate test locations, which keeps a run away from the user's own settings and data.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void menu_at_first_launch_whatever_session_file_exists();
    void token_check_outcomes_data();
    void token_check_outcomes();
    void verification_that_cannot_be_sent();
    void start_button_data();
    void start_button();
    void settings_button_asks_for_settings_screen();
    void picker_opens_on_current_language_data();
    void picker_opens_on_current_language();
    void language_choice_rereads_texts_and_is_remembered_data();
    void language_choice_rereads_texts_and_is_remembered();
    void decoration_is_one_painted_widget();
    void frames_add_up_to_the_whole_screen_data();
    void frames_add_up_to_the_whole_screen();
    void picker_list_opens_in_the_pickers_font_data();
    void picker_list_opens_in_the_pickers_font();
    void picker_holds_every_language_at_every_size_data();
    void picker_holds_every_language_at_every_size();
};

// Writes a session file through a second GlobalSession while the fixture's own session stays
// signed out. The page has to go by the session in memory, so the menu appears and no token is
// checked although the file exists.
void TestStartPage::menu_at_first_launch_whatever_session_file_exists() {
    AppFixture f;
    QVERIFY(f.ok());
    // A previous run left a valid session file behind.
    {
        // Same folder, device id and app name as the fixture uses. The inner scope destroys this
        // session before the page opens, leaving just its file behind.
        GlobalSession previous(f.data.path(), GlobalSession::session_pass_phrase(
                                                  f.device.unique_id(), f.device.app_name(), session_word()));
        previous.save_session(QJsonObject{{QStringLiteral("phone"), QStringLiteral("+50937000000")}},
                              QStringLiteral("old-token"));
    }
    QVERIFY(QFile::exists(f.session->session_file_path()));

    // Capturing has to start before the page opens, since the line looked for below is written
    // during opening.
    ConsoleCapture console;
    auto *page = qobject_cast<StartPage *>(f.open(QStringLiteral("screen/startPage")));
    QVERIFY(page);
    QVERIFY(page->menu_shown());
    QVERIFY(!page->is_verifying());
    QVERIFY(console.contains(QStringLiteral("User not logged in, showing start page")));
    // Gives work that opening may have queued a turn to run, so a stray request or screen switch
    // would show in the two checks that follow.
    QCoreApplication::processEvents();
    QCOMPARE(f.service.log().size(), 0);
    QCOMPARE(f.current_screen_id(), QStringLiteral("screen/startPage"));
}

// A token counts as valid when the status is 200 and "success" is the JSON boolean true. The rows
// break one of these conditions at a time, and the console line tells a refusal apart from a body
// that cannot be parsed, although both lead to the login page.
void TestStartPage::token_check_outcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("no_reply");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("line");

    const QString home = QStringLiteral("screen/homePage");
    const QString login = QStringLiteral("screen/loginPage");
    const QString valid = QStringLiteral("Token valid, navigating to home page");
    const QString invalid = QStringLiteral("Token invalid/expired, navigating to login page");
    const QString unparsed = QStringLiteral("Failed to parse verification response");
    QTest::newRow("valid") << 200 << QByteArray(R"({"success":true})") << false << home << valid;
    QTest::newRow("valid, token echoed") << 200 << QByteArray(R"({"success":true,"token":"tok-abc"})") << false
                                         << home << valid;
    QTest::newRow("valid, contacts in the user")
        << 200 << QByteArray(R"({"success":true,"user":{"username":"ann@x.test","email":"ann@x.test","phone":"+50937001122"}})")
        << false << home << valid;
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"success":false})") << false << login << invalid;
    QTest::newRow("200 success missing") << 200 << QByteArray(R"({"user":{}})") << false << login << invalid;
    // The text "true" is not the boolean true, so it is refused like a missing member.
    QTest::newRow("200 success as text") << 200 << QByteArray(R"({"success":"true"})") << false << login << invalid;
    QTest::newRow("401") << 401 << QByteArray(R"({"success":false,"message":"expired"})") << false << login
                         << invalid;
    // The body alone would pass here; it is the status that turns the outcome into a refusal.
    QTest::newRow("500 with success true") << 500 << QByteArray(R"({"success":true})") << false << login << invalid;
    // Valid JSON without a "success" member, just not an object.
    QTest::newRow("200 json array") << 200 << QByteArray("[]") << false << login << invalid;
    QTest::newRow("not json") << 200 << QByteArray("<html>gateway</html>") << false << login << unparsed;
    // A 502 would count as a refusal, yet the expected line is the parse failure: an unreadable
    // body is reported as such whatever the status.
    QTest::newRow("empty body") << 502 << QByteArray() << false << login << unparsed;
    // The status and body are placeholders in this row, since the connection closes without an
    // answer.
    QTest::newRow("no network") << 0 << QByteArray() << true << login << unparsed;
}

// Opens the page with a token in the session, lets the scripted answer arrive and then compares
// the screen, the console line, the session and the request that was sent.
void TestStartPage::token_check_outcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, no_reply);
    QFETCH(QString, screen);
    QFETCH(QString, line);

    AppFixture f;
    QVERIFY(f.ok());
    FakeReply reply = FakeReply::text(body, status);
    reply.close_without_reply = no_reply;
    // The route and the sign-in both come before f.open, because opening the page with a signed-in
    // session sends the check straight away.
    f.service.route("GET", VERIFY_PATH, reply);
    f.sign_in({}, QStringLiteral("tok-abc"));
    // Derived from the target screen instead of a column of its own: the "401" row expects the
    // login page, so the session must be signed out and its file gone, while the "valid" row
    // expects home and keeps both.
    const bool keeps_session = screen == QStringLiteral("screen/homePage");

    ConsoleCapture console;
    auto *page = qobject_cast<StartPage *>(f.open(QStringLiteral("screen/startPage")));
    QVERIFY(page);
    // Looked at without waiting, while the answer is still out: the menu must stay hidden until
    // the check has decided.
    QVERIFY(!page->menu_shown());
    QVERIFY(page->is_verifying());
    QVERIFY(console.contains(QStringLiteral("User is logged in")));
    QVERIFY(console.contains(QStringLiteral("Verifying token with server...")));

    // Runs the event loop until the answer has been handled and the screen switched. The checks
    // below read the result directly and depend on this wait.
    QTRY_COMPARE(f.current_screen_id(), screen);
    QVERIFY(console.contains(line));
    QCOMPARE(f.session->is_user_logged_in(), keeps_session);
    QCOMPARE(QFile::exists(f.session->session_file_path()), keeps_session);

    // Takes the first request of the log, not the last, so whatever the next screen asks for does
    // not disturb the comparison.
    const FakeRequest sent = f.service.log().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path(), VERIFY_PATH);
    QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-abc"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(sent.body.isEmpty());
    QCOMPARE(f.service.count("GET", VERIFY_PATH), 1);
    // Neither the token nor a player's e-mail or phone reaches the log.
    for (const QString &l : console.lines()) {
        QVERIFY2(!l.contains(QStringLiteral("tok-abc")), qPrintable(l));
        QVERIFY2(!l.contains(QStringLiteral("ann@x.test")), qPrintable(l));
        // The tail of "+50937001122" from the "contacts in the user" row, so a number printed
        // without its prefix is caught as well.
        QVERIFY2(!l.contains(QStringLiteral("37001122")), qPrintable(l));
    }
}

// Builds a page whose configured address has a scheme the request does not accept, so the failure
// happens on sending and no answer is ever awaited. The outcome has to equal a refused token:
// signed out, session file removed, login page next.
void TestStartPage::verification_that_cannot_be_sent() {
    AppFixture f;
    QVERIFY(f.ok());
    // Addresses that no request accepts: the request refuses to start.
    ConfigSettings settings = AppFixture::local_settings(1);
    // The lookup answers a single name and returns an empty string for the others.
    Config config(settings, [](const char *name) {
        return QByteArray(name) == "TOVI_API_BASE" ? QStringLiteral("ftp://127.0.0.1") : QString();
    });
    // Just the config differs from the fixture's. The session is the fixture's own, so the sign-in
    // below reaches the page and the later checks see what the page did to it.
    AppContext context{config, *f.session, *f.translations, *f.tones, f.device, f.urls, f.data.path()};
    f.sign_in();
    ConsoleCapture console;
    auto *page = new StartPage(context);
    f.session->present_screen(page);
    // Checked without turning the event loop: the failure must already be logged, and the session
    // cleared, when present_screen returns.
    QVERIFY(console.contains(QStringLiteral("Failed to send verification request")));
    QVERIFY(!page->is_verifying());
    QVERIFY(!f.session->is_user_logged_in());
    QVERIFY(!QFile::exists(f.session->session_file_path()));
    // The switch waits for the screen to be in place, then goes to login.
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
}

// The "checks" column is the number of verification requests a press should cause. An empty token
// is treated as no token, even for a signed-in player, so the second row expects 0.
void TestStartPage::start_button_data() {
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("checks");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("screen");

    QTest::newRow("signed out") << false << QString() << 0
                                << QStringLiteral("No valid token, going to login page")
                                << QStringLiteral("screen/loginPage");
    QTest::newRow("signed in, empty token") << true << QString() << 0
                                            << QStringLiteral("No valid token, going to login page")
                                            << QStringLiteral("screen/loginPage");
    QTest::newRow("signed in with token") << true << QStringLiteral("tok-1") << 1
                                          << QStringLiteral("User has token, verifying...")
                                          << QStringLiteral("screen/homePage");
}

// Opens the menu signed out, signs in behind its back where the row asks for it, and presses the
// button. This proves that the button reads the session at the moment of the press and not as it
// was at opening.
void TestStartPage::start_button() {
    QFETCH(bool, signed_in);
    QFETCH(QString, token);
    QFETCH(int, checks);
    QFETCH(QString, line);
    QFETCH(QString, screen);

    AppFixture f;
    QVERIFY(f.ok());
    // A held answer keeps the check open for as long as the test needs. Rows without a token never
    // reach this route, which the count of 0 at the end confirms.
    f.service.route("GET", VERIFY_PATH, FakeReply::held());
    auto *page = qobject_cast<StartPage *>(f.open(QStringLiteral("screen/startPage")));
    QVERIFY(page && page->menu_shown());
    // The player signs in elsewhere while the menu is up (the menu only
    // shows for a signed-out player at opening).
    if (signed_in) {
        f.sign_in({}, token);
    }

    ConsoleCapture console;
    auto *start = page->findChild<QPushButton *>(QStringLiteral("start_button"));
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(console.contains(line));
    if (checks > 0) {
        // The request must have arrived before the second press and before release, which names it
        // by its index in the log.
        QVERIFY(f.service.wait_for_requests(1));
        // A second press while the check is out sends nothing more, and the
        // menu stays until the reply decides.
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(f.current_screen_id(), QStringLiteral("screen/startPage"));
        // Index 0 is the verification, because the page opened signed out and had sent nothing
        // before the press.
        f.service.release(0, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    }
    QTRY_COMPARE(f.current_screen_id(), screen);
    // Counted after the screen has switched, so a request caused by the second press would make it
    // 2 instead of 1.
    QCOMPARE(f.service.count("GET", VERIFY_PATH), checks);
}

// Checks that the settings screen was asked for, by looking in the list of requested screens and
// not at the screen now showing.
void TestStartPage::settings_button_asks_for_settings_screen() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *page = f.open(QStringLiteral("screen/startPage"));
    QVERIFY(page);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("settings_button")), Qt::LeftButton);
    QTRY_VERIFY(f.requested_screens.contains(QStringLiteral("screen/settingsPage")));
}

// The index is a position in the picker, from 0 for Kreyòl to 3 for Español. A stored choice comes
// first, then the device's locale, and a stored code outside the list falls to English.
void TestStartPage::picker_opens_on_current_language_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("index");
    // The locale by itself would give French, index 1, so 3 proves that the stored choice wins.
    QTest::newRow("stored es") << QStringLiteral("es") << QStringLiteral("fr_FR") << 3;
    QTest::newRow("device in Haiti") << QString() << QStringLiteral("ht_HT") << 0;
    QTest::newRow("device in Senegal") << QString() << QStringLiteral("fr_SN") << 1;
    QTest::newRow("hand-edited code") << QStringLiteral("de") << QStringLiteral("en_US") << 2;
}

// Builds the page directly on a fresh GlobalTranslations, because the stored preference has to be
// read at construction, as at a launch.
void TestStartPage::picker_opens_on_current_language() {
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(int, index);

    AppFixture f(locale);
    QVERIFY(f.ok());
    if (!stored.isEmpty()) {
        // Written by the fixture's translations into the same data folder the new object reads
        // from.
        QVERIFY(f.translations->save_language_preference(stored));
    }
    // Started after the preference was stored, as at a launch.
    GlobalTranslations translations(f.data.path(), locale);
    AppContext context{*f.config, *f.session, translations, *f.tones, f.device, f.urls, f.data.path()};
    // Lives on the stack after the translations and the context, so it is destroyed before the
    // things it was built on.
    StartPage page(context);
    auto *picker = page.findChild<QComboBox *>(QStringLiteral("language_picker"));
    QVERIFY(picker);
    // Number and order of the entries matter: the same index is used for the picker and for
    // GlobalTranslations::LANGUAGES.
    QCOMPARE(picker->count(), 4);
    const QStringList names{QStringLiteral("Kreyòl"), QStringLiteral("Français"), QStringLiteral("English"),
                            QStringLiteral("Español")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(picker->itemText(i), names[i]);
    }
    QCOMPARE(picker->currentIndex(), index);
    // Looked up by index and not taken from the stored code, so the row that stores "de" is
    // compared with the texts of "en".
    const QString lang = GlobalTranslations::LANGUAGES[index].code.toString();
    // A code outside the list reads its texts in English.
    QCOMPARE(menu_texts(&page), expected_texts(translations, lang));
}

// English has no row: the page starts in it, and the test demands that the texts change.
void TestStartPage::language_choice_rereads_texts_and_is_remembered_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    QTest::newRow("Kreyòl") << 0 << QStringLiteral("ht");
    QTest::newRow("Français") << 1 << QStringLiteral("fr");
    QTest::newRow("Español") << 3 << QStringLiteral("es");
}

// Changes the picker's index in place of a player's choice, then checks three effects in turn: the
// current language, the visible texts and the stored preference.
void TestStartPage::language_choice_rereads_texts_and_is_remembered() {
    QFETCH(int, index);
    QFETCH(QString, code);

    AppFixture f;
    QVERIFY(f.ok());
    QWidget *page = f.open(QStringLiteral("screen/startPage"));
    QVERIFY(page);
    QCOMPARE(menu_texts(page), expected_texts(*f.translations, QStringLiteral("en")));

    auto *picker = page->findChild<QComboBox *>(QStringLiteral("language_picker"));
    picker->setCurrentIndex(index);
    // At once, in the same turn: no reopening of the screen.
    QCOMPARE(f.translations->current_language(), code);
    const QStringList now = menu_texts(page);
    QCOMPARE(now, expected_texts(*f.translations, code));
    // Guards the comparison above, which would also hold if the translations gave the English
    // texts for the new code.
    QVERIFY(now != expected_texts(*f.translations, QStringLiteral("en")));

    // The next launch starts in the chosen language.
    GlobalTranslations next_launch(f.data.path(), QStringLiteral("en_US"));
    // The en_US locale given to the new object would lead to English, so the chosen code can have
    // come just from storage.
    QCOMPARE(next_launch.current_language(), code);
}

// Widths run from 360 to 1080 pixels, so text that is scaled with the window is tried at up to
// three times its smallest size.
void TestStartPage::picker_holds_every_language_at_every_size_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("small phone") << QSize(360, 640);
    QTest::newRow("common phone") << QSize(412, 915);
    QTest::newRow("opening size") << QSize(450, 800);
    QTest::newRow("drawn size") << QSize(720, 1280);
    QTest::newRow("large phone") << QSize(1080, 2400);
}

// Whatever language the screen is in (its label beside the picker changes
// with it), every language's name fits the picker whole, left of its
// arrow, at the width it has and at the width it asks for, and the menu
// lays out without a fault.
void TestStartPage::picker_holds_every_language_at_every_size() {
    QFETCH(QSize, size);
    AppFixture f;
    QVERIFY(f.ok());
    // Sized and shown before the page opens, so its first layout already happens at the row's
    // size.
    f.window->resize(size);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QWidget *page = f.open(QStringLiteral("screen/startPage"));
    QVERIFY(page);
    auto *picker = page->findChild<QComboBox *>(QStringLiteral("language_picker"));
    QVERIFY(picker);
    // What is wrong with the menu as it stands, one line each.
    const auto problems = [&f, page, picker] {
        const QString language = picker->currentText();
        QStringList found;
        for (const QString &fault : LayoutCheck{0, 0, {}}.faults(f.window.get(), page)) {
            found << language + QStringLiteral(": ") + fault;
        }
        QStyleOptionComboBox option;
        // Copies the picker's rectangle, font, palette and state into the option, but not the
        // combo box's own fields. The sub-controls are therefore set by hand before the style is
        // asked where they lie.
        option.initFrom(picker);
        option.subControls = QStyle::SC_All;
        const QRect field =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
        const QRect arrow =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
        // QRect::right() is the last pixel inside the rectangle. A field starting at 0 with a
        // width of 100 has its right at 99, so an arrow at 100 is beside the text and one at 99
        // overlaps it.
        if (arrow.isEmpty() || !picker->rect().contains(arrow) || arrow.left() <= field.right()) {
            found << language + QStringLiteral(": the arrow is not beside the text");
        }
        // The room it has, and the room it asks for: a row with less to
        // spare than this one gives it no more than its size hint.
        option.rect.setWidth(picker->sizeHint().width());
        // Measured with the option's width set to the size hint. The field and arrow above were
        // taken earlier and keep the real width.
        const QRect asked =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
        for (int entry = 0; entry < picker->count(); ++entry) {
            const QString name = picker->itemText(entry);
            // Width in pixels in the picker's present font. A name exactly as wide as the room
            // still fits: 60 in 60 passes, 61 in 60 is reported.
            const int need = picker->fontMetrics().horizontalAdvance(name);
            for (const QRect &room : {field, asked}) {
                if (need > room.width()) {
                    found << QStringLiteral("%1 in %2: %3 px in %4 px").arg(name, language).arg(need).arg(room.width());
                }
            }
        }
        return found;
    };
    // Goes through the languages by way of the picker itself, so the label beside it changes too
    // and the room left for the names with it.
    for (int shown = 0; shown < picker->count(); ++shown) {
        picker->setCurrentIndex(shown);
        // The menu lays itself out again on the next turns of the loop.
        QTRY_VERIFY2_WITH_TIMEOUT(problems().isEmpty(), qPrintable(problems().join(QLatin1Char('\n'))), 10000);
    }
}

// Both rows grow the window between the two openings, so a list that kept its first text size
// would have rows too low for the second.
void TestStartPage::picker_list_opens_in_the_pickers_font_data() {
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("then");
    QTest::newRow("small phone, then large") << QSize(360, 640) << QSize(1080, 2400);
    QTest::newRow("common phone, then drawn size") << QSize(412, 915) << QSize(720, 1280);
}

// The list is made when the player first opens it, not with the screen;
// it then shows every language at the picker's text size, at the size the
// window had when it opened and after the window changed size.
void TestStartPage::picker_list_opens_in_the_pickers_font() {
    QFETCH(QSize, first);
    QFETCH(QSize, then);
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(first);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QWidget *page = f.open(QStringLiteral("screen/startPage"));
    QVERIFY(page);
    auto *picker = page->findChild<QComboBox *>(QStringLiteral("language_picker"));
    QVERIFY(picker);
    // Searches the children because picker->view() would create the list by being asked, and the
    // check would then prove nothing.
    QVERIFY(!picker->findChild<QAbstractItemView *>());
    // The first round makes the list at the size already set; the second reuses it after a change
    // of size, where an outdated font would show.
    for (const QSize size : {first, then}) {
        f.window->resize(size);
        QTRY_COMPARE(page->size(), size);
        picker->showPopup();
        QAbstractItemView *list = picker->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->currentIndex().row(), picker->currentIndex());
        // Each entry as tall as a line of the picker's text.
        const QFontMetrics metrics(picker->font());
        for (int row = 0; row < 4; ++row) {
            const QRect box = list->visualRect(list->model()->index(row, 0));
            QVERIFY2(box.height() >= metrics.height(), qPrintable(picker->itemText(row)));
        }
        picker->hidePopup();
        // The list has to be closed before the next round changes the window's size.
        QTRY_VERIFY(!list->isVisible());
    }
    // Without this the height checks could pass on an unscaled picker, whose list would match by
    // having the same default font. A default font set in points reports a pixel size of -1.
    QVERIFY(picker->font().pixelSize() != QFont().pixelSize());
}

// Checks that the signs are drawn by one layer with one timer, with no widget per sign, and that
// the title takes its colour from the same clock as the signs.
void TestStartPage::decoration_is_one_painted_widget() {
    AppFixture f;
    QVERIFY(f.ok());
    f.window->show();
    QWidget *page = f.open(QStringLiteral("screen/startPage"));
    QVERIFY(page);
    const QList<FloatingSigns *> layers = page->findChildren<FloatingSigns *>();
    QCOMPARE(layers.size(), 1);
    FloatingSigns *signs = layers.first();
    QCOMPARE(signs->sprite_count(), 25);
    for (const FloatingSigns::Sprite &s : signs->sprites()) {
        QVERIFY(s.glyph == QStringLiteral("$") || s.glyph == QStringLiteral("*"));
    }
    QVERIFY(signs->findChildren<QWidget *>().isEmpty());
    QCOMPARE(signs->findChildren<QTimer *>().size(), 1);
    QVERIFY(signs->frame_timer()->isActive());
    // The layer must let presses through to whatever lies beneath it, or it could swallow clicks
    // meant for the buttons.
    QVERIFY(signs->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The title's colour moves on with the frames.
    auto *title = dynamic_cast<TintedLabel *>(page->findChild<QLabel *>(QStringLiteral("title")));
    QVERIFY(title);
    // Sets the animation's time by hand, so the colours at 0 and 4 seconds are compared without
    // waiting for the timer.
    signs->advance_to(0.0);
    const QColor first = title->tint();
    signs->advance_to(4.0);
    QVERIFY(title->tint() != first);
    QCOMPARE(title->tint(), FloatingSigns::hue_at(4.0));

    // Signs bob: a sprite is somewhere else a second later.
    QVERIFY(signs->pose_at(0, 0.0).centre != signs->pose_at(0, 1.0).centre);
}

void TestStartPage::frames_add_up_to_the_whole_screen_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("small phone") << QSize(360, 640);
    QTest::newRow("common phone") << QSize(412, 915);
}

// The menu's controls and texts are painted from kept pictures, and the
// title's new colours repaint only its glyphs: after frames of the signs
// moving and the title changing colour, what the window shows is the
// screen painted whole.
void TestStartPage::frames_add_up_to_the_whole_screen() {
    QFETCH(QSize, size);
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(size);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QWidget *page = f.open(QStringLiteral("screen/startPage"));
    QVERIFY(page);
    auto *signs = page->findChild<FloatingSigns *>();
    QVERIFY(signs);
    // The entrance over, the test moves the signs itself.
    QTRY_VERIFY_WITH_TIMEOUT(!page->graphicsEffect(), 10000);
    // With the timer running, a tick between the two grabs would move the signs and the pictures
    // would differ for no real reason.
    signs->frame_timer()->stop();
    auto *title = dynamic_cast<TintedLabel *>(page->findChild<QLabel *>(QStringLiteral("title")));
    QVERIFY(title);
    // Waits until the title has made glyph pictures, so the frames below go through the kept
    // pictures this test is about.
    QTRY_VERIFY_WITH_TIMEOUT(title->glyph_pictures_made() > 0, 10000);
    PaintCounter counter;
    signs->installEventFilter(&counter);
    // Reads back what is on the screen. Both lambdas convert to RGB32, so the images are compared
    // in one format and without alpha.
    const auto shown = [&f] {
        QWidget *window = f.window.get();
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Renders the whole widget tree again, which makes it the reference for the picture read from
    // the screen.
    const auto whole = [&f] { return f.window->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto frame = [&](double seconds) {
        // Noted before the signs move, so a paint that comes at once is counted too. Waiting for a
        // higher count keeps shown() from reading the previous frame.
        const int before = counter.paints;
        signs->advance_to(seconds);
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > before, 10000);
    };
    frame(3.0);
    const QImage first = shown();
    QCOMPARE(first, whole());
    for (int i = 1; i <= 6; ++i) {
        // Six steps one frame apart, as the timer would take them. Dividing by 1000.0 keeps the
        // fraction of a second; with a frame of 40 ms the times would run from 3.04 to 3.24.
        frame(3.0 + i * FloatingSigns::FRAME_MS / 1000.0);
    }
    frame(4.5);
    const QImage later = shown();
    // Makes sure something moved between the pictures, since a frozen screen would pass both
    // comparisons with the whole painting.
    QVERIFY(later != first);
    QCOMPARE(later, whole());
    QCOMPARE(title->tint(), FloatingSigns::hue_at(4.5));
}

// Supplies main() with a QApplication. The moc file is included below because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestStartPage)
#include "test_start_page.moc"
