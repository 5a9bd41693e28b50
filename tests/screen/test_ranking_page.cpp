/*
 * Opens the tournament ranking screen in a whole app fixture against a fake HTTP service and
 * checks what a player reads there and where it sits. entry() and reply() build the JSON body,
 * open_with() signs the player in, sets the answer and opens the screen, and the tests then poll
 * until the widgets made from that answer appear. Widgets and text lines are found by name, so
 * renaming one in the screen breaks the tests here. The tests share only the constants and helpers
 * at the top, and board data is copied before it is changed.
 */
#include "screen/ranking_page.h"

#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/layout_check.h"
#include "support/other_languages.h"
#include "support/screen_pictures.h"
#include "support/shown_texts.h"

#include <QJsonArray>
#include <QLabel>
#include <QtTest>

// The data tables below hold FakeReply values, and QtTest stores its columns by meta type, so the
// type has to be known to Qt.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/rankingPage");
// The path alone, as a route needs it; the request itself also carries a query, which
// asks_for_the_ball_sort_pool() compares in full.
const QByteArray POOL = "/api/v1/pools/active-pool";
// A row is the player's own when its user_id equals this. BOARD uses 3 to 6 and the added
// strangers 8 and 9, so a test has an own row only if it appends one with ME.
constexpr qint64 ME = 7;

// Games and wins are derived from the rank: rank 1 gives 9 games and 7 wins, rank 6 gives 4 and 2.
// Above rank 8 the wins would turn negative.
QJsonObject entry(int rank, qint64 user_id, const QString &email, double score, double prize, double pct) {
    return {{"rank", rank},   {"user_id", user_id},        {"email", email},       {"games_played", 10 - rank},
            {"wins", 8 - rank}, {"tournament_score", score}, {"prize_coins", prize}, {"prize_pct", pct}};
}

// Without a second argument my_rank is sent as JSON null, not left out. The pool is fixed, and the
// header checks depend on it: 1500 is expected as "1.5K", and the end time is cut to the minute.
QJsonObject reply(const QJsonArray &board, const QJsonValue &my_rank = QJsonValue::Null) {
    return {{"success", true},
            {"pool", QJsonObject{{"name", "Demo Cup"}, {"status", "active"}, {"end_time", "2027-01-06T07:21:14Z"},
                                 {"prize_pool_total", 1500}}},
            {"leaderboard", board},
            {"my_rank", my_rank}};
}

// Finds the table's rows only: the player's row below the table has the name own_rank_row and is
// not counted. The tests read the list in rank order, so index 3 is rank 4.
QList<QWidget *> rows(QWidget *screen) { return screen->findChildren<QWidget *>(QStringLiteral("leaderboard_row")); }

// Zero-width spaces show nothing but allow a line break. They are removed so that expected texts
// can be written as a reader sees them. The root may also be a single row, which limits the search
// to that row.
QString text_of(QWidget *screen, const char *name) {
    return text_named(screen, QString::fromLatin1(name)).remove(QChar(0x200B));
}

// Sign-in and route come before the opening, because the screen sends its request when it opens.
// This waits for the request, not for the answer to be laid out, so callers still poll with QTRY_.
// A null result means that the screen did not open or sent nothing.
QWidget *open_with(AppFixture &f, const FakeReply &answer) {
    f.sign_in(QJsonObject{{"id", ME}});
    f.service.route("GET", POOL, answer);
    QWidget *screen = f.open(SCREEN);
    if (screen && !f.service.wait_for_requests(1))
        return nullptr;
    return screen;
}

// Ranks 1 to 4 in order, none of them the player's. Each prize is its percentage of the 1500 in
// reply(): 40 % is 600, 25 % is 375, 15 % is 225 and 8 % is 120.
const QJsonArray BOARD{entry(1, 3, "al**e@example.com", 21, 600, 40), entry(2, 4, "bo**b@example.com", 18, 375, 25),
                       entry(3, 5, "ca**l@example.com", 12, 225, 15), entry(4, 6, "da**d@example.com", 9, 120, 8)};
}  // namespace

