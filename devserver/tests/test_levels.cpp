/*
 * Checks the ball game's move rules, its level generator and its solver directly, with no running
 * service. Boards are written as text: tubes parted by |, balls by commas from the bottom up, and
 * an h after a hidden ball. The rule cases parse such text, make a move and compare the board
 * written back as text. The level cases take boards from LevelBook, hold them against the level's
 * Recipe and ask BallSortSolver for a solution.
 */
#include "ball_board.h"
#include "ball_sort_solver.h"
#include "level_book.h"

#include <QSet>
#include <QTest>
#include <map>

using namespace devserver;

// Lets the enum travel through QTest's data columns, which store values as QVariant.
Q_DECLARE_METATYPE(BallBoard::MoveError)

namespace {

// Aborts the whole run on bad text, since that is a mistake in the test itself; the damaged-text
// cases therefore call parse() directly.
BallBoard board_of(const QString &text, int capacity = 4) {
    BallBoard board;
    if (!BallBoard::parse(text, capacity, &board))
        qFatal("bad board text in test: %s", qPrintable(text));
    return board;
}

}  // namespace

class TestLevels : public QObject {
    Q_OBJECT
private slots:
    void move_rule_data();
    void move_rule();
    void undo_keeps_revealed_balls();
    void view_masks_hidden_balls();
    void every_level_is_solvable_and_deterministic();
    void game_boards_follow_their_seed();
    void difficulty_grows();
    void damaged_board_text_is_refused_data();
    void damaged_board_text_is_refused();
};

void TestLevels::move_rule_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<BallBoard::MoveError>("error");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("revealed");
    using E = BallBoard::MoveError;
    QTest::newRow("run of two onto empty") << "1,1,2,2|" << 0 << 1 << E::None << "1,1|2,2" << false;
    // Three 2s on top but room for two in a tube of four, so one stays.
    QTest::newRow("only as many as fit") << "1,2,2,2|2,2" << 0 << 1 << E::None << "1,2|2,2,2,2" << false;
    // The colours differ as well; the full tube is the error reported.
    QTest::newRow("full before colour") << "2,2,2,2|1,1,1,1" << 0 << 1 << E::FullDestination
                                        << "2,2,2,2|1,1,1,1" << false;
    QTest::newRow("colours must match") << "3|1" << 0 << 1 << E::ColourMismatch << "3|1" << false;
    QTest::newRow("empty source") << "|1" << 0 << 1 << E::EmptySource << "|1" << false;
    QTest::newRow("same tube") << "1|" << 0 << 0 << E::SameTube << "1|" << false;
    QTest::newRow("no such tube") << "1|" << 0 << 5 << E::NoSuchTube << "1|" << false;
    // Once the 2s leave, the 1 is on top and loses its h.
    QTest::newRow("uncovering reveals") << "1h,2,2|" << 0 << 1 << E::None << "1|2,2" << true;
    // A hidden ball of the run's colour stays behind: nobody has seen it.
    QTest::newRow("run stops at hidden") << "2h,2,2|" << 0 << 1 << E::None << "2|2,2" << true;
    // Just the new top ball, the 3, is uncovered; the 1 below keeps its h.
    QTest::newRow("hidden below stays hidden") << "1h,3h,2|" << 0 << 1 << E::None << "1h,3|2" << true;
}

// In the rows with an error `after` equals `before`: a refused move leaves the board as it was.
void TestLevels::move_rule() {
    QFETCH(QString, before);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(BallBoard::MoveError, error);
    QFETCH(QString, after);
    QFETCH(bool, revealed);
    BallBoard board = board_of(before);
    const BallBoard::MoveResult result = board.apply_move(from, to);
    QCOMPARE(result.error, error);
    QCOMPARE(result.revealed, revealed);
    QCOMPARE(board.serialize(), after);
}

void TestLevels::undo_keeps_revealed_balls() {
    BallBoard board = board_of(QStringLiteral("1h,2|"));
    const BallBoard::MoveResult result = board.apply_move(0, 1);
    // Undo takes the move's own from and to, not swapped, and the count it reported. The 2 goes
    // back on top and the 1 stays known.
    board.undo_move(0, 1, result.count);
    QCOMPARE(board.serialize(), QStringLiteral("1,2|"));
}

void TestLevels::view_masks_hidden_balls() {
    const QJsonArray view = board_of(QStringLiteral("4h,5h,6|")).view();
    // -1 stands for a hidden ball. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    QCOMPARE(view, (QJsonArray{QJsonArray{-1, -1, 6}, QJsonArray{}}));
}

