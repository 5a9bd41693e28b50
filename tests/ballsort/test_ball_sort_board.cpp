/*
 * Checks move prediction, the comparison of two boards, reading tubes from JSON, the ball palette
 * and the wording at the end of a game. Six of the eight tests are tables: Qt Test runs the slot
 * ending in _data first, then the slot without that ending once per row, where QFETCH reads the
 * columns by name. Each test builds its own boards and translations, so no state passes from one
 * to another.
 */
#include "ballsort/ball_palette.h"
#include "ballsort/ball_sort_board.h"
#include "ballsort/ball_sort_result.h"
#include "core/global_translations.h"
#include "support/other_languages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Lets these types travel through QVariant, which is how Qt Test stores the columns of a row.
Q_DECLARE_METATYPE(BallTubes)
Q_DECLARE_METATYPE(MovePrediction::Kind)

class TestBallSortBoard : public QObject {
    Q_OBJECT
private slots:
    void prediction_data();
    void prediction();
    void prediction_never_touches_the_view();
    void changes_data();
    void changes();
    void tubes_from_json_data();
    void tubes_from_json();
    void palette();
    void waiting_text_data();
    void waiting_text();
    void result_lines_data();
    void result_lines();
    void end_of_game_reads_alike_in_every_language_data();
    void end_of_game_reads_alike_in_every_language();
};

// Tubes are listed from the bottom, so the last number is the top ball. The refusal text is empty
// unless the move is refused, and the two new tubes count only for a predicted move; other rows
// leave them empty.
void TestBallSortBoard::prediction_data() {
    QTest::addColumn<BallTube>("source");
    QTest::addColumn<BallTube>("destination");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<MovePrediction::Kind>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<BallTube>("new_source");
    QTest::addColumn<BallTube>("new_destination");

    using K = MovePrediction::Kind;
    QTest::newRow("run of two onto empty") << BallTube{1, 1, 2, 2} << BallTube{} << 4 << K::Predicted << QString()
                                           << BallTube{1, 1} << BallTube{2, 2};
    // Two of four places are free and the run is three long, so two balls move and one stays.
    QTest::newRow("only the free places fill; part of the run stays")
        << BallTube{1, 2, 2, 2} << BallTube{2, 2} << 4 << K::Predicted << QString() << BallTube{1, 2}
        << BallTube{2, 2, 2, 2};
    // Both balls would fit, but the -1 beneath would then be on top and its colour is not known,
    // so the board gives no prediction.
    QTest::newRow("whole run would uncover a hidden ball")
        << BallTube{-1, 2, 2} << BallTube{} << 4 << K::Abstained << QString() << BallTube{} << BallTube{};
    // One place is free, so one ball moves and the other still covers the hidden one: the outcome
    // is known in full.
    QTest::newRow("part of the run stays over the hidden ball")
        << BallTube{-1, 2, 2} << BallTube{2, 2, 2} << 4 << K::Predicted << QString() << BallTube{-1, 2}
        << BallTube{2, 2, 2, 2};
    // Both reasons for refusal hold here; the row fixes which one is told.
    QTest::newRow("full is named before colours")
        << BallTube{2, 2, 2, 2} << BallTube{1, 1, 1, 1} << 4 << K::Refused << QStringLiteral("Tube is full")
        << BallTube{} << BallTube{};
    // Five balls in a tube for four: the count of free places would be -1 and must still read as
    // full. The colours match, so only the fullness can refuse.
    QTest::newRow("overfull destination is full") << BallTube{1} << BallTube{1, 1, 1, 1, 1} << 4 << K::Refused
                                                  << QStringLiteral("Tube is full") << BallTube{} << BallTube{};
    // Three places are free, so only the colours can refuse.
    QTest::newRow("colours must match") << BallTube{3} << BallTube{1} << 4 << K::Refused
                                        << QStringLiteral("Colors must match") << BallTube{} << BallTube{};
    // Whether the colours match cannot be known, so this is no refusal either.
    QTest::newRow("hidden destination top") << BallTube{3} << BallTube{-1} << 4 << K::Abstained << QString()
                                            << BallTube{} << BallTube{};
    // The -4 shows that hidden balls are not only written as -1.
    QTest::newRow("hidden source top") << BallTube{1, -4} << BallTube{} << 4 << K::Abstained << QString()
                                       << BallTube{} << BallTube{};
    // Here too both tubes give a reason; the empty source comes first.
    QTest::newRow("empty source before a full destination")
        << BallTube{} << BallTube{1, 1, 1, 1} << 4 << K::Refused << QStringLiteral("Empty tube") << BallTube{}
        << BallTube{};
    // The colours match and there is room, yet taking the only 5 would bring up the -2.
    QTest::newRow("single ball over a hidden one uncovers it")
        << BallTube{-2, 5} << BallTube{5} << 4 << K::Abstained << QString() << BallTube{} << BallTube{};
    // Emptying the source is fine, as no hidden ball comes to light.
    QTest::newRow("whole tube onto empty") << BallTube{4, 4, 4} << BallTube{} << 4 << K::Predicted << QString()
                                           << BallTube{} << BallTube{4, 4, 4};
    // With capacity 6 two places are free, so two of the three balls move; with 4 the destination
    // would already be full.
    QTest::newRow("capacity from the board") << BallTube{7, 7, 7} << BallTube{7, 7, 7, 7} << 6 << K::Predicted
                                             << QString() << BallTube{7} << BallTube{7, 7, 7, 7, 7, 7};
}

