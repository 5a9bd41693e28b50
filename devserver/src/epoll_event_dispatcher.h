#pragma once

#include <QAbstractEventDispatcher>

#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace devserver {

// The service's event loop on Linux epoll. Qt's own loops look at every
// socket on every turn (poll() over all of them, and glib's list of them
// walked again on each change of a notifier), so with a thousand players
// connected each request paid for all the others. Here a turn costs what
// is ready, and a notifier switched off and on again within one turn (the
// write notifier around every reply) costs no system call.
//
// Installed for the main thread before the application object exists
// (QCoreApplication::setEventDispatcher); one thread only, except wakeUp()
// and interrupt(), which any thread may call.
class EpollEventDispatcher : public QAbstractEventDispatcher {
    Q_OBJECT
public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    // False when the kernel refused epoll or eventfd; nothing then works.
    bool is_valid() const { return epoll_fd_ >= 0 && wake_fd_ >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timer_id, qint64 interval, Qt::TimerType timer_type, QObject *object) override;
    bool unregisterTimer(int timer_id) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timer_id) override;

    void wakeUp() override;
    void interrupt() override;

private:
    using Clock = std::chrono::steady_clock;

    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        quint32 applied = 0;  // the events the kernel is asked for now
        bool queued = false;  // in changed_ until the next wait
        quint32 generation = 0;  // tells this socket's events from a closed one's under the same number
    };
    struct Timer {
        QObject *object = nullptr;
        qint64 interval_ms = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        Clock::time_point due;
        bool running = false;  // its handler is on the stack (a nested loop)
    };

    static quint32 wanted_events(const Watch &watch);
    void queue_change(int fd);
    void forget(int fd);
    void apply_changes();
    int wait_timeout_ms(bool may_wait) const;
    bool dispatch_sockets(int ready);
    bool activate_timers();

    int epoll_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<bool> interrupted_{false};
    std::unordered_map<int, Watch> watches_;
    std::vector<int> changed_;
    quint32 next_generation_ = 1;
    std::unordered_map<int, Timer> timers_;
    std::set<std::pair<Clock::time_point, int>> timers_by_due_;
    std::vector<epoll_event> events_;
};

}  // namespace devserver
