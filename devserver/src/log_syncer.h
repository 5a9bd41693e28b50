#pragma once

#include <QByteArray>
#include <QString>
#include <QObject>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

// Group commit for a database whose COMMIT only writes its log: commits
// are numbered as they are written, and one thread of its own makes them
// durable, as many at a time as were written while the sync before was
// under way. Whoever must not speak before a commit is on disk (an answer
// to a player) waits for its number here; the event loop itself never
// waits for the disk. Everything but the sync itself runs on the thread
// that owns this object.
class LogSyncer : public QObject {
    Q_OBJECT
public:
    // Makes everything written so far durable; false when the disk refused.
    using SyncFunction = std::function<bool()>;
    using Waiter = std::function<void(bool durable)>;

    // Commits up to `synced` are durable already.
    explicit LogSyncer(SyncFunction sync, quint64 synced = 0, QObject *parent = nullptr);
    // Syncs what was written and not yet synced, then tells the waiters.
    ~LogSyncer() override;

    // Commits up to `seq` are written: the thread syncs them soon.
    void written(quint64 seq);
    // Runs `then` once commit `seq` is durable (at once when it is), with
    // false if a sync failed instead: after a failure nothing is durable
    // any more, since the disk may have dropped what it was given.
    void when_synced(quint64 seq, Waiter then);
    // Syncs on the calling thread; true once `seq` is durable.
    bool sync_now(quint64 seq);
    quint64 synced() const { return synced_; }
    bool failed() const { return failed_; }
    // How many syncs have completed (each may cover many commits).
    quint64 sync_count() const { return syncs_; }
    // How many waiters wait for a sync.
    int waiting() const;

private:
    // `done`: what was durable when it started.
    void run(quint64 done);
    void completed(quint64 seq, bool ok);
    void release();

    SyncFunction sync_;
    // Shared with the thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    quint64 requested_ = 0;
    bool stopping_ = false;
    std::thread thread_;
    // The owner's thread only.
    quint64 synced_ = 0;
    quint64 syncs_ = 0;
    bool failed_ = false;
    bool release_queued_ = false;
    std::map<quint64, std::vector<Waiter>> waiting_;
};

// Syncs a SQLite database in WAL mode: the log file when there is one (its
// directory too, once per new log file), the database file otherwise.
// Safe to call from several threads.
class WalFileSync {
public:
    explicit WalFileSync(const QByteArray &database_path);
    ~WalFileSync();
    WalFileSync(const WalFileSync &) = delete;
    WalFileSync &operator=(const WalFileSync &) = delete;
    bool operator()();

private:
    QByteArray database_path_;
    QByteArray log_path_;
    QByteArray directory_;
    std::mutex mutex_;
    int log_fd_ = -1;
    unsigned long long log_inode_ = 0;
};

}  // namespace devserver

namespace devserver {

// Copies the log of a database in WAL mode back into its file now and
// then, over a connection and a thread of its own: the copy and the two
// syncs it takes never hold up the event loop, nor the service's writes,
// which go on appending to the log meanwhile.
class Checkpointer {
public:
    Checkpointer(const QString &database_path, int interval_ms);
    // Stops after the copy under way, if any.
    ~Checkpointer();
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

private:
    void run(const QString &database_path, int interval_ms);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace devserver