class TestRankingPage : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and sends QStandardPaths to Qt's test locations, so the user's
    // own files are left alone. It has to happen before the first fixture is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void asks_for_the_ball_sort_pool();
    void no_tournament_data();
    void no_tournament();
    void own_row_is_highlighted_and_not_repeated();
    void own_rank_row_below_the_table();
    void empty_board_has_no_own_rank_row();
    void columns_line_up_data();
    void columns_line_up();
    void names_break_only_between_words_data();
    void names_break_only_between_words();
    void texts_read_alike_in_every_language_data();
    void texts_read_alike_in_every_language();
    void pictures_data();
    void pictures();
};

void TestRankingPage::asks_for_the_ball_sort_pool() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in(QJsonObject{{"id", ME}});
    // A held answer keeps the screen in its loading state, so the texts below can be compared
    // without racing the reply.
    f.service.route("GET", POOL, FakeReply::held());
    QWidget *screen = f.open(SCREEN);
    QVERIFY(screen);
    QVERIFY(f.service.wait_for_requests(1));
    QCOMPARE(f.service.log().first().target, QByteArray("/api/v1/pools/active-pool?rulo_id=2"));
    QCOMPARE(text_of(screen, "contest_line"), QStringLiteral("⏳ Loading tournament..."));
    QCOMPARE(text_of(screen, "title"), QStringLiteral("🏆 Tournament"));
    QVERIFY(text_of(screen, "prize_pool_line").isEmpty());
}

// Three ways to end up without a tournament: a good answer whose pool is null, a refusal, whose
// status code appears in the text, and a body that cannot be parsed, which gets a text without a
// code.
void TestRankingPage::no_tournament_data() {
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("pool null") << FakeReply::json(QJsonObject{{"success", true}, {"pool", QJsonValue::Null}})
                               << "🎯 No active tournament right now.\nCheck back soon!";
    QTest::newRow("refused") << FakeReply::json(QJsonObject{{"success", false}}, 503)
                             << "❌ Failed to load tournament (code 503)";
    QTest::newRow("not JSON") << FakeReply::text("<html>") << "❌ Server error";
}

void TestRankingPage::no_tournament() {
    QFETCH(FakeReply, answer);
    QFETCH(QString, text);
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with(f, answer);
    QVERIFY(screen);
    // The line first reads as loading, so its change marks the moment the answer was handled; the
    // checks after it need no polling. The same text must stand in the header line and in the
    // body.
    QTRY_COMPARE(text_of(screen, "contest_line"), text);
    QCOMPARE(text_of(screen, "no_tournament"), text);
    QVERIFY(text_of(screen, "prize_pool_line").isEmpty());
    QCOMPARE(rows(screen).size(), 0);
}

void TestRankingPage::own_row_is_highlighted_and_not_repeated() {
    AppFixture f;
    QVERIFY(f.ok());
    QJsonArray board = BOARD;
    // The player is on the board at rank 5 and my_rank says so as well. The position must then
    // show once, as a marked row in the table, with no separator or extra row below.
    board.append(entry(5, ME, "me@example.com", 6, 75, 5));
    QWidget *screen = open_with(f, FakeReply::json(reply(board, QJsonObject{{"rank", 5}})));
    QVERIFY(screen);
    QTRY_COMPARE(rows(screen).size(), 5);
    QCOMPARE(text_of(screen, "title"), QStringLiteral("🏆 Demo Cup 🏆"));
    QCOMPARE(text_of(screen, "contest_line"), QStringLiteral("🟢 ACTIVE  •  📅 Ends: 2027-01-06 07:21"));
    QCOMPARE(text_of(screen, "prize_pool_line"), QStringLiteral("💰 PRIZE POOL: 1.5K 🪙"));
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("column_header")));
    const QList<QWidget *> shown = rows(screen);
    // Only the last of the five rows, the one appended with ME, may carry the "own" property.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(shown[i]->property("own").toBool(), i == 4);
    QCOMPARE(text_of(shown[4], "row_name"), QStringLiteral("👤 me@example.com"));
    QCOMPARE(text_of(shown[0], "row_rank"), QStringLiteral("🥇"));
    QCOMPARE(text_of(shown[3], "row_rank"), QStringLiteral("#4"));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("own_rank_row")));
    QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("separator_text")));
}

