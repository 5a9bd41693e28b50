// Every screen, overlay and dialog walked as a screen reader sees it: each
// button, input, picker and toggle must have a name that says something
// (a word, not a lone sign), and each painted control (the tubes) a
// description of what it shows.
#include "ballsort/ball_sort_client.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "widgets/match_grid.h"
#include "screen/match_endings.h"
#include "widgets/tube_view.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

using Builder = std::function<QWidget *(AppFixture &)>;

// One place in the app to be examined. The name labels the test row; the builder brings a fresh
// fixture to that place and returns the widget to search, or nullptr if it could not get there.
struct Scene {
    const char *name;
    Builder build;
};

// Keeps the event loop running until the condition holds, for at most five seconds. A timeout
// gives false and does not fail the test by itself.
bool wait_for(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

// The visible widget of that name, in the window or a dialog of its own.
QWidget *shown(const QString &name) {
    // Stays null if the wait runs out, which is why the result of wait_for can be ignored and the
    // caller tests the pointer instead.
    QWidget *found = nullptr;
    wait_for([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The top-level widget is tested by itself because findChildren returns descendants
            // only; a dialog in its own window would be missed otherwise.
            if (top->isVisible() && top->objectName() == name) {
                found = top;
                return true;
            }
            for (QWidget *w : top->findChildren<QWidget *>(name)) {
                // A hidden widget of the same name must not end the search, so the visible one is
                // waited for.
                if (w->isVisible()) {
                    found = w;
                    return true;
                }
            }
        }
        return false;
    });
    return found;
}

// Presses a button inside one widget and waits for another to appear anywhere in the application.
// A null input gives null, so calls can be nested without checks in between. A disabled button
// ignores click(), and the wait then ends in null.
QWidget *click_for(QWidget *in, const char *button, const char *result) {
    auto *b = in ? in->findChild<QAbstractButton *>(QString::fromLatin1(button)) : nullptr;
    if (!b) {
        return nullptr;
    }
    b->click();
    return shown(QString::fromLatin1(result));
}

// Signs in before the screen is opened, so the screen finds a user from the start. Routes a screen
// depends on must be set before this call.
QWidget *open_signed_in(AppFixture &f, const char *id) {
    f.sign_in(QJsonObject{{"id", 7}, {"phone", "+50937000000"}, {"played_balance", 120.0}, {"real_balance", 30.0}});
    return f.open(QString::fromLatin1(id));
}

QJsonObject stakes() {
    QJsonArray prices;
    prices.append(QJsonObject{{"id", 1}, {"name", "Starter"}, {"price", 1}});
    prices.append(QJsonObject{{"id", 2}, {"name", "Bronze"}, {"price", 5}});
    return {{"success", true}, {"play_prices", prices}};
}

// The stake buttons appear only once the price list has been answered, so an open screen is not
// enough: the scene counts as reached when a button is visible.
QWidget *open_stakes(AppFixture &f) {
    f.service.route("GET", "/api/v1/play-prices", FakeReply::json(stakes()));
    QWidget *screen = open_signed_in(f, "screen/ball_sort_before_play");
    return screen && shown(QStringLiteral("stake_button")) ? screen : nullptr;
}

QWidget *open_game(AppFixture &f) {
    f.sign_in();
    // In the board, -1 stands for a hidden ball and the last two tubes are empty.
    // tubes_describe_their_balls relies on exactly this layout.
    f.service.route("GET", "/api/v1/ball-sort/game/5/board",
                    FakeReply::json(game_reply_json(game_json({{0, 1, -1, 2}, {2, 1, 0}, {}, {}}, true, 12))));
    auto *screen = new BallSortGame(*f.context, 5, 12, 3, true);
    // The spy is connected before the screen is presented, so a board that arrives quickly cannot
    // be missed.
    QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
    f.session->present_screen(screen);
    // Two waits: the signal says that the data has come, the second that all four tubes exist and
    // the last one is on screen.
    return loaded.wait(5000) && wait_for([screen] {
               return screen->tube_views().size() == 4 && screen->tube_views().last()->isVisible();
           })
               ? screen
               : nullptr;
}

QWidget *open_profile(AppFixture &f) {
    f.service.route("GET", "/api/v1/users/profile",
                    FakeReply::json(QJsonObject{{"id", 7}, {"email", "ana@tovi.test"}, {"referral_code", "AB2CD3EF"}}));
    QWidget *screen = open_signed_in(f, "screen/profilePage");
    return screen && shown(QStringLiteral("display_name")) ? screen : nullptr;
}

