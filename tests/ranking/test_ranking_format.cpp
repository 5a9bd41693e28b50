/*
 * Checks the text formatting of the ranking screen, first piece by piece and then put together in
 * whole leaderboard rows. The table-driven tests feed amounts, dates, names and percentages to the
 * ranking_format functions; the row tests pass JSON entries to LeaderboardRow and read its texts,
 * tint and colours. Rounding is the delicate part: halves go up as the number is written in
 * decimal, not as it is stored in binary.
 */
#include "core/global_translations.h"
#include "ranking/leaderboard_row.h"
#include "ranking/ranking_format.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestRankingFormat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void coins_data();
    void coins();
    void dates_data();
    void dates();
    void names_data();
    void names();
    void percents_data();
    void percents();
    void rows_data();
    void rows();
    void own_rank_row_without_a_rank();

private:
    // Has to stay above texts_: members are destroyed in reverse order, so the directory is
    // removed only after the translations are gone.
    QTemporaryDir dir_;
    std::unique_ptr<GlobalTranslations> texts_;
};

void TestRankingFormat::initTestCase() {
    texts_ = std::make_unique<GlobalTranslations>(dir_.path(), QStringLiteral("en_US"));
}

void TestRankingFormat::coins_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole below a thousand") << 250.0 << "250";
    QTest::newRow("just below a thousand") << 999.0 << "999";
    // At most two decimals are shown and trailing zeros are dropped, so 12.5 does not become
    // 12.50.
    QTest::newRow("a fraction") << 12.5 << "12.5";
    QTest::newRow("hundredths kept") << 12.25 << "12.25";
    QTest::newRow("a half hundredth rounds up") << 12.345 << "12.35";
    QTest::newRow("below a half hundredth rounds down") << 12.344 << "12.34";
    QTest::newRow("0.005 is a half") << 0.005 << "0.01";
    // The nearest double to 1.005 is slightly smaller, so multiplying by 100 and rounding would
    // give 1.00. The formatter must work from the decimal value.
    QTest::newRow("1.005 is a half although its binary is below") << 1.005 << "1.01";
    QTest::newRow("rounds to a whole number") << 12.999 << "13";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("a thousand") << 1000.0 << "1K";
    QTest::newRow("1,500") << 1500.0 << "1.5K";
    // Rounding comes after the division: 1235 / 1000 = 1.235, a half that goes up to 1.24. The
    // next row, 1.23499, stays below the half and gives 1.23; rounding it to 1.235 first would
    // wrongly lift it to 1.24.
    QTest::newRow("1,235 is a half of 0.01K") << 1235.0 << "1.24K";
    QTest::newRow("1,234.99 rounds down") << 1234.99 << "1.23K";
    // 999.99499K rounds down to 999.99K, so the amount stays in thousands and does not turn into
    // 1000K.
    QTest::newRow("just below a million") << 999'994.99 << "999.99K";
    QTest::newRow("a million") << 1'000'000.0 << "1M";
    QTest::newRow("2,345,678") << 2'345'678.0 << "2.35M";
    QTest::newRow("2,344,999.99 rounds down") << 2'344'999.99 << "2.34M";
    QTest::newRow("2,345,000 is a half") << 2'345'000.0 << "2.35M";
}

void TestRankingFormat::coins() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(ranking_format::_fmt_coins(amount), text);
}

void TestRankingFormat::dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The T becomes a space, the Z goes, and the first 16 characters are kept. This works on the
    // text alone: the hour is not moved to the local time zone.
    QTest::newRow("with milliseconds and Z") << "2025-03-01T18:30:00.000Z" << "2025-03-01 18:30";
    // Seconds are cut off, not rounded, so 18:30:59 stays 18:30.
    QTest::newRow("seconds and Z") << "2025-03-01T18:30:59Z" << "2025-03-01 18:30";
    // Seventeen characters here; dropping the Z leaves exactly 16, the edge at which nothing is
    // cut.
    QTest::newRow("exactly 16 after the changes") << "2025-03-01T18:30Z" << "2025-03-01 18:30";
    QTest::newRow("shorter is shown whole") << "2025-03-01" << "2025-03-01";
    QTest::newRow("empty") << "" << "—";
}

void TestRankingFormat::dates() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ranking_format::_fmt_date(text), shown);
}

void TestRankingFormat::names_data() {
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("name");
    const QString twenty_two = QStringLiteral("abcdefghij@klmnop.test");
    const QString thirty = QStringLiteral("abcdefghijklmnopqr@example.com");
    QTest::newRow("22 characters whole") << QJsonObject{{"email", twenty_two}} << twenty_two;
    // A name longer than 22 characters keeps its first 19 and gains three dots, which makes it
    // exactly 22 again.
    QTest::newRow("23 characters cut") << QJsonObject{{"email", twenty_two + "x"}} << twenty_two.left(19) + "...";
    QTest::newRow("30 characters cut") << QJsonObject{{"email", thirty}} << thirty.left(19) + "...";
    // Each die is one character but two UTF-16 units. Cutting by QString length, as left(19) does
    // in the rows above, would keep nine dice and half of a tenth.
    QTest::newRow("cut by characters, not bytes")
        << QJsonObject{{"email", QStringLiteral("🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲")}}
        << QStringLiteral("🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲🎲...");
    QTest::newRow("phone when no email member") << QJsonObject{{"phone", "+50937000000"}, {"user_id", 4}}
                                                << "+50937000000";
    // The phone number is used only if the email member is absent. A member that is present but
    // null or empty leads straight to the player number.
    QTest::newRow("null email beats a phone") << QJsonObject{{"email", QJsonValue::Null}, {"phone", "+509"}, {"user_id", 4}}
                                              << "Player #4";
    QTest::newRow("empty email") << QJsonObject{{"email", ""}, {"user_id", 12}} << "Player #12";
    // Without a user id the number is replaced by a question mark.
    QTest::newRow("nothing at all") << QJsonObject{} << "Player #?";
}

