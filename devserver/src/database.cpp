#include "database.h"

#include "api_error.h"
#include "log_syncer.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace devserver {

namespace {

QAtomicInteger<quint64> connection_counter;

constexpr int CHECKPOINT_MS = 100;

// Money columns carry CHECK constraints so that even a faulty statement
// cannot drive a balance below zero: SQLite refuses it and the request's
// transaction is undone.
const char *const SCHEMA[] = {
    R"(CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS users (
        id INTEGER PRIMARY KEY,
        kind TEXT NOT NULL DEFAULT 'player',
        username TEXT NOT NULL,
        email TEXT UNIQUE,
        phone TEXT,
        phone_key TEXT UNIQUE,
        password_hash TEXT,
        country_code TEXT NOT NULL DEFAULT '',
        country TEXT NOT NULL DEFAULT '',
        created_at TEXT NOT NULL,
        last_login TEXT NOT NULL,
        played_cents INTEGER NOT NULL DEFAULT 0 CHECK (played_cents >= 0),
        real_cents INTEGER NOT NULL DEFAULT 0 CHECK (real_cents >= 0),
        wins INTEGER NOT NULL DEFAULT 0,
        losses INTEGER NOT NULL DEFAULT 0,
        draws INTEGER NOT NULL DEFAULT 0,
        pt_competition INTEGER NOT NULL DEFAULT 0,
        games_finished INTEGER NOT NULL DEFAULT 0,
        referral_code TEXT UNIQUE,
        referred_by INTEGER REFERENCES users(id)))",
    R"(CREATE TABLE IF NOT EXISTS tokens (
        token_hash TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        created_ms INTEGER NOT NULL,
        expires_ms INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS tokens_by_user ON tokens(user_id))",
    R"(CREATE TABLE IF NOT EXISTS password_resets (
        id INTEGER PRIMARY KEY,
        user_id INTEGER REFERENCES users(id),
        contact TEXT NOT NULL,
        token_hash TEXT UNIQUE,
        created_ms INTEGER NOT NULL,
        expires_ms INTEGER NOT NULL,
        used_ms INTEGER))",
    R"(CREATE TABLE IF NOT EXISTS play_prices (
        id INTEGER PRIMARY KEY,
        rulo_id INTEGER NOT NULL,
        name TEXT NOT NULL,
        price_cents INTEGER NOT NULL CHECK (price_cents > 0),
        position INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS games (
        id INTEGER PRIMARY KEY,
        level INTEGER NOT NULL,
        play_price_id INTEGER NOT NULL REFERENCES play_prices(id),
        stake_cents INTEGER NOT NULL,
        status TEXT NOT NULL,
        player1_id INTEGER NOT NULL REFERENCES users(id),
        player2_id INTEGER REFERENCES users(id),
        winner_id INTEGER REFERENCES users(id),
        escrow_cents INTEGER NOT NULL DEFAULT 0 CHECK (escrow_cents >= 0),
        fee_cents INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        matched_ms INTEGER,
        completed_ms INTEGER,
        board_seed INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE INDEX IF NOT EXISTS games_waiting ON games(status, play_price_id, created_ms))",
    R"(CREATE TABLE IF NOT EXISTS game_players (
        game_id INTEGER NOT NULL REFERENCES games(id),
        seat INTEGER NOT NULL,
        user_id INTEGER NOT NULL REFERENCES users(id),
        board TEXT NOT NULL,
        history TEXT NOT NULL DEFAULT '',
        moves INTEGER NOT NULL DEFAULT 0,
        undos INTEGER NOT NULL DEFAULT 0,
        joined_ms INTEGER NOT NULL,
        started_ms INTEGER,
        finished_ms INTEGER,
        time_ms INTEGER,
        quit INTEGER NOT NULL DEFAULT 0,
        planned_time_ms INTEGER,
        PRIMARY KEY (game_id, seat),
        UNIQUE (game_id, user_id)))",
    R"(CREATE INDEX IF NOT EXISTS game_players_by_user ON game_players(user_id, game_id))",
    R"(CREATE INDEX IF NOT EXISTS game_players_open ON game_players(finished_ms, joined_ms))",
    R"(CREATE TABLE IF NOT EXISTS house (name TEXT PRIMARY KEY, cents INTEGER NOT NULL))",
    R"(INSERT OR IGNORE INTO house (name, cents) VALUES ('fees', 0), ('external', 0))",
    R"(CREATE TABLE IF NOT EXISTS ledger_txns (
        id INTEGER PRIMARY KEY,
        kind TEXT NOT NULL,
        created_ms INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS ledger (
        id INTEGER PRIMARY KEY,
        txn_id INTEGER NOT NULL REFERENCES ledger_txns(id),
        account TEXT NOT NULL,
        owner_id INTEGER NOT NULL,
        amount_cents INTEGER NOT NULL,
        kind TEXT NOT NULL,
        game_id INTEGER,
        description TEXT NOT NULL,
        created_ms INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS ledger_by_owner ON ledger(account, owner_id, id))",
    // A player's movements of one kind (referral rewards and bonuses,
    // a game's payout) without reading every movement the player ever
    // made: the profile and each deposit ask, and a long history made
    // them slower with every game.
    R"(CREATE INDEX IF NOT EXISTS ledger_by_kind ON ledger(owner_id, kind, account))",
    R"(CREATE TABLE IF NOT EXISTS notifications (
        id INTEGER PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        title TEXT NOT NULL,
        body TEXT NOT NULL,
        data TEXT NOT NULL,
        created_ms INTEGER NOT NULL,
        read_ms INTEGER))",
    R"(CREATE INDEX IF NOT EXISTS notifications_pending ON notifications(user_id, read_ms, id))",
    R"(CREATE TABLE IF NOT EXISTS push_tokens (
        token TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        app TEXT NOT NULL,
        updated_ms INTEGER NOT NULL))",
    // Payouts: a withdrawal holds its coins (held_cents) from its request
    // until it is paid out, cancelled or rejected; the two ledger
    // transactions that concern it are named by id.
    R"(CREATE TABLE IF NOT EXISTS payout_methods (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL UNIQUE,
        display_name TEXT NOT NULL,
        enabled INTEGER NOT NULL DEFAULT 1,
        position INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE IF NOT EXISTS withdrawals (
        id INTEGER PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        method_name TEXT NOT NULL,
        amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
        held_cents INTEGER NOT NULL DEFAULT 0 CHECK (held_cents >= 0),
        phone_number TEXT NOT NULL,
        status TEXT NOT NULL,
        created_ms INTEGER NOT NULL,
        decided_ms INTEGER,
        decided_by TEXT,
        request_txn_id INTEGER REFERENCES ledger_txns(id),
        settle_txn_id INTEGER REFERENCES ledger_txns(id)))",
    R"(CREATE INDEX IF NOT EXISTS withdrawals_by_user ON withdrawals(user_id, id))",
    R"(CREATE INDEX IF NOT EXISTS withdrawals_by_txn ON withdrawals(request_txn_id))",
    R"(CREATE INDEX IF NOT EXISTS withdrawals_by_status ON withdrawals(status, id))",
    // Tournaments: a prize pool (prize_cents) held from its funding until
    // it is paid out to the ranks at the end.
    R"(CREATE TABLE IF NOT EXISTS tournaments (
        id INTEGER PRIMARY KEY,
        rulo_id INTEGER NOT NULL,
        name TEXT NOT NULL,
        start_ms INTEGER NOT NULL,
        end_ms INTEGER NOT NULL CHECK (end_ms > start_ms),
        status TEXT NOT NULL,
        prize_cents INTEGER NOT NULL DEFAULT 0 CHECK (prize_cents >= 0),
        fee_share_percent INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        finished_ms INTEGER))",
    R"(CREATE INDEX IF NOT EXISTS tournaments_by_status ON tournaments(rulo_id, status, start_ms))",
    R"(CREATE TABLE IF NOT EXISTS tournament_prizes (
        tournament_id INTEGER NOT NULL REFERENCES tournaments(id),
        rank INTEGER NOT NULL,
        user_id INTEGER NOT NULL REFERENCES users(id),
        cents INTEGER NOT NULL,
        txn_id INTEGER REFERENCES ledger_txns(id),
        PRIMARY KEY (tournament_id, rank)))",
    R"(CREATE INDEX IF NOT EXISTS games_completed ON games(status, completed_ms))",
    // Money coming in. A deposit leaves 'pending' once; a reference and a
    // transaction hash name one deposit only.
    R"(CREATE TABLE IF NOT EXISTS deposits (
        id INTEGER PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        method_name TEXT NOT NULL,
        flow TEXT NOT NULL,
        status TEXT NOT NULL,
        amount_cents INTEGER NOT NULL CHECK (amount_cents >= 0),
        crypto_micros INTEGER,
        reference TEXT NOT NULL UNIQUE,
        page_token_hash TEXT UNIQUE,
        tx_hash TEXT UNIQUE,
        address TEXT NOT NULL DEFAULT '',
        country TEXT NOT NULL DEFAULT '',
        created_ms INTEGER NOT NULL,
        expires_ms INTEGER,
        settled_ms INTEGER))",
    R"(CREATE INDEX IF NOT EXISTS deposits_by_user ON deposits(user_id, id))",
    R"(CREATE INDEX IF NOT EXISTS deposits_waiting ON deposits(status, expires_ms))",
    R"(CREATE INDEX IF NOT EXISTS deposits_by_wallet ON deposits(address, status, crypto_micros))",
    R"(CREATE TABLE IF NOT EXISTS crypto_addresses (
        address TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        method_name TEXT NOT NULL,
        created_ms INTEGER NOT NULL))",
    R"(CREATE TABLE IF NOT EXISTS messaging_tokens (
        token TEXT PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id),
        session_hash TEXT NOT NULL,
        updated_ms INTEGER NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS messaging_tokens_by_session ON messaging_tokens(session_hash))",
    // Head-to-head matches: the stakes wait in the match's own escrow from
    // the moment two players are paired until the one settlement.
    R"(CREATE TABLE IF NOT EXISTS matches (
        id INTEGER PRIMARY KEY,
        play_price_id INTEGER NOT NULL REFERENCES play_prices(id),
        stake_cents INTEGER NOT NULL CHECK (stake_cents > 0),
        status TEXT NOT NULL,
        player1_id INTEGER NOT NULL REFERENCES users(id),
        player2_id INTEGER NOT NULL REFERENCES users(id),
        winner_id INTEGER REFERENCES users(id),
        end_reason TEXT,
        escrow_cents INTEGER NOT NULL DEFAULT 0 CHECK (escrow_cents >= 0),
        fee_cents INTEGER NOT NULL DEFAULT 0,
        board TEXT NOT NULL DEFAULT '',
        turn_seat INTEGER NOT NULL DEFAULT 1,
        moves INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL,
        last_move_ms INTEGER NOT NULL,
        ended_ms INTEGER))",
    R"(CREATE INDEX IF NOT EXISTS matches_by_player1 ON matches(player1_id, status))",
    R"(CREATE INDEX IF NOT EXISTS matches_by_player2 ON matches(player2_id, status))",
    R"(CREATE TABLE IF NOT EXISTS match_settings (
        user_id INTEGER PRIMARY KEY REFERENCES users(id),
        notifications INTEGER NOT NULL))",
    R"(INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', '1'))",
};

