#include "match/win_rule.h"

#include <QPoint>
#include <QTest>

// The board is set from "row,col" cells per symbol; the rule must find a
// line of exactly five and nothing else.
class TestWinRule : public QObject {
    Q_OBJECT
private slots:
    void check_win_data();
    void check_win();
};

namespace {

QList<QPoint> line(int row, int col, int d_row, int d_col, int count) {
    QList<QPoint> cells;
    for (int i = 0; i < count; ++i)
        cells << QPoint(row + i * d_row, col + i * d_col);
    return cells;
}

}  // namespace

void TestWinRule::check_win_data() {
    QTest::addColumn<QList<QPoint>>("x_cells");
    QTest::addColumn<QList<QPoint>>("o_cells");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("wins");
    const QList<QPoint> none;
    QTest::newRow("five across the middle, open ends") << line(25, 20, 0, 1, 5) << none << "X" << true;
    QTest::newRow("six across") << line(25, 20, 0, 1, 6) << none << "X" << false;
    QTest::newRow("five with an O just after") << line(25, 20, 0, 1, 5) << QList<QPoint>{{25, 25}} << "X" << true;
    QTest::newRow("five from column 45 to the edge") << line(3, 45, 0, 1, 5) << none << "X" << true;
    QTest::newRow("five down to the bottom edge") << line(45, 7, 1, 0, 5) << none << "X" << true;
    QTest::newRow("down-left from column 4") << line(10, 4, 1, -1, 5) << none << "X" << true;
    // From column 3 the shape runs off the grid: four cells and no win.
    QTest::newRow("down-left from column 3") << line(10, 3, 1, -1, 4) << none << "X" << false;
    QTest::newRow("down-right diagonal") << line(0, 0, 1, 1, 5) << none << "X" << true;
    QTest::newRow("four") << line(25, 20, 0, 1, 4) << none << "X" << false;
    QTest::newRow("O's five is not X's") << none << line(25, 20, 0, 1, 5) << "X" << false;
    QTest::newRow("O's five for O") << none << line(12, 12, 1, 0, 5) << "O" << true;
    QTest::newRow("no wrap from one row to the next") << (line(5, 47, 0, 1, 3) + line(6, 0, 0, 1, 2)) << none
                                                      << "X" << false;
    QTest::newRow("no symbol never wins") << line(25, 20, 0, 1, 5) << none << "" << false;
    QTest::newRow("lower case is no symbol") << line(25, 20, 0, 1, 5) << none << "x" << false;
    QTest::newRow("seven down-left") << line(10, 20, 1, -1, 7) << none << "X" << false;
}

void TestWinRule::check_win() {
    QFETCH(QList<QPoint>, x_cells);
    QFETCH(QList<QPoint>, o_cells);
    QFETCH(QString, symbol);
    QFETCH(bool, wins);
    match_cells::Board board = match_cells::empty_board();
    for (const QPoint &p : x_cells)
        board[static_cast<size_t>(p.x() * match_cells::GRID_SIZE + p.y())] = QStringLiteral("X");
    for (const QPoint &p : o_cells)
        board[static_cast<size_t>(p.x() * match_cells::GRID_SIZE + p.y())] = QStringLiteral("O");
    QCOMPARE(win_rule::check_win(board, symbol), wins);
}

QTEST_MAIN(TestWinRule)
#include "test_win_rule.moc"