void TestLevels::every_level_is_solvable_and_deterministic() {
    LevelBook first;
    // A second book, so that equal boards come from the generator and not from one shared object.
    LevelBook second;
    for (int level = 1; level <= LevelBook::LEVEL_COUNT; ++level) {
        const BallBoard &board = first.board(level);
        const LevelBook::Recipe recipe = LevelBook::recipe(level);
        QCOMPARE(board.serialize(), second.board(level).serialize());
        QCOMPARE(board.tube_count(), recipe.colours + recipe.empty_tubes);
        QCOMPARE(board.capacity(), recipe.capacity);
        QCOMPARE(board.hidden_count(), recipe.hidden);
        std::map<int, int> per_colour;
        std::vector<std::vector<int>> colours;
        for (const auto &tube : board.tubes()) {
            std::vector<int> balls;
            if (!tube.empty())
                QVERIFY2(!tube.back().hidden, "a top ball is hidden");
            for (const Ball &ball : tube) {
                ++per_colour[ball.colour];
                balls.push_back(ball.colour);
            }
            colours.push_back(balls);
        }
        QCOMPARE(static_cast<int>(per_colour.size()), recipe.colours);
        // Each colour has exactly one full tube's worth of balls, so a sorted board can give it a
        // tube of its own.
        for (const auto &[colour, count] : per_colour)
            QCOMPARE(count, recipe.capacity);
        QVERIFY2(!board.solved(), qPrintable(QStringLiteral("level %1 starts solved").arg(level)));
        QVERIFY2(BallSortSolver::solve(colours, recipe.capacity).has_value(),
                 qPrintable(QStringLiteral("level %1 has no solution").arg(level)));
    }
}

// A game's board comes back the same from its stored seed, differs from
// game to game, keeps its level's shape, and seed 0 is the fixed board.
void TestLevels::game_boards_follow_their_seed() {
    LevelBook book;
    for (int level : {1, 11, 30, 46, 60}) {
        const LevelBook::Recipe recipe = LevelBook::recipe(level);
        QCOMPARE(book.board(level, 0).serialize(), book.board(level).serialize());
        QSet<QString> seen;
        for (int i = 0; i < 3; ++i) {
            const quint64 seed = LevelBook::new_seed();
            // Below 2^63 a seed also fits a signed 64-bit integer.
            QVERIFY(seed > 0 && seed < (quint64(1) << 63));
            const BallBoard board = book.board(level, seed);
            QCOMPARE(board.serialize(), LevelBook().board(level, seed).serialize());
            QCOMPARE(board.tube_count(), recipe.colours + recipe.empty_tubes);
            QCOMPARE(board.hidden_count(), recipe.hidden);
            seen.insert(board.serialize());
        }
        QVERIFY2(seen.size() > 1, qPrintable(QStringLiteral("level %1 gave one board for three seeds").arg(level)));
    }
}

// The compared values may stay as they were from one level to the next but never drop; after the
// loop `previous` is the last level's recipe.
void TestLevels::difficulty_grows() {
    LevelBook::Recipe previous = LevelBook::recipe(1);
    QCOMPARE(previous.hidden, 0);
    QCOMPARE(previous.capacity, 4);
    for (int level = 2; level <= LevelBook::LEVEL_COUNT; ++level) {
        const LevelBook::Recipe recipe = LevelBook::recipe(level);
        QVERIFY(recipe.colours >= previous.colours);
        QVERIFY(recipe.hidden >= previous.hidden);
        QVERIFY(recipe.capacity >= previous.capacity);
        previous = recipe;
    }
    QCOMPARE(previous.colours, 12);
    QVERIFY(previous.hidden > 0);
}

void TestLevels::damaged_board_text_is_refused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "1,x|";
    QTest::newRow("overfull") << "1,1,1,1,1|";
    // view() writes a hidden ball as -1, so a colour of -1 could not be told from it.
    QTest::newRow("negative") << "-1|";
    // Nothing between two commas is refused, though an empty tube is allowed.
    QTest::newRow("empty ball") << "1,,2|";
}

void TestLevels::damaged_board_text_is_refused() {
    QFETCH(QString, text);
    BallBoard board;
    QVERIFY(!BallBoard::parse(text, 4, &board));
}

QTEST_MAIN(TestLevels)
#include "test_levels.moc"
