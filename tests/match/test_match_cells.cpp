/*
 * Checks how match boards and match records are read from JSON, and how boards are written back. A
 * board has 2500 cells held as the texts X, O or empty, which travel as 2, 1 and 0. The three
 * decoders differ in strictness: decode_exact refuses any other length, decode_padded fills up or
 * cuts, and decode_snapshot takes an object of index and value. The tests share no state, just the
 * two helpers that build cell lists and their JSON text, so they can run in any order.
 */
#include "match/match_cells.h"
#include "match/match_record.h"

#include <QJsonDocument>
#include <QTest>

class TestMatchCells : public QObject {
    Q_OBJECT
private slots:
    void symbol_of_data();
    void symbol_of();
    void load_takes_exactly_2500_cells_data();
    void load_takes_exactly_2500_cells();
    void poll_pads_and_cuts();
    void poll_board_text();
    void snapshot_board();
    void both_encodings_round_trip();
    void record_reading();
};

// A cell counts when it is the whole number 1 or 2, or a text that reads as one. Anything else is
// an empty cell and not an error.
void TestMatchCells::symbol_of_data() {
    QTest::addColumn<QJsonValue>("cell");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("0") << QJsonValue(0) << "";
    QTest::newRow("1") << QJsonValue(1) << "O";
    QTest::newRow("2") << QJsonValue(2) << "X";
    QTest::newRow("3") << QJsonValue(3) << "";
    QTest::newRow("-1") << QJsonValue(-1) << "";
    // Must not be cut down to 2, which would put an X on the board.
    QTest::newRow("2.5") << QJsonValue(2.5) << "";
    QTest::newRow("text 2") << QJsonValue("2") << "X";
    QTest::newRow("text 1 with blanks") << QJsonValue(" 1 ") << "O";
    QTest::newRow("text X is not a number") << QJsonValue("X") << "";
    // Texts are read as whole numbers, so this one fails although its value is 2.
    QTest::newRow("text 2.0") << QJsonValue("2.0") << "";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    // A flag must not pass for the number 1 and become an O.
    QTest::newRow("flag") << QJsonValue(true) << "";
}

void TestMatchCells::symbol_of() {
    QFETCH(QJsonValue, cell);
    QFETCH(QString, symbol);
    QCOMPARE(match_cells::symbol_of(cell), symbol);
}

