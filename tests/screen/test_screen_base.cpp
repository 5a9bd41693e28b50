/*
 * Tries out what ScreenBase offers its screens: switching at once or later, asking for sign-in,
 * the back button and the painted backdrop. Three small screens call these helpers, and the tests
 * either open them through the fixture's registry and window or build them directly on its
 * context. Results are read from the window's current screen id or from the fixture's
 * requested_screens list. Switches are awaited with the QTRY macros, because they take effect once
 * the event loop runs.
 */
#include "screen/screen_base.h"
#include "screen/screen_registry.h"
#include "widgets/global_theme.h"
#include "support/app_fixture.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Screens of the test's own: one that leaves from its constructor, one that
// needs a signed-in player, one that offers a way back.
class LeavingScreen : public ScreenBase {
public:
    // registry.add() is given just the type, so the id a screen is filed under has to come from
    // the class itself.
    static constexpr ScreenId SCREEN_ID = screen_ids::SETTINGS;
    // The switch is asked for while the screen is still being built, before the window can have
    // put it up.
    explicit LeavingScreen(AppContext &context) : ScreenBase(context, SCREEN_ID) { go_to(screen_ids::PROFILE); }
};

class MembersScreen : public ScreenBase {
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::PROFILE;
    // The constructor runs on after require_sign_in() whatever it answers; the answer is kept so a
    // test can read it.
    explicit MembersScreen(AppContext &context) : ScreenBase(context, SCREEN_ID) {
        signed_in = require_sign_in();
    }
    bool signed_in = false;
};

class ListScreen : public ScreenBase {
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::HISTORY;
    explicit ListScreen(AppContext &context) : ScreenBase(context, SCREEN_ID) {
        set_backdrop(Backdrop::Violet);
        back = make_back_button(screen_ids::PROFILE);
    }
    // Lets a test start the delayed switch at a moment of its own, after construction.
    void leave_later(ScreenId id) { go_to_later(id); }
    QPushButton *back = nullptr;
};

}  // namespace

class TestScreenBase : public QObject {
    Q_OBJECT
private slots:
    void registry_files_a_screen_under_its_id();
    void switch_from_a_constructor_waits_for_the_screen();
    void signed_out_player_is_sent_to_login();
    void signed_in_player_stays();
    void back_button_goes_to_its_target();
    void later_switch_dies_with_its_screen();
    void backdrop_is_painted();
};

void TestScreenBase::registry_files_a_screen_under_its_id() {
    AppFixture f;
    QVERIFY(f.ok());
    ScreenRegistry registry;
    registry.add<ListScreen>();
    QVERIFY(registry.contains(screen_ids::HISTORY));
    QCOMPARE(registry.ids(), QStringList{QStringLiteral("screen/historyPage")});
    // The caller owns the created screen. Declared last, it is destroyed before the registry and
    // the fixture it was built on.
    std::unique_ptr<QWidget> screen(registry.create(QStringLiteral("screen/historyPage"), *f.context));
    QVERIFY(dynamic_cast<ListScreen *>(screen.get()));
    QCOMPARE(screen->objectName(), QStringLiteral("screen/historyPage"));
    // An id nobody registered gives null instead of a screen.
    QVERIFY(!registry.create(QStringLiteral("screen/nowhere"), *f.context));
}

void TestScreenBase::switch_from_a_constructor_waits_for_the_screen() {
    AppFixture f;
    QVERIFY(f.ok());
    // Without a signed-in player MembersScreen would ask for the login screen in its turn, and the
    // chain would not end at the profile page.
    f.sign_in();
    f.registry.add<LeavingScreen>();
    f.registry.add<MembersScreen>();
    QSignalSpy shown(f.window.get(), &MainWindow::screen_changed);
    // The change counts as successful even though the new screen has already asked to leave.
    QVERIFY(f.window->change_screen(QStringLiteral("screen/settingsPage")));
    // The screen that asked is put up first, and only then replaced.
    QCOMPARE(f.current_screen_id(), QStringLiteral("screen/settingsPage"));
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/profilePage"));
    // Two changes, settings and then profile: neither is skipped or announced twice.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("screen/settingsPage"));
    QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("screen/profilePage"));
}

void TestScreenBase::signed_out_player_is_sent_to_login() {
    AppFixture f;
    QVERIFY(f.ok());
    f.registry.add<MembersScreen>();
    auto *screen = dynamic_cast<MembersScreen *>(f.open(QStringLiteral("screen/profilePage")));
    QVERIFY(screen);
    // Read before the event loop runs again, since the switch to the login screen replaces this
    // one.
    QVERIFY(!screen->signed_in);
    QTRY_COMPARE(f.current_screen_id(), QStringLiteral("screen/loginPage"));
}

void TestScreenBase::signed_in_player_stays() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    // Built outside the window, so a wish to leave would show up in requested_screens.
    MembersScreen screen(*f.context);
    QVERIFY(screen.signed_in);
    QVERIFY(f.requested_screens.isEmpty());
}

void TestScreenBase::back_button_goes_to_its_target() {
    AppFixture f;
    QVERIFY(f.ok());
    f.registry.add<ListScreen>();
    auto *screen = dynamic_cast<ListScreen *>(f.open(QStringLiteral("screen/historyPage")));
    QVERIFY(screen && screen->back);
    QCOMPARE(screen->back->objectName(), QStringLiteral("back_button"));
    QCOMPARE(screen->back->text(), f.translations->t(QStringLiteral("back"), QStringLiteral("BACK")));
    QVERIFY(screen->back->minimumHeight() >= 44);
    screen->back->click();
    // Comparing the whole list also proves that one click asks for one switch.
    QCOMPARE(f.requested_screens, QStringList{QStringLiteral("screen/profilePage")});
}

void TestScreenBase::later_switch_dies_with_its_screen() {
    AppFixture f;
    QVERIFY(f.ok());
    // The first screen is deleted before the event loop can carry out its switch. The second asks
    // for another target and marks when delayed switches have run: had the first request survived,
    // loginPage would stand in the list and the comparison with startPage alone would fail.
    auto *screen = new ListScreen(*f.context);
    screen->leave_later(screen_ids::LOGIN);
    QVERIFY(f.requested_screens.isEmpty());
    delete screen;
    auto *kept = new ListScreen(*f.context);
    kept->leave_later(screen_ids::START);
    QTRY_COMPARE(f.requested_screens, QStringList{QStringLiteral("screen/startPage")});
    delete kept;
}

void TestScreenBase::backdrop_is_painted() {
    AppFixture f;
    QVERIFY(f.ok());
    ListScreen screen(*f.context);
    screen.resize(360, 640);
    // grab() renders the widget without showing it. At 360 by 640 the samples lie in the middle
    // column, on the first row (0) and the last (639), where the gradient's end colours must
    // appear exactly.
    const QImage picture = screen.grab().toImage();
    QCOMPARE(picture.pixelColor(180, 0).rgb(), QColor(GlobalTheme::COLOR_BACKDROP_TOP).rgb());
    QCOMPARE(picture.pixelColor(180, 639).rgb(), QColor(GlobalTheme::COLOR_BACKDROP_BOTTOM).rgb());
}

QTEST_MAIN(TestScreenBase)
#include "test_screen_base.moc"
