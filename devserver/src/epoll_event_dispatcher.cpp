#include "epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

namespace devserver {

namespace {

// Kernel events that count as each kind of readiness; a hang-up or an
// error wakes a reader as poll() would, so the socket reads its end.
constexpr quint32 READ_EVENTS = EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR;
constexpr quint32 WRITE_EVENTS = EPOLLOUT | EPOLLHUP | EPOLLERR;
constexpr quint32 EXCEPTION_EVENTS = EPOLLPRI;

}  // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent), events_(256) {
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_fd_ >= 0 && wake_fd_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = quint32(wake_fd_);  // generation 0
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
    }
}

EpollEventDispatcher::~EpollEventDispatcher() {
    if (wake_fd_ >= 0) {
        ::close(wake_fd_);
    }
    if (epoll_fd_ >= 0) {
        ::close(epoll_fd_);
    }
}

quint32 EpollEventDispatcher::wanted_events(const Watch &watch) {
    quint32 events = 0;
    if (watch.read) {
        events |= EPOLLIN | EPOLLRDHUP;
    }
    if (watch.write) {
        events |= EPOLLOUT;
    }
    if (watch.exception) {
        events |= EPOLLPRI;
    }
    return events;
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier) {
    const int fd = int(notifier->socket());
    const auto [it, fresh] = watches_.try_emplace(fd);
    Watch &watch = it->second;
    if (fresh) {
        watch.generation = next_generation_++;
    }
    switch (notifier->type()) {
    case QSocketNotifier::Read:
        watch.read = notifier;
        break;
    case QSocketNotifier::Write:
        watch.write = notifier;
        break;
    case QSocketNotifier::Exception:
        watch.exception = notifier;
        break;
    }
    queue_change(fd);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier) {
    const int fd = int(notifier->socket());
    const auto it = watches_.find(fd);
    if (it == watches_.end()) {
        return;
    }
    Watch &watch = it->second;
    if (watch.read == notifier) {
        watch.read = nullptr;
    } else if (watch.write == notifier) {
        watch.write = nullptr;
    } else if (watch.exception == notifier) {
        watch.exception = nullptr;
    }
    if (!watch.read && !watch.write && !watch.exception) {
        // At once, not at the next wait: the socket is about to be closed,
        // and a new one may get its number before then.
        forget(fd);
        return;
    }
    queue_change(fd);
}

void EpollEventDispatcher::forget(int fd) {
    const auto it = watches_.find(fd);
    if (it == watches_.end()) {
        return;
    }
    if (it->second.applied != 0) {
        epoll_event ev{};
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, &ev);
    }
    watches_.erase(it);  // a stale entry in changed_ finds nothing
}

void EpollEventDispatcher::queue_change(int fd) {
    Watch &watch = watches_[fd];
    if (!watch.queued) {
        watch.queued = true;
        changed_.push_back(fd);
    }
}

// The kernel hears of a change only before the next wait, and only if it
// is one by then.
void EpollEventDispatcher::apply_changes() {
    for (const int fd : changed_) {
        const auto it = watches_.find(fd);
        if (it == watches_.end()) {
            continue;
        }
        Watch &watch = it->second;
        watch.queued = false;
        const quint32 wanted = wanted_events(watch);
        if (wanted == watch.applied) {
            continue;
        }
        epoll_event ev{};
        ev.events = wanted;
        ev.data.u64 = quint64(watch.generation) << 32 | quint32(fd);
        const int op = watch.applied == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (::epoll_ctl(epoll_fd_, op, fd, &ev) != 0) {
            // Closed and reopened under the same number, or never added.
            const int retry = op == EPOLL_CTL_ADD ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
            if (::epoll_ctl(epoll_fd_, retry, fd, &ev) != 0) {
                qWarning("epoll: cannot watch descriptor %d (errno %d)", fd, errno);
                continue;
            }
        }
        watch.applied = wanted;
    }
    changed_.clear();
}

void EpollEventDispatcher::registerTimer(int timer_id, qint64 interval, Qt::TimerType timer_type,
                                         QObject *object) {
    Timer timer;
    timer.object = object;
    timer.interval_ms = interval;
    timer.type = timer_type;
    timer.due = Clock::now() + std::chrono::milliseconds(interval);
    const auto [it, inserted] = timers_.insert_or_assign(timer_id, timer);
    Q_UNUSED(inserted);
    timers_by_due_.insert({it->second.due, timer_id});
}

bool EpollEventDispatcher::unregisterTimer(int timer_id) {
    const auto it = timers_.find(timer_id);
    if (it == timers_.end()) {
        return false;
    }
    timers_by_due_.erase({it->second.due, timer_id});
    timers_.erase(it);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object) {
    bool any = false;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.object == object) {
            timers_by_due_.erase({it->second.due, it->first});
            it = timers_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject *object) const {
    QList<TimerInfo> out;
    for (const auto &[id, timer] : timers_) {
        if (timer.object == object) {
            out.append(TimerInfo(id, int(timer.interval_ms), timer.type));
        }
    }
    return out;
}