void TestRankingPage::own_rank_row_below_the_table() {
    AppFixture f;
    QVERIFY(f.ok());
    // Nobody on this board is the player, and my_rank has a null rank. The row below the table
    // then shows "?" for the rank, and "You", since my_rank brings no address.
    QWidget *screen = open_with(f, FakeReply::json(reply(BOARD, QJsonObject{{"rank", QJsonValue::Null},
                                                                           {"games_played", 0}, {"wins", 0}})));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("own_rank_row")));
    QWidget *own = screen->findChild<QWidget *>(QStringLiteral("own_rank_row"));
    QCOMPARE(text_of(own, "row_rank"), QStringLiteral("?"));
    QCOMPARE(text_of(own, "row_name"), QStringLiteral("👤 You"));
    QCOMPARE(text_of(own, "row_stats"), QStringLiteral("0 games  0W  • Not in Top 15 yet"));
    QCOMPARE(text_of(screen, "separator_text"), QStringLiteral("─── Your position ───"));
    for (QWidget *row : rows(screen))
        QVERIFY(!row->property("own").toBool());
}

void TestRankingPage::empty_board_has_no_own_rank_row() {
    AppFixture f;
    QVERIFY(f.ok());
    // A rank is sent although the board is empty. Without rows there is neither a heading nor an
    // own position, while the prize line stays because the pool exists.
    QWidget *screen = open_with(f, FakeReply::json(reply({}, QJsonObject{{"rank", 3}})));
    QVERIFY(screen);
    // Polling for this text first gives the checks below their meaning: before the answer arrives,
    // the heading and the own row are missing anyway.
    QTRY_COMPARE(text_of(screen, "empty_board"), QStringLiteral("No games played yet.\nBe the first to play!"));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("column_header")));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("own_rank_row")));
    QCOMPARE(text_of(screen, "prize_pool_line"), QStringLiteral("💰 PRIZE POOL: 1.5K 🪙"));
}

// The widths are half, equal to and one and a half times the 720 of the drawn size, so the columns
// are tried both scaled down and scaled up.
void TestRankingPage::columns_line_up_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("small phone") << QSize(360, 640);
    QTest::newRow("drawn size") << QSize(720, 1280);
    QTest::newRow("large phone") << QSize(1080, 2400);
}

// The header's columns and every row's (the own-rank row's too) share
// their left edges and widths, whatever the size.
void TestRankingPage::columns_line_up() {
    QFETCH(QSize, size);
    AppFixture f;
    QVERIFY(f.ok());
    // The window gets its size and is exposed before the screen opens, so that the boxes measured
    // later belong to a real layout at that size.
    f.window->resize(size);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QJsonArray board = BOARD;
    // A long address and seven-digit numbers beside the short values of BOARD: a column sized by
    // its own content would differ from row to row and be caught.
    board.append(entry(5, 8, "averyveryverylongname@example.com", 2345678, 1234567, 33.333));
    QWidget *screen = open_with(f, FakeReply::json(reply(board, QJsonObject{{"rank", 231}, {"games_played", 2},
                                                                           {"wins", 0}, {"tournament_score", 1}})));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("own_rank_row")));
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("own_rank_row"))->isVisible());
    // Where each line named so sits: the box of its column, on the screen.
    const auto columns_of = [screen](const char *name) {
        QList<QRect> boxes;
        for (const CardRow *card : screen->findChildren<CardRow *>()) {
            // A card without a line of that name adds no box, so the length of the list tells how
            // many cards have one.
            if (const std::optional<CardRow::Text> line = card->text_named(QString::fromLatin1(name))) {
                // Each column box is in its card's own coordinates; mapped to the screen, boxes
                // from different cards can be compared.
                boxes.append(QRect(card->mapTo(screen, line->column.topLeft()), line->column.size()));
            }
        }
        return boxes;
    };
    const QList<QPair<const char *, const char *>> columns{
        {"header_rank", "row_rank"}, {"header_player", "row_name"}, {"header_score", "row_score"},
        {"header_prize", "row_prize"}};
    for (const auto &[heading, cell] : columns) {
        const QList<QRect> heads = columns_of(heading);
        QCOMPARE(heads.size(), 1);
        const QRect head = heads.first();
        const QList<QRect> cells = columns_of(cell);
        // Five table rows and the own-rank row make six cells. Without this count, the loop below
        // would pass on an empty list.
        QCOMPARE(cells.size(), board.size() + 1);
        for (const QRect &own : cells) {
            QVERIFY2(own.left() == head.left() && own.width() == head.width(),
                     qPrintable(QStringLiteral("%1 at %2+%3, its heading at %4+%5")
                                    .arg(QLatin1String(cell))
                                    .arg(own.left())
                                    .arg(own.width())
                                    .arg(head.left())
                                    .arg(head.width())));
        }
    }
}