// A match the player (X) leads, its record loaded and a move of each made.
QWidget *open_match(AppFixture &f) {
    // Set before the page is opened; 42 is the same game id as in the route below, and the
    // signed-in user 7 is player 1 in the record.
    f.session->set_session_meta(QStringLiteral("current_game_id"), 42);
    f.session->set_session_meta(QStringLiteral("player_number"), 1);
    QJsonArray board;
    for (int i = 0; i < 2500; ++i) {
        // Two occupied cells side by side, the rest empty: one move of each player.
        board.append(i == 1275 ? 2 : i == 1276 ? 1 : 0);
    }
    f.service.route("GET", "/api/v1/games/42",
                    FakeReply::json(QJsonObject{{"success", true},
                                                {"game", QJsonObject{{"player1_id", 7},
                                                                     {"player2_id", 9},
                                                                     {"current_turn_user_id", 7},
                                                                     {"board_state", board},
                                                                     {"status", "active"}}}}));
    QWidget *screen = open_signed_in(f, "screen/playPage");
    return screen && wait_for([screen] {
               // Cell 1276 holds 1 in the record and reads "O" in the grid. Waiting for it proves
               // that the reply has reached the grid, not merely that the page is open.
               auto *grid = screen->findChild<MatchGrid *>();
               return grid && grid->cell(1276) == QLatin1String("O");
           })
               ? screen
               : nullptr;
}

// Hands a null screen on, so the callers need a single check for both a failed match and a missing
// child.
MatchEndings *endings_of(QWidget *screen) { return screen ? screen->findChild<MatchEndings *>() : nullptr; }

// Built during static initialisation, before there is a QApplication. The entries may therefore
// only hold functions; widgets are created when a test row calls its builder.
const QList<Scene> SCENES{
    {"start", [](AppFixture &f) { return f.open(QStringLiteral("screen/startPage")); }},
    {"login", [](AppFixture &f) { return f.open(QStringLiteral("screen/loginPage")); }},
    {"login: password reset",
     [](AppFixture &f) { return click_for(f.open(QStringLiteral("screen/loginPage")), "forgot_button", "reset_overlay"); }},
    {"register", [](AppFixture &f) { return f.open(QStringLiteral("screen/registerPage")); }},
    {"home",
     [](AppFixture &f) {
         f.service.route("GET", "/api/v1/users/profile", FakeReply::held());
         return open_signed_in(f, "screen/homePage");
     }},
    {"home: settings",
     [](AppFixture &f) {
         f.service.route("GET", "/api/v1/users/profile", FakeReply::held());
         return click_for(open_signed_in(f, "screen/homePage"), "settings_button", "settings_panel");
     }},
    {"stakes", open_stakes},
    {"stakes: confirmation",
     [](AppFixture &f) { return click_for(open_stakes(f), "stake_button", "stake_confirm_dialog"); }},
    {"game", open_game},
    {"game: leave", [](AppFixture &f) { return click_for(open_game(f), "back_button", "back_dialog"); }},
    {"game: quit", [](AppFixture &f) { return click_for(open_game(f), "quit_button", "quit_dialog"); }},
    {"recent games",
     [](AppFixture &f) {
         f.service.route("GET", "/api/v1/ball-sort/recent-games",
                         FakeReply::json(QJsonObject{{"success", true}, {"games", QJsonArray()}}));
         return open_signed_in(f, "screen/recent_games");
     }},
    {"profile", open_profile},
    {"settings", [](AppFixture &f) { return f.open(QStringLiteral("screen/settingsPage")); }},
    {"settings: logout",
     [](AppFixture &f) { return click_for(f.open(QStringLiteral("screen/settingsPage")), "logout_button", "logout_dialog"); }},
    {"match", open_match},
    {"match: menu",
     [](AppFixture &f) { return click_for(open_match(f), "match_menu_button", "match_menu"); }},
    {"match: quit",
     [](AppFixture &f) {
         // The inner call returns the open menu, and the outer one looks for the quit button
         // inside that menu, not on the whole page.
         return click_for(click_for(open_match(f), "match_menu_button", "match_menu"), "match_menu_quit",
                          "match_quit_dialog");
     }},
    {"match: draw offer",
     [](AppFixture &f) -> QWidget * {
         MatchEndings *endings = endings_of(open_match(f));
         if (!endings) {
             // The lambda needs its explicit return type because nullptr and QWidget * would
             // otherwise be deduced as two different types.
             return nullptr;
         }
         endings->open_draw_dialog();
         return shown(QStringLiteral("match_draw_dialog"));
     }},
    {"match: crashed",
     [](AppFixture &f) -> QWidget * {
         MatchEndings *endings = endings_of(open_match(f));
         if (!endings) {
             return nullptr;
         }
         // Called directly, since the scene needs the ending on screen and not a match that really
         // breaks off.
         endings->show_crash_ending();
         return shown(QStringLiteral("match_popup_crash"));
     }},
};