void TestBallSortBoard::prediction() {
    QFETCH(BallTube, source);
    QFETCH(BallTube, destination);
    QFETCH(int, capacity);
    QFETCH(MovePrediction::Kind, kind);
    QFETCH(QString, refusal);
    QFETCH(BallTube, new_source);
    QFETCH(BallTube, new_destination);

    // Takes index 0, so the move runs from 1 to 2, and a prediction that alters a tube it should
    // leave alone fails the comparison.
    const BallTube bystander{9, 9};
    const BallSortBoard board({bystander, source, destination}, capacity);
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const MovePrediction prediction = board.predict_move(1, 2, texts);
    QCOMPARE(prediction.kind, kind);
    QCOMPARE(prediction.refusal, refusal);
    if (kind == MovePrediction::Kind::Predicted) {
        QCOMPARE(prediction.board, (BallTubes{bystander, new_source, new_destination}));
    } else {
        // Refused or abstained, the prediction must carry no board that could be shown by mistake.
        QVERIFY(prediction.board.isEmpty());
    }
}

void TestBallSortBoard::prediction_never_touches_the_view() {
    // The prediction is a deep copy: the board it came from must still read
    // as before, or a refused move would leave its prediction on screen.
    const BallTubes tubes{{1, 1, 2, 2}, {}};
    const BallSortBoard board(tubes, 4);
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const MovePrediction prediction = board.predict_move(0, 1, texts);
    QCOMPARE(prediction.kind, MovePrediction::Kind::Predicted);
    QCOMPARE(board.tubes(), tubes);
    // Compared with fresh values as well: Qt lists share their data, so a write that reached
    // `tubes` along with the board would pass the check above.
    QCOMPARE(board.tubes(), (BallTubes{{1, 1, 2, 2}, {}}));

    // Onto itself, past the end of two tubes, and from a negative index: each is refused instead
    // of reading outside the list. Only the kind is checked here.
    QCOMPARE(board.predict_move(0, 0, texts).kind, MovePrediction::Kind::Refused);
    QCOMPARE(board.predict_move(0, 5, texts).kind, MovePrediction::Kind::Refused);
    QCOMPARE(board.predict_move(-1, 1, texts).kind, MovePrediction::Kind::Refused);
}

