#pragma once

#include "support/fake_service.h"

#include <QByteArray>
#include <QHash>

#include <deque>
#include <memory>

// Replies scripted per path, taken in order. A request to a path with
// nothing left scripted gets a failure envelope naming the path, so a test
// sees a request it did not expect.
class ReplyScript {
public:
    // Becomes the service's handler. The queues are shared with it, so the
    // service may outlive the script.
    explicit ReplyScript(FakeService &service);

    void push(const QByteArray &path, const FakeReply &reply) { (*replies_)[path].push_back(reply); }

private:
    using Queues = QHash<QByteArray, std::deque<FakeReply>>;
    std::shared_ptr<Queues> replies_ = std::make_shared<Queues>();
};
