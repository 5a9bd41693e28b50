#include "command_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QUrl>

namespace devserver {

namespace {

bool parse_listen(const QString &text, ServiceSettings *settings) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        return false;
    QHostAddress address;
    if (host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(host))
        return false;
    settings->listen_address = address;
    settings->listen_port = static_cast<quint16>(port);
    return true;
}

bool parse_int(const QString &text, int minimum, int maximum, int *out) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

bool http_address(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

bool parse_command_line(const QStringList &arguments, ServiceSettings *settings, QString *message,
                        int *exit_code) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reference game service of Tovi Ball Puzzle, for development, demos and "
                       "end-to-end tests."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port (default 127.0.0.1:8080; port 0 "
                                                   "picks a free one and prints it)."),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("SQLite file (\":memory:\" keeps nothing)."),
                                QStringLiteral("FILE"));
    const QCommandLineOption tls_cert(QStringLiteral("tls-cert"),
                                      QStringLiteral("PEM certificate chain: serve HTTPS."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption tls_key(QStringLiteral("tls-key"),
                                     QStringLiteral("PEM private key of --tls-cert."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Seed the two demo accounts (development fixture; "
                                                 "loopback addresses only)."));
    const QCommandLineOption practice(QStringLiteral("practice-opponent"),
                                      QStringLiteral("A practice opponent joins games that waited "
                                                     "this many seconds (default off)."),
                                      QStringLiteral("SECONDS"));
    const QCommandLineOption match_timeout(QStringLiteral("match-timeout"),
                                           QStringLiteral("Seconds before an unmatched, finished "
                                                          "game is called off and refunded "
                                                          "(default 900)."),
                                           QStringLiteral("SECONDS"));
    const QCommandLineOption time_limit(QStringLiteral("time-limit"),
                                        QStringLiteral("Seconds a player has to solve a board "
                                                       "(default 1800)."),
                                        QStringLiteral("SECONDS"));
    const QCommandLineOption fee(QStringLiteral("fee-percent"),
                                 QStringLiteral("Share of the pot kept from a decided game "
                                                "(default 10)."),
                                 QStringLiteral("PERCENT"));
    const QCommandLineOption pool_wait(QStringLiteral("matchmaking-wait"),
                                       QStringLiteral("Seconds a head-to-head player waits in a "
                                                      "matchmaking pool (default 120)."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption match_open(QStringLiteral("match-open"),
                                        QStringLiteral("Seconds both paired players have to open "
                                                       "their match before it is called off and "
                                                       "refunded (default 60)."),
                                        QStringLiteral("SECONDS"));
    const QCommandLineOption match_turn(QStringLiteral("match-turn"),
                                        QStringLiteral("Seconds of a head-to-head turn (default 45)."),
                                        QStringLiteral("SECONDS"));
    const QCommandLineOption match_inactivity(QStringLiteral("match-inactivity"),
                                              QStringLiteral("Seconds without a move after which "
                                                             "a match ends as \"crash\" and both "
                                                             "stakes are refunded (default 300)."),
                                              QStringLiteral("SECONDS"));
    const QCommandLineOption room_rate(QStringLiteral("room-rate"),
                                       QStringLiteral("Messages per second a room connection may "
                                                      "send (default 20)."),
                                       QStringLiteral("N"));
    const QCommandLineOption room_idle(QStringLiteral("room-idle"),
                                       QStringLiteral("Seconds of silence after which a room "
                                                      "connection is closed (default 60)."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption fast_hash(QStringLiteral("fast-hash"),
                                       QStringLiteral("TEST SUITES ONLY: Argon2id at its minimum "
                                                      "cost. Never for real accounts."));
    const QCommandLineOption starting(QStringLiteral("starting-balance"),
                                      QStringLiteral("Coins every new account gets on its playable "
                                                     "balance (benchmarks; loopback only)."),
                                      QStringLiteral("COINS"));
    const QCommandLineOption starting_withdrawable(
        QStringLiteral("starting-withdrawable"),
        QStringLiteral("Coins every new account gets on its withdrawable balance (wallet "
                       "benchmarks; loopback only)."),
        QStringLiteral("COINS"));
    const QCommandLineOption latest_build(QStringLiteral("latest-build"),
                                          QStringLiteral("Newest client build (default 5)."),
                                          QStringLiteral("N"));
    const QCommandLineOption min_build(QStringLiteral("min-build"),
                                       QStringLiteral("Oldest client build still allowed "
                                                      "(default 0)."),
                                       QStringLiteral("N"));
    const QCommandLineOption latest_version(QStringLiteral("latest-version"),
                                            QStringLiteral("Version text of the newest build."),
                                            QStringLiteral("TEXT"));
    const QCommandLineOption download_url(QStringLiteral("download-url"),
                                          QStringLiteral("http(s) address of the newest build; "
                                                         "without it no update is offered."),
                                          QStringLiteral("URL"));
    const QCommandLineOption notes(QStringLiteral("update-notes"),
                                   QStringLiteral("Text shown on the update card."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption content_version(QStringLiteral("content-version"),
                                             QStringLiteral("Content version offered by /version "
                                                            "(default 1.0.1)."),
                                             QStringLiteral("TEXT"));
    const QCommandLineOption patch_file(QStringLiteral("patch-file"),
                                        QStringLiteral("Content patch served under /patches/ with "
                                                       "its SHA-256."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption public_url(QStringLiteral("public-url"),
                                        QStringLiteral("Base address clients reach the service "
                                                       "at, for the links it hands out."),
                                        QStringLiteral("URL"));
    const QCommandLineOption outbox(QStringLiteral("outbox"),
                                    QStringLiteral("Directory for the mails the service would send "
                                                   "(password reset links)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption payout_methods(QStringLiteral("payout-methods"),
                                            QStringLiteral("Payout methods offered, as "
                                                           "key=Label,key=Label (default "
                                                           "mobile_wallet, cash_agent, "
                                                           "bank_transfer)."),
                                            QStringLiteral("LIST"));
    const QCommandLineOption max_connections(QStringLiteral("max-connections"),
                                             QStringLiteral("Connections served at once (default "
                                                            "1024)."),
                                             QStringLiteral("N"));
    const QCommandLineOption per_address(QStringLiteral("max-connections-per-address"),
                                         QStringLiteral("Connections one client address may hold "
                                                        "(default 256; load tests from one "
                                                        "machine raise it)."),
                                         QStringLiteral("N"));
    const QCommandLineOption prize_share(QStringLiteral("prize-share-percent"),
                                         QStringLiteral("Share of every service fee that feeds "
                                                        "the running tournament's prize pool "
                                                        "(default 50)."),
                                         QStringLiteral("PERCENT"));
    const QCommandLineOption demo_pool(QStringLiteral("demo-pool"),
                                       QStringLiteral("Start a demo tournament of this many "
                                                      "minutes unless one is running "
                                                      "(development fixture; loopback only)."),
                                       QStringLiteral("MINUTES"));
    const QCommandLineOption demo_pool_prize(QStringLiteral("demo-pool-prize"),
                                             QStringLiteral("Coins the demo tournament's prize "
                                                            "pool starts with (default 100)."),
                                             QStringLiteral("COINS"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every request (method, path, status)."));
    parser.addOptions({help, listen, db, tls_cert, tls_key, demo, practice, match_timeout,
                       time_limit, fee, fast_hash, starting, latest_build, min_build,
                       latest_version, download_url, notes, content_version, patch_file,
                       public_url, outbox, payout_methods, prize_share, demo_pool, demo_pool_prize, verbose});
    const QCommandLineOption crypto_secret(QStringLiteral("crypto-secret"),
                                           QStringLiteral("Secret the test-network deposit addresses "
                                                          "are derived from (default: drawn once "
                                                          "and kept in the database)."),
                                           QStringLiteral("TEXT"));
    const QCommandLineOption deposit_methods(QStringLiteral("deposit-methods"),
                                             QStringLiteral("JSON file with the deposit methods "
                                                            "offered per country."),
                                             QStringLiteral("FILE"));
    const QCommandLineOption simulate_crypto(QStringLiteral("simulate-crypto"),
                                             QStringLiteral("Accept POST /dev/crypto-arrive, which "
                                                            "simulates test-network payments "
                                                            "(development; loopback only)."));
    const QCommandLineOption tx(QStringLiteral("tx"),
                                QStringLiteral("With crypto-arrive: the transaction hash."),
                                QStringLiteral("HASH"));
    parser.addOptions({crypto_secret, deposit_methods, simulate_crypto, tx, starting_withdrawable});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("Optional development command instead of serving: "
                                                "crypto-arrive ADDRESS_OR_REFERENCE AMOUNT [--tx HASH] "
                                                "simulates a test-network payment in --db FILE."),
                                 QStringLiteral("[command]"));
    parser.addOptions({max_connections, per_address});
    parser.addOptions({pool_wait, match_open, match_turn, match_inactivity, room_rate, room_idle});

    *exit_code = 2;
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        *message = parser.helpText();
        *exit_code = 0;
        return false;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        if (positional.first() != QLatin1String("crypto-arrive")) {
            *message = QStringLiteral("unexpected argument: ") + positional.first();
            return false;
        }
        if (positional.size() != 3) {
            *message = QStringLiteral("crypto-arrive wants ADDRESS_OR_REFERENCE AMOUNT [--tx HASH]");
            return false;
        }
        if (!parser.isSet(db)) {
            *message = QStringLiteral("crypto-arrive works on a database: give --db FILE");
            return false;
        }
        settings->command = positional;
        settings->command_tx = parser.value(tx);
    } else if (parser.isSet(tx)) {
        *message = QStringLiteral("--tx goes with crypto-arrive");
        return false;
    }
    auto fail = [&](const QString &text) {
        *message = text;
        return false;
    };
    if (parser.isSet(listen) && !parse_listen(parser.value(listen), settings))
        return fail(QStringLiteral("--listen wants HOST:PORT with a numeric address"));
    if (parser.isSet(db))
        settings->db_path = parser.value(db);
    settings->tls_cert_file = parser.value(tls_cert);
    settings->tls_key_file = parser.value(tls_key);
    if (settings->tls_cert_file.isEmpty() != settings->tls_key_file.isEmpty())
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    settings->demo = parser.isSet(demo);
    settings->fast_hash = parser.isSet(fast_hash);
    settings->verbose = parser.isSet(verbose);
    // An option left out keeps its default; one given must be a whole number in range.
    auto read_int = [&](const QCommandLineOption &option, int minimum, int maximum, int *out) {
        return !parser.isSet(option) || parse_int(parser.value(option), minimum, maximum, out);
    };
    const int day = 24 * 3600;
    if (!read_int(practice, 0, day, &settings->practice_opponent_seconds))
        return fail(QStringLiteral("--practice-opponent wants whole seconds (0 to 86400)"));
    if (!read_int(match_timeout, 1, 7 * day, &settings->match_timeout_seconds))
        return fail(QStringLiteral("--match-timeout wants whole seconds"));
    if (!read_int(time_limit, 10, day, &settings->time_limit_seconds))
        return fail(QStringLiteral("--time-limit wants whole seconds (10 to 86400)"));
    if (!read_int(fee, 0, 50, &settings->fee_percent))
        return fail(QStringLiteral("--fee-percent wants a whole percentage from 0 to 50"));
    if (!read_int(pool_wait, 1, day, &settings->matchmaking_wait_seconds))
        return fail(QStringLiteral("--matchmaking-wait wants whole seconds (1 to 86400)"));
    if (!read_int(match_open, 1, day, &settings->match_open_seconds))
        return fail(QStringLiteral("--match-open wants whole seconds (1 to 86400)"));
    if (!read_int(match_turn, 1, 3600, &settings->match_turn_seconds))
        return fail(QStringLiteral("--match-turn wants whole seconds (1 to 3600)"));
    if (!read_int(match_inactivity, 1, day, &settings->match_inactivity_seconds))
        return fail(QStringLiteral("--match-inactivity wants whole seconds (1 to 86400)"));
    if (!read_int(room_rate, 1, 100'000, &settings->room_messages_per_second))
        return fail(QStringLiteral("--room-rate wants a whole number (1 to 100000)"));
    if (!read_int(room_idle, 1, day, &settings->room_idle_seconds))
        return fail(QStringLiteral("--room-idle wants whole seconds (1 to 86400)"));
    int coins = 0;
    if (!read_int(starting, 0, 1'000'000, &coins))
        return fail(QStringLiteral("--starting-balance wants whole coins"));
    if (parser.isSet(starting))
        settings->starting_balance_cents = static_cast<qint64>(coins) * 100;
    if (!read_int(starting_withdrawable, 0, 1'000'000, &coins))
        return fail(QStringLiteral("--starting-withdrawable wants whole coins"));
    if (parser.isSet(starting_withdrawable))
        settings->starting_withdrawable_cents = static_cast<qint64>(coins) * 100;
    if (!read_int(latest_build, 0, 1'000'000, &settings->latest_build))
        return fail(QStringLiteral("--latest-build wants a whole number"));
    if (!read_int(min_build, 0, 1'000'000, &settings->min_build))
        return fail(QStringLiteral("--min-build wants a whole number"));
    if (!read_int(max_connections, 1, 1'000'000, &settings->max_connections))
        return fail(QStringLiteral("--max-connections wants a whole number"));
    if (!read_int(per_address, 1, 1'000'000, &settings->max_connections_per_address))
        return fail(QStringLiteral("--max-connections-per-address wants a whole number"));
    if (parser.isSet(latest_version))
        settings->latest_version = parser.value(latest_version);
    // Addresses handed to clients must be ones a browser may open.
    auto read_address = [&](const QCommandLineOption &option, QString *out) {
        if (!parser.isSet(option))
            return true;
        if (!http_address(parser.value(option)))
            return false;
        *out = parser.value(option);
        return true;
    };
    if (!read_address(download_url, &settings->download_url))
        return fail(QStringLiteral("--download-url must be an http or https address"));
    settings->update_notes = parser.value(notes);
    if (parser.isSet(content_version))
        settings->content_version = parser.value(content_version);
    settings->patch_file = parser.value(patch_file);
    if (!read_address(public_url, &settings->public_url))
        return fail(QStringLiteral("--public-url must be an http or https address"));
    while (settings->public_url.endsWith(QLatin1Char('/')))
        settings->public_url.chop(1);
    settings->outbox_dir = parser.value(outbox);
    if (parser.isSet(payout_methods)) {
        QList<PayoutMethodSetting> methods;
        static const QRegularExpression key_pattern(QStringLiteral("^[a-z0-9_]{1,64}$"));
        for (const QString &item : parser.value(payout_methods).split(QLatin1Char(','))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString key = item.left(equals).trimmed();
            const QString label = equals < 0 ? QString() : item.mid(equals + 1).trimmed();
            if (!key_pattern.match(key).hasMatch() || label.isEmpty() || label.size() > 64)
                return fail(QStringLiteral("--payout-methods wants key=Label items separated by "
                                           "commas (keys: a-z, 0-9, _)"));
            methods.append({key, label});
        }
        settings->payout_methods = methods;
    }
    if (!read_int(prize_share, 0, 100, &settings->prize_share_percent))
        return fail(QStringLiteral("--prize-share-percent wants a whole percentage from 0 to 100"));
    if (!read_int(demo_pool, 1, 366 * day / 60, &settings->demo_pool_minutes))
        return fail(QStringLiteral("--demo-pool wants whole minutes"));
    int prize_coins = 0;
    if (!read_int(demo_pool_prize, 0, 1'000'000, &prize_coins))
        return fail(QStringLiteral("--demo-pool-prize wants whole coins"));
    if (parser.isSet(demo_pool_prize))
        settings->demo_pool_prize_cents = static_cast<qint64>(prize_coins) * 100;
    settings->crypto_secret = parser.value(crypto_secret);
    settings->deposit_methods_file = parser.value(deposit_methods);
    settings->simulate_crypto = parser.isSet(simulate_crypto);

    // Known passwords and free coins are fixtures of a developer's own
    // machine: never on an address that others can reach.
    if ((settings->demo || settings->starting_balance_cents > 0 ||
         settings->starting_withdrawable_cents > 0) &&
        !settings->listen_address.isLoopback())
        return fail(QStringLiteral("--demo and --starting-balance (or -withdrawable) are refused "
                                   "unless the service "
                                   "listens on a loopback address"));
    // Simulated payments credit real balances of this service.
    if (settings->simulate_crypto && !settings->listen_address.isLoopback())
        return fail(QStringLiteral("--simulate-crypto is refused unless the service listens on a "
                                   "loopback address"));
    if (settings->demo_pool_minutes > 0 && !settings->listen_address.isLoopback())
        return fail(QStringLiteral("--demo-pool is refused unless the service listens on a "
                                   "loopback address"));
    *exit_code = 0;
    return true;
}

}  // namespace devserver
