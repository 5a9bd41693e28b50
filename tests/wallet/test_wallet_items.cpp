/*
 * Turns small JSON records into history and withdrawal items and compares the display values they
 * hold (icon, texts, inks, tone, dates, cancel flag) with the ones expected in English. Qt Test
 * runs initTestCase first; it builds the translations the item tests share, and without it they
 * would follow a null pointer. A slot ending in _data fills a table, and the slot of the same name
 * without that ending runs once per row, fetching the columns by name. The last test needs no
 * record and looks at the palette itself.
 */
#include "core/global_translations.h"
#include "wallet/history_item.h"
#include "wallet/wallet_ink.h"
#include "wallet/withdrawal_item.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using wallet_ink::Ink;
using wallet_ink::Tone;

class TestWalletItems : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void history_signs_and_colours_data();
    void history_signs_and_colours();
    void history_dates_data();
    void history_dates();
    void history_statuses_data();
    void history_statuses();
    void withdrawal_statuses_data();
    void withdrawal_statuses();
    void withdrawal_lines();
    void meaningful_colours_differ();

private:
    // Declared before the translations that are given its path, so it is destroyed after them and
    // the directory outlives its user.
    QTemporaryDir dir_;
    std::unique_ptr<GlobalTranslations> texts_;
};

void TestWalletItems::initTestCase() {
    texts_ = std::make_unique<GlobalTranslations>(dir_.path(), QStringLiteral("en_US"));
}

void TestWalletItems::history_signs_and_colours_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    // Ink and Tone travel through the tables as plain numbers, so a failed comparison can print
    // both values.
    QTest::addColumn<int>("ink");
    QTest::addColumn<int>("tone");
    // The type decides the sign here: the record holds a positive 50.0 and the text still reads
    // -50.0, in red.
    QTest::newRow("withdrawal of 50 shows minus") << "withdraw" << 50.0 << "↓" << "-50.0 coins" << int(Ink::Red) << int(Tone::Withdraw);
    QTest::newRow("game gain") << "game" << 20.0 << "▶" << "+20.0 coins" << int(Ink::Green) << int(Tone::GameGain);
    QTest::newRow("game loss") << "game" << -10.0 << "▶" << "-10.0 coins" << int(Ink::Red) << int(Tone::GameLoss);
    // Only an amount above zero is a gain. Zero takes the loss colours, but its text has neither
    // plus nor minus.
    QTest::newRow("game of 0 is red on red") << "game" << 0.0 << "▶" << "0.0 coins" << int(Ink::Red) << int(Tone::GameLoss);
    QTest::newRow("deposit") << "deposit" << 15.5 << "↑" << "+15.5 coins" << int(Ink::Green) << int(Tone::Deposit);
    // A type without a look of its own gets no icon and the tone Other, while text and ink follow
    // the sign: 12.5 is green with a plus, -3.0 red with a minus.
    QTest::newRow("other type keeps its sign") << "cancellation" << 12.5 << "" << "+12.5 coins" << int(Ink::Green) << int(Tone::Other);
    QTest::newRow("other type, negative") << "transfer_out" << -3.0 << "" << "-3.0 coins" << int(Ink::Red) << int(Tone::Other);
}

void TestWalletItems::history_signs_and_colours() {
    QFETCH(QString, type);
    QFETCH(double, amount);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(int, ink);
    QFETCH(int, tone);
    const HistoryItem item = HistoryItem::from_record(
        {{"type", type}, {"amount", amount}, {"description", "Said plainly"}, {"created_at", "2024-05-01T10:00:00Z"}},
        *texts_);
    QCOMPARE(item.icon, icon);
    QCOMPARE(item.amount_text, text);
    QCOMPARE(int(item.amount_ink), ink);
    QCOMPARE(int(item.tone), tone);
    QCOMPARE(item.description, QStringLiteral("Said plainly"));
}

void TestWalletItems::history_dates_data() {
    QTest::addColumn<QJsonValue>("created_at");
    QTest::addColumn<QString>("date");
    QTest::newRow("with T") << QJsonValue("2024-05-01T10:00:00Z") << "2024-05-01";
    QTest::newRow("without T shown whole") << QJsonValue("2024-05-01 10:00") << "2024-05-01 10:00";
    QTest::newRow("empty") << QJsonValue("") << "";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
}

void TestWalletItems::history_dates() {
    QFETCH(QJsonValue, created_at);
    QFETCH(QString, date);
    QJsonObject record{{"type", "game"}, {"amount", 1}};
    // The undefined row leaves the key out, so that a record without a date is tried as well as
    // one whose date is an empty string.
    if (!created_at.isUndefined())
        record.insert("created_at", created_at);
    QCOMPARE(HistoryItem::from_record(record, *texts_).date, date);
}

