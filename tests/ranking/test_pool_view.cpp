/*
 * Checks how PoolView::from_reply turns the server's answer about the current tournament into the
 * texts and rows of a screen. The helpers build reply bodies in memory, so there is no network
 * involved; each test passes a status, a body, the player's id and the translations, then reads
 * the fields of the view. The cases go from replies with no tournament to show, through the header
 * lines, to the leaderboard and the rule for the extra row with the player's own rank.
 */
#include "core/global_translations.h"
#include "ranking/pool_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Id of the player looking at the screen. Entries made with another id count as other players.
constexpr qint64 ME = 7;

// Body of a successful answer. The pool is a QJsonValue, not an object, so that a test can also
// send null; my_rank is null unless given.
QByteArray reply(const QJsonValue &pool, const QJsonArray &leaderboard = {},
                 const QJsonValue &my_rank = QJsonValue::Null) {
    return QJsonDocument(QJsonObject{{"success", true}, {"pool", pool}, {"leaderboard", leaderboard}, {"my_rank", my_rank}})
        .toJson();
}

QJsonObject entry(int rank, qint64 user_id) {
    return {{"rank", rank}, {"user_id", user_id}, {"email", QStringLiteral("p%1@x.test").arg(user_id)},
            {"games_played", 3}, {"wins", 2}, {"tournament_score", 7}, {"prize_coins", 10}, {"prize_pct", 40}};
}

const QJsonObject POOL{{"name", "Spring Cup"}, {"status", "active"}, {"end_time", "2025-03-01T18:30:00.000Z"},
                       {"prize_pool_total", 1500}};
}  // namespace

class TestPoolView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void no_tournament_texts_data();
    void no_tournament_texts();
    void header_lines_data();
    void header_lines();
    void empty_leaderboard_has_no_own_rank_row();
    void own_rank_row_only_when_not_listed_data();
    void own_rank_row_only_when_not_listed();

private:
    // Declared before texts_ and so destroyed after it: the directory outlives the translations
    // that were given its path.
    QTemporaryDir dir_;
    std::unique_ptr<GlobalTranslations> texts_;
};

// Every test dereferences texts_, so it has to exist before the first one runs. The fixed en_US
// locale goes with the English texts expected below.
void TestPoolView::initTestCase() { texts_ = std::make_unique<GlobalTranslations>(dir_.path(), QStringLiteral("en_US")); }

void TestPoolView::no_tournament_texts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // The body is a perfectly good tournament, so this row shows that the status is judged before
    // the body.
    QTest::newRow("refused") << 500 << reply(POOL) << "❌ Failed to load tournament (code 500)";
    QTest::newRow("no answer") << 0 << QByteArray() << "❌ Failed to load tournament (code 0)";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "❌ Server error";
    // A pool is present here too, but success false outweighs it.
    QTest::newRow("success false") << 200 << QByteArray(R"({"success": false, "pool": {"name": "x"}})") << "❌ Server error";
    const QString none = QStringLiteral("🎯 No active tournament right now.\nCheck back soon!");
    // Null, an empty object and a missing member all mean that no tournament is running. That is a
    // normal answer with its own text, not a server error.
    QTest::newRow("pool null") << 200 << reply(QJsonValue::Null) << none;
    QTest::newRow("pool empty") << 200 << reply(QJsonObject{}) << none;
    QTest::newRow("pool absent") << 200 << QByteArray(R"({"success": true})") << none;
}

void TestPoolView::no_tournament_texts() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    const PoolView view = PoolView::from_reply(status, body, ME, *texts_);
    QCOMPARE(view.no_tournament, text);
    // The prize line and the rows must stay empty when a message stands in for the tournament.
    QVERIFY(view.prize_line.isEmpty());
    QVERIFY(view.rows.empty());
}

