#include "password_workers.h"

#include <QThread>
#include <algorithm>

namespace devserver {

PasswordWorkers::PasswordWorkers(int threads, QObject *parent) : QObject(parent) {
    pool_.setMaxThreadCount(std::max(1, threads));
}

PasswordWorkers::~PasswordWorkers() { pool_.waitForDone(); }

int PasswordWorkers::default_threads() {
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

void PasswordWorkers::run(std::function<void()> work, std::function<void()> done) {
    ++pending_;
    pool_.start([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // Queued to this object: delivered on its thread, and dropped if
        // it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                --pending_;
                done();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace devserver
