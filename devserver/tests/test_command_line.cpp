/*
 * Checks how command-line arguments become a ServiceSettings: defaults, number ranges, web
 * addresses, the payout list, the development command, and the options refused when listening
 * beyond the local machine. The tests go through parse, which calls parse_command_line and gathers
 * its result flag, exit code, message and settings in one value. No service is started and nothing
 * is shared between tests, so rows can be added or reordered freely. Refusals are recognised by
 * the flag together with the exit code or the message, accepted input by the settings field it
 * ends up in.
 */
#include "command_line.h"

#include <QTest>
#include <map>

using namespace devserver;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void defaults_stand_without_options();
    void numbers_are_read_within_range_data();
    void numbers_are_read_within_range();
    void addresses_must_be_http_data();
    void addresses_must_be_http();
    void fixtures_stay_on_loopback();
    void payout_methods_data();
    void payout_methods();
    void development_command_data();
    void development_command();
};

namespace {

// The exit code starts at -1, which is neither the 0 of success nor the 2 of a refusal, so a
// parser that forgot to set it would be noticed.
struct Parsed {
    bool ok = false;
    int exit_code = -1;
    QString message;
    ServiceSettings settings;
};

// Puts the program's name in front, since the parser expects a full argument list whose first
// entry is not an option.
Parsed parse(const QStringList &options) {
    Parsed parsed;
    parsed.ok = parse_command_line(QStringList{QStringLiteral("tovi-devserver")} + options,
                                   &parsed.settings, &parsed.message, &parsed.exit_code);
    return parsed;
}

}  // namespace

void TestCommandLine::defaults_stand_without_options() {
    const Parsed parsed = parse({});
    QVERIFY(parsed.ok);
    QCOMPARE(parsed.exit_code, 0);
    // Compared with a default-constructed object instead of literal values, so changing a default
    // in ServiceSettings needs no change here.
    const ServiceSettings defaults;
    QCOMPARE(parsed.settings.practice_opponent_seconds, defaults.practice_opponent_seconds);
    QCOMPARE(parsed.settings.match_timeout_seconds, defaults.match_timeout_seconds);
    QCOMPARE(parsed.settings.time_limit_seconds, defaults.time_limit_seconds);
    QCOMPARE(parsed.settings.fee_percent, defaults.fee_percent);
    QCOMPARE(parsed.settings.starting_balance_cents, defaults.starting_balance_cents);
    QCOMPARE(parsed.settings.latest_build, defaults.latest_build);
    QCOMPARE(parsed.settings.min_build, defaults.min_build);
    QCOMPARE(parsed.settings.download_url, defaults.download_url);
    QCOMPARE(parsed.settings.public_url, defaults.public_url);
}

// Most rows sit on a limit or one step past it. In refused rows the expected value is a filler
// that the test does not read. The LL suffix makes the numbers match the qint64 column.
void TestCommandLine::numbers_are_read_within_range_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("practice lowest") << "--practice-opponent" << "0" << true << 0LL;
    // 24 * 3600 seconds, the highest value accepted; the next row is one second more.
    QTest::newRow("practice a day") << "--practice-opponent" << "86400" << true << 86400LL;
    QTest::newRow("practice over a day") << "--practice-opponent" << "86401" << false << 0LL;
    // Begins with a dash like an option, yet must be taken as the value and refused by name.
    QTest::newRow("practice negative") << "--practice-opponent" << "-1" << false << 0LL;
    // Zero is refused here although the practice opponent accepts it, so the two do not share a
    // lower limit.
    QTest::newRow("match timeout zero") << "--match-timeout" << "0" << false << 0LL;
    // 7 * 24 * 3600 seconds.
    QTest::newRow("match timeout a week") << "--match-timeout" << "604800" << true << 604800LL;
    QTest::newRow("time limit too short") << "--time-limit" << "9" << false << 0LL;
    QTest::newRow("time limit") << "--time-limit" << "10" << true << 10LL;
    QTest::newRow("fee fifty") << "--fee-percent" << "50" << true << 50LL;
    QTest::newRow("fee over fifty") << "--fee-percent" << "51" << false << 0LL;
    QTest::newRow("fee not a number") << "--fee-percent" << "ten" << false << 0LL;
    // Given in whole coins and kept in cents: 25 becomes 2500.
    QTest::newRow("starting balance in cents") << "--starting-balance" << "25" << true << 2500LL;
    QTest::newRow("starting balance too large") << "--starting-balance" << "1000001" << false
                                                << 0LL;
    QTest::newRow("latest build") << "--latest-build" << "7" << true << 7LL;
    // A fraction is refused, not rounded or cut to 1.
    QTest::newRow("min build fraction") << "--min-build" << "1.5" << false << 0LL;
    QTest::newRow("prize share all") << "--prize-share-percent" << "100" << true << 100LL;
    QTest::newRow("prize share over all") << "--prize-share-percent" << "101" << false << 0LL;
    QTest::newRow("demo pool minutes") << "--demo-pool" << "90" << true << 90LL;
    QTest::newRow("demo pool of none") << "--demo-pool" << "0" << false << 0LL;
    // Coins to cents again, 250 to 25000, while the pool's length above stays in minutes as given.
    QTest::newRow("demo pool prize in cents") << "--demo-pool-prize" << "250" << true << 25000LL;
}

