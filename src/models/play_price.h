#pragma once

#include "core/service_request.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// One entry of a stake list.
class PlayPrice {
public:
    qint64 id = 0;
    QString name;
    double price = 0.0;

    explicit PlayPrice(qint64 price_id = 0, QString price_name = {}, double coins = 0.0)
        : id(price_id), name(std::move(price_name)), price(coins) {}

    static PlayPrice from_dict(const QJsonObject &data);
    QJsonObject to_dict() const;
};

// What GET "/play-prices?rulo_id=2" completed with: the stakes both stake
// screens offer, beside the reply itself.
struct PlayPriceList {
    ServiceReply reply;
    // Status 200 and a JSON object.
    bool ok = false;
    // ok, and "success" is the boolean true.
    bool success = false;
    // The entries of "play_prices" that are objects, in the service's
    // order; empty unless success.
    QList<PlayPrice> prices;

    static PlayPriceList from_reply(const ServiceReply &reply);

    using Done = std::function<void(const PlayPriceList &list)>;
    // Sends the call on the caller's request object, with its policy,
    // lifetime and headers (the list is public: such callers send no
    // token); answers as ServiceRequest::get does.
    static bool fetch(ServiceRequest &request, Done done);
};
