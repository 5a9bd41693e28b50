#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace devserver {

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

    // Copies the write-ahead log back into the database file (file
    // databases only; outside transactions).
    void checkpoint();

    // A transaction begins for real at its first statement: a request that
    // is answered from memory never touches the database file.
    void begin();
    void commit();
    void rollback();
    bool in_transaction() const { return wanted_; }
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
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Database &db_;
    bool done_ = false;
};

}  // namespace devserver