void TestCommandLine::numbers_are_read_within_range() {
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(qint64, expected);

    const Parsed parsed = parse({option, value});
    QCOMPARE(parsed.ok, ok);
    QCOMPARE(parsed.exit_code, ok ? 0 : 2);
    if (!ok) {
        // The message has to open with the option's name, so whoever typed several options can see
        // which one was wrong.
        QVERIFY2(parsed.message.startsWith(option), qPrintable(parsed.message));
        return;
    }
    // Links each option to the field it must fill. The fields are widened to qint64 so that one
    // column can hold the expected value for them all.
    const std::map<QString, qint64> read{
        {QStringLiteral("--practice-opponent"), parsed.settings.practice_opponent_seconds},
        {QStringLiteral("--match-timeout"), parsed.settings.match_timeout_seconds},
        {QStringLiteral("--time-limit"), parsed.settings.time_limit_seconds},
        {QStringLiteral("--fee-percent"), parsed.settings.fee_percent},
        {QStringLiteral("--starting-balance"), parsed.settings.starting_balance_cents},
        {QStringLiteral("--latest-build"), parsed.settings.latest_build},
        {QStringLiteral("--min-build"), parsed.settings.min_build},
        {QStringLiteral("--prize-share-percent"), parsed.settings.prize_share_percent},
        {QStringLiteral("--demo-pool"), parsed.settings.demo_pool_minutes},
        {QStringLiteral("--demo-pool-prize"), parsed.settings.demo_pool_prize_cents},
    };
    // at() throws for an option missing from the map, so a new row without its entry fails instead
    // of being compared with a made-up 0.
    QCOMPARE(read.at(option), expected);
}

void TestCommandLine::addresses_must_be_http_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    QTest::newRow("download https") << "--download-url" << "https://example.org/tovi.apk" << true
                                    << "https://example.org/tovi.apk";
    QTest::newRow("download file scheme") << "--download-url" << "file:///etc/passwd" << false
                                          << "";
    // The scheme is fine, but there is no host to connect to.
    QTest::newRow("download no host") << "--download-url" << "https://" << false << "";
    // Both trailing slashes go, so a path starting with a slash can be appended without doubling
    // it.
    QTest::newRow("public trailing slashes") << "--public-url" << "http://127.0.0.1:8080//"
                                             << true << "http://127.0.0.1:8080";
    QTest::newRow("public javascript") << "--public-url" << "javascript:alert(1)" << false << "";
}

void TestCommandLine::addresses_must_be_http() {
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    const Parsed parsed = parse({option, value});
    QCOMPARE(parsed.ok, ok);
    if (!ok) {
        QVERIFY2(parsed.message.startsWith(option), qPrintable(parsed.message));
        return;
    }
    // Whatever is not --download-url is read from public_url. A row for a third address option
    // needs its own case here.
    const QString read = option == QLatin1String("--download-url") ? parsed.settings.download_url
                                                                   : parsed.settings.public_url;
    QCOMPARE(read, expected);
}

void TestCommandLine::fixtures_stay_on_loopback() {
    QVERIFY(parse({QStringLiteral("--demo"), QStringLiteral("--starting-balance"),
                   QStringLiteral("5")})
                .ok);
    const Parsed refused = parse({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"),
                                  QStringLiteral("--starting-balance"), QStringLiteral("5")});
    QVERIFY(!refused.ok);
    QCOMPARE(refused.exit_code, 2);
    // 60 minutes is an acceptable length on its own, so the refusal comes from combining it with
    // the open address.
    QVERIFY(!parse({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--demo-pool"),
                    QStringLiteral("60")})
                 .ok);
    QVERIFY(parse({QStringLiteral("--simulate-crypto")}).settings.simulate_crypto);
    // 7 coins, kept as 700 cents.
    QCOMPARE(parse({QStringLiteral("--starting-withdrawable"), QStringLiteral("7")})
                 .settings.starting_withdrawable_cents,
             700LL);
    QVERIFY(!parse({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"),
                    QStringLiteral("--starting-withdrawable"), QStringLiteral("5")})
                 .ok);
    // Simulated crypto gives out no starting balance, yet it is held to the same restriction.
    QVERIFY(!parse({QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"),
                    QStringLiteral("--simulate-crypto")})
                 .ok);
}

