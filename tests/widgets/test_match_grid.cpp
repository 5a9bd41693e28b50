// The painted head-to-head board: taps land on the cell under them and
// only there, a change repaints only the cells it touches, the gold
// highlight marks a taken last move only, and the view opens on the
// board's centre.
#include "core/global_translations.h"
#include "support/screen_pictures.h"
#include "widgets/match_grid.h"
#include "widgets/match_grid_view.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

QPoint centre_of(MatchGrid &grid, int index) { return grid.cell_rect(index).center(); }

// A shown grid whose first full paint is done, so later paints are the
// repaints a change asks for.
struct ShownGrid {
    ShownGrid() {
        view.resize(412, 700);
        view.show();
        ok = QTest::qWaitForWindowExposed(&view);
        QCoreApplication::processEvents();
    }
    const GlobalTranslations texts{QString(), QStringLiteral("en_US")};  // no data directory: nothing stored
    MatchGridView view{texts};
    MatchGrid &grid = *view.grid();
    bool ok = false;
};

}  // namespace

class TestMatchGrid : public QObject {
    Q_OBJECT

private slots:
    void taps_data() {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("released");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicked");
        QTest::newRow("tap on a cell") << 1275 << 1275 << true << 1275;
        QTest::newRow("tap on the last cell") << 2499 << 2499 << true << 2499;
        QTest::newRow("drag to another cell") << 1275 << 1276 << true << -1;
        QTest::newRow("cells off at an ending") << 1275 << 1275 << false << -1;
    }
    void taps() {
        QFETCH(int, pressed);
        QFETCH(int, released);
        QFETCH(bool, enabled);
        QFETCH(int, clicked);
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        MatchGrid grid(texts);
        grid.set_cells_enabled(enabled);
        QSignalSpy spy(&grid, &MatchGrid::cell_clicked);
        QTest::mousePress(&grid, Qt::LeftButton, {}, centre_of(grid, pressed));
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, centre_of(grid, released));
        QCOMPARE(spy.count(), clicked < 0 ? 0 : 1);
        if (clicked >= 0)
            QCOMPARE(spy.first().first().toInt(), clicked);
    }

    void geometry() {
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        MatchGrid grid(texts);
        QCOMPARE(grid.size(), QSize(1900, 1900));
        QCOMPARE(grid.cell_rect(51), QRect(38, 38, 38, 38));
        QCOMPARE(grid.cell_at(QPoint(1899, 1899)), 2499);
        QCOMPARE(grid.cell_at(QPoint(1900, 10)), -1);
        QCOMPARE(grid.cell_at(QPoint(-1, 10)), -1);
        grid.set_cell_size(76);
        QCOMPARE(grid.size(), QSize(3800, 3800));
        QCOMPARE(grid.cell_at(QPoint(80, 0)), 1);
    }

    void a_move_repaints_only_its_cells() {
        ShownGrid shown;
        QVERIFY(shown.ok);
        MatchGrid &grid = shown.grid;
        const int a = 25 * 50 + 25;  // in view: the view opens on the centre
        grid.set_cell(a, QStringLiteral("X"));
        grid.set_last_move(a);
        QTRY_COMPARE(grid.cells_painted(), 1);
        // The next move: its cell, and the old highlight going back.
        grid.set_cell(a + 1, QStringLiteral("O"));
        grid.set_last_move(a + 1);
        QTRY_COMPARE(grid.cells_painted(), 2);
        // A board that did not change paints nothing more.
        std::vector<QString> same(MatchGrid::CELL_COUNT);
        same[size_t(a)] = QStringLiteral("X");
        same[size_t(a + 1)] = QStringLiteral("O");
        const int before = grid.cells_painted();
        grid.set_board(same);
        QCoreApplication::processEvents();
        QCOMPARE(grid.cells_painted(), before);
    }

    void highlight_marks_a_taken_cell_only() {
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        MatchGrid grid(texts);
        grid.set_last_move(10);
        QImage picture = grid.grab(grid.cell_rect(10)).toImage();
        QCOMPARE(QColor(picture.pixel(picture.width() / 2, 2)), MatchGrid::CELL_FILL);
        grid.set_cell(10, QStringLiteral("O"));
        picture = grid.grab(grid.cell_rect(10)).toImage();
        QCOMPARE(QColor(picture.pixel(2, picture.height() / 2)), MatchGrid::HIGHLIGHT_FILL);
        QCOMPARE(QColor(picture.pixel(0, picture.height() / 2)), MatchGrid::HIGHLIGHT_BORDER);
        // Symbols other than X and O are empty cells.
        grid.set_cell(11, QStringLiteral("Z"));
        QCOMPARE(grid.cell(11), QString());
    }

    void description_tells_the_turn_and_last_move() {
        const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
        MatchGrid grid(texts);
        grid.set_turn_text(QStringLiteral("Your turn"));
        QCOMPARE(grid.accessibleDescription(), QStringLiteral("Your turn"));
        grid.set_cell(2 * 50 + 7, QStringLiteral("X"));
        grid.set_last_move(2 * 50 + 7);
        QCOMPARE(grid.accessibleDescription(), QStringLiteral("Your turn. Last move: X at row 3, column 8"));
        QVERIFY(!grid.accessibleName().isEmpty());
    }

    void view_opens_on_the_centre() {
        ShownGrid shown;
        QVERIFY(shown.ok);
        const QRect visible(QPoint(shown.view.horizontalScrollBar()->value(), shown.view.verticalScrollBar()->value()),
                            shown.view.viewport()->size());
        QVERIFY(visible.contains(shown.grid.centre()));
        QVERIFY(qAbs(visible.center().x() - shown.grid.centre().x()) <= 2);
        QVERIFY(qAbs(visible.center().y() - shown.grid.centre().y()) <= 2);
        // A cell far away is brought into view on demand.
        shown.view.show_cell(0);
        QCOMPARE(shown.view.horizontalScrollBar()->value(), 0);
        QCOMPARE(shown.view.verticalScrollBar()->value(), 0);
    }

    // The view changes size after it first shows (the screen's texts and
    // panels settle, the window turns or is resized) and the board with the
    // scale: until the player moves the board, its centre stays in the
    // middle; once moved, it stays where the player left it.
    void view_keeps_the_centre_until_the_board_is_moved_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("centred");
        QTest::newRow("nothing moved") << QString() << true;
        QTest::newRow("wheel") << QStringLiteral("wheel") << false;
        QTest::newRow("scroll bar") << QStringLiteral("bar") << false;
        QTest::newRow("a cell shown") << QStringLiteral("cell") << false;
        QTest::newRow("moved, then centred again") << QStringLiteral("bar, centre") << true;
    }
    void view_keeps_the_centre_until_the_board_is_moved() {
        QFETCH(QString, move);
        QFETCH(bool, centred);
        ShownGrid shown;
        QVERIFY(shown.ok);
        MatchGridView &view = shown.view;
        const auto offset = [&view, &shown] {
            const QPoint middle(view.horizontalScrollBar()->value() + view.viewport()->width() / 2,
                                view.verticalScrollBar()->value() + view.viewport()->height() / 2);
            return middle - shown.grid.centre();
        };
        QVERIFY(offset().manhattanLength() <= 2);
        if (move.startsWith(QLatin1String("wheel"))) {
            QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -240),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view.viewport(), &wheel);
        } else if (move.startsWith(QLatin1String("bar"))) {
            view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else if (move.startsWith(QLatin1String("cell"))) {
            view.show_cell(0);
        }
        if (move.endsWith(QLatin1String("centre"))) {
            view.centre_view();
        }
        QCOMPARE(offset().manhattanLength() <= 2, centred);
        // A taller, narrower view, then a board of bigger cells.
        view.resize(360, 800);
        QTRY_COMPARE(view.size(), QSize(360, 800));
        shown.grid.set_cell_size(52);
        QCoreApplication::processEvents();
        QCOMPARE(offset().manhattanLength() <= 2, centred);
        QCOMPARE(view.keeps_centre(), centred);
    }

    void picture() {
        ShownGrid shown;
        QVERIFY(shown.ok);
        const int centre = 25 * 50 + 25;
        const int moves[] = {centre, centre + 1, centre + 50, centre - 49, centre + 51, centre + 2};
        for (int i = 0; i < 6; ++i)
            shown.grid.set_cell(moves[i], i % 2 ? QStringLiteral("O") : QStringLiteral("X"));
        shown.grid.set_last_move(centre + 2);
        QCoreApplication::processEvents();
        keep_screen_picture(shown.view.grab().toImage(), QStringLiteral("match_grid.png"));
    }
};

QTEST_MAIN(TestMatchGrid)
#include "test_match_grid.moc"
