/*
 * Drives the profile screen inside the whole application against a scripted service and checks
 * what the player sees, what lands on the clipboard and what is sent. Each test builds its own
 * AppFixture, signs in where needed, sets the service's routes and then opens the screen; the
 * routes come first because opening it is what triggers the load. The sections are built when the
 * reply arrives, so tests wait for a widget of the loaded or failed state before touching or
 * ruling out others. Widgets are found by object name, which makes those names part of what the
 * tests rely on.
 */
#include "core/global_session.h"
#include "screen/profile_page.h"
#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/screen_pictures.h"
#include "widgets/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// These paths serve both to set up replies and to count or compare requests, so they have to match
// exactly what the screen asks for.
const QByteArray PROFILE_PATH = "/api/v1/users/profile";
const QByteArray CHANGE_PATH = "/api/v1/users/change-password";

// The usual profile, which some tests alter before serving it. It leaves out total_games on
// purpose for the sum: 3 wins, 2 losses and 1 draw must show as 6.
QJsonObject full_profile() {
    return QJsonDocument::fromJson(R"({
        "success": true, "id": 12, "username": "ana", "email": "ana@tovi.test", "phone": "+50937000000",
        "country_code": "+509", "country": "Haiti", "created_at": "2023-11-30 00:05:00",
        "last_login": "2024-05-01T13:45:10.123Z", "played_balance": 12.5, "real_balance": 3,
        "pt_competition": 9, "wins": 3, "losses": 2, "draws": 1, "win_rate": 50,
        "referral_code": "AB2CD3EF", "referral_count": 2, "referral_earnings": 0})")
        .object();
}

// Reads the value label of a row, named after the row plus _value. A missing row gives a telling
// text instead of a null pointer, so the comparison fails with the row's name in its output.
QString value_of(QWidget *page, const char *row) {
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(row) + QStringLiteral("_value"));
    // Values may carry invisible break points for narrow screens.
    return label ? label->text().remove(QChar(0x200B)) : QStringLiteral("<no row %1>").arg(QLatin1String(row));
}

// Gives the text of the toast now showing, looking at the page's direct children.
QString toast_text(QWidget *page) {
    // An older toast being replaced is hidden and on its way out.
    for (Toast *toast : page->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden() asks whether the toast itself was hidden. isVisible() would also need the
        // window to be on screen, and most tests here don't show it themselves.
        if (!toast->isHidden()) {
            return toast->text();
        }
    }
    // No toast reads as an empty string, so a test can keep asking with QTRY_COMPARE until one
    // comes up.
    return QString();
}

}  // namespace

