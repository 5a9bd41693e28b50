/*
 * Drives the settings page by clicking its child widgets and checks what follows in the labels,
 * the config, settings.save, the tones played and the session. Each test builds its own
 * AppFixture, so stored settings and sign-in are set up afresh. The logout tests add a
 * PushedPlayer, which registers a push token and holds back the answer to its removal, so the
 * state halfway through a logout can be examined.
 */
#include "core/config.h"
#include "core/global_session.h"
#include "platform/tone_output.h"
#include "screen/settings_page.h"
#include "services/tovi_notices.h"
#include "support/app_fixture.h"
#include "support/fake_push_addon.h"
#include "support/find_child.h"
#include "support/screen_pictures.h"
#include "support/test_files.h"
#include "widgets/global_theme.h"
#include "widgets/overlay_layer.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray REMOVE_PATH = "/api/v1/notifications/push-token/remove";

// Reads the file on disk, not the config in memory. A missing or unreadable file gives an empty
// object, so a comparison fails plainly.
QJsonObject stored_settings(AppFixture &f) {
    QFile file(f.data_file(QStringLiteral("settings.save")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Null when the screen that opened is not a SettingsPage.
SettingsPage *open_settings(AppFixture &f) {
    return qobject_cast<SettingsPage *>(f.open(QStringLiteral("screen/settingsPage")));
}

// The click has to return while the question is still open, so this works with a dialog that does
// not block. Null when no dialog came up.
QMessageBox *logout_dialog(SettingsPage *page) {
    QTest::mouseClick(child<QPushButton>(page, "logout_button"), Qt::LeftButton);
    return page->findChild<QMessageBox *>(QStringLiteral("logout_dialog"));
}

QColor text_colour(QLabel *label) { return label->palette().color(QPalette::WindowText); }

// A signed-in player whose device's push token the notices service has
// registered, with the withdrawal held until the test answers it.
struct PushedPlayer {
    // Declared before notices and so destroyed after it: the service never outlives the add-on it
    // was given through the context.
    FakePushAddon push;
    std::unique_ptr<ToviNotices> notices;

    explicit PushedPlayer(AppFixture &f) {
        push.token_on_start = QStringLiteral("push-abc");
        f.context->push = &push;
        // The token and context->push are set before the service is built, so it finds the add-on
        // in place from the start.
        notices = std::make_unique<ToviNotices>(*f.context, *f.window->overlay());
        f.context->notices = notices.get();
        f.service.route("GET", "/api/v1/notifications/pending",
                        FakeReply::json(QJsonObject{{"success", true}, {"notifications", QJsonArray()}}));
        f.service.route("POST", "/api/v1/notifications/push-token", FakeReply::json(QJsonObject{{"success", true}}));
        // Held, so a logout stops at this request until the test releases an answer.
        f.service.route("POST", REMOVE_PATH, FakeReply::held());
        // The routes stand before the sign-in and the poll, so requests set off by either find
        // their answers. The named token lets a test recognise it in a request header.
        f.sign_in({}, QStringLiteral("tok-session"));
        notices->poll_notices();
    }
};

}  // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT
private slots:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void opening_shows_the_stored_state_silently_data() {
        QTest::addColumn<QByteArray>("stored");  // "" for no file
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("marks");
        // Without a file, sound is on and the marks are off.
        QTest::newRow("no settings.save") << QByteArray() << true << false;
        QTest::newRow("sound off, as a restart finds it") << QByteArray(R"({"sound_enabled":false})") << false << false;
        QTest::newRow("marks on") << QByteArray(R"({"sound_enabled":true,"colour_blind_marks":true})") << true << true;
    }

    void opening_shows_the_stored_state_silently() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, sound);
        QFETCH(bool, marks);
        AppFixture f(QStringLiteral("fr_FR"));
        QVERIFY(f.ok());
        if (!stored.isEmpty()) {
            // Has to be on disk before the page is opened, as the page shows the stored state from
            // the start.
            write_file(f.data_file(QStringLiteral("settings.save")), stored);
        }
        // Listens before the page exists, so a tone set off by filling in the toggles would be
        // counted.
        QSignalSpy tones(f.tones.get(), &ToneOutput::tone_started);
        SettingsPage *page = open_settings(f);
        QVERIFY(page);
        auto *label = child<QLabel>(page, "sound_label");
        QCOMPARE(child<QCheckBox>(page, "sound_toggle")->isChecked(), sound);
        QCOMPARE(label->text(), sound ? QStringLiteral("🔊 Sons du jeu: ACTIVÉ") : QStringLiteral("🔇 Sons du jeu: DÉSACTIVÉ"));
        QCOMPARE(text_colour(label), sound ? GlobalTheme::COLOR_STATUS_GREEN : GlobalTheme::COLOR_STATUS_RED);
        QCOMPARE(child<QCheckBox>(page, "marks_toggle")->isChecked(), marks);
        QCOMPARE(child<QLabel>(page, "marks_label")->text(),
                 marks ? QStringLiteral("👁 Repères daltoniens: ACTIVÉS") : QStringLiteral("👁 Repères daltoniens: DÉSACTIVÉS"));
        QCOMPARE(child<QPushButton>(page, "update_button")->text(), QStringLiteral("🔄 Mettre à jour l'app"));
        QCOMPARE(tones.count(), 0);
    }

    // Off plays the falling pair, writes both forms, and the game that
    // follows is silent; on again plays the rising run.
    void turning_sound_off_and_on() {
        AppFixture f;
        QVERIFY(f.ok());
        // Tones are still announced through tone_started with the device output off, and that
        // signal is what the spy counts.
        f.tones->set_device_output(false);
        QSignalSpy tones(f.tones.get(), &ToneOutput::tone_started);
        SettingsPage *page = open_settings(f);
        auto *toggle = child<QCheckBox>(page, "sound_toggle");

        QTest::mouseClick(toggle, Qt::LeftButton);
        // The tone for switching off must get through although the same click turns sound off.
        QCOMPARE(tones.count(), 1);
        QCOMPARE(tones.at(0).at(0).toString(), QStringLiteral("settings_off"));
        // Two parts of 4410 make 8820 for the falling pair; the rising run below has three of
        // 3528, which make 10584.
        QCOMPARE(tones.at(0).at(1).toInt(), 2 * 4410);
        // The whole object is compared, so marks that are off must leave no key in the file.
        QCOMPARE(stored_settings(f), (QJsonObject{{"sound_enabled", false}}));
        QVERIFY(!f.config->sound_enabled());
        QCOMPARE(child<QLabel>(page, "sound_label")->text(), QStringLiteral("🔇 Game Sounds: OFF"));
        QCOMPARE(text_colour(child<QLabel>(page, "sound_label")), GlobalTheme::COLOR_STATUS_RED);
        // Refused because the config now says sound is off. The count of 2 after the next click
        // shows that this attempt started no tone.
        QVERIFY(!f.tones->play_game_tone(GameTone::Select, *f.config));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(tones.count(), 2);
        QCOMPARE(tones.at(1).at(0).toString(), QStringLiteral("settings_on"));
        QCOMPARE(tones.at(1).at(1).toInt(), 3 * 3528);
        QCOMPARE(stored_settings(f), (QJsonObject{{"sound_enabled", true}}));
        QVERIFY(f.tones->play_game_tone(GameTone::Select, *f.config));
    }

    void colour_blind_marks_toggle() {
        AppFixture f;
        QVERIFY(f.ok());
        f.tones->set_device_output(false);
        QSignalSpy tones(f.tones.get(), &ToneOutput::tone_started);
        SettingsPage *page = open_settings(f);
        QTest::mouseClick(child<QCheckBox>(page, "marks_toggle"), Qt::LeftButton);
        QVERIFY(f.config->colour_blind_marks());
        // The sound setting is written along with the marks, although it was never touched and
        // there was no file before.
        QCOMPARE(stored_settings(f), (QJsonObject{{"sound_enabled", true}, {"colour_blind_marks", true}}));
        QCOMPARE(child<QLabel>(page, "marks_label")->text(), QStringLiteral("👁 Colour-blind marks: ON"));
        // Sound is on here, so the silence belongs to the marks toggle itself.
        QCOMPARE(tones.count(), 0);
        QTest::mouseClick(child<QCheckBox>(page, "marks_toggle"), Qt::LeftButton);
        QVERIFY(!f.config->colour_blind_marks());
        // Turning the marks off removes their key instead of storing false.
        QCOMPARE(stored_settings(f), (QJsonObject{{"sound_enabled", true}}));
    }

    void update_opens_the_download_page() {
        AppFixture f;
        QVERIFY(f.ok());
        SettingsPage *page = open_settings(f);
        QTest::mouseClick(child<QPushButton>(page, "update_button"), Qt::LeftButton);
        // The expected address is built from the config's base URL, so the test holds for
        // whichever server the fixture sets.
        QCOMPARE(f.urls.opened, QList<QUrl>{QUrl(f.config->get_base_url() + QStringLiteral("/download/tovikasu"))});
    }

    void cancelling_logout_changes_nothing() {
        AppFixture f;
        QVERIFY(f.ok());
        PushedPlayer player(f);
        // The token must be registered first, or finding it unchanged after the cancel would prove
        // nothing.
        QTRY_COMPARE(player.notices->push_token(), QStringLiteral("push-abc"));
        SettingsPage *page = open_settings(f);
        QMessageBox *dialog = logout_dialog(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Confirm Logout"));
        QCOMPARE(dialog->text(), QStringLiteral("Are you sure you want to logout?"));
        dialog->button(QMessageBox::Cancel)->click();
        // Gives work queued by the click a chance to run before the checks that nothing happened.
        QCoreApplication::processEvents();
        QVERIFY(!page->is_logging_out());
        QCOMPARE(f.session->get_token(), QStringLiteral("tok-session"));
        QCOMPARE(player.notices->push_token(), QStringLiteral("push-abc"));
        QCOMPARE(f.service.count("POST", REMOVE_PATH), 0);
        QCOMPARE(f.current_screen_id(), QStringLiteral("screen/settingsPage"));
        // player is destroyed before f, so the context must let go of its pointers to player's
        // members first. The same holds at the end of the next test.
        f.context->notices = nullptr;
        f.context->push = nullptr;
    }

    // The push token goes first, while the session token still exists;
    // only its answer clears the session and opens the login screen.
    void logout_waits_for_the_push_token() {
        AppFixture f;
        QVERIFY(f.ok());
        PushedPlayer player(f);
        QTRY_COMPARE(player.notices->push_token(), QStringLiteral("push-abc"));
        SettingsPage *page = open_settings(f);
        logout_dialog(page)->button(QMessageBox::Ok)->click();
        // Set as soon as the dialog is accepted, before the removal request has reached the
        // service.
        QVERIFY(page->is_logging_out());
        QTRY_COMPARE(f.service.count("POST", REMOVE_PATH), 1);
        // With the answer held, the player is still signed in and the page stays. The disabled
        // button keeps a second click from starting another logout.
        QVERIFY(f.session->is_user_logged_in());
        QCOMPARE(f.current_screen_id(), QStringLiteral("screen/settingsPage"));
        QVERIFY(!child<QPushButton>(page, "logout_button")->isEnabled());

        // A named copy, because the iterator found in it is used below and must not outlive the
        // list. The count of 1 checked above ensures that the search finds an entry.
        const QList<FakeRequest> log = f.service.log();
        const auto remove = std::find_if(log.begin(), log.end(), [](const FakeRequest &r) { return r.path() == REMOVE_PATH; });
        QCOMPARE(remove->header("Authorization"), QByteArray("Bearer tok-session"));
        // The answer is a refusal on purpose: logout goes on once the service has replied,
        // whatever it said.
        f.service.release(remove->index, FakeReply::json(QJsonObject{{"success", false}}));
        QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
        QVERIFY(!f.session->is_user_logged_in());
        // Logging out also removes the session file, so a restart finds no stored session there.
        QVERIFY(!QFile::exists(f.session->session_file_path()));
        f.context->notices = nullptr;
        f.context->push = nullptr;
    }

    void back_opens_home() {
        AppFixture f;
        QVERIFY(f.ok());
        f.sign_in();
        // The home screen opened by the button can ask for the profile; an empty object answers
        // it.
        f.service.route("GET", "/api/v1/users/profile", FakeReply::json(QJsonObject{}));
        SettingsPage *page = open_settings(f);
        QTest::mouseClick(child<QPushButton>(page, "back_button"), Qt::LeftButton);
        QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/homePage"));
    }

    void picture() {
        AppFixture f;
        QVERIFY(f.ok());
        // Both settings differ from their defaults, so the picture shows the sound-off and
        // marks-on looks.
        write_file(f.data_file(QStringLiteral("settings.save")), R"({"sound_enabled":false,"colour_blind_marks":true})");
        f.window->resize(720, 1280);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        SettingsPage *page = open_settings(f);
        // The entrance effect must be gone, or the picture would catch the page halfway through
        // it.
        QTRY_VERIFY(!page->graphicsEffect());
        keep_screen_picture(f.window->grab().toImage(), QStringLiteral("settings_page.png"));
        QMessageBox *dialog = logout_dialog(page);
        QTRY_VERIFY(dialog->isVisible());
        QImage picture = f.window->grab().toImage();
        {
            // The dialog is a window of its own and missing from the main window's grab, so it is
            // painted in at its place, mapped through global coordinates. The block ends the
            // painter before the picture is saved.
            QPainter painter(&picture);
            painter.drawPixmap(f.window->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
        }
        keep_screen_picture(picture, QStringLiteral("settings_logout.png"));
        // Closes the question without logging out.
        dialog->reject();
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