// Columns that came after the first files were written: a file from before
// gets them on opening, with the value its old rows mean.
struct AddedColumn {
    const char *table;
    const char *column;
    const char *definition;
};
const AddedColumn ADDED_COLUMNS[] = {
    {"games", "board_seed", "INTEGER NOT NULL DEFAULT 0"},
};

}  // namespace

Database::Database(const QString &path)
    : path_(path),
      connection_name_(QStringLiteral("tovi-devserver-%1").arg(++connection_counter)) {}

Database::~Database() {
    // Every commit written is on disk before the file closes, which folds
    // the log back into it.
    checkpointer_.reset();
    syncer_.reset();
    statements_.clear();
    if (file_backed_) {
        // Closing copies the log into the file and removes it: that copy
        // must be synced before the log goes.
        try {
            exec_plain(QStringLiteral("PRAGMA synchronous = FULL"));
        } catch (const ServiceFault &fault) {
            qWarning("closing the database: %s", fault.what());
        }
    }
    if (db_.isValid())
        db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_name_);
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

bool Database::open(QString *error) {
    if (path_ != QLatin1String(":memory:")) {
        // The service is the file's only user while it runs (its caches
        // hold what the file says): a second service, or a command that
        // opens the file itself, is turned away.
        const QByteArray lock_path = QFile::encodeName(path_) + ".lock";
        lock_fd_ = ::open(lock_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
            if (error)
                *error = QStringLiteral("the database is in use by another service or command");
            if (lock_fd_ >= 0)
                ::close(lock_fd_);
            lock_fd_ = -1;
            return false;
        }
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db_.setDatabaseName(path_);
    if (!db_.open()) {
        if (error)
            *error = db_.lastError().text();
        return false;
    }
    try {
        exec_plain(QStringLiteral("PRAGMA foreign_keys = ON"));
        exec_plain(QStringLiteral("PRAGMA busy_timeout = 5000"));
        if (path_ != QLatin1String(":memory:")) {
            QSqlQuery mode(db_);
            const bool wal = mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && mode.next() &&
                             mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
            mode.finish();
            // A commit is on disk before its answer goes out, so a power cut
            // cannot take back a stake or a payout a player was told about.
            // In WAL mode this connection only writes the log and a thread
            // of its own syncs it (LogSyncer), one sync for all the commits
            // written while the one before ran: the event loop goes on
            // serving meanwhile, and each answer waits for the sync that
            // covers what it says. So this connection syncs nothing itself
            // (OFF), not even the log's header when the log starts over:
            // that header goes to disk with the first sync after it, and the
            // log only starts over once a checkpoint has copied it into the
            // file and synced the file (Checkpointer, on a connection of
            // its own). Without WAL, SQLite syncs every commit itself.
            exec_plain(wal ? QStringLiteral("PRAGMA synchronous = OFF")
                           : QStringLiteral("PRAGMA synchronous = FULL"));
            if (wal) {
                wal_sync_ = std::make_shared<WalFileSync>(QFile::encodeName(path_));
                syncer_ = std::make_unique<LogSyncer>([sync = wal_sync_] { return (*sync)(); });
            }
            // Never inside whichever commit happens to fill the log, so no
            // answer waits for a checkpoint.
            exec_plain(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            file_backed_ = wal;
        }
        create_schema();
        if (file_backed_)
            checkpointer_ = std::make_unique<Checkpointer>(path_, CHECKPOINT_MS);
    } catch (const ServiceFault &fault) {
        if (error)
            *error = QString::fromUtf8(fault.what());
        return false;
    }
    return true;
}

bool Database::has_column(const QString &table, const QString &column) {
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        throw ServiceFault(("SQL failed: " + query.lastError().text()).toStdString());
    while (query.next())
        if (query.value(1).toString() == column)
            return true;
    return false;
}

void Database::exec_plain(const QString &sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        throw ServiceFault(("SQL failed: " + query.lastError().text()).toStdString());
}

void Database::create_schema() {
    exec_plain(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const char *statement : SCHEMA)
            exec_plain(QString::fromUtf8(statement));
        for (const AddedColumn &added : ADDED_COLUMNS)
            if (!has_column(QLatin1String(added.table), QLatin1String(added.column)))
                exec_plain(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(QLatin1String(added.table), QLatin1String(added.column),
                                    QLatin1String(added.definition)));
    } catch (...) {
        QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    exec_plain(QStringLiteral("COMMIT"));
}

QSqlQuery &Database::run(const char *sql, std::initializer_list<QVariant> values) {
    if (wanted_ && !active_) {
        execute("BEGIN IMMEDIATE", {});
        active_ = true;
        // From here on it may read what the last commit wrote.
        ticket_ = committed_;
    }
    // Anything but a query may change the file.
    if (wanted_ && !wrote_ && qstrncmp(sql, "SELECT", 6) != 0)
        wrote_ = true;
    return execute(sql, values);
}

QSqlQuery &Database::execute(const char *sql, std::initializer_list<QVariant> values) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        auto query = std::make_shared<QSqlQuery>(db_);
        query->setForwardOnly(true);
        if (!query->prepare(QString::fromUtf8(sql)))
            throw ServiceFault(("SQL prepare failed: " + query->lastError().text()).toStdString());
        found = statements_.insert(sql, query);
    }
    QSqlQuery &query = **found;
    query.finish();
    int position = 0;
    for (const QVariant &value : values) {
        // An empty text is a value, not SQL NULL; NULL is always asked for
        // explicitly with a typed null.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(position++, QStringLiteral(""));
        else
            query.bindValue(position++, value);
    }
    if (!query.exec())
        throw ServiceFault(("SQL failed: " + query.lastError().text()).toStdString());
    return query;
}

