/*
 * Turns the stake list's JSON reply into typed entries, and an entry back into JSON. fetch wraps
 * the caller's completion in a handler that passes the reply through from_reply, so a failed reply
 * also reaches the caller, as a list without prices.
 */
#include "models/play_price.h"

#include "core/json_util.h"

#include <QJsonArray>
#include <QJsonValue>

PlayPrice PlayPrice::from_dict(const QJsonObject &data) {
    return PlayPrice(json_util::integer(data.value(QStringLiteral("id"))),
                     json_util::text(data.value(QStringLiteral("name"))),
                     json_util::real(data.value(QStringLiteral("price"))));
}

QJsonObject PlayPrice::to_dict() const {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("price"), price}};
}

PlayPriceList PlayPriceList::from_reply(const ServiceReply &reply) {
    PlayPriceList list;
    list.reply = reply;
    list.ok = reply.ok() && reply.is_object();
    list.success = list.ok && reply.says_success();
    if (!list.success) {
        return list;
    }
    // toArray gives an empty array when the key is absent or holds another type, so such a reply
    // still counts as a success, with no prices.
    const QJsonArray entries = reply.object.value(QStringLiteral("play_prices")).toArray();
    for (const QJsonValue &entry : entries) {
        if (entry.isObject()) {
            list.prices.append(PlayPrice::from_dict(entry.toObject()));
        }
    }
    return list;
}

bool PlayPriceList::fetch(ServiceRequest &request, Done done) {
    return request.get(QStringLiteral("/play-prices?rulo_id=2"),
                       [done = std::move(done)](const ServiceReply &reply) { done(from_reply(reply)); });
}
