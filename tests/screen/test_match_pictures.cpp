// The match screen as a player sees it at two phone sizes, each picture
// checked for what must be on it, and kept for the gallery when
// TOVI_SCREENS_DIR is set: the opening, a move of the opponent's in gold,
// the connection banner, the menu, the quit question, the draw offer and
// the four endings.
#include "screen/match_endings.h"
#include "screen/play_page.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/match_scene.h"
#include "support/screen_pictures.h"
#include "widgets/match_grid.h"
#include "widgets/match_menu.h"
#include "widgets/match_popup.h"

#include <QLabel>
#include <QMessageBox>
#include <QtTest>

using namespace match_scene;

// QFETCH and addColumn carry the kind through QVariant, which needs this declaration. It has to
// stand at global scope, ahead of the tests that use the type.
Q_DECLARE_METATYPE(MatchPopup::Kind)

namespace {

// An upper limit, not a delay: each wait ends as soon as its condition holds, so the full 15
// seconds pass when a condition is never met.
constexpr int WAIT_MS = 15'000;

// Compares channel by channel, limit included, and ignores alpha. With by = 24 a red of 100
// matches 124 but not 125, and one channel too far off fails the whole colour.
bool near(const QColor &a, const QColor &b, int by = 24) {
    return qAbs(a.red() - b.red()) <= by && qAbs(a.green() - b.green()) <= by && qAbs(a.blue() - b.blue()) <= by;
}

QString size_name(const QSize &size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// One window with a loaded match in it, built afresh for each data row. The page is held through a
// QPointer, so it reads as null once the page is deleted.
struct Shot {
    // The setup is taken by value because its options are changed below. A constructor cannot fail
    // a test by itself, so the callers check page before using it.
    explicit Shot(const QSize &size, Setup setup = Setup()) {
        f.window->resize(size);
        f.window->show();
        // Options given by the caller are kept, such as the room_url of connection_banner; the two
        // timings are overwritten either way.
        if (!setup.options) {
            setup.options = PlayPage::Options();
        }
        setup.options->poll_ms = 50;
        setup.options->room_delay_ms = 10;
        page = open_loaded(f, setup);
    }
    // The window once the entrance is over.
    QImage picture() {
        // The entrance counts as over when the page carries no graphics effect. If the window is
        // not exposed, or the effect or a missing page outlasts the wait, a null image comes back.
        if (!QTest::qWaitForWindowExposed(f.window.get()) ||
            !QTest::qWaitFor([this] { return page && !page->graphicsEffect(); }, WAIT_MS)) {
            return {};
        }
        return f.window->grab().toImage();
    }
    QColor at(const QImage &picture, const QWidget *w, const QPoint &point) const {
        // The picture is of the whole window, so a point in a widget is first mapped to the
        // window. This takes one picture pixel per window unit, a device pixel ratio of 1.
        return picture.pixelColor(w->mapTo(f.window.get(), point));
    }
    MatchEndings *endings() const { return endings_of(page); }

    AppFixture f;
    QPointer<PlayPage> page;
};

}  // namespace

class TestMatchPictures : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and turns the standard paths to Qt's test locations, away
    // from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void opening_data();
    void opening();
    // Qt Test finds a test's rows by the _data suffix, so sharing the two sizes takes a forwarding
    // slot.
    void opponent_move_in_gold_data() { opening_data(); }
    void opponent_move_in_gold();
    void connection_banner_data() { opening_data(); }
    void connection_banner();
    void menu_and_questions_data();
    void menu_and_questions();
    void endings_data();
    void endings();
};

void TestMatchPictures::opening_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("360x640") << QSize(360, 640);
    QTest::newRow("412x915") << QSize(412, 915);
}

void TestMatchPictures::opening() {
    QFETCH(QSize, size);
    Shot s(size);
    QVERIFY(s.page);
    const QImage picture = s.picture();
    QCOMPARE(picture.size(), size);
    // The board opens on its centre, where the first moves are.
    MatchGrid *grid = s.page->grid();
    const QRect cell = grid->cell_rect(1224);
    // A cell scrolled out of view would make the pixel below belong to something else.
    QVERIFY(grid->visibleRegion().contains(cell.center()));
    const QColor middle = s.at(picture, grid, cell.center());
    QVERIFY2(near(middle, MatchGrid::X_COLOUR, 80), qPrintable(middle.name()));
    QVERIFY(s.endings()->menu_button()->isVisible());
    keep_screen_picture(picture, QStringLiteral("match_opening_%1.png").arg(size_name(size)));
}

void TestMatchPictures::opponent_move_in_gold() {
    QFETCH(QSize, size);
    Shot s(size);
    QVERIFY(s.page);
    // A poll brings the opponent's answer beside the last cells.
    QList<QPair<int, int>> cells = Setup().cells;
    // Starting from the cells Shot opened with, the new record differs by this one move.
    cells.append({1226, 1});
    // The earlier routes go first, so the old record cannot still answer the poll.
    s.f.service.clear_routes();
    s.f.service.route("GET", game_path(), FakeReply::json(record(OWN_ID, board(cells))));
    QTRY_COMPARE_WITH_TIMEOUT(s.page->state().last_move_index, 1226, WAIT_MS);
    const QImage picture = s.picture();
    MatchGrid *grid = s.page->grid();
    const QRect cell = grid->cell_rect(1226);
    // The corner of the cell is the highlight's, not the plain cell's.
    const QColor corner = s.at(picture, grid, cell.topLeft() + QPoint(3, 3));
    QVERIFY2(near(corner, MatchGrid::HIGHLIGHT_FILL, 40) || near(corner, MatchGrid::HIGHLIGHT_BORDER, 60),
             qPrintable(corner.name()));
    keep_screen_picture(picture, QStringLiteral("match_highlight_%1.png").arg(size_name(size)));
}

