#include "log_syncer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInteger>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace devserver {

LogSyncer::LogSyncer(SyncFunction sync, quint64 synced, QObject *parent)
    : QObject(parent), sync_(std::move(sync)), requested_(synced), synced_(synced) {
    thread_ = std::thread([this, synced] { run(synced); });
}

LogSyncer::~LogSyncer() {
    quint64 last = 0;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        last = requested_;
    }
    wake_.notify_all();
    thread_.join();
    // What the thread did not get to (or finished after the last turn of
    // the event loop) is synced here, and every waiter hears how it went.
    if (last > synced_ && !failed_) {
        if (sync_())
            synced_ = last;
        else
            failed_ = true;
    }
    std::map<quint64, std::vector<Waiter>> waiting = std::move(waiting_);
    for (auto &[seq, waiters] : waiting)
        for (Waiter &waiter : waiters)
            waiter(!failed_ && seq <= synced_);
}

int LogSyncer::waiting() const {
    size_t count = 0;
    for (const auto &entry : waiting_)
        count += entry.second.size();
    return static_cast<int>(count);
}

void LogSyncer::written(quint64 seq) {
    {
        std::lock_guard lock(mutex_);
        if (seq <= requested_)
            return;
        requested_ = seq;
    }
    wake_.notify_one();
}

void LogSyncer::when_synced(quint64 seq, Waiter then) {
    if (failed_) {
        then(false);
        return;
    }
    if (seq <= synced_) {
        then(true);
        return;
    }
    waiting_[seq].push_back(std::move(then));
    written(seq);
}

bool LogSyncer::sync_now(quint64 seq) {
    if (failed_)
        return false;
    if (seq <= synced_)
        return true;
    // Everything written before this call is covered, not only `seq`.
    quint64 covered = 0;
    {
        std::lock_guard lock(mutex_);
        covered = std::max(requested_, seq);
    }
    const bool ok = sync_();
    completed(covered, ok);
    return ok;
}

void LogSyncer::run(quint64 done) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || requested_ > done; });
        if (stopping_)
            return;
        // Commits written while this sync runs wait for the next one, and
        // share it.
        const quint64 target = requested_;
        lock.unlock();
        const bool ok = sync_();
        QMetaObject::invokeMethod(this, [this, target, ok] { completed(target, ok); }, Qt::QueuedConnection);
        lock.lock();
        done = target;
        if (!ok)
            // Nothing more is tried: the owner learns of the failure and
            // refuses what waits.
            wake_.wait(lock, [&] { return stopping_; });
    }
}

void LogSyncer::completed(quint64 seq, bool ok) {
    ++syncs_;
    if (!ok) {
        if (!failed_)
            qCritical("the database log could not be synced to disk: no answer that waits for it is given");
        failed_ = true;
    } else if (seq > synced_) {
        synced_ = seq;
    }
    // Waiters are told from the event loop, never from inside the caller's
    // own commit (sync_now), which may be in the middle of its work.
    if (!release_queued_ && !waiting_.empty()) {
        release_queued_ = true;
        QMetaObject::invokeMethod(this, &LogSyncer::release, Qt::QueuedConnection);
    }
}

void LogSyncer::release() {
    release_queued_ = false;
    std::vector<Waiter> due;
    std::vector<Waiter> refused;
    while (!waiting_.empty() && (failed_ || waiting_.begin()->first <= synced_)) {
        auto &waiters = waiting_.begin()->second;
        auto &into = failed_ ? refused : due;
        for (Waiter &waiter : waiters)
            into.push_back(std::move(waiter));
        waiting_.erase(waiting_.begin());
    }
    // A waiter may commit and wait again: the map is not walked meanwhile.
    for (Waiter &waiter : due)
        waiter(true);
    for (Waiter &waiter : refused)
        waiter(false);
}

WalFileSync::WalFileSync(const QByteArray &database_path)
    : database_path_(database_path), log_path_(database_path + "-wal") {
    const qsizetype slash = database_path.lastIndexOf('/');
    directory_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : database_path.left(slash);
}

WalFileSync::~WalFileSync() {
    if (log_fd_ >= 0)
        ::close(log_fd_);
}

bool WalFileSync::operator()() {
    std::lock_guard lock(mutex_);
    struct stat info {};
    if (::stat(log_path_.constData(), &info) != 0) {
        // No log (not yet written, or folded back at a close): what was
        // committed is in the database file.
        const int fd = ::open(database_path_.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::fdatasync(fd) == 0;
        ::close(fd);
        return ok;
    }
    bool new_log = false;
    if (log_fd_ < 0 || static_cast<unsigned long long>(info.st_ino) != log_inode_) {
        if (log_fd_ >= 0)
            ::close(log_fd_);
        log_fd_ = ::open(log_path_.constData(), O_RDONLY | O_CLOEXEC);
        if (log_fd_ < 0)
            return false;
        log_inode_ = static_cast<unsigned long long>(info.st_ino);
        new_log = true;
    }
    // The file's data, whoever wrote it through whichever descriptor.
    if (::fdatasync(log_fd_) != 0)
        return false;
    if (new_log) {
        // A new file is only found again after a crash if its name is on disk.
        const int dir = ::open(directory_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return false;
        const bool ok = ::fsync(dir) == 0;
        ::close(dir);
        if (!ok) {
            ::close(log_fd_);
            log_fd_ = -1;
            return false;
        }
    }
    return true;
}

}  // namespace devserver

namespace devserver {

namespace {

QAtomicInteger<quint64> checkpointer_counter;

}  // namespace

Checkpointer::Checkpointer(const QString &database_path, int interval_ms) {
    thread_ = std::thread([this, database_path, interval_ms] { run(database_path, interval_ms); });
}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Checkpointer::run(const QString &database_path, int interval_ms) {
    const QString name = QStringLiteral("tovi-devserver-checkpoint-%1").arg(++checkpointer_counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(database_path);
        if (db.open()) {
            QSqlQuery query(db);
            // The copy syncs the log before and the file after, as the
            // service's own connection would.
            query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return stopping_; })) {
                lock.unlock();
                // PASSIVE: as much as no reader still needs, waiting for nobody.
                if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                    qWarning("checkpoint failed: %s", qPrintable(query.lastError().text()));
                query.finish();
                lock.lock();
            }
        } else {
            qWarning("no checkpoints: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace devserver