void TestPoolView::header_lines_data() {
    QTest::addColumn<QJsonObject>("pool");
    QTest::addColumn<QString>("contest");
    QTest::addColumn<bool>("green");
    QTest::addColumn<QString>("prize");
    // The status is shown in capitals, the end time is cut to the minute, and the total of 1500 is
    // shortened to 1.5K.
    QTest::newRow("active") << POOL << "🟢 ACTIVE  •  📅 Ends: 2025-03-01 18:30" << true << "💰 PRIZE POOL: 1.5K 🪙";
    // Defaults for missing members: SCHEDULED, a dash for the end time, and a prize of 0.
    QTest::newRow("no status, no end, no prize") << QJsonObject{{"name", "Cup"}}
                                                 << "🟡 SCHEDULED  •  📅 Ends: —" << false << "💰 PRIZE POOL: 0 🪙";
    QTest::newRow("finished") << QJsonObject{{"name", "Cup"}, {"status", "finished"}, {"prize_pool_total", 999}}
                              << "🟡 FINISHED  •  📅 Ends: —" << false << "💰 PRIZE POOL: 999 🪙";
}

void TestPoolView::header_lines() {
    QFETCH(QJsonObject, pool);
    QFETCH(QString, contest);
    QFETCH(bool, green);
    QFETCH(QString, prize);
    // One entry of another player keeps the leaderboard from being empty, so the header is tested
    // beside an ordinary list.
    const PoolView view = PoolView::from_reply(200, reply(pool, {entry(1, 3)}), ME, *texts_);
    QVERIFY(view.no_tournament.isEmpty());
    QCOMPARE(view.title, QStringLiteral("🏆 ") + pool["name"].toString() + QStringLiteral(" 🏆"));
    QCOMPARE(view.contest_line, contest);
    // Compares the green and red channels instead of an exact shade, so the palette can change as
    // long as an active tournament looks greener than red and the others do not.
    QCOMPARE(view.contest_colour.green() > view.contest_colour.red(), green);
    QCOMPARE(view.prize_line, prize);
}

void TestPoolView::empty_leaderboard_has_no_own_rank_row() {
    // my_rank holds a rank on purpose: an empty leaderboard must suppress the own-rank row even
    // then, while the prize line is still filled in.
    const PoolView view = PoolView::from_reply(200, reply(POOL, {}, QJsonObject{{"rank", 4}}), ME, *texts_);
    QCOMPARE(view.empty_board, QStringLiteral("No games played yet.\nBe the first to play!"));
    QVERIFY(view.rows.empty());
    QVERIFY(!view.own_rank_follows);
    QCOMPARE(view.prize_line, QStringLiteral("💰 PRIZE POOL: 1.5K 🪙"));
}

void TestPoolView::own_rank_row_only_when_not_listed_data() {
    QTest::addColumn<QJsonArray>("board");
    QTest::addColumn<QJsonValue>("my_rank");
    QTest::addColumn<bool>("follows");
    QTest::addColumn<int>("own_row");  // index of the highlighted row, -1 for none
    const QJsonObject ranked{{"rank", 3}, {"wins", 1}, {"games_played", 2}, {"tournament_score", 3}};
    // The player is the second entry, so row index 1 is highlighted and my_rank is ignored.
    QTest::newRow("listed: no own-rank row whatever my_rank holds")
        << QJsonArray{entry(1, 3), entry(2, ME)} << QJsonValue(ranked) << false << 1;
    QTest::newRow("not listed, ranked") << QJsonArray{entry(1, 3), entry(2, 4)} << QJsonValue(ranked) << true << -1;
    QTest::newRow("not listed, my_rank null") << QJsonArray{entry(1, 3)} << QJsonValue() << false << -1;
}

void TestPoolView::own_rank_row_only_when_not_listed() {
    QFETCH(QJsonArray, board);
    QFETCH(QJsonValue, my_rank);
    QFETCH(bool, follows);
    QFETCH(int, own_row);
    const PoolView view = PoolView::from_reply(200, reply(POOL, board, my_rank), ME, *texts_);
    QCOMPARE(view.rows.size(), size_t(board.size()));
    QCOMPARE(view.own_rank_follows, follows);
    // With own_row at -1 no index matches, so every row must be unmarked.
    for (size_t i = 0; i < view.rows.size(); ++i)
        QCOMPARE(view.rows[i].own, int(i) == own_row);
    // The own rank is filled from my_rank, whose rank is 3 in the table; it is read only in the
    // cases that show it.
    if (follows)
        QCOMPARE(view.own_rank.rank_text, QStringLiteral("#3"));
}

// A QCoreApplication is enough: the view holds plain values such as strings and colours, and no
// widget is made.
QTEST_GUILESS_MAIN(TestPoolView)
#include "test_pool_view.moc"