void TestMatchPictures::connection_banner() {
    QFETCH(QSize, size);
    // The room is named but nothing listens there, and the service has not
    // answered a poll yet: the banner stays.
    Setup setup;
    setup.room_name = QStringLiteral("room1");
    setup.options = PlayPage::Options();
    const quint16 nowhere = closed_port();
    // The port is filled in before the name is appended, so a percent sign in a name is left
    // alone. For room1 the address ends in /tovi-sort-ball-puzzle/room1.
    setup.options->room_url = [nowhere](const QString &name) {
        return QStringLiteral("ws://127.0.0.1:%1/tovi-sort-ball-puzzle/").arg(nowhere) + name;
    };
    setup.hold_polls = true;
    Shot s(size, setup);
    QVERIFY(s.page);
    QTRY_VERIFY_WITH_TIMEOUT(s.page->banner_visible(), WAIT_MS);
    const QImage picture = s.picture();
    auto *banner = s.page->findChild<QLabel *>(QStringLiteral("connection_banner"));
    QVERIFY(banner && banner->isVisible());
    QCOMPARE(banner->y(), 0);
    keep_screen_picture(picture, QStringLiteral("match_banner_%1.png").arg(size_name(size)));
}

void TestMatchPictures::menu_and_questions_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("scene");
    for (const QSize &size : {QSize(360, 640), QSize(412, 915)}) {
        // Two sizes by three scenes give six rows, named like "menu 360x640".
        for (const char *scene : {"menu", "quit_dialog", "draw_dialog"}) {
            QTest::addRow("%s %s", scene, qPrintable(size_name(size))) << size << QString::fromLatin1(scene);
        }
    }
}

void TestMatchPictures::menu_and_questions() {
    QFETCH(QSize, size);
    QFETCH(QString, scene);
    Shot s(size);
    QVERIFY(s.page);
    QWidget *shown = nullptr;
    if (scene == QLatin1String("menu")) {
        s.endings()->open_menu();
        shown = s.endings()->menu();
    } else if (scene == QLatin1String("quit_dialog")) {
        s.endings()->ask_quit();
        shown = s.endings()->quit_dialog();
    } else {
        // Any other scene name lands here, so a new row in the table needs its own branch above.
        s.endings()->open_draw_dialog();
        shown = s.endings()->draw_dialog();
    }
    QVERIFY(shown);
    QTRY_VERIFY(shown->isVisible());
    const QImage picture = s.picture();
    // Whole inside the window.
    const QRect area(shown->mapTo(s.f.window.get(), QPoint(0, 0)), shown->size());
    QVERIFY(s.f.window->rect().contains(area));
    for (QPushButton *button : shown->findChildren<QPushButton *>()) {
        // Hidden buttons may have no useful geometry, so they are passed over.
        if (button->isVisible()) {
            QVERIFY(s.f.window->rect().contains(QRect(button->mapTo(s.f.window.get(), QPoint(0, 0)), button->size())));
        }
    }
    keep_screen_picture(picture, QStringLiteral("match_%1_%2.png").arg(scene, size_name(size)));
}

void TestMatchPictures::endings_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<MatchPopup::Kind>("kind");
    for (const QSize &size : {QSize(360, 640), QSize(412, 915)}) {
        for (MatchPopup::Kind kind :
             {MatchPopup::Kind::Win, MatchPopup::Kind::Loss, MatchPopup::Kind::Draw, MatchPopup::Kind::Crash}) {
            QTest::addRow("%s %s", qPrintable(MatchPopup::name_of(kind)), qPrintable(size_name(size)))
                << size << kind;
        }
    }
}

void TestMatchPictures::endings() {
    QFETCH(QSize, size);
    QFETCH(MatchPopup::Kind, kind);
    Shot s(size);
    QVERIFY(s.page);
    switch (kind) {
    // The argument is the winner's id, with 0 for a draw; the crash ending has a call of its own.
    case MatchPopup::Kind::Win: s.endings()->end_from_poll(OWN_ID); break;
    case MatchPopup::Kind::Loss: s.endings()->end_from_poll(OPPONENT_ID); break;
    case MatchPopup::Kind::Draw: s.endings()->end_from_poll(0); break;
    case MatchPopup::Kind::Crash: s.endings()->show_crash_ending(); break;
    }
    MatchPopup *popup = s.endings()->popup();
    // There is no wait here: the popup has to be visible as soon as the ending call returns.
    QVERIFY(popup && popup->isVisible());
    const QImage picture = s.picture();
    // The screen is dimmed around the panel and the panel wears its colours.
    const QColor fill = s.at(picture, popup->panel(), QPoint(6, popup->panel()->height() / 2));
    QVERIFY2(near(fill, kind == MatchPopup::Kind::Crash ? MatchPopup::CRASH_FILL : MatchPopup::PANEL_FILL, 10),
             qPrintable(fill.name()));
    // The popup reaches beyond its panel, so its bottom left corner shows the dimming. Lightness
    // runs from 0 to 255, and below 40 is nearly black.
    const QColor dim = s.at(picture, popup, QPoint(2, popup->height() - 2));
    QVERIFY2(dim.lightness() < 40, qPrintable(dim.name()));
    QVERIFY(s.f.window->rect().contains(QRect(popup->panel()->mapTo(s.f.window.get(), QPoint(0, 0)),
                                              popup->panel()->size())));
    keep_screen_picture(picture, QStringLiteral("%1_%2.png").arg(MatchPopup::name_of(kind), size_name(size)));
}

QTEST_MAIN(TestMatchPictures)
#include "test_match_pictures.moc"