// The value is a comma-separated list of key=label items. An empty list of names marks a row that
// must be refused.
void TestCommandLine::payout_methods_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("labels");
    // The space after the comma belongs to neither the first label nor the second key.
    QTest::newRow("two") << "phone_pay=Phone Pay, counter=Counter Cash" << QStringList{"phone_pay", "counter"}
                         << QStringList{"Phone Pay", "Counter Cash"};
    QTest::newRow("no label") << "phone_pay" << QStringList{} << QStringList{};
    QTest::newRow("key with capitals") << "Phone=Phone" << QStringList{} << QStringList{};
    // Both named items are well formed; the gap between them is enough to refuse the whole value.
    QTest::newRow("empty item") << "a=A,,b=B" << QStringList{} << QStringList{};
}

void TestCommandLine::payout_methods() {
    QFETCH(QString, value);
    QFETCH(QStringList, names);
    QFETCH(QStringList, labels);
    const Parsed parsed = parse({QStringLiteral("--payout-methods"), value});
    // Whether parsing should succeed is derived from the names, so the rows need no separate flag.
    QCOMPARE(parsed.ok, !names.isEmpty());
    if (!parsed.ok) {
        QVERIFY(parsed.message.startsWith(QLatin1String("--payout-methods")));
        return;
    }
    QStringList read_names;
    QStringList read_labels;
    // Collected in the order parsed, so the comparison also checks that the methods keep the order
    // in which they were given.
    for (const PayoutMethodSetting &method : parsed.settings.payout_methods) {
        read_names << method.name;
        read_labels << method.display_name;
    }
    QCOMPARE(read_names, names);
    QCOMPARE(read_labels, labels);
}

// A command and its arguments stand among the options without a leading dash. The "command" column
// holds just those words, starting with the command's own name, and "tx" holds what --tx gave.
void TestCommandLine::development_command_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("tx");
    // 64 hexadecimal characters, the form used here for a transaction hash.
    const QString hash(64, QLatin1Char('f'));
    // With no arguments there is no command, which is valid and means the program simply serves.
    QTest::newRow("serving") << QStringList{} << true << QStringList{} << "";
    QTest::newRow("arrival")
        << QStringList{"--db", "x.sqlite", "crypto-arrive", "tovitest1ab", "2.5"} << true
        << QStringList{"crypto-arrive", "tovitest1ab", "2.5"} << "";
    // --tx follows the command's arguments but is still read as an option, so it must not turn up
    // in the command list.
    QTest::newRow("arrival with hash")
        << QStringList{"--db", "x.sqlite", "crypto-arrive", "INT-ABC", "1", "--tx", hash} << true
        << QStringList{"crypto-arrive", "INT-ABC", "1"} << hash;
    // The command is complete, but it needs --db to name the database it works on.
    QTest::newRow("no database") << QStringList{"crypto-arrive", "a", "1"} << false << QStringList{} << "";
    QTest::newRow("missing amount") << QStringList{"--db", "x", "crypto-arrive", "a"} << false
                                    << QStringList{} << "";
    QTest::newRow("unknown command") << QStringList{"--db", "x", "mint", "a", "1"} << false
                                     << QStringList{} << "";
    // A hash makes sense only along with a command, so on its own it is refused rather than
    // ignored.
    QTest::newRow("hash without command") << QStringList{"--tx", hash} << false << QStringList{} << "";
}

void TestCommandLine::development_command() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QStringList, command);
    QFETCH(QString, tx);
    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.ok, ok);
    if (!ok) {
        QCOMPARE(parsed.exit_code, 2);
        // Just some text is required here, because several of these faults concern the command as
        // a whole and not one option that the message could start with.
        QVERIFY(!parsed.message.isEmpty());
        return;
    }
    QCOMPARE(parsed.settings.command, command);
    // Stays empty when --tx is not given.
    QCOMPARE(parsed.settings.command_tx, tx);
}

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