void TestRankingFormat::names() {
    QFETCH(QJsonObject, entry);
    QFETCH(QString, name);
    QCOMPARE(ranking_format::leader_name(entry, *texts_), name);
}

void TestRankingFormat::percents_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("a third") << 100.0 / 3 << "33.33%";
    // 66.666… goes up to 66.67, by the same two-decimal rule as the coins.
    QTest::newRow("two thirds round up") << 200.0 / 3 << "66.67%";
    QTest::newRow("whole") << 40.0 << "40%";
    QTest::newRow("none") << 0.0 << "0%";
}

void TestRankingFormat::percents() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ranking_format::percent(value), text);
}

void TestRankingFormat::rows_data() {
    QTest::addColumn<int>("rank");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("rank_text");
    QTest::addColumn<int>("tint");
    QTest::addColumn<double>("opacity");
    using Tint = LeaderboardRow::Tint;
    // The tint is held as an int and the opacity is the alpha of the fill. For the first three
    // ranks the player's own row keeps the medal colour and only becomes more opaque, as from 0.25
    // to 0.45 for gold.
    QTest::newRow("gold") << 1 << false << "🥇" << int(Tint::Gold) << 0.25;
    QTest::newRow("gold, own row stronger") << 1 << true << "🥇" << int(Tint::Gold) << 0.45;
    QTest::newRow("silver") << 2 << false << "🥈" << int(Tint::Silver) << 0.22;
    QTest::newRow("bronze, own") << 3 << true << "🥉" << int(Tint::Bronze) << 0.4;
    QTest::newRow("fourth") << 4 << false << "#4" << int(Tint::Navy) << 1.0;
    // Outside the medals the own row is marked by another tint, Blue instead of Navy, and both are
    // fully opaque.
    QTest::newRow("fifteenth, own") << 15 << true << "#15" << int(Tint::Blue) << 1.0;
}

void TestRankingFormat::rows() {
    QFETCH(int, rank);
    QFETCH(bool, own);
    QFETCH(QString, rank_text);
    QFETCH(int, tint);
    QFETCH(double, opacity);
    // User id 7 equals the id passed to from_entry below, which is what makes the row the player's
    // own; 8 makes it someone else's.
    const QJsonObject entry{{"rank", rank},          {"user_id", own ? 7 : 8}, {"email", "al**e@example.com"},
                            {"games_played", 12},    {"wins", 5},             {"tournament_score", 1500},
                            {"prize_coins", 2500.5}, {"prize_pct", 12.345}};
    const LeaderboardRow row = LeaderboardRow::from_entry(entry, 7, *texts_);
    QCOMPARE(row.rank_text, rank_text);
    QCOMPARE(row.medal, rank <= 3);
    QCOMPARE(int(row.tint), tint);
    // QColor stores alpha as an integer, so a value such as 0.45 comes back slightly off and needs
    // a tolerance.
    QVERIFY(qAbs(row.fill().alphaF() - opacity) < 0.001);
    QCOMPARE(row.own, own);
    QCOMPARE(row.name, own ? QStringLiteral("👤 al**e@example.com") : QStringLiteral("al**e@example.com"));
    QCOMPARE(row.border().isValid(), own);
    // Only the own row has a border, and its name takes the same colour. In other rows the border
    // is an invalid colour, which the name colour must not equal.
    QCOMPARE(row.name_colour() == row.border(), own);
    QCOMPARE(row.stats, QStringLiteral("12 games  5W"));
    QCOMPARE(row.score_text, QStringLiteral("1.5K"));
    // 2500.5 is 2.5005K; two decimals give 2.50 and the trailing zero is dropped.
    QCOMPARE(row.prize_text, QStringLiteral("2.5K 🪙"));
    QCOMPARE(row.pct_text, QStringLiteral("12.35%"));
}

void TestRankingFormat::own_rank_row_without_a_rank() {
    // The player has no rank yet: the rank becomes a question mark, the stats gain a note, and the
    // missing prize is shown as 0.
    const LeaderboardRow unranked = LeaderboardRow::own_rank({{"rank", QJsonValue::Null}, {"games_played", 0}, {"wins", 0}}, *texts_);
    QCOMPARE(unranked.rank_text, QStringLiteral("?"));
    QCOMPARE(unranked.stats, QStringLiteral("0 games  0W  • Not in Top 15 yet"));
    QCOMPARE(unranked.prize_text, QStringLiteral("0 🪙"));
    // Rank 0 is treated like null, since real ranks start at 1.
    QCOMPARE(LeaderboardRow::own_rank({{"rank", 0}}, *texts_).rank_text, QStringLiteral("?"));
    // A rank beyond the list is shown as it is, and the row has the border that marks the player's
    // own.
    const LeaderboardRow ranked = LeaderboardRow::own_rank({{"rank", 31}, {"games_played", 3}, {"wins", 1},
                                                            {"tournament_score", 3}}, *texts_);
    QCOMPARE(ranked.rank_text, QStringLiteral("#31"));
    QCOMPARE(ranked.score_text, QStringLiteral("3"));
    QVERIFY(ranked.border().isValid());
}

QTEST_GUILESS_MAIN(TestRankingFormat)
#include "test_ranking_format.moc"
