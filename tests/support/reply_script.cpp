/*
 * Answers each request from the front of its path's queue, whatever the method, so a GET and a
 * POST to one path share their replies.
 */
#include "support/reply_script.h"

#include <QJsonObject>

ReplyScript::ReplyScript(FakeService &service) {
    service.set_handler([replies = replies_](const FakeRequest &request) {
        // Looking up an unknown path creates an empty queue, so it fails like a used-up one.
        std::deque<FakeReply> &queue = (*replies)[request.path()];
        if (queue.empty()) {
            return FakeReply::json(QJsonObject{
                {QStringLiteral("success"), false},
                {QStringLiteral("message"),
                 QStringLiteral("unscripted ") + QString::fromLatin1(request.path())}});
        }
        FakeReply reply = queue.front();
        queue.pop_front();
        return reply;
    });
}