// `whole` is expected when the number of tubes differs; `changed` holds indices into the new
// board.
void TestBallSortBoard::changes_data() {
    QTest::addColumn<BallTubes>("before");
    QTest::addColumn<BallTubes>("after");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QList<int>>("changed");

    QTest::newRow("same") << BallTubes{{1}, {2}} << BallTubes{{1}, {2}} << false << QList<int>{};
    // The length is the same, so the balls themselves have to be compared.
    QTest::newRow("one value") << BallTubes{{1, 2}, {3}} << BallTubes{{1, 4}, {3}} << false << QList<int>{0};
    // Tube 0 lost a ball and tube 2 gained one; tube 1 between them must not be listed.
    QTest::newRow("length") << BallTubes{{1, 2}, {3}, {}} << BallTubes{{1}, {3}, {2}} << false << QList<int>{0, 2};
    // Tube 0 changes twice over, by the ball that left and by -1 turning into 5, but is listed
    // once.
    QTest::newRow("hidden revealed") << BallTubes{{-1, 2}, {}} << BallTubes{{5}, {2}} << false << QList<int>{0, 1};
    // Even when the whole board changes, tube 0 is equal in both and stays off the list.
    QTest::newRow("more tubes") << BallTubes{{1}} << BallTubes{{1}, {2}} << true << QList<int>{1};
    // The dropped tube has no index in the new board, so nothing is listed.
    QTest::newRow("fewer tubes") << BallTubes{{1}, {2}} << BallTubes{{1}} << true << QList<int>{};
    // From no board at all every tube is new, the empty one included.
    QTest::newRow("first board") << BallTubes{} << BallTubes{{1}, {}} << true << QList<int>{0, 1};
}

void TestBallSortBoard::changes() {
    QFETCH(BallTubes, before);
    QFETCH(BallTubes, after);
    QFETCH(bool, whole);
    QFETCH(QList<int>, changed);
    const ViewChange change = BallSortBoard(before, 4).changes_to(after);
    QCOMPARE(change.whole, whole);
    QCOMPARE(change.changed_tubes, changed);
}

void TestBallSortBoard::tubes_from_json_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<BallTubes>("tubes");

    QTest::newRow("board") << QByteArray(R"([[1,2,-1],[],[3]])") << BallTubes{{1, 2, -1}, {}, {3}};
    // JSON does not tell whole numbers from reals, so 1.0 has to read as ball 1.
    QTest::newRow("whole-number reals") << QByteArray(R"([[1.0, 2.0]])") << BallTubes{{1, 2}};
    QTest::newRow("not a list") << QByteArray(R"({"a":1})") << BallTubes{};
    // They keep their places as empty tubes; dropping them would shift the index of each tube
    // after them.
    QTest::newRow("a tube that is not a list reads empty") << QByteArray(R"([[1],"x",null])")
                                                           << BallTubes{{1}, {}, {}};
    // A ball we cannot read must never take a colour that could match.
    QTest::newRow("unreadable ball is hidden") << QByteArray(R"([[1,null,true,"z",{}]])")
                                               << BallTubes{{1, -1, -1, -1, -1}};
    // 1e12 does not fit an int, and a plain cast of it would be undefined in C++, so the ends of
    // the range are expected.
    QTest::newRow("huge values stay in range") << QByteArray(R"([[1e12,-1e12]])")
                                               << BallTubes{{INT_MAX, INT_MIN}};
}

void TestBallSortBoard::tubes_from_json() {
    QFETCH(QByteArray, json);
    QFETCH(BallTubes, tubes);
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // A document holds an array or an object; the object branch serves the row that is not a list.
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    QCOMPARE(BallSortBoard::tubes_from_json(value), tubes);
}