QVariant Database::scalar(const char *sql, std::initializer_list<QVariant> values) {
    QSqlQuery &query = run(sql, values);
    QVariant result;
    if (query.next())
        result = query.value(0);
    query.finish();
    return result;
}

qint64 Database::last_insert_id(QSqlQuery &query) const { return query.lastInsertId().toLongLong(); }

void Database::begin() {
    if (wanted_)
        throw ServiceFault("nested transaction");
    wanted_ = true;
    wrote_ = false;
    ticket_ = 0;
}

void Database::when_synced(quint64 ticket, std::function<void(bool durable)> then) {
    if (!syncer_ || ticket == 0) {
        then(true);
        return;
    }
    syncer_->when_synced(ticket, std::move(then));
}

void Database::sync_to(quint64 ticket) {
    if (!syncer_ || ticket == 0)
        return;
    if (!syncer_->sync_now(ticket))
        throw ServiceFault("the database log could not be synced to disk");
}

quint64 Database::sync_count() const { return syncer_ ? syncer_->sync_count() : 0; }

int Database::answers_waiting() const { return syncer_ ? syncer_->waiting() : 0; }

void Database::set_sync_function(std::function<bool()> sync) {
    if (!syncer_)
        return;
    // The syncer that goes syncs what was written before it goes.
    syncer_.reset();
    syncer_ = std::make_unique<LogSyncer>(std::move(sync), committed_);
}