class TestProfilePage : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each table row. It has to come before the fixture is built, so
    // that standard paths already point to Qt's test folders and not to the user's own data.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void loading_then_the_sections() {
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        // A copy taken before the screen opens, to be compared at the end.
        const QJsonObject session_user = *f.session->get_user();
        // The reply is held back, so the loading text can be checked without racing the answer.
        f.service.route("GET", PROFILE_PATH, FakeReply::held());
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QVERIFY(page);
        QCOMPARE(child<QLabel>(page, "loading_label")->text(), QStringLiteral("Loading profile..."));
        // The request must have arrived before it can be inspected in the log and released as
        // number 0.
        QVERIFY(f.service.wait_for_requests(1));
        QCOMPARE(f.service.log().first().header("Authorization"), QByteArray("Bearer test-token"));
        f.service.release(0, FakeReply::json(full_profile()));
        // The name label marks the loaded state. Once it exists, the loading label has to be gone
        // already, not some time later.
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("display_name")));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("loading_label")));

        // The phone is shown although the profile also has a username and an e-mail. Break points
        // are removed here by hand because this label is not one of the value rows.
        QCOMPARE(child<QLabel>(page, "display_name")->text().remove(QChar(0x200B)), QStringLiteral("+50937000000"));
        QCOMPARE(value_of(page, "user_id"), QStringLiteral("#12"));
        QCOMPARE(value_of(page, "email"), QStringLiteral("ana@tovi.test"));
        QCOMPARE(value_of(page, "country"), QStringLiteral("+509 - Haiti"));
        QCOMPARE(value_of(page, "joined"), QStringLiteral("30/11/2023  12ham"));
        QCOMPARE(value_of(page, "last_login"), QStringLiteral("01/05/2024  1hpm"));
        QCOMPARE(value_of(page, "play_balance"), QStringLiteral("12.50 coins"));
        QCOMPARE(value_of(page, "tournament_points"), QStringLiteral("9 pts"));
        QCOMPARE(value_of(page, "total_games"), QStringLiteral("6"));
        QCOMPARE(value_of(page, "win_rate"), QStringLiteral("50%"));
        QCOMPARE(value_of(page, "referral_count"), QStringLiteral("2 people"));
        for (const char *section : {"account_section_title", "balances_section_title", "stats_section_title",
                                    "referral_section_title", "security_section_title"}) {
            // The section's name is passed as the message, so a failure inside the loop tells
            // which title is missing.
            QVERIFY2(page->findChild<QLabel *>(QLatin1String(section)), section);
        }
        // Shown, never stored: the session's record is as it was.
        QCOMPARE(*f.session->get_user(), session_user);
    }

    // Each button puts its own text on the clipboard: the id with its number sign, the bare code,
    // and the full link.
    void copying() {
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        f.service.route("GET", PROFILE_PATH, FakeReply::json(full_profile()));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QPushButton *>(QStringLiteral("user_id_copy")));
        QCOMPARE(child<QPushButton>(page, "user_id_copy")->text(), QStringLiteral("[Copy]"));

        QTest::mouseClick(child<QPushButton>(page, "user_id_copy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#12"));
        QCOMPARE(toast_text(page), QStringLiteral("Copied!"));
        // Checked before any other click, because findChild takes a toast without asking whether
        // it is hidden, and a replaced one may still be among the children.
        QCOMPARE(page->findChild<Toast *>()->life_timer().interval(), ProfilePage::TOAST_MS);

        QTest::mouseClick(child<QPushButton>(page, "referral_code_copy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AB2CD3EF"));

        QTest::mouseClick(child<QPushButton>(page, "copy_link_button"), Qt::LeftButton);
        // The link starts with the configured base address, so the expected text is built from the
        // same setting instead of a fixed host.
        QCOMPARE(QGuiApplication::clipboard()->text(), f.config->get_base_url() + QStringLiteral("/join?ref=AB2CD3EF"));
        QCOMPARE(toast_text(page), QStringLiteral("Referral link copied!"));
    }

    void no_referral_code_no_copy_data() {
        QTest::addColumn<QJsonValue>("code");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("the text null") << QJsonValue("null");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
    }

    void no_referral_code_no_copy() {
        QFETCH(QJsonValue, code);
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        QJsonObject profile = full_profile();
        // The undefined row stands for a profile without the key, so the key is taken out; the
        // other rows overwrite its value.
        if (code.isUndefined()) {
            profile.remove("referral_code");
        } else {
            profile.insert("referral_code", code);
        }
        f.service.route("GET", PROFILE_PATH, FakeReply::json(profile));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        // Waiting for the referral row first gives meaning to the checks for missing buttons
        // below, which would also pass on a page still loading.
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("referral_code_value")));
        QCOMPARE(value_of(page, "referral_code"), QStringLiteral("-"));
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("referral_code_copy")));
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("copy_link_button")));
        // The id keeps its copy button, which shows that the missing buttons come from the missing
        // code and not from the page as a whole.
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("user_id_copy")));
    }

    // Status 200 is not enough for a load to succeed: an empty object, text that isn't JSON and an
    // array all fail. The text shows the HTTP status, not the service's own message, as the 401
    // row proves.
    void failed_loads_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("expired sign-in") << 401 << QByteArray(R"({"success":false,"message":"Sign-in required"})")
                                         << "Failed to load profile (code 401)";
        QTest::newRow("empty object") << 200 << QByteArray("{}") << "Failed to load profile (code 200)";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Failed to load profile (code 200)";
        QTest::newRow("an array") << 200 << QByteArray("[1]") << "Failed to load profile (code 200)";
    }

    void failed_loads() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        f.service.route("GET", PROFILE_PATH, FakeReply::text(body, status));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("error_label")));
        QCOMPARE(child<QLabel>(page, "error_label")->text(), shown);
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("display_name")));
    }

    void unreachable_is_code_zero() {
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        FakeReply reply = FakeReply::json(full_profile());
        // The connection is closed with no answer, so the body set above never counts. With no
        // HTTP status to show, the code in the text is 0.
        reply.close_without_reply = true;
        f.service.route("GET", PROFILE_PATH, reply);
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("error_label")));
        QCOMPARE(child<QLabel>(page, "error_label")->text(), QStringLiteral("Failed to load profile (code 0)"));
    }

    // The service's values are shown as they are, never read as markup.
    void values_are_plain_text() {
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        QJsonObject profile = full_profile();
        // A QLabel left on automatic format would take this for rich text and show a bold 555
        // without the tags.
        profile.insert("phone", "<b>555</b>");
        profile.insert("email", "<img src=x>@tovi.test");
        f.service.route("GET", PROFILE_PATH, FakeReply::json(profile));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("display_name")));
        QCOMPARE(child<QLabel>(page, "display_name")->text().remove(QChar(0x200B)), QStringLiteral("<b>555</b>"));
        QCOMPARE(value_of(page, "email"), QStringLiteral("<img src=x>@tovi.test"));
        // text() returns the raw string whichever way a label draws it, so the comparisons above
        // can't prove the point alone. The format of each label on the page is checked too, titles
        // included, and the object name tells which one failed.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
    }

    // The fixture is not signed in here. The screen must give way to the login screen without
    // asking for a profile first.
    void signed_out_goes_to_login() {
        AppFixture f;
        QVERIFY(f.ok());
        f.open(QStringLiteral("screen/profilePage"));
        QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
        QCOMPARE(f.service.count("GET", PROFILE_PATH), 0);
    }

    // One row for each rule, enough to show that the screen applies the checks before sending. The
    // finer cases are in the table for first_problem.
    void password_checks_send_nothing_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("toast");
        QTest::newRow("a field empty") << "old-pass" << "" << "abcdef" << "⚠️ All password fields are required";
        QTest::newRow("three characters, confirmed") << "old-pass" << "abc" << "abc"
                                                     << "⚠️ New password must be at least 6 characters";
        QTest::newRow("one character differs") << "old-pass" << "abcdef" << "abcdeg" << "❌ New passwords do not match";
    }

    void password_checks_send_nothing() {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QString, toast);
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        f.service.route("GET", PROFILE_PATH, FakeReply::json(full_profile()));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QPushButton *>(QStringLiteral("change_password_button")));
        child<QLineEdit>(page, "current_password_field")->setText(current);
        child<QLineEdit>(page, "new_password_field")->setText(fresh);
        child<QLineEdit>(page, "confirm_password_field")->setText(confirm);
        QTest::mouseClick(child<QPushButton>(page, "change_password_button"), Qt::LeftButton);
        // Compared at once, without waiting: the checks need no reply, so the toast has to be up
        // when the click returns.
        QCOMPARE(toast_text(page), toast);
        QCOMPARE(f.service.count("POST", CHANGE_PATH), 0);
    }

    // The refusal comes with status 200, so the success flag in the body decides that row, not the
    // status.
    void password_change_replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("toast");
        QTest::newRow("changed") << 200 << QByteArray(R"({"success":true,"message":"Password changed"})") << true
                                 << "✅ Password changed successfully!";
        QTest::newRow("refused") << 200 << QByteArray(R"({"success":false,"message":"Current password is incorrect"})")
                                 << false << "❌ Current password is incorrect";
        QTest::newRow("not JSON") << 500 << QByteArray("oops") << false << "Failed to change password";
    }

    void password_change_replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, changed);
        QFETCH(QString, toast);
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        f.service.route("GET", PROFILE_PATH, FakeReply::json(full_profile()));
        f.service.route("POST", CHANGE_PATH, FakeReply::text(body, status));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QPushButton *>(QStringLiteral("change_password_button")));
        // The fields get blanks at different ends. Both new passwords trim to brand-new, so they
        // match and the request goes out.
        child<QLineEdit>(page, "current_password_field")->setText(QStringLiteral(" old-pass "));
        child<QLineEdit>(page, "new_password_field")->setText(QStringLiteral("brand-new "));
        child<QLineEdit>(page, "confirm_password_field")->setText(QStringLiteral(" brand-new"));
        QTest::mouseClick(child<QPushButton>(page, "change_password_button"), Qt::LeftButton);
        // This toast depends on the service's reply, so it has to be waited for. After it, the
        // change request is surely in the log.
        QTRY_COMPARE(toast_text(page), toast);

        // Takes the newest request, so the screen may not send another one, such as a reload of
        // the profile, right after the change.
        const FakeRequest sent = f.service.log().last();
        QCOMPARE(sent.path(), CHANGE_PATH);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer test-token"));
        // The body holds the trimmed values, not the text as typed.
        QCOMPARE(sent.json(), (QJsonObject{{"current_password", "old-pass"}, {"new_password", "brand-new"},
                                           {"confirm_password", "brand-new"}}));
        // The fields are emptied after a successful change and keep their text after a failed one,
        // so the player can correct it and try again.
        QCOMPARE(child<QLineEdit>(page, "current_password_field")->text().isEmpty(), changed);
        QCOMPARE(child<QLineEdit>(page, "new_password_field")->text().isEmpty(), changed);
        // The session and its token stay as they were either way.
        QCOMPARE(f.session->get_token(), QStringLiteral("test-token"));
    }

    // Compares nothing. It loads the screen in a fixed 720 by 1280 window and hands a picture of
    // it to keep_screen_picture.
    void picture() {
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        f.service.route("GET", PROFILE_PATH, FakeReply::json(full_profile()));
        f.window->resize(720, 1280);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget *page = f.open(QStringLiteral("screen/profilePage"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("display_name")));
        // A graphics effect still set on the page would change how it is drawn, so the picture is
        // taken once there is none.
        QTRY_VERIFY(!page->graphicsEffect());
        keep_screen_picture(f.window->grab().toImage(), QStringLiteral("profile_page.png"));
    }
};

// Widgets and the clipboard need a full application object, which this main creates.
QTEST_MAIN(TestProfilePage)
#include "test_profile_page.moc"