int EpollEventDispatcher::remainingTime(int timer_id) {
    const auto it = timers_.find(timer_id);
    if (it == timers_.end()) {
        return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.due - Clock::now()).count();
    return int(std::max<qint64>(0, left));
}

void EpollEventDispatcher::wakeUp() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void EpollEventDispatcher::interrupt() {
    interrupted_.store(true);
    wakeUp();
}

int EpollEventDispatcher::wait_timeout_ms(bool may_wait) const {
    if (!may_wait) {
        return 0;
    }
    if (timers_by_due_.empty()) {
        return -1;
    }
    const auto left = timers_by_due_.begin()->first - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Rounded up, so that a timer is never found a little early and waited for twice.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    interrupted_.store(false);
    emit awake();
    // Posted events first; one posted while they run wakes the wait below
    // through wakeUp().
    QCoreApplication::sendPostedEvents();
    if (interrupted_.load()) {
        return false;
    }
    apply_changes();
    const bool may_wait = flags.testFlag(QEventLoop::WaitForMoreEvents);
    if (may_wait) {
        emit aboutToBlock();
    }
    int ready = ::epoll_wait(epoll_fd_, events_.data(), int(events_.size()), wait_timeout_ms(may_wait));
    if (may_wait) {
        emit awake();
    }
    if (ready < 0) {
        ready = 0;  // interrupted by a signal: the next turn waits again
    }
    bool did_work = false;
    if (!flags.testFlag(QEventLoop::ExcludeSocketNotifiers)) {
        did_work = dispatch_sockets(ready);
    } else {
        for (int i = 0; i < ready; ++i) {
            if (events_[size_t(i)].data.u64 == quint32(wake_fd_)) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
            }
        }
    }
    if (ready == int(events_.size())) {
        events_.resize(events_.size() * 2);  // a busy turn: room for more next time
    }
    if (interrupted_.load()) {
        return did_work;
    }
    if (!flags.testFlag(QEventLoop::X11ExcludeTimers)) {
        did_work = activate_timers() || did_work;
    }
    return did_work;
}

bool EpollEventDispatcher::dispatch_sockets(int ready) {
    bool did_work = false;
    for (int i = 0; i < ready; ++i) {
        const epoll_event &ev = events_[size_t(i)];
        const int fd = int(quint32(ev.data.u64));
        const quint32 generation = quint32(ev.data.u64 >> 32);
        if (generation == 0 && fd == wake_fd_) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
            continue;
        }
        // Looked up again for each kind: a handler may have closed the
        // socket, or switched a notifier off, since the wait.
        const QSocketNotifier::Type kinds[] = {QSocketNotifier::Exception, QSocketNotifier::Read,
                                               QSocketNotifier::Write};
        const quint32 masks[] = {EXCEPTION_EVENTS, READ_EVENTS, WRITE_EVENTS};
        for (int k = 0; k < 3; ++k) {
            if (!(ev.events & masks[k])) {
                continue;
            }
            const auto it = watches_.find(fd);
            if (it == watches_.end() || it->second.generation != generation) {
                break;  // that socket is gone
            }
            QSocketNotifier *notifier = kinds[k] == QSocketNotifier::Read    ? it->second.read
                                        : kinds[k] == QSocketNotifier::Write ? it->second.write
                                                                             : it->second.exception;
            if (!notifier || !notifier->isEnabled()) {
                continue;
            }
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &event);
            did_work = true;
        }
    }
    return did_work;
}

bool EpollEventDispatcher::activate_timers() {
    const Clock::time_point now = Clock::now();
    // The ones due now, collected first: handlers start and stop timers.
    std::vector<int> due;
    for (auto it = timers_by_due_.begin(); it != timers_by_due_.end() && it->first <= now; ++it) {
        due.push_back(it->second);
    }
    bool did_work = false;
    for (const int id : due) {
        const auto it = timers_.find(id);
        if (it == timers_.end() || it->second.running || it->second.due > now) {
            continue;
        }
        Timer &timer = it->second;
        timers_by_due_.erase({timer.due, id});
        // The next time from the time it was due, so that a repeating
        // timer keeps its pace; past ones are skipped, not made up.
        const auto interval = std::chrono::milliseconds(std::max<qint64>(1, timer.interval_ms));
        timer.due += interval;
        if (timer.due <= now) {
            timer.due = now + (timer.interval_ms == 0 ? Clock::duration::zero() : Clock::duration(interval));
        }
        timers_by_due_.insert({timer.due, id});
        timer.running = true;
        QObject *object = timer.object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        did_work = true;
        // The handler may have stopped it (a single shot always does).
        const auto after = timers_.find(id);
        if (after != timers_.end()) {
            after->second.running = false;
        }
    }
    return did_work;
}

}  // namespace devserver