namespace {

// Builds a list of zeros with one value at the given index. The default index of -1 matches no
// cell, so cells(2499) is zeros throughout, while cells(10, 9, 1) ends in a 1.
QJsonArray cells(int count, int at = -1, int value = 0) {
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(i == at ? value : 0);
    return out;
}

// The same board in its other form, a JSON list inside a string, which the decoders must take as
// well.
QString as_text(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

void TestMatchCells::load_takes_exactly_2500_cells_data() {
    QTest::addColumn<QJsonValue>("board_state");
    QTest::addColumn<bool>("taken");
    QTest::newRow("list of 2500") << QJsonValue(cells(2500, 7, 2)) << true;
    QTest::newRow("text of 2500") << QJsonValue(as_text(cells(2500, 7, 2))) << true;
    // One cell short and one too many: the length is checked on both sides of 2500.
    QTest::newRow("list of 2499") << QJsonValue(cells(2499)) << false;
    QTest::newRow("list of 2501") << QJsonValue(cells(2501)) << false;
    QTest::newRow("empty text") << QJsonValue("") << false;
    QTest::newRow("text not JSON") << QJsonValue("[1,2") << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
}

void TestMatchCells::load_takes_exactly_2500_cells() {
    QFETCH(QJsonValue, board_state);
    QFETCH(bool, taken);
    const std::optional<match_cells::Board> board = match_cells::decode_exact(board_state);
    QCOMPARE(board.has_value(), taken);
    // A refused board holds no value, so its cells may be read just in the rows that are taken.
    if (taken) {
        QCOMPARE(board->at(7), QStringLiteral("X"));
        // The neighbour must stay empty, which shows that the mark was not shifted or spread.
        QCOMPARE(board->at(8), QString());
    }
}

void TestMatchCells::poll_pads_and_cuts() {
    // Ten cells with an O in the last one: index 9 must survive and the other 2490 cells are
    // filled in as empty.
    const auto short_board = match_cells::decode_padded(as_text(cells(10, 9, 1)));
    QVERIFY(short_board);
    QCOMPARE(short_board->size(), size_t(2500));
    QCOMPARE(short_board->at(9), QStringLiteral("O"));
    QCOMPARE(short_board->at(2499), QString());
    // The only mark sits at 2550, past the cut, so what remains must be an empty board.
    const auto long_board = match_cells::decode_padded(as_text(cells(2600, 2550, 2)));
    QVERIFY(long_board);
    QCOMPARE(long_board->size(), size_t(2500));
    QVERIFY(std::all_of(long_board->begin(), long_board->end(), [](const QString &s) { return s.isEmpty(); }));
    // Padding does not make up for the wrong kind of input: an object or an empty text gives no
    // board at all.
    QVERIFY(!match_cells::decode_padded(QStringLiteral("{\"0\": 2}")));
    QVERIFY(!match_cells::decode_padded(QString()));
}

// A text passes through unchanged and a list becomes compact JSON. Null and a missing value both
// give an empty text, which decode_padded then refuses.
void TestMatchCells::poll_board_text() {
    QCOMPARE(match_cells::board_text(QJsonValue("[0,1]")), QStringLiteral("[0,1]"));
    QCOMPARE(match_cells::board_text(QJsonValue(QJsonArray{0, 2})), QStringLiteral("[0,2]"));
    QCOMPARE(match_cells::board_text(QJsonValue(QJsonValue::Null)), QString());
    QCOMPARE(match_cells::board_text(QJsonValue(QJsonValue::Undefined)), QString());
}

void TestMatchCells::snapshot_board() {
    // Three entries are good: 0, 2499 and 51, the last with its value as text. The others are
    // skipped without spoiling the board: 2500 and -1 are out of range, 07 has a leading zero and
    // x is no number.
    const match_cells::Board board = match_cells::decode_snapshot(
        QJsonObject{{"0", 2}, {"2499", 1}, {"51", "2"}, {"2500", 2}, {"-1", 1}, {"07", 2}, {"x", 1}});
    QCOMPARE(board.size(), size_t(2500));
    QCOMPARE(board[0], QStringLiteral("X"));
    QCOMPARE(board[2499], QStringLiteral("O"));
    QCOMPARE(board[51], QStringLiteral("X"));
    QCOMPARE(board[7], QString());
    // 2500 cells less the three marks, so no skipped entry landed anywhere.
    QCOMPARE(std::count(board.begin(), board.end(), QString()), 2497);
}

void TestMatchCells::both_encodings_round_trip() {
    match_cells::Board board = match_cells::empty_board();
    board[3] = QStringLiteral("X");
    board[60] = QStringLiteral("O");
    const QJsonArray numeric = match_cells::numeric(board);
    QCOMPARE(numeric.size(), 2500);
    QCOMPARE(numeric.at(3).toInt(), 2);
    QCOMPARE(numeric.at(60).toInt(), 1);
    // The numeric form must decode to the very same board. The other form carries the symbols
    // themselves and is checked cell by cell.
    QCOMPARE(match_cells::decode_exact(numeric), std::optional<match_cells::Board>(board));
    const QJsonArray texts = match_cells::texts(board);
    QCOMPARE(texts.at(3).toString(), QStringLiteral("X"));
    QCOMPARE(texts.at(0).toString(), QString());
}

// Ids may come as numbers or as texts, and a null turn is read as 0. A completed match with winner
// 0 has no winner.
void TestMatchCells::record_reading() {
    const QJsonObject reply{{"success", true},
                            {"game", QJsonObject{{"player1_id", 4},
                                                 {"player2_id", "9"},
                                                 {"current_turn_user_id", QJsonValue::Null},
                                                 {"board_state", "[]"},
                                                 {"status", "completed"},
                                                 {"winner_id", 0},
                                                 {"draw_offer_pending", true},
                                                 {"draw_offer_from", 9}}}};
    const std::optional<MatchRecord> record = MatchRecord::from_reply(reply);
    QVERIFY(record);
    QCOMPARE(record->player2_id, 9);
    QCOMPARE(record->current_turn_user_id, 0);
    QVERIFY(record->completed());
    QCOMPARE(record->winner_id, 0);
    // Asked from both sides, since either player may be the one holding the record.
    QCOMPARE(record->opponent_of(9), 4);
    QCOMPARE(record->opponent_of(4), 9);
    QVERIFY(record->draw_offer_pending);
    // Each of these replies breaks one condition: the first is not a success, and the second has a
    // game that is not an object.
    QVERIFY(!MatchRecord::from_reply(QJsonObject{{"success", false}, {"game", QJsonObject{}}}));
    QVERIFY(!MatchRecord::from_reply(QJsonObject{{"success", true}, {"game", "x"}}));
}

QTEST_MAIN(TestMatchCells)
#include "test_match_cells.moc"
