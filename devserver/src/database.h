#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace devserver {

class Checkpointer;
class LogSyncer;
class WalFileSync;

// The service's one SQLite database. Statements are prepared once and
// reused; every value reaches SQL as a bound parameter, never as text
// spliced into a statement. A failing statement throws ServiceFault.
class Database {
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file (or ":memory:") and creates the schema if it is new.
    bool open(QString *error);

    // Runs a cached prepared statement with its parameters in order; `sql`
    // must be a string literal (it keys the cache). The
    // returned query is positioned before its first row.
    QSqlQuery &run(const char *sql, std::initializer_list<QVariant> values = {});
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const char *sql, std::initializer_list<QVariant> values = {});
    qint64 last_insert_id(QSqlQuery &query) const;

    // A transaction begins for real at its first statement: a request that
    // is answered from memory never touches the database file.
    void begin();
    // Commits what the transaction wrote. A file database's COMMIT only
    // writes its log; the commit is durable once synced (sync_to, or the
    // syncing thread: when_synced).
    void commit();
    void rollback();
    bool in_transaction() const { return wanted_; }

    // Commits are numbered as they are written. What the transaction just
    // ended depends on: its own commit if it wrote, else the last commit
    // it could have read (it ran a statement), else nothing (0).
    quint64 ticket() const { return ticket_; }
    // The number of the last commit written.
    quint64 last_commit() const { return committed_; }
    // Runs `then` once commit `ticket` is on disk (at once if it is), with
    // false if the disk refused a sync: then nothing may be answered as done.
    void when_synced(quint64 ticket, std::function<void(bool durable)> then);
    // Waits here for commit `ticket` to be on disk; throws ServiceFault if
    // the disk refused.
    void sync_to(quint64 ticket);
    // How many syncs of the log have completed (each covers every commit
    // written before it began).
    quint64 sync_count() const;
    // How many answers wait for a sync of the log.
    int answers_waiting() const;
    // For tests: what makes the log durable, run on the syncing thread
    // (and on the caller's for sync_to). Set after open().
    void set_sync_function(std::function<bool()> sync);
    // State kept in memory beside the file follows the transaction: what
    // on_commit is given runs once the transaction is on disk, what
    // on_rollback is given (latest first) when it is undone instead.
    void on_commit(std::function<void()> action);
    void on_rollback(std::function<void()> action);

private:
    QSqlQuery &execute(const char *sql, std::initializer_list<QVariant> values);
    void create_schema();
    // Only for the fixed names of the schema code: they go into the text.
    bool has_column(const QString &table, const QString &column);
    void exec_plain(const QString &sql);

    QString path_;
    QString connection_name_;
    QSqlDatabase db_;
    QHash<const char *, std::shared_ptr<QSqlQuery>> statements_;
    // File databases in WAL mode only; otherwise every COMMIT is synced
    // by SQLite itself and every ticket is already durable.
    std::shared_ptr<WalFileSync> wal_sync_;
    std::unique_ptr<LogSyncer> syncer_;
    std::unique_ptr<Checkpointer> checkpointer_;
    int lock_fd_ = -1;
    quint64 committed_ = 0;
    quint64 ticket_ = 0;
    bool wrote_ = false;
    std::vector<std::function<void()>> commit_actions_;
    std::vector<std::function<void()>> rollback_actions_;
    bool wanted_ = false;
    bool active_ = false;
    bool file_backed_ = false;
};

// One request's unit of work: everything it changed is kept only when
// commit() is reached; leaving the scope otherwise undoes it all.
class Transaction {
public:
    explicit Transaction(Database &db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_)
            db_.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // On disk when it returns, with everything it could have read.
    void commit() {
        commit_grouped();
        db_.sync_to(db_.ticket());
    }
    // Written, and on disk with the next sync of the log: whoever tells
    // anyone about it waits for db.when_synced(ticket) first.
    quint64 commit_grouped() {
        db_.commit();
        done_ = true;
        return db_.ticket();
    }

private:
    Database &db_;
    bool done_ = false;
};

}  // namespace devserver
