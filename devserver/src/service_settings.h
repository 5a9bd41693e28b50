#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace devserver {

// Milliseconds since the epoch. The service reads time only through this,
// so tests can run the players' clocks and the matchmaking timers by hand.
using Clock = std::function<qint64()>;
Clock system_clock();

// A way the service pays a withdrawal out: its key (what a request
// names) and the label players see.
struct PayoutMethodSetting {
    QString name;
    QString display_name;
};

// Everything the command line can set. Defaults are the documented
// behaviour of the service.
struct ServiceSettings {
    QHostAddress listen_address = QHostAddress::LocalHost;
    quint16 listen_port = 8080;
    QString db_path = QStringLiteral("tovi-devserver.sqlite");
    QString tls_cert_file;
    QString tls_key_file;

    // Seeds the two demo accounts (development fixture; loopback only).
    bool demo = false;
    // Argon2id at its minimum cost. Test suites only: such hashes are weak.
    bool fast_hash = false;
    // Every new account starts with this many hundredths of a coin on its
    // playable balance, booked as a deposit (benchmarks; loopback only).
    qint64 starting_balance_cents = 0;
    // The same on the withdrawable balance (wallet benchmarks; loopback only).
    qint64 starting_withdrawable_cents = 0;

    // Seconds a game waits for a human opponent before the practice
    // opponent joins; 0 keeps the practice opponent away.
    int practice_opponent_seconds = 0;
    // Seconds an unmatched game waits before it is called off and refunded.
    int match_timeout_seconds = 900;
    // A player who has not solved the board this long after the game began
    // for them is counted as having quit.
    int time_limit_seconds = 1800;
    // Period of the background sweep that runs the timers above.
    int sweep_interval_ms = 1000;
    // Share of the pot the service keeps from a decided game, in percent.
    int fee_percent = 10;
    // Lifetime of a sign-in token.
    int token_days = 30;

    // Head-to-head: how long a player waits in a matchmaking pool, how
    // long a paired player has to open the match before it is called off,
    // the turn clock, and the silence after which a match ends as "crash"
    // with both stakes refunded.
    int matchmaking_wait_seconds = 120;
    int match_open_seconds = 60;
    int match_turn_seconds = 45;
    int match_inactivity_seconds = 300;
    // Room connections: text messages a connection may send per second
    // (twice that in a burst), and seconds of silence (pongs included)
    // after which it is closed.
    int room_messages_per_second = 20;
    int room_idle_seconds = 60;

    // Update card (GET /public/app-update).
    QString app_slug = QStringLiteral("tovi-ball-puzzle");
    int latest_build = 5;
    int min_build = 0;
    QString latest_version = QStringLiteral("1.0.1");
    QString download_url;
    QString update_notes;

    // Content patches (GET /version).
    QString content_version = QStringLiteral("1.0.1");
    QString patch_file;

    // Address under which the service is reached, for links it hands out;
    // empty: derived from the listening address.
    QString public_url;
    // Directory where the service drops the mails it would send (password
    // reset links); empty: none are kept.
    QString outbox_dir;

    // Payout methods offered to withdrawals, in this order. A method left
    // out later stays known to the withdrawals that used it.
    QList<PayoutMethodSetting> payout_methods = {
        {QStringLiteral("mobile_wallet"), QStringLiteral("Mobile Wallet")},
        {QStringLiteral("cash_agent"), QStringLiteral("Cash Agent")},
        {QStringLiteral("bank_transfer"), QStringLiteral("Bank Transfer")},
    };

    // Connections served at once, and by one client address: beyond them a
    // newcomer takes the place of the longest idle (or stalled) connection,
    // or is turned away when its address already holds its share.
    int max_connections = 1024;
    int max_connections_per_address = 256;

    // Share of every service fee, in percent, that feeds the prize pool of
    // the tournament running when the fee is taken.
    int prize_share_percent = 50;
    // Development fixture: at start, a tournament of this many minutes
    // begins unless one is running or scheduled (0: none), its prize pool
    // seeded with demo_pool_prize_cents from outside (loopback only).
    int demo_pool_minutes = 0;
    qint64 demo_pool_prize_cents = 100 * 100;

    bool verbose = false;

    // Deposits. The secret the test-network deposit addresses are derived
    // from; empty: one is drawn at the first start and kept in the database.
    QString crypto_secret;
    // JSON file with the deposit methods offered per country; empty: the
    // built-in set.
    QString deposit_methods_file;
    // Accepts POST /dev/crypto-arrive, which simulates a payment arriving
    // on the test network (development and demos; loopback only).
    bool simulate_crypto = false;

    // A development command run on the database instead of serving, with
    // its arguments (e.g. crypto-arrive ADDRESS AMOUNT), and its --tx.
    QStringList command;
    QString command_tx;
};

}  // namespace devserver