void TestRankingPage::names_break_only_between_words_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("own_is_thirty");  // the player's own address: of 30 characters, or of 22
    // Four languages, two sizes and two address lengths make 16 rows. The first pair names its
    // type because the list's element type is deduced from it.
    for (const auto &[language, locale] :
         {std::pair{"English", "en_US"}, {"Creole", "ht_HT"}, {"French", "fr_FR"}, {"Spanish", "es_ES"}}) {
        for (const QSize size : {QSize(360, 640), QSize(412, 915)}) {
            for (const bool thirty : {false, true}) {
                QTest::addRow("%s @%dx%d, own address of %d", language, size.width(), size.height(), thirty ? 30 : 22)
                    << QString::fromLatin1(locale) << size << thirty;
            }
        }
    }
}

// Names of the longest lengths shown (an address of 30 characters, cut to
// 19 and "...", one of exactly 22, and both on the player's own row) show
// whole: on one line, or broken only where a reader breaks them, never
// inside a word, and without a word running out of its room.
void TestRankingPage::names_break_only_between_words() {
    QFETCH(QString, locale);
    QFETCH(QSize, size);
    QFETCH(bool, own_is_thirty);
    AppFixture f(locale);
    QVERIFY(f.ok());
    f.window->resize(size);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QString thirty = QStringLiteral("averyveryverylongname@mail.com");
    const QString twenty_two = QStringLiteral("averylongname@mail.com");
    // These two guard the test's premise: the cases sit at exact lengths, so an edit to either
    // address has to keep its count.
    QCOMPARE(thirty.size(), 30);
    QCOMPARE(twenty_two.size(), 22);
    const QJsonArray board{entry(1, 3, thirty, 2345678, 1234567, 33.333), entry(2, 4, twenty_two, 21, 600, 40),
                           entry(3, ME, own_is_thirty ? thirty : twenty_two, 18, 375, 25), entry(4, 6, "+15551234567", 9, 120, 8),
                           entry(5, 9, thirty, 6, 75, 5)};
    QWidget *screen = open_with(f, FakeReply::json(reply(board)));
    QVERIFY(screen);
    QTRY_COMPARE(rows(screen).size(), 5);
    // The screen carries a graphics effect during its entrance, so the layout is checked only
    // after the effect is gone.
    QTRY_VERIFY(!screen->graphicsEffect());
    const QList<QWidget *> shown = rows(screen);
    // 19 characters and three dots make 22, as long as the address in the next row, which is shown
    // uncut. The mark before the player's own name comes on top of that length.
    QCOMPARE(text_of(shown[0], "row_name"), QStringLiteral("averyveryverylongna..."));
    QCOMPARE(text_of(shown[1], "row_name"), twenty_two);
    QCOMPARE(text_of(shown[2], "row_name"),
             QStringLiteral("👤 ") + (own_is_thirty ? QStringLiteral("averyveryverylongna...") : twenty_two));
    // Every row on display, so the check sees each of them.
    for (QWidget *row : shown) {
        QTRY_VERIFY(!row->visibleRegion().isEmpty());
    }
    const QStringList faults = LayoutCheck{0, 14, {}}.faults(f.window.get(), screen);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestRankingPage::texts_read_alike_in_every_language_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<QString>("last");  // the widget shown once the reply is laid out
    QJsonArray board = BOARD;
    // A player without an address is named by number.
    board.append(QJsonObject{{"rank", 5}, {"user_id", 8}, {"games_played", 1}, {"wins", 0}, {"prize_pct", 1}});
    const FakeReply below = FakeReply::json(reply(board, QJsonObject{{"rank", 21}, {"games_played", 2}, {"wins", 0}}));
    // This pool has a name but no status, end time or prize total, and my_rank is absent, so the
    // header is built from missing values.
    const FakeReply scheduled = FakeReply::json(QJsonObject{
        {"success", true}, {"pool", QJsonObject{{"name", "Cup"}}}, {"leaderboard", QJsonArray{}}});
    const FakeReply refused = FakeReply::json(QJsonObject{{"success", false}}, 503);
    for (const auto &[language, locale] : {std::pair{"Creole", "ht_HT"}, {"French", "fr_FR"}, {"Spanish", "es_ES"}}) {
        QTest::addRow("%s, own position below the table", language)
            << QString::fromLatin1(locale) << below << QStringLiteral("own_rank_row");
        QTest::addRow("%s, scheduled with an empty board", language)
            << QString::fromLatin1(locale) << scheduled << QStringLiteral("empty_board");
        QTest::addRow("%s, refused", language) << QString::fromLatin1(locale) << refused << QStringLiteral("no_tournament");
    }
}