void Database::on_commit(std::function<void()> action) {
    if (!wanted_)
        throw ServiceFault("commit action outside a transaction");
    commit_actions_.push_back(std::move(action));
}

void Database::on_rollback(std::function<void()> action) {
    if (!wanted_)
        throw ServiceFault("rollback action outside a transaction");
    rollback_actions_.push_back(std::move(action));
}

void Database::commit() {
    if (active_) {
        execute("COMMIT", {});
        if (wrote_) {
            ticket_ = ++committed_;
            if (syncer_)
                syncer_->written(committed_);
        }
    }
    wanted_ = active_ = wrote_ = false;
    rollback_actions_.clear();
    const std::vector<std::function<void()>> actions = std::move(commit_actions_);
    commit_actions_.clear();
    for (const auto &action : actions)
        action();
}

void Database::rollback() {
    const bool active = active_;
    // The ticket stays what it read: a refusal may tell what it saw.
    wanted_ = active_ = wrote_ = false;
    commit_actions_.clear();
    const std::vector<std::function<void()>> undo = std::move(rollback_actions_);
    rollback_actions_.clear();
    for (auto action = undo.rbegin(); action != undo.rend(); ++action)
        (*action)();
    if (!active)
        return;
    try {
        execute("ROLLBACK", {});
    } catch (const ServiceFault &) {
        // SQLite has already rolled back on its own (a failed COMMIT).
    }
}

}  // namespace devserver
