// The game screen with colour-blind marks on, as a player sees it, beside
// the same board without them.
#include "ballsort/ball_sort_client.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "support/reply_script.h"
#include "support/screen_pictures.h"
#include "widgets/space_backdrop.h"
#include "widgets/tube_view.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The 5 in this path is the game id that open_game also hands to BallSortGame, so the two change
// together.
const QByteArray BOARD = "/api/v1/ball-sort/game/5/board";
// Every colour once, hidden balls under runs, a tube of hidden balls only
// and an empty one.
const BallTubes BOARD_TUBES{{0, 1, 2, 2}, {3, 4, 5}, {-1, 6, 7}, {-1, -1}, {8, 9, 10, 11}, {}};

// Owns the application and its reply script. The screen pointer stays null unless open_game got
// through its steps, so a caller tests it first. Members go in reverse order, the script before
// the app whose service it was built on.
struct OpenedGame {
    std::unique_ptr<AppFixture> app;
    std::unique_ptr<ReplyScript> script;
    BallSortGame *screen = nullptr;
};

OpenedGame open_game(bool marks) {
    OpenedGame g;
    g.app = std::make_unique<AppFixture>();
    if (!g.app->ok()) {
        return g;
    }
    g.app->sign_in();
    g.app->config->set_colour_blind_marks(marks);
    g.script = std::make_unique<ReplyScript>(g.app->service);
    g.script->push(BOARD, FakeReply::json(game_reply_json(game_json(BOARD_TUBES, true, 12))));
    g.app->window->show();
    if (!QTest::qWaitForWindowExposed(g.app->window.get())) {
        return g;
    }
    auto *screen = new BallSortGame(*g.app->context, 5, 12, 3, true);
    // The spy is attached before the screen is presented, so a board_loaded sent early is still
    // counted.
    QSignalSpy loaded(&screen->client(), &BallSortClient::board_loaded);
    g.app->session->present_screen(screen);
    // A graphics effect still on the screen would change the pictures, so its removal is waited
    // for after the board has loaded.
    if (!loaded.wait(5000) || !QTest::qWaitFor([screen] { return !screen->graphicsEffect(); })) {
        return g;
    }
    screen->findChild<SpaceBackdrop *>()->set_animated(false);
    g.screen = screen;
    return g;
}

}  // namespace

class TestBallSortGameMarks : public QObject {
    Q_OBJECT

private slots:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    void marks_on_visible_balls_only() {
        OpenedGame plain = open_game(false);
        OpenedGame marked = open_game(true);
        QVERIFY(plain.screen && marked.screen);
        const QList<TubeView *> plain_tubes = plain.screen->tube_views();
        const QList<TubeView *> marked_tubes = marked.screen->tube_views();
        QCOMPARE(marked_tubes.size(), int(BOARD_TUBES.size()));
        for (int i = 0; i < marked_tubes.size(); ++i) {
            const QImage with = marked_tubes.at(i)->grab().toImage();
            const QImage without = plain_tubes.at(i)->grab().toImage();
            // Tube 2 ({-1, 6, 7}) has balls of 0 or more, so its two pictures must differ. Tubes 3
            // ({-1, -1}) and 5 ({}) have none, so theirs must be equal: a mark drawn on a hidden
            // ball would give its colour away.
            const bool has_visible = std::any_of(BOARD_TUBES[std::size_t(i)].begin(),
                                                 BOARD_TUBES[std::size_t(i)].end(), [](int b) { return b >= 0; });
            QVERIFY2((with != without) == has_visible, qPrintable(QStringLiteral("tube %1").arg(i)));
        }
        keep_screen_picture(marked.app->window->grab().toImage(), QStringLiteral("ball_sort_game_marks.png"));
    }
};

QTEST_MAIN(TestBallSortGameMarks)
#include "test_ball_sort_game_marks.moc"
