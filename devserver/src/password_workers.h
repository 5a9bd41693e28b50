#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

namespace devserver {

// Password hashing off the event loop. Each Argon2id check or hash takes
// tens of milliseconds of one core; done on the event loop, a stream of
// sign-ins would stall every other request. A job here runs on a small
// pool of its own and hands its result back to the event loop, which stays
// the only thread that touches the database.
class PasswordWorkers : public QObject {
    Q_OBJECT
public:
    explicit PasswordWorkers(int threads, QObject *parent = nullptr);
    // Waits for the jobs that are running; results not yet handed back are
    // dropped with this object.
    ~PasswordWorkers() override;

    // Runs `work` on a worker, then `done` on this object's thread.
    void run(std::function<void()> work, std::function<void()> done);

    // Jobs queued or running.
    int pending() const { return pending_; }

    // The pool size the service uses: one core is the event loop's.
    static int default_threads();

private:
    QThreadPool pool_;
    int pending_ = 0;
};

}  // namespace devserver
