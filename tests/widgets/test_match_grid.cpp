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