// One letter or digit is enough. An empty text, a lone sign such as × or a text made only of emoji
// fails.
bool says_something(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The class name is included because a widget may have no object name, and the message must still
// help to find it.
QString describe(const QWidget *w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

// What a screen reader would get for each control that needs a name.
QStringList faults_in(QWidget *scope) {
    // All faults are gathered before returning, so a single run lists everything to be mended in a
    // scene.
    QStringList faults;
    QList<QWidget *> widgets = scope->findChildren<QWidget *>();
    // findChildren leaves out the scope itself, which may be a control too.
    widgets.prepend(scope);
    for (QWidget *w : widgets) {
        // isVisibleTo asks whether the widget would show with its window. Hidden pages are
        // skipped, while controls that are merely scrolled out of sight are still checked.
        if (!w->isVisibleTo(scope->window()) && w != scope) {
            continue;
        }
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSlider *>(w);
        const bool painted = qobject_cast<TubeView *>(w) || qobject_cast<MatchGrid *>(w);
        if (!control && !painted) {
            continue;
        }
        // The combo box's own line edit and the scroll bars' inner parts are
        // read through their owner.
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget())) {
            continue;
        }
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        // A missing interface yields an empty name and is reported as a fault. For a button
        // without an accessible name Qt falls back on its caption, so a plain text button passes.
        const QString name = face ? face->text(QAccessible::Name) : QString();
        if (qobject_cast<QAbstractSlider *>(w)) {
            continue;  // scroll bars: Qt names them by their direction
        }
        if (!says_something(name)) {
            faults << describe(w) + QStringLiteral(" has no name (\"%1\")").arg(name);
        }
        // Painted controls have to pass both checks: the name says which one it is, the
        // description what it shows at the moment.
        if (painted && !says_something(face ? face->text(QAccessible::Description) : QString())) {
            faults << describe(w) + QStringLiteral(" has no description");
        }
    }
    return faults;
}

}  // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test row, and so before each AppFixture is built.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void every_control_has_a_name_data() {
        QTest::addColumn<int>("scene");
        for (int i = 0; i < SCENES.size(); ++i) {
            // The row carries only the index into SCENES, so the builder itself need not travel
            // through the data table.
            QTest::newRow(SCENES.at(i).name) << i;
        }
    }

    void every_control_has_a_name() {
        QFETCH(int, scene);
        // A new fixture for each row: sign-in, routes and open dialogs from one scene cannot leak
        // into the next.
        AppFixture f;
        QVERIFY(f.ok());
        f.window->resize(412, 915);
        f.window->show();
        // The window must really be on screen first, because the builders wait for widgets to
        // become visible.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget *scope = SCENES.at(scene).build(f);
        // Separates a scene that could not be opened from one with unnamed controls; without this
        // check faults_in would dereference null.
        QVERIFY2(scope, "the scene could not be reached");
        const QStringList faults = faults_in(scope);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A tube says what it holds, and says it again when that changes.
    void tubes_describe_their_balls() {
        AppFixture f;
        QVERIFY(f.ok());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto *screen = qobject_cast<BallSortGame *>(open_game(f));
        QVERIFY(screen);
        TubeView *first = screen->tube_views().at(0);
        // Names count from 1 while the list counts from 0.
        QCOMPARE(first->accessibleName(), QStringLiteral("Tube 1"));
        // The colours follow the tube from the bottom: 0 is red, 1 blue, 2 green. A hidden ball
        // takes up a place but its colour is not given away.
        QCOMPARE(first->accessibleDescription(), QStringLiteral("From the bottom: red, blue, hidden, green. 4 of 4 places."));
        QCOMPARE(screen->tube_views().at(2)->accessibleDescription(), QStringLiteral("Empty."));
        // The description is read right after the change, with no event loop in between, so
        // set_tube has to bring it up to date at once.
        first->set_tube({0, 1}, 4);
        QCOMPARE(first->accessibleDescription(), QStringLiteral("From the bottom: red, blue. 2 of 4 places."));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"