// The ranking is worded in English only, but for the back button and the
// words of the header lines that come from the shared table: the header
// lines around those words, the table, its headings, the own position and
// every no-tournament text read the same in any language.
void TestRankingPage::texts_read_alike_in_every_language() {
    QFETCH(QString, locale);
    QFETCH(FakeReply, answer);
    QFETCH(QString, last);
    check_reads_alike(
        locale,
        [&](AppFixture &f) {
            QWidget *screen = open_with(f, answer);
            if (!screen || !QTest::qWaitFor([&] { return screen->findChild<QWidget *>(last) != nullptr; }, 20000)) {
                return QStringList{QStringLiteral("not shown")};
            }
            QStringList seen = shown_texts(screen, {QStringLiteral("back_button")});
            // The shared words stand as their keys, so what is left is the
            // screen's own.
            for (QString &line : seen) {
                for (const char *key : {"tournament", "ends", "prize_pool"}) {
                    // Whatever the language calls a key is replaced by the key in angle brackets,
                    // such as <ends>. Two languages then differ only if the screen's own words do.
                    const QString shared = f.translations->t(QString::fromLatin1(key));
                    line.replace(shared, QLatin1Char('<') + QLatin1String(key) + QLatin1Char('>'));
                }
            }
            return seen;
        },
        0);
}

void TestRankingPage::pictures_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name");
    QTest::newRow("small phone") << QSize(360, 640) << "ranking_page_360.png";
    QTest::newRow("common phone") << QSize(412, 915) << "ranking_page.png";
}

void TestRankingPage::pictures() {
    QFETCH(QSize, size);
    QFETCH(QString, name);
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(size);
    QJsonArray board = BOARD;
    board.append(entry(5, 8, "averyveryverylongname@example.com", 6, 75, 5));
    board.append(entry(6, 9, "ed**n@example.com", 3, 60, 4));
    QWidget *screen = open_with(f, FakeReply::json(reply(board, QJsonObject{{"rank", 21}, {"games_played", 2},
                                                                           {"wins", 0}, {"tournament_score", 1}})));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("own_rank_row")));
    f.window->show();
    QTRY_VERIFY(!screen->graphicsEffect());
    const QImage image = f.window->grab().toImage();
    // The grabbed image is measured in device pixels, so this equals the window size only at a
    // pixel ratio of 1.
    QCOMPARE(image.size(), size);
    keep_screen_picture(image, name);
}

// Makes main() with the application object and runs the class. The moc output is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestRankingPage)
#include "test_ranking_page.moc"