void TestBallSortBoard::palette() {
    QCOMPARE(ball_palette::colour_of(0), QColor::fromRgbF(1.0f, 0.15f, 0.25f));
    // The palette has twelve colours and starts over: 12 reads as 0 and 23 as 11, the last.
    // Negative balls are grey, and INT_MAX leaves 7.
    QCOMPARE(ball_palette::colour_of(12), ball_palette::colour_of(0));
    QCOMPARE(ball_palette::colour_of(23), QColor::fromRgbF(0.5f, 0.3f, 1.0f));
    QCOMPARE(ball_palette::colour_of(-3), QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    QCOMPARE(ball_palette::colour_of(INT_MAX), ball_palette::colour_of(INT_MAX % 12));
    // Each channel goes 0.3 of its way to white: 0 becomes 0.3, 0.5 becomes 0.65 and 1 stays. The
    // tolerance allows for QColor storing channels as integers.
    const QColor lit = ball_palette::lightened(QColor::fromRgbF(0.0f, 0.5f, 1.0f), 0.3);
    QVERIFY(qAbs(lit.redF() - 0.3f) < 0.01f && qAbs(lit.greenF() - 0.65f) < 0.01f && lit.blueF() == 1.0f);
    // Here channels are multiplied: 0.5 and 0.25 by 1.8 give 0.9 and 0.45, while 0.8 by 1.5 would
    // be 1.2 and stops at 1.
    const QColor bright = ball_palette::modulated(QColor::fromRgbF(0.5f, 0.25f, 0.8f), 1.8, 1.8, 1.5);
    QVERIFY(qAbs(bright.redF() - 0.9f) < 0.01f && qAbs(bright.greenF() - 0.45f) < 0.01f && bright.blueF() == 1.0f);
}

void TestBallSortBoard::waiting_text_data() {
    QTest::addColumn<QByteArray>("game");
    QTest::addColumn<QString>("text");
    const QString tail = QStringLiteral("Waiting for opponent...\nCheck Recent Games later for results.");
    // Two decimals, rounded: 31.456 reads 31.46.
    QTest::newRow("timed") << QByteArray(R"({"my_time": 31.456})")
                           << QStringLiteral("Solved in 31.46 s (timed by the server)!\n") + tail;
    // A null time and a missing one both drop the whole first line, rather than showing zero
    // seconds.
    QTest::newRow("null time") << QByteArray(R"({"my_time": null})") << tail;
    QTest::newRow("no time") << QByteArray(R"({})") << tail;
}

void TestBallSortBoard::waiting_text() {
    QFETCH(QByteArray, game);
    QFETCH(QString, text);
    const GlobalTranslations texts(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    QCOMPARE(BallSortResult::waiting_text(QJsonDocument::fromJson(game).object(), texts), text);
    QCOMPARE(BallSortResult::finished_on_load_text(texts),
             QStringLiteral("Score submitted! Waiting for opponent...\nCheck Recent Games later for results."));
}

// The empty strings are the blank lines between blocks, so the tables fix the spacing as well as
// the wording.
void TestBallSortBoard::result_lines_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("texts");

    const QString cheer = QStringLiteral("🌟 Amazing work! 🌟");
    // Both times are present, and your_time wins over the 99 in the game.
    QTest::newRow("win with everything")
        << QByteArray(R"({"completed":true,"result":"win","your_time":12.3,"opponent_time":20,
                          "winnings":18.5,"game":{"my_time":99}})")
        << 7
        << QStringList{QStringLiteral("🏆"), QString(), QStringLiteral("YOU WON!"), QString(),
                       QStringLiteral("Level 7 completed!"), QString(),
                       QStringLiteral("⏱️ Your time: 12.30 s"), QStringLiteral("Opponent: 20.00 s"), QString(),
                       QStringLiteral("+18.50 coins"), QString(), cheer};
    // A timeout is worded as a loss. The null your_time gives way to my_time, 44.126 rounded to
    // 44.13, and the null opponent_time leaves its line out; the winnings are still shown.
    QTest::newRow("loss falls back to the game's time")
        << QByteArray(R"({"completed":true,"result":"timeout","your_time":null,"opponent_time":null,
                          "winnings":5,"game":{"my_time":44.126}})")
        << 1
        << QStringList{QStringLiteral("⏱️"), QString(), QStringLiteral("YOU LOST"), QString(),
                       QStringLiteral("Level 1 completed!"), QString(), QStringLiteral("⏱️ Your time: 44.13 s"),
                       QString(), QStringLiteral("+5.00 coins"), QString(), cheer};
    // Winnings of 0 leave out the coins line together with the blank line that would follow it.
    QTest::newRow("draw without winnings")
        << QByteArray(R"({"completed":true,"result":"draw","your_time":10,"winnings":0})") << 250
        << QStringList{QStringLiteral("🤝"), QString(), QStringLiteral("DRAW - STAKE REFUNDED"), QString(),
                       QStringLiteral("Level 250 completed!"), QString(), QStringLiteral("⏱️ Your time: 10.00 s"),
                       QString(), cheer};
    // Unlike the waiting text, the result keeps its time line when no time is known.
    QTest::newRow("no result reads as a win, no time as zero")
        << QByteArray(R"({"completed":true})") << 7
        << QStringList{QStringLiteral("🏆"), QString(), QStringLiteral("YOU WON!"), QString(),
                       QStringLiteral("Level 7 completed!"), QString(), QStringLiteral("⏱️ Your time: 0.00 s"),
                       QString(), cheer};
}

