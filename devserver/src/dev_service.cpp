/*
 * Builds the service's parts around one database, opens and seeds it, listens, and keeps things
 * moving with three timers. Construction only wires objects together; open() works on the
 * database, and start() runs open() first, then adds the port, the rooms, the operator socket and
 * the timers. Requests travel from the HTTP front to the Api object, except connections the room
 * server accepts by their head, which it takes over as sockets. Board writes, game sweeps and
 * simulated payments each run in a transaction opened here, and games_ is then told whether it was
 * committed or rolled back.
 */
#include "dev_service.h"

#include "accounts.h"
#include "api.h"
#include "api_error.h"
#include "database.h"
#include "deposits.h"
#include "games.h"
#include "history.h"
#include "http_front.h"
#include "ledger.h"
#include "level_book.h"
#include "match_api.h"
#include "matches.h"
#include "matchmaking.h"
#include "notices.h"
#include "password_workers.h"
#include "payout_desk.h"
#include "payouts.h"
#include "tournaments.h"
#include "room_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>

namespace devserver {

namespace {

// 67,108,864 bytes. A file of exactly this size still loads, because load_patch() refuses only
// larger ones.
constexpr qint64 MAX_PATCH_BYTES = 64LL * 1024 * 1024;

}  // namespace

// Wall-clock milliseconds since the Unix epoch, so the value can jump when the system time is set.
// Callers may hand the constructor another function to control time.
Clock system_clock() {
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// The parts hold references to each other, so each is built after those it is given. The body
// reads settings_ and clock_, since the parameters have already been moved from.
DevService::DevService(ServiceSettings settings, Clock clock, QObject *parent)
    : QObject(parent), settings_(std::move(settings)), clock_(std::move(clock)) {
    db_ = std::make_unique<Database>(settings_.db_path);
    ledger_ = std::make_unique<Ledger>(*db_, clock_);
    levels_ = std::make_unique<LevelBook>();
    notices_ = std::make_unique<Notices>(*db_, clock_);
    accounts_ = std::make_unique<Accounts>(*db_, *ledger_, settings_, clock_);
    games_ = std::make_unique<Games>(*db_, *ledger_, *accounts_, *notices_, *levels_, settings_, clock_);
    matches_ = std::make_unique<Matches>(*db_, *ledger_, *accounts_, settings_, clock_);
    matchmaking_ = std::make_unique<Matchmaking>(*db_, *ledger_, *matches_, settings_, clock_);
    match_api_ = std::make_unique<MatchApi>(*accounts_, *matchmaking_, *matches_);
    api_ = std::make_unique<Api>(*db_, *accounts_, *games_, *notices_, settings_);
    workers_ = std::make_unique<PasswordWorkers>(PasswordWorkers::default_threads());
    // A plain pointer: ownership stays with this object. Payouts, history, tournaments and
    // deposits are declared before api_ and so outlive it; the workers are declared after it and
    // go first.
    api_->set_password_workers(workers_.get());
    payouts_ = std::make_unique<Payouts>(*db_, *ledger_, settings_, clock_);
    api_->set_payouts(payouts_.get());
    history_ = std::make_unique<History>(*db_);
    api_->set_history(history_.get());
    tournaments_ = std::make_unique<Tournaments>(*db_, *ledger_, settings_, clock_);
    api_->set_tournaments(tournaments_.get());
    // Games was built before the tournaments, so the link between them is made here through a
    // callback that looks up tournaments_ when a fee is taken.
    games_->set_fee_listener(
        [this](qint64 game_id, qint64 fee_cents) { tournaments_->fee_taken(game_id, fee_cents); });
    deposits_ = std::make_unique<Deposits>(*db_, *ledger_, *accounts_, *notices_, settings_, clock_);
    api_->set_deposits(deposits_.get());
    api_->add_routes([this](const HttpRequestData &request, const QStringList &parts, int *status) {
        return match_api_->dispatch(request, parts, status);
    });
    // The timers are only set up here and started at the end of start(), so a service merely
    // opened for a command does no periodic work.
    sweep_timer_.setInterval(settings_.sweep_interval_ms);
    connect(&sweep_timer_, &QTimer::timeout, this, [this] { sweep(); });
    // This tick also writes a slice of match boards, so with the 100 ms timer below about eleven
    // slices are tried each second.
    flush_timer_.setInterval(1000);
    connect(&flush_timer_, &QTimer::timeout, this, [this] { write_progress(true, false); });
    // Boards of matches go a slice at a time, each about a second after
    // its last write.
    match_flush_timer_.setInterval(100);
    connect(&match_flush_timer_, &QTimer::timeout, this, [this] { write_progress(false, false); });
}

// The raw-pointer objects go by hand, while the parts their callbacks use still exist; QObject
// would delete its children only after the members are gone. The front goes before the rooms
// because its handoff calls into them.
DevService::~DevService() {
    delete payout_desk_;
    payout_desk_ = nullptr;
    delete front_;
    front_ = nullptr;
    // Cleared before the rooms are deleted, or matches_ would keep a pointer to a dead listener.
    if (matches_)
        matches_->set_listener(nullptr);
    delete rooms_;
    rooms_ = nullptr;
    // Only a service that started fully writes its boards a last time.
    if (started_)
        flush_progress();
}

// A repeated call after success does nothing, so start() may follow an earlier open(). After a
// failure opened_ stays false.
bool DevService::open(QString *error) {
    if (opened_)
        return true;
    if (!db_->open(error))
        return false;
    if (!load_patch(error))
        return false;
    try {
        // Seeding and loading share one transaction, and the commit is reached only if every step
        // succeeded.
        Transaction transaction(*db_);
        games_->seed_play_prices();
        payouts_->seed_methods();
        tournaments_->advance();
        tournaments_->seed_demo_pool();
        if (settings_.demo)
            accounts_->seed_demo_accounts();
        // Failure comes back as a return value with the error already filled in, not as a
        // ServiceFault; returning here skips the commit.
        if (!deposits_->open(error))
            return false;
        matches_->load_running();
        transaction.commit();
    } catch (const ServiceFault &fault) {
        *error = QString::fromUtf8(fault.what());
        return false;
    }
    opened_ = true;
    return true;
}

bool DevService::start(QString *error) {
    if (!open(error))
        return false;
    if (!settings_.outbox_dir.isEmpty() && !Accounts::prepare_outbox(settings_.outbox_dir, error))
        return false;

    // Stays empty for plain HTTP. Naming just one of the two files is an error, not a fallback to
    // HTTP: the other has an empty name and cannot be opened.
    std::optional<QSslConfiguration> tls;
    if (!settings_.tls_cert_file.isEmpty() || !settings_.tls_key_file.isEmpty()) {
        QFile cert_file(settings_.tls_cert_file);
        QFile key_file(settings_.tls_key_file);
        if (!cert_file.open(QIODevice::ReadOnly) || !key_file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the TLS certificate or key");
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(cert_file.readAll(), QSsl::Pem);
        QSslKey key(key_file.readAll(), QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) {
            // The RSA attempt read the file to its end; without going back, the EC attempt would
            // get no bytes.
            key_file.seek(0);
            key = QSslKey(key_file.readAll(), QSsl::Ec, QSsl::Pem);
        }
        if (chain.isEmpty() || key.isNull()) {
            *error = QStringLiteral("the TLS certificate or key does not load");
            return false;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(key);
        // The peer is the connecting client, which is not asked for a certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls = config;
    }

    front_ = new HttpFront(
        [this](const HttpRequestData &request, HttpResponder respond) {
            api_->handle(request, std::move(respond));
        },
        HttpLimits{});
    front_->set_max_connections(settings_.max_connections);
    front_->set_max_connections_per_address(settings_.max_connections_per_address);
    // Created and connected before listen(), because the handoff callbacks dereference rooms_ as
    // soon as connections arrive.
    rooms_ = new RoomServer(*db_, *matches_, settings_);
    matches_->set_listener(rooms_);
    front_->set_handoff(HttpHandoff{
        RoomServer::PATH_PREFIX,
        [this](const QByteArray &head) { return rooms_->accepts(head); },
        [this](QTcpSocket *socket) { rooms_->take(socket); }});
    if (!front_->listen(settings_.listen_address, settings_.listen_port, tls, error))
        return false;
    // base_url() may take scheme, address and port from the front, so it is asked only once
    // listening has succeeded.
    api_->set_public_url(base_url());
    accounts_->set_public_url(base_url());
    // The operator's payout command reaches a running service here.
    if (settings_.db_path != QLatin1String(":memory:")) {
        payout_desk_ = new PayoutDeskServer(
            [this](const QJsonObject &command) {
                // Handled apart from the payout commands because it needs this class's own
                // transaction and the notice to games_.
                if (command.value("command").toString() == QLatin1String("crypto-arrive"))
                    return crypto_arrive(command.value("to").toString(), command.value("amount").toString(),
                                         command.value("tx").toString());
                return payout_desk::run(*db_, *payouts_, command);
            },
            this);
        QString desk_error;
        // Not fatal: the service runs on without the operator socket, and start() still succeeds.
        if (!payout_desk_->listen(settings_.db_path, &desk_error))
            qWarning("operator socket not available (%s): payouts commands need the service stopped",
                     qPrintable(desk_error));
    }
    deposits_->set_public_url(base_url());
    sweep_timer_.start();
    flush_timer_.start();
    match_flush_timer_.start();
    started_ = true;
    return true;
}

// No configured file counts as success. Bytes, name and hash are taken together once, so a later
// change on disk is not picked up here.
bool DevService::load_patch(QString *error) {
    if (settings_.patch_file.isEmpty())
        return true;
    QFile file(settings_.patch_file);
    // The size is checked before reading, so an oversized file never lands in memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_PATCH_BYTES) {
        *error = QStringLiteral("cannot read the patch file (or it exceeds 64 MiB)");
        return false;
    }
    Api::Patch patch;
    patch.bytes = file.readAll();
    patch.file_name = QFileInfo(settings_.patch_file).fileName();
    patch.sha256 = QString::fromLatin1(
        QCryptographicHash::hash(patch.bytes, QCryptographicHash::Sha256).toHex());
    api_->set_patch(std::move(patch));
    return true;
}

quint16 DevService::port() const { return front_ ? front_->port() : 0; }

// A configured public URL wins outright. Otherwise a wildcard listening address, which clients
// cannot connect to, is replaced by loopback.
QString DevService::base_url() const {
    if (!settings_.public_url.isEmpty())
        return settings_.public_url;
    QHostAddress host = front_ ? front_->address() : settings_.listen_address;
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress::LocalHost;
    if (host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHostIPv6;
    QString host_text = host.toString();
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    if (host.protocol() == QAbstractSocket::IPv6Protocol)
        host_text = QLatin1Char('[') + host_text + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3")
        .arg(front_ && front_->uses_tls() ? QStringLiteral("https") : QStringLiteral("http"),
             host_text)
        .arg(port());
}

// Unlike base_url(), this ignores the public URL and leaves a wildcard address as it is. Empty
// until start() has created the front.
QString DevService::listening_on() const {
    if (!front_)
        return QString();
    const QHostAddress host = front_->address();
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return QStringLiteral("%1:%2").arg(text).arg(front_->port());
}

void DevService::flush_progress() { write_progress(true, true); }

void DevService::write_progress(bool games, bool every_match) {
    try {
        Transaction transaction(*db_);
        if (games)
            games_->flush_progress();
        // The full write takes no limits; the timers' write passes a minimum age and a maximum
        // number of boards, which keeps each turn short.
        if (every_match)
            matches_->flush_progress();
        else
            matches_->flush_progress(Matches::BOARD_WRITE_MS, Matches::BOARDS_PER_WRITE);
        // Nobody is told of it: on disk with the next sync of the log.
        transaction.commit_grouped();
        games_->transaction_committed();
    } catch (const ServiceFault &fault) {
        // The Transaction went out of scope before this handler runs, so games_ hears of the
        // rollback after it has ended.
        games_->transaction_rolled_back();
        qWarning("writing boards in play failed: %s", fault.what());
    }
}

// The result counts games found due, not games settled: with five due and one failing it is still
// 5.
int DevService::sweep() {
    matchmaking_->sweep();
    matches_->sweep();
    std::vector<qint64> due;
    // The sweep's own commits are answers to nobody: they reach the disk
    // with the next sync of the log, and whoever reads them later waits
    // for that.
    try {
        Transaction transaction(*db_);
        // Only the list is fetched here, so that each game can get a transaction of its own below.
        due = games_->games_due();
        transaction.commit_grouped();
        games_->transaction_committed();
    } catch (const ServiceFault &fault) {
        games_->transaction_rolled_back();
        qWarning("sweep failed: %s", fault.what());
        // Leaving here also skips the tournaments until the next sweep.
        return 0;
    }
    // Each game in its own transaction: one that cannot be settled does
    // not hold back the others.
    for (const qint64 game_id : due) {
        try {
            Transaction transaction(*db_);
            games_->sweep_game(game_id);
            transaction.commit_grouped();
            games_->transaction_committed();
        } catch (const ServiceFault &fault) {
            games_->transaction_rolled_back();
            qWarning("sweep of game #%lld failed: %s", static_cast<long long>(game_id), fault.what());
        }
    }
    // Tournaments that ended are paid out, apart from the games.
    try {
        Transaction transaction(*db_);
        tournaments_->advance();
        transaction.commit_grouped();
    } catch (const ServiceFault &fault) {
        // Only logged: the games above are already committed, and the next sweep calls advance()
        // again.
        qWarning("tournament sweep failed: %s", fault.what());
    }
    return static_cast<int>(due.size());
}

// Serves both the command run on a stopped service's file and the operator socket. A fault becomes
// a reply with success false, which run_dev_command() turns into exit code 1.
QJsonObject DevService::crypto_arrive(const QString &to, const QString &amount, const QString &tx) {
    try {
        Transaction transaction(*db_);
        QJsonObject reply = deposits_->crypto_arrive(to, amount, tx);
        // A full commit, not a grouped one, because somebody is told the outcome as soon as this
        // returns.
        transaction.commit();
        games_->transaction_committed();
        return reply;
    } catch (const ServiceFault &fault) {
        games_->transaction_rolled_back();
        return QJsonObject{{"success", false}, {"message", QString::fromUtf8(fault.what())}};
    }
}

// Answers in the return value, without the port or a responder.
HttpResponseData DevService::handle(const HttpRequestData &request) { return api_->handle(request); }

}  // namespace devserver