void TestWalletItems::history_statuses_data() {
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ink");
    QTest::newRow("completed") << QJsonValue("completed") << "✅ Completed" << int(Ink::Green);
    // Pending is amber in the history but yellow in the withdrawal list, so the two tables must
    // not be merged.
    QTest::newRow("pending deposit is amber") << QJsonValue("pending") << "⌛ Pending" << int(Ink::Amber);
    QTest::newRow("cancelled") << QJsonValue("cancelled") << "❌ Cancelled" << int(Ink::Red);
    QTest::newRow("failed") << QJsonValue("failed") << "❌ Failed" << int(Ink::Red);
    // An unknown status is not shown raw: the text stays empty and the ink is None, just as for an
    // empty or absent one.
    QTest::newRow("another word") << QJsonValue("on_hold") << "" << int(Ink::None);
    QTest::newRow("empty") << QJsonValue("") << "" << int(Ink::None);
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "" << int(Ink::None);
}

void TestWalletItems::history_statuses() {
    QFETCH(QJsonValue, status);
    QFETCH(QString, text);
    QFETCH(int, ink);
    QJsonObject record{{"type", "deposit"}, {"amount", 10}};
    if (!status.isUndefined())
        record.insert("status", status);
    const HistoryItem item = HistoryItem::from_record(record, *texts_);
    QCOMPARE(item.status_text, text);
    QCOMPARE(int(item.status_ink), ink);
}

void TestWalletItems::withdrawal_statuses_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ink");
    QTest::addColumn<bool>("cancel");
    // Pending is the one status in this table that may still be cancelled; an unknown word must
    // not offer it.
    QTest::newRow("pending cancels") << "pending" << "⌛ Pending" << int(Ink::Yellow) << true;
    QTest::newRow("completed") << "completed" << "✅ Completed" << int(Ink::Green) << false;
    QTest::newRow("cancelled") << "cancelled" << "❌ Cancelled" << int(Ink::Red) << false;
    QTest::newRow("another word: nothing, no cancel") << "processing" << "" << int(Ink::None) << false;
}

void TestWalletItems::withdrawal_statuses() {
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(int, ink);
    QFETCH(bool, cancel);
    const WithdrawalItem item = WithdrawalItem::from_record({{"id", 9}, {"status", status}}, *texts_);
    QCOMPARE(item.status_text, text);
    QCOMPARE(int(item.status_ink), ink);
    QCOMPARE(item.can_cancel, cancel);
}

void TestWalletItems::withdrawal_lines() {
    const WithdrawalItem item = WithdrawalItem::from_record(
        {{"id", 12}, {"method_name", "mobile_wallet"}, {"amount", 12.5}, {"phone_number", "+50937001111"},
         {"created_at", "2026-12-30T07:21:14Z"}, {"status", "pending"}},
        *texts_);
    QCOMPARE(item.id, qint64{12});
    // The method name is put in capitals and its underscore stays. The amount below carries no
    // plus sign, unlike a gain in the history.
    QCOMPARE(item.method_line, QStringLiteral("📱 MOBILE_WALLET"));
    QCOMPARE(item.amount_text, QStringLiteral("12.5 coins"));
    QCOMPARE(item.phone_line, QStringLiteral("📞 +50937001111"));
    QCOMPARE(item.date_line, QStringLiteral("🗓 2026-12-30"));
    // A date shorter than a full day is kept whole, and a record without one still gives the icon
    // and its blank.
    QCOMPARE(WithdrawalItem::from_record({{"created_at", "2026"}}, *texts_).date_line, QStringLiteral("🗓 2026"));
    QCOMPARE(WithdrawalItem::from_record({}, *texts_).date_line, QStringLiteral("🗓 "));
}

void TestWalletItems::meaningful_colours_differ() {
    // Each meaning has a colour of its own, or the player could not tell
    // them apart.
    QSet<QRgb> inks;
    // A set drops duplicates, so four entries prove four different inks. The comparison ignores
    // alpha: two colours that differ only in transparency would count as one.
    for (const Ink ink : {Ink::Green, Ink::Red, Ink::Amber, Ink::Yellow})
        inks.insert(wallet_ink::colour(ink).rgb());
    QCOMPARE(inks.size(), 4);
    QSet<QRgb> tones;
    for (const Tone tone : {Tone::GameGain, Tone::GameLoss, Tone::Deposit, Tone::Withdraw, Tone::Other})
        tones.insert(wallet_ink::background(tone).rgb());
    QCOMPARE(tones.size(), 5);
    // None is left out of the set above because it stands for no colour, which is told by isValid
    // and not by an RGB value.
    QVERIFY(!wallet_ink::colour(Ink::None).isValid());
}

QTEST_GUILESS_MAIN(TestWalletItems)
#include "test_wallet_items.moc"