void TestBallSortBoard::result_lines() {
    QFETCH(QByteArray, reply);
    QFETCH(int, level);
    QFETCH(QStringList, texts);
    const GlobalTranslations english(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const BallSortResult result = BallSortResult::from_reply(QJsonDocument::fromJson(reply).object(), level, english);
    QStringList got;
    // Only the text of each line is compared, not how it is to look.
    for (const ResultLine &line : result.lines(english)) {
        got.append(line.text);
    }
    QCOMPARE(got, texts);
    QCOMPARE(BallSortResult::title(english), QStringLiteral("🎉 VICTORY! 🎉"));
}

void TestBallSortBoard::end_of_game_reads_alike_in_every_language_data() {
    // The rows come from a shared helper and must supply the `locale` column read below.
    add_other_language_rows();
}

// The end of a game is worded in one language only: a player of any
// language reads what an English-speaking player reads.
void TestBallSortBoard::end_of_game_reads_alike_in_every_language() {
    QFETCH(QString, locale);
    const GlobalTranslations english(QString(), QStringLiteral("en_US"));
    const GlobalTranslations other(QString(), locale);
    // If the locale fell back to English, all comparisons below would pass without testing
    // anything.
    QVERIFY(other.current_language() != english.current_language());

    // Each result is put into lines with the same translations it was built with, so both steps
    // are covered for the other language.
    const auto texts_of = [](const BallSortResult &result, const GlobalTranslations &texts) {
        QStringList lines;
        for (const ResultLine &line : result.lines(texts)) {
            lines.append(line.text);
        }
        return lines;
    };
    // The three outcomes have different headlines, and the reply fills in both times and the
    // winnings so that the optional lines are compared too.
    for (const char *outcome : {"win", "draw", "timeout"}) {
        const QJsonObject reply{{QStringLiteral("completed"), true},
                                {QStringLiteral("result"), QLatin1String(outcome)},
                                {QStringLiteral("your_time"), 12.3},
                                {QStringLiteral("opponent_time"), 20},
                                {QStringLiteral("winnings"), 18.5}};
        const BallSortResult in_english = BallSortResult::from_reply(reply, 7, english);
        const BallSortResult in_other = BallSortResult::from_reply(reply, 7, other);
        QCOMPARE(in_other.headline, in_english.headline);
        QCOMPARE(texts_of(in_other, other), texts_of(in_english, english));
    }
    QCOMPARE(BallSortResult::title(other), BallSortResult::title(english));
    const QJsonObject timed{{QStringLiteral("my_time"), 31.456}};
    QCOMPARE(BallSortResult::waiting_text(timed, other), BallSortResult::waiting_text(timed, english));
    QCOMPARE(BallSortResult::finished_on_load_text(other), BallSortResult::finished_on_load_text(english));
    // Asked last, after the texts above were fetched through `other`; a failure prints the keys.
    QVERIFY2(other.unknown_keys().isEmpty(), qPrintable(other.unknown_keys().join(QStringLiteral(", "))));
}

// The Q_OBJECT class is defined in a .cpp, so the moc output is included below; without it the
// class would lack its meta-object.
QTEST_MAIN(TestBallSortBoard)
#include "test_ball_sort_board.moc"
